#pragma once
// The business units that take part in the file: one line with a check box per unit; the
// rules (head office first, one company, all-or-nothing save) are SelecaoUnidadesNegocio's.
#include <QWidget>

#include "efd/selecao_unidades.h"
#include "gui/tela.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelta {

class frm_Selecionar_Unidades_Negocio : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    explicit frm_Selecionar_Unidades_Negocio(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QPushButton* Botao_Ok = nullptr;
    // Why a tick was taken back or OK is off.
    QLabel* lblAviso = nullptr;

    void pCarregarUN();
    bool Botao_Ok_Click();
    const SelecaoUnidadesNegocio& selecao() const { return sel_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static QString textoLinha(const std::string& texto);
    void aoMarcar(QTreeWidgetItem* item);
    void mostrarSelecao();

    SelecaoUnidadesNegocio sel_;
    bool carregando_ = false;
};

}  // namespace zelta
