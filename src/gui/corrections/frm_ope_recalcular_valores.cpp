#include "gui/corrections/frm_ope_recalcular_valores.h"

#include <memory>

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/base/espera_execucao.h"
#include "gui/base/qt_interacao.h"
#include "gui/base/trabalho.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/estilo.h"

namespace zelta {

namespace {
// Twips of the layout, at 15 twips per pixel.
constexpr int px(int twips) { return twips / 15; }
}  // namespace

frm_Ope_Recalcular_Valores::frm_Ope_Recalcular_Valores(QWidget* parent, bool automatico, const Data& hoje)
    : QWidget(parent), automatico_(automatico) {
    setObjectName(QStringLiteral("frm_Ope_Recalcular_Valores"));
    setWindowTitle(QStringLiteral("Recalcular Valores"));

    lblPeriodo = new QLabel(QStringLiteral("Período"), this);
    MesApuracao = new QComboBox(this);
    MesApuracao->setObjectName(QStringLiteral("MesApuracao"));
    MesApuracao->setEditable(false);
    for (int m = 1; m <= 12; ++m) MesApuracao->addItem(qs(Nome_Mes(m)));
    AnoApuracao = new QSpinBox(this);
    AnoApuracao->setObjectName(QStringLiteral("AnoApuracao"));
    AnoApuracao->setRange(1900, 9999);   // four-digit years, as the command line takes them
    AnoApuracao->setGroupSeparatorShown(false);
    btnRecalcVal = new QPushButton(QStringLiteral("&Recalc. Valores"), this);
    btnRecalcVal->setObjectName(QStringLiteral("btnRecalcVal"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));

    const Data d = hoje.vazia() ? Data::hoje() : hoje;
    MesApuracao->setCurrentIndex(d.mes - 1);
    AnoApuracao->setValue(d.ano);

    // 9705 x 1710 twips, a fixed border.
    const int largura = px(9705);
    if (!automatico_) {
        lblPeriodo->setGeometry(8, 14, 52, 22);
        MesApuracao->setGeometry(62, 12, 140, 26);
        AnoApuracao->setGeometry(208, 12, 80, 26);
        btnRecalcVal->setGeometry(largura - 158, 10, 150, 30);
        lblMensagem->setGeometry(8, 46, largura - 16, 22);
        ProgressBar->setGeometry(8, 74, largura - 16, 20);
        setFixedSize(largura, px(1710));
    } else {
        for (QWidget* w : {static_cast<QWidget*>(btnRecalcVal), static_cast<QWidget*>(MesApuracao),
                           static_cast<QWidget*>(AnoApuracao), static_cast<QWidget*>(lblPeriodo)})
            w->hide();
        lblMensagem->setGeometry(8, px(120), largura - 16, 20);
        ProgressBar->setGeometry(8, px(360), largura - 16, 20);
        setFixedSize(largura, px(1275));
    }
    connect(btnRecalcVal, &QPushButton::clicked, this, [this] { btnRecalcVal_Click(); });
    espera_ = new EsperaExecucao(this);
    connect(espera_, &EsperaExecucao::esperaIniciada, this, [this] {
        habilitar(false);
        ProgressBar->setRange(0, 0);
        lblMensagem->setText(QStringLiteral("Aguardando o término da outra execução para recalcular os valores..."));
    });
    connect(espera_, &EsperaExecucao::esperaEncerrada, this, [this](bool iniciou) {
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        if (iniciou || emExecucao_) return;
        habilitar(true);
        lblMensagem->clear();
    });
}

void frm_Ope_Recalcular_Valores::habilitar(bool sim) {
    for (QWidget* w : {static_cast<QWidget*>(MesApuracao), static_cast<QWidget*>(AnoApuracao),
                       static_cast<QWidget*>(btnRecalcVal)})
        w->setEnabled(sim);
}

// The labels and the bar are fed from the job's thread: each change goes to the window's
// thread; the bar only when it moves visibly. The caller's own hooks run where they are called.
AcompanhamentoRecalculo frm_Ope_Recalcular_Valores::acompanhamento(const AcompanhamentoRecalculo& externo) {
    QPointer<frm_Ope_Recalcular_Valores> eu(this);
    AcompanhamentoRecalculo a;
    a.rotulo = [eu, externo](const std::string& t) {
        const QString texto = qs(t);
        TrabalhoSegundoPlano::naJanelaSemEsperar([eu, texto] {
            if (eu) eu->lblMensagem->setText(texto);
        });
        if (externo.rotulo) externo.rotulo(t);
    };
    auto filtro = std::make_shared<ProgressoFiltrado>();
    a.barra = [eu, externo, filtro](long valor, long maximo) {
        if (filtro->mudou(valor, maximo)) {
            TrabalhoSegundoPlano::naJanelaSemEsperar([eu, valor, maximo] {
                if (!eu) return;
                eu->ProgressBar->setMaximum(static_cast<int>(std::max(1L, maximo)));
                eu->ProgressBar->setValue(static_cast<int>(std::min(valor, std::max(1L, maximo))));
            });
        }
        if (externo.barra) externo.barra(valor, maximo);
    };
    a.controles = [eu](bool sim) {
        TrabalhoSegundoPlano::naJanelaSemEsperar([eu, sim] {
            if (eu) eu->habilitar(sim);
        });
    };
    return a;
}

bool frm_Ope_Recalcular_Valores::btnRecalcVal_Click() {
    if (emExecucao_) return false;
    // The stand-alone form rewrites the run's period, units and options: not while a
    // generation (or any other job) is using them.
    if (TrabalhoSegundoPlano::emAndamento()) {
        resultado_ = ResultadoRecalculo::Erro;
        ui().mensagem("Aguarde o término da geração do arquivo!", Icone::Informacao);
        return false;
    }
    if (espera_->ativa()) return false;
    const int mes = MesApuracao->currentIndex() + 1;
    const int ano = AnoApuracao->value();
    // The automatic form runs inside the check run, which holds the base already.
    if (automatico_) return iniciar(mes, ano, nullptr);
    // The month is taken here, so that a run of another workstation is met with the offer to
    // wait for it.
    const Data inicio = Data::de(ano, mes, 1);
    return espera_->tentar(banco(), inicio, inicio.ultimoDiaDoMes(), [this, mes, ano](std::shared_ptr<TravaExecucao> t) {
        return iniciar(mes, ano, std::move(t));
    });
}

bool frm_Ope_Recalcular_Valores::iniciar(int mes, int ano, std::shared_ptr<TravaExecucao> trava) {
    const bool automatico = automatico_;
    emExecucao_ = true;
    Principal* principal = Principal::instancia();
    if (principal) principal->execucaoIniciada();
    auto r = std::make_shared<ResultadoRecalculo>(ResultadoRecalculo::Erro);
    QPointer<frm_Ope_Recalcular_Valores> eu(this);
    const AcompanhamentoRecalculo a = acompanhamento();
    const bool iniciou = TrabalhoSegundoPlano::iniciar(
        [r, automatico, mes, ano, a] { *r = Recalcular_Valores(automatico, mes, ano, a); },
        [r, eu, principal, trava]() mutable {
            trava.reset();   // the base is free again
            if (principal) principal->execucaoTerminada();
            if (eu) eu->aoTerminar(*r);
        });
    if (!iniciou) {
        emExecucao_ = false;
        if (principal) principal->execucaoTerminada();
    }
    return iniciou;
}

void frm_Ope_Recalcular_Valores::aoTerminar(ResultadoRecalculo r) {
    resultado_ = r;
    emExecucao_ = false;
    if (fecharAoTerminar_) fecharJanela();
    else if (r == ResultadoRecalculo::SemNotas && MesApuracao->isVisible()) MesApuracao->setFocus();
    emit recalculoTerminado();
}

ResultadoRecalculo frm_Ope_Recalcular_Valores::aguardarRecalculo() {
    if (emExecucao_) TrabalhoSegundoPlano::aguardar();
    return resultado_;
}

void frm_Ope_Recalcular_Valores::keyPressEvent(QKeyEvent* e) {
    // Esc closes the screen as its close button does; the automatic form is closed by its run.
    if (e->key() == Qt::Key_Escape && !automatico_) {
        fecharJanela();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frm_Ope_Recalcular_Valores::fecharJanela() {
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->close();
    else close();
}

// The recalculation has no stop point: a close asked for while it runs (the window's own,
// "Fechar Todas", the main window's) hides the screen and takes effect when it ends.
void frm_Ope_Recalcular_Valores::closeEvent(QCloseEvent* e) {
    if (!emExecucao_) {
        espera_->cancelar();
        QWidget::closeEvent(e);
        return;
    }
    e->ignore();
    fecharAoTerminar_ = true;
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->hide();
    else hide();
}

void frm_Ope_Recalcular_Valores::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (posicionada_) return;
    posicionada_ = true;
    // Left 100, top 100 twips inside the main window.
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        j->move(px(100), px(100));
        // Inside the main window the frame, not this widget, is activated.
        connect(j, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates antes, Qt::WindowStates agora) {
            if (!(antes & Qt::WindowActive) && (agora & Qt::WindowActive)) focarMes();
        });
    }
}

