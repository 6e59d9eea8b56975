#pragma once
// The document selection of block C's notes (the kinds chosen by the sales, entry and purchase
// options, the period, confirmed and not cancelled, the units), as a text of " AND ..."
// conditions over TABELA_NOTA1 joined with TABELA_NOTAS. The check of products with CST 4
// and no nature-of-revenue code selects its documents the same way as block C, so both use it.
#include <string>

namespace zelta {

class Camada_BaseDados;
struct ExecucaoSPED;

// `unidades`: the unit codes (joined by ",") the documents must belong to; used only when the
// configuration uses business units (run.usaUN).
std::string Fun_Filtro_Selecao_Notas(const Camada_BaseDados& db, const ExecucaoSPED& run,
                                     const std::string& unidades);

}  // namespace zelta
