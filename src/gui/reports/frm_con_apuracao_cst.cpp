#include "gui/reports/frm_con_apuracao_cst.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "config/config_base.h"
#include "db/camada_basedados.h"
#include "efd/geracao.h"
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"
#include "reports/impressao.h"

namespace zelta {


frm_Con_Apuracao_CST::frm_Con_Apuracao_CST(QWidget* parent, const Data& hoje)
    : TelaApuracao(QStringLiteral("frm_Con_Apuracao_CST"), QStringLiteral("Apuração por CST"), parent) {
    auto* painel = new QWidget;
    MesApuracao = new QComboBox(painel);
    MesApuracao->setObjectName(QStringLiteral("MesApuracao"));
    for (int m = 1; m <= 12; ++m) MesApuracao->addItem(qs(Nome_Mes(m)));
    MesApuracao->setCurrentIndex(hoje.mes - 1);
    AnoApuracao = new QSpinBox(painel);
    AnoApuracao->setObjectName(QStringLiteral("AnoApuracao"));
    AnoApuracao->setRange(1900, 9999);
    AnoApuracao->setValue(hoje.ano);
    criarUnidades(painel);
    cbOperacoes = new QComboBox(painel);
    cbOperacoes->setObjectName(QStringLiteral("cbOperacoes"));
    cbOperacoes->addItems({QStringLiteral("(Todas)"), QStringLiteral("Entradas"), QStringLiteral("Saídas")});
    cbOperacoes->hide();
    auto* g = new QGridLayout(painel);
    g->addWidget(new QLabel(QStringLiteral("Mês"), painel), 0, 0);
    g->addWidget(MesApuracao, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Ano"), painel), 0, 2);
    g->addWidget(AnoApuracao, 0, 3);
    g->addWidget(lblUnidade, 1, 0);
    g->addWidget(CBUn, 1, 1, 1, 3);
    g->addWidget(Botao_Ok, 2, 3);
    g->setRowStretch(3, 1);
    g->setColumnStretch(4, 1);
    definirPainelSelecao(painel);
}

bool frm_Con_Apuracao_CST::Consultar() {
    if (emExecucao() || SelecaoTemAspas(this)) return false;
    SelecaoApuracaoCST s;
    s.mes = MesApuracao->currentIndex() + 1;
    s.ano = AnoApuracao->value();
    s.unidades = unidadesMarcadas();
    const std::string legenda = s.unidades.empty() ? std::string() : CBUn->regras().Text();
    return consultarNoTrabalho<ResultadoApuracaoCST>(
        [s](ResultadoApuracaoCST& r) { return Consultar_Apuracao_CST(banco(), s, r); },
        [legenda](const ResultadoApuracaoCST& r) { return Montar_Grade_CST(r, legenda); },
        [](const ResultadoApuracaoCST& r) { return Grafico_CST(r.linhas); },
        [this](ResultadoApuracaoCST& r) { resultado_ = std::move(r); });
}

}  // namespace zelta
