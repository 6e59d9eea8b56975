#pragma once
// Party steps of the check run: the business units, and the clients and suppliers named by the
// period's documents (CPF/CNPJ check digits, state registration, IBGE municipality code). The
// municipality step also repairs: a missing code is filled from Ceps.db when the town is found.
#include <string>

#include "checks/contexto_critica.h"

namespace zelta {

// Units marked for SPED (SPED = -1): name, CNPJ, UF and municipality code present and valid.
bool fVerifica_UnidadeNegocio(ContextoCritica& c);
// The first of the run's units by CNPJ: name, CNPJ and address complete.
bool Fun_Verifica_Unidade_Negocio(ContextoCritica& c, const std::string& unidades);

bool Fun_Verifica_Cli_CPF_CNPJ(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_For_CPF_CNPJ(ContextoCritica& c, const std::string& unidades);

// `tabela`: "TABELA_CLI" for clients (compared upper-cased), any other text for suppliers.
bool Fun_Verifica_IBGE(ContextoCritica& c, const std::string& unidades, const std::string& tabela);
bool Fun_Verifica_IE(ContextoCritica& c, const std::string& unidades, const std::string& tabela);

// The marks of a document for the party steps, as a column of a read of the period's documents
// (0 for a document the steps do not look at): 1 for the clients' CPF/CNPJ step, 2 for the
// municipality steps, 4 for the state registration steps, 8 for the suppliers' CPF/CNPJ step.
// The read of the period (itensDoPeriodo) gathers them by client and supplier, and the steps
// then read only the registers of the parties it met.
std::string Coluna_Partes_Dos_Documentos(const ContextoCritica& c, const std::string& unidades);

}  // namespace zelta
