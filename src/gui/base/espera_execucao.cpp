#include "gui/base/espera_execucao.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/base/trabalho.h"

namespace zelta {

// ---------------------------------------------------------------- the dialog

dlg_Aguardar_Execucao::dlg_Aguardar_Execucao(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_Aguardar_Execucao"));
    setWindowTitle(qs(sessao().tituloPrograma));
    setModal(false);

    auto* icone = new QLabel(this);
    const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(lado, lado));
    icone->setAlignment(Qt::AlignTop);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMensagem->setMinimumWidth(420);
    lblSituacao = new QLabel(QStringLiteral("Deseja aguardar o término e iniciar em seguida?"), this);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
    lblSituacao->setWordWrap(true);
    lblSituacao->setMinimumWidth(420);
    barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setTextVisible(false);
    barra->setRange(0, 0);   // no end to show: it only says that the wait goes on
    barra->hide();

    btnAguardar = new QPushButton(QStringLiteral("&Aguardar"), this);
    btnAguardar->setObjectName(QStringLiteral("btnAguardar"));
    btnAguardar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(btnAguardar, QDialogButtonBox::AcceptRole);
    botoes->addButton(btnCancelar, QDialogButtonBox::RejectRole);
    // "Aguardar" does not close the dialog: it turns it into the wait.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* texto = new QVBoxLayout;
    texto->addWidget(lblMensagem);
    texto->addWidget(lblSituacao);
    texto->addWidget(barra);
    auto* topo = new QHBoxLayout;
    topo->addWidget(icone);
    topo->addLayout(texto, 1);
    auto* v = new QVBoxLayout(this);
    // The box follows its texts: the holder may change and the wait adds its bar.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->addLayout(topo);
    v->addWidget(botoes);
}

void dlg_Aguardar_Execucao::mostrarMensagem(const QString& texto) { lblMensagem->setText(texto); }

void dlg_Aguardar_Execucao::mostrarEspera(const QString& situacao) {
    btnAguardar->setEnabled(false);
    btnCancelar->setDefault(true);
    btnCancelar->setFocus();
    barra->show();
    lblSituacao->setText(situacao);
}

// ---------------------------------------------------------------- the wait

int& EsperaExecucao::intervaloMs() {
    static int ms = 3000;
    return ms;
}

EsperaExecucao::EsperaExecucao(QWidget* tela) : QObject(tela), tela_(tela) {
    relogio_ = new QTimer(this);
    connect(relogio_, &QTimer::timeout, this, &EsperaExecucao::tentarDeNovo);
}

EsperaExecucao::~EsperaExecucao() {
    relogio_->stop();
    if (dialogo_) delete dialogo_.data();
}

bool EsperaExecucao::ativa() const { return !dialogo_.isNull(); }

dlg_Aguardar_Execucao* EsperaExecucao::dialogo() const { return dialogo_.data(); }

bool EsperaExecucao::tentar(Camada_BaseDados& db, const Data& inicio, const Data& fim, Inicio iniciar) {
    // Asked again while the dialog is up: it comes to the front, and the answer stays the
    // person's.
    if (ativa()) {
        dialogo_->raise();
        dialogo_->activateWindow();
        return false;
    }
    auto trava = std::make_shared<TravaExecucao>();
    if (trava->adquirir(db, inicio, fim)) return iniciar(std::move(trava));
    // A lock that could not be made at all is the run's to report, with its own message.
    if (!trava->ocupada()) return iniciar(nullptr);

    db_ = &db;
    inicio_ = inicio;
    fim_ = fim;
    iniciar_ = std::move(iniciar);
    mensagem_ = qs(trava->mensagem());
    tentativas_ = 0;
    aguardando_ = false;
    dialogo_ = new dlg_Aguardar_Execucao(tela_);
    dialogo_->mostrarMensagem(mensagem_);
    connect(dialogo_->btnAguardar, &QPushButton::clicked, this, &EsperaExecucao::aguardar);
    connect(dialogo_, &QDialog::rejected, this, &EsperaExecucao::cancelar);
    dialogo_->show();
    dialogo_->raise();
    dialogo_->activateWindow();
    return false;
}

void EsperaExecucao::aguardar() {
    if (!ativa() || aguardando_) return;
    aguardando_ = true;
    dialogo_->mostrarEspera(QStringLiteral("Aguardando o término da outra execução: a base é consultada a cada %1 "
                                           "segundo(s) e a operação começa assim que ela for liberada.")
                                .arg(std::max(1, intervaloMs() / 1000)));
    emit esperaIniciada();
    relogio_->start(intervaloMs());
}

void EsperaExecucao::cancelar() {
    if (!ativa()) return;
    fecharDialogo();
    emit esperaEncerrada(false);
}

void EsperaExecucao::fecharDialogo() {
    relogio_->stop();
    aguardando_ = false;
    iniciar_ = nullptr;
    db_ = nullptr;
    if (dialogo_) {
        dialogo_->disconnect(this);
        dialogo_->hide();
        dialogo_->deleteLater();
        dialogo_.clear();
    }
}

void EsperaExecucao::tentarDeNovo() {
    if (!aguardando_ || !db_) return;
    ++tentativas_;
    const QString hora = qs(Data::agora().formatar("hh:nn:ss"));
    // A job of this program is using the connection (and would lend us its lock): try after it.
    if (TrabalhoSegundoPlano::emAndamento()) {
        dialogo_->mostrarEspera(
            QStringLiteral("Aguardando o término da operação em andamento nesta estação (%1).").arg(hora));
        return;
    }
    auto trava = std::make_shared<TravaExecucao>();
    if (!trava->adquirir(*db_, inicio_, fim_) && trava->ocupada()) {
        mensagem_ = qs(trava->mensagem());
        dialogo_->mostrarMensagem(mensagem_);
        dialogo_->mostrarEspera(QStringLiteral("A base continua ocupada (tentativa %1, às %2). Aguardando o término "
                                               "da outra execução...")
                                    .arg(tentativas_)
                                    .arg(hora));
        return;
    }
    // Free (or a failure the run will report): the run starts now.
    Inicio iniciar = std::move(iniciar_);
    if (!trava->mensagem().empty()) trava.reset();
    fecharDialogo();
    const bool iniciou = iniciar && iniciar(std::move(trava));
    emit esperaEncerrada(iniciou);
}

}  // namespace zelta
