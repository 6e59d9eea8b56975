#include "gui/corrections/frm_ope_alterar_notas.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/registers/frm_listagem_cfop.h"
#include "registers/tabela_cfop.h"

namespace zelta {

namespace {
namespace C = ColunaItem;

bool colunaCST(int c) { return c == C::CstIcms || c == C::CstIpi || c == C::CstPis || c == C::CstCofins; }

// Cell editor: a typed "." becomes "," in the number columns; F4 opens the pickers.
class EditorCelula : public QStyledItemDelegate {
public:
    explicit EditorCelula(frm_Ope_Alterar_Notas* tela) : QStyledItemDelegate(tela), tela_(tela) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& i) const override {
        auto* e = new QLineEdit(pai);
        e->setObjectName(QStringLiteral("editorCelula"));
        const int coluna = i.column();
        if (coluna == C::Cfop) {
            e->setMaxLength(5);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,5}")), e));
        } else if (colunaCST(coluna)) {
            e->setMaxLength(3);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), e));
        } else {
            e->setMaxLength(18);
            QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                if (!t.contains(QLatin1Char('.'))) return;
                const int pos = e->cursorPosition();
                e->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
                e->setCursorPosition(pos);
            });
        }
        e->installEventFilter(tela_);
        e->setProperty("linha", i.row());
        e->setProperty("coluna", coluna);
        return e;
    }

private:
    frm_Ope_Alterar_Notas* tela_;
};

QLineEdit* campo(QWidget* pai, const char* nome, int max, const char* padrao = nullptr) {
    auto* l = new QLineEdit(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setMaxLength(max);
    if (padrao) l->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(padrao)), l));
    return l;
}

const char* const NOMES_TOTAIS[] = {"Valor Total", "Base ICMS",  "Valor ICMS", "Base ICMS ST", "Valor ICMS ST",
                                    "Valor IPI",   "Base PIS",   "Valor PIS",  "Base COFINS",  "Valor COFINS"};
std::vector<Currency> comoLista(const TotaisNota& t) {
    return {t.valor,    t.baseIcm, t.valorIcm,   t.baseIcmSt,  t.valorIcmSt,
            t.valorIpi, t.basePis, t.valorPis,   t.baseCofins, t.valorCofins};
}
}  // namespace

frm_Selecionar_CST::frm_Selecionar_CST(const QString& tributo, const std::string& referencia, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Selecionar_CST"));
    setWindowTitle(QStringLiteral("Lista de CST de ") + tributo);
    const bool csosn = tributo == QStringLiteral("CSOSN");
    auto* texto = new QLabel(QStringLiteral("Escolha a ") + (csosn ? QString() : QStringLiteral("CST de ")) + tributo +
                                 QStringLiteral(" desejada."),
                             this);
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    for (const auto& [codigo, descricao] : ListarCST(banco(), referencia)) {
        auto* item = new QListWidgetItem(qs(codigo + " - " + descricao), Lista);
        item->setData(Qt::UserRole, qs(codigo));
    }
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto escolher = [this] {
        if (auto* i = Lista->currentItem()) {
            escolhido_ = i->data(Qt::UserRole).toString();
            accept();
        }
    };
    connect(botoes, &QDialogButtonBox::accepted, this, escolher);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Lista, &QListWidget::itemDoubleClicked, this, escolher);
    auto* v = new QVBoxLayout(this);
    v->addWidget(texto);
    v->addWidget(Lista, 1);
    v->addWidget(botoes);
    resize(520, 360);
}

