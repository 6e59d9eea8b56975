#pragma once
// Conditions that the recalculation and the document checks add to their statements: the
// period of the run (whole days, the end at 23:59:59), the business units (only when the
// configuration uses them) and the engine's boolean literals.
#include <string>
#include <vector>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

struct FiltroPeriodo {
    const Camada_BaseDados& db;
    const ExecucaoSPED& run;
    std::string unidades;   // codes joined by ","

    // " BETWEEN <start> AND <end 23:59:59> "; without the time of the end when comHora is false
    // (Redução Z statements that compare whole dates).
    std::string entre(bool comHora = true) const;
    // " AND <coluna> BETWEEN <start> AND <end 23:59:59> "
    std::string periodo(const std::string& coluna = "TABELA_NOTA1.DIA") const { return " AND " + coluna + entre(); }
    // " AND <coluna> IN (units) " when business units are in use, "" otherwise.
    std::string un(const std::string& coluna = "TABELA_NOTA1.UNIDADE_NEGOCIO") const;
    // The same whatever the configuration says.
    std::string unSempre(const std::string& coluna) const;
    std::string V() const { return db.Con_Boolean(true); }
    std::string F() const { return db.Con_Boolean(false); }
    // The period cut into at most n consecutive runs of whole days (RecortesDeDias).
    std::vector<std::string> recortes(const std::string& coluna, int n) const;
    // The first and last day of the period.
    Data inicio() const;
    Data fim() const;
};

}  // namespace zelta
