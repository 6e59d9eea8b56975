#pragma once
// Writing a report grid to a file: an HTML page of our own writer (the page shape the
// program always exported, with the summary lines after the table), an .xlsx workbook (money
// columns as numbers with the accounting format and width 12, text columns as text, the table
// from row 4 with all borders, the summary lines below) and a CSV file for scripts.
// Every writer writes beside the target under a temporary name and puts the file in place only
// when it is complete, so a failure leaves an earlier file as it was.
#include <string>

#include "base/data.h"
#include "reports/grade_relatorio.h"

namespace zelta {

struct CabecalhoRelatorio {
    std::string empresa;     // the company's name
    std::string versao;      // the program's version string
    Data momento;            // when the report was made
};

// The whole page as text (UTF-8).
std::string Montar_Pagina_Html(const GradeRelatorio& g, const CabecalhoRelatorio& c);

// Each answers true when the file was written; on false, erro says why.
bool Exportar_Html(const GradeRelatorio& g, const CabecalhoRelatorio& c, const std::string& arquivo, std::string& erro);
bool Exportar_Xlsx(const GradeRelatorio& g, const CabecalhoRelatorio& c, const std::string& arquivo, std::string& erro);
bool Exportar_Csv(const GradeRelatorio& g, const std::string& arquivo, std::string& erro);
// False when the program was built without the spreadsheet library.
bool Xlsx_Disponivel();

}  // namespace zelta
