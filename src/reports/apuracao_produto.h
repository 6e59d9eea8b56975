#pragma once
// PIS/COFINS credit (entry items) and debit (exit items) of every product moved in a date
// range, beside the CSTs of its register, and their summary by CST.
#include <optional>
#include <string>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"
#include "reports/grade_relatorio.h"

namespace zelta {

// The product filter and the units. Texts are compared as typed (trimmed by the caller).
struct SelecaoApuracaoProduto {
    Data inicio{}, fim{};
    std::string grupo{}, subgrupo{}, aplicacao{};
    long categoria = 0;               // 0: any
    long fornecedor = -1;             // -1: any; -2: products without a supplier
    std::vector<int> unidades{};      // empty: every unit
};

struct LinhaApuracaoProduto {
    std::string codigo, descricao, grupo, subgrupo, categoria;
    std::string pisCstEnt, pisCst, cofinsCstEnt, cofinsCst;   // "" when the register has none
    // Empty when the product had no item of that side in the period.
    std::optional<Currency> pisCredito, pisDebito, cofinsCredito, cofinsDebito;
};

struct ResumoCSTProduto {
    std::string pisCst, pisCstEnt;
    Currency pisCredito, pisDebito;
    std::string cofinsCst, cofinsCstEnt;
    Currency cofinsCredito, cofinsDebito;
};

struct ResultadoApuracaoProduto {
    Data inicio, fim;
    std::vector<LinhaApuracaoProduto> linhas;   // by description, then code
    std::vector<ResumoCSTProduto> resumo;       // in order of first appearance
};

// Answers false (error reported under "Co_PisCofins.Consulta") on a database failure.
bool Consultar_Apuracao_Produto(Camada_BaseDados& db, const SelecaoApuracaoProduto& s, ResultadoApuracaoProduto& r);

// One pass over the rows: a row joins the first entry with its PIS exit CST or its COFINS
// exit CST, adding only the tax whose CST matched; otherwise it opens a new entry.
std::vector<ResumoCSTProduto> Resumir_Por_CST(const std::vector<LinhaApuracaoProduto>& linhas);

GradeRelatorio Montar_Grade_Produto(const ResultadoApuracaoProduto& r, const std::string& legendaUnidades);
std::vector<LinhaResumo> Resumo_Produto(const std::vector<ResumoCSTProduto>& resumo);

}  // namespace zelta
