#include "gui/app/principal_faixa.h"

#include <QAction>
#include <QKeySequence>
#include <algorithm>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/janela_principal.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

namespace {

// Each command's picture: a tile in its group's colour with a short mark, drawn here so the
// ribbon needs no image files.
QIcon iconeComando(long id) {
    const ComandoFaixa* c = ComandoPorId(id);
    if (!c) return {};
    static const struct { long id; const char* marca; } marcas[] = {
        {cmd::GERAR_ARQUIVO, "EFD"},    {cmd::UNIDADES_NEGOCIO, "UN"}, {cmd::CONTABILISTA, "CT"},
        {cmd::REDUCAO_Z, "Z"},          {cmd::ECF, "ECF"},             {cmd::CFOP_CONTA, "CF"},
        {cmd::APURACAO_PRODUTO, "PR"},  {cmd::APURACAO_CST, "CST"},    {cmd::RECALCULAR_VALORES, "R$"},
        {cmd::ALTERAR_NOTAS, "NF"},     {cmd::CHAVE_NFE_COMPRAS, "NFe"},
    };
    QString marca;
    for (const auto& m : marcas)
        if (m.id == id) marca = QString::fromUtf8(m.marca);
    QColor cor(0x2b, 0x57, 0x9a);
    if (c->grupo == "Cadastros") cor = QColor(0x21, 0x73, 0x46);
    else if (c->grupo == "Consultas") cor = QColor(0xb7, 0x47, 0x2a);
    else if (c->grupo == "Manutenção") cor = QColor(0x77, 0x19, 0xaa);
    QPixmap imagem(64, 64);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPixelSize(marca.size() >= 3 ? 18 : 24);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, marca);
    return QIcon(imagem);
}

}  // namespace

QString QuebrarLegenda(const QString& legenda, const QFontMetrics& fm, int largura) {
    QString visivel = legenda;
    visivel.remove(QLatin1Char('&'));
    if (fm.horizontalAdvance(visivel) <= largura || !legenda.contains(QLatin1Char(' '))) return legenda;
    // Break at the blank that leaves the longer line shortest.
    int melhor = -1, melhorLargura = 0;
    for (int i = 0; i < legenda.size(); ++i) {
        if (legenda[i] != QLatin1Char(' ')) continue;
        QString a = legenda.left(i), b = legenda.mid(i + 1);
        a.remove(QLatin1Char('&'));
        b.remove(QLatin1Char('&'));
        int l = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
        if (melhor < 0 || l < melhorLargura) {
            melhor = i;
            melhorLargura = l;
        }
    }
    return legenda.left(melhor) + QLatin1Char('\n') + legenda.mid(melhor + 1);
}

