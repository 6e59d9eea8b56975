// Period rules, the output file's name and folder, and the deletion of earlier files
// (mod_SPED).
#include <filesystem>

#include "base/arquivos.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {
const char* const MESES[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                               "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Earlier files of a period share the first 19 characters of the name.
constexpr size_t PREFIXO_PERIODO = 19;
}  // namespace

std::string Nome_Mes(int mes) { return mes >= 1 && mes <= 12 ? MESES[mes - 1] : std::string(); }

MesAno Fun_Mes_Ano_Inicial(const Data& hoje) {
    if (hoje.dia > 10) return {hoje.mes, hoje.ano};
    if (hoje.mes == 1) return {12, hoje.ano - 1};
    return {hoje.mes - 1, hoje.ano};
}

std::optional<Periodo> Fun_Calcula_Periodo(TipoPeriodo tipo, int mes, int ano, const std::string& dataIni,
                                           const std::string& dataFim, const Data& hoje, std::string* erro) {
    auto falha = [&](const std::string& texto) -> std::optional<Periodo> {
        if (erro) *erro = texto;
        return std::nullopt;
    };
    // Something was typed but it is no day of the calendar (31/02): say so, rather than ask
    // for a date the person believes was given.
    auto semData = [&](const std::string& texto, const char* qual) {
        if (Trim(texto).empty()) return falha(std::string("Informe a data ") + qual + " do período.");
        return falha(std::string("A data ") + qual + " do período (" + Trim(texto) + ") não é uma data válida.");
    };
    if (tipo == TipoPeriodo::Intervalo) {
        auto ini = Data::analisar(Trim(dataIni));
        if (!ini) return semData(dataIni, "inicial");
        auto fim = Data::analisar(Trim(dataFim));
        if (!fim) return semData(dataFim, "final");
        if (fim->soData() < ini->soData()) return falha("A data final do período não pode ser menor do que a data inicial.");
        // Written back as dd/mm/yyyy, so the file name carries both dates as eight digits.
        return Periodo{ini->ddmmyyyy_barras(), fim->ddmmyyyy_barras()};
    }
    if (mes < 1 || mes > 12 || ano < 1 || ano > 9999) return falha("Informe o mês e o ano da apuração.");
    const Data primeiro = Data::de(ano, mes, 1);
    const Data ultimo = primeiro.ultimoDiaDoMes();
    switch (tipo) {
        case TipoPeriodo::PrimeiraQuinzena:
            return Periodo{primeiro.ddmmyyyy_barras(), Data::de(ano, mes, 15).ddmmyyyy_barras()};
        case TipoPeriodo::SegundaQuinzena:
            return Periodo{Data::de(ano, mes, 16).ddmmyyyy_barras(), ultimo.ddmmyyyy_barras()};
        default: break;
    }
    // The current month can only be declared up to yesterday (the 1st stands for itself).
    if (mes == hoje.mes && ano == hoje.ano) {
        const Data fim = hoje.dia == 1 ? hoje.soData() : hoje.soData().somarDias(-1);
        return Periodo{primeiro.ddmmyyyy_barras(), fim.ddmmyyyy_barras()};
    }
    return Periodo{primeiro.ddmmyyyy_barras(), ultimo.ddmmyyyy_barras()};
}

std::string Pasta_Saida_SPED() {
    const std::string& base = sessao().diretorioBase;
    return (base.empty() ? std::string("./") : base) + "SPED Pis-Cofins/";
}

std::string Fun_Nome_Arquivo(const std::string& prefixo, const std::string& mes, const std::string& ano) {
    try {
        const ExecucaoSPED& r = execucao();
        std::string nome = "SPED " + prefixo + " - ";
        if (r.tipoPeriodo == TipoPeriodo::Intervalo)
            return nome + Fun_Somente_Numeros(r.dataInicial) + " - " + Fun_Somente_Numeros(r.dataFinal) + ".txt";

        const bool V = r.opcoes.NfVenda, E = r.opcoes.NfEntrada, C = r.opcoes.NfCompra, K = r.opcoes.NfCupom,
                   N = r.opcoes.NfVendaNaoECF;
        const bool EC = E || C;
        // First matching row wins; C alone does not change the name of a sales file.
        const char* sufixo = "";
        if (!E && V && K) sufixo = " - Saídas e Cupons";
        else if (EC && !V && K) sufixo = " - Entradas e Cupons";
        else if (EC && V && !K) sufixo = " - Saídas e Entradas";
        else if (EC && !V && !K) sufixo = " - Entradas";
        else if (!E && V && !K) sufixo = " - Saídas";
        else if (!E && !V && K) sufixo = " - Cupons";
        else if (!E && !V && !K && N) sufixo = " - Cupons Não ECF";
        else if (EC && V && K && !N) sufixo = " - Saídas, Entradas e Cupons";
        return nome + mes + "." + ano + sufixo + ".txt";
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(std::string("Ocorreu o erro 0 - ") + e.what(), "Modulo_SPED.Fun_Nome_Arquivo");
        return {};
    }
}

std::vector<std::string> Arquivos_do_Mes(const std::string& nome, const std::string& pasta) {
    std::vector<std::string> arquivos;
    std::error_code ec;
    const fs::path dir = fs::path(pasta);
    if (!fs::is_directory(dir, ec)) return arquivos;
    const std::string prefixo = EsquerdaUtf8(nome, PREFIXO_PERIODO);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (EsquerdaUtf8(e.path().filename().string(), PREFIXO_PERIODO) == prefixo) arquivos.push_back(e.path().string());
    }
    return arquivos;
}

void Sub_Apagar_Arquivos_do_Mes(const std::string& nome, const std::string& pasta) {
    try {
        for (const auto& p : Arquivos_do_Mes(nome, pasta)) ExcluirArquivoAguardando(p);
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(std::string("Ocorreu o erro 0 - ") + e.what(), "Modulo_SPED.Sub_Apagar_Arquivos_do_Mes");
    }
}

}  // namespace zelta
