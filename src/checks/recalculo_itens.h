#pragma once
// The PIS/COFINS of the period's items and the totals of its documents, rewritten from the
// product register and the documents' operation types, and the CFOP repairs of coupons and
// purchases. Everything is a set-based UPDATE over the period (no statement per item), run
// one statement at a time without a transaction: what ran stays when a later one fails.
//
// Each routine reports its own errors under its routine name. An UPDATE that the database
// refuses is treated by the database layer; inside the recalculation's transaction (which
// watches the database) it is kept as the step's failure, nothing after it runs, and the
// recalculation undoes the whole period.
#include <string>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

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
// A sales CST turned into its entry CST (PIS/COFINS) or an entry IPI CST into the outgoing one
// (ehIPI). Unlisted codes come back unchanged.
int Fun_Converter_CST(int cst, bool ehIPI);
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
// notes, entries) become the sums of their items; documents of the period without a business
// unit get unit 1.
bool Fun_Atualizar_Nota1_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades);

// ---- CFOPs

// Fun_Arruma_CFOP_ECF, the coupons' CFOP repair, is a check-run step (criticas_documentos.h).
// Purchases recorded with the supplier's outgoing CFOP get the incoming one ("5.102" ->
// "1.102"), documents and items; soPeriodo false treats the whole database.
bool Fun_Atualiza_CFOPs_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run, bool soPeriodo);
// The incoming CFOP written for an outgoing one ("5102" or "5.102" -> "1.102"); empty when the
// text holds no digits.
std::string Fun_CFOP_Entrada(const std::string& cfop, bool ehST);

}  // namespace zelta
