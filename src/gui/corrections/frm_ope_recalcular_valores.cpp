#include "gui/corrections/frm_ope_recalcular_valores.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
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
}

void frm_Ope_Recalcular_Valores::habilitar(bool sim) {
    for (QWidget* w : {static_cast<QWidget*>(MesApuracao), static_cast<QWidget*>(AnoApuracao),
                       static_cast<QWidget*>(btnRecalcVal)})
        w->setEnabled(sim);
}

AcompanhamentoRecalculo frm_Ope_Recalcular_Valores::acompanhamento(const AcompanhamentoRecalculo& externo) {
    AcompanhamentoRecalculo a;
    a.rotulo = [this, externo](const std::string& t) {
        lblMensagem->setText(qs(t));
        lblMensagem->repaint();
        if (externo.rotulo) externo.rotulo(t);
    };
    a.barra = [this, externo](long valor, long maximo) {
        ProgressBar->setMaximum(static_cast<int>(std::max(1L, maximo)));
        ProgressBar->setValue(static_cast<int>(valor));
        if (externo.barra) externo.barra(valor, maximo);
    };
    a.controles = [this](bool sim) { habilitar(sim); };
    return a;
}

ResultadoRecalculo frm_Ope_Recalcular_Valores::btnRecalcVal_Click() {
    if (emExecucao_) return ResultadoRecalculo::Erro;
    // The stand-alone form rewrites the run's period, units and options: not while a
    // generation is using them.
    if (Principal* principal = Principal::instancia()) {
        auto* geracao = qobject_cast<frm_Ope_Gerar_Arquivo*>(principal->telaAberta(cmd::GERAR_ARQUIVO));
        if (!automatico_ && geracao && geracao->emExecucao()) {
            ui().mensagem("Aguarde o término da geração do arquivo!", Icone::Informacao);
            return ResultadoRecalculo::Erro;
        }
    }
    const int mes = MesApuracao->currentIndex() + 1;
    const int ano = AnoApuracao->value();
    ResultadoRecalculo r = executar([&] { return Recalcular_Valores(automatico_, mes, ano, acompanhamento()); });
    if (fecharAoTerminar_) fecharJanela();
    else if (r == ResultadoRecalculo::SemNotas && MesApuracao->isVisible()) MesApuracao->setFocus();
    return r;
}

ResultadoRecalculo frm_Ope_Recalcular_Valores::executar(const std::function<ResultadoRecalculo()>& recalculo) {
    emExecucao_ = true;
    Principal* principal = Principal::instancia();
    if (principal) principal->execucaoIniciada();
    ResultadoRecalculo r = recalculo();
    emExecucao_ = false;
    if (principal) principal->execucaoTerminada();
    return r;
}

void frm_Ope_Recalcular_Valores::fecharJanela() {
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->close();
    else close();
}

// The recalculation has no stop point: a close asked for while it runs (the window's own,
// "Fechar Todas", the main window's) hides the screen and takes effect when it ends.
void frm_Ope_Recalcular_Valores::closeEvent(QCloseEvent* e) {
    if (!emExecucao_) {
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
    Principal* principal = Principal::instancia();
    QPointer<frm_Ope_Recalcular_Valores> tela = new frm_Ope_Recalcular_Valores(nullptr, true);
    EstilizarTela(tela);
    QMdiSubWindow* janela = nullptr;
    if (principal) {
        janela = principal->area()->addSubWindow(tela);
        janela->setAttribute(Qt::WA_DeleteOnClose);
        janela->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        janela->show();
        janela->raise();
        principal->area()->setActiveSubWindow(janela);
    } else {
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->show();
        tela->raise();
    }
    ResultadoRecalculo r =
        tela->executar([&] { return Recalcular_Valores(db, run, true, 0, 0, tela->acompanhamento(externo)); });
    RecalculoAutomatico() = false;
    // Closing it brings the screen that was active before (the generation) back to the front.
    tela->fecharJanela();
    return r;
}

}  // namespace zelta
