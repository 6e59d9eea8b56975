#include "gui/registers/frm_cad_ecf.h"

#include <QAction>
#include <QFormLayout>
#include <QIntValidator>
#include <QToolBar>

#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_atualizar_ecf.h"

namespace zelta {

namespace {

QComboBox* lista(QWidget* pai, const char* nome, const char* coluna) {
    QComboBox* c = CampoLista(pai, nome, coluna);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

}  // namespace

frm_Cad_Ecf::frm_Cad_Ecf(QWidget* parent) : TelaCadastro(registro_, false, parent), registro_(banco()) {
    setObjectName(QStringLiteral("frm_Cad_Ecf"));
    setWindowTitle(QStringLiteral("Cadastro de ECF"));
    auto* corpo = new QWidget(this);
    auto* f = new QFormLayout(corpo);
    txtNumEcf = CampoTexto(corpo, "txtNumEcf", "NumECF");
    txtNumEcf->setValidator(new QIntValidator(0, 999999, txtNumEcf));
    txtNumSerie = CampoTexto(corpo, "txtNumSerie", "NumSerie");
    txtNumSerie->setMaxLength(20);
    txtMarcaImpressora = lista(corpo, "txtMarcaImpressora", "MarcaImpressora");
    txtModelo = lista(corpo, "txtModelo", "ModeloImpressora");
    txtNumLoja = lista(corpo, "txtNumLoja", "NumLoja");
    txtNumLoja->setValidator(new QIntValidator(0, 999999, txtNumLoja));
    txtVersaoImpressora = lista(corpo, "txtVersaoImpressora", "VersaoImpressora");
    txtCOOReinicio = CampoTexto(corpo, "txtCOOReinicio", "COOReinicio");
    txtCOOReinicio->setValidator(new QIntValidator(0, 999999, txtCOOReinicio));
    f->addRow(QStringLiteral("Nº ECF"), txtNumEcf);
    f->addRow(QStringLiteral("Nº Série"), txtNumSerie);
    f->addRow(QStringLiteral("Marca"), txtMarcaImpressora);
    f->addRow(QStringLiteral("Modelo ECF"), txtModelo);
    f->addRow(QStringLiteral("Nº Loja"), txtNumLoja);
    f->addRow(QStringLiteral("Versão"), txtVersaoImpressora);
    f->addRow(QStringLiteral("Contador de Reinício (CRO)"), txtCOOReinicio);
    setTabOrder(txtNumEcf, txtNumSerie);
    setTabOrder(txtNumSerie, txtMarcaImpressora);
    setTabOrder(txtMarcaImpressora, txtModelo);
    setTabOrder(txtModelo, txtNumLoja);
    setTabOrder(txtNumLoja, txtVersaoImpressora);
    setTabOrder(txtVersaoImpressora, txtCOOReinicio);

    QAction* series = barraComandos->addAction(QStringLiteral("Números de &Série"));
    series->setObjectName(QStringLiteral("cmd%1").arg(NUMEROS_SERIE));
    series->setToolTip(QStringLiteral("Números de Série"));
    series->setData(NUMEROS_SERIE);
    connect(series, &QAction::triggered, this, [this] { abrirNumerosDeSerie(); });
    montar(corpo);
    resize(420, 300);
}

bool frm_Cad_Ecf::aoAbrir() {
    // An empty register is filled from the closings already stored before the first row shows.
    std::vector<Ecf> lista;
    CarregarEcfs(banco(), lista);
    carregarListas();
    if (!TelaCadastro::aoAbrir()) return false;
    if (!registro_.emInclusao()) txtCOOReinicio->setFocus();
    return true;
}

void frm_Cad_Ecf::carregarListas() {
    const bool antes = carregando_;
    carregando_ = true;
    const std::pair<QComboBox*, ListaEcf> listas[] = {{txtMarcaImpressora, ListaEcf::Marca},
                                                     {txtModelo, ListaEcf::Modelo},
                                                     {txtNumLoja, ListaEcf::NumLoja},
                                                     {txtVersaoImpressora, ListaEcf::Versao}};
    for (const auto& [combo, qual] : listas) {
        const QString atual = combo->currentText();
        combo->clear();
        for (const std::string& v : ValoresEcf(banco(), qual)) combo->addItem(qs(v));
        combo->setCurrentIndex(-1);
        combo->setEditText(atual);
    }
    carregando_ = antes;
}

void frm_Cad_Ecf::aoMostrar() {
    TravasEcf t;   // a new printer: everything open
    if (!registro_.emInclusao()) t = TravasDoRegistro(registro_.atual());
    txtNumEcf->setEnabled(t.numEcf);
    txtNumSerie->setEnabled(t.numSerie);
    txtMarcaImpressora->setEnabled(t.marca);
    txtModelo->setEnabled(t.modelo);
    txtNumLoja->setEnabled(t.numLoja);
    txtVersaoImpressora->setEnabled(t.versao);
    txtCOOReinicio->setEnabled(t.cooReinicio);
}

void frm_Cad_Ecf::aposComando(int id) {
    if (id == NOVO) {
        carregarListas();
        mostrarRegistro();
        txtNumEcf->setFocus();
    }
}

int frm_Cad_Ecf::abrirNumerosDeSerie() {
    frm_Ope_Atualizar_ECF tela(this);
    if (!tela.carregar()) return 0;
    return tela.exec();
}

}  // namespace zelta
