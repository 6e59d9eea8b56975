#pragma once
// SQL pieces the assessment reports share.
#include <string>

#include "db/camada_basedados.h"

namespace zelta::sqlrel {

// Whether a document is an entry: purchases and their kin (types 5, 6, 36, 37) always are;
// otherwise its operation type says so, and a document without one is an exit. Answers the
// layer's true (-1) or false (0) literal.
inline std::string Direcao(const Camada_BaseDados& db, const std::string& nota1, const std::string& notas) {
    return db.Con_IIf(nota1 + ".TIPO IN (5,6,36,37) OR " + notas + ".ENTRADA <> 0", "-1", "0");
}

}  // namespace zelta::sqlrel
