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

namespace {
QLineEdit* texto(QWidget* pai, const char* nome, const char* coluna, int maximo) {
    auto* l = new QLineEdit(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setProperty("campoDados", QString::fromLatin1(coluna));
    l->setMaxLength(maximo);
    return l;
}
}  // namespace

frm_Cad_Contador::frm_Cad_Contador(QWidget* parent)
    : frm_Cad_Contador(std::make_unique<CadastroContador>(banco()), parent) {}

frm_Cad_Contador::frm_Cad_Contador(std::unique_ptr<CadastroContador> r, QWidget* parent)
    : TelaCadastro(*r, false, parent), registro_(std::move(r)) {
    setObjectName(QStringLiteral("frm_Cad_Contador"));
    setWindowTitle(QStringLiteral("Cadastro do Contabilista"));
    auto* corpo = new QWidget(this);
    TxNome = texto(corpo, "TxNome", "Nome", 50);
    txtCpf = texto(corpo, "txtCpf", "CPF", 14);
    txtCnpj = texto(corpo, "txtCnpj", "CNPJ", 18);
    txtCrc = texto(corpo, "txtCrc", "CRC", 15);
    txtEmail = texto(corpo, "txtEmail", "Email", 200);
    txtTelefone = texto(corpo, "txtTelefone", "Telefone", 14);
    txtFax = texto(corpo, "txtFax", "FAX", 14);
    txtLogradouro = texto(corpo, "txtLogradouro", "Endereco_Logradouro", 50);
    txtNumero = texto(corpo, "txtNumero", "Endereco_Numero", 10);
    txtComplemento = texto(corpo, "txtComplemento", "Endereco_Complemento", 20);
    txtBairro = texto(corpo, "txtBairro", "Bairro", 30);
    txtCep = texto(corpo, "txtCep", "Cep", 9);
    txtCep->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}-?[0-9]{0,3}")), txtCep));
    txtCodigoCidade = texto(corpo, "txtCodigoCidade", "Codigo_Cidade", 7);
    txtCodigoCidade->setReadOnly(true);
    txtCodigoCidade->setFocusPolicy(Qt::NoFocus);
    cbUf = new QComboBox(corpo);
    cbUf->setObjectName(QStringLiteral("cbUf"));
    cbUf->setProperty("campoDados", QStringLiteral("Uf"));
    for (const auto& uf : SiglasUF()) cbUf->addItem(qs(uf), qs(uf));
    cbUf->setCurrentIndex(-1);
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
