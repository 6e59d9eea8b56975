#include "gui/controls/controles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStylePainter>
#include <QTableView>
#include <QToolButton>

#include "base/data.h"
#include "base/formato.h"
#include "base/sessao.h"
#include "config/config_base.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

// ---------------------------------------------------------------- units

ComboCheckUNWidget::ComboCheckUNWidget(QWidget* parent) : QComboBox(parent), modelo_(new QStandardItemModel(this)) {
    setModel(modelo_);
    setMinimumWidth(1000 / 15);
    view()->viewport()->installEventFilter(this);
}

void ComboCheckUNWidget::pCarregaCboUnidadeNegocio(int tipo, bool semTodas, bool propriaUN) {
    ui().ocupado(true);
    configBASE& cfg = cfgBASE();
    regras_.pCarregaCboUnidadeNegocio(banco(), permissoes(), sessao().usuario.codigo, tipo, semTodas, propriaUN,
                                      cfg.MinhaUN, cfg.MinhaUNPadrao);
    ui().ocupado(false);
    atualizar();
}

void ComboCheckUNWidget::MarcarUNInicial() {
    regras_.MarcarUNInicial();
    atualizar();
    emit mudou();
}

QString ComboCheckUNWidget::UNsMarcadas() const { return qs(regras_.UNsMarcadas()); }

void ComboCheckUNWidget::definirUNsMarcadas(const QString& codigos) {
    regras_.definirUNsMarcadas(ss(codigos));
    atualizar();
    emit mudou();
}

void ComboCheckUNWidget::marcar(int p, bool marcado) {
    regras_.Marcar(p, marcado);
    atualizar();
    emit mudou();
}

void ComboCheckUNWidget::atualizar() {
    atualizando_ = true;
    modelo_->clear();
    for (const auto& e : regras_.entradas()) {
        auto* item = new QStandardItem(qs(e.texto));
        item->setData(static_cast<qlonglong>(e.codigo), Qt::UserRole);
        if (regras_.MultiplaSelecao) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(e.marcada ? Qt::Checked : Qt::Unchecked);
        }
        modelo_->appendRow(item);
    }
    setEnabled(regras_.Enabled());
    setToolTip(qs(regras_.Text()));
    setMaxVisibleItems(std::max(1, ItensNaLista));
    atualizando_ = false;
    update();
}

void ComboCheckUNWidget::showPopup() {
    QComboBox::showPopup();
    if (!ListaParaBaixo) {
        // The list opens above the box.
        if (QWidget* popup = view()->parentWidget()) {
            QPoint acima = mapToGlobal(QPoint(0, 0)) - QPoint(0, popup->height());
            if (acima.y() >= 0) popup->move(acima);
        }
    }
}

bool ComboCheckUNWidget::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const QModelIndex i = view()->indexAt(static_cast<QMouseEvent*>(e)->pos());
        if (i.isValid()) {
            if (regras_.MultiplaSelecao) {
                // The list stays open while units are ticked.
                marcar(i.row(), !regras_.entradas()[i.row()].marcada);
                return true;
            }
            marcar(i.row(), true);
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(alvo, e);
}

void ComboCheckUNWidget::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox o;
    initStyleOption(&o);
    o.currentText = qs(regras_.Text());
    o.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    p.drawControl(QStyle::CE_ComboBoxLabel, o);
}

void ComboCheckUNWidget::colorir(bool foco) {
    setStyleSheet(foco ? QStringLiteral("QComboBox { color: white; background-color: rgb(51, 94, 168); }") : QString());
}

void ComboCheckUNWidget::focusInEvent(QFocusEvent* e) {
    colorir(true);
    QComboBox::focusInEvent(e);
}

void ComboCheckUNWidget::focusOutEvent(QFocusEvent* e) {
    colorir(false);
    QComboBox::focusOutEvent(e);
}

// ---------------------------------------------------------------- quick dates

