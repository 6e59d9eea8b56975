#include "gui/reports/tela_apuracao.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/texto.h"
#include "config/config_base.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/base/trabalho.h"
#include "gui/controls/controles.h"
#include "gui/reports/frm_ope_exportar.h"
#include "gui/reports/frm_ope_impressao.h"
#include "gui/reports/superficie_qt.h"

namespace zelta {

namespace {
QColor qcor(unsigned c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
Qt::Alignment qalinha(Alinhamento a) {
    return (a == Alinhamento::Direita ? Qt::AlignRight : a == Alinhamento::Centro ? Qt::AlignHCenter : Qt::AlignLeft) |
           Qt::AlignVCenter;
}
}  // namespace

TelaApuracao::TelaApuracao(const QString& nome, const QString& titulo, QWidget* parent)
    : QWidget(parent), titulo_(titulo) {
    setObjectName(nome);
    setWindowTitle(titulo);
    barra = new QToolBar(this);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto acao = [&](int id, const char* texto, const char* dica) {
        QAction* a = barra->addAction(QString::fromUtf8(texto));
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        a->setToolTip(QString::fromUtf8(dica));
        a->setCheckable(id == 70 || id == 71 || id == 73);
        return a;
    };
    cmdSelecao = acao(70, "&Seleção", "Seleções da Consulta");
    cmdApuracao = acao(71, "&Apuração", "Resultado da Consulta");
    cmdResumo = acao(73, "&Resumo", "Resumo da Consulta");
    cmdImprimir = acao(74, "&Imprimir", "Imprimir Consulta");
    cmdExportar = acao(77, "E&xportar", "Exportar Dados da Consulta");
    Botao_Ok = new QPushButton(QStringLiteral("OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    Botao_Ok->setToolTip(QStringLiteral("Clique aqui para iniciar a consulta."));
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    InstalarMenuAjusteColunas(Grid);
    resumo = new ResumoJanela(this);
    resumo->setObjectName(QStringLiteral("Resumo"));
    paginas = new QStackedWidget(this);
    paginas->addWidget(new QWidget);   // the selection panel replaces it
    paginas->addWidget(Grid);
    paginas->addWidget(resumo);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra);
    v->addWidget(paginas, 1);
    resize(12000 / 15, 7000 / 15);

    connect(cmdSelecao, &QAction::triggered, this, [this] { mostrarSelecao(); });
    connect(cmdApuracao, &QAction::triggered, this, [this] { mostrarApuracao(); });
    connect(cmdResumo, &QAction::triggered, this, [this] { mostrarResumo(); });
    connect(cmdImprimir, &QAction::triggered, this, [this] { imprimir(); });
    connect(cmdExportar, &QAction::triggered, this, [this] { exportar(); });
    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Consultar(); });
    escolherDestino = [this](bool soResumo, DestinoImpressao& d) { return SolicitarImpressora(this, soResumo, soResumo, d); };
    mostrarSelecao();
}

void TelaApuracao::definirPainelSelecao(QWidget* painel) {
    QWidget* antigo = paginas->widget(0);
    paginas->insertWidget(0, painel);
    paginas->removeWidget(antigo);
    delete antigo;
    paginas->setCurrentIndex(0);
    if (!CBUn) return;
    if (cfgBASE().UsaUN) {
        CBUn->pCarregaCboUnidadeNegocio(3, false, false);
    } else {
        CBUn->hide();
        lblUnidade->hide();
    }
}

void TelaApuracao::criarUnidades(QWidget* painel) {
    CBUn = new ComboCheckUNWidget(painel);
    CBUn->setObjectName(QStringLiteral("CBUn"));
    lblUnidade = new QLabel(QStringLiteral("Unidade Negócio"), painel);
}

std::vector<int> TelaApuracao::unidadesMarcadas() const {
    std::vector<int> v;
    if (!CBUn || CBUn->isHidden() || CBUn->regras().TodasMarcadas()) return v;
    for (const std::string& c : Dividir(CBUn->regras().UNsMarcadas(), ','))
        if (!c.empty()) v.push_back(std::atoi(c.c_str()));
    return v;
}

void TelaApuracao::semRegistros() {
    ui().mensagem("Nenhum registro no período de seleção informado!", Icone::Erro);
    mostrarSelecao();
}

void TelaApuracao::mostrarSelecao() {
    paginas->setCurrentIndex(0);
    cmdSelecao->setChecked(true);
    cmdApuracao->setChecked(false);
    cmdResumo->setChecked(false);
    const bool temGrade = Grid->rowCount() > 0;
    cmdApuracao->setEnabled(temGrade);
    cmdResumo->setEnabled(false);
    cmdImprimir->setEnabled(false);
    cmdExportar->setEnabled(false);
}

void TelaApuracao::mostrarApuracao() {
    paginas->setCurrentIndex(1);
    cmdSelecao->setChecked(false);
    cmdApuracao->setChecked(true);
    cmdApuracao->setEnabled(true);
    cmdResumo->setChecked(false);
    cmdResumo->setEnabled(true);
    cmdImprimir->setEnabled(true);
    cmdExportar->setEnabled(true);
}

void TelaApuracao::mostrarResumo() {
    resumo->titulo = grade_.titulo;
    resumo->legenda = grade_.legenda;
    resumo->linhas = grade_.resumo;
    resumo->grafico = grafico_;
    paginas->setCurrentIndex(2);
    cmdApuracao->setChecked(false);
    cmdResumo->setChecked(true);
    resumo->update();
}

void TelaApuracao::mostrarGrade(GradeRelatorio g, std::vector<BarraGrafico> grafico) {
    grade_ = std::move(g);
    grafico_ = std::move(grafico);
    setWindowTitle(qs(grade_.titulo));
    const int colunas = static_cast<int>(grade_.colunas.size());
    const int cabecalho = grade_.grupos.empty() ? 0 : 1;
    Grid->clear();
    Grid->setColumnCount(colunas);
    Grid->setRowCount(static_cast<int>(grade_.linhas.size()) + cabecalho);
    QStringList titulos;
    for (int c = 0; c < colunas; ++c) {
        const ColunaGrade& col = grade_.colunas[c];
        titulos << qs(col.titulo);
        Grid->setColumnWidth(c, col.largura / 15);
        Grid->setColumnHidden(c, !col.visivel);
    }
    Grid->setHorizontalHeaderLabels(titulos);
    // Column groups as a first, spanned row.
    for (const GrupoColunas& gr : grade_.grupos) {
        auto* it = new QTableWidgetItem(qs(gr.titulo));
        it->setTextAlignment(qalinha(gr.alinhamento));
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
        it->setBackground(QColor(0xE0, 0xE0, 0xE0));
        Grid->setItem(0, gr.primeira, it);
        if (gr.quantidade > 1) Grid->setSpan(0, gr.primeira, 1, gr.quantidade);
    }
    for (size_t r = 0; r < grade_.linhas.size(); ++r) {
        const LinhaGrade& l = grade_.linhas[r];
        for (int c = 0; c < colunas && c < static_cast<int>(l.celulas.size()); ++c) {
            auto* it = new QTableWidgetItem(qs(l.celulas[c].texto));
            it->setTextAlignment(qalinha(grade_.colunas[c].alinhamento));
            it->setForeground(qcor(l.corTexto));
            if (l.corFundo) it->setBackground(qcor(*l.corFundo));
            if (l.negrito) {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
            Grid->setItem(static_cast<int>(r) + cabecalho, c, it);
        }
    }
    mostrarApuracao();
}

// ---------------------------------------------------------------- jobs

bool TelaApuracao::executar(const QString& titulo, bool comBarra, std::function<void(const AcompanhamentoTela&)> tarefa,
                            std::function<void(bool cancelado)> aoTerminar) {
    if (emExecucao_) return false;
    // The core serves one job at a time, and a running one is using the database.
    if (TrabalhoSegundoPlano::emAndamento()) {
        ui().mensagem("Aguarde o término da operação em andamento!", Icone::Informacao);
        return false;
    }
    auto cancelado = std::make_shared<std::atomic<bool>>(false);
    auto* p = new QProgressDialog(titulo, QStringLiteral("&Cancelar"), 0, comBarra ? 10000 : 0, this);
    p->setObjectName(titulo);
    p->setWindowTitle(titulo);
    p->setWindowModality(Qt::WindowModal);
    p->setMinimumDuration(0);
    p->setAutoClose(false);
    p->setAutoReset(false);
    p->setValue(0);
    // Cancel only sets the flag the job reads; the window stays, saying so, until the job has
    // ended.
    disconnect(p, &QProgressDialog::canceled, p, &QProgressDialog::cancel);
    connect(p, &QProgressDialog::canceled, this, [cancelado, p] {
        cancelado->store(true);
        p->setLabelText(QStringLiteral("Cancelando..."));
    });

    QPointer<TelaApuracao> eu(this);
    QPointer<QProgressDialog> janela(p);
    auto filtro = std::make_shared<ProgressoFiltrado>();
    AcompanhamentoTela a;
    a.progresso = [janela, filtro, cancelado](double pct, const std::string& texto) {
        const long valor = static_cast<long>(pct * 100);
        if (!filtro->mudou(valor, 10000)) return;
        const QString t = qs(texto);
        TrabalhoSegundoPlano::postar([janela, valor, t, cancelado] {
            if (!janela || cancelado->load()) return;
            janela->setValue(static_cast<int>(valor));
            if (!t.isEmpty()) janela->setLabelText(t);
        });
    };
    a.cancelado = [cancelado] { return cancelado->load(); };

    Principal* principal = Principal::instancia();
    const bool iniciou = TrabalhoSegundoPlano::iniciar(
        [tarefa = std::move(tarefa), a, teste = aoIniciarTrabalho] {
            if (teste) teste();
            tarefa(a);
        },
        [eu, janela, cancelado, aoTerminar = std::move(aoTerminar), principal] {
            if (janela) {
                janela->hide();
                janela->deleteLater();
            }
            if (principal) principal->execucaoTerminada();
            if (!eu) return;
            eu->emExecucao_ = false;
            eu->barra->setEnabled(true);
            eu->paginas->setEnabled(true);
            if (aoTerminar) aoTerminar(cancelado->load());
            if (eu->fecharAoTerminar_) eu->fecharJanela();
            emit eu->trabalhoTerminado();
        });
    if (!iniciou) {
        delete p;
        return false;
    }
    if (principal) principal->execucaoIniciada();
    emExecucao_ = true;
    cancelado_ = cancelado;
    progresso_ = p;
    barra->setEnabled(false);
    paginas->setEnabled(false);
    p->show();
    return true;
}

QProgressDialog* TelaApuracao::progresso() const { return progresso_.data(); }

void TelaApuracao::aguardarTrabalho() {
    if (emExecucao_) TrabalhoSegundoPlano::aguardar();
}

void TelaApuracao::imprimir() {
    DestinoImpressao d;
    // The summary page as shown, or the grid page by page with the summary lines after it.
    const bool soResumo = paginas->currentIndex() == 2;
    if (!escolherDestino || !escolherDestino(soResumo, d)) return;
    SessaoImpressao& si = sessaoImpressao();
    ConfigImpressao cfg;
    cfg.orientacao = si.orientacao > 0 ? si.orientacao : 1;
    cfg.intervaloSeparador = si.intervalo;
    const CabecalhoPagina cab = CabecalhoDaSessao();
    // The job prints its own copies: the screen may change while it runs.
    auto g = std::make_shared<const GradeRelatorio>(grade_);
    auto grafico = std::make_shared<const std::vector<BarraGrafico>>(grafico_);
    si.imprimindo = true;
    si.cancelar = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool iniciou = executar(
        QStringLiteral("Imprimindo"), true,
        [d, cfg, cab, g, grafico, soResumo](const AcompanhamentoTela& a) {
            // The printer and the PDF are made and painted here, in the job's thread.
            std::unique_ptr<QPrinter> impressora;
            auto s = AbrirSuperficie(d, impressora);
            if (!s) return;
            if (soResumo) {
                if (!ImprimirResumo(*s, g->titulo, g->legenda, g->resumo, *grafico, cab))
                    ui().mensagem("Ocorreu o erro de envio do documento. A operação foi cancelada!", Icone::Erro);
                return;
            }
            AcompanhamentoImpressao ai;
            ai.progresso = a.progresso;
            ai.cancelado = a.cancelado;
            ai.mensagem = [](const std::string& m, bool erro) { ui().mensagem(m, erro ? Icone::Erro : Icone::Aviso); };
            const TrabalhoImpressao t = ImprimirGrade(*g, *s, cfg, cab, ai);
            if (t.resultado == ResultadoImpressao::Falhou)
                ui().mensagem("Ocorreu o erro de envio do documento durante a impressão.", Icone::Erro);
        },
        [](bool) {
            QApplication::restoreOverrideCursor();
            sessaoImpressao().imprimindo = false;
        });
    if (!iniciou) {
        QApplication::restoreOverrideCursor();
        si.imprimindo = false;
    }
}

void TelaApuracao::exportar() {
    Montar_Form_Consulta(this, grade_, ss(titulo_));
    mostrarApuracao();
}

void TelaApuracao::fecharJanela() {
    fecharAoTerminar_ = false;
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->close();
    else close();
}

void TelaApuracao::closeEvent(QCloseEvent* e) {
    if (!emExecucao_) {
        QWidget::closeEvent(e);
        return;
    }
    e->ignore();
    SessaoImpressao& si = sessaoImpressao();
    if (si.imprimindo) {
        if (ui().pergunta("Deseja cancelar a impressão?", Botoes::SimNao, Resposta::Nao) == Resposta::Sim) {
            si.cancelar = true;
            if (cancelado_) cancelado_->store(true);
        }
        return;
    }
    // A query has no point to stop at: its answer is dropped and the screen closes when it
    // returns.
    if (cancelado_) cancelado_->store(true);
    fecharAoTerminar_ = true;
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->hide();
    else hide();
}

void ResumoJanela::paintEvent(QPaintEvent*) {
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
    SuperficieQt s(static_cast<QPaintDevice*>(this));
    DesenharResumo(s, titulo, legenda, linhas, grafico, CabecalhoDaSessao());
    s.finalizar();
}

}  // namespace zelta
