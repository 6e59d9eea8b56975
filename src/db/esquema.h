#pragma once
// The tables of the business database, of Sped.db and of Ceps.db, held as data and written
// out as DDL for SQLite or PostgreSQL. One description serves the start-up maintenance (which
// adds the SPED registers to databases made before them), the demo data, the tests and the
// benchmarks.
#include <string>
#include <vector>
#include "db/camada_basedados.h"

namespace zelta::esquema {

// Column kinds. Money and rates are separate because the server keeps them with different
// precision; booleans are integers holding -1/0 in both engines.
enum class Tipo { Contador, Texto, Memo, Inteiro, Longo, Dinheiro, Decimal, Data, Booleano };

struct Coluna {
    std::string nome;
    Tipo tipo;
    int tamanho = 0;           // Texto only
};

struct Indice {
    std::string nome;
    std::vector<std::string> colunas;
    bool unico = false;
};

struct Tabela {
    std::string nome;
    std::vector<Coluna> colunas;
    std::vector<std::string> chave;    // primary key (empty: none, or the Contador column)
    std::vector<Indice> indices;
    // Made by the start-up maintenance (pCriar_Tabelas_SPED), not by CriarEsquemaNegocio.
    bool criadaPelaManutencao = false;

    const Coluna* coluna(const std::string& nome) const;   // case-insensitive; nullptr if absent
};

// The business database (Zelta.db or the server's database), every table and column that the
// program reads or writes, the three SPED registers included (marked criadaPelaManutencao).
const std::vector<Tabela>& tabelasNegocio();
// Sped.db (always SQLite) and Ceps.db.
const std::vector<Tabela>& tabelasSped();
const std::vector<Tabela>& tabelasCeps();
// Looks a table up in the three lists, case-insensitive; nullptr if absent.
const Tabela* tabela(const std::string& nome);

// The engine's type text of a column ("VARCHAR(50)", "NUMERIC(19,4)", "TEXT" ...).
std::string tipoSql(const Coluna& c, TipoBanco banco);
// The column in the form of a Jet definition ("Nome Text(50)", "Codigo COUNTER"): the form the
// structure queue of the database layer takes (Est_Tabela_Criar, Est_Campo_Criar).
std::string definicaoJet(const Coluna& c);
std::vector<std::string> definicoesJet(const Tabela& t);

std::string ddlCriarTabela(const Tabela& t, TipoBanco banco);
std::vector<std::string> ddlIndices(const Tabela& t, TipoBanco banco);

struct OpcoesEsquema {
    // false: an "older" business database, without the SPED registers and the SPED column of
    // TABELA_UNIDADE_NEGOCIO, as the start-up maintenance finds it before its first run.
    bool comTabelasSped = true;
    // false: only the primary keys; the other indexes are made by CriarIndicesNegocio (bulk
    // loads are faster with the indexes built afterwards).
    bool comIndices = true;
};

// Creates the whole business schema in an open database. With comTabelasSped the SPED
// registers and column are made by the start-up maintenance's own routine, so the two never
// differ. Answers false (error reported) on the first failing statement.
bool CriarEsquemaNegocio(Camada_BaseDados& db, const OpcoesEsquema& opcoes = {});
bool CriarIndicesNegocio(Camada_BaseDados& db);
// Creates the given tables (with their indexes) in an open database.
bool CriarTabelas(Camada_BaseDados& db, const std::vector<Tabela>& tabelas, bool comIndices = true);

}  // namespace zelta::esquema
