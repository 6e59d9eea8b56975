#include "gui/registers/frm_cad_cfop_credito.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <set>

#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "registers/tabela_cfop.h"

namespace zelta {

frm_Cad_Cfop_Credito::frm_Cad_Cfop_Credito(QWidget* parent)
    : frm_Cad_Cfop_Credito(std::make_unique<CadastroCfopCredito>(bancoSped()), parent) {}

frm_Cad_Cfop_Credito::frm_Cad_Cfop_Credito(std::unique_ptr<CadastroCfopCredito> r, QWidget* parent)
    : TelaCadastro(*r, false, parent), registro_(std::move(r)) {
    setObjectName(QStringLiteral("frm_Cad_Cfop_Credito"));
    setWindowTitle(QStringLiteral("CFOPs de crédito"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* corpo = new QWidget(this);
    cbNatureza = new QComboBox(corpo);
    cbNatureza->setObjectName(QStringLiteral("cbNatureza"));
    cbNatureza->setProperty("campoDados", QStringLiteral("COD_OPER_GER_CRED"));
    for (const auto& n : CadastroCfopCredito::Naturezas()) cbNatureza->addItem(qs(n.first + " - " + n.second), qs(n.first));
    cbNatureza->setCurrentIndex(-1);
    txtProcurar = new QLineEdit(corpo);
    txtProcurar->setObjectName(QStringLiteral("txtProcurar"));
    txtProcurar->setPlaceholderText(QStringLiteral("Procurar CFOP"));
    lstCfops = new QListWidget(corpo);   // not bound: the ticks make the stored list
    lstCfops->setObjectName(QStringLiteral("lstCfops"));
    const TabelaCFOP& tabela = TabelaCFOP::instancia();
    for (const auto& c : registro_->CfopsEntrada()) {
        const LinhaCFOP* l = tabela.buscar(c);
        auto* item = new QListWidgetItem(qs(FormatarCFOP(c) + " - " + (l ? l->descricao : std::string())), lstCfops);
        item->setData(Qt::UserRole, qs(c));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* v = new QVBoxLayout(corpo);
    v->addWidget(new QLabel(QStringLiteral("Natureza da base de cálculo do crédito"), corpo));
    v->addWidget(cbNatureza);
    v->addWidget(new QLabel(QStringLiteral("CFOPs de entrada que geram crédito"), corpo));
    v->addWidget(txtProcurar);
    v->addWidget(lstCfops, 1);
    connect(txtProcurar, &QLineEdit::textChanged, this, [this](const QString& t) {
        for (int i = 0; i < lstCfops->count(); ++i)
            lstCfops->item(i)->setHidden(!t.isEmpty() && !lstCfops->item(i)->text().contains(t, Qt::CaseInsensitive));
    });
    connect(lstCfops, &QListWidget::itemChanged, this, [this] {
        if (carregando_) return;
        std::vector<std::string> marcados;
        for (int i = 0; i < lstCfops->count(); ++i)
            if (lstCfops->item(i)->checkState() == Qt::Checked)
                marcados.push_back(ss(lstCfops->item(i)->data(Qt::UserRole).toString()));
        cadastro_.definir("CFOP", CadastroCfopCredito::JuntarCfops(marcados));
        mostrarRegistro();
    });
    montar(corpo);
    resize(560, 480);
}

void frm_Cad_Cfop_Credito::aoMostrar() {
    const auto lista = CadastroCfopCredito::SepararCfops(cadastro_.valor("CFOP"));
    const std::set<std::string> marcados(lista.begin(), lista.end());
    for (int i = 0; i < lstCfops->count(); ++i) {
        QListWidgetItem* item = lstCfops->item(i);
        item->setCheckState(marcados.count(ss(item->data(Qt::UserRole).toString())) ? Qt::Checked : Qt::Unchecked);
    }
}

}  // namespace zelta