void frm_Ope_Recalcular_Valores::focarMes() {
    if (MesApuracao->isVisible() && MesApuracao->isEnabled()) MesApuracao->setFocus();
}

bool frm_Ope_Recalcular_Valores::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) focarMes();
    return QWidget::event(e);
}

ResultadoRecalculo frm_Ope_Recalcular_Valores::ExecutarAutomatico(Camada_BaseDados& db, ExecucaoSPED& run,
                                                                  const AcompanhamentoRecalculo& externo) {
    // The window lives on the window's thread; the recalculation runs wherever it is asked.
    QPointer<frm_Ope_Recalcular_Valores> tela;
    TrabalhoSegundoPlano::naJanela([&] {
        Principal* principal = Principal::instancia();
        tela = new frm_Ope_Recalcular_Valores(nullptr, true);
        EstilizarTela(tela);
        if (principal) {
            QMdiSubWindow* janela = principal->area()->addSubWindow(tela);
            janela->setAttribute(Qt::WA_DeleteOnClose);
            janela->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            janela->show();
            janela->raise();
            principal->area()->setActiveSubWindow(janela);
            principal->execucaoIniciada();
        } else {
            tela->setAttribute(Qt::WA_DeleteOnClose);
            tela->show();
            tela->raise();
        }
        tela->emExecucao_ = true;
    });
    AcompanhamentoRecalculo a;
    TrabalhoSegundoPlano::naJanela([&] { a = tela ? tela->acompanhamento(externo) : externo; });
    ResultadoRecalculo r = Recalcular_Valores(db, run, true, 0, 0, a);
    RecalculoAutomatico() = false;
    // Closing it brings the screen that was active before (the generation) back to the front.
    TrabalhoSegundoPlano::naJanela([&] {
        if (Principal* principal = Principal::instancia()) principal->execucaoTerminada();
        if (!tela) return;
        tela->emExecucao_ = false;
        tela->resultado_ = r;
        tela->fecharJanela();
    });
    return r;
}

}  // namespace zelta
