#pragma once
// The former recalculation of the period's items and documents, one set-based UPDATE per rule,
// kept as the reference the tests compare the one-pass routine with (checks/recalculo_itens.h).
#include <string>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta::referencia {

// The items of the document groups chosen by the run's options (coupons, sales notes,
// entries), then the per-unit products. Stops at the first part that answers false.
bool Fun_Atualizar_Nota2_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
bool Fun_Saidas_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& imposto,
                                   const std::string& unidades);
bool Fun_Saidas_Nao_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& imposto,
                                       const std::string& unidades);
bool Fun_Atualizar_Base_Pis_Cofins_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades);
bool Fun_Entradas_Tipo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
bool Fun_Entradas_PF_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
bool Fun_Entradas_Tipo36_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
bool Fun_Entradas_Cred_Presumido_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades);
void fAtualiza_Nota2_CST3(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
void Sub_Valor_Negatico_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
bool Fun_Atualizar_Nota1_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

// The whole former sequence: items, negative COFINS totals, document totals.
bool RecalcularPeriodo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

}  // namespace zelta::referencia
