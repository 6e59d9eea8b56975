/*
 * Lists employees with one checkbox each, ticked when they already hold the program-access
 * permission, and writes the ticks only after the master password matches. Any change to a tick
 * enables OK, and that enabled state is what marks changes as unsaved. Saving disables OK again,
 * sets salvo_ and accepts. Closing through the frame, Cancel or Escape passes through podeFechar,
 * which asks about unsaved ticks and can keep the dialog open.
 */
#include "gui/app/frm_cust_permissoes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/acesso.h"
#include "base/interacao.h"
#include "config/config_base.h"
#include "db/permissoes.h"
#include "gui/base/qt_interacao.h"
#include "gui/estilo.h"

namespace zelta {

frm_Cust_Permissoes::frm_Cust_Permissoes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Cust_Permissoes"));
    setWindowTitle(QStringLiteral("Permissões de acesso a esta customização"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* titulo = new QLabel(QStringLiteral("Funcionários (") + qs(cfgBASE().NomeGerente) +
                                  QStringLiteral(" e Administrativo)"),
                              this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    // Each row keeps the employee code in UserRole, so saving reads it back without parsing the
    // visible "code - name" text.
    for (const auto& f : ListarFuncionariosAcesso(true)) {
        auto* item = new QTreeWidgetItem(TreeView1);
        item->setText(0, QStringLiteral("%1 - %2").arg(f.codigo).arg(qs(f.nome)));
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(f.codigo));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, fPermissao(PERMISSAO_ACESSO_PROGRAMA, f.codigo, false, false) ? Qt::Checked
                                                                                               : Qt::Unchecked);
    }

    auto* rotuloMestre = new QLabel(QStringLiteral("Senha Mestre"), this);
    TxMestre = new QLineEdit(this);
    TxMestre->setObjectName(QStringLiteral("TxMestre"));
    TxMestre->setMaxLength(10);
    TxMestre->setEchoMode(QLineEdit::Password);
    rotuloMestre->setBuddy(TxMestre);

    Botao_Ok = new QPushButton(QStringLiteral("&OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    // Starts disabled and only itemChanged enables it.
    Botao_Ok->setEnabled(false);
    Botao_Ok->setAutoDefault(false);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setAutoDefault(false);

    auto* linhaMestre = new QHBoxLayout;
    linhaMestre->addWidget(rotuloMestre);
    linhaMestre->addWidget(TxMestre, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(Botao_Ok);
    botoes->addWidget(cancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(titulo);
    v->addWidget(TreeView1, 1);
    v->addLayout(linhaMestre);
    v->addLayout(botoes);

    // Connected after the list is filled, so the initial setCheckState calls do not count as
    // changes.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this] { Botao_Ok->setEnabled(true); });
    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Botao_Ok_Click(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::close);
    connect(TxMestre, &QLineEdit::returnPressed, this, [this] {
        // Enter in the password field saves only when there is something pending.
        if (Botao_Ok->isEnabled()) Botao_Ok_Click();
    });
    setFixedSize(420, 420);
    EstilizarTela(this);
}

bool frm_Cust_Permissoes::Botao_Ok_Click() {
    // A wrong password clears the field and keeps the dialog open with the ticks untouched.
    if (!SenhaMestreConfere(ss(TxMestre->text()))) {
        ui().mensagem("Senha Mestre não confere!", Icone::Erro);
        TxMestre->clear();
        TxMestre->setFocus();
        return false;
    }
    std::vector<MarcaPermissao> marcas;
    // Sends every row, ticked or not, so unchanged rows are written with their current state.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        auto* item = TreeView1->topLevelItem(i);
        marcas.push_back({static_cast<long>(item->data(0, Qt::UserRole).toLongLong()),
                          item->checkState(0) == Qt::Checked});
    }
    // On failure OK stays enabled, so the ticks still count as unsaved.
    if (!GravarPermissoesAcesso(marcas)) return false;
    Botao_Ok->setEnabled(false);
    salvo_ = true;
    accept();
    return true;
}

// Unsaved ticks: ask; Yes saves (the screen closes when saving succeeded, stays otherwise),
// No closes without saving.
bool frm_Cust_Permissoes::podeFechar() {
    // Nothing to ask about when the ticks were saved, already discarded, or never changed.
    if (salvo_ || descartado_ || !Botao_Ok->isEnabled()) return true;
    if (ui().pergunta("As permissões foram alteradas. Deseja gravá-las?", Botoes::SimNao, Resposta::Sim) ==
        Resposta::Sim) {
        Botao_Ok_Click();
        // On success Botao_Ok_Click has already accepted the dialog. Returning false stops the
        // close from going on to reject it, and on failure it keeps the dialog open.
        return false;
    }
    // QDialog::closeEvent calls reject(), which returns here. The flag keeps that second pass from
    // asking again.
    descartado_ = true;
    return true;
}

void frm_Cust_Permissoes::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the dialog on screen.
    if (podeFechar()) QDialog::closeEvent(e);
    else e->ignore();
}

void frm_Cust_Permissoes::reject() {
    // Escape arrives here. Skipping the base call leaves the dialog open.
    if (podeFechar()) QDialog::reject();
}

}  // namespace zelta
