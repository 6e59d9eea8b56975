#include "gui/app/principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/janela_principal.h"
#include "efd/geracao.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"
#include "gui/aplicacao.h"
#include "gui/app/frm_cust_senha.h"
#include "gui/app/principal_faixa.h"
#include "gui/base/trabalho.h"
#include "gui/base/qt_interacao.h"
#include "gui/estilo.h"
#include "gui/tela.h"

namespace zelta {

namespace {
Principal* atual = nullptr;

QMap<long, Principal::FabricaTela>& fabricas() {
    static QMap<long, Principal::FabricaTela> f;
    return f;
}

bool existeEstilo(const std::string& arquivo) { return !CaminhoEstilo(qs(arquivo)).isEmpty(); }

constexpr const char* ROTINA_COMANDO = "Principal.CommandBars_Execute";

// The smallest size of the main window in normal state: 12000 by 9000 twips.
constexpr int LARGURA_MINIMA = 800;
constexpr int ALTURA_MINIMA = 600;
}  // namespace

Principal::Principal(QWidget* parent) : QMainWindow(parent) {
    atual = this;
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(qs(sessao().tituloPrograma));
    area_ = new QMdiArea(this);
    area_->setObjectName(QStringLiteral("AreaMdi"));
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A screen of fixed size brought forward over a maximised one keeps its own size.
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(area_);
    linhaComando_ = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    static bool registradas = false;
    if (!registradas) {
        registradas = true;
        registrarTelasPadrao();
    }
}

Principal::~Principal() {
    if (atual == this) atual = nullptr;
}

Principal* Principal::instancia() { return atual; }

void Principal::registrarTela(long id, FabricaTela fabrica) { fabricas().insert(id, std::move(fabrica)); }
bool Principal::telaRegistrada(long id) { return fabricas().contains(id); }

// ---------------------------------------------------------------- start-up

void Principal::dimensionar() {
    setWindowTitle(qs(sessao().tituloPrograma));
    QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    QRect area = tela ? tela->availableGeometry() : QRect(0, 0, 1024, 768);
    if (area.width() < LARGURA_MINIMA) {
        showMaximized();
        return;
    }
    setMinimumSize(LARGURA_MINIMA, std::min(ALTURA_MINIMA, area.height()));
    QSize tamanho(area.width() * 9 / 10, area.height() * 9 / 10);
    resize(tamanho.expandedTo(minimumSize()));
    move(area.center() - rect().center());
}

void Principal::montarBarras() {
    if (faixa_) return;
    faixa_ = new FaixaComandos(this);
    setMenuWidget(faixa_);
    connect(faixa_, &FaixaComandos::comando, this, &Principal::executarComando);
    connect(area_, &QMdiArea::subWindowActivated, faixa_, [this](QMdiSubWindow* j) { faixa_->definirAtalhos(!j); });
    faixa_->definirVersao(qs(sessao().versao()),
                          qs(DicaVersao(sessao().numeroEstacao, banco().MinhaUN)));
    faixa_->definirUsuario(qs(sessao().usuario.nome));

    // Status bar: company, date of the start-up, the installation folder, an empty pane.
    auto* barra = statusBar();
    auto novoPainel = [&](const QString& texto, int esticar) {
        auto* l = new QLabel(texto, barra);
        l->setObjectName(QStringLiteral("painel%1").arg(paineis_.size()));
        barra->addPermanentWidget(l, esticar);
        paineis_ << l;
        return l;
    };
    novoPainel(QLatin1Char(' ') + qs(sessao().nomeEmpresaExibicao), 1);
    novoPainel(qs(DataStatus(Data::hoje())), 0);
    QLabel* local = novoPainel(QString(), 0);
    local->setToolTip(QStringLiteral("Pasta dos arquivos gerados (SPED Pis-Cofins)"));
    local->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    local->setCursor(Qt::PointingHandCursor);
    local->installEventFilter(this);
    novoPainel(QString(), 0)->setMinimumWidth(40);

    AplicarTema(TemaInicial(existeEstilo));
}

bool Principal::pLogar_Funcionario() {
    QMdiSubWindow* ativa = area_->activeSubWindow();
    QPointer<QWidget> telaAtiva = ativa ? ativa->widget() : nullptr;
    sessao().permissaoLogin = 9999003;
    // The login's preview changes the theme as users are picked; what stays afterwards is the
    // theme of whoever is logged in.
    temaAntesLogin_ = TemaEmUso();
    bool entrou = false;
    {
        frm_Cust_Senha login(linhaComando_, this);
        entrou = login.exec() == QDialog::Accepted;
    }
    if (!entrou) {
        if (temaAntesLogin_ && TemaEmUso() != temaAntesLogin_) AplicarTema(temaAntesLogin_);
        return false;
    }
    if (telaAtiva)
        if (auto* t = dynamic_cast<TelaMdi*>(telaAtiva.data())) t->ConfigTela();
    reaplicarEstadoUsuario();
    ui().processarEventos();
    return true;
}

void Principal::reaplicarEstadoUsuario() {
    const Usuario& u = sessao().usuario;
    if (faixa_) {
        faixa_->definirUsuario(qs(u.nome));
        faixa_->definirBotoesVisiveis(fPermissao(PERMISSAO_FAIXA_VISIVEL, u.codigo, false, true));
    }
    if (int tema = TemaAposLogin(u.tema, TemaEmUso())) {
        AplicarTema(tema);
    } else if (u.tema <= 0 && temaAntesLogin_ > 0 && TemaEmUso() != temaAntesLogin_) {
        // A user without a theme of their own keeps the one of the program, not the preview.
        AplicarTema(temaAntesLogin_);
    }
}

void Principal::previaTemaUsuario(int temaUsuario) {
    int tema = TemaPrevia(temaUsuario);
    if (tema != TemaEmUso()) AplicarTema(tema);
}

// ---------------------------------------------------------------- commands

void Principal::executarComando(long id) {
    if (id == cmd::SAIR) {
        close();
        return;
    }
    if (id == cmd::TROCAR_USUARIO) {
        // Giving up the login ends the program, by the same road as "Sair do Sistema", so
        // that a generation running meanwhile is stopped before the session closes.
        // Cancelling the change of user asks before it ends the program; No keeps the user
        // who was logged in.
        if (!pLogar_Funcionario() &&
            ui().pergunta("Deseja encerrar o programa?", Botoes::SimNao, Resposta::Nao) == Resposta::Sim)
            close();
        return;
    }
    ui().ocupado(true);
    std::exception_ptr falha;
    try {
        if (cmd::eTela(id)) {
            abrirTela(id);
        } else {
            switch (id) {
                case cmd::MOSTRAR_BOTOES:
                case cmd::SOMENTE_MENU: alternarFaixa(); break;
                case cmd::MINIMIZAR_TODAS:
                case cmd::RESTAURAR_TODAS:
                case cmd::FECHAR_TODAS: arranjarJanelas(id); break;
                case cmd::LOCAL_INSTALACAO: ui().abrirArquivo(sessao().diretorioBase); break;
                case cmd::SOBRE: mostrarSobre(); break;
                default: break;
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    ui().ocupado(false);
    if (!falha) return;
    // A failing command leaves the program as it was; the person learns why and the log
    // keeps it.
    try {
        std::rethrow_exception(falha);
    } catch (...) {
        RelatarExcecao(ROTINA_COMANDO);
    }
}

QWidget* Principal::telaAberta(long id) const {
    QMdiSubWindow* j = telas_.value(id);
    return j ? j->widget() : nullptr;
}

QWidget* Principal::abrirTela(long id) {
    if (QMdiSubWindow* j = telas_.value(id)) {
        j->showNormal();
        area_->setActiveSubWindow(j);
        j->raise();
        return j->widget();
    }
    if (!fabricas().contains(id)) {
        ui().mensagem("Esta opção não está disponível nesta versão.", Icone::Informacao);
        return nullptr;
    }
    // Screens read the database as they open; while a job uses it no new one opens.
    if (TrabalhoSegundoPlano::emAndamento()) {
        ui().mensagem("Aguarde o término da operação em andamento!", Icone::Informacao);
        return nullptr;
    }
    std::unique_ptr<QWidget> nova(fabricas().value(id)());
    if (!nova) return nullptr;
    if (auto* t = dynamic_cast<TelaMdi*>(nova.get()); t && !t->aoAbrir()) {
        nova.release()->deleteLater();
        return nullptr;
    }
    QWidget* w = nova.release();
    EstilizarTela(w);
    // A screen that chose its size keeps it (the frame takes its sizeHint otherwise).
    const QSize pedido = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
    QMdiSubWindow* j = area_->addSubWindow(w);
    j->setAttribute(Qt::WA_DeleteOnClose);
    j->setWindowIcon(QIcon(QPixmap(1, 1)));
    if (w->minimumSize() == w->maximumSize())
        j->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    j->setProperty("comandoId", static_cast<qlonglong>(id));
    telas_.insert(id, j);
    if (pedido.isValid() && w->minimumSize() != w->maximumSize()) j->resize(j->sizeHint() - w->sizeHint() + pedido);
    j->show();
    encaixarNaArea(j);
    area_->setActiveSubWindow(j);
    return w;
}

// A screen opens inside the visible area: no larger than it (a resizable screen lays out to
// the room it gets) and moved so that its bottom and right edges show.
void Principal::encaixarNaArea(QMdiSubWindow* j) {
    const QSize livre = area_->viewport()->size();
    if (livre.width() <= 0 || livre.height() <= 0) return;
    QSize s = j->size();
    if (j->widget() && j->widget()->minimumSize() != j->widget()->maximumSize())
        s = s.boundedTo(livre).expandedTo(j->minimumSizeHint().boundedTo(livre));
    if (s != j->size()) j->resize(s);
    QPoint p = j->pos();
    p.setX(std::max(0, std::min(p.x(), livre.width() - j->width())));
    p.setY(std::max(0, std::min(p.y(), livre.height() - j->height())));
    if (p != j->pos()) j->move(p);
}

void Principal::alternarFaixa() {
    bool visiveis = !faixa_->botoesVisiveis();
    faixa_->definirBotoesVisiveis(visiveis);
    fPermissao(PERMISSAO_FAIXA_VISIVEL, sessao().usuario.codigo, true, visiveis);
}

void Principal::arranjarJanelas(long id) {
    arranjando_ = true;
    const auto lista = area_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = lista.rbegin(); it != lista.rend(); ++it) {
        QMdiSubWindow* j = *it;
        if (!j || (j->widget() && j->widget()->objectName() == QLatin1String("Deposito"))) continue;
        if (id == cmd::MINIMIZAR_TODAS) j->showMinimized();
        else if (id == cmd::RESTAURAR_TODAS) j->showNormal();
        else j->close();
    }
    arranjando_ = false;
}

QDialog* Principal::criarDialogoSobre(QWidget* pai) {
    auto* caixa = new QDialog(pai);
    caixa->setObjectName(QStringLiteral("SobreOPrograma"));
    caixa->setWindowTitle(QStringLiteral("Sobre o Programa"));
    auto* texto = new QTextBrowser(caixa);
    texto->setHtml(qs(HtmlSobrePrograma(ColetarDadosSobre())));
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok, caixa);
    connect(botoes, &QDialogButtonBox::accepted, caixa, &QDialog::accept);
    auto* v = new QVBoxLayout(caixa);
    v->addWidget(texto);
    v->addWidget(botoes);
    caixa->resize(460, 320);
    return caixa;
}

void Principal::mostrarSobre() {
    std::unique_ptr<QDialog> caixa(criarDialogoSobre(this));
    ui().ocupado(false);
    caixa->exec();
    ui().ocupado(true);
}

bool Principal::eventFilter(QObject* alvo, QEvent* e) {
    if (paineis_.size() > 2 && alvo == paineis_[2] && e->type() == QEvent::MouseButtonRelease) {
        // The folder a person looks for here is the one of the generated files.
        const std::string pasta = Pasta_Saida_SPED();
        std::error_code ec;
        std::filesystem::create_directories(pasta, ec);
        ui().abrirArquivo(pasta);
        return true;
    }
    return QMainWindow::eventFilter(alvo, e);
}

// ---------------------------------------------------------------- end

void Principal::ativarJanela() {
    // Brought back at its normal size, whether it was minimised or maximised.
    showNormal();
    raise();
    activateWindow();
}

void Principal::closeEvent(QCloseEvent* e) {
    if (encerrando_) {
        e->accept();
        return;
    }
    // Screens that refuse to close (a question answered No) keep the program running.
    area_->closeAllSubWindows();
    for (QMdiSubWindow* j : area_->subWindowList())
        if (j->isVisible()) {
            e->ignore();
            return;
        }
    if (execucoes_ > 0) {
        // A run was told to stop; the program ends once it has.
        fecharAposExecucao_ = true;
        e->ignore();
        return;
    }
    e->accept();
    encerrar();
}

void Principal::execucaoIniciada() { ++execucoes_; }

void Principal::execucaoTerminada() {
    if (execucoes_ > 0) --execucoes_;
    if (execucoes_ == 0 && fecharAposExecucao_) {
        fecharAposExecucao_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void Principal::encerrar() {
    if (encerrando_) return;
    encerrando_ = true;
    if (aoEncerrar_) aoEncerrar_();
    hide();
    QCoreApplication::quit();
}

}  // namespace zelta
