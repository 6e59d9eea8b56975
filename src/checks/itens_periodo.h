#pragma once
// One read of the period's documents and items (with operation types, products and parties)
// that serves the item-level steps of the check run: the sales rates, the product register and
// CST steps, the negative purchase amounts, the invalid data of the documents and the products
// of the registers' data step. Each row carries, computed by the database, whether it falls under each step's own
// condition; what a step would list is gathered here (only the findings and the moved
// products, never the rows), and each step reports it in its own order when its turn comes.
//
// Read by the first step that needs it and kept while nothing is written; a repair made in
// between makes the next step read again. On a machine that reads several statements at once
// the period is read in runs of days, each in a thread of its own on another connection, and
// put together in their order: the same findings, in the same order, as one read.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checks/contexto_critica.h"
#include "checks/recalculo_itens.h"
#include "db/rowset.h"
#include "db/valor.h"

namespace zelta {

// A key of a few values, compared as they were read (null apart from any value).
struct ChaveValores {
    std::vector<Valor> v;
    bool operator<(const ChaveValores& o) const;
};

struct ItensDoPeriodo {
    std::string estado;   // units, period and the database's mark when read

    // Sales rates (PIS, COFINS), CST 05 without nature code, CST 04: grouped by product and by
    // the note's number where a rate is wrong. Key: code, note number (or null); value: the
    // product's description and NCM and the four marks.
    struct Venda {
        Valor descricao, ncm;
        bool pis = false, cofins = false, cst5 = false, cst4 = false;
    };
    std::map<ChaveValores, Venda> vendas;
    // Items of products not in the register (code).
    std::set<ChaveValores> semCadastro;
    // PIS and COFINS situations that differ (code, note number, description, PIS, COFINS).
    std::set<ChaveValores> stsDiferentes;
    // CST 03 products without the amount-per-unit formula (code, description).
    std::set<ChaveValores> cst3Formula;
    // Sold under CST 03 without the amount per unit: code -> descriptions seen.
    std::map<ChaveValores, std::set<ChaveValores>> cst3SemValor;
    // CST 04 sales without nature-of-revenue code (code).
    std::set<ChaveValores> cst4SemNatureza;
    // Purchases with a negative amount (read only when the run takes entries or purchases):
    // column -> (number, day) -> suppliers' names seen.
    bool comNegativos = false;
    std::map<std::string, std::map<ChaveValores, std::set<ChaveValores>>> negativos;
    // Products of the period's documents whose register data the file cannot take: code ->
    // their register row (code, description, unit, NCM, nature code).
    std::map<ChaveValores, std::vector<Valor>> produtosDoPeriodo;
    // The report's body of the invalid-data check of the documents.
    std::string dadosNotas;
    // Whether some row met the condition of each probe (Sonda): a step whose own statement
    // would find nothing skips it.
    unsigned sondas = 0;
    bool tem(unsigned sonda) const { return (sondas & sonda) != 0; }
    // In how many parts the period was read.
    int partes = 1;
    // The units it was read for.
    std::string unidades;
    // The clients and suppliers the period's documents name, each with the marks of the party
    // steps its documents meet (Coluna_Partes_Dos_Documentos; a supplier's CPF/CNPJ mark as
    // the clients' one). comPartes: gathered, every code a whole number.
    bool comPartes = false;
    std::map<long long, int> clientesDoc, fornecedoresDoc;
    // The rows of later steps' statements, gathered on the way (the purchase dates of the
    // period's documents, the period's foreign suppliers), by the statement they answer.
    std::map<std::string, std::shared_ptr<const RowSet>> linhas;
};

// What the steps whose statements usually find nothing ask of the shared read: whether any row
// meets their condition (a document without items, a coupon or coupon item without CFOP, an
// import note, a purchase item with a negative amount).
enum Sonda : unsigned {
    SONDA_NOTAS_SEM_ITENS = 1,
    SONDA_CUPONS_SEM_CFOP = 2,
    SONDA_ITENS_CUPOM_SEM_CFOP = 4,
    SONDA_IMPORTACOES = 8,
    SONDA_COMPRAS_ITEM_NEGATIVO = 16
};

// The period's items as read for the given units (read now unless already read in this run).
// The period is read in `partes` runs of days at once, each on a connection of its own (0: as
// many as the machine reads at once), when the database can be read from other connections;
// otherwise in one read here. The result is the same either way.
const ItensDoPeriodo& itensDoPeriodo(ContextoCritica& c, const std::string& unidades, int partes = 0);
// The same read riding on the recalculation's read of the period (PartesRecalculo::conjunta):
// once that read has gone through every part, the result is kept as if read here; when the
// recalculation then writes, the next step reads again, as after any other write.
std::unique_ptr<LeituraConjunta> itensDoPeriodoNoRecalculo(ContextoCritica& c, const std::string& unidades);
// The statement of that read (for a report that names a statement the engine refused).
std::string Sql_Itens_Do_Periodo(ContextoCritica& c, const std::string& unidades);
// The rows of a later step's statement (Sql_Datas_Compra, Sql_Fornecedores_Exterior) as that
// read gathered them, when it is current; nullptr otherwise.
std::shared_ptr<const RowSet> linhasDoPeriodo(ContextoCritica& c, const std::string& sql);
// The same when already read and nothing was written since; nullptr otherwise.
const ItensDoPeriodo* itensDoPeriodoSeAtual(ContextoCritica& c, const std::string& unidades);

// The order the database gives to a few rows (findings gathered in another order), so that a
// step lists them exactly as its own ORDER BY would: `texto` says which columns are text, and
// `ordem` is the ORDER BY over column1, column2, ... Answers the rows' indexes in that order.
std::vector<size_t> ordemDoBanco(Camada_BaseDados& db, const std::vector<std::vector<Valor>>& linhas,
                                 const std::vector<bool>& texto, const std::string& ordem);
// The greatest of a few texts as the database compares them (its MAX), null when none.
Valor maiorNoBanco(Camada_BaseDados& db, const std::set<ChaveValores>& textos);

}  // namespace zelta
