/*
 * Holds the grid helpers: counting visible columns, the summary money format, and spreadsheet
 * column letters.
 */
#include "reports/grade_relatorio.h"

#include "base/formato.h"

namespace zelta {

int GradeRelatorio::colunasVisiveis() const {
    int n = 0;
    for (const ColunaGrade& c : colunas) n += c.visivel ? 1 : 0;
    return n;
}

std::string Fmt_Moeda(Currency v) {
    if (v < Currency()) return "-R$ " + Fmt_Milhar(-v, 2);
    return "R$ " + Fmt_Milhar(v, 2);
}

std::string Fun_LetraColuna(int indice) {
    std::string s;
    // This is bijective base 26, filled from the right: index 27 gives n=28, so 'B'; then n=1, so
    // 'A', giving "AB".
    for (int n = indice + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

}  // namespace zelta
