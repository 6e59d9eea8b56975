#include "gui/registers/frm_cad_reducao_z.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/data.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_desabilitar_ecf.h"

namespace zelta {

namespace {

QLineEdit* contador(QWidget* pai, const char* nome, const char* coluna) {
    QLineEdit* l = CampoTexto(pai, nome, coluna);
    l->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), l));
    return l;
}

// Amounts in the Brazilian form: digits, thousands points, one decimal comma.
QLineEdit* dinheiro(QWidget* pai, const char* nome, const char* coluna) {
    QLineEdit* l = CampoTexto(pai, nome, coluna);
    l->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9.]{0,15}(,[0-9]{0,2})?")), l));
    l->setAlignment(Qt::AlignRight);
    return l;
}

QComboBox* lista(QWidget* pai, const char* nome, const char* coluna, bool editavel) {
    QComboBox* c = CampoLista(pai, nome, coluna);
    c->setEditable(editavel);
    if (editavel) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), c));
    }
    return c;
}

void preencher(QComboBox* c, const std::vector<std::string>& valores) {
    const QString atual = c->currentText();
    c->clear();
    for (const std::string& v : valores) c->addItem(qs(v));
    c->setCurrentIndex(c->findText(atual));
    if (c->isEditable()) c->setEditText(atual);
}

}  // namespace

