#include "gui/corrections/frm_ope_alterar_chv_nfe.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/formato.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"

namespace zelta {

namespace {
constexpr int px(int twips) { return twips / 15; }

// The key cell takes digits only, up to 44; Enter saves the row.
class EditorChave : public QStyledItemDelegate {
public:
    explicit EditorChave(frm_Ope_Alterar_Chv_NFE* tela) : QStyledItemDelegate(tela), tela_(tela) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(pai);
        e->setObjectName(QStringLiteral("editorChave"));
        e->setMaxLength(44);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,44}")), e));
        QObject::connect(e, &QLineEdit::returnPressed, tela_, [t = tela_] {
            QTimer::singleShot(0, t, [t] { t->Sub_Atualiza_Nota(); });
        });
        return e;
    }

private:
    frm_Ope_Alterar_Chv_NFE* tela_;
};
}  // namespace

frm_Ope_Alterar_Chv_NFE::frm_Ope_Alterar_Chv_NFE(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_Ope_Alterar_Chv_NFE"));
    setWindowTitle(QStringLiteral("Alterar Chave NFe"));
    const Data hoje = Data::hoje();
    DataIni = CampoData(this, "DataIni", hoje.primeiroDiaDoMes());
    Datafim = CampoData(this, "Datafim", hoje.ultimoDiaDoMes());
    QuickData = new DataInicialWidget(this);
    txProduto = new QLineEdit(this);
    txProduto->setObjectName(QStringLiteral("txProduto"));
    txProduto->setMaxLength(20);
    btnBuscar = new QPushButton(QStringLiteral("&Buscar"), this);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    Grid = new QTableWidget(0, 7, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Link"), QStringLiteral("Data"), QStringLiteral("Nº Nota"),
                                     QStringLiteral("Valor"), QStringLiteral("Fornecedor"), QStringLiteral("CNPJ"),
                                     QStringLiteral("Chave NFe")});
    Grid->setColumnHidden(LINK, true);
    Grid->setColumnHidden(CNPJ, true);
    const int larguras[] = {0, 1000, 1200, 1200, 3500, 0, 4260};
    for (int c = 0; c < 7; ++c)
        if (larguras[c]) Grid->setColumnWidth(c, px(larguras[c]));
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Grid->setItemDelegateForColumn(CHAVE, new EditorChave(this));
    Grid->installEventFilter(this);
    InstalarMenuAjusteColunas(Grid);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Período de"), this));
    filtro->addWidget(DataIni);
    filtro->addWidget(new QLabel(QStringLiteral("até"), this));
    filtro->addWidget(Datafim);
    filtro->addWidget(QuickData);
    filtro->addSpacing(12);
    filtro->addWidget(new QLabel(QStringLiteral("Produto"), this));
    filtro->addWidget(txProduto);
    filtro->addWidget(btnBuscar);
    filtro->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(px(135), 8, px(135), 8);
    v->addLayout(filtro);
    v->addWidget(Grid, 1);
    setMinimumSize(px(12015) - 20, px(5760) - 40);
    resize(px(12015), px(5760));

    connect(QuickData, &DataInicialWidget::clicado, this, [this] {
        if (QuickData->Resultado.isEmpty()) return;
        DataIni->setText(QuickData->Resultado);
        Datafim->setText(qs(Data::hoje().ddmmyyyy_barras()));
        btnBuscar->click();
    });
    connect(btnBuscar, &QPushButton::clicked, this, [this] { btnBuscar_Click(); });
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (carregando_ || i->column() != CHAVE || i->row() >= static_cast<int>(alteradas_.size())) return;
        alteradas_[i->row()] = true;
    });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (carregando_ || voltando_ || anterior < 0 || linha == anterior) return;
        if (sairDaLinha(anterior)) return;
        // The row cannot be left: back to it.
        voltando_ = true;
        Grid->setCurrentCell(anterior, CHAVE);
        voltando_ = false;
        Grid->setFocus();
    });
}

bool frm_Ope_Alterar_Chv_NFE::btnBuscar_Click() {
    const std::string campo = ConferirPeriodo(ss(DataIni->text()), ss(Datafim->text()));
    if (!campo.empty()) {
        (campo == "DataIni" ? DataIni : Datafim)->setFocus();
        return false;
    }
    carregando_ = true;
    Grid->setRowCount(0);
    alteradas_.clear();
    ui().ocupado(true);
    const bool ok = Fun_Carrega_Grid(banco(), *Data::analisar(ss(DataIni->text())), *Data::analisar(ss(Datafim->text())),
                                     ss(txProduto->text()), notas_);
    ui().ocupado(false);
    if (!ok) {
        notas_.clear();
        carregando_ = false;
        ui().mensagem("Não foi possível carregar as notas!", Icone::Erro);
        return false;
    }
    Grid->setRowCount(static_cast<int>(notas_.size()));
    alteradas_.assign(notas_.size(), false);
    for (int r = 0; r < static_cast<int>(notas_.size()); ++r) {
        const NotaChaveNFe& n = notas_[r];
        const QString textos[] = {QString::number(n.link), qs(n.data.ddmmyyyy_barras()), QString::number(n.numero),
                                  qs(Fmt_Milhar(n.valor)), qs(n.fornecedor), qs(n.cnpj), qs(n.chave)};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(textos[c]);
            if (c != CHAVE) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == VALOR) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, c, item);
        }
    }
    Grid->setCurrentCell(0, CHAVE);
    carregando_ = false;
    return true;
}

void frm_Ope_Alterar_Chv_NFE::Sub_Atualiza_Nota() {
    const int r = Grid->currentRow();
    if (r < 0 || r >= static_cast<int>(notas_.size())) return;
    const std::string chave = ss(Grid->item(r, CHAVE)->text().trimmed());
    const ResultadoAtualizacao res = zelta::Sub_Atualiza_Nota(banco(), notas_[r], chave);
    if (res == ResultadoAtualizacao::Gravada || res == ResultadoAtualizacao::Limpa) alteradas_[r] = false;
}

bool frm_Ope_Alterar_Chv_NFE::sairDaLinha(int linha) {
    if (linha < 0 || linha >= static_cast<int>(notas_.size())) return true;
    const std::string chave = ss(Grid->item(linha, CHAVE)->text().trimmed());
    const bool ok = PodeSairDaLinha(banco(), notas_[linha], chave, alteradas_[linha]);
    if (ok && notas_[linha].chave == chave) alteradas_[linha] = false;
    return ok;
}

bool frm_Ope_Alterar_Chv_NFE::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == Grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && Grid->currentColumn() == CHAVE) {
            // The grid sees the key only when no cell editor is open.
            Sub_Atualiza_Nota();
            return true;
        }
    }
    return QWidget::eventFilter(alvo, e);
}

}  // namespace zelta
