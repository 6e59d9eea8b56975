#include "gui/registers/tela_cadastro.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/base/qt_interacao.h"

namespace zelta {

QString ColunaDoCampo(const QWidget* w) {
    if (!w) return {};
    QString nome = w->objectName().toUpper();
    if (!nome.startsWith(QLatin1String("TX")) && !nome.startsWith(QLatin1String("CB")) &&
        !nome.startsWith(QLatin1String("CK")))
        return {};
    return w->property("campoDados").toString();
}

QString TextoDoCampo(const QWidget* w) {
    if (auto* l = qobject_cast<const QLineEdit*>(w)) return l->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        if (c->currentIndex() >= 0 && c->currentData().isValid() && c->currentText() == c->itemText(c->currentIndex()))
            return c->currentData().toString();
        return c->currentText();
    }
    if (auto* k = qobject_cast<const QCheckBox*>(w)) return k->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
    return {};
}

void DefinirTextoDoCampo(QWidget* w, const QString& texto) {
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        l->setText(texto);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        int i = c->findData(texto);
        if (i < 0) i = c->findText(texto);
        c->setCurrentIndex(i);
        if (i < 0 && c->isEditable()) c->setEditText(texto);
    } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
        k->setChecked(texto == QLatin1String("-1") || texto == QLatin1String("1") ||
                      texto.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    }
}

TelaCadastro::TelaCadastro(Cadastro& cadastro, bool comListar, QWidget* parent)
    : QWidget(parent), cadastro_(cadastro), comListar_(comListar) {
    barraComandos = new QToolBar(this);
    barraComandos->setObjectName(QStringLiteral("CommandBars"));
    barraComandos->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct C { int id; const char* texto; const char* dica; };
    const C comandos[] = {{NOVO, "&Novo", "Cria Novo Registro"},
                          {CANCELAR, "&Cancelar", "Cancela Operação Corrente"},
                          {GRAVAR, "&Gravar", "Grava Edição/Inserção de Registro"},
                          {DELETAR, "&Deletar", "Deleta Registro Corrente"},
                          {LISTAR, "&Listar", "Listagem do Cadastro"}};
    for (const C& c : comandos) {
        if (c.id == LISTAR && !comListar_) continue;
        QAction* a = barraComandos->addAction(QString::fromUtf8(c.texto));
        a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
        a->setToolTip(QString::fromUtf8(c.dica));
        a->setData(c.id);
        connect(a, &QAction::triggered, this, [this, id = c.id] { Executar_Comando(id); });
    }
    Barra = new QScrollBar(Qt::Horizontal, this);
    Barra->setObjectName(QStringLiteral("Barra"));
    Mostrador = new QLabel(this);
    Mostrador->setObjectName(QStringLiteral("Mostrador"));
    Mostrador->setFrameShape(QFrame::Panel);
    Mostrador->setFrameShadow(QFrame::Sunken);
    Mostrador->setMinimumWidth(130);
    connect(Barra, &QScrollBar::valueChanged, this, [this](int v) {
        if (carregando_) return;
        if (cadastro_.IrPara(v)) {
            mostrarRegistro();
        } else {
            carregando_ = true;
            Barra->setValue(static_cast<int>(std::max(0L, cadastro_.posicao())));
            carregando_ = false;
            focarFalha();
        }
    });
}

QAction* TelaCadastro::acao(int id) const {
    for (QAction* a : barraComandos->actions())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

void TelaCadastro::montar(QWidget* corpo) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 0, 4, 4);
    v->addWidget(barraComandos);
    v->addWidget(corpo, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(Barra, 1);
    rodape->addWidget(Mostrador);
    v->addLayout(rodape);
    vincular();
}

void TelaCadastro::vincular() {
    vinculados_.clear();
    for (QWidget* w : findChildren<QWidget*>()) {
        if (ColunaDoCampo(w).isEmpty()) continue;
        vinculados_ << w;
        if (auto* l = qobject_cast<QLineEdit*>(w)) {
            connect(l, &QLineEdit::textChanged, this, [this, w] { controlesParaRegistro(w); });
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            connect(c, &QComboBox::currentIndexChanged, this, [this, w] { controlesParaRegistro(w); });
            connect(c, &QComboBox::editTextChanged, this, [this, w] { controlesParaRegistro(w); });
        } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
            connect(k, &QCheckBox::toggled, this, [this, w] { controlesParaRegistro(w); });
        }
    }
    for (QLineEdit* l : findChildren<QLineEdit*>()) l->installEventFilter(this);
    for (QComboBox* c : findChildren<QComboBox*>())
        if (c->lineEdit()) c->lineEdit()->installEventFilter(this);
}

