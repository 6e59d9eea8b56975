#pragma once
// What the two assessment screens share: the command bar (Seleção, Apuração, Resumo,
// Imprimir, Exportar), the selection panel and the grid on one stack, the summary drawn on
// the window with its chart, the grid print and the export. The query and the print run in a
// job thread behind a progress window with Cancel; the screen only shows what they answer.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "gui/tela.h"
#include "reports/grade_relatorio.h"
#include "reports/impressao.h"

class QAction;
class QLabel;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolBar;

namespace zelta {

class ComboCheckUNWidget;
class ResumoJanela;
struct DestinoImpressao;

// What a job of a report screen reports and reads, from the job's thread.
struct AcompanhamentoTela {
    std::function<void(double percentual, const std::string& texto)> progresso;
    std::function<bool()> cancelado;
};

class TelaApuracao : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    QToolBar* barra;
    QAction *cmdSelecao, *cmdApuracao, *cmdResumo, *cmdImprimir, *cmdExportar;
    QPushButton* Botao_Ok;
    QTableWidget* Grid;
    QStackedWidget* paginas;
    ResumoJanela* resumo;
    // The unit selector of the selection panel, hidden with its label when the company does
    // not use business units.
    ComboCheckUNWidget* CBUn = nullptr;
    QLabel* lblUnidade = nullptr;

    const GradeRelatorio& grade() const { return grade_; }
    // The commands.
    void mostrarSelecao();
    void mostrarApuracao();
    void mostrarResumo();
    void imprimir();
    void exportar();
    // Starts the query in a job thread; false when it could not start (a refused selection,
    // another job running). The grid is filled when it ends.
    virtual bool Consultar() = 0;

    // A query or a print is running.
    bool emExecucao() const { return emExecucao_; }
    // Waits for the running job with a local event loop (tests).
    void aguardarTrabalho();
    // The progress window of the running job.
    QProgressDialog* progresso() const;
    // Where a print goes; the print dialog by default (tests answer it).
    std::function<bool(bool soResumo, DestinoImpressao& d)> escolherDestino;
    // Tests: called in the job's thread as each job starts.
    std::function<void()> aoIniciarTrabalho;

signals:
    void trabalhoTerminado();

protected:
    TelaApuracao(const QString& nome, const QString& titulo, QWidget* parent);
    // Runs tarefa off the window's thread behind the progress window (titulo as caption and
    // first text; comBarra false: a bar without end, for a query that tells no progress);
    // aoTerminar(cancelado) then runs on the window's thread. False when it could not start.
    bool executar(const QString& titulo, bool comBarra, std::function<void(const AcompanhamentoTela&)> tarefa,
                  std::function<void(bool cancelado)> aoTerminar);
    // The selection panel of the screen goes on page 0; its unit selector is loaded (or
    // hidden) here.
    void definirPainelSelecao(QWidget* painel);
    // Makes the unit selector and its label on the panel.
    void criarUnidades(QWidget* painel);
    // The marked units' codes; empty when the selector is hidden or every unit is marked.
    std::vector<int> unidadesMarcadas() const;
    // The query of the screen's selection, run in the job: it answers false on a database
    // failure (reported by itself) and lays out the grid and the chart there too. An empty
    // answer says so and goes back to the selection; otherwise guardar keeps the answer and the
    // grid is shown.
    template <class Resultado>
    bool consultarNoTrabalho(std::function<bool(Resultado&)> consulta,
                             std::function<GradeRelatorio(const Resultado&)> montarGrade,
                             std::function<std::vector<BarraGrafico>(const Resultado&)> montarGrafico,
                             std::function<void(Resultado&)> guardar, std::function<void()> aoVazio = {});
    // Fills the grid and enables the result commands.
    void mostrarGrade(GradeRelatorio g, std::vector<BarraGrafico> grafico);
    void closeEvent(QCloseEvent* e) override;

    QString titulo_;
    GradeRelatorio grade_;
    std::vector<BarraGrafico> grafico_;

private:
    void semRegistros();
    void fecharJanela();
    bool emExecucao_ = false;
    bool fecharAoTerminar_ = false;
    std::shared_ptr<std::atomic<bool>> cancelado_;
    QPointer<QProgressDialog> progresso_;
};

template <class Resultado>
bool TelaApuracao::consultarNoTrabalho(std::function<bool(Resultado&)> consulta,
                                       std::function<GradeRelatorio(const Resultado&)> montarGrade,
                                       std::function<std::vector<BarraGrafico>(const Resultado&)> montarGrafico,
                                       std::function<void(Resultado&)> guardar, std::function<void()> aoVazio) {
    struct Resposta {
        bool ok = false;
        Resultado r;
        GradeRelatorio grade;
        std::vector<BarraGrafico> grafico;
    };
    auto resp = std::make_shared<Resposta>();
    return executar(
        QStringLiteral("Consultando..."), false,
        [resp, consulta, montarGrade, montarGrafico](const AcompanhamentoTela&) {
            resp->ok = consulta(resp->r);
            if (!resp->ok || resp->r.linhas.empty()) return;
            resp->grade = montarGrade(resp->r);
            resp->grafico = montarGrafico(resp->r);
        },
        [this, resp, guardar, aoVazio](bool cancelado) {
            // A cancelled query leaves the screen as it was; a failed one has said why.
            if (cancelado || !resp->ok) return;
            if (resp->r.linhas.empty()) {
                semRegistros();
                if (aoVazio) aoVazio();
                return;
            }
            guardar(resp->r);
            mostrarGrade(std::move(resp->grade), std::move(resp->grafico));
        });
}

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