frm_Cad_Reducao_Z::frm_Cad_Reducao_Z(QWidget* parent)
    : TelaCadastro(registro_, true, parent),
      registro_(banco(), EhUsuarioSuporte(sessao().usuario.nome, NomeUsuarioSuporte())) {
    setObjectName(QStringLiteral("frm_Cad_Reducao_Z"));
    setWindowTitle(QStringLiteral("Cadastro da Redução Z"));
    auto* corpo = new QWidget(this);
    auto* g = new QGridLayout(corpo);

    txtData_movimento = CampoTexto(corpo, "txtData_movimento", "DATAMOVIMENTO");
    txtData_movimento->setInputMask(QStringLiteral("99/99/9999;_"));
    txtContador_reducao = contador(corpo, "txtContador_reducao", "COOREDZ");
    txtIniDia = contador(corpo, "txtIniDia", "COOINICIAL");
    txtFimDia = contador(corpo, "txtFimDia", "COOFINAL");
    txtDataReducao = CampoTexto(corpo, "txtDataReducao", "DATAREDUCAO");
    txtDataReducao->setInputMask(QStringLiteral("99/99/9999;_"));
    txtHoraReducao = CampoTexto(corpo, "txtHoraReducao", "HORAREDUCAO");
    txtHoraReducao->setInputMask(QStringLiteral("99:99:99;_"));
    txtNumReducao = contador(corpo, "txtNumReducao", "NUMEROREDUCAO");
    txtNaoTributados = dinheiro(corpo, "txtNaoTributados", "NAOTRIBUTADOS");
    txtIsentos = dinheiro(corpo, "txtIsentos", "ISENTOS");
    txtIssqn = dinheiro(corpo, "txtIssqn", "ISSQN");
    txtSubstituicao = dinheiro(corpo, "txtSubstituicao", "SUBSTITUICAO");
    txtSangria = dinheiro(corpo, "txtSangria", "SANGRIA");
    txtSuprimento = dinheiro(corpo, "txtSuprimento", "SUPRIMENTOS");
    txtGrandeTotal = dinheiro(corpo, "txtGrandeTotal", "GRANDETOTAL");
    txtCancelamento_Icms = dinheiro(corpo, "txtCancelamento_Icms", "CANCELAMENTOICMS");
    txtCancelamento_Issqn = dinheiro(corpo, "txtCancelamento_Issqn", "CANCELAMENTOISSQN");
    txtCancelamento_NaoFiscal = dinheiro(corpo, "txtCancelamento_NaoFiscal", "CANCELAMENTONAOFISCAL");
    txtDesconto_Icms = dinheiro(corpo, "txtDesconto_Icms", "DESCONTOICMS");
    txtDesconto_Issqn = dinheiro(corpo, "txtDesconto_Issqn", "DESCONTOISSQN");
    txtDesconto_NaoFiscal = dinheiro(corpo, "txtDesconto_NaoFiscal", "DESCONTONAOFISCAL");
    txtAcresc_Icms = dinheiro(corpo, "txtAcresc_Icms", "ACRESCIMOICMS");
    txtAcresc_Issqn = dinheiro(corpo, "txtAcresc_Issqn", "ACRESCIMOISSQN");
    txtAcresc_NaoFiscal = dinheiro(corpo, "txtAcresc_NaoFiscal", "ACRESCIMONAOFISCAL");
    cbNumSerie = lista(corpo, "cbNumSerie", "NUMSERIE", false);
    txMarcaImpressora = CampoTexto(corpo, "txMarcaImpressora", "MARCAIMPRESSORA");
    txModelo = CampoTexto(corpo, "txModelo", "MODELOIMPRESSORA");
    txNumLoja = CampoTexto(corpo, "txNumLoja", "NUMLOJA");
    txNumEcf = CampoTexto(corpo, "txNumEcf", "NUMECF");
    txVersaoImpressora = CampoTexto(corpo, "txVersaoImpressora", "VERSAOIMPRESSORA");
    for (QLineEdit* l : {txMarcaImpressora, txModelo, txNumLoja, txNumEcf, txVersaoImpressora}) {
        l->setReadOnly(true);
        l->setMaxLength(20);
    }
    txtNum_Maquina = lista(corpo, "txtNum_Maquina", "NUM_MAQUINA", true);
    txtUnidade_Negocio = lista(corpo, "txtUnidade_Negocio", "UNIDADE_NEGOCIO", true);
    txtData_Inclusao = CampoTexto(corpo, "txtData_Inclusao", "DATA_INCLUSAO");
    txtData_Inclusao->hide();
    txtNumAliquotas = contador(corpo, "txtNumAliquotas", "NUMALIQUOTAS");
    txtNumAliquotas->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), txtNumAliquotas));

    auto rotulo = [corpo](const char* t) { return new QLabel(QString::fromUtf8(t), corpo); };
    int l = 0;
    auto par = [&](int coluna, const char* t, QWidget* w) {
        g->addWidget(rotulo(t), l, coluna * 2);
        g->addWidget(w, l, coluna * 2 + 1);
    };
    par(0, "Data movimento", txtData_movimento);
    par(1, "Nº Série Impressora", cbNumSerie);
    par(2, "Nº da Máquina", txtNum_Maquina);
    ++l;
    par(0, "COO da Red. Z", txtContador_reducao);
    par(1, "Marca", txMarcaImpressora);
    par(2, "Unidade de Negócio", txtUnidade_Negocio);
    ++l;
    par(0, "COO Início Dia", txtIniDia);
    par(1, "Modelo", txModelo);
    par(2, "Grande Total", txtGrandeTotal);
    ++l;
    par(0, "COO Final Dia", txtFimDia);
    par(1, "Nº Loja", txNumLoja);
    par(2, "Não Tributados", txtNaoTributados);
    ++l;
    par(0, "Data Redução", txtDataReducao);
    par(1, "Nº ECF", txNumEcf);
    par(2, "Isentos", txtIsentos);
    ++l;
    par(0, "Hora Redução", txtHoraReducao);
    par(1, "Versão", txVersaoImpressora);
    par(2, "ISSQN", txtIssqn);
    ++l;
    par(0, "Nº Redução (CRZ)", txtNumReducao);
    par(1, "Sangria", txtSangria);
    par(2, "SubsT", txtSubstituicao);
    ++l;
    par(1, "Suprimento", txtSuprimento);
    ++l;

    auto* valores = new QGroupBox(QStringLiteral("Cancelamentos, Descontos e Acréscimos"), corpo);
    auto* gv = new QGridLayout(valores);
    gv->addWidget(new QLabel(QStringLiteral("ICMS"), valores), 0, 1);
    gv->addWidget(new QLabel(QStringLiteral("ISSQN"), valores), 0, 2);
    gv->addWidget(new QLabel(QStringLiteral("Não Fiscal"), valores), 0, 3);
    const std::vector<std::pair<const char*, std::vector<QLineEdit*>>> linhas = {
        {"Cancelamento", {txtCancelamento_Icms, txtCancelamento_Issqn, txtCancelamento_NaoFiscal}},
        {"Desconto", {txtDesconto_Icms, txtDesconto_Issqn, txtDesconto_NaoFiscal}},
        {"Acréscimo", {txtAcresc_Icms, txtAcresc_Issqn, txtAcresc_NaoFiscal}}};
    for (int i = 0; i < 3; ++i) {
        gv->addWidget(new QLabel(QString::fromUtf8(linhas[static_cast<size_t>(i)].first), valores), i + 1, 0);
        for (int j = 0; j < 3; ++j) {
            QLineEdit* e = linhas[static_cast<size_t>(i)].second[static_cast<size_t>(j)];
            e->setParent(valores);
            gv->addWidget(e, i + 1, j + 1);
        }
    }
    g->addWidget(valores, l, 0, 1, 4);

    auto* aliq = new QGroupBox(QStringLiteral("Alíquotas"), corpo);
    auto* va = new QVBoxLayout(aliq);
    auto* linhaQtd = new QHBoxLayout;
    linhaQtd->addWidget(new QLabel(QStringLiteral("Quantidade"), aliq));
    txtNumAliquotas->setParent(aliq);
    linhaQtd->addWidget(txtNumAliquotas);
    va->addLayout(linhaQtd);
    areaAliquotas_ = new QWidget(aliq);
    areaAliquotas_->setObjectName(QStringLiteral("areaAliquotas"));
    gradeAliquotas_ = new QGridLayout(areaAliquotas_);
    gradeAliquotas_->setVerticalSpacing(4);   // one row below the other, evenly spaced
    va->addWidget(areaAliquotas_);
    va->addStretch(1);
    g->addWidget(aliq, l, 4, 1, 2);
    g->addWidget(txtData_Inclusao, l + 1, 0);

    const std::vector<QWidget*> ordem = {txtData_movimento, txtContador_reducao, txtIniDia, txtFimDia,
                                         txtDataReducao, txtHoraReducao, txtNumReducao, cbNumSerie,
                                         txtNum_Maquina, txtUnidade_Negocio, txtGrandeTotal, txtNaoTributados,
                                         txtIsentos, txtIssqn, txtSubstituicao, txtSangria, txtSuprimento,
                                         txtCancelamento_Icms, txtCancelamento_Issqn, txtCancelamento_NaoFiscal,
                                         txtDesconto_Icms, txtDesconto_Issqn, txtDesconto_NaoFiscal,
                                         txtAcresc_Icms, txtAcresc_Issqn, txtAcresc_NaoFiscal, txtNumAliquotas};
    for (size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    connect(cbNumSerie, &QComboBox::activated, this, [this] { cbNumSerie_Click(); });
    connect(txtNumAliquotas, &QLineEdit::editingFinished, this, [this] { txtNumAliquotas_LostFocus(); });
    auto* atalho = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), this);
    atalho->setContext(Qt::WidgetWithChildrenShortcut);
    connect(atalho, &QShortcut::activated, this, [this] { abrirDesabilitarEcf(); });

    montar(corpo);
    for (QLineEdit* e : corpo->findChildren<QLineEdit*>()) e->installEventFilter(this);
    resize(980, 470);
}

