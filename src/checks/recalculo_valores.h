#pragma once
// The value recalculation of a period without its screen: the normalisation of the product
// register, then the PIS/COFINS of the items and the totals of the documents. Two forms: the
// stand-alone one (a month and a year chosen by the operator, every document group, the units
// of the run) and the automatic one (the generation run's period, units and options, no
// closing message). The screen shows the labels and the progress it is given.
#include <functional>
#include <string>

#include "checks/recalculo_itens.h"
#include "db/camada_basedados.h"
#include "efd/geracao.h"

namespace zelta {

class SessaoPrograma;

// The automatic mark: set by the check run just before it asks for the automatic form,
// cleared once that has run. A member of the run (ExecucaoSPED::recalculoAutomatico).
bool& RecalculoAutomatico();

struct AcompanhamentoRecalculo {
    std::function<void(const std::string& texto)> rotulo;       // the phase or the outcome
    std::function<void(long valor, long maximo)> barra;         // the product register's progress
    std::function<void(bool habilitados)> controles;            // stand-alone form's inputs
    LeituraConjunta* conjunta = nullptr;   // another read of the period the items' read serves
};

enum class ResultadoRecalculo {
    Concluido,       // "Valores Atualizados com Sucesso"
    SemUnidade,      // no unit takes part
    SemNotas,        // the period holds no document
    EtapaFalhou,     // a step answered false (it reported its own error)
    FalhaBanco,      // the database refused a statement: nothing of the recalculation stays
    EmAndamento,     // another job holds the base
    AliquotasInvalidas,   // a product of the period has rates the checks refuse: nothing written
    Erro,
};

// The desktop's recalculation screen in its automatic form: when set, the check run shows it
// (it runs Recalcular_Valores on the given database and run and feeds `a` as well); otherwise
// the check run recalculates without a screen.
using FormaAutomaticaRecalculo =
    std::function<ResultadoRecalculo(Camada_BaseDados& db, ExecucaoSPED& run, const AcompanhamentoRecalculo& a)>;
// The current program's (Programa::formaRecalculo); nullptr in the setter goes back to a
// process default.
FormaAutomaticaRecalculo& formaAutomaticaRecalculo();
void definirFormaAutomaticaRecalculo(FormaAutomaticaRecalculo* forma);

// The stand-alone form's period: the whole month ("01/02/2024" to "29/02/2024").
Periodo PeriodoDoMes(int mes, int ano);

// btnRecalcVal_Click. The whole recalculation is one transaction: a statement the database
// refuses undoes all of it, and the run's falhaExecucao names the phase and the engine's
// error (shown by the stand-alone form). automatico: the run's period, units and options as they are;
// otherwise the month and year given, the units of the run loaded anew and the five
// document groups all set. In order: the product register (Fun_Atualizar_Produtos), then the
// items and the document totals in one pass (Fun_Recalcular_Itens_Notas).
ResultadoRecalculo Recalcular_Valores(bool automatico, int mes, int ano, const AcompanhamentoRecalculo& a);
// The same over the session's business database and the given run, both current while it
// works.
ResultadoRecalculo Recalcular_Valores(SessaoPrograma& sessao, ExecucaoSPED& run, bool automatico, int mes, int ano,
                                      const AcompanhamentoRecalculo& a);
// The same over the given database and run: the check run's automatic form (the stand-alone
// form loads the units into the program's run, execucao()).
ResultadoRecalculo Recalcular_Valores(Camada_BaseDados& db, ExecucaoSPED& run, bool automatico, int mes, int ano,
                                      const AcompanhamentoRecalculo& a);

}  // namespace zelta
