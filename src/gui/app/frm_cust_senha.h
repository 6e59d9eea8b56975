#pragma once
// Login screen: the operator picks an employee (managers and administrative staff) and types
// the password; a fingerprint reader, when one is present, is the other way in. Shown
// modally; accepted when a user logged in, rejected when the operator gave up (the program
// then ends).
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelta {

class frm_Cust_Senha : public QDialog {
    Q_OBJECT
public:
    // linhaComando: the text searched for "LOGIN:" and "BIOMETRIA".
    explicit frm_Cust_Senha(const QString& linhaComando, QWidget* parent = nullptr);

    QComboBox* CBFuncionario = nullptr;
    QLineEdit* txtSenha = nullptr;
    QPushButton* Botao_Ok = nullptr;
    QPushButton* Botao_cancela = nullptr;
    QPushButton* botao_Permissoes = nullptr;
    QLabel* lblInstrucao = nullptr;
    QLabel* lblBiometria = nullptr;   // "Pressione F2 para leitor biométrico"
    QLabel* picDigital = nullptr;

    // The login of the OK button; true when a user is now logged in.
    bool Botao_Ok_Click();
    // Fingerprint login (F2, or "BIOMETRIA" on the command line).
    bool LoginBiometrico();
    bool leitorPresente() const { return leitorPresente_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void carregarFuncionarios();
    void selecionarCodigo(long codigo);
    long codigoSelecionado() const;
    void atualizarOk();
    void previaTema();   // the chosen user's theme on the main window and here
    void aoAtivar();
    void abrirPermissoes();

    QString linhaComando_;
    bool leitorPresente_ = false;
    bool ativado_ = false;
    bool selecaoSilenciosa_ = false;
};

}  // namespace zelta
