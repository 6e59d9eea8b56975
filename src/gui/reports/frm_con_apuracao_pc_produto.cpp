#include "gui/reports/frm_con_apuracao_pc_produto.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/config_base.h"
#include "corrections/alterar_chave_nfe.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"
#include "reports/impressao.h"

namespace zelta {

namespace {
QLineEdit* campoData(QWidget* pai, const char* nome, const Data& d) {
    auto* l = new QLineEdit(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setInputMask(QStringLiteral("00/00/0000"));
    l->setText(qs(d.ddmmyyyy_barras()));
    l->setMaximumWidth(100);
    return l;
}
}  // namespace

frm_Con_Apuracao_PC_Produto::frm_Con_Apuracao_PC_Produto(QWidget* parent, const Data& hoje)
    : TelaApuracao(QStringLiteral("frm_Con_Apuracao_PC_Produto"), QStringLiteral("Apuração por Produto"), parent) {
    auto* painel = new QWidget;
    DataIni = campoData(painel, "DataIni", Data::de(hoje.ano, hoje.mes, 1));
    Datafim = campoData(painel, "Datafim", hoje);
    QuickData = new DataInicialWidget(painel);
    CbSelecao = new CbSelecaoWidget(CarregarListasSelecao(banco(), cfgBASE().MostrarFantasia), painel);
    CbSelecao->setObjectName(QStringLiteral("CbSelecao"));
    CBUn = new ComboCheckUNWidget(painel);
    CBUn->setObjectName(QStringLiteral("CBUn"));
    lblUnidade = new QLabel(QStringLiteral("Unidade Negócio"), painel);
    auto* g = new QGridLayout(painel);
    g->addWidget(new QLabel(QStringLiteral("Período de"), painel), 0, 0);
    g->addWidget(DataIni, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("até"), painel), 0, 2);
    g->addWidget(Datafim, 0, 3);
    g->addWidget(QuickData, 0, 4);
    g->addWidget(CbSelecao, 1, 0, 1, 6);
    g->addWidget(lblUnidade, 2, 0);
    g->addWidget(CBUn, 2, 1, 1, 4);
    g->addWidget(Botao_Ok, 3, 4);
    g->setRowStretch(4, 1);
    g->setColumnStretch(5, 1);
    definirPainelSelecao(painel);
    if (cfgBASE().UsaUN) {
        CBUn->pCarregaCboUnidadeNegocio(3, false, false);
    } else {
        CBUn->hide();
        lblUnidade->hide();
    }
    connect(QuickData, &DataInicialWidget::clicado, this, [this] {
        if (QuickData->Resultado.isEmpty()) return;
        DataIni->setText(QuickData->Resultado);
        Datafim->setText(qs(Data::hoje().ddmmyyyy_barras()));
        Botao_Ok->click();
    });
}

bool frm_Con_Apuracao_PC_Produto::Consultar() {
    if (emExecucao() || SelecaoTemAspas(this, CbSelecao)) return false;
    const std::string campo = ConferirPeriodo(ss(DataIni->text()), ss(Datafim->text()));
    if (!campo.empty()) {
        (campo == "DataIni" ? DataIni : Datafim)->setFocus();
        mostrarSelecao();
        return false;
    }
    zelta::CbSelecao& f = CbSelecao->regras();
    SelecaoApuracaoProduto s;
    s.inicio = *Data::analisar(ss(DataIni->text()));
    s.fim = *Data::analisar(ss(Datafim->text()));
    s.grupo = f.NomeGrupo;
    s.subgrupo = f.NomeSubGrupo;
    s.categoria = std::atol(f.Categoria_.c_str());
    s.fornecedor = f.FORNECEDOR;
    s.aplicacao = ss(CbSelecao->Aplicacao());
    if (!CBUn->isHidden() && !CBUn->regras().TodasMarcadas()) {
        const std::string t = CBUn->regras().UNsMarcadas();
        size_t i = 0;
        while (i < t.size()) {
            size_t fim = t.find(',', i);
            if (fim == std::string::npos) fim = t.size();
            s.unidades.push_back(std::atoi(t.substr(i, fim - i).c_str()));
            i = fim + 1;
        }
    }
    const std::string legenda = s.unidades.empty() ? std::string() : CBUn->regras().Text();
    struct Resposta {
        bool ok = false;
        ResultadoApuracaoProduto r;
        GradeRelatorio grade;
        std::vector<BarraGrafico> grafico;
    };
    auto resp = std::make_shared<Resposta>();
    return executar(
        QStringLiteral("Consultando..."), false,
        [s, legenda, resp](const AcompanhamentoTela&) {
            resp->ok = Consultar_Apuracao_Produto(banco(), s, resp->r);
            if (!resp->ok || resp->r.linhas.empty()) return;
            resp->grade = Montar_Grade_Produto(resp->r, legenda);
            resp->grafico = Grafico_Produto(resp->r.resumo);
        },
        [this, resp](bool cancelado) {
            if (cancelado || !resp->ok) return;
            if (resp->r.linhas.empty()) {
                ui().mensagem("Nenhum registro no período de seleção informado!", Icone::Erro);
                mostrarSelecao();
                DataIni->setFocus();
                return;
            }
            resultado_ = std::move(resp->r);
            mostrarGrade(std::move(resp->grade), std::move(resp->grafico));
        });
}

}  // namespace zelta
