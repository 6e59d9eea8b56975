// dravik-cli relatorio cst|produto: the assessment reports without a screen, written to a
// PDF, spreadsheet, HTML page or CSV file. The path of the file goes to standard output.
#include <iostream>
#include <memory>
#include <sstream>

#include "app/inicializacao.h"
#include "base/sessao.h"
#include "cli/comandos.h"
#include "db/camada_basedados.h"
#include "reports/apuracao_cst.h"
#include "reports/apuracao_produto.h"
#include "reports/exportacao.h"
#include "reports/fabrica_pdf.h"
#include "reports/impressao.h"

namespace zelta::cli {

namespace {

struct OpcoesRelatorio {
    OpcoesComuns comuns;
    std::string tipo;
    int mes = 0, ano = 0;
    std::string de, ate, unidades, formato, saida;
};

bool lerUnidades(const std::string& texto, std::vector<int>& v) {
    std::stringstream ss(texto);
    std::string parte;
    while (std::getline(ss, parte, ',')) {
        try {
            size_t usado = 0;
            const int n = std::stoi(parte, &usado);
            if (usado != parte.size() || n <= 0) return false;
            v.push_back(n);
        } catch (...) {
            return false;
        }
    }
    return true;
}

int falha(const std::string& m) {
    std::cerr << m << std::endl;
    return 2;
}

int relatorio(const OpcoesRelatorio& o) {
    // The period: a month, or a date range (the CST report is monthly: the range must be one
    // whole month).
    Data inicio, fim;
    if (!o.de.empty() || !o.ate.empty()) {
        const auto d = Data::analisar(o.de), a = Data::analisar(o.ate);
        if (!d) return falha("Data inicial inválida!");
        if (!a) return falha("Data final inválida!");
        if (a->iso() < d->iso()) return falha("Período inválido! A data inicial é maior do que a data final.");
        inicio = *d;
        fim = *a;
    } else if (o.mes > 0 && o.ano > 0) {
        inicio = Data::de(o.ano, o.mes, 1);
        fim = inicio.somarMeses(1).somarDias(-1);
    } else {
        return falha("Informe --mes e --ano, ou --de e --ate.");
    }
    if (o.tipo == "cst" && (inicio.dia != 1 || fim.isoData() != inicio.somarMeses(1).somarDias(-1).isoData()))
        return falha("A apuração por CST é mensal: informe --mes e --ano (ou o primeiro e o último dia do mês).");
    std::vector<int> unidades;
    if (!lerUnidades(o.unidades, unidades)) return falha("Unidades inválidas: " + o.unidades);
    if (o.formato == "pdf" && !Pdf_Disponivel())
        return falha("Este programa foi compilado sem a biblioteca de impressão (Qt): o formato pdf não está disponível.");
    if (o.formato == "xlsx" && !Xlsx_Disponivel())
        return falha("Este programa foi compilado sem a biblioteca de planilhas: o formato xlsx não está disponível.");

    prepararInteracao(o.comuns);
    pDefinirDiretorioBase(o.comuns.base);
    pAbrirBancoNegocio(o.comuns.banco);   // a failure is shown and ends the program
    pMontarNomeEmpresa();

    std::string legenda;
    for (int u : unidades) legenda += (legenda.empty() ? " " : ", ") + std::to_string(u);
    GradeRelatorio g;
    std::vector<BarraGrafico> grafico;
    bool vazio = false;
    if (o.tipo == "cst") {
        ResultadoApuracaoCST r;
        if (!Consultar_Apuracao_CST(banco(), {inicio.mes, inicio.ano, unidades, legenda}, r)) return 2;
        vazio = r.linhas.empty();
        g = Montar_Grade_CST(r, legenda);
        grafico = Grafico_CST(r.linhas);
    } else {
        SelecaoApuracaoProduto s;
        s.inicio = inicio;
        s.fim = fim;
        s.unidades = unidades;
        ResultadoApuracaoProduto r;
        if (!Consultar_Apuracao_Produto(banco(), s, r)) return 2;
        vazio = r.linhas.empty();
        g = Montar_Grade_Produto(r, legenda);
        grafico = Grafico_Produto(r.resumo);
    }
    banco().Fechar();
    if (vazio) {
        std::cerr << "Nenhum registro no período de seleção informado!" << std::endl;
        return 1;
    }

    const CabecalhoRelatorio cab{sessao().empresa.nome, sessao().versao(), Data::agora()};
    std::string erro;
    bool ok = false;
    if (o.formato == "html") {
        ok = Exportar_Html(g, cab, o.saida, erro);
    } else if (o.formato == "xlsx") {
        ok = Exportar_Xlsx(g, cab, o.saida, erro);
    } else if (o.formato == "csv") {
        ok = Exportar_Csv(g, o.saida, erro);
    } else {
        const int orientacao = o.tipo == "cst" ? 1 : 2;
        auto s = criarSuperficiePdf(o.saida, orientacao);
        if (!s) {
            erro = "não foi possível criar " + o.saida;
        } else {
            ConfigImpressao cfg;
            cfg.orientacao = orientacao;
            AcompanhamentoImpressao a;
            a.mensagem = [](const std::string& m, bool) { std::cerr << m << std::endl; };
            const TrabalhoImpressao t =
                ImprimirGrade(g, *s, cfg, {cab.empresa, cab.versao, cab.momento}, a, &grafico);
            ok = t.resultado == ResultadoImpressao::Impresso;
            if (!ok) erro = "a impressão não foi concluída";
        }
    }
    if (!ok) {
        std::cerr << "Ocorreu o erro " << erro << " e a exportação não foi feita com sucesso!" << std::endl;
        return 2;
    }
    std::cout << o.saida << std::endl;
    return 0;
}

}  // namespace

void registrarRelatorio(CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesRelatorio>();
    CLI::App* sub = app.add_subcommand("relatorio", "Apuração de PIS/COFINS por CST ou por produto, em arquivo");
    adicionarOpcoesComuns(*sub, opcoes->comuns);
    sub->add_option("tipo", opcoes->tipo, "cst ou produto")->required()->check(CLI::IsMember({"cst", "produto"}));
    sub->add_option("--mes", opcoes->mes, "Mês (1 a 12)")->check(CLI::Range(1, 12));
    sub->add_option("--ano", opcoes->ano, "Ano")->check(CLI::Range(1900, 9999));
    sub->add_option("--de", opcoes->de, "Data inicial (dd/mm/aaaa)");
    sub->add_option("--ate", opcoes->ate, "Data final (dd/mm/aaaa)");
    sub->add_option("--unidades", opcoes->unidades, "Códigos das unidades de negócio, separados por vírgula (padrão: todas)");
    sub->add_option("--formato", opcoes->formato, "pdf, xlsx, html ou csv")
        ->required()
        ->check(CLI::IsMember({"pdf", "xlsx", "html", "csv"}));
    sub->add_option("--saida", opcoes->saida, "Arquivo a gravar")->required();
    sub->callback([opcoes] {
        const int codigo = relatorio(*opcoes);
        if (codigo != 0) throw CLI::RuntimeError(codigo);
    });
}

}  // namespace zelta::cli
