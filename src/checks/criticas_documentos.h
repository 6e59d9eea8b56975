#pragma once
// Steps of the check run over documents, fiscal printers and their Redução Z closings, the
// automatic value recalculation and the CFOP repair of coupons, in the order the check run
// calls them. Each answers passed (true) or failed (false) and writes its own section.
//
// Not built yet: each answers passed and writes nothing (Fun_Verifica_Importacao answers
// "no import notes"), so the check run already runs them at their place in the order.
#include <string>

#include "checks/contexto_critica.h"

namespace zelta {

// Step 5.1: the value recalculation of the period in its automatic form (with the run's period
// and unit list). It starts with the product-register normalisation (Fun_Atualizar_Produtos),
// which it already runs; the recalculation of items and documents is still to come.
bool Fun_Recalcular_Valores_Automatico(ContextoCritica& c, const std::string& unidades);

// Step 5.2: notes of the period without items, rebuilt from the sales movement; those that
// cannot be rebuilt go under "NOTAS SEM ITENS".
bool Fun_Verifica_Itens_das_Notas(ContextoCritica& c, const std::string& unidades);

// Step 5.3, with coupons: CFOPs of the coupons' items repaired (a repair, no section).
bool Fun_Arruma_CFOP_ECF(ContextoCritica& c, const std::string& unidades);

// Step 8.3: negative amounts of one column (VALOR_ICM, BASE_ICM, ...) on the period's notes.
bool Fun_Verifica_Valores_Negativos_ICM(ContextoCritica& c, const std::string& coluna,
                                        const std::string& unidades);

// Step 8.4: true when the period has import notes (only decides whether the next one runs).
bool Fun_Verifica_Importacao(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_CodExportador(ContextoCritica& c, const std::string& unidades);

// Step 9, with coupons: the fiscal-printer group, in this order.
bool Fun_Verifica_Campos_Nulos_ReducaoZ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ReducaoZ_Duplicidade(ContextoCritica& c);
bool Fun_Verifica_Contadores_ReducaoZ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Vendas_sem_RecucaoZ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ReducaoZ_Sem_Vendas(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ECF_Duplicidade(ContextoCritica& c);
bool Fun_Verifica_ECF_CRO(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ECF_Cadastro(ContextoCritica& c);   // informs only: always passes

// Step 10, with entries or purchases.
bool Fun_Verifica_Notas_Valores_Negativos(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Compras_CFOP(ContextoCritica& c, const std::string& unidades);   // an error passes

}  // namespace zelta