DataInicialWidget::DataInicialWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuickData"));
    btnHoje = new QToolButton(this);
    btnHoje->setObjectName(QStringLiteral("btnHoje"));
    btnHoje->setText(QStringLiteral("H"));
    btnHoje->setToolTip(QStringLiteral("Hoje"));
    btn30Dias = new QToolButton(this);
    btn30Dias->setObjectName(QStringLiteral("btn30Dias"));
    btn30Dias->setText(QStringLiteral("30"));
    btn30Dias->setToolTip(QStringLiteral("Últimos 30 dias"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    h->addWidget(btnHoje);
    h->addWidget(btn30Dias);
    connect(btnHoje, &QToolButton::clicked, this, [this] {
        Resultado = qs(DataRapidaHoje(Data::hoje()));
        emit clicado();
    });
    connect(btn30Dias, &QToolButton::clicked, this, [this] {
        Resultado = qs(DataRapida30Dias(Data::hoje()));
        emit clicado();
    });
}

void DataInicialWidget::mousePressEvent(QMouseEvent* e) {
    Resultado.clear();
    emit clicado();
    QWidget::mousePressEvent(e);
}

void DataInicialWidget::changeEvent(QEvent* e) {
    // Disabled, both buttons show grey by the style's own disabled look.
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------- product filter

namespace {
QComboBox* caixa(QWidget* pai, const char* nome) {
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}
}  // namespace

CbSelecaoWidget::CbSelecaoWidget(ListasSelecao listas, QWidget* parent)
    : QWidget(parent), regras_(std::move(listas)), opcoes_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("CbSelecao"));
    const ListasSelecao& l = regras_.listas();
    cbGrupo = caixa(this, "cbGrupo");
    for (const auto& g : l.grupos) cbGrupo->addItem(qs(g));
    cbSubgrupo = caixa(this, "cbSubgrupo");
    for (const auto& s : l.subgrupos) cbSubgrupo->addItem(qs(s));
    cbCategoria = caixa(this, "cbCategoria");
    for (const auto& c : l.categorias) cbCategoria->addItem(qs(c.nome), qs(c.codigo));
    cbFornecedor = caixa(this, "cbFornecedor");
    for (const auto& f : l.fornecedores) cbFornecedor->addItem(qs(f.nome), static_cast<qlonglong>(f.codigo));
    cbAplicacao = caixa(this, "cbAplicacao");
    cbAplicacao->setEditable(true);
    cbAplicacao->addItem(QString());
    for (const auto& a : l.aplicacoes) cbAplicacao->addItem(qs(a));
    cbFamilia = caixa(this, "cbFamilia");
    cbFamilia->setEditable(true);
    cbFamilia->addItem(QString());
    for (const auto& f : l.familias) cbFamilia->addItem(qs(f));

    auto* radios = new QHBoxLayout;
    const char* nomes[] = {"Geral", "Grupo", "Subgrupo", "Categoria"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(nomes[i]), this);
        r->setObjectName(QStringLiteral("opt%1").arg(QString::fromUtf8(nomes[i])));
        r->setEnabled(regras_.opcaoHabilitada(i));
        opcoes_->addButton(r, i);
        radios->addWidget(r);
    }
    opcoes_->button(0)->setChecked(true);
    auto* f = new QFormLayout(this);
    f->addRow(radios);
    f->addRow(QStringLiteral("Grupo"), cbGrupo);
    f->addRow(QStringLiteral("Subgrupo"), cbSubgrupo);
    f->addRow(QStringLiteral("Categoria"), cbCategoria);
    f->addRow(QStringLiteral("Fornecedor"), cbFornecedor);
    f->addRow(qs(cfgBASE().DescricaoAplicacao), cbAplicacao);
    f->addRow(QStringLiteral("Família"), cbFamilia);

    connect(opcoes_, &QButtonGroup::idClicked, this, [this](int id) {
        regras_.escolherOpcao(id);
        mostrar();
        emit mudou();
    });
    connect(cbGrupo, &QComboBox::activated, this, [this](int i) {
        regras_.escolherGrupo(i);
        mostrar();
    });
    connect(cbSubgrupo, &QComboBox::activated, this, [this](int i) {
        regras_.escolherSubgrupo(i);
        mostrar();
    });
    connect(cbCategoria, &QComboBox::activated, this, [this](int i) {
        regras_.escolherCategoria(i);
        mostrar();
    });
    connect(cbFornecedor, &QComboBox::activated, this, [this](int i) {
        regras_.escolherFornecedor(i);
        emit mudou();
    });
    mostrar();
}

