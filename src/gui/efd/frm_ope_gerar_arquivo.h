#pragma once
// The generation screen: period, accountant and the declarant indicators; "Gerar" runs the
// whole generation (Gerar_Arquivo_EFD) with its message log and progress shown live, Cancel
// and closing the screen only set the run's flags.
#include <QSpinBox>
#include <QWidget>

#include "base/data.h"
#include "efd/dados_tela_geracao.h"
#include "efd/geracao.h"
#include "gui/tela.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zelta {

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

    // The whole run of "Gerar".
    RetornoGeracao Botao_Gerar_Click();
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

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void aoMudarPeriodo(int indice);
    void habilitarControles(bool ocioso);
    void mostrarLog(const std::string& logInteiro, const std::string& acrescimo);
    void focarDepoisDe(const RetornoGeracao& r);
    void fecharJanela();

    Data hoje_;
    bool emExecucao_ = false;
    bool fecharAoTerminar_ = false;
    int tamanhoLogMostrado_ = 0;
    QList<QWidget*> entradas_;
    QWidget* rotulosMesAno_[2] = {};
    QWidget* rotulosDatas_[2] = {};
};

}  // namespace zelta