frm_Ope_Alterar_Notas::frm_Ope_Alterar_Notas(QWidget* parent)
    : QWidget(parent), editor_(std::make_unique<AlteracaoNotas>(banco(), bancoSped())) {
    setObjectName(QStringLiteral("frm_Ope_Alterar_Notas"));
    setWindowTitle(QStringLiteral("Alteração de Notas"));

    txNumero = campo(this, "txNumero", 18);
    btnBuscar = new QPushButton(QStringLiteral("&Buscar"), this);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    txChaveNFe = campo(this, "txChaveNFe", 44, "[0-9]{0,44}");
    txSerie = campo(this, "txSerie", 5);
    txDataEmissao = campo(this, "txDataEmissao", 10);
    txDataEmissao->setInputMask(QStringLiteral("00/00/0000"));
    txCFOP = campo(this, "txCFOP", 5, "[0-9.]{0,5}");
    txFrete = campo(this, "txFrete", 1);
    txOrigem = campo(this, "txOrigem", 7, "[0-9]{0,7}");
    txDestino = campo(this, "txDestino", 7, "[0-9]{0,7}");
    lbResumo = new QLabel(this);
    lbResumo->setObjectName(QStringLiteral("lbResumo"));
    lbItens = new QLabel(QStringLiteral("Nº de Itens: 0"), this);
    lbItens->setObjectName(QStringLiteral("lbItens"));

    Grid = new QTableWidget(0, C::Total, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    QStringList titulos;
    for (int c = 0; c < C::Total; ++c) titulos << qs(TituloColunaItem(c));
    Grid->setHorizontalHeaderLabels(titulos);
    for (int c = C::Link; c <= C::RateioRetencao; ++c) Grid->setColumnHidden(c, true);
    Grid->setColumnWidth(C::Descricao, 220);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Grid->setItemDelegate(new EditorCelula(this));
    Grid->installEventFilter(this);
    txCFOP->installEventFilter(this);

    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Nº da Nota"), this));
    busca->addWidget(txNumero);
    busca->addWidget(btnBuscar);
    busca->addStretch(1);
    busca->addWidget(btnGravar);

    auto* cab = new QGridLayout;
    const std::pair<const char*, QLineEdit*> campos[] = {
        {"Chave NFe", txChaveNFe}, {"Série", txSerie},         {"Data Emissão", txDataEmissao}, {"CFOP", txCFOP},
        {"Frete", txFrete},        {"Mun. Origem", txOrigem}, {"Mun. Destino", txDestino}};
    int col = 0;
    for (const auto& [rotulo, w] : campos) {
        auto* l = new QLabel(qs(rotulo), this);
        l->setObjectName(w->objectName() + QStringLiteral("_rotulo"));
        cab->addWidget(l, 0, col);
        cab->addWidget(w, 1, col++);
    }
    cab->setColumnStretch(0, 4);

    auto* tot = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto* l = new QLabel(qs(NOMES_TOTAIS[i]), this);
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("txTotal%1").arg(i));
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignRight);
        lbTotais.push_back(l);
        txTotais.push_back(t);
        tot->addWidget(l, (i / 5) * 2, i % 5);
        tot->addWidget(t, (i / 5) * 2 + 1, i % 5);
    }

    auto* v = new QVBoxLayout(this);
    v->addLayout(busca);
    v->addLayout(cab);
    v->addWidget(lbResumo);
    v->addWidget(lbItens);
    v->addWidget(Grid, 1);
    v->addLayout(tot);
    resize(1100, 620);

    connect(txNumero, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Digits only, also when pasted.
        QString d;
        for (QChar ch : t)
            if (ch.isDigit() && ch.unicode() < 128) d += ch;
        if (d != t) {
            txNumero->setText(d);
            return;
        }
        btnBuscar->setEnabled(!d.isEmpty());
    });
    connect(txNumero, &QLineEdit::returnPressed, this, [this] {
        if (btnBuscar->isEnabled()) btnBuscar_Click();
    });
    connect(btnBuscar, &QPushButton::clicked, this, [this] { btnBuscar_Click(); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravar_Click(); });
    for (QLineEdit* w : {txChaveNFe, txSerie, txDataEmissao, txCFOP, txFrete, txOrigem, txDestino})
        connect(w, &QLineEdit::textEdited, this, [this] {
            if (!preenchendo_) editor_->marcarAlterada();
        });
    connect(txCFOP, &QLineEdit::editingFinished, this, [this] {
        if (preenchendo_ || !editor_->carregada() || !txCFOP->isModified()) return;
        txCFOP->setModified(false);
        std::string cfop = ss(txCFOP->text());
        if (editor_->Fun_Valida_CFOP_Notas(cfop)) txCFOP->setText(qs(FormatarCFOP(cfop)));
    });
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (preenchendo_) return;
        criticarCelula(i->row(), i->column());
    });
    limparTela();
}

frm_Ope_Alterar_Notas::~frm_Ope_Alterar_Notas() = default;

