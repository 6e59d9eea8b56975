// The recalculation screen: its two forms and what the controls show.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

#include "app/principal.h"
#include "corrections/frm_ope_recalcular_valores.h"
#include "support/ambiente_sessao.h"

using namespace zelta;

TEST(RecalculoTela, AvulsaMostraOMesEOAnoDeHoje) {
    frm_Ope_Recalcular_Valores tela(nullptr, false, Data::de(2025, 3, 14));
    EXPECT_EQ(tela.MesApuracao->currentText(), QStringLiteral("Março"));
    EXPECT_EQ(tela.AnoApuracao->value(), 2025);
    EXPECT_FALSE(tela.MesApuracao->isEditable());
    tela.AnoApuracao->stepBy(-1);
    EXPECT_EQ(tela.AnoApuracao->value(), 2024);
    EXPECT_EQ(tela.btnRecalcVal->text(), QStringLiteral("&Recalc. Valores"));
    EXPECT_EQ(tela.size(), QSize(647, 114));   // 9705 x 1710 twips

    frm_Ope_Recalcular_Valores janeiro(nullptr, false, Data::de(2025, 1, 2));
    EXPECT_EQ(janeiro.MesApuracao->currentText(), QStringLiteral("Janeiro"));
}

TEST(RecalculoTela, AutomaticaEscondeAsEntradasRodaELimpaAMarca) {
    teste::AmbienteSessao amb;
    amb.criarBanco();
    Principal janela;
    janela.show();
    {
        frm_Ope_Recalcular_Valores tela(nullptr, true);
        EXPECT_EQ(tela.height(), 85);   // 1275 twips
        EXPECT_TRUE(tela.btnRecalcVal->isHidden());
        EXPECT_TRUE(tela.MesApuracao->isHidden());
        EXPECT_TRUE(tela.AnoApuracao->isHidden());
        EXPECT_FALSE(tela.lblMensagem->isHidden());
    }
    ExecucaoSPED& r = execucao();
    r.inicio = Data::de(2024, 3, 1);
    r.fim = Data::de(2024, 3, 31);
    RecalculoAutomatico() = true;
    long barraExterna = -1;
    AcompanhamentoRecalculo externo;
    externo.barra = [&](long v, long) { barraExterna = v; };
    EXPECT_EQ(frm_Ope_Recalcular_Valores::ExecutarAutomatico(amb.db, r, externo), ResultadoRecalculo::SemNotas);
    EXPECT_EQ(barraExterna, 0);
    EXPECT_TRUE(amb.ui.contem("Não Existem Notas para o Período Escolhido!"));
    EXPECT_FALSE(RecalculoAutomatico());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.area()->subWindowList().isEmpty());
}
