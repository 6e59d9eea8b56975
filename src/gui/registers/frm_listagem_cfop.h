#pragma once
// "Lista de CFOPs": the CFOP table as a tree (groups, subgroups, CFOPs); only a CFOP can be
// chosen.
#include <QDialog>

class QTreeWidget;
class QPushButton;

namespace zelta {

class frm_Listagem_CFOP : public QDialog {
    Q_OBJECT
public:
    // filtro: only CFOPs beginning with its first character ("" for all).
    explicit frm_Listagem_CFOP(const QString& filtro, QWidget* parent = nullptr);
    // The chosen CFOP's digits, "" when cancelled.
    QString cfopEscolhido() const { return escolhido_; }
    // Opens the picker and answers the choice ("" when cancelled).
    static QString Escolher(const QString& filtro, QWidget* parent = nullptr);

    QTreeWidget* Arvore = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    void confirmar();
    QString escolhido_;
};

// Lets the core's CFOP check offer this picker.
void RegistrarEscolhaCFOP();

}  // namespace zelta
