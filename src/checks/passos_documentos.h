#pragma once
// What the document and fiscal-printer steps of the check run share: the period filter of a
// step and the end of a reporting step.
#include <string>
#include <vector>

#include "checks/contexto_critica.h"
#include "checks/filtro_periodo.h"

namespace zelta {

inline constexpr const char* CRLF_RELATORIO = "\r\n";

inline FiltroPeriodo filtroDoPasso(const ContextoCritica& c, const std::string& unidades) {
    return {c.db, c.run, unidades};
}

// A reporting step's end: its section when it found something (and then it fails), and "OK!"
// on its progress line when it has one.
bool concluirPasso(ContextoCritica& c, const std::string& titulo, const std::string& intro, const std::string& corpo,
                   bool comProgresso = true);

// The period's documents of the units that reach the file: not cancelled, confirmed, of the
// document kinds the run writes.
std::string Condicao_Documentos_Do_Periodo(const FiltroPeriodo& f);
// Purchases, notes of the other party and entries, as the negative-amount steps select them
// (needs TABELA_NOTAS joined), followed by the period.
std::string Condicao_Compras(const FiltroPeriodo& f);
// What the file cannot take in a product's register row (code, description, unit, NCM, nature
// code): the report's lines, empty when nothing.
std::string Problemas_Cadastro_Produto(const std::vector<Valor>& linha);

}  // namespace zelta