bool frm_Cad_Reducao_Z::aoAbrir() {
    preencher(txtNum_Maquina, MaquinasReducao(banco()));
    preencher(txtUnidade_Negocio, UnidadesReducao(banco()));
    carregarSeries(false);
    if (!TelaCadastro::aoAbrir()) return false;
    if (registro_.emInclusao()) aposComando(NOVO);
    return true;
}

void frm_Cad_Reducao_Z::carregarSeries(bool incluindo) {
    const bool antes = carregando_;
    carregando_ = true;
    cbNumSerie->clear();
    for (const std::string& s : SeriesReducao(banco(), incluindo)) cbNumSerie->addItem(qs(s));
    cbNumSerie->setProperty("incluindo", incluindo);
    DefinirTextoDoCampo(cbNumSerie, qs(registro_.valor("NUMSERIE")));
    carregando_ = antes;
}

void frm_Cad_Reducao_Z::aoMostrar() {
    const bool incluindo = registro_.emInclusao();
    if (cbNumSerie->property("incluindo").toBool() != incluindo) carregarSeries(incluindo);
    for (QWidget* w : std::initializer_list<QWidget*>{txtData_movimento, txtDataReducao, txtHoraReducao, cbNumSerie})
        w->setEnabled(incluindo);
    txtNumAliquotas->setEnabled(incluindo || registro_.suporte());
    txtNum_Maquina->setEnabled(incluindo || Trim(registro_.armazenada().numMaquina).empty());
    txtUnidade_Negocio->setEnabled(incluindo || Trim(registro_.armazenada().unidadeNegocio).empty());
    montarAliquotas();
}

