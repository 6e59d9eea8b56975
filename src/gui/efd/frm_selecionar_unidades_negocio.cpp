#include "gui/efd/frm_selecionar_unidades_negocio.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

frm_Selecionar_Unidades_Negocio::frm_Selecionar_Unidades_Negocio(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_Selecionar_Unidades_Negocio"));
    setWindowTitle(QStringLiteral("Unidades de Negócio"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Escolha as Unidades de Negócios:"), this));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    v->addWidget(TreeView1, 1);
    Botao_Ok = new QPushButton(QStringLiteral("&OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Botao_Ok);
    v->addLayout(h);
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { aoMarcar(item); });
    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Botao_Ok_Click(); });
    resize(520, 340);
    pCarregarUN();
}

void frm_Selecionar_Unidades_Negocio::pCarregarUN() {
    carregando_ = true;
    TreeView1->clear();
    sel_.pCarregarUN(banco());
    for (const auto& l : sel_.linhas()) {
        auto* item = new QTreeWidgetItem(TreeView1);
        item->setText(0, qs(l.texto));
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(l.codigo));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, l.marcada ? Qt::Checked : Qt::Unchecked);
    }
    carregando_ = false;
    Botao_Ok->setEnabled(sel_.okHabilitado());
    // Wide enough for the longest line.
    int largura = 0;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        largura = std::max(largura, TreeView1->fontMetrics().horizontalAdvance(TreeView1->topLevelItem(i)->text(0)));
    TreeView1->setMinimumWidth(std::min(largura + 60, 900));
}

void frm_Selecionar_Unidades_Negocio::aoMarcar(QTreeWidgetItem* item) {
    if (carregando_) return;
    int i = TreeView1->indexOfTopLevelItem(item);
    if (i < 0) return;
    sel_.TreeView1_NodeCheck(static_cast<size_t>(i), item->checkState(0) == Qt::Checked);
    mostrarSelecao();
}

// The ticks and OK as the rules left them (a refused tick is taken back).
void frm_Selecionar_Unidades_Negocio::mostrarSelecao() {
    carregando_ = true;
    const auto& linhas = sel_.linhas();
    for (int i = 0; i < TreeView1->topLevelItemCount() && i < static_cast<int>(linhas.size()); ++i)
        TreeView1->topLevelItem(i)->setCheckState(0, linhas[static_cast<size_t>(i)].marcada ? Qt::Checked : Qt::Unchecked);
    carregando_ = false;
    Botao_Ok->setEnabled(sel_.okHabilitado());
}

bool frm_Selecionar_Unidades_Negocio::Botao_Ok_Click() {
    bool salvo = sel_.Botao_Ok_Click(banco(), [this] { Botao_Ok->setEnabled(false); });
    Botao_Ok->setEnabled(sel_.okHabilitado());
    return salvo;
}

void frm_Selecionar_Unidades_Negocio::closeEvent(QCloseEvent* e) {
    if (!sel_.PodeFechar(banco())) {
        Botao_Ok->setEnabled(sel_.okHabilitado());
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

}  // namespace zelta