FaixaComandos::FaixaComandos(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FaixaComandos"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);

    // ---- tab row
    auto* linhaAbas = new QWidget(this);
    linhaAbas->setObjectName(QStringLiteral("FaixaLinhaAbas"));
    auto* hAbas = new QHBoxLayout(linhaAbas);
    hAbas->setContentsMargins(4, 2, 4, 0);
    hAbas->setSpacing(6);

    auto* botaoAplicacao = new QToolButton(linhaAbas);
    botaoAplicacao->setObjectName(QStringLiteral("BotaoAplicacao"));
    botaoAplicacao->setText(QString::fromUtf8(LEGENDA_APLICACAO));
    botaoAplicacao->setPopupMode(QToolButton::InstantPopup);
    menuAplicacao_ = new QMenu(botaoAplicacao);
    menuAplicacao_->addAction(novaAcao(QStringLiteral("Trocar Usuário"), cmd::TROCAR_USUARIO, menuAplicacao_));
    menuAplicacao_->addAction(novaAcao(QStringLiteral("Local da Instalação"), cmd::LOCAL_INSTALACAO, menuAplicacao_));
    menuAplicacao_->addAction(novaAcao(QStringLiteral("Sobre o Programa"), cmd::SOBRE, menuAplicacao_));
    menuAplicacao_->addSeparator();
    menuAplicacao_->addAction(novaAcao(QStringLiteral("Sair do Sistema"), cmd::SAIR, menuAplicacao_));
    botaoAplicacao->setMenu(menuAplicacao_);
    hAbas->addWidget(botaoAplicacao);

    // Quick-access bar: "Janelas".
    auto* botaoJanelas = new QToolButton(linhaAbas);
    botaoJanelas->setObjectName(QStringLiteral("cmd_200"));
    botaoJanelas->setText(QStringLiteral("Janelas"));
    botaoJanelas->setPopupMode(QToolButton::InstantPopup);
    menuJanelas_ = new QMenu(botaoJanelas);
    menuJanelas_->addAction(novaAcao(QStringLiteral("&Minimizar Todas"), cmd::MINIMIZAR_TODAS, menuJanelas_));
    menuJanelas_->addAction(novaAcao(QStringLiteral("&Restaurar Todas"), cmd::RESTAURAR_TODAS, menuJanelas_));
    menuJanelas_->addAction(novaAcao(QStringLiteral("&Fechar Todas"), cmd::FECHAR_TODAS, menuJanelas_));
    botaoJanelas->setMenu(menuJanelas_);
    hAbas->addWidget(botaoJanelas);

    abas_ = new QTabBar(linhaAbas);
    abas_->setObjectName(QStringLiteral("FaixaAbas"));
    abas_->addTab(QString::fromUtf8(ABA_SPED));
    abas_->setDrawBase(false);
    hAbas->addWidget(abas_, 0, Qt::AlignBottom);
    hAbas->addStretch(1);

    auto* trocar = new QToolButton(linhaAbas);
    trocar->setObjectName(QStringLiteral("cmd_2001"));
    trocar->setDefaultAction(novaAcao(QStringLiteral("Trocar Usuário"), cmd::TROCAR_USUARIO, trocar));
    trocar->setAutoRaise(true);
    hAbas->addWidget(trocar);

    usuario_ = new QLabel(QString::fromUtf8(LegendaUsuario("").c_str()), linhaAbas);
    usuario_->setObjectName(QStringLiteral("cmd_2000"));
    hAbas->addWidget(usuario_);
    versao_ = new QLabel(linhaAbas);
    versao_->setObjectName(QStringLiteral("cmd_2002"));
    hAbas->addWidget(versao_);

    auto* opcoes = new QToolButton(linhaAbas);
    opcoes->setObjectName(QStringLiteral("FaixaOpcoes"));
    opcoes->setArrowType(Qt::DownArrow);
    opcoes->setPopupMode(QToolButton::InstantPopup);
    opcoes->setAutoRaise(true);
    auto* menuOpcoes = new QMenu(opcoes);
    QAction* mostrar = novaAcao(QStringLiteral("Mostrar o menu principal e os botões de acesso"),
                                cmd::MOSTRAR_BOTOES, menuOpcoes);
    QAction* somente = novaAcao(QStringLiteral("Mostrar somente o menu principal (ocultar os botões)"),
                                cmd::SOMENTE_MENU, menuOpcoes);
    mostrar->setCheckable(true);
    somente->setCheckable(true);
    menuOpcoes->addAction(mostrar);
    menuOpcoes->addAction(somente);
    opcoes->setMenu(menuOpcoes);
    hAbas->addWidget(opcoes);
    vertical->addWidget(linhaAbas);

    // ---- the tab's panel
    painel_ = new QWidget(this);
    painel_->setObjectName(QStringLiteral("FaixaPainel"));
    painel_->setAutoFillBackground(true);
    auto* hPainel = new QHBoxLayout(painel_);
    hPainel->setContentsMargins(4, 4, 4, 2);
    hPainel->setSpacing(2);
    for (const auto& grupo : GruposFaixa()) {
        QList<QToolButton*> lista;
        for (const auto& c : TabelaComandos())
            if (c.grupo == grupo) lista << novoBotaoGrande(c.id, qs(c.legenda), qs(c.dica), c.largura);
        hPainel->addWidget(novoGrupo(qs(grupo), lista));
    }
    hPainel->addStretch(1);
    vertical->addWidget(painel_);

    // A minimised ribbon still opens its panel when the tab is clicked; the panel folds again
    // after the next command.
    connect(abas_, &QTabBar::tabBarClicked, this, [this](int) {
        if (!botoesVisiveis_) painel_->setVisible(!painel_->isVisible());
    });
    connect(this, &FaixaComandos::comando, this, [this](long id) {
        if (!botoesVisiveis_ && cmd::eTela(id)) painel_->hide();
    });
    definirBotoesVisiveis(true);
}

