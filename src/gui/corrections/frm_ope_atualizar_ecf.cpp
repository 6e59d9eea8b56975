#include "gui/corrections/frm_ope_atualizar_ecf.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/texto.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

namespace {

// Widths are given in twips (15 to a pixel).
QTableWidget* grade(QWidget* pai, const char* nome, const std::vector<std::pair<const char*, int>>& colunas) {
    auto* g = new QTableWidget(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setColumnCount(static_cast<int>(colunas.size()));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    for (int i = 0; i < static_cast<int>(colunas.size()); ++i) {
        g->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(colunas[static_cast<size_t>(i)].first)));
        g->setColumnWidth(i, colunas[static_cast<size_t>(i)].second / 15);
    }
    return g;
}

void linha(QTableWidget* g, int r, const std::vector<std::string>& valores) {
    for (int c = 0; c < static_cast<int>(valores.size()); ++c) {
        auto* it = new QTableWidgetItem(qs(valores[static_cast<size_t>(c)]));
        it->setTextAlignment(Qt::AlignCenter);
        g->setItem(r, c, it);
    }
}

}  // namespace

frm_Ope_Atualizar_ECF::frm_Ope_Atualizar_ECF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Ope_Atualizar_ECF"));
    setWindowTitle(QStringLiteral("Atualizar Números de Série dos PDV's"));
    grdImpressoras = grade(this, "grdImpressoras",
                           {{"Marca", 1050}, {"Loja ECF", 600}, {"Nº Série ECF", 2100}, {"Número ECF", 1050},
                            {"Unid. Neg.", 1050}});
    grdCupons = grade(this, "grdCupons", {{"Nº Série ECF", 2100}, {"Nº Máquina", 1050}, {"Unid. Neg.", 1050}});
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    cmdAtualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    cmdAtualizar->setObjectName(QStringLiteral("cmdAtualizar"));
    cmdAtualizar->setEnabled(false);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    h->addWidget(grdImpressoras, 5);
    h->addWidget(grdCupons, 3);
    v->addLayout(h, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lblMensagem, 1);
    rodape->addWidget(cmdAtualizar);
    v->addLayout(rodape);
    connect(grdImpressoras, &QTableWidget::itemSelectionChanged, this, [this] {
        impressora_ = grdImpressoras->currentRow();
        escolheu();
    });
    connect(grdCupons, &QTableWidget::itemSelectionChanged, this, [this] {
        cupom_ = grdCupons->currentRow();
        escolheu();
    });
    connect(cmdAtualizar, &QPushButton::clicked, this, [this] { cmdAtualizar_Click(); });
    resize(760, 360);
}

bool frm_Ope_Atualizar_ECF::carregar() {
    BuscarImpressorasReducao(banco(), impressoras_);
    grdImpressoras->setRowCount(static_cast<int>(impressoras_.size()));
    for (int i = 0; i < static_cast<int>(impressoras_.size()); ++i) {
        const ImpressoraReducao& p = impressoras_[static_cast<size_t>(i)];
        linha(grdImpressoras, i, {p.marca, p.numLoja, p.numSerie, p.numEcf, p.unidadeNegocio});
    }
    if (!carregarCupons() || impressoras_.empty()) {
        ui().mensagem("Não existem dados para atualizar!", Icone::Erro);
        return false;
    }
    return true;
}

bool frm_Ope_Atualizar_ECF::carregarCupons() {
    BuscarGruposCupons(banco(), cupons_);
    cupom_ = -1;
    grdCupons->blockSignals(true);
    grdCupons->clearSelection();
    grdCupons->setRowCount(static_cast<int>(cupons_.size()));
    for (int i = 0; i < static_cast<int>(cupons_.size()); ++i) {
        const GrupoCupons& g = cupons_[static_cast<size_t>(i)];
        linha(grdCupons, i, {g.numeroEcf, g.numMaquina, g.unidadeNegocio});
    }
    grdCupons->setCurrentCell(-1, -1);
    grdCupons->blockSignals(false);
    return !cupons_.empty();
}

void frm_Ope_Atualizar_ECF::escolheu() {
    const bool pronto = impressora_ >= 0 && impressora_ < static_cast<int>(impressoras_.size()) && cupom_ >= 0 &&
                        cupom_ < static_cast<int>(cupons_.size()) &&
                        !Trim(impressoras_[static_cast<size_t>(impressora_)].numSerie).empty();
    if (pronto)
        lblMensagem->setText(qs(MensagemAtualizacao(cupons_[static_cast<size_t>(cupom_)].numMaquina,
                                                    impressoras_[static_cast<size_t>(impressora_)].numSerie)));
    cmdAtualizar->setEnabled(pronto);
}

void frm_Ope_Atualizar_ECF::cmdAtualizar_Click() {
    if (impressora_ < 0 || cupom_ < 0) return;
    if (!AtualizarSerieCupons(banco(), impressoras_[static_cast<size_t>(impressora_)],
                              cupons_[static_cast<size_t>(cupom_)]))
        return;
    lblMensagem->clear();
    cmdAtualizar->setEnabled(false);
    if (!carregarCupons()) {
        ui().mensagem("Não existem mais dados a serem atualizados!", Icone::Erro);
        reject();
    }
}

}  // namespace zelta
