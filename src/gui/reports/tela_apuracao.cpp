#include "gui/reports/tela_apuracao.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/base/qt_interacao.h"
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
    mostrarSelecao();
}

void TelaApuracao::definirPainelSelecao(QWidget* painel) {
    QWidget* antigo = paginas->widget(0);
    paginas->insertWidget(0, painel);
    paginas->removeWidget(antigo);
    delete antigo;
    paginas->setCurrentIndex(0);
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

void TelaApuracao::imprimir() {
    DestinoImpressao d;
    std::unique_ptr<QPrinter> impressora;
    if (paginas->currentIndex() == 2) {
        // The summary page, as shown.
        if (!SolicitarImpressora(this, true, true, d)) return;
        auto s = AbrirSuperficie(d, impressora);
        if (!s) return;
        if (!ImprimirResumo(*s, grade_.titulo, grade_.legenda, grade_.resumo, grafico_, CabecalhoDaSessao()))
            ui().mensagem("Ocorreu o erro de envio do documento. A operação foi cancelada!", Icone::Erro);
        return;
    }
    if (!SolicitarImpressora(this, false, false, d)) return;
    auto s = AbrirSuperficie(d, impressora);
    if (!s) return;
    ImprimirGradeComProgresso(this, grade_, *s);
}

void TelaApuracao::exportar() {
    Montar_Form_Consulta(this, grade_, ss(titulo_));
    mostrarApuracao();
}

void TelaApuracao::closeEvent(QCloseEvent* e) {
    SessaoImpressao& si = sessaoImpressao();
    if (si.imprimindo) {
        if (ui().pergunta("Deseja cancelar a impressão?", Botoes::SimNao, Resposta::Nao) == Resposta::Sim) si.cancelar = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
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
