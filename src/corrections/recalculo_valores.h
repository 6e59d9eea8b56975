#pragma once
// The value recalculation of a period without its screen: the normalisation of the product
// register, then the PIS/COFINS of the items and the totals of the documents. Two forms: the
// stand-alone one (a month and a year chosen by the operator, every document group, the units
// of the run) and the automatic one (the generation run's period, units and options, no
// closing message). The screen shows the labels and the progress it is given.
#include <functional>
#include <string>

#include "efd/geracao.h"

namespace zelta {

// The recalculation of items and documents (Fun_Atualizar_Nota2_PIS_COFINS,
// Sub_Valor_Negatico_COFINS, Fun_Atualizar_Nota1_PIS_COFINS). Until they are set the
// recalculation stops after the product register and says so.
struct GanchosRecalculo {
    std::function<bool(const std::string& unidades)> atualizarItens;
    std::function<void()> valoresNegativosCofins;
    std::function<bool(const std::string& unidades)> atualizarNotas;
};
GanchosRecalculo& ganchosRecalculo();

// The automatic mark: set by the check run just before it asks for the automatic form,
// cleared once that has run.
bool& RecalculoAutomatico();

struct AcompanhamentoRecalculo {
    std::function<void(const std::string& texto)> rotulo;       // the phase or the outcome
    std::function<void(long valor, long maximo)> barra;         // the product register's progress
    std::function<void(bool habilitados)> controles;            // stand-alone form's inputs
};

enum class ResultadoRecalculo {
    Concluido,       // "Valores Atualizados com Sucesso"
    SemUnidade,      // no unit takes part
    SemNotas,        // the period holds no document
    EtapaFalhou,     // a step answered false (it reported its own error)
    Indisponivel,    // the recalculation of items and documents is not in this version
    Erro,
};

inline const char* MSG_RECALCULO_ITENS_INDISPONIVEL =
    "O recálculo dos itens e das notas não está disponível nesta versão. O cadastro de produtos foi atualizado.";

// The stand-alone form's period: the whole month ("01/02/2024" to "29/02/2024").
Periodo PeriodoDoMes(int mes, int ano);

// btnRecalcVal_Click. automatico: the run's period, units and options as they are;
// otherwise the month and year given, the units of the run loaded anew and the five
// document groups all set.
ResultadoRecalculo Recalcular_Valores(bool automatico, int mes, int ano, const AcompanhamentoRecalculo& a);

}  // namespace zelta
