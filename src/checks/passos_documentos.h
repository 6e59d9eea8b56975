#pragma once
// What the document and fiscal-printer steps of the check run share: the period filter of a
// step and the end of a reporting step.
#include <string>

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

}  // namespace zelta