void CbSelecaoWidget::mostrar() {
    if (mostrando_) return;
    mostrando_ = true;
    cbGrupo->setEnabled(regras_.Opcao == CbSelecao::Grupo);
    cbSubgrupo->setEnabled(regras_.Opcao == CbSelecao::Subgrupo);
    cbCategoria->setEnabled(regras_.Opcao == CbSelecao::Categoria);
    cbGrupo->setCurrentIndex(regras_.grupo);
    cbSubgrupo->setCurrentIndex(regras_.subgrupo);
    cbCategoria->setCurrentIndex(regras_.categoria);
    cbFornecedor->setCurrentIndex(regras_.fornecedor);
    mostrando_ = false;
}

QString CbSelecaoWidget::Aplicacao() const { return cbAplicacao->currentText().trimmed(); }
QString CbSelecaoWidget::Familia() const { return cbFamilia->currentText().trimmed(); }

// ---------------------------------------------------------------- checks and grids

bool SelecaoTemAspas(QWidget* tela, const CbSelecaoWidget* filtro) {
    std::vector<std::string> textos;
    for (QLineEdit* l : tela->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(l->parentWidget())) textos.push_back(ss(l->text()));
    if (filtro) textos.push_back(ss(filtro->Aplicacao()));
    return SelecaoComAspas(textos);
}

namespace {
QString textoCelula(const QModelIndex& i) {
    QString t = i.data(Qt::DisplayRole).toString();
    const QVariant alinhamento = i.data(Qt::TextAlignmentRole);
    if (alinhamento.isValid() && (alinhamento.toInt() & Qt::AlignRight)) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok) t = qs(v == static_cast<long long>(v) ? Fmt_Milhar(Currency::deInteiro(static_cast<long long>(v)), 0)
                                                       : Fmt_Decimal(v, 3));
    }
    return t;
}
}  // namespace

void AjustarColunas(QTableView* grade, int coluna) {
    QAbstractItemModel* m = grade->model();
    if (!m) return;
    QWidget* tela = grade->window();
    const QString titulo = tela->windowTitle();
    const QString legenda = coluna >= 0 ? m->headerData(coluna, Qt::Horizontal).toString() : QString();
    tela->setWindowTitle(titulo + (coluna < 0 ? QStringLiteral(" - Ajustando tamanho das colunas ...")
                                              : QStringLiteral(" - Ajustando tamanho da coluna <%1> ...").arg(legenda)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grade->clearSelection();
    grade->scrollToTop();
    const QFontMetrics fm(grade->font());
    for (int c = 0; c < m->columnCount(); ++c) {
        if ((coluna >= 0 && c != coluna) || grade->isColumnHidden(c)) continue;
        int largura = fm.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 1;
        for (int r = 0; r < m->rowCount(); ++r)
            largura = std::max(largura, fm.horizontalAdvance(textoCelula(m->index(r, c))));
        grade->setColumnWidth(c, largura + 120 / 15);
    }
    QApplication::restoreOverrideCursor();
    tela->setWindowTitle(titulo);
}

void InstalarMenuAjusteColunas(QTableView* grade) {
    grade->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grade, &QWidget::customContextMenuRequested, grade, [grade](const QPoint& p) {
        QMenu menu(grade);
        menu.addAction(QStringLiteral("Ajustar todas colunas"), grade, [grade] { AjustarColunas(grade, -1); });
        const int c = grade->columnAt(p.x());
        if (c >= 0 && grade->model()) {
            const QString legenda = grade->model()->headerData(c, Qt::Horizontal).toString();
            menu.addAction(QStringLiteral("Ajustar coluna <%1>").arg(legenda), grade, [grade, c] { AjustarColunas(grade, c); });
        }
        menu.exec(grade->viewport()->mapToGlobal(p));
    });
}

QLineEdit* CampoData(QWidget* pai, const char* nome, const Data& d) {
    auto* l = new QLineEdit(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setInputMask(QStringLiteral("00/00/0000"));
    l->setText(QString::fromStdString(d.ddmmyyyy_barras()));
    l->setMaximumWidth(100);
    return l;
}

}  // namespace zelta
