#include "reports/exportacao.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "base/formato.h"

#ifdef ZELTA_COM_XLSX
#include <xlsxwriter.h>

#include "base/biblioteca_sistema.h"
#endif

namespace zelta {

namespace {

std::string escapar(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

std::string corHtml(unsigned c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%06X", c & 0xFFFFFF);
    return b;
}

const char* alinhamentoHtml(Alinhamento a) {
    return a == Alinhamento::Direita ? "RIGHT" : a == Alinhamento::Centro ? "CENTER" : "LEFT";
}

// Visible columns of a group.
int visiveisNoGrupo(const GradeRelatorio& g, const GrupoColunas& gr) {
    int n = 0;
    for (int i = gr.primeira; i < gr.primeira + gr.quantidade && i < static_cast<int>(g.colunas.size()); ++i)
        n += g.colunas[i].visivel ? 1 : 0;
    return n;
}

// The table with its group heads, column heads and styled cells. It opens its own font,
// which the page's closing tags end.
std::string tabelaHtml(const GradeRelatorio& g) {
    std::string t = "<FONT FACE=\"MS Sans Serif\" SIZE=\"2\">\n<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"2\">\n";
    if (!g.grupos.empty()) {
        t += "<TR>";
        for (const GrupoColunas& gr : g.grupos) {
            const int n = visiveisNoGrupo(g, gr);
            if (n == 0) continue;
            t += "<TH COLSPAN=\"" + std::to_string(n) + "\" ALIGN=\"" + alinhamentoHtml(gr.alinhamento) + "\">" +
                 escapar(gr.titulo) + "</TH>";
        }
        t += "</TR>\n";
    }
    t += "<TR>";
    for (const ColunaGrade& c : g.colunas)
        if (c.visivel) t += "<TH ALIGN=\"" + std::string(alinhamentoHtml(c.alinhamento)) + "\">" + escapar(c.titulo) + "</TH>";
    t += "</TR>\n";
    for (const LinhaGrade& l : g.linhas) {
        t += "<TR>";
        for (size_t i = 0; i < g.colunas.size(); ++i) {
            const ColunaGrade& c = g.colunas[i];
            if (!c.visivel) continue;
            const std::string texto = i < l.celulas.size() ? l.celulas[i].texto : std::string();
            t += "<TD ALIGN=\"" + std::string(alinhamentoHtml(c.alinhamento)) + "\"";
            if (l.corFundo) t += " BGCOLOR=\"" + corHtml(*l.corFundo) + "\"";
            t += "><FONT COLOR=\"" + corHtml(l.corTexto) + "\">";
            t += l.negrito ? "<B>" + escapar(texto) + "</B>" : escapar(texto);
            t += "</FONT></TD>";
        }
        t += "</TR>\n";
    }
    t += "</TABLE>";
    return t;
}

// Puts a finished temporary file in the target's place; on failure the temporary goes.
bool colocarNoLugar(const std::string& tmp, const std::string& arquivo, std::string& erro) {
    std::error_code ec;
    std::filesystem::rename(tmp, arquivo, ec);
    if (ec) {
        erro = ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Writes through a temporary file, renamed over the target only when complete.
bool gravarTexto(const std::string& arquivo, const std::string& conteudo, std::string& erro) {
    const std::string tmp = arquivo + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            erro = "não foi possível criar " + tmp;
            return false;
        }
        f << conteudo;
        f.close();
        if (!f) {
            erro = "falha ao gravar " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    return colocarNoLugar(tmp, arquivo, erro);
}

std::string linhaEmpresa(const CabecalhoRelatorio& c) {
    return c.empresa + "  - Zelta - Gestão Comercial Versão " + c.versao + c.momento.formatar(" - dd/mm/yyyy - hh:nn");
}

}  // namespace

std::string Montar_Pagina_Html(const GradeRelatorio& g, const CabecalhoRelatorio& c) {
    std::string p;
    p += "<HTML>\n";
    // The page is UTF-8; without this a browser guesses the accents wrong.
    p += "<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"></HEAD>\n";
    p += "<BODY>\n";
    p += "<FONT FACE=\"MS Sans Serif\" SIZE=\"1\">\n";
    p += escapar(linhaEmpresa(c)) + "<BR>\n";
    p += escapar(g.titulo) + " [" + escapar(g.legenda) + "]<BR>\n";
    p += "<BR>\n";
    p += tabelaHtml(g) + "\n";
    if (!g.resumo.empty()) {
        p += "<BR>\n";
        for (const LinhaResumo& l : g.resumo) p += "<BR>" + escapar(l.texto()) + "\n";
    }
    p += "</FONT></FONT>\n";
    p += "</BODY>\n";
    p += "</HTML>\n";
    return p;
}

bool Exportar_Html(const GradeRelatorio& g, const CabecalhoRelatorio& c, const std::string& arquivo, std::string& erro) {
    return gravarTexto(arquivo, Montar_Pagina_Html(g, c), erro);
}

bool Exportar_Csv(const GradeRelatorio& g, const std::string& arquivo, std::string& erro) {
    auto campo = [](const std::string& s) {
        if (s.find_first_of(";\"\n") == std::string::npos) return s;
        std::string r = "\"";
        for (char ch : s) r += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return r + "\"";
    };
    std::string t;
    bool primeiro = true;
    for (const ColunaGrade& col : g.colunas) {
        if (!col.visivel) continue;
        t += (primeiro ? "" : ";") + campo(col.titulo);
        primeiro = false;
    }
    t += "\n";
    for (const LinhaGrade& l : g.linhas) {
        primeiro = true;
        for (size_t i = 0; i < g.colunas.size(); ++i) {
            if (!g.colunas[i].visivel) continue;
            std::string v;
            if (i < l.celulas.size())
                v = l.celulas[i].numero ? Fmt_Decimal(*l.celulas[i].numero, 2) : l.celulas[i].texto;
            t += (primeiro ? "" : ";") + campo(v);
            primeiro = false;
        }
        t += "\n";
    }
    return gravarTexto(arquivo, t, erro);
}

#ifdef ZELTA_COM_XLSX

namespace {

// libxlsxwriter, loaded by the first sheet exported (or asked about): a run that exports none
// starts without it and the compression libraries it brings.
#define FUNCOES_XLSX(X) X(format_set_bg_color) X(format_set_bold) X(format_set_border) \
    X(format_set_font_color) X(format_set_num_format) X(format_set_pattern) X(lxw_strerror) \
    X(workbook_add_format) X(workbook_add_worksheet) X(workbook_close) X(workbook_new) \
    X(worksheet_merge_range) X(worksheet_set_column) X(worksheet_write_blank) \
    X(worksheet_write_number) X(worksheet_write_string)

struct LibXlsx {
    FUNCOES_XLSX(ZELTA_FUNCAO_DE_BIBLIOTECA)
    std::string erro;   // why it is not there
};

const LibXlsx& xlsx() {
    static const LibXlsx l =
        carregarTabela<LibXlsx>(ZELTA_XLSXWRITER_SO, "libxlsxwriter", [](BibliotecaDoSistema& lib, LibXlsx& t) {
            bool ok = true;
            FUNCOES_XLSX(ZELTA_TOMAR_DE_BIBLIOTECA)
            return ok;
        });
    return l;
}

}  // namespace

bool Xlsx_Disponivel() { return xlsx().workbook_new != nullptr; }

bool Exportar_Xlsx(const GradeRelatorio& g, const CabecalhoRelatorio& c, const std::string& arquivo, std::string& erro) {
    const LibXlsx& lx = xlsx();
    if (!lx.workbook_new) {
        erro = lx.erro;
        return false;
    }
    const std::string tmp = arquivo + ".tmp.xlsx";
    lxw_workbook* wb = lx.workbook_new(tmp.c_str());
    if (!wb) {
        erro = "não foi possível criar " + tmp;
        return false;
    }
    lxw_worksheet* ws = lx.workbook_add_worksheet(wb, nullptr);
    const char* MOEDA = "#,##0.00_);(#,##0.00)";

    // One format per combination of number format, bold, colours and border.
    std::map<std::tuple<bool, bool, unsigned, unsigned, bool>, lxw_format*> formatos;
    auto formato = [&](bool dinheiro, bool negrito, unsigned corTexto, unsigned fundo, bool borda) {
        auto chave = std::make_tuple(dinheiro, negrito, corTexto, fundo, borda);
        auto it = formatos.find(chave);
        if (it != formatos.end()) return it->second;
        lxw_format* f = lx.workbook_add_format(wb);
        lx.format_set_num_format(f, dinheiro ? MOEDA : "@");
        if (negrito) lx.format_set_bold(f);
        if (corTexto != cor::PRETO) lx.format_set_font_color(f, corTexto);
        if (fundo != cor::BRANCO) {
            lx.format_set_pattern(f, LXW_PATTERN_SOLID);
            lx.format_set_bg_color(f, fundo);
        }
        if (borda) lx.format_set_border(f, LXW_BORDER_THIN);
        formatos.emplace(chave, f);
        return f;
    };

    // Sheet columns follow the visible grid columns.
    std::vector<int> visiveis;
    for (size_t i = 0; i < g.colunas.size(); ++i)
        if (g.colunas[i].visivel) visiveis.push_back(static_cast<int>(i));
    for (size_t k = 0; k < visiveis.size(); ++k) {
        const ColunaGrade& col = g.colunas[visiveis[k]];
        const lxw_col_t x = static_cast<lxw_col_t>(k);
        if (col.dinheiro())
            lx.worksheet_set_column(ws, x, x, 12, formato(true, false, cor::PRETO, cor::BRANCO, false));
        else
            lx.worksheet_set_column(ws, x, x, std::max(4.0, col.largura / 120.0), formato(false, false, cor::PRETO, cor::BRANCO, false));
    }

    lxw_format* simples = formato(false, false, cor::PRETO, cor::BRANCO, false);
    lx.worksheet_write_string(ws, 0, 0, linhaEmpresa(c).c_str(), simples);
    lx.worksheet_write_string(ws, 1, 0, (g.titulo + " [" + g.legenda + "]").c_str(), simples);

    lxw_row_t linha = 3;   // the table starts on row 4
    lxw_format* cabecalho = formato(false, true, cor::PRETO, cor::BRANCO, true);
    if (!g.grupos.empty()) {
        lxw_col_t x = 0;
        for (const GrupoColunas& gr : g.grupos) {
            const int n = visiveisNoGrupo(g, gr);
            if (n == 0) continue;
            if (n == 1)
                lx.worksheet_write_string(ws, linha, x, gr.titulo.c_str(), cabecalho);
            else
                lx.worksheet_merge_range(ws, linha, x, linha, static_cast<lxw_col_t>(x + n - 1), gr.titulo.c_str(), cabecalho);
            x = static_cast<lxw_col_t>(x + n);
        }
        ++linha;
    }
    for (size_t k = 0; k < visiveis.size(); ++k)
        lx.worksheet_write_string(ws, linha, static_cast<lxw_col_t>(k), g.colunas[visiveis[k]].titulo.c_str(), cabecalho);
    ++linha;
    for (const LinhaGrade& l : g.linhas) {
        const unsigned fundo = l.corFundo.value_or(cor::BRANCO);
        for (size_t k = 0; k < visiveis.size(); ++k) {
            const int i = visiveis[k];
            const ColunaGrade& col = g.colunas[i];
            const CelulaGrade cel = i < static_cast<int>(l.celulas.size()) ? l.celulas[i] : CelulaGrade{};
            const lxw_col_t x = static_cast<lxw_col_t>(k);
            lxw_format* f = formato(col.dinheiro(), l.negrito, l.corTexto, fundo, true);
            if (col.dinheiro() && cel.numero)
                lx.worksheet_write_number(ws, linha, x, cel.numero->paraDouble(), f);
            else if (!cel.texto.empty())
                lx.worksheet_write_string(ws, linha, x, cel.texto.c_str(), f);
            else
                lx.worksheet_write_blank(ws, linha, x, f);
        }
        ++linha;
    }
    if (!g.resumo.empty()) {
        ++linha;
        for (const LinhaResumo& r : g.resumo) {
            lx.worksheet_write_string(ws, linha, 0, r.texto().c_str(), formato(false, r.negrito, r.cor, cor::BRANCO, false));
            ++linha;
        }
    }
    const lxw_error e = lx.workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        erro = lx.lxw_strerror(e);
        std::remove(tmp.c_str());
        return false;
    }
    return colocarNoLugar(tmp, arquivo, erro);
}

#else

bool Xlsx_Disponivel() { return false; }

bool Exportar_Xlsx(const GradeRelatorio&, const CabecalhoRelatorio&, const std::string&, std::string& erro) {
    erro = "este programa foi compilado sem a biblioteca de planilhas (libxlsxwriter)";
    return false;
}

#endif

}  // namespace zelta
