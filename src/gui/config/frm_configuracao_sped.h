#pragma once
// The generation settings: which documents go into the file and how values are taken.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace zelta {

class frm_Configuracao_SPED : public QDialog {
    Q_OBJECT
public:
    explicit frm_Configuracao_SPED(QWidget* parent = nullptr);

    QCheckBox* ckbConfig[5] = {};
    QCheckBox* ckbValorBruto = nullptr;
    QCheckBox* ckValoresCadastro = nullptr;
    QPushButton* btnGravar = nullptr;

    // True when saved (the screen then closes).
    bool btnGravar_Click();
};

}  // namespace zelta
