#include "gui/efd/frm_ope_gerar_arquivo.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/janela_principal.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "checks/critica.h"
#include "config/config_base.h"
#include "config/config_ini_sped.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/config/frm_configuracao_sped.h"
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

}  // namespace

frm_Ope_Gerar_Arquivo::frm_Ope_Gerar_Arquivo(QWidget* parent, const Data& hoje) : QWidget(parent), hoje_(hoje) {
    setObjectName(QStringLiteral("frm_Ope_Gerar_Arquivo"));
    setWindowTitle(QStringLiteral("Gerar EFD - Pis/Cofins"));

    // ---- period
    auto* grupoPeriodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* hPeriodo = new QHBoxLayout(grupoPeriodo);
    cboPeriodo = new QComboBox(grupoPeriodo);
    cboPeriodo->setObjectName(QStringLiteral("cboPeriodo"));
    cboPeriodo->addItems({QStringLiteral("Mês completo"), QStringLiteral("1º Quinzena"), QStringLiteral("2º Quinzena"),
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
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    txtMensagemGeracao->setFont(fixa);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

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

    auto* v = new QVBoxLayout(this);
    v->addWidget(grupoPeriodo);
    v->addWidget(grupoDados);
    v->addWidget(new QLabel(QStringLiteral("Mensagens"), this));
    v->addWidget(txtMensagemGeracao, 1);
    v->addWidget(ProgressBar);
    v->addLayout(botoes);

    entradas_ = {cboPeriodo, MesApuracao, AnoApuracao, DataIni, Datafim,
                 cbContabilista, cbNaturezaPj, cbTipoAtivPrepo, cbTipoEspecial};

    connect(cboPeriodo, &QComboBox::currentIndexChanged, this, &frm_Ope_Gerar_Arquivo::aoMudarPeriodo);
    connect(Botao_Gerar, &QPushButton::clicked, this, [this] { Botao_Gerar_Click(); });
    connect(Botao_Cancelar, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::Botao_Cancelar_Click);
    connect(btnCopiar, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnCopiar_Click);
    connect(btnConfiguracao, &QPushButton::clicked, this, &frm_Ope_Gerar_Arquivo::btnConfiguracao_Click);

    // Preselection: the previous month on days 1 to 10, otherwise the current one.
    const MesAno inicial = Fun_Mes_Ano_Inicial(hoje_.vazia() ? Data::hoje() : hoje_);
    MesApuracao->setCurrentIndex(inicial.mes - 1);
    AnoApuracao->setValue(inicial.ano);
    cboPeriodo->setCurrentIndex(0);
    aoMudarPeriodo(0);
    habilitarControles(true);
    resize(800, 600);
}

frm_Ope_Gerar_Arquivo::~frm_Ope_Gerar_Arquivo() {
    // The run state outlives the screen: it must not call back into it.
    if (emExecucao_) {
        execucao().aoMudarLog = nullptr;
        execucao().aoProgresso = nullptr;
        ganchosCritica().reabilitarControles = nullptr;
    }
}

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

void frm_Ope_Gerar_Arquivo::mostrarLog(const std::string& logInteiro, const std::string& acrescimo) {
    const int tamanho = static_cast<int>(logInteiro.size());
    if (tamanho < tamanhoLogMostrado_ || acrescimo.empty() ||
        tamanho != tamanhoLogMostrado_ + static_cast<int>(acrescimo.size())) {
        txtMensagemGeracao->setPlainText(qs(logInteiro));
    } else {
        QTextCursor c = txtMensagemGeracao->textCursor();
        c.movePosition(QTextCursor::End);
        // Lines end in CR LF in the log; the box shows one line break.
        QString texto = qs(acrescimo);
        texto.remove(QLatin1Char('\r'));
        c.insertText(texto);
    }
    tamanhoLogMostrado_ = tamanho;
    QTextCursor fim = txtMensagemGeracao->textCursor();
    fim.movePosition(QTextCursor::End);
    txtMensagemGeracao->setTextCursor(fim);
    txtMensagemGeracao->ensureCursorVisible();
    txtMensagemGeracao->repaint();
}

RetornoGeracao frm_Ope_Gerar_Arquivo::Botao_Gerar_Click() {
    RetornoGeracao r;
    if (emExecucao_) return r;
    Principal* principal = Principal::instancia();
    // The run's period, units and options are shared with the stand-alone recalculation.
    if (principal) {
        auto* recalculo = qobject_cast<frm_Ope_Recalcular_Valores*>(principal->telaAberta(cmd::RECALCULAR_VALORES));
        if (recalculo && recalculo->emExecucao()) {
            ui().mensagem("Aguarde o término do recálculo dos valores!", Icone::Informacao);
            r.resultado = ResultadoGeracao::Erro;
            return r;
        }
    }
    emExecucao_ = true;
    fecharAoTerminar_ = false;
    if (principal) principal->execucaoIniciada();
    habilitarControles(false);

    ExecucaoSPED& e = execucao();
    e.aoMudarLog = [this](const std::string& log, const std::string& acrescimo) { mostrarLog(log, acrescimo); };
    e.aoProgresso = [this](long valor, long maximo) {
        ProgressBar->setMaximum(static_cast<int>(std::max(1L, maximo)));
        ProgressBar->setValue(static_cast<int>(valor));
    };

    // A cancel inside the check run gives the controls back as soon as it is seen.
    ganchosCritica().reabilitarControles = [this] { habilitarControles(true); };

    r = Gerar_Arquivo_EFD(parametros());

    ganchosCritica().reabilitarControles = nullptr;
    e.aoMudarLog = nullptr;
    e.aoProgresso = nullptr;
    emExecucao_ = false;
    habilitarControles(true);
    ProgressBar->setValue(0);
    if (principal) principal->execucaoTerminada();

    if (r.resultado == ResultadoGeracao::JanelaFechada || fecharAoTerminar_) {
        fecharJanela();
        return r;
    }
    focarDepoisDe(r);
    if (r.resultado == ResultadoGeracao::SemOpcao) btnConfiguracao_Click();
    return r;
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
        QWidget::closeEvent(ev);
        return;
    }
    ev->ignore();
    if (fecharAoTerminar_) return;
    if (ui().pergunta("Você tem certeza que deseja fechar a janela?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return;
    // The run stops at its next check; the screen goes away at once and is closed for good
    // when the run has returned.
    execucao().log.clear();
    txtMensagemGeracao->clear();
    tamanhoLogMostrado_ = 0;
    execucao().janelaFechada = true;
    fecharAoTerminar_ = true;
    if (auto* j = qobject_cast<QMdiSubWindow*>(parentWidget())) j->hide();
    else hide();
}

}  // namespace zelta
