#pragma once
// Steps of the check run over documents, fiscal printers and their Redução Z closings, the
// automatic value recalculation and the CFOP repair of coupons, in the order the check run
// calls them. Each answers passed (true) or failed (false) and writes its own section only
// when it found something. Repairs are written at once and stay whatever the outcome.
#include <map>
#include <string>
#include <vector>

#include "base/currency.h"
#include "checks/contexto_critica.h"

namespace zelta {

// Step 5.1: the value recalculation of the period in its automatic form (with the run's period,
// unit list and options, nothing asked): the product-register normalisation, the items, the
// negative COFINS totals and the document totals. False when a part failed (it reported it).
bool Fun_Recalcular_Valores_Automatico(ContextoCritica& c, const std::string& unidades);

// Step 5.2: notes of the period without items, rebuilt from the sales movement; those that
// cannot be rebuilt go under "NOTAS SEM ITENS".
bool Fun_Verifica_Itens_das_Notas(ContextoCritica& c, const std::string& unidades);

// Step 5.3, with coupons: when a coupon of the period (or one of its items) has no CFOP, every
// coupon (respectively every coupon item) of the period gets 5.405 for ICMS substitution and
// 5.102 for the rest. A repair: it writes its progress line and no section.
bool Fun_Arruma_CFOP_ECF(ContextoCritica& c, const std::string& unidades,
                         const std::string& progresso = " Verificando CFOP's nas notas de ECF...");

// Step 8.3: negative amounts of one column (VALOR_ICM, BASE_ICM, ...) on the period's notes.
// With `lidos`, the notes come from the reading made for all the columns at once.
struct NegativosCompras {
    std::map<std::string, std::string> corpos;   // column -> the lines of its report section
};
bool Fun_Verifica_Valores_Negativos_ICM(ContextoCritica& c, const std::string& coluna,
                                        const std::string& unidades, const NegativosCompras* lidos = nullptr);
// The lines of every given column in one pass over the period's purchases (throws on failure).
NegativosCompras Fun_Busca_Negativos_Compras(ContextoCritica& c, const std::vector<std::string>& colunas,
                                             const std::string& unidades);

// Step 8.4: true when the period has import notes (only decides whether the next one runs).
bool Fun_Verifica_Importacao(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_CodExportador(ContextoCritica& c, const std::string& unidades);

// Step 9, with coupons: the fiscal-printer group, in this order.
bool Fun_Verifica_Campos_Nulos_ReducaoZ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ReducaoZ_Duplicidade(ContextoCritica& c);
bool Fun_Verifica_Contadores_ReducaoZ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Vendas_sem_RecucaoZ(ContextoCritica& c, const std::string& unidades);
// The printer days of the period's coupons, as the step above reads them.
std::string Sql_Vendas_Sem_ReducaoZ(const ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ReducaoZ_Sem_Vendas(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ECF_Duplicidade(ContextoCritica& c);
bool Fun_Verifica_ECF_CRO(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_ECF_Cadastro(ContextoCritica& c);   // informs only: always passes

// Step 10, with entries or purchases.
bool Fun_Verifica_Notas_Valores_Negativos(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Compras_CFOP(ContextoCritica& c, const std::string& unidades);   // an error passes
// The period's purchase items by CFOP, as the step above reads them.
std::string Sql_Compras_CFOP(const ContextoCritica& c, const std::string& unidades);

// Used by the steps above: the item lines of one negative column, and the spreading of a
// purchase's discount over its items in proportion to their gross amounts (value, discount
// and IPI), the discounts adding up exactly to the note's (true when re-balanced).
std::string Fun_Busca_Valores_Base_Negativo(ContextoCritica& c, const std::string& coluna, const std::string& unidades);
bool Fun_Atualiza_NotaNegativa(Camada_BaseDados& db, long link, Currency desconto, Currency valor, Currency ipi);
// Whether TABELA_SPED_ECF holds a printer with exactly these five values.
bool fVerifica_EcfBematech(Camada_BaseDados& db, const std::string& marca, const std::string& modelo, long numEcf,
                           long numLoja, const std::string& versao);

}  // namespace zelta