void frm_Cad_Reducao_Z::removerAliquotas() {
    for (auto* v : {&txtAliquotaPorcentagem, &txtAliquotas})
        for (QLineEdit* l : *v) l->deleteLater();
    for (QLabel* r : lblAliquotas) r->deleteLater();
    for (QWidget* w : areaAliquotas_->findChildren<QWidget*>()) gradeAliquotas_->removeWidget(w);
    txtAliquotaPorcentagem.clear();
    txtAliquotas.clear();
    lblAliquotas.clear();
}

void frm_Cad_Reducao_Z::montarAliquotas() {
    removerAliquotas();
    if (!registro_.aliquotasCriadas) return;
    // A stored closing shows its rates as labels; a new one (and the support user) types them.
    const bool digitar = registro_.emInclusao() || registro_.suporte();
    for (size_t i = 0; i < registro_.aliquotas.size(); ++i) {
        const Aliquota& a = registro_.aliquotas[i];
        const int linha = static_cast<int>(i);
        auto* taxa = new QLineEdit(qs(a.taxa), areaAliquotas_);
        taxa->setObjectName(QStringLiteral("txtAliquotaPorcentagem%1").arg(i));
        taxa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}(,[0-9]{0,2})?")), taxa));
        auto* valor = new QLineEdit(qs(a.valor), areaAliquotas_);
        valor->setObjectName(QStringLiteral("txtAliquotas%1").arg(i));
        valor->setAlignment(Qt::AlignRight);
        valor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,15}(,[0-9]{0,2})?")), valor));
        auto* rotulo = new QLabel(qs(RotuloAliquota(a.taxa)), areaAliquotas_);
        rotulo->setObjectName(QStringLiteral("lblAliquota%1").arg(i));
        if (digitar) {
            gradeAliquotas_->addWidget(taxa, linha, 0);
            rotulo->hide();
        } else {
            gradeAliquotas_->addWidget(rotulo, linha, 0);
            taxa->hide();
            valor->setEnabled(false);
        }
        gradeAliquotas_->addWidget(valor, linha, 1);
        for (QLineEdit* e : {taxa, valor}) e->installEventFilter(this);
        connect(taxa, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (i < registro_.aliquotas.size()) registro_.aliquotas[i].taxa = ss(t);
            registro_.marcarAlterado();
            if (QAction* a = acao(GRAVAR)) a->setEnabled(true);
        });
        connect(valor, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (i < registro_.aliquotas.size()) registro_.aliquotas[i].valor = ss(t);
            registro_.marcarAlterado();
            if (QAction* a = acao(GRAVAR)) a->setEnabled(true);
        });
        if (i > 0) setTabOrder(txtAliquotas.back(), taxa);
        setTabOrder(taxa, valor);
        txtAliquotaPorcentagem.push_back(taxa);
        txtAliquotas.push_back(valor);
        lblAliquotas.push_back(rotulo);
    }
}

bool frm_Cad_Reducao_Z::txtNumAliquotas_LostFocus() {
    if (!txtNumAliquotas->isEnabled() || carregando_) return true;
    std::optional<int> n = QuantidadeAliquotas(ss(txtNumAliquotas->text()));
    if (!n) {
        txtNumAliquotas->setFocus();
        txtNumAliquotas->selectAll();
        return false;
    }
    if (*n <= 0) return true;
    if (registro_.aliquotasCriadas && static_cast<int>(registro_.aliquotas.size()) == *n) return true;
    registro_.aliquotas.assign(static_cast<size_t>(*n), Aliquota{});
    registro_.aliquotasCriadas = true;
    registro_.marcarAlterado();
    montarAliquotas();
    if (!txtAliquotaPorcentagem.empty()) txtAliquotaPorcentagem.front()->setFocus();
    return true;
}

