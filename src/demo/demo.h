#pragma once
// Demo data: a small company (head office and branch in RS) with a month of documents of
// every kind the file writes, built in the base directory (Zelta.db, Sped.db, Ceps.db) or on a
// PostgreSQL server. Scales to millions of items for the benchmarks, and can plant one fault
// of each kind the pre-generation checks look for.
#include <string>
#include "db/camada_basedados.h"

namespace zelta {

struct OpcoesDemo {
    std::string diretorioBase;     // where Sped.db, Ceps.db and (without banco) Zelta.db are made
    std::string banco;             // PostgreSQL URI or conninfo; empty: SQLite Zelta.db
    std::string senhaBanco;        // server password when not in the URI (never logged)
    long long itens = 0;           // about this many items in the month; 0: the small base set
    long long cadastros = 0;       // adds this many clients, half as many suppliers and twice as
                                   // many products, none of them moving in the month
    bool sujo = false;             // plant one fault of each kind the checks report
    bool comApostrofos = false;    // put an apostrophe into every generated name, code and serial
};

// What the generator wrote, by kind (the tests compare these with the database).
struct ResumoDemo {
    long documentos = 0, itens = 0;
    long nfeVendas = 0, nfce = 0, cupons = 0, reducoesZ = 0, modelo02 = 0;
    long compras = 0, devolucoes = 0, transferencias = 0, energia = 0, transportes = 0, importacoes = 0;
};

// Builds the three databases. The business database is replaced: the SQLite file is made
// anew, and on a server the program's tables are dropped first. Messages go to the UI port;
// answers false on failure.
bool CriarDemo(const OpcoesDemo& opcoes, ResumoDemo* resumo = nullptr);

// Fills an open, empty business database (schema, start-up maintenance, data) with Sped.db
// open beside it. Used by CriarDemo and by tests that bring their own database.
bool GerarDadosDemo(Camada_BaseDados& db, Camada_BaseDados& sped, const OpcoesDemo& opcoes,
                    ResumoDemo* resumo = nullptr);

// The demo period: November 2026.
inline constexpr int DEMO_ANO = 2026;
inline constexpr int DEMO_MES = 11;

}  // namespace zelta
