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

frm_Con_Apuracao_PC_Produto::frm_Con_Apuracao_PC_Produto(QWidget* parent, const Data& hoje)
    : TelaApuracao(QStringLiteral("frm_Con_Apuracao_PC_Produto"), QStringLiteral("Apuração por Produto"), parent) {
    auto* painel = new QWidget;
    DataIni = CampoData(painel, "DataIni", Data::de(hoje.ano, hoje.mes, 1));
    Datafim = CampoData(painel, "Datafim", hoje);
    QuickData = new DataInicialWidget(painel);
    CbSelecao = new CbSelecaoWidget(CarregarListasSelecao(banco(), cfgBASE().MostrarFantasia), painel);
    CbSelecao->setObjectName(QStringLiteral("CbSelecao"));
    criarUnidades(painel);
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
    s.unidades = unidadesMarcadas();
    const std::string legenda = s.unidades.empty() ? std::string() : CBUn->regras().Text();
    return consultarNoTrabalho<ResultadoApuracaoProduto>(
        [s](ResultadoApuracaoProduto& r) { return Consultar_Apuracao_Produto(banco(), s, r); },
        [legenda](const ResultadoApuracaoProduto& r) { return Montar_Grade_Produto(r, legenda); },
        [](const ResultadoApuracaoProduto& r) { return Grafico_Produto(r.resumo); },
        [this](ResultadoApuracaoProduto& r) { resultado_ = std::move(r); }, [this] { DataIni->setFocus(); });
}

}  // namespace zelta
