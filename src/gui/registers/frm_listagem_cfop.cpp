#include "gui/registers/frm_listagem_cfop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/base/qt_interacao.h"
#include "registers/tabela_cfop.h"

namespace zelta {

namespace {
void acrescentar(QTreeWidgetItem* pai, QTreeWidget* arvore, const NoCFOP& no) {
    auto* item = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(arvore);
    item->setText(0, qs(no.texto));
    item->setData(0, Qt::UserRole, qs(no.cfop));
    item->setData(0, Qt::UserRole + 1, qs(no.tipo));
    for (const auto& f : no.filhos) acrescentar(item, arvore, f);
}
}  // namespace

frm_Listagem_CFOP::frm_Listagem_CFOP(const QString& filtro, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Listagem_CFOP"));
    setWindowTitle(QStringLiteral("Lista de CFOPs"));
    Arvore = new QTreeWidget(this);
    Arvore->setObjectName(QStringLiteral("Arvore"));
    Arvore->setHeaderHidden(true);
    for (const auto& no : ArvoreCFOP(TabelaCFOP::instancia(), ss(filtro))) acrescentar(nullptr, Arvore, no);
    if (!filtro.isEmpty()) Arvore->expandAll();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setEnabled(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Arvore, 1);
    v->addLayout(botoes);
    resize(620, 460);

    auto individual = [](QTreeWidgetItem* i) { return i && i->data(0, Qt::UserRole + 1).toString() == QLatin1String("I"); };
    connect(Arvore, &QTreeWidget::currentItemChanged, this,
            [this, individual](QTreeWidgetItem* atual) { btnOk->setEnabled(individual(atual)); });
    connect(Arvore, &QTreeWidget::itemDoubleClicked, this, [this, individual](QTreeWidgetItem* i) {
        if (individual(i)) confirmar();
    });
    connect(btnOk, &QPushButton::clicked, this, &frm_Listagem_CFOP::confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        escolhido_.clear();
        reject();
    });
}

void frm_Listagem_CFOP::confirmar() {
    QTreeWidgetItem* i = Arvore->currentItem();
    if (!i || i->data(0, Qt::UserRole + 1).toString() != QLatin1String("I")) return;
    escolhido_ = i->data(0, Qt::UserRole).toString();
    accept();
}

QString frm_Listagem_CFOP::Escolher(const QString& filtro, QWidget* parent) {
    frm_Listagem_CFOP d(filtro, parent ? parent : QApplication::activeWindow());
    return d.exec() == QDialog::Accepted ? d.cfopEscolhido() : QString();
}

void RegistrarEscolhaCFOP() {
    definirEscolhaCFOP([](const std::string& filtro) { return ss(frm_Listagem_CFOP::Escolher(qs(filtro))); });
}

}  // namespace zelta
