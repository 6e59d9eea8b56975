#pragma once
// Start-up maintenance of the schema: the SPED registers and the SPED column of the business
// database, and the credit-CFOP table of Sped.db. Every object is looked up before it is
// queued, so a database that has them all gets no structure statement at all.
#include <functional>
#include <string>
#include <vector>
#include "db/camada_basedados.h"

namespace zelta {

// What one run did; the start-up only needs ok, the tests look at the rest.
struct ResultadoManutencao {
    bool ok = true;
    int itensEnfileirados = 0;        // structure changes queued
    int linhasInseridas = 0;          // rows added to TABELA_OPER_GER_CRED
    bool campoSpedCriado = false;
    bool emailAlargado = false;
    bool contabilistaCriada = false;
    bool ecfCriada = false;
    bool ecfIndiceCriado = false;
    bool cfopContaCriada = false;
    bool ecfPreenchida = false;       // printers copied from TABELA_REDUCAOZ
};

// Steps 1 to 7 of the start-up maintenance (structure only, business database).
ResultadoManutencao CriarEstruturaSped(Camada_BaseDados& db);
// The ECF register fill of a freshly made register. The register's rules live above this layer,
// so the caller hands them in (PreencherTabelaECF of registers/preenche_ecf.h).
using PreenchimentoECF = std::function<bool(Camada_BaseDados& db)>;

// The whole start-up maintenance: structure, credit-CFOP seed of Sped.db, ECF register fill
// (skipped when preencherECF is empty).
ResultadoManutencao ManutencaoEsquema(Camada_BaseDados& db, Camada_BaseDados& sped,
                                      const PreenchimentoECF& preencherECF);
// The same, answering only whether it succeeded (errors reported under
// "ModuloLocal.pCriar_Tabelas_SPED").
bool pCriar_Tabelas_SPED(Camada_BaseDados& db, Camada_BaseDados& sped, const PreenchimentoECF& preencherECF);

// Seeds TABELA_OPER_GER_CRED of Sped.db with the codes "04" and "14", "12" and "13" when they
// are missing. Answers false on failure ("ModuloLocal.Sub_Add_Itens_Tabela_Oper_Ger_Cred").
bool Sub_Add_Itens_Tabela_Oper_Ger_Cred(Camada_BaseDados& sped, int* inseridas = nullptr);

// The CFOP list stored for a credit-base code: each CFOP's digits between ";" separators
// (";1251;1252;...;2257;"), the form the credit readers search for ";" CFOP ";".
std::string ListaCfopsCredito(const std::vector<int>& cfops);

}  // namespace zelta
