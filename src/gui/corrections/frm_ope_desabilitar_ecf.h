#pragma once
// "Habilitar\Desabilitar ECF's": makes a printer's documents of one day coupons again, or takes
// them out of the coupons and deletes that day's closing. Opened from the closing register's
// support shortcut.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zelta {

class frm_Ope_Desabilitar_ECF : public QDialog {
    Q_OBJECT
public:
    explicit frm_Ope_Desabilitar_ECF(QWidget* parent = nullptr);

    QLineEdit* DataIni = nullptr;
    QComboBox* cbNum_Serie = nullptr;
    QRadioButton* optHabilitar = nullptr;
    QRadioButton* optDesabilitar = nullptr;
    QPushButton* cmdGravar = nullptr;

    // Answers the number of documents changed, -1 when refused or failed.
    long cmdGravar_Click();
};

}  // namespace zelta