void frm_Ope_Alterar_Notas::lerCabecalho() {
    auto& c = editor_->cabecalho();
    c.chave = ss(txChaveNFe->text());
    c.serie = ss(txSerie->text());
    c.dataEmissao = txDataEmissao->text() == QStringLiteral("//") ? "" : ss(txDataEmissao->text());
    c.cfop = ss(txCFOP->text());
    c.frete = ss(txFrete->text());
    c.origem = ss(txOrigem->text());
    c.destino = ss(txDestino->text());
}

bool frm_Ope_Alterar_Notas::btnBuscar_Click() {
    lerCabecalho();
    ui().ocupado(true);
    const bool ok = editor_->Buscar(ss(txNumero->text()));
    ui().ocupado(false);
    if (ok) mostrarNota();
    else if (!editor_->carregada()) limparTela();
    return ok;
}

bool frm_Ope_Alterar_Notas::btnGravar_Click() {
    if (!editor_->carregada()) return false;
    lerCabecalho();
    const bool ok = editor_->Gravar();
    if (ok) limparTela();
    else mostrarItens();   // a value may have been replaced by the computed one
    return ok;
}

bool frm_Ope_Alterar_Notas::criticarCelula(int linha, int coluna) {
    auto& itens = editor_->itens();
    if (linha < 0 || linha >= static_cast<int>(itens.size()) || coluna < 0 || coluna >= C::Total) return false;
    QTableWidgetItem* item = Grid->item(linha, coluna);
    itens[static_cast<size_t>(linha)][static_cast<size_t>(coluna)] = item ? ss(item->text().trimmed()) : "";
    const bool ok = editor_->CriticarCelula(linha, coluna);
    mostrarItens();
    return ok;
}

QString frm_Ope_Alterar_Notas::escolher(int linha, int coluna) {
    if (!editor_->carregada()) return {};
    const NotaAlteracao& n = editor_->nota();
    if (coluna == C::Cfop || linha < 0) {
        // The note's direction and state choose the first digit the picker offers.
        const char* filtro = n.entrada ? (n.importacao ? "3" : n.mesmaUF ? "1" : "2") : (n.mesmaUF ? "5" : "6");
        const QString escolhido = frm_Listagem_CFOP::Escolher(QString::fromLatin1(filtro), this);
        return escolhido.isEmpty() ? QString() : qs(FormatarCFOP(ss(escolhido)));
    }
    if (!colunaCST(coluna)) return {};
    const QString tributo = coluna == C::CstIcms ? (n.csosn ? QStringLiteral("CSOSN") : QStringLiteral("ICMS"))
                            : coluna == C::CstIpi ? QStringLiteral("IPI")
                            : coluna == C::CstPis ? QStringLiteral("PIS")
                                                  : QStringLiteral("COFINS");
    frm_Selecionar_CST d(tributo, editor_->referenciaCST(coluna), this);
    return d.exec() == QDialog::Accepted ? d.codigoEscolhido() : QString();
}

void frm_Ope_Alterar_Notas::abrirEscolha(int linha, int coluna) {
    const QString v = escolher(linha, coluna);
    if (v.isEmpty()) return;
    if (linha < 0) {
        txCFOP->setText(v);
        editor_->marcarAlterada();
    } else if (auto* i = Grid->item(linha, coluna)) {
        i->setText(v);   // itemChanged runs the cell check
    }
}

void frm_Ope_Alterar_Notas::mostrarNota() {
    preenchendo_ = true;
    const auto& c = editor_->cabecalho();
    txChaveNFe->setText(qs(c.chave));
    txSerie->setText(qs(c.serie));
    txDataEmissao->setText(qs(c.dataEmissao));
    txCFOP->setText(qs(c.cfop));
    txFrete->setText(qs(c.frete));
    txOrigem->setText(qs(c.origem));
    txDestino->setText(qs(c.destino));
    const bool transporte = editor_->transporte();
    for (QLineEdit* w : {txOrigem, txDestino}) {
        w->setVisible(transporte);
        if (auto* r = findChild<QLabel*>(w->objectName() + QStringLiteral("_rotulo"))) r->setVisible(transporte);
    }
    QString resumo;
    for (const auto& l : editor_->resumo()) resumo += qs(l) + QStringLiteral("    ");
    lbResumo->setText(resumo.trimmed());
    const auto guardados = comoLista(editor_->nota().totais);
    for (size_t i = 0; i < lbTotais.size(); ++i)
        lbTotais[i]->setText(qs(std::string(NOMES_TOTAIS[i]) + " (" + Fmt_Milhar(guardados[i], 2) + ") "));
    preenchendo_ = false;
    mostrarItens();
    ajustarEstado();
    Grid->setFocus();
}

