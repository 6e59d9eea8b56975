#pragma once
// A statement with "?" placeholders and its values in order, so that the report filters
// (unit codes, group and application names typed by the person) reach the database bound,
// never spliced into the text.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

struct ConsultaParametros {
    using Parametro = std::variant<long long, std::string, Data>;
    std::string sql;
    std::vector<Parametro> valores;

    ConsultaParametros& operator<<(const std::string& texto) { sql += texto; return *this; }
    ConsultaParametros& valor(Parametro p) { sql += "?"; valores.push_back(std::move(p)); return *this; }
    // "?,?,?" with the codes.
    ConsultaParametros& lista(const std::vector<int>& codigos);
    // Prepares, binds and fetches; throws ErroBanco on failure.
    std::unique_ptr<RowSet> carregar(Camada_BaseDados& db) const;
};

}  // namespace zelta
