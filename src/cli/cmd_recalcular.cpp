// dravik-cli recalcular: the stand-alone value recalculation of one month, as the "Recalcular
// Valores" screen runs it: the product register, then the PIS/COFINS of every item and the
// totals of every document of the month, all document groups, the units marked for SPED.
#include <iostream>
#include <memory>

#include "app/inicializacao.h"
#include "app/programa.h"
#include "config/config_base.h"
#include "cli/comandos.h"
#include "checks/recalculo_valores.h"
#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta::cli {

namespace {

struct OpcoesRecalcular {
    OpcoesComuns comuns;
    int mes = 0, ano = 0;
};

int recalcular(const OpcoesRecalcular& o, Programa& programa) {
    prepararInteracao(o.comuns);
    pDefinirDiretorioBase(o.comuns.base);
    pAbrirBancoNegocio(o.comuns.banco);   // a failure is shown and ends the program
    ExecucaoSPED& run = programa.execucao;
    run.reiniciar();
    run.usaUN = cfgBASE().UsaUN;
    AcompanhamentoRecalculo a;
    a.rotulo = [](const std::string& t) { std::cerr << t << std::endl; };
    const ResultadoRecalculo r = Recalcular_Valores(programa.sessao, run, false, o.mes, o.ano, a);
    programa.sessao.banco.Fechar();
    // The outcome's own text went to standard error through the label.
    return r == ResultadoRecalculo::Concluido ? 0 : 1;
}

}  // namespace

void registrarRecalcular(CLI::App& app, Programa& programa) {
    auto opcoes = std::make_shared<OpcoesRecalcular>();
    CLI::App* sub = app.add_subcommand("recalcular", "Recalcula o PIS/COFINS dos itens e das notas de um mês");
    adicionarOpcoesComuns(*sub, opcoes->comuns);
    sub->add_option("--mes", opcoes->mes, "Mês (1 a 12)")->required()->check(CLI::Range(1, 12));
    sub->add_option("--ano", opcoes->ano, "Ano")->required()->check(CLI::Range(1900, 9999));
    sub->callback([opcoes, &programa] {
        const int codigo = recalcular(*opcoes, programa);
        if (codigo != 0) throw CLI::RuntimeError(codigo);
    });
}

}  // namespace zelta::cli
