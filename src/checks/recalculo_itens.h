#pragma once
// The PIS/COFINS of the period's items and the totals of its documents, rewritten from the
// product register and the documents' operation types, and the CFOP repairs of coupons and
// purchases. The recalculation reads the period once and writes only the rows that change;
// the CFOP repairs are set-based UPDATEs.
//
// Each routine reports its own errors under its routine name. An UPDATE that the database
// refuses is treated by the database layer; inside the recalculation's transaction (which
// watches the database) it is kept as the step's failure, nothing after it runs, and the
// recalculation undoes the whole period.
#include <string>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

// ---- items and documents

// The period's items and documents. On SQLite in one pass: one read of the items joined with
// their document, operation type, supplier and product, the rules applied per item in their
// historical order (coupons; sales with and without the tax; entries: bases, sales CSTs,
// purchases from individuals, type 36, presumed credit; per-unit products), then the
// document's negative COFINS total and the totals of the enabled groups as sums of the items.
// On PostgreSQL the same rules as set-based statements inside the server
// (checks/recalculo_conjunto.h). Only rows whose values change are written. Stops at the first
// statement the database refuses.
// On SQLite the period is read in parts at once on other connections when it can be (see
// PartesRecalculo), the changes written afterwards; the result is the single pass's.
struct PartesRecalculo {
    int partes = 0;                  // parts read at once; 0: as many as the machine reads at once
    size_t limiteGravacoes = 20000;  // changes a part may keep; beyond, the single pass does the work
};
bool Fun_Recalcular_Itens_Notas(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades,
                                const PartesRecalculo& partes = {});
// Documents of the period without a business unit get unit 1.
bool Fun_Notas_Sem_Unidade(Camada_BaseDados& db, const ExecucaoSPED& run);
// A sales CST turned into its entry CST (PIS/COFINS) or an entry IPI CST into the outgoing one
// (ehIPI). Unlisted codes come back unchanged.
int Fun_Converter_CST(int cst, bool ehIPI);

// ---- CFOPs

// Fun_Arruma_CFOP_ECF, the coupons' CFOP repair, is a check-run step (criticas_documentos.h).
// Purchases recorded with the supplier's outgoing CFOP get the incoming one ("5.102" ->
// "1.102"), documents and items; soPeriodo false treats the whole database.
bool Fun_Atualiza_CFOPs_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run, bool soPeriodo);
// The incoming CFOP written for an outgoing one ("5102" or "5.102" -> "1.102"); empty when the
// text holds no digits.
std::string Fun_CFOP_Entrada(const std::string& cfop, bool ehST);

}  // namespace zelta
