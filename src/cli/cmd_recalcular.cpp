// dravik-cli recalcular: the stand-alone value recalculation of one month, as the "Recalcular
// Valores" screen runs it: the product register, then the PIS/COFINS of every item and the
// totals of every document of the month, all document groups, the units of the run.
#include <iostream>
#include <memory>

#include "base/interacao.h"
#include "checks/criticas_produtos.h"
#include "checks/filtro_periodo.h"
#include "checks/recalculo_itens.h"
#include "cli/comandos.h"
#include "cli/opcoes_execucao.h"
#include "efd/execucao.h"
#include "efd/geracao.h"

namespace zelta::cli {

namespace {

struct OpcoesRecalcular {
    OpcoesComuns comuns;
    int mes = 0, ano = 0;
};

int recalcular(const OpcoesRecalcular& o) {
    prepararInteracao(o.comuns);
    OpcoesExecucaoCli execucaoCli;
    execucaoCli.base = o.comuns.base;
    execucaoCli.banco = o.comuns.banco;
    execucaoCli.mes = o.mes;
    execucaoCli.ano = o.ano;
    std::unique_ptr<Camada_BaseDados> db;
    std::string erro;
    if (!Preparar_Execucao_Cli(execucaoCli, db, &erro)) {
        ui().mensagem(erro.empty() ? "É necessário ter uma Unidade de Negocio selecionada!" : erro, Icone::Erro);
        return 2;
    }
    // The whole month, every document group.
    ExecucaoSPED& run = execucao();
    run.inicio = Data::de(o.ano, o.mes, 1);
    run.fim = run.inicio.ultimoDiaDoMes();
    run.dataInicial = run.inicio.ddmmyyyy_barras();
    run.dataFinal = run.fim.ddmmyyyy_barras();
    run.opcoes.NfVenda = run.opcoes.NfEntrada = run.opcoes.NfCompra = run.opcoes.NfCupom = run.opcoes.NfVendaNaoECF =
        true;

    int codigo = 1;
    try {
        const FiltroPeriodo f{*db, run, run.unidades};
        auto notas = db->CONSULTA_Carregar("SELECT DIA FROM TABELA_NOTA1 WHERE DIA" + f.entre() + " LIMIT 1", true);
        if (!notas || notas->vazio()) {
            ui().mensagem("Não Existem Notas para o Período Escolhido!", Icone::Erro);
        } else {
            std::cerr << "Atualizando Produtos..." << std::endl;
            if (Fun_Atualizar_Produtos(*db)) {
                std::cerr << "Atualizando Itens..." << std::endl;
                if (Fun_Atualizar_Nota2_PIS_COFINS(*db, run, run.unidades)) {
                    std::cerr << "Atualizando Notas..." << std::endl;
                    Sub_Valor_Negatico_COFINS(*db);
                    Fun_Atualizar_Nota1_PIS_COFINS(*db, run, run.unidades);
                    ui().mensagem("Valores Atualizados com Sucesso", Icone::Informacao);
                    codigo = 0;
                }
            }
        }
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "frmRecalcVal.btnRecalcVal_Click");
    }
    definirBanco(nullptr);
    return codigo;
}

}  // namespace

void registrarRecalcular(CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesRecalcular>();
    CLI::App* sub = app.add_subcommand("recalcular", "Recalcula o PIS/COFINS dos itens e das notas de um mês");
    adicionarOpcoesComuns(*sub, opcoes->comuns);
    sub->add_option("--mes", opcoes->mes, "Mês (1 a 12)")->required()->check(CLI::Range(1, 12));
    sub->add_option("--ano", opcoes->ano, "Ano")->required()->check(CLI::Range(1900, 9999));
    sub->callback([opcoes] {
        const int codigo = recalcular(*opcoes);
        if (codigo != 0) throw CLI::RuntimeError(codigo);
    });
}

}  // namespace zelta::cli
