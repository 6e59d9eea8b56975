#include "gui/efd/frm_ope_gerar_arquivo.h"

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/janela_principal.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "checks/critica.h"
#include "config/class_ini.h"
#include "config/config_base.h"
#include "config/config_ini_sped.h"
#include "gui/app/principal.h"
#include "gui/base/espera_execucao.h"
#include "gui/base/qt_interacao.h"
#include "gui/base/trabalho.h"
#include "gui/config/frm_configuracao_sped.h"
#include "gui/efd/dlg_pendencias.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"

namespace zelta {

// ---------------------------------------------------------------- year spin

SpinAno::SpinAno(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 9999);
    setGroupSeparatorShown(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

void SpinAno::stepBy(int passos) {
    if (passos < 0 && value() <= 2011) return;
    QSpinBox::stepBy(passos < 0 ? -1 : 1);
}

QAbstractSpinBox::StepEnabled SpinAno::stepEnabled() const {
    StepEnabled e = StepUpEnabled;
    if (value() > 2011) e |= StepDownEnabled;
    return e;
}

// ---------------------------------------------------------------- screen

namespace {

void preencher(QComboBox* combo, const std::vector<ItemCodigoDescricao>& itens) {
    for (const auto& i : itens) combo->addItem(qs(i.codigo + " - " + i.descricao), qs(i.codigo));
}

QWidget* comRotulo(QGridLayout* grade, int linha, const QString& rotulo, QWidget* campo, QWidget* pai) {
    auto* l = new QLabel(rotulo, pai);
    l->setBuddy(campo);
    grade->addWidget(l, linha, 0);
    grade->addWidget(campo, linha, 1, 1, 5);
    return l;
}

// The last generated period is remembered here; without one the screen offers the last
// month already closed (the open one is still being sold in).
const char* const SECAO_TELA = "GERAR_ARQUIVO";

MesAno mesInicial(const Data& hoje) {
    const int mes = ClassINI::GetInt(SECAO_TELA, "UltimoMes", 0);
    const int ano = ClassINI::GetInt(SECAO_TELA, "UltimoAno", 0);
    if (mes >= 1 && mes <= 12 && ano > 2010 && ano < 2100) return {mes, ano};
    if (hoje.mes == 1) return {12, hoje.ano - 1};
    return {hoje.mes - 1, hoje.ano};
}

QString duracao(qint64 ms) {
    const qint64 s = ms / 1000;
    if (s >= 3600) return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString moeda(Currency v) { return QStringLiteral("R$ ") + qs(Fmt_Milhar(v)); }

}  // namespace

frm_Ope_Gerar_Arquivo::frm_Ope_Gerar_Arquivo(QWidget* parent, const Data& hoje) : QWidget(parent), hoje_(hoje) {
    setObjectName(QStringLiteral("frm_Ope_Gerar_Arquivo"));
    setWindowTitle(QStringLiteral("Gerar EFD - Pis/Cofins"));

    // ---- period
    auto* grupoPeriodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* hPeriodo = new QHBoxLayout(grupoPeriodo);
    cboPeriodo = new QComboBox(grupoPeriodo);
    cboPeriodo->setObjectName(QStringLiteral("cboPeriodo"));
    cboPeriodo->addItems({QStringLiteral("Mês completo"), QStringLiteral("1ª Quinzena"), QStringLiteral("2ª Quinzena"),
                          QStringLiteral("Gerar por período")});
    MesApuracao = new QComboBox(grupoPeriodo);
    MesApuracao->setObjectName(QStringLiteral("MesApuracao"));
    for (int m = 1; m <= 12; ++m) MesApuracao->addItem(qs(Nome_Mes(m)));
    AnoApuracao = new SpinAno(grupoPeriodo);
    AnoApuracao->setObjectName(QStringLiteral("AnoApuracao"));
    DataIni = new QLineEdit(grupoPeriodo);
    DataIni->setObjectName(QStringLiteral("DataIni"));
    DataIni->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    DataIni->setMaxLength(10);
    Datafim = new QLineEdit(grupoPeriodo);
    Datafim->setObjectName(QStringLiteral("Datafim"));
    Datafim->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    Datafim->setMaxLength(10);
    auto* rotuloMes = new QLabel(QStringLiteral("Mês"), grupoPeriodo);
    auto* rotuloAno = new QLabel(QStringLiteral("Ano"), grupoPeriodo);
    auto* rotuloDe = new QLabel(QStringLiteral("De"), grupoPeriodo);
    auto* rotuloAte = new QLabel(QStringLiteral("até"), grupoPeriodo);
    rotulosMesAno_[0] = rotuloMes;
    rotulosMesAno_[1] = rotuloAno;
    rotulosDatas_[0] = rotuloDe;
    rotulosDatas_[1] = rotuloAte;
    hPeriodo->addWidget(cboPeriodo);
    hPeriodo->addSpacing(12);
    hPeriodo->addWidget(rotuloMes);
    hPeriodo->addWidget(MesApuracao);
    hPeriodo->addWidget(rotuloAno);
    hPeriodo->addWidget(AnoApuracao);
    hPeriodo->addWidget(rotuloDe);
    hPeriodo->addWidget(DataIni);
    hPeriodo->addWidget(rotuloAte);
    hPeriodo->addWidget(Datafim);
    hPeriodo->addStretch(1);

    // ---- accountant and indicators
    auto* grupoDados = new QGroupBox(QStringLiteral("Dados do Arquivo"), this);
    auto* grade = new QGridLayout(grupoDados);
    cbContabilista = new QComboBox(grupoDados);
    cbContabilista->setObjectName(QStringLiteral("cbContabilista"));
    cbNaturezaPj = new QComboBox(grupoDados);
    cbNaturezaPj->setObjectName(QStringLiteral("cbNaturezaPj"));
    cbTipoAtivPrepo = new QComboBox(grupoDados);
    cbTipoAtivPrepo->setObjectName(QStringLiteral("cbTipoAtivPrepo"));
    cbTipoEspecial = new QComboBox(grupoDados);
    cbTipoEspecial->setObjectName(QStringLiteral("cbTipoEspecial"));
    for (QComboBox* c : {cbContabilista, cbNaturezaPj, cbTipoAtivPrepo, cbTipoEspecial}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(40);
    }
    comRotulo(grade, 0, QStringLiteral("Contabilista"), cbContabilista, grupoDados);
    comRotulo(grade, 1, qs(LISTA_NATUREZA_PJ.legenda), cbNaturezaPj, grupoDados);
    comRotulo(grade, 2, qs(LISTA_ATIVIDADE.legenda), cbTipoAtivPrepo, grupoDados);
    comRotulo(grade, 3, qs(LISTA_ESPECIAL.legenda), cbTipoEspecial, grupoDados);
    grade->setColumnStretch(1, 1);

    // ---- log and progress
    txtMensagemGeracao = new QPlainTextEdit(this);
    txtMensagemGeracao->setObjectName(QStringLiteral("txtMensagemGeracao"));
    txtMensagemGeracao->setReadOnly(true);
    txtMensagemGeracao->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMensagemGeracao->setMinimumHeight(60);
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    txtMensagemGeracao->setFont(fixa);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lblFase = new QLabel(this);
    lblFase->setObjectName(QStringLiteral("lblFase"));
    lblFase->setMinimumWidth(50);
    lblFase->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblTempo = new QLabel(this);
    lblTempo->setObjectName(QStringLiteral("lblTempo"));
    lblTempo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    relogio_ = new QTimer(this);
    espera_ = new EsperaExecucao(this);
    connect(espera_, &EsperaExecucao::esperaIniciada, this, [this] {
        habilitarControles(false);
        lblFase->setText(QStringLiteral("Aguardando o término da outra execução para gerar o arquivo..."));
    });
    connect(espera_, &EsperaExecucao::esperaEncerrada, this, [this](bool iniciou) {
        if (iniciou || emExecucao_) return;
        habilitarControles(true);
        lblFase->clear();
    });
    relogio_->setInterval(1000);
    connect(relogio_, &QTimer::timeout, this, &frm_Ope_Gerar_Arquivo::atualizarTempo);

    // ---- result of the last run
    grupoResultado = new QGroupBox(QStringLiteral("Resultado"), this);
    grupoResultado->setObjectName(QStringLiteral("grupoResultado"));
    auto* vResultado = new QVBoxLayout(grupoResultado);
    lblResultado = new QLabel(grupoResultado);
    lblResultado->setObjectName(QStringLiteral("lblResultado"));
    lblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblResultado->setWordWrap(true);
    lblResultado->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    btnAbrirArquivo = new QPushButton(QStringLiteral("Abrir &arquivo"), grupoResultado);
    btnAbrirArquivo->setObjectName(QStringLiteral("btnAbrirArquivo"));
    btnAbrirPasta = new QPushButton(QStringLiteral("Abrir &pasta"), grupoResultado);
    btnAbrirPasta->setObjectName(QStringLiteral("btnAbrirPasta"));
    btnPendencias = new QPushButton(QStringLiteral("Ver p&endências"), grupoResultado);
    btnPendencias->setObjectName(QStringLiteral("btnPendencias"));
    auto* botoesResultado = new QHBoxLayout;
    botoesResultado->addWidget(btnAbrirArquivo);
    botoesResultado->addWidget(btnAbrirPasta);
    botoesResultado->addWidget(btnPendencias);
    botoesResultado->addStretch(1);
    vResultado->addWidget(lblResultado, 1);
    vResultado->addLayout(botoesResultado);
    grupoResultado->hide();

    // ---- buttons
    Botao_Gerar = new QPushButton(QStringLiteral("&Gerar"), this);
    Botao_Gerar->setObjectName(QStringLiteral("Botao_Gerar"));
    Botao_Cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    Botao_Cancelar->setObjectName(QStringLiteral("Botao_Cancelar"));
    btnConfiguracao = new QPushButton(QStringLiteral("Con&figuração"), this);
    btnConfiguracao->setObjectName(QStringLiteral("btnConfiguracao"));
    btnCopiar = new QPushButton(QStringLiteral("C&opiar Mensagens"), this);
    btnCopiar->setObjectName(QStringLiteral("btnCopiar"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnConfiguracao);
    botoes->addWidget(btnCopiar);
    botoes->addStretch(1);
    botoes->addWidget(Botao_Gerar);
    botoes->addWidget(Botao_Cancelar);

    // The inputs and the result side by side, so that the log keeps its room on a laptop.
    auto* linhaDados = new QHBoxLayout;
    linhaDados->addWidget(grupoDados, 1);
    linhaDados->addWidget(grupoResultado, 1);
    auto* linhaFase = new QHBoxLayout;
    linhaFase->addWidget(lblFase, 1);
    linhaFase->addWidget(lblTempo);

    auto* v = new QVBoxLayout(this);
    v->addWidget(grupoPeriodo);
    v->addLayout(linhaDados);
    auto* rotuloLog = new QLabel(QStringLiteral("&Mensagens"), this);
    rotuloLog->setBuddy(txtMensagemGeracao);
    v->addWidget(rotuloLog);
    v->addWidget(txtMensagemGeracao, 1);
    v->addLayout(linhaFase);
    v->addWidget(ProgressBar);
    v->addLayout(botoes);

    entradas_ = {cboPeriodo, MesApuracao, AnoApuracao, DataIni, Datafim,
                 cbContabilista, cbNaturezaPj, cbTipoAtivPrepo, cbTipoEspecial};

    connect(cboPeriodo, &QComboBox::currentIndexChanged, this, &frm_Ope_Gerar_Arquivo::aoMudarPeriodo);
    connect(Botao_Gerar, &QPushButton::clicked, this, [this] { Botao_Gerar_Click(); });
    connect(Botao_Cancelar, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::Botao_Cancelar_Click);
    connect(btnCopiar, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnCopiar_Click);
    connect(btnConfiguracao, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnConfiguracao_Click);
    connect(btnAbrirArquivo, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnAbrirArquivo_Click);
    connect(btnAbrirPasta, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnAbrirPasta_Click);
    connect(btnPendencias, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnPendencias_Click);
    Botao_Gerar->setDefault(true);

    const MesAno inicial = mesInicial(hoje_.vazia() ? Data::hoje() : hoje_);
    MesApuracao->setCurrentIndex(inicial.mes - 1);
    AnoApuracao->setValue(inicial.ano);
    cboPeriodo->setCurrentIndex(0);
    aoMudarPeriodo(0);
    habilitarControles(true);
    // The size it asks for; the main window fits it into the room there is.
    resize(1120, 620);
}

// The run's hooks reach the screen through guarded queued calls and are taken off when the
// job ends, so the screen may go first.
frm_Ope_Gerar_Arquivo::~frm_Ope_Gerar_Arquivo() = default;

bool frm_Ope_Gerar_Arquivo::aoAbrir() {
    if (!ExisteUnidadeParticipante()) {
        ui().mensagem("É necessário ter uma Unidade de Negócio selecionada!", Icone::Informacao);
        if (auto* p = Principal::instancia()) p->abrirTela(cmd::UNIDADES_NEGOCIO);
        return false;
    }
    if (!ExisteContabilistaCadastrado()) {
        ui().mensagem("É necessário ter um Contabilista cadastrado!", Icone::Informacao);
        if (auto* p = Principal::instancia()) p->abrirTela(cmd::CONTABILISTA);
        return false;
    }

    const configINIsped& cfg = cfgSPED();
    std::vector<ItemCodigoDescricao> itens;
    CarregarListaContabilistas(itens);
    preencher(cbContabilista, itens);
    cbContabilista->setCurrentIndex(PosicaoDoCodigo(itens, cfg.SPED_Contab));

    CarregarListaIndicador(LISTA_NATUREZA_PJ.tabela, LISTA_NATUREZA_PJ.campoCodigo, LISTA_NATUREZA_PJ.campoDescricao,
                           LISTA_NATUREZA_PJ.legenda, itens);
    preencher(cbNaturezaPj, itens);
    cbNaturezaPj->setCurrentIndex(PosicaoDoCodigo(itens, cfg.SPED_IndNatPJ));

    CarregarListaIndicador(LISTA_ATIVIDADE.tabela, LISTA_ATIVIDADE.campoCodigo, LISTA_ATIVIDADE.campoDescricao,
                           LISTA_ATIVIDADE.legenda, itens);
    preencher(cbTipoAtivPrepo, itens);
    cbTipoAtivPrepo->setCurrentIndex(PosicaoDoCodigo(itens, cfg.SPED_IndTipAtvPrepod));

    cbTipoEspecial->addItem(QStringLiteral("Nenhuma"), QString());
    CarregarListaIndicador(LISTA_ESPECIAL.tabela, LISTA_ESPECIAL.campoCodigo, LISTA_ESPECIAL.campoDescricao,
                           LISTA_ESPECIAL.legenda, itens);
    preencher(cbTipoEspecial, itens);
    cbTipoEspecial->setCurrentIndex(0);

    // The generation options as the settings hold them now.
    execucao().opcoes = OpcoesDaConfiguracaoSPED();
    execucao().caminhoRelatorioValidacao = sessao().caminho("LOGs/SPED_PC_-_Erros_Validacao.txt");
    return true;
}

void frm_Ope_Gerar_Arquivo::aoMudarPeriodo(int indice) {
    const bool porPeriodo = indice == static_cast<int>(TipoPeriodo::Intervalo);
    for (QWidget* w : {static_cast<QWidget*>(MesApuracao), static_cast<QWidget*>(AnoApuracao), rotulosMesAno_[0],
                       rotulosMesAno_[1]})
        w->setVisible(!porPeriodo);
    for (QWidget* w : {static_cast<QWidget*>(DataIni), static_cast<QWidget*>(Datafim), rotulosDatas_[0],
                       rotulosDatas_[1]})
        w->setVisible(porPeriodo);
}

void frm_Ope_Gerar_Arquivo::habilitarControles(bool ocioso) {
    for (QWidget* w : entradas_) w->setEnabled(ocioso);
    Botao_Gerar->setEnabled(ocioso);
    btnConfiguracao->setEnabled(ocioso);
    btnCopiar->setEnabled(ocioso);
    Botao_Cancelar->setEnabled(!ocioso);
}

ParametrosGeracao frm_Ope_Gerar_Arquivo::parametros() const {
    ParametrosGeracao p;
    p.tipo = static_cast<TipoPeriodo>(std::max(0, cboPeriodo->currentIndex()));
    p.mes = MesApuracao->currentIndex() + 1;
    p.ano = AnoApuracao->value();
    p.dataIni = ss(DataIni->text());
    p.dataFim = ss(Datafim->text());
    p.contabilista = cbContabilista->currentIndex() < 0 ? -1 : cbContabilista->currentData().toString().toLong();
    p.indNaturezaPJ = cbNaturezaPj->currentIndex() < 0 ? std::string() : ss(cbNaturezaPj->currentData().toString());
    p.indAtividade = cbTipoAtivPrepo->currentIndex() < 0 ? std::string() : ss(cbTipoAtivPrepo->currentData().toString());
    if (cbTipoEspecial->currentIndex() >= 0) p.indSituacaoEspecial = ss(cbTipoEspecial->currentData().toString());
    p.opcoes = execucao().opcoes;
    p.usaUN = cfgBASE().UsaUN;
    p.retiraICMS_PISCOFINS = cfgBASE().RetiraICMS_PISCOFINS;
    p.hoje = hoje_;
    return p;
}

void frm_Ope_Gerar_Arquivo::acrescentarLog(const QString& texto, bool substituir) {
    // Lines end in CR LF in the log; the box shows one line break.
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    if (substituir) {
        txtMensagemGeracao->setPlainText(t);
    } else {
        QTextCursor c = txtMensagemGeracao->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(t);
    }
    QTextCursor fim = txtMensagemGeracao->textCursor();
    fim.movePosition(QTextCursor::End);
    txtMensagemGeracao->setTextCursor(fim);
    txtMensagemGeracao->ensureCursorVisible();
    if (emExecucao_ && !Botao_Gerar->isEnabled() && !t.isEmpty()) Botao_Cancelar->setEnabled(true);

    // The step or block now starting names the phase beside the bar.
    static const QRegularExpression linhaProgresso(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\s+(-\\s+)?(.*?)(\\.\\.\\.)?$"));
    const QStringList linhas = t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& l : linhas) {
        const auto m = linhaProgresso.match(l.trimmed());
        if (!m.hasMatch()) continue;
        const QString oque = m.captured(2).trimmed();
        if (oque.startsWith(QStringLiteral("Gerando Bloco"))) {
            gravando_ = true;
            ++blocosVistos_;
        }
        if (gravando_) {
            lblFase->setText(QStringLiteral("Gravando o arquivo: ") + oque);
            // Checks take the first 40% of the run, the ten blocks the rest.
            fracao_ = std::max(fracao_, 0.4 + 0.6 * std::min(1.0, (blocosVistos_ - 1) / 10.0));
        } else if (totalCritica_ > 0) {
            lblFase->setText(QStringLiteral("Verificação %1 de %2: %3").arg(passoCritica_).arg(totalCritica_).arg(oque));
        }
    }
}

void frm_Ope_Gerar_Arquivo::mostrarPassoCritica(int n, int total) {
    passoCritica_ = n;
    totalCritica_ = total;
    fracao_ = std::max(fracao_, 0.4 * (n - 1) / std::max(1, total));
    lblFase->setText(QStringLiteral("Verificação %1 de %2").arg(n).arg(total));
}

void frm_Ope_Gerar_Arquivo::mostrarProgresso(long valor, long maximo) {
    ProgressBar->setMaximum(static_cast<int>(std::max(1L, maximo)));
    ProgressBar->setValue(static_cast<int>(std::min(valor, std::max(1L, maximo))));
}

void frm_Ope_Gerar_Arquivo::atualizarTempo() {
    const qint64 ms = cronometro_.isValid() ? cronometro_.elapsed() : 0;
    QString t = QStringLiteral("Tempo decorrido: ") + duracao(ms);
    // The estimate is only worth showing once a tenth of the run is behind.
    if (emExecucao_ && fracao_ >= 0.1 && fracao_ < 1.0)
        t += QStringLiteral("   Restante: cerca de ") + duracao(static_cast<qint64>(ms * (1.0 - fracao_) / fracao_));
    lblTempo->setText(t);
}

bool frm_Ope_Gerar_Arquivo::validarPeriodo() {
    const ParametrosGeracao p = parametros();
    if (p.tipo != TipoPeriodo::Intervalo) return true;
    std::string erro;
    if (Fun_Calcula_Periodo(p.tipo, p.mes, p.ano, p.dataIni, p.dataFim, hoje_.vazia() ? Data::hoje() : hoje_, &erro))
        return true;
    ui().mensagem(erro, Icone::Informacao);
    RetornoGeracao r;
    r.resultado = ResultadoGeracao::PeriodoInvalido;
    r.mensagem = erro;
    ultimo_ = r;
    focarDepoisDe(r);
    return false;
}

bool frm_Ope_Gerar_Arquivo::Botao_Gerar_Click() {
    if (emExecucao_) return false;
    // The run's period, units and options are shared with the stand-alone recalculation, and
    // the core serves one job at a time.
    if (TrabalhoSegundoPlano::emAndamento()) {
        ultimo_ = RetornoGeracao{};
        ultimo_.resultado = ResultadoGeracao::Erro;
        ui().mensagem("Aguarde o término do recálculo dos valores!", Icone::Informacao);
        return false;
    }
    if (espera_->ativa()) return false;
    if (!validarPeriodo()) return false;

    const ParametrosGeracao p = parametros();
    // The base is taken here for the run's period, so that a run of another workstation is
    // met with the offer to wait for it. Parameters the run refuses go to it unlocked: it says
    // what is wrong before it would lock anything.
    const OpcoesGeracao& o = p.opcoes;
    const bool algumaOpcao = o.NfVenda || o.NfEntrada || o.NfCompra || o.NfCupom || o.NfVendaNaoECF;
    const auto periodo = Fun_Calcula_Periodo(p.tipo, p.mes, p.ano, p.dataIni, p.dataFim, hoje_.vazia() ? Data::hoje() : hoje_);
    const auto inicio = periodo ? Data::analisar(periodo->inicio) : std::nullopt;
    const auto fim = periodo ? Data::analisar(periodo->fim) : std::nullopt;
    if (!algumaOpcao || !inicio || !fim) return iniciarGeracao(p, nullptr);
    return espera_->tentar(banco(), *inicio, *fim, [this, p](std::shared_ptr<TravaExecucao> trava) {
        return iniciarGeracao(p, std::move(trava));
    });
}

bool frm_Ope_Gerar_Arquivo::iniciarGeracao(const ParametrosGeracao& p, std::shared_ptr<TravaExecucao> trava) {
    // The file this run will replace, if there is one (looked for now: a run waited for may
    // have written it): after a cancel or a failure the screen
    // says where the earlier file still is.
    std::string anterior;
    if (p.tipo != TipoPeriodo::Intervalo) {
        // The name depends on the options only, as the run computes it.
        execucao().opcoes = p.opcoes;
        execucao().tipoPeriodo = p.tipo;
        const std::string caminho = Pasta_Saida_SPED() + Fun_Nome_Arquivo("PC", Nome_Mes(p.mes), std::to_string(p.ano));
        if (QFileInfo::exists(qs(caminho))) anterior = caminho;
    }
    // What it was like, so that the screen only says it was kept when it truly was.
    const QFileInfo antes(qs(anterior));
    anteriorTamanho_ = anterior.empty() ? -1 : antes.size();
    anteriorData_ = anterior.empty() ? QDateTime() : antes.lastModified();

    emExecucao_ = true;
    fecharAoTerminar_ = false;
    Principal* principal = Principal::instancia();
    if (principal) principal->execucaoIniciada();
    habilitarControles(false);
    // Cancel waits for the run's first line: before it the run has not yet cleared its flags,
    // and a cancel pressed then would be lost.
    Botao_Cancelar->setEnabled(false);
    txtMensagemGeracao->clear();
    grupoResultado->hide();
    ProgressBar->setMaximum(100);
    ProgressBar->setValue(0);
    lblFase->clear();
    fracao_ = 0;
    passoCritica_ = totalCritica_ = 0;
    gravando_ = false;
    blocosVistos_ = 0;
    cronometro_.start();
    atualizarTempo();
    relogio_->start();

    // The hooks run in the job's thread: they hand copies to this thread and never touch a
    // widget themselves.
    QPointer<frm_Ope_Gerar_Arquivo> eu(this);
    ExecucaoSPED& e = execucao();
    auto mostrado = std::make_shared<size_t>(0);
    e.aoMudarLog = [eu, mostrado, teste = aoLogDoTrabalho](const std::string& log, const std::string& acrescimo) {
        if (teste) teste(acrescimo);
        const bool continua = log.size() == *mostrado + acrescimo.size() && !acrescimo.empty();
        *mostrado = log.size();
        const QString texto = qs(continua ? acrescimo : log);
        TrabalhoSegundoPlano::postar([eu, texto, continua] {
            if (eu) eu->acrescentarLog(texto, !continua);
        });
    };
    auto filtro = std::make_shared<ProgressoFiltrado>();
    e.aoProgresso = [eu, filtro](long valor, long maximo) {
        if (!filtro->mudou(valor, maximo)) return;
        TrabalhoSegundoPlano::postar([eu, valor, maximo] {
            if (eu) eu->mostrarProgresso(valor, maximo);
        });
    };
    ganchosCritica().aoPasso = [eu](int n, int total) {
        TrabalhoSegundoPlano::postar([eu, n, total] {
            if (eu) eu->mostrarPassoCritica(n, total);
        });
    };
    // A cancel inside the check run gives the controls back as soon as it is seen.
    ganchosCritica().reabilitarControles = [eu] {
        TrabalhoSegundoPlano::naJanelaSemEsperar([eu] {
            if (eu) eu->habilitarControles(true);
        });
    };

    auto retorno = std::make_shared<RetornoGeracao>();
    auto resumo = std::make_shared<ResumoGeracao>();
    const bool iniciou = TrabalhoSegundoPlano::iniciar(
        [p, retorno, resumo] {
            *retorno = Gerar_Arquivo_EFD(p);
            // What the panel shows is read here, off the screen's thread: the file may be large.
            if (retorno->resultado == ResultadoGeracao::Gerado)
                *resumo = LerResumoGeracao(retorno->caminho, execucao().caminhoRelatorioValidacao);
            else if (retorno->resultado == ResultadoGeracao::Bloqueado)
                resumo->validacao = LerRelatorio(execucao().caminhoRelatorioValidacao);
        },
        [eu, retorno, resumo, anterior, principal, trava]() mutable {
            // The base is free again once the run has ended, whatever became of the screen.
            trava.reset();
            ExecucaoSPED& run = execucao();
            run.aoMudarLog = nullptr;
            run.aoProgresso = nullptr;
            ganchosCritica().aoPasso = nullptr;
            ganchosCritica().reabilitarControles = nullptr;
            if (principal) principal->execucaoTerminada();
            if (eu) eu->aoTerminarGeracao(*retorno, *resumo, anterior);
        });
    if (!iniciou) {
        e.aoMudarLog = nullptr;
        e.aoProgresso = nullptr;
        ganchosCritica().aoPasso = nullptr;
        ganchosCritica().reabilitarControles = nullptr;
        emExecucao_ = false;
        relogio_->stop();
        habilitarControles(true);
        if (principal) principal->execucaoTerminada();
        return false;
    }
    return true;
}

RetornoGeracao frm_Ope_Gerar_Arquivo::aguardarGeracao() {
    if (emExecucao_) TrabalhoSegundoPlano::aguardar();
    return ultimo_;
}

void frm_Ope_Gerar_Arquivo::aoTerminarGeracao(const RetornoGeracao& r, const ResumoGeracao& resumo,
                                              const std::string& anterior) {
    ultimo_ = r;
    resumo_ = resumo;
    emExecucao_ = false;
    relogio_->stop();
    habilitarControles(true);
    if (r.resultado == ResultadoGeracao::Gerado) {
        fracao_ = 1.0;
        // A finished run leaves the bar full.
        ProgressBar->setMaximum(std::max(1, ProgressBar->maximum()));
        ProgressBar->setValue(ProgressBar->maximum());
        lblFase->setText(QStringLiteral("Arquivo gerado."));
        ClassINI::WriteString(SECAO_TELA, "UltimoMes", std::to_string(MesApuracao->currentIndex() + 1));
        ClassINI::WriteString(SECAO_TELA, "UltimoAno", std::to_string(AnoApuracao->value()));
    } else if (r.resultado != ResultadoGeracao::Cancelado) {
        ProgressBar->setValue(0);
    }
    atualizarTempo();

    if (r.resultado == ResultadoGeracao::JanelaFechada || fecharAoTerminar_) {
        emit geracaoTerminada();
        fecharJanela();
        return;
    }
    mostrarResultado(r, anterior);
    focarDepoisDe(r);
    if (r.resultado == ResultadoGeracao::SemOpcao) btnConfiguracao_Click();
    emit geracaoTerminada();
}

void frm_Ope_Gerar_Arquivo::mostrarResultado(const RetornoGeracao& r, const std::string& anterior) {
    const ResumoGeracao& x = resumo_;
    auto linha = [](const QString& rotulo, const QString& valor) {
        return QStringLiteral("<tr><td nowrap>%1&nbsp;</td><td><b>%2</b></td></tr>").arg(rotulo.toHtmlEscaped(), valor.toHtmlEscaped());
    };
    QString html;
    bool mostrar = true;
    btnAbrirArquivo->setEnabled(false);
    btnPendencias->setEnabled(false);
    switch (r.resultado) {
        case ResultadoGeracao::Gerado: {
            html = QStringLiteral("<table cellspacing=\"1\">");
            html += linha(QStringLiteral("Arquivo:"), QFileInfo(qs(x.caminho)).fileName());
            html += linha(QStringLiteral("Pasta:"), QFileInfo(qs(x.caminho)).absolutePath());
            html += linha(QStringLiteral("Tamanho:"), qs(TamanhoLegivel(x.tamanho)));
            html += linha(QStringLiteral("Período:"), qs(x.dataInicial + " a " + x.dataFinal));
            html += linha(QStringLiteral("PIS a pagar:"), moeda(x.pisAPagar));
            html += linha(QStringLiteral("COFINS a pagar:"), moeda(x.cofinsAPagar));
            html += linha(QStringLiteral("Créditos a transportar:"),
                          QStringLiteral("PIS %1 / COFINS %2").arg(moeda(x.creditoPis), moeda(x.creditoCofins)));
            html += linha(QStringLiteral("Documentos:"), QString::number(x.documentos));
            html += linha(QStringLiteral("NF-e com pendências:"), QString::number(x.nfePendentesQtd));
            html += linha(QStringLiteral("Pendências da validação:"),
                          QString::number(x.validacao.totalItens() + static_cast<int>(x.problemasArquivo.size())));
            html += QStringLiteral("</table>");
            btnAbrirArquivo->setEnabled(x.existe);
            btnPendencias->setEnabled(true);
            break;
        }
        case ResultadoGeracao::Bloqueado:
            html = QStringLiteral("O arquivo não foi gerado: %1 pendência(s) em %2 verificação(ões) impedem a geração.")
                       .arg(x.validacao.totalItens())
                       .arg(x.validacao.secoes.size());
            btnPendencias->setEnabled(true);
            break;
        case ResultadoGeracao::Cancelado:
        case ResultadoGeracao::FalhaEscrita:
        case ResultadoGeracao::Erro:
            html = r.resultado == ResultadoGeracao::Cancelado ? QStringLiteral("Operação cancelada.")
                                                              : QStringLiteral("O arquivo não foi gerado.");
            html = html.toHtmlEscaped();
            if (!anterior.empty()) {
                const QFileInfo agora(qs(anterior));
                const bool mantido = agora.exists() && agora.size() == anteriorTamanho_ && agora.lastModified() == anteriorData_;
                html += (mantido ? QStringLiteral("<br>O arquivo anterior foi mantido:<br><b>%1</b>")
                                 : QStringLiteral("<br>O arquivo anterior deste período não foi mantido:<br><b>%1</b>"))
                            .arg(qs(anterior).toHtmlEscaped());
            } else {
                html += QStringLiteral("<br>Nenhum arquivo anterior deste período.");
            }
            break;
        default: mostrar = false; break;
    }
    if (!mostrar) return;
    lblResultado->setText(html);
    grupoResultado->show();
}

void frm_Ope_Gerar_Arquivo::btnAbrirArquivo_Click() {
    if (!resumo_.caminho.empty()) ui().abrirArquivo(resumo_.caminho);
}

void frm_Ope_Gerar_Arquivo::btnAbrirPasta_Click() { ui().abrirArquivo(Pasta_Saida_SPED()); }

void frm_Ope_Gerar_Arquivo::btnPendencias_Click() {
    dlg_Pendencias dlg(resumo_, this);
    dlg.exec();
}

void frm_Ope_Gerar_Arquivo::keyPressEvent(QKeyEvent* ev) {
    // Esc closes the screen as its close button does (asking during a run).
    if (ev->key() == Qt::Key_Escape) {
        fecharJanela();
        return;
    }
    QWidget::keyPressEvent(ev);
}

void frm_Ope_Gerar_Arquivo::focarDepoisDe(const RetornoGeracao& r) {
    const std::string& m = r.mensagem;
    switch (r.resultado) {
        case ResultadoGeracao::PeriodoInvalido:
            (m.find("não pode ser menor") != std::string::npos ? Datafim : DataIni)->setFocus();
            break;
        case ResultadoGeracao::AnoInvalido: AnoApuracao->setFocus(); break;
        case ResultadoGeracao::SemIndicador:
            if (m.find("Contabilista") != std::string::npos) cbContabilista->setFocus();
            else if (m.find("Natureza") != std::string::npos) cbNaturezaPj->setFocus();
            else if (m.find("Especial") != std::string::npos) cbTipoEspecial->setFocus();
            else cbTipoAtivPrepo->setFocus();
            break;
        default: break;
    }
}

void frm_Ope_Gerar_Arquivo::Botao_Cancelar_Click() {
    // While waiting for another run nothing has started: giving up needs no question.
    if (!emExecucao_ && espera_->ativa()) {
        espera_->cancelar();
        return;
    }
    if (!emExecucao_) return;
    if (ui().pergunta("Você tem certeza que deseja cancelar a operação?", Botoes::SimNao, Resposta::Nao) ==
        Resposta::Sim)
        execucao().cancelar = true;
}

void frm_Ope_Gerar_Arquivo::btnCopiar_Click() { QApplication::clipboard()->setText(txtMensagemGeracao->toPlainText()); }

void frm_Ope_Gerar_Arquivo::btnConfiguracao_Click() {
    frm_Configuracao_SPED tela(this);
    tela.exec();
}

void frm_Ope_Gerar_Arquivo::fecharJanela() {
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->close();
    else close();
}

void frm_Ope_Gerar_Arquivo::closeEvent(QCloseEvent* ev) {
    if (!emExecucao_) {
        espera_->cancelar();
        QWidget::closeEvent(ev);
        return;
    }
    ev->ignore();
    if (fecharAoTerminar_) return;
    if (ui().pergunta("Você tem certeza que deseja fechar a janela?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return;
    // The run stops at its next check; the screen goes away at once and is closed for good
    // when the run has returned. The log belongs to the job while it runs: only its copy
    // here is emptied.
    txtMensagemGeracao->clear();
    execucao().janelaFechada = true;
    fecharAoTerminar_ = true;
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->hide();
    else hide();
}

}  // namespace zelta
