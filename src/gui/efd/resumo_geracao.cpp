#include "gui/efd/resumo_geracao.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/formato.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "efd/leitor_arquivo_efd.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

std::string lerTudo(const std::string& caminho, bool* existe) {
    std::ifstream f(caminho, std::ios::binary);
    *existe = static_cast<bool>(f);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool soMais(const std::string& l) { return l.size() >= 20 && l.find_first_not_of('+') == std::string::npos; }

std::string dataDoArquivo(const std::string& ddmmaaaa) {
    if (ddmmaaaa.size() != 8) return ddmmaaaa;
    return ddmmaaaa.substr(0, 2) + "/" + ddmmaaaa.substr(2, 2) + "/" + ddmmaaaa.substr(4);
}

}  // namespace

int RelatorioLido::totalItens() const {
    int n = 0;
    for (const auto& s : secoes) n += static_cast<int>(s.itens.size());
    return n;
}

RelatorioLido LerRelatorio(const std::string& caminho) {
    RelatorioLido r;
    r.caminho = caminho;
    const std::string bruto = lerTudo(caminho, &r.existe);
    r.texto = Substituir(DeWin1252(bruto), "\r\n", "\n");
    std::vector<std::string> linhas;
    std::istringstream in(r.texto);
    for (std::string l; std::getline(in, l);) linhas.push_back(l);
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i + 2 < linhas.size() && soMais(linhas[i]) && soMais(linhas[i + 2]) && !soMais(linhas[i + 1])) {
            SecaoRelatorio s;
            std::string t = linhas[i + 1];
            const size_t a = t.find_first_not_of('+');
            const size_t b = t.find_last_not_of('+');
            s.titulo = a == std::string::npos ? t : Trim(t.substr(a, b - a + 1));
            r.secoes.push_back(std::move(s));
            i += 2;
            continue;
        }
        if (r.secoes.empty()) continue;
        // The report's own closing lines are no items.
        const std::string l = Trim(linhas[i]);
        if (l.empty() || l.rfind("***", 0) == 0 || l.rfind("->", 0) == 0) continue;
        r.secoes.back().itens.push_back(linhas[i]);
    }
    return r;
}

int ContarNFePendentes(const RelatorioLido& r) {
    int n = 0;
    size_t p = 0;
    while ((p = r.texto.find(" - Nº Nota: ", p)) != std::string::npos) {
        ++n;
        ++p;
    }
    return n;
}

ResumoGeracao LerResumoGeracao(const std::string& caminhoArquivo, const std::string& caminhoValidacao) {
    ResumoGeracao r;
    r.caminho = caminhoArquivo;
    std::error_code ec;
    r.existe = !caminhoArquivo.empty() && fs::is_regular_file(caminhoArquivo, ec);
    if (r.existe) {
        r.tamanho = fs::file_size(caminhoArquivo, ec);
        LeitorArquivoEfd leitor;
        if (leitor.ler(caminhoArquivo)) {
            if (const RegistroLido* a = leitor.primeiro("0000")) {
                r.dataInicial = dataDoArquivo(a->campo("DT_INI"));
                r.dataFinal = dataDoArquivo(a->campo("DT_FIN"));
            }
            auto soma = [&](const char* reg, std::initializer_list<const char*> campos) {
                Currency total;
                for (const RegistroLido* x : leitor.doTipo(reg))
                    for (const char* c : campos) total = total + Currency::deTexto(x->campo(c));
                return total;
            };
            r.pisAPagar = soma("M200", {"VL_CONT_NC_REC", "VL_CONT_CUM_REC"});
            r.cofinsAPagar = soma("M600", {"VL_CONT_NC_REC", "VL_CONT_CUM_REC"});
            r.creditoPis = soma("M100", {"SLD_CRED"});
            r.creditoCofins = soma("M500", {"SLD_CRED"});
            for (const char* reg : {"C100", "C500", "D100", "D500", "A100"})
                r.documentos += static_cast<long>(leitor.quantidade(reg));
            r.linhas = static_cast<long>(leitor.registros().size());
            for (const auto& p : leitor.problemas())
                r.problemasArquivo.push_back((p.linha ? "linha " + std::to_string(p.linha) + " " : std::string()) +
                                             (p.reg.empty() ? std::string() : "(" + p.reg + "): ") + p.descricao);
        } else {
            r.problemasArquivo.push_back("O arquivo não pôde ser lido.");
        }
    }
    r.validacao = LerRelatorio(caminhoValidacao);
    const fs::path pasta = fs::path(caminhoArquivo).parent_path();
    r.nfePendentes = LerRelatorio((pasta / "NFe_com_Pendencias.txt").string());
    r.nfePendentesQtd = ContarNFePendentes(r.nfePendentes);
    r.produtosPendentes = LerRelatorio((pasta / "Produtos_com_Pendencias.txt").string());
    return r;
}

std::string TamanhoLegivel(std::uintmax_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const double kb = static_cast<double>(bytes) / 1024.0;
    if (kb < 1024.0) return Fmt_Decimal(kb, 1) + " KB";
    return Fmt_Decimal(kb / 1024.0, 1) + " MB";
}

}  // namespace zelta
