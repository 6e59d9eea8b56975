#include "gui/efd/dlg_pendencias.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/interacao.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

namespace {

QTreeWidget* novaArvore(QWidget* pai) {
    auto* t = new QTreeWidget(pai);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setUniformRowHeights(true);
    t->header()->setStretchLastSection(true);
    return t;
}

// One tab per report: its sections (with counts) and their item lines; the file's path
// under it, with a button for the text viewer.
QWidget* abaRelatorio(const RelatorioLido& r, const QString& vazio, QWidget* pai) {
    auto* w = new QWidget(pai);
    auto* v = new QVBoxLayout(w);
    auto* arvore = novaArvore(w);
    arvore->setObjectName(QStringLiteral("arvore"));
    for (const SecaoRelatorio& s : r.secoes) {
        auto* topo = new QTreeWidgetItem(arvore, {QStringLiteral("%1 (%2)").arg(qs(s.titulo)).arg(s.itens.size())});
        for (const std::string& i : s.itens) new QTreeWidgetItem(topo, {qs(i).trimmed()});
    }
    if (r.secoes.empty()) new QTreeWidgetItem(arvore, {vazio});
    if (arvore->topLevelItemCount() == 1) arvore->expandAll();
    v->addWidget(arvore, 1);
    auto* linha = new QHBoxLayout;
    auto* rotulo = new QLabel(r.existe ? qs(r.caminho) : QString(), w);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rotulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linha->addWidget(rotulo, 1);
    if (r.existe) {
        auto* abrir = new QPushButton(QStringLiteral("Abrir no &editor"), w);
        const std::string caminho = r.caminho;
        QObject::connect(abrir, &QPushButton::clicked, w, [caminho] { ui().abrirArquivo(caminho); });
        linha->addWidget(abrir);
    }
    v->addLayout(linha);
    return w;
}

}  // namespace

dlg_Pendencias::dlg_Pendencias(const ResumoGeracao& x, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_Pendencias"));
    setWindowTitle(QStringLiteral("Pendências da Geração"));
    abas = new QTabWidget(this);

    abas->addTab(abaRelatorio(x.validacao, QStringLiteral("Nenhuma pendência nas verificações."), this),
                 QStringLiteral("&Verificações (%1)").arg(x.validacao.totalItens()));
    abas->addTab(abaRelatorio(x.nfePendentes, QStringLiteral("Nenhuma NF-e deixada de fora do arquivo."), this),
                 QStringLiteral("&NF-e (%1)").arg(x.nfePendentesQtd));
    abas->addTab(abaRelatorio(x.produtosPendentes, QStringLiteral("Nenhum produto com pendências."), this),
                 QStringLiteral("&Produtos (%1)").arg(x.produtosPendentes.totalItens()));
    RelatorioLido arquivo;
    if (!x.problemasArquivo.empty()) arquivo.secoes.push_back({"LEIAUTE DO ARQUIVO", x.problemasArquivo});
    abas->addTab(abaRelatorio(arquivo, QStringLiteral("O arquivo passou na conferência do leiaute."), this),
                 QStringLiteral("&Arquivo (%1)").arg(x.problemasArquivo.size()));

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fechar"));
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(abas, 1);
    v->addWidget(botoes);
    resize(760, 440);
}

QTreeWidget* dlg_Pendencias::arvore(int aba) const {
    QWidget* w = abas->widget(aba);
    return w ? w->findChild<QTreeWidget*>(QStringLiteral("arvore")) : nullptr;
}

}  // namespace zelta
