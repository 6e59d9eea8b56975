#include "gui/registers/frm_cad_contador.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "registers/municipios_uf.h"

namespace zelta {

frm_Cad_Contador::frm_Cad_Contador(QWidget* parent)
    : frm_Cad_Contador(std::make_unique<CadastroContador>(banco()), parent) {}

frm_Cad_Contador::frm_Cad_Contador(std::unique_ptr<CadastroContador> r, QWidget* parent)
    : TelaCadastro(*r, false, parent), registro_(std::move(r)) {
    setObjectName(QStringLiteral("frm_Cad_Contador"));
    setWindowTitle(QStringLiteral("Cadastro do Contabilista"));
    auto* corpo = new QWidget(this);
    TxNome = CampoTexto(corpo, "TxNome", "Nome", 50);
    txtCpf = CampoTexto(corpo, "txtCpf", "CPF", 14);
    txtCnpj = CampoTexto(corpo, "txtCnpj", "CNPJ", 18);
    txtCrc = CampoTexto(corpo, "txtCrc", "CRC", 15);
    txtEmail = CampoTexto(corpo, "txtEmail", "Email", 200);
    txtTelefone = CampoTexto(corpo, "txtTelefone", "Telefone", 14);
    txtFax = CampoTexto(corpo, "txtFax", "FAX", 14);
    txtLogradouro = CampoTexto(corpo, "txtLogradouro", "Endereco_Logradouro", 50);
    txtNumero = CampoTexto(corpo, "txtNumero", "Endereco_Numero", 10);
    txtComplemento = CampoTexto(corpo, "txtComplemento", "Endereco_Complemento", 20);
    txtBairro = CampoTexto(corpo, "txtBairro", "Bairro", 30);
    txtCep = CampoTexto(corpo, "txtCep", "Cep", 9);
    txtCep->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}-?[0-9]{0,3}")), txtCep));
    txtCodigoCidade = CampoTexto(corpo, "txtCodigoCidade", "Codigo_Cidade", 7);
    txtCodigoCidade->setReadOnly(true);
    txtCodigoCidade->setFocusPolicy(Qt::NoFocus);
    std::vector<std::pair<std::string, std::string>> ufs;
    for (const auto& uf : SiglasUF()) ufs.emplace_back(uf, uf);
    cbUf = CampoLista(corpo, "cbUf", "Uf", ufs);
    cbMunicipio = new QComboBox(corpo);   // not bound: it writes Cidade and Codigo_Cidade itself
    cbMunicipio->setObjectName(QStringLiteral("cbMunicipio"));
    cbMunicipio->setMinimumWidth(220);

    auto* dados = new QGroupBox(QStringLiteral("Contabilista"), corpo);
    auto* f = new QFormLayout(dados);
    f->addRow(QStringLiteral("Nome"), TxNome);
    f->addRow(QStringLiteral("CPF"), txtCpf);
    f->addRow(QStringLiteral("CNPJ"), txtCnpj);
    f->addRow(QStringLiteral("CRC"), txtCrc);
    f->addRow(QStringLiteral("E-mail"), txtEmail);
    f->addRow(QStringLiteral("Telefone"), txtTelefone);
    f->addRow(QStringLiteral("Fax"), txtFax);
    auto* endereco = new QGroupBox(QStringLiteral("Endereço"), corpo);
    auto* g = new QFormLayout(endereco);
    g->addRow(QStringLiteral("Logradouro"), txtLogradouro);
    g->addRow(QStringLiteral("Número"), txtNumero);
    g->addRow(QStringLiteral("Complemento"), txtComplemento);
    g->addRow(QStringLiteral("Bairro"), txtBairro);
    g->addRow(QStringLiteral("CEP"), txtCep);
    g->addRow(QStringLiteral("UF"), cbUf);
    g->addRow(QStringLiteral("Município"), cbMunicipio);
    g->addRow(QStringLiteral("Código IBGE"), txtCodigoCidade);
    auto* grade = new QGridLayout(corpo);
    grade->addWidget(dados, 0, 0);
    grade->addWidget(endereco, 0, 1);

    connect(cbUf, &QComboBox::currentIndexChanged, this, [this] {
        if (!carregando_) carregarMunicipios(QString());
    });
    connect(cbMunicipio, &QComboBox::activated, this, [this](int i) {
        cadastro_.definir("Cidade", ss(cbMunicipio->itemText(i)));
        txtCodigoCidade->setText(cbMunicipio->itemData(i).toString());
    });
    montar(corpo);
    resize(760, 360);
}

void frm_Cad_Contador::carregarMunicipios(const QString& codigo) {
    const bool antes = carregando_;
    carregando_ = true;
    cbMunicipio->clear();
    for (const auto& m : MunicipiosDaUF(sessao().caminho("Ceps.db"), ss(cbUf->currentText())))
        cbMunicipio->addItem(qs(m.nome), qs(m.codigo));
    cbMunicipio->setCurrentIndex(codigo.isEmpty() ? -1 : cbMunicipio->findData(codigo));
    carregando_ = antes;
    if (!antes && !codigo.isEmpty()) return;
    if (!antes) {
        // Another state: the town chosen before no longer applies.
        cadastro_.definir("Cidade", "");
        txtCodigoCidade->clear();
    }
}

void frm_Cad_Contador::aoMostrar() {
    const QString codigo = qs(cadastro_.valor("Codigo_Cidade"));
    carregarMunicipios(codigo);
    if (cbMunicipio->currentIndex() < 0 && !cadastro_.valor("Cidade").empty()) {
        // A town the list does not have stays visible as it was stored.
        cbMunicipio->setEditable(false);
        cbMunicipio->addItem(qs(cadastro_.valor("Cidade")), codigo);
        cbMunicipio->setCurrentIndex(cbMunicipio->count() - 1);
    }
}

}  // namespace zelta
