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
#include <vector>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

// ---- items and documents

// The period's items and documents. On SQLite in one pass: one read of the items joined with
// their document, operation type, supplier and product, the rules applied per item in their
// historical order (coupons; sales with and without the tax; entries: bases, sales CSTs,
// purchases from individuals, type 36, presumed credit; per-unit products), then the
// document's negative COFINS total and the totals of the enabled groups as sums of the items.
// Only rows whose values change are written. Stops at the first statement the database refuses.
// The period is read in parts at once on other connections when it can be (see
// PartesRecalculo), the changes written afterwards; the result is the single pass's. On
// PostgreSQL the pass computes on the exact decimals the server stores, as the server would
// (checks/aritmetica_recalculo.h); where it cannot read in parts, or cannot reproduce the
// server's arithmetic, the same rules run as set-based statements inside the server
// (checks/recalculo_conjunto.h).
//
// Another read of the period's documents with their items, operation types, suppliers and
// products (the check run's read of the period's items) can ride on that read: the parts are
// then that read's statement, the recalculation's columns added after its own, and each row is
// handed to it as well. It learns that every part was read to its end (concluir); when
// the recalculation then writes, what it gathered is of data that no longer are.
class LeituraConjunta {
public:
    virtual ~LeituraConjunta() = default;
    // The parts of the period, at most n, as conditions on TABELA_NOTA1.DIA.
    virtual std::vector<std::string> recortes(int n) = 0;
    // One part's statement, `colunas` added at the end of its columns (their names qualified
    // by the tables: TABELA_NOTA1, TABELA_NOTAS, TABELA_FOR, TABELA_NOTA2, TABELA_PRO).
    virtual std::string sql(const std::string& recorte, const std::string& colunas) = 0;
    // How many columns of the statement are its own, before the added ones.
    virtual int colunasProprias() const = 0;
    // Where the rows of the last statement keep each column, as LeitorReordenado takes them
    // (its own, then the added ones; empty: as written).
    virtual const std::vector<int>& posicoes() const = 0;
    // In the program's thread, before the parts are read.
    virtual void iniciar(int partes) = 0;
    // One row of a part, in that part's thread.
    virtual void linha(int parte, const Leitor& l) = 0;
    // In the program's thread, every part read to its end.
    virtual void concluir() = 0;
};
struct PartesRecalculo {
    int partes = 0;                  // parts read at once; 0: as many as the machine reads at once
    size_t limiteGravacoes = 20000;  // changes a part may keep; beyond, the single pass does the work
    LeituraConjunta* conjunta = nullptr;   // another read served by the parts' read
    bool* emPartes = nullptr;              // set to whether the parts' read did the work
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
