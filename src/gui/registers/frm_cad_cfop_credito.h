#pragma once
// "CFOPs de crédito": which purchase CFOPs give PIS/COFINS credit and with which nature of the
// credit base (in the program's own database), so a wrong nature is fixed without SQL.
#include <memory>

#include "gui/registers/tela_cadastro.h"
#include "registers/cadastro_cfop_credito.h"

class QComboBox;
class QListWidget;
class QLineEdit;

namespace zelta {

class frm_Cad_Cfop_Credito : public TelaCadastro {
    Q_OBJECT
public:
    explicit frm_Cad_Cfop_Credito(QWidget* parent = nullptr);
    CadastroCfopCredito& cadastro() { return *registro_; }

    QComboBox* cbNatureza = nullptr;
    QLineEdit* txtProcurar = nullptr;
    QListWidget* lstCfops = nullptr;

protected:
    void aoMostrar() override;

private:
    frm_Cad_Cfop_Credito(std::unique_ptr<CadastroCfopCredito> r, QWidget* parent);
    std::unique_ptr<CadastroCfopCredito> registro_;
};

}  // namespace zelta