void TelaCadastro::controlesParaRegistro(QWidget* w) {
    if (carregando_) return;
    cadastro_.definir(ss(ColunaDoCampo(w)), ss(TextoDoCampo(w)));
    habilitarComandos();
}

bool TelaCadastro::aoAbrir() {
    if (!cadastro_.Abrir()) return false;
    mostrarRegistro();
    if (cadastro_.emInclusao() && !vinculados_.isEmpty()) vinculados_.first()->setFocus();
    return true;
}

void TelaCadastro::mostrarRegistro() {
    carregando_ = true;
    for (QWidget* w : vinculados_) DefinirTextoDoCampo(w, qs(cadastro_.valor(ss(ColunaDoCampo(w)))));
    aoMostrar();
    Barra->setRange(0, std::max(0, static_cast<int>(cadastro_.quantidade()) - 1));
    if (!cadastro_.emInclusao()) Barra->setValue(static_cast<int>(cadastro_.posicao()));
    carregando_ = false;
    Mostrador->setText(qs(cadastro_.Mostrador()));
    habilitarComandos();
}

void TelaCadastro::habilitarComandos() {
    const bool inclusao = cadastro_.emInclusao();
    if (QAction* a = acao(NOVO)) a->setEnabled(!inclusao);
    if (QAction* a = acao(DELETAR)) a->setEnabled(!inclusao);
    if (QAction* a = acao(LISTAR)) a->setEnabled(!inclusao);
    if (QAction* a = acao(GRAVAR)) a->setEnabled(inclusao || cadastro_.alterado());
    Barra->setEnabled(!inclusao && cadastro_.quantidade() > 0);
}

QWidget* TelaCadastro::campo(const QString& nomeOuColuna) const {
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().compare(nomeOuColuna, Qt::CaseInsensitive) == 0) return w;
    for (QWidget* w : vinculados_)
        if (ColunaDoCampo(w).compare(nomeOuColuna, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

void TelaCadastro::focarFalha() {
    if (QWidget* w = campo(qs(cadastro_.campoFoco()))) {
        w->setFocus();
        if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
    }
}

void TelaCadastro::Executar_Comando(int id) {
    switch (id) {
        case NOVO:
            if (!cadastro_.Novo()) {
                focarFalha();
                return;
            }
            mostrarRegistro();
            if (!vinculados_.isEmpty()) vinculados_.first()->setFocus();
            break;
        case CANCELAR:
            cadastro_.Cancelar();
            mostrarRegistro();
            break;
        case GRAVAR:
            if (!cadastro_.Gravar()) {
                focarFalha();
                habilitarComandos();
                return;
            }
            mostrarRegistro();
            break;
        case DELETAR:
            // The last row gone, the screen goes on with a new one.
            if (!cadastro_.Deletar()) return;
            mostrarRegistro();
            break;
        case LISTAR: {
            if (!cadastro_.SairDoRegistro()) {
                focarFalha();
                return;
            }
            long pos = Listar();
            if (pos >= 0 && cadastro_.IrPara(pos)) mostrarRegistro();
            break;
        }
        default: return;
    }
    aposComando(id);
}

void TelaCadastro::closeEvent(QCloseEvent* e) {
    if (!cadastro_.SairDoRegistro()) {
        focarFalha();
        e->ignore();
        return;
    }
    e->accept();
}

bool TelaCadastro::eventFilter(QObject* alvo, QEvent* e) {
    if (e->type() == QEvent::KeyPress && !recusados_.isEmpty()) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (t.size() == 1 && recusados_.contains(t[0])) return true;
    }
    return QWidget::eventFilter(alvo, e);
}

QLineEdit* CampoTexto(QWidget* pai, const char* nome, const char* coluna, int maximo) {
    auto* l = new QLineEdit(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setProperty("campoDados", QString::fromLatin1(coluna));
    if (maximo > 0) l->setMaxLength(maximo);
    return l;
}

QComboBox* CampoLista(QWidget* pai, const char* nome, const char* coluna,
                      const std::vector<std::pair<std::string, std::string>>& itens) {
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->setProperty("campoDados", QString::fromLatin1(coluna));
    for (const auto& i : itens)
        c->addItem(QString::fromUtf8(i.second.c_str()), QString::fromUtf8(i.first.c_str()));
    c->setCurrentIndex(-1);
    return c;
}

}  // namespace zelta
