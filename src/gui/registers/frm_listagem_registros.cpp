#include "gui/registers/frm_listagem_registros.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelta {

frm_Listagem_Registros::frm_Listagem_Registros(const QString& tipo, const QStringList& linhas, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Listagem_Registros"));
    setWindowTitle(QStringLiteral("Listagem - %1").arg(tipo));
    txtProcurar = new QLineEdit(this);
    txtProcurar->setObjectName(QStringLiteral("txtProcurar"));
    txtProcurar->setPlaceholderText(QStringLiteral("Procurar"));
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    for (int i = 0; i < linhas.size(); ++i) {
        auto* item = new QListWidgetItem(linhas[i], Lista);
        item->setData(Qt::UserRole, i);
    }
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(txtProcurar);
    v->addWidget(Lista, 1);
    v->addWidget(botoes);
    resize(520, 420);
    connect(txtProcurar, &QLineEdit::textChanged, this, [this](const QString& t) {
        for (int i = 0; i < Lista->count(); ++i)
            Lista->item(i)->setHidden(!t.isEmpty() && !Lista->item(i)->text().contains(t, Qt::CaseInsensitive));
    });
    connect(Lista, &QListWidget::itemDoubleClicked, this, &frm_Listagem_Registros::escolher);
    connect(botoes, &QDialogButtonBox::accepted, this, &frm_Listagem_Registros::escolher);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void frm_Listagem_Registros::escolher() {
    QListWidgetItem* i = Lista->currentItem();
    if (!i || i->isHidden()) return;
    resultado_ = QString::number(i->data(Qt::UserRole).toInt());
    accept();
}

}  // namespace zelta
