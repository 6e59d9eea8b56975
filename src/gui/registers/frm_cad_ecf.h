#pragma once
// "Cadastro de ECF": the fiscal printers, one at a time, with the register pattern's commands
// and "Números de Série", which opens the coupon-serial assignment as a modal window.
#include <QComboBox>
#include <QLineEdit>

#include "gui/registers/tela_cadastro.h"
#include "registers/cadastro_ecf.h"

namespace zelta {

class frm_Cad_Ecf : public TelaCadastro {
    Q_OBJECT
public:
    static constexpr int NUMEROS_SERIE = 204;

    explicit frm_Cad_Ecf(QWidget* parent = nullptr);
    bool aoAbrir() override;

    QLineEdit* txtNumEcf = nullptr;
    QLineEdit* txtNumSerie = nullptr;
    QComboBox* txtMarcaImpressora = nullptr;
    QComboBox* txtModelo = nullptr;
    QComboBox* txtNumLoja = nullptr;
    QComboBox* txtVersaoImpressora = nullptr;
    QLineEdit* txtCOOReinicio = nullptr;

    RegistroEcf& registro() { return registro_; }
    // Opens the assignment screen (command 204); answers what its exec answered.
    int abrirNumerosDeSerie();

protected:
    void aoMostrar() override;
    void aposComando(int id) override;

private:
    void carregarListas();
    RegistroEcf registro_;
};

}  // namespace zelta
