#pragma once
// "Atualizar Números de Série dos PDV's": gives the coupons of one till and unit the serial of
// a printer known from the closings. Modal, opened from the printer register.
#include <QDialog>
#include <vector>

#include "corrections/atualizar_ecf.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zelta {

class frm_Ope_Atualizar_ECF : public QDialog {
    Q_OBJECT
public:
    explicit frm_Ope_Atualizar_ECF(QWidget* parent = nullptr);
    // Loads both lists; false (after "Não existem dados para atualizar!") when either is empty.
    bool carregar();

    QTableWidget* grdImpressoras = nullptr;
    QTableWidget* grdCupons = nullptr;
    QLabel* lblMensagem = nullptr;
    QPushButton* cmdAtualizar = nullptr;

    void cmdAtualizar_Click();

private:
    void escolheu();
    bool carregarCupons();
    std::vector<ImpressoraReducao> impressoras_;
    std::vector<GrupoCupons> cupons_;
    int impressora_ = -1, cupom_ = -1;
};

}  // namespace zelta