QAction* FaixaComandos::novaAcao(const QString& texto, long id, QObject* dono) {
    auto* a = new QAction(texto, dono);
    a->setObjectName(QStringLiteral("acao_%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { emit comando(id); });
    if (!acoes_.contains(id)) acoes_.insert(id, a);
    return a;
}

QToolButton* FaixaComandos::novoBotaoGrande(long id, const QString& legenda, const QString& dica, int largura) {
    auto* b = new QToolButton(painel_);
    b->setObjectName(QStringLiteral("cmd_%1").arg(id));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(iconeComando(id));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setToolTip(dica);
    // Captions wrap to two lines so that the ribbon fits the narrowest window; with room to
    // spare the buttons grow to their usual width.
    b->setProperty("largura", largura);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setProperty("comandoId", static_cast<qlonglong>(id));
    b->setProperty("legenda", legenda);
    ajustarBotao(b);
    connect(b, &QToolButton::clicked, this, [this, id] { emit comando(id); });
    botoes_.insert(id, b);
    return b;
}

QFrame* FaixaComandos::novoGrupo(const QString& titulo, const QList<QToolButton*>& botoes) {
    auto* g = new QFrame(painel_);
    g->setObjectName(QStringLiteral("FaixaGrupo"));
    g->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(g);
    v->setContentsMargins(2, 3, 2, 1);
    v->setSpacing(1);
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    for (auto* b : botoes) h->addWidget(b);
    v->addLayout(h, 1);
    auto* rotulo = new QLabel(titulo, g);
    rotulo->setObjectName(QStringLiteral("FaixaGrupoTitulo"));
    rotulo->setAlignment(Qt::AlignCenter);
    v->addWidget(rotulo);
    return g;
}

void FaixaComandos::ajustarBotao(QToolButton* b) {
    const QString legenda = b->property("legenda").toString();
    const int largura = b->property("largura").toInt();
    b->ensurePolished();
    const QFontMetrics fm = b->fontMetrics();
    int duasLinhas = 0;
    for (QString l : QuebrarLegenda(legenda, fm, 0).split(QLatin1Char('\n')))
        duasLinhas = std::max(duasLinhas, fm.horizontalAdvance(l.remove(QLatin1Char('&'))));
    const int minima = duasLinhas + 8;
    const bool atalho = !b->shortcut().isEmpty();
    b->setText(QuebrarLegenda(legenda, fm, minima - 8));
    if (!atalho) b->setShortcut(QKeySequence());
    b->setMinimumWidth(minima);
    b->setMaximumWidth(std::max(largura, minima));
}

void FaixaComandos::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
        for (QToolButton* b : std::as_const(botoes_)) ajustarBotao(b);
}

void FaixaComandos::definirAtalhos(bool ativos) {
    for (QToolButton* b : std::as_const(botoes_))
        b->setShortcut(ativos ? QKeySequence::mnemonic(b->text()) : QKeySequence());
}

void FaixaComandos::definirUsuario(const QString& nome) { usuario_->setText(qs(LegendaUsuario(ss(nome)))); }

void FaixaComandos::definirVersao(const QString& versao, const QString& dica) {
    versao_->setText(qs(LegendaVersao(ss(versao))));
    versao_->setToolTip(dica);
}

void FaixaComandos::definirBotoesVisiveis(bool visiveis) {
    botoesVisiveis_ = visiveis;
    painel_->setVisible(visiveis);
    acoes_.value(cmd::MOSTRAR_BOTOES)->setChecked(visiveis);
    acoes_.value(cmd::SOMENTE_MENU)->setChecked(!visiveis);
}

bool FaixaComandos::painelVisivel() const { return !painel_->isHidden(); }

}  // namespace zelta
