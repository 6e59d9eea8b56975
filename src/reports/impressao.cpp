/*
 * Lays a report grid out on an abstract print surface and draws the summary page with its CST bar
 * chart. ImprimirGrade builds a one-shot Trabalho whose executar maps the visible columns to
 * shares of the page width, checks the font height, then prints the header and column titles,
 * every row, the separators and the page breaks, and last the summary lines and an optional chart
 * page, before it finishes or abandons the surface. All positions are twips, and y_ is the cursor
 * that cabecalho, titulosColunas, linhaGrade and novaPagina move down. DesenharResumo draws the
 * summary page, and Grafico_CST and Grafico_Produto build its bars.
 */
#include "reports/impressao.h"

#include <algorithm>
#include <cstdio>

#include "base/formato.h"
#include "reports/apuracao_cst.h"
#include "reports/apuracao_produto.h"

namespace zelta {

namespace {

const char* FONTE = "Times New Roman";

// Drops whole UTF-8 characters from the end until the text fits.
std::string cortar(const SuperficieImpressao& s, std::string t, int largura) {
    // A text where nothing fits comes back empty. Callers then draw nothing.
    while (!t.empty() && s.larguraTexto(t) > largura) {
        size_t n = t.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        // n stops on the lead byte of the last character (bytes matching 10xxxxxx are
        // continuations), so erasing from n removes the whole character.
        t.erase(n);
    }
    return t;
}

// inicio and largura are page positions; util is largura less one percent of the page width, the
// room a cell's text may take.
struct ColunaImpressa {
    int indice;
    int inicio, largura, util;
    Alinhamento alinhamento;
};

class Trabalho {
public:
    Trabalho(const GradeRelatorio& g, SuperficieImpressao& s, const ConfigImpressao& cfg, const CabecalhoPagina& cab,
             const AcompanhamentoImpressao& a, const std::vector<BarraGrafico>* grafico)
        : g_(g), s_(s), cfg_(cfg), cab_(cab), a_(a), grafico_(grafico) {}