void frm_Cad_Reducao_Z::cbNumSerie_Click() {
    ReducaoZ r;
    r.marca = ss(txMarcaImpressora->text());
    r.modelo = ss(txModelo->text());
    r.numLoja = ss(txNumLoja->text());
    r.numEcf = ss(txNumEcf->text());
    r.versao = ss(txVersaoImpressora->text());
    if (!CopiarDadosEcf(banco(), ss(cbNumSerie->currentText()), r)) return;
    txMarcaImpressora->setText(qs(r.marca));
    txModelo->setText(qs(r.modelo));
    txNumLoja->setText(qs(r.numLoja));
    txNumEcf->setText(qs(r.numEcf));
    txVersaoImpressora->setText(qs(r.versao));
}

void frm_Cad_Reducao_Z::aposComando(int id) {
    if (id == NOVO || ((id == CANCELAR || id == DELETAR) && registro_.emInclusao())) {
        registro_.aliquotas.clear();
        registro_.aliquotasCriadas = false;
        registro_.definirSemMarcar("DATA_INCLUSAO", Data::hoje().ddmmyyyy_barras());
        preencher(txtNum_Maquina, MaquinasReducao(banco()));
        preencher(txtUnidade_Negocio, UnidadesReducao(banco()));
        mostrarRegistro();
        txtData_movimento->setFocus();
    } else if (id == GRAVAR) {
        preencher(txtNum_Maquina, MaquinasReducao(banco()));
        preencher(txtUnidade_Negocio, UnidadesReducao(banco()));
    }
}

long frm_Cad_Reducao_Z::Listar() {
    frm_Cad_Reducao_Z_Listagem lista(this);
    if (!lista.carregar()) return -1;
    if (lista.exec() != QDialog::Accepted) return -1;
    return lista.posicao();
}

bool frm_Cad_Reducao_Z::abrirDesabilitarEcf() {
    if (!AcessaDesabilitarEcf(sessao().usuario.nome, NomeUsuarioSuporte())) return false;
    frm_Ope_Desabilitar_ECF tela(this);
    tela.exec();
    return true;
}

bool frm_Cad_Reducao_Z::eventFilter(QObject* alvo, QEvent* e) {
    // Every field selects its whole text when it gets the focus.
    if (e->type() == QEvent::FocusIn)
        if (auto* l = qobject_cast<QLineEdit*>(alvo)) QTimer::singleShot(0, l, [l] { l->selectAll(); });
    return TelaCadastro::eventFilter(alvo, e);
}

// ---------------------------------------------------------------- list window

frm_Cad_Reducao_Z_Listagem::frm_Cad_Reducao_Z_Listagem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Cad_Reducao_Z_Listagem"));
    setWindowTitle(QStringLiteral("Listagem das Reduções"));
    auto* v = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral(" Data Movimento         Marca             Nº Série"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    v->addWidget(titulo);
    grdLista = new QTableWidget(this);
    grdLista->setObjectName(QStringLiteral("grdLista"));
    grdLista->setColumnCount(3);
    grdLista->horizontalHeader()->hide();
    grdLista->verticalHeader()->hide();
    grdLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLista->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLista->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(grdLista, 1);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    v->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, [this] { cmdOk_Click(); });
    connect(botoes, &QDialogButtonBox::rejected, this, [this] {
        posicao_ = -1;   // "CANCELAR": the register stays where it was
        reject();
    });
    connect(grdLista, &QTableWidget::cellDoubleClicked, this, [this] { cmdOk_Click(); });
    resize(460, 380);
}

bool frm_Cad_Reducao_Z_Listagem::carregar() {
    const auto itens = ListarReducoes(banco());
    grdLista->setRowCount(static_cast<int>(itens.size()));
    for (int i = 0; i < static_cast<int>(itens.size()); ++i) {
        const auto& it = itens[static_cast<size_t>(i)];
        grdLista->setItem(i, 0, new QTableWidgetItem(qs(it.dataMovimento)));
        grdLista->setItem(i, 1, new QTableWidgetItem(qs(it.marca)));
        grdLista->setItem(i, 2, new QTableWidgetItem(qs(it.numSerie)));
    }
    grdLista->setCurrentCell(-1, -1);
    grdLista->clearSelection();
    return !itens.empty();
}

void frm_Cad_Reducao_Z_Listagem::cmdOk_Click() {
    const auto selecionadas = grdLista->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) {
        ui().mensagem("Nenhum registro foi selecionado.", Icone::Informacao);
        return;
    }
    posicao_ = selecionadas.first().row();
    accept();
}

}  // namespace zelta
