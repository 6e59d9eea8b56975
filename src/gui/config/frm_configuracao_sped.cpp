#include "gui/config/frm_configuracao_sped.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/config_ini_sped.h"
#include "efd/execucao.h"
#include "errors/tratamento_erro.h"
#include "gui/base/qt_interacao.h"
#include "gui/estilo.h"

namespace zelta {

frm_Configuracao_SPED::frm_Configuracao_SPED(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Configuracao_SPED"));
    setWindowTitle(QStringLiteral("Configurar SPED - PIS/COFINS"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Marque as opções que deseja que apareçam no arquivo:"), this));
    // Shown in this order; the indexes are those the settings know them by.
    const struct { int indice; const char* legenda; } caixas[] = {
        {0, "Notas de saída - com destaque de PIS/COFINS "},
        {1, "Notas de compra - com destaque de PIS/COFINS"},
        {4, "Notas de entrada - com destaque de PIS/COFINS"},
        {2, "Notas de saída - Nota fiscal de venda ao consumidor modelo D1 com destaque de PIS/COFINS "},
        {3, "Cupons fiscais"},
    };
    for (const auto& c : caixas) {
        ckbConfig[c.indice] = new QCheckBox(QString::fromUtf8(c.legenda), this);
        ckbConfig[c.indice]->setObjectName(QStringLiteral("ckbConfig%1").arg(c.indice));
        v->addWidget(ckbConfig[c.indice]);
    }
    auto* linha = new QFrame(this);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    v->addWidget(linha);
    ckbValorBruto = new QCheckBox(QStringLiteral("Colocar no valor da mercadoria o valor bruto (Valor + Desconto)"), this);
    ckbValorBruto->setObjectName(QStringLiteral("ckbValorBruto"));
    ckValoresCadastro = new QCheckBox(
        QStringLiteral("Nas notas de entrada utilizar os valores de PIS/COFINS do cadastro dos produtos"), this);
    ckValoresCadastro->setObjectName(QStringLiteral("ckValoresCadastro"));
    v->addWidget(ckbValorBruto);
    v->addWidget(ckValoresCadastro);
    btnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(btnGravar);
    v->addLayout(h);
    connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravar_Click(); });

    const configINIsped& cfg = cfgSPED();
    ckbConfig[0]->setChecked(cfg.SPED_NfVenda);
    ckbConfig[1]->setChecked(cfg.SPED_NfCompra);
    ckbConfig[4]->setChecked(cfg.SPED_NfEntrada);
    ckbConfig[2]->setChecked(cfg.SPED_NfVendaNaoECF);
    ckbConfig[3]->setChecked(cfg.SPED_NfCupom);
    ckbValorBruto->setChecked(cfg.SPED_ValorBruto);
    ckValoresCadastro->setChecked(cfg.SPED_Entradas_ValorCadastro);

    EstilizarTela(this);
    setFixedSize(sizeHint());
}

bool frm_Configuracao_SPED::btnGravar_Click() {
    try {
        OpcoesConfiguracaoSPED o;
        o.nfVenda = ckbConfig[0]->isChecked();
        o.nfCompra = ckbConfig[1]->isChecked();
        o.nfVendaNaoECF = ckbConfig[2]->isChecked();
        o.nfCupom = ckbConfig[3]->isChecked();
        o.nfEntrada = ckbConfig[4]->isChecked();
        o.valorBruto = ckbValorBruto->isChecked();
        o.entradasValorCadastro = ckValoresCadastro->isChecked();
        if (!GravarConfiguracaoSPED(cfgSPED(), o, &execucao().opcoes)) return false;
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(0, e.what(), "frmConfig.btnGravar_Click");
        return false;
    }
    accept();
    return true;
}

}  // namespace zelta
