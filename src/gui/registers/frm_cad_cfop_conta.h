#pragma once
// "Cadastro de CFOPs e contas contábeis": the accounting account of each CFOP, with the CFOP
// picker (F4 or the picture beside the field), "Carregar de conta já cadastrada" and the way
// to the credit-CFOP table.
#include <memory>

#include "gui/registers/tela_cadastro.h"
#include "registers/cadastro_cfop_conta.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace zelta {

class frm_Cad_Cfop_Conta : public TelaCadastro {
    Q_OBJECT
public:
    explicit frm_Cad_Cfop_Conta(QWidget* parent = nullptr);
    CadastroCfopConta& cadastro() { return *registro_; }

    QLineEdit *TxCFOP, *txCodigoConta, *txDescricao, *txCodigoReferenciado, *txNivel, *txtData_atualizacao;
    QComboBox *cbNatureza, *cbIndicador;
    QToolButton *imgCFOP, *imgCarregarConta, *btnCfopCredito;

    // F4 / the picture: the picker, and the picked CFOP into the field.
    void ProcurarCFOP();

protected:
    long Listar() override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    frm_Cad_Cfop_Conta(std::unique_ptr<CadastroCfopConta> r, QWidget* parent);
    std::unique_ptr<CadastroCfopConta> registro_;
};

}  // namespace zelta