    TrabalhoImpressao executar() {
        TrabalhoImpressao t;
        // montarColunas runs before the no-data check, so a grid with no printable columns reports
        // SemColunas even when it has no rows.
        t.tamanhoFonte = cfg_.tamanhoFonte < 4 ? 10 : cfg_.tamanhoFonte;
        titulo_ = g_.titulo + (g_.legenda.empty() ? "" : " [" + g_.legenda + "]");
        montarColunas();
        if (colunas_.empty()) {
            mensagem("Nenhuma Coluna está Visível para Impressão", false);
            t.resultado = ResultadoImpressao::SemColunas;
            return t;
        }
        if (g_.linhas.empty()) {
            mensagem("Não existem dados para impressão do relatório.", true);
            s_.abandonar();
            t.resultado = ResultadoImpressao::SemDados;
            return t;
        }
        tamanho_ = t.tamanhoFonte;
        s_.orientacao(cfg_.orientacao);
        s_.fonte(FONTE, tamanho_, false);
        bool cancelado = false;
        // Some printer drivers answer a font's height only after it was set twice.
        for (int i = 0; i < 100 && s_.alturaTexto("M") < 80; ++i) {
            s_.fonte(FONTE, 1, false);
            s_.fonte(FONTE, tamanho_, false);
        }
        // After 100 retries the height is still below 80 twips. The job is marked cancelled, so no
        // header or row is drawn, and the surface is abandoned further down.
        if (s_.alturaTexto("M") < 80) {
            mensagem("Ocorreu um erro no dimensionamento da fonte de Impressão do Relatório., Esta impressão será "
                     "cancelada. ",
                     false);
            cancelado = true;
        }
        // The floor of 1 keeps the division below from failing. With H_=15840 and h_=240,
        // lpp_=(15840-1440)/240=60 rows per page.
        h_ = std::max(1, s_.alturaTexto("M"));
        W_ = s_.larguraPagina();
        H_ = s_.alturaPagina();
        lpp_ = std::max(1, (H_ - 1440) / h_);
        const int n = static_cast<int>(g_.linhas.size());
        paginas_ = n / lpp_ + 1;
        t.linhasPorPagina = lpp_;
        t.paginasPrevistas = paginas_;

        if (!cancelado) {
            // y_ is still 0 here, so the first header starts at the top of the page.
            pagina_ = 1;
            cabecalho();
            titulosColunas();
        }
        int naPagina = 0;
        int pendente = -1;
        for (int r = 0; r < n && !cancelado; ++r) {
            linhaGrade(g_.linhas[r]);
            y_ += h_;
            ++naPagina;
            // A separator chosen after the previous row is drawn only now, once another row has
            // printed below it. A page break in between clears it, so no line ends a page.
            if (pendente >= 0) {
                s_.linha(0, pendente, W_, pendente, cor::PRETO);
                pendente = -1;
            }
            const bool restam = r < n - 1;
            const int N = cfg_.intervaloSeparador;
            // With N=5, a line is chosen under rows 5, 10, ... of each page, but not under the
            // last row or a page's final row.
            if (N > 0 && naPagina % N == 0 && restam && naPagina < lpp_) pendente = y_;
            if (a_.progresso) {
                const double pct = std::min(100.0, (r + 1) * 100.0 / n);
                a_.progresso(pct, "Imprimindo " + std::to_string(pagina_) + "/" + std::to_string(paginas_));
            }
            // A break happens only while rows remain, so the summary code decides on its own
            // whether it needs a fresh page.
            if (restam && (y_ + h_ > H_ || naPagina >= lpp_)) {
                novaPagina();
                naPagina = 0;
                pendente = -1;
            }
            if (a_.cancelado && a_.cancelado()) cancelado = true;
        }
        // Set before the cancel return too, so a cancelled job still reports the pages it began.
        t.paginas = pagina_;
        if (cancelado) {
            s_.abandonar();
            t.resultado = ResultadoImpressao::Cancelado;
            return t;
        }
        if (!g_.resumo.empty()) {
            // The summary lines and the blank line above them must fit in what is left of lpp_.
            // Otherwise they move to a new page, which repeats the header and the column titles.
            if (lpp_ - naPagina < static_cast<int>(g_.resumo.size()) + 1) novaPagina();
            y_ += h_;
            for (const LinhaResumo& l : g_.resumo) {
                s_.fonte(FONTE, tamanho_, l.negrito);
                s_.texto(0, y_, l.texto(), l.cor);
                y_ += h_;
            }
            s_.fonte(FONTE, tamanho_, false);
        }
        // The chart page counts as one more page. DesenharResumo draws it with its own header,
        // using that page number.
        if (grafico_ && !grafico_->empty()) {
            s_.novaPagina();
            ++pagina_;
            DesenharResumo(s_, g_.titulo, g_.legenda, g_.resumo, *grafico_, cab_, pagina_);
        }
        t.paginas = pagina_;
        t.resultado = s_.finalizar() ? ResultadoImpressao::Impresso : ResultadoImpressao::Falhou;
        return t;
    }

private:
    void mensagem(const std::string& m, bool erro) {
        if (a_.mensagem) a_.mensagem(m, erro);
    }

    void montarColunas() {
        long total = 0;
        for (const ColunaGrade& c : g_.colunas)
            if (c.visivel && c.largura > 180) total += c.largura;
        if (total == 0) return;
        // Twips of the page's printable width; shares below are in units of 1/10000 of it.
        const int W = s_.larguraPagina();
        // Shares in hundredths of a percent: the two decimals the layout always kept.
        long acumulado = 0;
        for (size_t i = 0; i < g_.colunas.size(); ++i) {
            const ColunaGrade& c = g_.colunas[i];
            if (!c.visivel || c.largura <= 180) continue;
            // The share is rounded to the nearest unit. Widths 1200 and 2400 (total 3600) give
            // 3333 and 6667, so on a 10000-twip page the columns start at 0 and 3333.
            const long parte = (c.largura * 10000L * 2 + total) / (total * 2);
            ColunaImpressa ci;
            ci.indice = static_cast<int>(i);
            ci.inicio = static_cast<int>(acumulado * W / 10000);
            ci.largura = static_cast<int>(parte * W / 10000);
            // The 100 units taken off are one percent of the page width and leave a gap before the
            // next column. A share of 100 or less gives util 0, and every text in that column is
            // cut to nothing.
            ci.util = static_cast<int>(std::max(0L, (parte - 100) * W / 10000));
            ci.alinhamento = c.alinhamento;
            colunas_.push_back(ci);
            acumulado += parte;
        }
    }