void frm_Ope_Alterar_Notas::mostrarItens() {
    preenchendo_ = true;
    const auto& itens = editor_->itens();
    Grid->setRowCount(static_cast<int>(itens.size()));
    for (int r = 0; r < static_cast<int>(itens.size()); ++r)
        for (int c = 0; c < C::Total; ++c) {
            const QString texto = qs(itens[static_cast<size_t>(r)][static_cast<size_t>(c)]);
            QTableWidgetItem* i = Grid->item(r, c);
            if (!i) {
                i = new QTableWidgetItem;
                if (ColunaItemBloqueada(c)) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
                if (c >= C::Quantidade && c != C::Cfop && !colunaCST(c))
                    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Grid->setItem(r, c, i);
            }
            if (i->text() != texto) i->setText(texto);
        }
    lbItens->setText(QStringLiteral("Nº de Itens: %1").arg(itens.size()));
    preenchendo_ = false;
    mostrarTotais();
    ajustarEstado();
}

void frm_Ope_Alterar_Notas::mostrarTotais() {
    const auto atuais = comoLista(editor_->totais());
    for (size_t i = 0; i < txTotais.size(); ++i)
        txTotais[i]->setText(editor_->carregada() ? qs(Fmt_Milhar(atuais[i], 2)) : QString());
}

void frm_Ope_Alterar_Notas::limparTela() {
    preenchendo_ = true;
    for (QLineEdit* w : findChildren<QLineEdit*>())
        if (w->objectName().startsWith(QStringLiteral("tx"), Qt::CaseInsensitive)) w->clear();
    Grid->setRowCount(0);
    lbResumo->clear();
    lbItens->setText(QStringLiteral("Nº de Itens: 0"));
    for (size_t i = 0; i < lbTotais.size(); ++i) lbTotais[i]->setText(qs(NOMES_TOTAIS[i]));
    for (QLineEdit* w : {txOrigem, txDestino}) {
        w->setVisible(false);
        if (auto* r = findChild<QLabel*>(w->objectName() + QStringLiteral("_rotulo"))) r->setVisible(false);
    }
    if (editor_->carregada()) editor_->Limpar();
    preenchendo_ = false;
    ajustarEstado();
}

void frm_Ope_Alterar_Notas::ajustarEstado() {
    const bool carregada = editor_->carregada();
    btnBuscar->setEnabled(!txNumero->text().isEmpty());
    btnGravar->setEnabled(carregada);
    Grid->setEnabled(carregada);
    for (QLineEdit* w : {txChaveNFe, txSerie, txDataEmissao, txCFOP, txFrete, txOrigem, txDestino})
        w->setEnabled(carregada);
}

void frm_Ope_Alterar_Notas::closeEvent(QCloseEvent* e) {
    if (editor_->carregada() && editor_->alterada() &&
        ui().pergunta("A nota atual foi alterada. Deseja gravá-la?", Botoes::SimNao, Resposta::Sim) == Resposta::Sim &&
        !btnGravar_Click()) {
        e->ignore();   // the check failed or the save did not happen: stay open
        return;
    }
    e->accept();
}

bool frm_Ope_Alterar_Notas::eventFilter(QObject* alvo, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_F4) {
        if (alvo == txCFOP) {
            abrirEscolha(-1, C::Cfop);
            return true;
        }
        if (auto* ed = qobject_cast<QLineEdit*>(alvo); ed && alvo->property("linha").isValid()) {
            // In an open cell editor the pick replaces its text and closing it runs the check.
            const QString v = escolher(alvo->property("linha").toInt(), alvo->property("coluna").toInt());
            if (!v.isEmpty()) {
                ed->setText(v);
                Grid->setFocus();
            }
            return true;
        }
        if (alvo == Grid) {
            abrirEscolha(Grid->currentRow(), Grid->currentColumn());
            return true;
        }
    }
    return QWidget::eventFilter(alvo, e);
}

}  // namespace zelta
