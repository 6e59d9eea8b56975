#pragma once
// The generation screen: period, accountant and the declarant indicators; "Gerar" runs the
// whole generation (Gerar_Arquivo_EFD) in a job thread with its message log, progress and
// elapsed time shown live; Cancel and closing the screen only set the run's flags. After the
// run a result panel tells where the file is and what it holds.
#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <QSpinBox>
#include <QWidget>

#include "base/data.h"
#include "efd/dados_tela_geracao.h"
#include "efd/geracao.h"
#include "gui/efd/resumo_geracao.h"
#include "gui/tela.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zelta {

class EsperaExecucao;
class TravaExecucao;

// The year with its spin buttons: up adds one, down subtracts one only while the year is
// above 2011; any year may be typed (the run refuses the ones out of range).
class SpinAno : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinAno(QWidget* parent = nullptr);
    void stepBy(int passos) override;
protected:
    StepEnabled stepEnabled() const override;
};

class frm_Ope_Gerar_Arquivo : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    // hoje: the date the preselection and the period rules take (empty: today).
    explicit frm_Ope_Gerar_Arquivo(QWidget* parent = nullptr, const Data& hoje = {});
    ~frm_Ope_Gerar_Arquivo() override;

    // Refuses to open without a participating unit or an accountant (and opens the screen
    // that fixes it); otherwise fills the lists and reads the generation options.
    bool aoAbrir() override;

    // Starts the whole run of "Gerar" in a job thread; false when it could not start (a job
    // already runs, or the period typed is no period: said and focused here) or waits for
    // another run that holds the base (espera() then offers or keeps the wait).
    bool Botao_Gerar_Click();
    EsperaExecucao* espera() const { return espera_; }
    // The answer of the last run, and (tests) waiting for the running one.
    const RetornoGeracao& ultimoRetorno() const { return ultimo_; }
    RetornoGeracao aguardarGeracao();
    const ResumoGeracao& resumo() const { return resumo_; }
    // Tests: called in the job's thread with each text the run adds to its log, before the
    // screen is told (set it before "Gerar").
    std::function<void(const std::string& acrescimo)> aoLogDoTrabalho;
    void Botao_Cancelar_Click();
    void btnCopiar_Click();
    void btnConfiguracao_Click();

    bool emExecucao() const { return emExecucao_; }
    // The run's parameters as the controls hold them.
    ParametrosGeracao parametros() const;

    QComboBox* cboPeriodo = nullptr;
    QComboBox* MesApuracao = nullptr;
    SpinAno* AnoApuracao = nullptr;
    QLineEdit* DataIni = nullptr;
    QLineEdit* Datafim = nullptr;
    QComboBox* cbContabilista = nullptr;
    QComboBox* cbNaturezaPj = nullptr;
    QComboBox* cbTipoAtivPrepo = nullptr;
    QComboBox* cbTipoEspecial = nullptr;
    QPlainTextEdit* txtMensagemGeracao = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* Botao_Gerar = nullptr;
    QPushButton* Botao_Cancelar = nullptr;
    QPushButton* btnConfiguracao = nullptr;
    QPushButton* btnCopiar = nullptr;
    // Phase (check step n of m, block being written) and time beside the bar.
    QLabel* lblFase = nullptr;
    QLabel* lblTempo = nullptr;
    // The result panel.
    QGroupBox* grupoResultado = nullptr;
    QLabel* lblResultado = nullptr;
    QPushButton* btnAbrirArquivo = nullptr;
    QPushButton* btnAbrirPasta = nullptr;
    QPushButton* btnPendencias = nullptr;

    void btnAbrirArquivo_Click();
    void btnAbrirPasta_Click();
    void btnPendencias_Click();

signals:
    void geracaoTerminada();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void aoMudarPeriodo(int indice);
    void habilitarControles(bool ocioso);
    void acrescentarLog(const QString& texto, bool substituir);
    void mostrarProgresso(long valor, long maximo);
    void mostrarPassoCritica(int n, int total);
    void atualizarTempo();
    void aoTerminarGeracao(const RetornoGeracao& r, const ResumoGeracao& resumo, const std::string& anterior);
    void mostrarResultado(const RetornoGeracao& r, const std::string& anterior);
    bool validarPeriodo();
    // The run itself, with the base already taken (trava null: the run takes it itself).
    bool iniciarGeracao(const ParametrosGeracao& p, std::shared_ptr<TravaExecucao> trava);
    void focarDepoisDe(const RetornoGeracao& r);
    void fecharJanela();

    RetornoGeracao ultimo_;
    qint64 anteriorTamanho_ = -1;
    QDateTime anteriorData_;
    ResumoGeracao resumo_;
    QElapsedTimer cronometro_;
    QTimer* relogio_ = nullptr;
    EsperaExecucao* espera_ = nullptr;
    // Fraction of the whole run reached (checks first, then the blocks), for the time left.
    double fracao_ = 0;
    int passoCritica_ = 0, totalCritica_ = 0;
    bool gravando_ = false;
    int blocosVistos_ = 0;

    Data hoje_;
    bool emExecucao_ = false;
    bool fecharAoTerminar_ = false;
    QList<QWidget*> entradas_;
    QWidget* rotulosMesAno_[2] = {};
    QWidget* rotulosDatas_[2] = {};
};

}  // namespace zelta
