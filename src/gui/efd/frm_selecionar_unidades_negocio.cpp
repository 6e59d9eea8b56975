#include "gui/efd/frm_selecionar_unidades_negocio.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QRegularExpression>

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
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    v->addWidget(lblAviso);
    Botao_Ok = new QPushButton(QStringLiteral("&OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Botao_Ok);
    v->addLayout(h);
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { aoMarcar(item); });
    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Botao_Ok_Click(); });
    pCarregarUN();
    // Room for a company name, its CNPJ and the head-office mark; the main window fits it in.
    resize(std::max(TreeView1->minimumWidth() + 24, 560), 340);
}

void frm_Selecionar_Unidades_Negocio::pCarregarUN() {
    carregando_ = true;
    TreeView1->clear();
    sel_.pCarregarUN(banco());
    for (const auto& l : sel_.linhas()) {
        auto* item = new QTreeWidgetItem(TreeView1);
        item->setText(0, textoLinha(l.texto));
        if (SelecaoUnidadesNegocio::Matriz(l.texto)) {
            QFont negrito = item->font(0);
            negrito.setBold(true);
            item->setFont(0, negrito);
        }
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
    // Wide enough for the longest line, within what a laptop shows.
    TreeView1->setMinimumWidth(std::min(largura + 60, 700));
}

void frm_Selecionar_Unidades_Negocio::aoMarcar(QTreeWidgetItem* item) {
    if (carregando_) return;
    int i = TreeView1->indexOfTopLevelItem(item);
    if (i < 0) return;
    const bool marcou = item->checkState(0) == Qt::Checked;
    sel_.TreeView1_NodeCheck(static_cast<size_t>(i), marcou);
    mostrarSelecao();
    // Say why a tick did not hold, or why OK is off.
    const auto& l = sel_.linhas()[static_cast<size_t>(i)];
    if (marcou && !l.marcada)
        lblAviso->setText(QStringLiteral("A Matriz deve ser marcada antes das filiais: a filial não pôde ser marcada."));
    else if (!marcou && !sel_.linhas().empty() && item->checkState(0) == Qt::Unchecked && !sel_.okHabilitado())
        lblAviso->setText(QStringLiteral("Unidades de empresas diferentes não podem ser gravadas juntas."));
    else if (marcou && !sel_.okHabilitado())
        lblAviso->setText(QStringLiteral("Unidades de empresas diferentes não podem ser gravadas juntas."));
    else
        lblAviso->clear();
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

// "RAZAO (11222333000181)" shown as "RAZAO (11.222.333/0001-81) - Matriz".
QString frm_Selecionar_Unidades_Negocio::textoLinha(const std::string& texto) {
    QString t = qs(texto);
    static const QRegularExpression cnpj(QStringLiteral("\\((\\d{2})(\\d{3})(\\d{3})(\\d{4})(\\d{2})\\)$"));
    t.replace(cnpj, QStringLiteral("(\\1.\\2.\\3/\\4-\\5)"));
    if (SelecaoUnidadesNegocio::Matriz(texto)) t += QStringLiteral(" - Matriz");
    return t;
}

void frm_Selecionar_Unidades_Negocio::keyPressEvent(QKeyEvent* e) {
    // Esc closes the screen as its close button does (asking about unsaved changes).
    if (e->key() == Qt::Key_Escape) {
        if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->close();
        else close();
        return;
    }
    QWidget::keyPressEvent(e);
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
