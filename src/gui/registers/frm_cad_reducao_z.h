#pragma once
// "Cadastro da Redução Z": the daily closings of the fiscal printers, typed when the business
// system did not store them. Saving a new closing ties the day's coupons of the till to the
// printer. Ctrl+Shift+F2 opens the printer disabling screen for the support user.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "gui/registers/tela_cadastro.h"
#include "registers/reducao_z.h"

class QGridLayout;
class QTableWidget;

namespace zelta {

class frm_Cad_Reducao_Z : public TelaCadastro {
    Q_OBJECT
public:
    explicit frm_Cad_Reducao_Z(QWidget* parent = nullptr);
    bool aoAbrir() override;

    QLineEdit *txtData_movimento, *txtContador_reducao, *txtIniDia, *txtFimDia, *txtDataReducao, *txtHoraReducao,
        *txtNumReducao;
    QLineEdit *txtNaoTributados, *txtIsentos, *txtIssqn, *txtSubstituicao, *txtSangria, *txtSuprimento,
        *txtGrandeTotal;
    QLineEdit *txtCancelamento_Icms, *txtCancelamento_Issqn, *txtCancelamento_NaoFiscal;
    QLineEdit *txtDesconto_Icms, *txtDesconto_Issqn, *txtDesconto_NaoFiscal;
    QLineEdit *txtAcresc_Icms, *txtAcresc_Issqn, *txtAcresc_NaoFiscal;
    QComboBox* cbNumSerie;
    QLineEdit *txMarcaImpressora, *txModelo, *txNumLoja, *txNumEcf, *txVersaoImpressora;
    QComboBox *txtNum_Maquina, *txtUnidade_Negocio;
    QLineEdit* txtData_Inclusao;
    QLineEdit* txtNumAliquotas;
    // The rate boxes, one pair per rate (labels in browse mode).
    std::vector<QLineEdit*> txtAliquotaPorcentagem, txtAliquotas;
    std::vector<QLabel*> lblAliquotas;

    RegistroReducaoZ& registro() { return registro_; }
    // Leaving the rate count: lays out that many empty pairs (refuses 9 or more).
    bool txtNumAliquotas_LostFocus();
    // The serial chosen: copies the printer's data into the read-only fields.
    void cbNumSerie_Click();
    // Ctrl+Shift+F2: answers whether the disabling screen was opened.
    bool abrirDesabilitarEcf();

protected:
    void aoMostrar() override;
    void aposComando(int id) override;
    long Listar() override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void carregarSeries(bool incluindo);
    void montarAliquotas();
    void removerAliquotas();
    RegistroReducaoZ registro_;
    QWidget* areaAliquotas_ = nullptr;
    QGridLayout* gradeAliquotas_ = nullptr;
};

// "Listagem das Reduções": picks a closing; exec() answers Accepted with posicao() set.
class frm_Cad_Reducao_Z_Listagem : public QDialog {
    Q_OBJECT
public:
    explicit frm_Cad_Reducao_Z_Listagem(QWidget* parent = nullptr);
    // Whether there are closings to choose from.
    bool carregar();
    QTableWidget* grdLista = nullptr;
    long posicao() const { return posicao_; }   // -1 for "CANCELAR"
    void cmdOk_Click();

private:
    long posicao_ = -1;
};

}  // namespace zelta
