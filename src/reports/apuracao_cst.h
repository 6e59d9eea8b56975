#pragma once
// PIS/COFINS of the stored items of one month summed by PIS CST, entries apart from exits.
// The figures are the items' own columns, not the values the generated file would carry.
#include <string>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"
#include "reports/grade_relatorio.h"

namespace zelta {

struct SelecaoApuracaoCST {
    int mes = 0, ano = 0;
    std::vector<int> unidades{};      // empty: every unit
    std::string legendaUnidades{};      // the caption of the unit selector
};

struct LinhaApuracaoCST {
    bool entrada = false;
    std::string cst;                  // as stored, "" when the item has none
    Currency basePis, valorPis, baseCofins, valorCofins;
    bool temBase() const { return basePis > Currency() || baseCofins > Currency(); }
};

struct TotaisApuracao {
    Currency basePis, valorPis, baseCofins, valorCofins;
    // Each addition rounded to cents, the way the totals were always kept.
    void somar(const LinhaApuracaoCST& l);
};

struct ResultadoApuracaoCST {
    Data inicio, fim;
    std::vector<LinhaApuracaoCST> linhas;   // query rows: entries first, then by CST
    TotaisApuracao entradas, saidas;        // over the rows with a base above 0
};

// " de 01/03/2024 até 31/03/2024"
std::string Texto_Periodo(const Data& inicio, const Data& fim);

// Repairs the outgoing CFOPs of entry documents of every period first, then runs the query.
// Answers false (error reported under "Co_PisCofins.Sub_Consulta") on a database failure; an
// empty result is not a failure.
bool Consultar_Apuracao_CST(Camada_BaseDados& db, const SelecaoApuracaoCST& s, ResultadoApuracaoCST& r);

// The CST text as shown: two digits, "00" for an item without CST.
std::string Fmt_CST(const std::string& cst);

GradeRelatorio Montar_Grade_CST(const ResultadoApuracaoCST& r, const std::string& legendaUnidades);
std::vector<LinhaResumo> Resumo_CST(const ResultadoApuracaoCST& r);

}  // namespace zelta
