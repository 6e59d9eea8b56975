#pragma once
// "Exportar": Excel (an .xlsx workbook) or Html, the file, the replace question, and the
// offer to open the file.
#include <QDialog>
#include <functional>
#include <string>

#include "reports/grade_relatorio.h"

class QLabel;
class QRadioButton;
class QPushButton;

namespace zelta {

class frm_Ope_Exportar_ExcelHtml : public QDialog {
    Q_OBJECT
public:
    frm_Ope_Exportar_ExcelHtml(const GradeRelatorio& g, const std::string& nomeSugerido, QWidget* parent = nullptr);
    QRadioButton *optExcel, *optHtml;
    QLabel* lblTexto;
    QPushButton* Botao_Ok;
    // The file chosen for a kind ("EXCEL" or "HTML") and proposed name; empty on cancel.
    // Tests answer it without a dialog.
    std::function<QString(const std::string& tipo, const QString& proposto)> escolherArquivo;

    bool Botao_Ok_Click();
    // The export of the grid to the chosen file; true when written.
    bool ExportarGrade(const std::string& tipo);

private:
    const GradeRelatorio& g_;
    std::string nome_;
};

// Opens the export window for the grid.
void Montar_Form_Consulta(QWidget* pai, const GradeRelatorio& g, const std::string& nomeSugerido);

}  // namespace zelta
