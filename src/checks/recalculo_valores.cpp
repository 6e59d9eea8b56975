#include "checks/recalculo_valores.h"

#include <exception>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "checks/aliquotas_produtos.h"
#include "checks/criticas_produtos.h"
#include "checks/recalculo_itens.h"
#include "db/camada_basedados.h"
#include "db/transacao_passo.h"
#include "efd/trava_execucao.h"
#include "errors/tratamento_erro.h"
#include "sessao/sessao_programa.h"

namespace zelta {

namespace {
constexpr const char* ROTINA = "frmRecalcVal.btnRecalcVal_Click";
}

bool& RecalculoAutomatico() { return execucao().recalculoAutomatico; }

namespace {
FormaAutomaticaRecalculo* formaAtual = nullptr;
}

FormaAutomaticaRecalculo& formaAutomaticaRecalculo() {
    if (formaAtual) return *formaAtual;
    static FormaAutomaticaRecalculo padrao;
    return padrao;
}

void definirFormaAutomaticaRecalculo(FormaAutomaticaRecalculo* forma) { formaAtual = forma; }

Periodo PeriodoDoMes(int mes, int ano) {
    const Data inicio = Data::de(ano, mes, 1);
    return {"01/" + Fmt_Zeros(mes, 2) + "/" + std::to_string(ano), inicio.ultimoDiaDoMes().ddmmyyyy_barras()};
}

ResultadoRecalculo Recalcular_Valores(bool automatico, int mes, int ano, const AcompanhamentoRecalculo& a) {
    return Recalcular_Valores(banco(), execucao(), automatico, mes, ano, a);
}

ResultadoRecalculo Recalcular_Valores(SessaoPrograma& sessao, ExecucaoSPED& run, bool automatico, int mes, int ano,
                                      const AcompanhamentoRecalculo& a) {
    SessaoPrograma::EmUso usoSessao(sessao);
    ExecucaoEmUso usoRun(run);
    return Recalcular_Valores(sessao.banco, run, automatico, mes, ano, a);
}

namespace {

ResultadoRecalculo recusarAliquotas(const std::vector<std::string>& produtos, bool automatico,
                                    const std::function<void(const std::string&)>& rotulo) {
    std::string texto = "Os valores não foram recalculados: corrija as alíquotas de PIS/COFINS destes produtos:";
    for (const std::string& p : produtos) texto += "\n - " + p;
    ui().ocupado(false);
    rotulo("Produtos com alíquotas inválidas!");
    // In the check run the rate checks list these products in the validation report.
    if (!automatico) ui().mensagem(texto, Icone::Erro);
    return ResultadoRecalculo::AliquotasInvalidas;
}

// What a recalculation depends on besides the data: the database, the period, the units and
// the document groups.
std::string chaveRecalculo(const Camada_BaseDados& db, const ExecucaoSPED& run) {
    const OpcoesGeracao& o = run.opcoes;
    std::string grupos;
    for (bool g : {o.NfVenda, o.NfEntrada, o.NfCompra, o.NfCupom, o.NfVendaNaoECF}) grupos += g ? '1' : '0';
    return db.BancoDados_Local + "|" + run.inicio.iso() + "|" + run.fim.iso() + "|" + run.unidades + "|" +
           (run.usaUN ? "UN|" : "|") + grupos + "|";
}

}  // namespace

ResultadoRecalculo Recalcular_Valores(Camada_BaseDados& db, ExecucaoSPED& run, bool automatico, int mes, int ano,
                                      const AcompanhamentoRecalculo& a) {
    Interacao& tela = ui();
    auto rotulo = [&](const std::string& t) {
        if (a.rotulo) a.rotulo(t);
    };
    auto barra = [&](long v, long m) {
        if (a.barra) a.barra(v, m);
    };
    auto controles = [&](bool h) {
        if (!automatico && a.controles) a.controles(h);
    };
    bool desabilitou = false;
    TravaExecucao trava;
    tela.ocupado(true);
    try {
        barra(0, 100);
        if (!automatico) {
            run.falhaExecucao.clear();
            // One job at a time over the base and the company's month.
            if (!trava.adquirir(db, Data::de(ano, mes, 1), Data::de(ano, mes, 1).ultimoDiaDoMes())) {
                tela.ocupado(false);
                run.falhaExecucao = trava.mensagem();
                sub_Grava_Log("Err", trava.mensagem() + " (" + sessao().nomeExecutavel + ":" + ROTINA + ")", true, true);
                rotulo(trava.mensagem());
                tela.mensagem(trava.mensagem(), Icone::Aviso);
                return trava.ocupada() ? ResultadoRecalculo::EmAndamento : ResultadoRecalculo::Erro;
            }
            const Periodo p = PeriodoDoMes(mes, ano);
            run.dataInicial = p.inicio;
            run.dataFinal = p.fim;
            run.inicio = Data::de(ano, mes, 1);
            run.fim = run.inicio.ultimoDiaDoMes();
            run.mes = mes;
            run.ano = ano;
            if (!pPega_Unidade_Negocio()) {
                tela.ocupado(false);
                rotulo("Não existe Unidade de Negocio...");
                tela.mensagem("É necessário ter uma Unidade de Negocio selecionada!", Icone::Erro);
                return ResultadoRecalculo::SemUnidade;
            }
            // Every document group is recalculated.
            run.opcoes.NfVenda = run.opcoes.NfEntrada = run.opcoes.NfCompra = run.opcoes.NfCupom =
                run.opcoes.NfVendaNaoECF = true;
        }

        // Nothing was written since the last recalculation of the same period: the data are
        // as it left them, so running it again would change nothing.
        const std::string chave = chaveRecalculo(db, run);
        if (automatico && !run.ultimoRecalculo.empty()) {
            const std::string marca = db.MarcaAlteracoes();
            if (!marca.empty() && run.ultimoRecalculo == chave + marca) {
                tela.ocupado(false);
                return ResultadoRecalculo::Concluido;
            }
        }
        run.ultimoRecalculo.clear();

        const Data fimDia = Data::de(run.fim.ano, run.fim.mes, run.fim.dia, 23, 59, 59);
        auto notas = db.CONSULTA_Carregar("SELECT DIA FROM TABELA_NOTA1 WHERE DIA BETWEEN " +
                                              db.Con_DataHora(run.inicio) + " AND " + db.Con_DataHora(fimDia, true) +
                                              " LIMIT 1",
                                          true);
        if (!notas || notas->vazio()) {
            tela.ocupado(false);
            rotulo("Não Existem Notas para o Período Escolhido...");
            tela.mensagem("Não Existem Notas para o Período Escolhido!", Icone::Erro);
            return ResultadoRecalculo::SemNotas;
        }

        // Bad product rates would be copied into every item of the month: nothing is written.
        // The month's products, in one read of its items: the rates are checked for the run's
        // units, and the automatic form normalises them all.
        const ProdutosDoPeriodo produtos = Fun_Produtos_Do_Periodo(db, run);
        const auto aliquotas = Fun_Produtos_Aliquotas_Invalidas(db, produtos.dasUnidades);
        if (!aliquotas.empty()) return recusarAliquotas(aliquotas, automatico, rotulo);

        controles(false);
        desabilitou = true;
        rotulo("Atualizando os Valores...Por Favor, Aguarde!");
        rotulo("Atualizando Produtos...");
        tela.processarEventos();

        // Products, items and documents change together or not at all: a half-done
        // recalculation leaves items whose PIS and COFINS, or documents whose totals, disagree.
        ResultadoRecalculo resultado = ResultadoRecalculo::EtapaFalhou;
        std::string fase = "Atualizando Produtos";
        TransacaoPasso transacao(db);
        // The automatic form normalises the products of the period's items only: the month's
        // file needs no more, and its cost then follows the month, not the register. The
        // stand-alone form normalises the whole register, as the operator asked.
        const std::vector<std::string>& doPeriodo = produtos.todos;
        if (!transacao.falhou() && Fun_Atualizar_Produtos(db, barra, automatico ? &doPeriodo : nullptr) &&
            !transacao.falhou()) {
            fase = "Atualizando Itens";
            rotulo("Atualizando Itens...");
            barra(0, 100);
            tela.processarEventos();
            // The items and their documents' totals in one read of the period.
            PartesRecalculo partes;
            partes.conjunta = a.conjunta;
            if (Fun_Recalcular_Itens_Notas(db, run, run.unidades, partes) && !transacao.falhou()) {
                fase = "Atualizando Notas";
                rotulo("Atualizando Notas...");
                barra(0, 100);
                if (Fun_Notas_Sem_Unidade(db, run)) resultado = ResultadoRecalculo::Concluido;
            }
        }
        if (resultado != ResultadoRecalculo::Concluido || transacao.falhou()) {
            transacao.desfazer();
            if (transacao.falhou()) {
                resultado = ResultadoRecalculo::FalhaBanco;
                run.falhaExecucao = "Recálculo dos valores (" + fase + "): " + transacao.erro() +
                                    ". Nenhum valor foi alterado.";
            }
        } else if (!transacao.confirmar()) {
            resultado = ResultadoRecalculo::FalhaBanco;
            run.falhaExecucao = "Recálculo dos valores (gravação): " + transacao.erro() + ". Nenhum valor foi alterado.";
        } else {
            const std::string marca = db.MarcaAlteracoes();
            if (!marca.empty()) run.ultimoRecalculo = chave + marca;
        }

        controles(true);
        if (resultado != ResultadoRecalculo::Concluido && !run.falhaExecucao.empty()) {
            rotulo(run.falhaExecucao);
            if (!automatico) {
                tela.ocupado(false);
                tela.mensagem(run.falhaExecucao, Icone::Erro);
            }
        }
        if (!automatico) {
            if (resultado == ResultadoRecalculo::Concluido) {
                rotulo("Valores Atualizados com Sucesso!");
                tela.mensagem("Valores Atualizados com Sucesso", Icone::Informacao);
            }
        }
        tela.ocupado(false);
        return resultado;
    } catch (const std::exception& e) {
        if (desabilitou) controles(true);
        tela.ocupado(false);
        const auto* b = dynamic_cast<const ErroBanco*>(&e);
        Sub_MsgErr_GravaLog(b ? b->numero : 0, e.what(), ROTINA);
        return ResultadoRecalculo::Erro;
    }
}

}  // namespace zelta
