#pragma once
// A select list written once per expression: a wide read whose parts each name some of the same
// columns (one step's columns, then another's) asks the engine for each only once, and reads its
// rows by the places its parts expect.
//
//   ColunasDistintas c(Separar_Colunas_Sql("A.X, A.Y") + ...);   // places 0.. as written
//   auto bruto = db.CONSULTA_Abrir("SELECT " + c.lista() + " FROM ...");
//   LeitorReordenado l(*bruto, c.posicoes());                  // l[i]: the i-th as written
#include <string>
#include <string_view>
#include <vector>

#include <stdexcept>

#include "db/rowset.h"

namespace zelta {

// The expressions of a select list, split at its commas outside parentheses and quotes, each
// without the blanks around it.
std::vector<std::string> Separar_Colunas_Sql(std::string_view lista);

// The same text with each "TABELA.COLUNA IN (1, 2, 4)" (or NOT IN) of three or more whole
// numbers written as "(TABELA.COLUNA = 1 OR TABELA.COLUNA = 2 OR TABELA.COLUNA = 4)" (or
// NOT (...)). The embedded database tests such a list through a temporary index, once per
// row and list; the equalities give the same answer, NULL included, at a fraction of the cost.
// Text inside quotes is left alone.
std::string Listas_Como_Igualdades(std::string_view sql);

class ColunasDistintas {
public:
    ColunasDistintas() = default;
    // The same text (blanks around it aside) is the same column.
    explicit ColunasDistintas(const std::vector<std::string>& colunas);
    // The list to select: each expression once, in the order first written.
    std::string lista() const;
    // For each place as written, its place in lista().
    const std::vector<int>& posicoes() const { return posicoes_; }

private:
    std::vector<std::string> distintas_;
    std::vector<int> posicoes_;
};

// A read seen with its columns in other places: column i is column posicoes[i] of the source
// (an empty list: the source's own places). The source and the list must outlive it.
class LeitorReordenado final : public Leitor {
public:
    LeitorReordenado(Leitor& fonte, const std::vector<int>& posicoes);
    bool proximo() override { return fonte_.proximo(); }
    const Colunas& colunas() const override { return posicoes_.empty() ? fonte_.colunas() : colunas_; }
    const Valor& operator[](int i) const override {
        if (posicoes_.empty()) return fonte_[i];
        if (i < 0 || static_cast<size_t>(i) >= posicoes_.size()) throw std::out_of_range("coluna fora do resultado");
        return fonte_[posicoes_[static_cast<size_t>(i)]];
    }
    bool falhou() const override { return fonte_.falhou(); }
    std::string_view decimalExato(int i) const override {
        if (posicoes_.empty()) return fonte_.decimalExato(i);
        if (i < 0 || static_cast<size_t>(i) >= posicoes_.size()) throw std::out_of_range("coluna fora do resultado");
        return fonte_.decimalExato(posicoes_[static_cast<size_t>(i)]);
    }

private:
    Leitor& fonte_;
    const std::vector<int>& posicoes_;
    Colunas colunas_;
};

}  // namespace zelta
