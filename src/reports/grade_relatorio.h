#pragma once
// A report's result as the screens, the print and the exports see it: columns, column groups,
// rows of cells with their style, and the summary lines that follow the table. Sizes are in
// twips (1/1440 inch), the unit the report layouts are written in.
#include <optional>
#include <string>
#include <vector>

#include "base/currency.h"

namespace zelta {

enum class Alinhamento { Esquerda, Direita, Centro };

// Colours as 0xRRGGBB.
namespace cor {
constexpr unsigned PRETO = 0x000000;
constexpr unsigned BRANCO = 0xFFFFFF;
constexpr unsigned VERMELHO = 0xC00000;
constexpr unsigned AZUL = 0x0000C0;
constexpr unsigned AMARELO_CLARO = 0xFFFFE0;
}  // namespace cor

struct ColunaGrade {
    std::string titulo;
    int largura = 1200;                     // twips
    Alinhamento alinhamento = Alinhamento::Esquerda;
    std::string formato;                    // "CURRENCY", "STANDARD", "" (text) ...
    bool visivel = true;
    bool dinheiro() const { return formato == "CURRENCY" || formato == "STANDARD"; }
};

struct GrupoColunas {
    std::string titulo;
    int primeira = 0, quantidade = 0;       // columns covered, in column order
    Alinhamento alinhamento = Alinhamento::Centro;
};

struct CelulaGrade {
    std::string texto;                      // as shown
    std::optional<Currency> numero{};       // the amount behind a money cell (null when empty)
};

struct LinhaGrade {
    std::vector<CelulaGrade> celulas{};
    bool negrito = false;
    unsigned corTexto = cor::PRETO;
    std::optional<unsigned> corFundo{};
    bool titulo = false;                    // a title row ("Entradas"), not data
};

// One line of a summary: a label, and a value that ends at the right margin.
struct LinhaResumo {
    std::string rotulo;
    std::string valor;
    bool negrito = false;
    unsigned cor = cor::PRETO;
    std::string texto() const { return rotulo + valor; }
};

struct GradeRelatorio {
    std::string titulo;                     // the screen's caption, with the period
    std::string legenda;                    // the grid's caption (the units chosen)
    std::vector<ColunaGrade> colunas;
    std::vector<GrupoColunas> grupos;
    std::vector<LinhaGrade> linhas;
    std::vector<LinhaResumo> resumo;

    int colunasVisiveis() const;
};

// "R$ 1.234,56" / "-R$ 5,00": the money format of the summaries.
std::string Fmt_Moeda(Currency v);
// Spreadsheet column name of a zero-based index: 0 "A", 25 "Z", 26 "AA", 29 "AD".
std::string Fun_LetraColuna(int indice);

}  // namespace zelta
