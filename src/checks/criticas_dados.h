#pragma once
// Checks of the check run that stop data the file cannot hold before it is written: each names
// the register row or document to fix and the field that is wrong.
#include <optional>
#include <string>

#include "checks/contexto_critica.h"

namespace zelta {

// Documents whose date cannot be read as one (a day typed as text, a placeholder year, an
// issue date after the period): such a document would be left out of its month, or carry an
// impossible date.
bool Fun_Verifica_Datas_Notas(ContextoCritica& c, const std::string& unidades);
// The documents whose day the embedded database keeps in another form (SQLite only), and the
// period's documents with a purchase date, as the step above reads them.
std::string Sql_Datas_Ilegiveis(const ContextoCritica& c, const std::string& unidades);
std::string Sql_Datas_Compra(const ContextoCritica& c, const std::string& unidades);

// Documents of the period and their items: access key, series and number, operation type,
// party (missing or without a name), CFOP, PIS/COFINS CST, negative amounts.
bool Fun_Verifica_Dados_Notas(ContextoCritica& c, const std::string& unidades);

// The registers the file's block 0 comes from: products of the period (description, unit, NCM,
// nature-of-revenue code), the CFOP accounts, the chosen accountant, the business units marked
// for SPED (repeated CNPJ, UF, municipality code) and the country of foreign suppliers.
bool Fun_Verifica_Dados_Cadastros(ContextoCritica& c, const std::string& unidades);
// The foreign suppliers of the period's documents, as the step above reads them.
std::string Sql_Fornecedores_Exterior(const ContextoCritica& c, const std::string& unidades);

// Redução Z closings of the period whose taxed totalizers cannot be read, or whose totals and
// counters are negative, and printers with a negative restart counter.
bool Fun_Verifica_Valores_ReducaoZ(ContextoCritica& c, const std::string& unidades);

// Helpers shared with the tests.
// A stored date or date-time as the database gives it ("yyyy-mm-dd[ hh:mm:ss...]"): the date,
// or nullopt when the text is not one (e.g. "15/11/2026", "abc", month 13).
std::optional<Data> Data_Armazenada(const std::string& texto);
// A CFOP as typed ("5.102" or "5102"): four digits, the first 1, 2, 3 (entries) or 5, 6, 7.
bool CFOP_Valido(const std::string& cfop);
// An NCM as typed ("1905.31.00" or "19053100"): eight digits once the dots are dropped.
bool NCM_Valido(const std::string& ncm);

}  // namespace zelta
