#pragma once
// Grants or withdraws the permission to use the program, per employee, behind the master
// password. Saving writes every tick in one transaction.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zelta {

class frm_Cust_Permissoes : public QDialog {
    Q_OBJECT
public:
    explicit frm_Cust_Permissoes(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QLineEdit* TxMestre = nullptr;
    QPushButton* Botao_Ok = nullptr;

    // True when saved (the screen then closes).
    bool Botao_Ok_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool podeFechar();
    bool salvo_ = false;
    bool descartado_ = false;
};

}  // namespace zelta
