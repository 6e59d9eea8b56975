#pragma once
// "Recalcular Valores": the stand-alone form picks a month and a year; the automatic form
// (asked for by the check run) shows only its label and bar and runs on the generation run's
// period at once.
#include <functional>
#include <memory>

#include <QSpinBox>
#include <QWidget>

#include "checks/recalculo_valores.h"
#include "gui/tela.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zelta {

class EsperaExecucao;
class TravaExecucao;

class frm_Ope_Recalcular_Valores : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    // automatico: the form the check run asks for (RecalculoAutomatico() set).
    explicit frm_Ope_Recalcular_Valores(QWidget* parent = nullptr, bool automatico = false, const Data& hoje = {});

    // Starts the recalculation in a job thread; false when it could not start or waits for
    // another run that holds the base (espera() then offers or keeps the wait).
    bool btnRecalcVal_Click();
    EsperaExecucao* espera() const { return espera_; }
    // The answer of the last recalculation, and (tests) waiting for the running one.
    ResultadoRecalculo ultimoResultado() const { return resultado_; }
    ResultadoRecalculo aguardarRecalculo();
    bool automatico() const { return automatico_; }

    // The automatic form, as the check run asks for it: opens inside the main window (or on
    // its own without one), recalculates on the given database and run, clears the automatic
    // mark and closes. `externo` is fed too (the run's own progress). From a job's thread the
    // window is made, fed and closed on the window's thread while the job recalculates.
    static ResultadoRecalculo ExecutarAutomatico(Camada_BaseDados& db, ExecucaoSPED& run,
                                                 const AcompanhamentoRecalculo& externo = {});

    QLabel* lblPeriodo = nullptr;
    QComboBox* MesApuracao = nullptr;
    QSpinBox* AnoApuracao = nullptr;   // its arrows are the spin buttons
    QPushButton* btnRecalcVal = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblMensagem = nullptr;

    // True while a recalculation of this screen runs (closing waits for its end).
    bool emExecucao() const { return emExecucao_; }

signals:
    void recalculoTerminado();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    AcompanhamentoRecalculo acompanhamento(const AcompanhamentoRecalculo& externo = {});
    void aoTerminar(ResultadoRecalculo r);
    void fecharJanela();
    void focarMes();
    void habilitar(bool sim);
    // The job itself, with the month already taken (trava null: the run takes it itself).
    bool iniciar(int mes, int ano, std::shared_ptr<TravaExecucao> trava);
    EsperaExecucao* espera_ = nullptr;
    bool automatico_;
    bool posicionada_ = false;
    bool emExecucao_ = false;
    bool fecharAoTerminar_ = false;
    ResultadoRecalculo resultado_ = ResultadoRecalculo::Erro;
};

}  // namespace zelta
