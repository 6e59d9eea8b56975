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

namespace {
std::vector<int> codigos(const ComboCheckUNWidget* cb) {
    std::vector<int> v;
    if (cb->isHidden()) return v;
    ComboCheckUN& r = const_cast<ComboCheckUNWidget*>(cb)->regras();
    if (r.TodasMarcadas()) return v;
    const std::string t = r.UNsMarcadas();
    size_t i = 0;
    while (i < t.size()) {
        size_t f = t.find(',', i);
        if (f == std::string::npos) f = t.size();
        v.push_back(std::atoi(t.substr(i, f - i).c_str()));
        i = f + 1;
    }
    return v;
}
}  // namespace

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
    CBUn = new ComboCheckUNWidget(painel);
    CBUn->setObjectName(QStringLiteral("CBUn"));
    lblUnidade = new QLabel(QStringLiteral("Unidade Negócio"), painel);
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
    if (cfgBASE().UsaUN) {
        CBUn->pCarregaCboUnidadeNegocio(3, false, false);
    } else {
        CBUn->hide();
        lblUnidade->hide();
    }
}

bool frm_Con_Apuracao_CST::Consultar() {
    if (emExecucao() || SelecaoTemAspas(this)) return false;
    SelecaoApuracaoCST s;
    s.mes = MesApuracao->currentIndex() + 1;
    s.ano = AnoApuracao->value();
    s.unidades = codigos(CBUn);
    const std::string legenda = s.unidades.empty() ? std::string() : CBUn->regras().Text();
    struct Resposta {
        bool ok = false;
        ResultadoApuracaoCST r;
        GradeRelatorio grade;
        std::vector<BarraGrafico> grafico;
    };
    auto resp = std::make_shared<Resposta>();
    return executar(
        QStringLiteral("Consultando..."), false,
        [s, legenda, resp](const AcompanhamentoTela&) {
            resp->ok = Consultar_Apuracao_CST(banco(), s, resp->r);
            if (!resp->ok || resp->r.linhas.empty()) return;
            resp->grade = Montar_Grade_CST(resp->r, legenda);
            resp->grafico = Grafico_CST(resp->r.linhas);
        },
        [this, resp](bool cancelado) {
            // A cancelled query leaves the screen as it was; a failed one has said why.
            if (cancelado || !resp->ok) return;
            if (resp->r.linhas.empty()) {
                ui().mensagem("Nenhum registro no período de seleção informado!", Icone::Erro);
                mostrarSelecao();
                return;
            }
            resultado_ = std::move(resp->r);
            mostrarGrade(std::move(resp->grade), std::move(resp->grafico));
        });
}

}  // namespace zelta
