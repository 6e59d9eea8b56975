#pragma once
// What the two assessment screens share: the command bar (Seleção, Apuração, Resumo,
// Imprimir, Exportar), the selection panel and the grid on one stack, the summary drawn on
// the window with its chart, the grid print and the export.
#include <QWidget>
#include <vector>

#include "gui/tela.h"
#include "reports/grade_relatorio.h"
#include "reports/impressao.h"

class QAction;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolBar;

namespace zelta {

class ResumoJanela;

class TelaApuracao : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    QToolBar* barra;
    QAction *cmdSelecao, *cmdApuracao, *cmdResumo, *cmdImprimir, *cmdExportar;
    QPushButton* Botao_Ok;
    QTableWidget* Grid;
    QStackedWidget* paginas;
    ResumoJanela* resumo;

    const GradeRelatorio& grade() const { return grade_; }
    // The commands.
    void mostrarSelecao();
    void mostrarApuracao();
    void mostrarResumo();
    void imprimir();
    void exportar();
    // Runs the query; true when the grid was filled.
    virtual bool Consultar() = 0;

protected:
    TelaApuracao(const QString& nome, const QString& titulo, QWidget* parent);
    // The selection panel of the screen goes on page 0.
    void definirPainelSelecao(QWidget* painel);
    // Fills the grid and enables the result commands.
    void mostrarGrade(GradeRelatorio g, std::vector<BarraGrafico> grafico);
    void closeEvent(QCloseEvent* e) override;

    QString titulo_;
    GradeRelatorio grade_;
    std::vector<BarraGrafico> grafico_;
};

// The summary page on the window.
class ResumoJanela : public QWidget {
public:
    explicit ResumoJanela(QWidget* parent) : QWidget(parent) {}
    std::string titulo, legenda;
    std::vector<LinhaResumo> linhas;
    std::vector<BarraGrafico> grafico;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace zelta
