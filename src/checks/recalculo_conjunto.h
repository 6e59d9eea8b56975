#pragma once
// The recalculation of the period's items and documents as set-based UPDATEs, one per rule, run
// in order; each writes only the rows whose values change. PostgreSQL runs it when the one-pass
// form (checks/recalculo_itens.h) cannot read the month in parts or reproduce the server's
// arithmetic, or when many rows change (one UPDATE per row costs a round trip each). The one-pass
// form must leave the same values on each engine (tests compare the two).
#include <string>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta::conjunto {

// ---- items

// The items of the document groups chosen by the run's options (coupons, sales notes,
// entries), then the per-unit products. Stops at the first part that answers false.
bool Fun_Atualizar_Nota2_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

// Sales notes whose operation type carries the tax ("PIS" or "COFINS"): items without a
// positive amount and base get the product's CST, rate, base and amount.
bool Fun_Saidas_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& imposto,
                                   const std::string& unidades);
// Sales notes whose type carries neither the tax nor a CST of its own: CST 49 and zeros.
bool Fun_Saidas_Nao_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& imposto,
                                       const std::string& unidades);

// Entries: the smaller of an item's PIS and COFINS bases becomes the larger, and the bases of
// the documents so changed become the sums of their items.
bool Fun_Atualizar_Base_Pis_Cofins_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades);
// Entries that still carry sales CSTs: every item of such a document gets entry CSTs
// (Fun_Converter_CST) and zeros where its rates, amounts and bases are null.
bool Fun_Entradas_Tipo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
// Purchases from individuals (an 11-character CNPJ column): CST 98 and zeros.
bool Fun_Entradas_PF_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
// Type 36 purchases carry no PIS/COFINS: CST 98 and zeros.
bool Fun_Entradas_Tipo36_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
// Presumed-credit entries (PIS CST 60 to 67): amounts from the item's own rates.
bool Fun_Entradas_Cred_Presumido_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades);
// Products taxed per unit (CST 3/3): amounts = the product's unit values times the quantity
// rounded up to a whole number, on coupons, on sales notes (NFC-e included) and on model 02
// notes.
void fAtualiza_Nota2_CST3(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

// ---- documents

// Negative COFINS totals of the period's documents become 0.
void Sub_Valor_Negatico_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);
// The PIS/COFINS totals of the documents of the enabled groups (sales notes, coupons, model 02
// notes, entries) become the sums of their items (units without a document: see
// Fun_Notas_Sem_Unidade).
bool Fun_Atualizar_Nota1_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

// The whole sequence: the items, the negative COFINS totals, the document totals.
bool RecalcularPeriodo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

}  // namespace zelta::conjunto