    // Right-aligned texts end at the column's right edge; others start 180 twips in (at the
    // page edge for the first column).
    void celula(const ColunaImpressa& c, const std::string& texto, unsigned corTexto) {
        const std::string t = cortar(s_, texto, c.util);
        if (t.empty()) return;
        if (c.alinhamento == Alinhamento::Direita)
            s_.texto(c.inicio + c.largura - s_.larguraTexto(t), y_, t, corTexto);
        else
            s_.texto(c.inicio + (c.inicio == 0 ? 0 : 180), y_, t, corTexto);
    }

    std::string textoCelula(const ColunaGrade& col, const CelulaGrade& c) const {
        // For a right-aligned money column that has an amount, the amount is printed with
        // Fmt_Milhar at two decimals instead of the cell's text.
        if (col.alinhamento == Alinhamento::Direita && col.dinheiro() && c.numero) return Fmt_Milhar(*c.numero, 2);
        return c.texto;
    }

    void linhaGrade(const LinhaGrade& l) {
        if (l.negrito) s_.fonte(FONTE, tamanho_, true);
        for (const ColunaImpressa& c : colunas_) {
            // Rows may be shorter than the column list; missing cells are left blank.
            if (c.indice >= static_cast<int>(l.celulas.size())) continue;
            celula(c, textoCelula(g_.colunas[c.indice], l.celulas[c.indice]), l.corTexto);
        }
        if (l.negrito) s_.fonte(FONTE, tamanho_, false);
    }

    void cabecalho() {
        // The header always uses size 10 and spaces its lines by that size's height, then restores
        // the report size at the end.
        s_.fonte(FONTE, 10, false);
        const int h = s_.alturaTexto("M");
        const std::string direita = "Zelta SPED - Pis/Cofins " + cab_.versao + cab_.momento.formatar(" - dd/mm/yy - hh:nn - ") +
                                    "Pág. " + Fmt_Milhar(Currency::deInteiro(pagina_), 0);
        // A long company name is cut short of the program's line rather than run into it.
        s_.texto(0, y_, cortar(s_, cab_.empresa, W_ - s_.larguraTexto(direita) - 200), cor::PRETO);
        s_.texto(W_ - s_.larguraTexto(direita), y_, direita, cor::PRETO);
        y_ += h;
        if (!titulo_.empty()) {
            s_.texto(0, y_, titulo_, cor::PRETO);
            y_ += h;
        }
        s_.linha(0, y_, W_, y_, cor::PRETO);
        y_ += h;
        s_.fonte(FONTE, tamanho_, false);
    }

    void titulosColunas() {
        if (!g_.grupos.empty()) {
            for (const GrupoColunas& gr : g_.grupos) {
                int ini = -1, fim = -1;
                for (const ColunaImpressa& c : colunas_) {
                    // Only the printed columns inside the group's range count. The group's span
                    // runs from the first of them to the end of the last.
                    if (c.indice < gr.primeira || c.indice >= gr.primeira + gr.quantidade) continue;
                    if (ini < 0) ini = c.inicio;
                    fim = c.inicio + c.largura;
                }
                // Groups with no printed column, or with a span of 180 twips or less, get no
                // title.
                if (ini < 0 || fim - ini <= 180) continue;
                const std::string t = cortar(s_, gr.titulo, fim - ini);
                const int tw = s_.larguraTexto(t);
                // When centred, a span from 1000 to 5000 with a 1000-twip title puts it at x =
                // 1000 + (4000 − 1000)/2 = 2500.
                const int x = gr.alinhamento == Alinhamento::Esquerda  ? ini + 100
                              : gr.alinhamento == Alinhamento::Direita ? fim - tw
                                                                       : ini + (fim - ini - tw) / 2;
                s_.texto(x, y_, t, cor::PRETO);
            }
            y_ += h_;
        }
        for (const ColunaImpressa& c : colunas_) celula(c, g_.colunas[c.indice].titulo, cor::PRETO);
        // The doubled step leaves a blank line between the titles and the first row.
        y_ += 2 * h_;
    }

