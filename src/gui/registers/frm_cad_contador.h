#pragma once
// "Cadastro do Contabilista": the accountant of record 0100, with the address block (the
// municipality chosen from the state's list fills the IBGE code).
#include <memory>

#include "gui/registers/tela_cadastro.h"
#include "registers/cadastro_contador.h"

class QComboBox;
class QLineEdit;

namespace zelta {

class frm_Cad_Contador : public TelaCadastro {
    Q_OBJECT
public:
    explicit frm_Cad_Contador(QWidget* parent = nullptr);
    CadastroContador& cadastro() { return *registro_; }

    QLineEdit *TxNome, *txtCpf, *txtCnpj, *txtCrc, *txtEmail, *txtTelefone, *txtFax;
    QLineEdit *txtLogradouro, *txtNumero, *txtComplemento, *txtBairro, *txtCep, *txtCodigoCidade;
    QComboBox *cbUf, *cbMunicipio;

protected:
    void aoMostrar() override;

private:
    void carregarMunicipios(const QString& codigo);
    frm_Cad_Contador(std::unique_ptr<CadastroContador> r, QWidget* parent);
    std::unique_ptr<CadastroContador> registro_;
};

}  // namespace zelta