    void novaPagina() {
        s_.novaPagina();
        // The cursor returns to the top, and the header and column titles are drawn again before
        // any row.
        y_ = 0;
        ++pagina_;
        cabecalho();
        titulosColunas();
    }

    const GradeRelatorio& g_;
    SuperficieImpressao& s_;
    const ConfigImpressao& cfg_;
    const CabecalhoPagina& cab_;
    const AcompanhamentoImpressao& a_;
    // Null or empty means no chart page is added.
    const std::vector<BarraGrafico>* grafico_;
    std::string titulo_;
    std::vector<ColunaImpressa> colunas_;
    // These hold the defaults until executar measures the surface.
    int tamanho_ = 10, h_ = 1, W_ = 0, H_ = 0, lpp_ = 1, paginas_ = 1, pagina_ = 1, y_ = 0;
};

}  // namespace

TrabalhoImpressao ImprimirGrade(const GradeRelatorio& g, SuperficieImpressao& s, const ConfigImpressao& cfg,
                                const CabecalhoPagina& cab, const AcompanhamentoImpressao& a,
                                const std::vector<BarraGrafico>* grafico) {
    return Trabalho(g, s, cfg, cab, a, grafico).executar();
}

bool ImprimirResumo(SuperficieImpressao& s, const std::string& titulo, const std::string& legenda,
                    const std::vector<LinhaResumo>& linhas, const std::vector<BarraGrafico>& grafico,
                    const CabecalhoPagina& cab) {
    // Draws a single page numbered 1 and sends it.
    DesenharResumo(s, titulo, legenda, linhas, grafico, cab);
    return s.finalizar();
}

void DesenharResumo(SuperficieImpressao& s, const std::string& titulo, const std::string& legenda,
                    const std::vector<LinhaResumo>& linhas, const std::vector<BarraGrafico>& grafico,
                    const CabecalhoPagina& cab, int pagina) {
    const int W = s.larguraPagina();
    s.fonte(FONTE, 10, false);
    const int h = s.alturaTexto("M");
    int y = 0;
    s.texto(0, y, cab.empresa, cor::PRETO);
    // The date and the time come from two separate format calls, each keeping its own separators.
    const std::string direita = "Zelta SPED - Pis/Cofins " + cab.versao + cab.momento.formatar(" - dd/mm/yy - ") +
                                cab.momento.formatar("hh:nn - ") + "Pág. " + std::to_string(pagina);
    s.texto(W - s.larguraTexto(direita), y, direita, cor::PRETO);
    y += h;
    s.texto(0, y, titulo, cor::PRETO);
    y += h;
    s.linha(0, y + 15, W, y + 15, cor::PRETO);
    y += h;
    if (!legenda.empty()) {
        s.fonte(FONTE, 10, true);
        s.texto(0, y, legenda, cor::PRETO);
        y += 2 * h;
        s.fonte(FONTE, 10, false);
    }
    // Values end at 6500 twips, or at the page edge when the page is narrower.
    const int direitaX = std::min(W, 6500);
    for (const LinhaResumo& l : linhas) {
        y += 90;
        s.fonte(FONTE, 10, l.negrito);
        // Bold lines start at the margin; the others are indented 200 twips.
        const int x = l.negrito ? 0 : 200;
        s.texto(x, y, l.rotulo, l.cor);
        if (!l.valor.empty()) s.texto(direitaX - s.larguraTexto(l.valor), y, l.valor, l.cor);
        y += h;
    }
    s.fonte(FONTE, 10, false);

    if (!grafico.empty()) {
        // Four bars per CST: PIS credit, PIS debit, COFINS credit, COFINS debit.
        const unsigned cores[4] = {0x4472C4, 0xC00000, 0x70AD47, 0xED7D31};
        const char* nomes[4] = {"Crédito PIS", "Débito PIS", "Crédito COFINS", "Débito COFINS"};
        y += 2 * h;
        int x = 0;
        // The legend row gives each series a square half a line high, then its name; the next key
        // starts 300 twips after that name.
        for (int k = 0; k < 4; ++k) {
            s.fundo(x, y + h / 4, x + h / 2, y + h * 3 / 4, cores[k]);
            s.texto(x + h, y, nomes[k], cor::PRETO);
            x += h + s.larguraTexto(nomes[k]) + 300;
        }
        y += 2 * h;
        // The chart is 1500 to 4000 twips tall, using what the page has left. With a page of
        // 15000, y of 5000 and h of 200, it takes 15000 − 5000 − 600 = 9400, capped at 4000.
        const int alto = std::max(1500, std::min(4000, s.alturaPagina() - y - 3 * h));
        double maximo = 0;
        for (const BarraGrafico& b : grafico)
            for (Currency v : {b.pisCredito, b.pisDebito, b.cofinsCredito, b.cofinsDebito})
                maximo = std::max(maximo, v.paraDouble());
        const int base = y + alto;
        s.linha(0, base, W, base, cor::PRETO);
        // Each CST gets an equal slice of the width. grafico is non-empty here, so the division is
        // defined.
        const int grupo = W / static_cast<int>(grafico.size());
        // With W=10000 and 5 CSTs, grupo is 2000 and barra is min(400, 333) = 333. The four bars
        // are centred, starting 334 twips into the slice.
        const int barra = std::max(30, std::min(400, grupo / 6));
        for (size_t i = 0; i < grafico.size(); ++i) {
            const BarraGrafico& b = grafico[i];
            const Currency v[4] = {b.pisCredito, b.pisDebito, b.cofinsCredito, b.cofinsDebito};
            const int x0 = static_cast<int>(i) * grupo + (grupo - 4 * barra) / 2;
            for (int k = 0; k < 4; ++k) {
                // Negative amounts draw as no bar. Heights are scaled to the largest amount over
                // all CSTs and all four series.
                const int altura = maximo > 0 ? static_cast<int>(std::max(0.0, v[k].paraDouble()) / maximo * alto) : 0;
                // Each bar ends 10 twips short of the next, leaving a thin gap.
                if (altura > 0) s.fundo(x0 + k * barra, base - altura, x0 + (k + 1) * barra - 10, base, cores[k]);
            }
            const std::string rot = "CST " + b.cst;
            s.texto(static_cast<int>(i) * grupo + (grupo - s.larguraTexto(rot)) / 2, base + 60, rot, cor::PRETO);
        }
    }
}

std::vector<BarraGrafico> Grafico_CST(const std::vector<LinhaApuracaoCST>& linhas) {
    std::vector<BarraGrafico> v;
    for (const LinhaApuracaoCST& l : linhas) {
        // Lines without a base add nothing to the chart.
        if (!l.temBase()) continue;
        const std::string cst = Fmt_CST(l.cst);
        // Lines with the same formatted CST go into one bar, kept in the order each CST first
        // appears.
        auto it = std::find_if(v.begin(), v.end(), [&](const BarraGrafico& b) { return b.cst == cst; });
        if (it == v.end()) it = v.insert(v.end(), BarraGrafico{cst, {}, {}, {}, {}});
        // Entry lines count as credits; all others count as debits.
        if (l.entrada) {
            it->pisCredito += l.valorPis;
            it->cofinsCredito += l.valorCofins;
        } else {
            it->pisDebito += l.valorPis;
            it->cofinsDebito += l.valorCofins;
        }
    }
    return v;
}

std::vector<BarraGrafico> Grafico_Produto(const std::vector<ResumoCSTProduto>& resumo) {
    std::vector<BarraGrafico> v;
    // One bar per summary, with no merging. An empty CST stays empty, so its label reads just "CST
    // ".
    for (const ResumoCSTProduto& r : resumo)
        v.push_back({r.pisCst.empty() ? "" : Fmt_CST(r.pisCst), r.pisCredito, r.pisDebito, r.cofinsCredito, r.cofinsDebito});
    return v;
}

}  // namespace zelta
