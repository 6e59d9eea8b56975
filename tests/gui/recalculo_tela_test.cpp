// The recalculation screen: its two forms and what the controls show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

using namespace zelta;

namespace {
// One unit, one product, one client and one sale of March 2024.
void notaDeMarco2024(teste::AmbienteSessao& amb) {
    amb.criarBanco();
    amb.sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
    teste::NotaT nota;
    nota.dia = Data::de(2024, 3, 5);
    nota.cliente = 1;
    nota.itens = {teste::ItemT{}};
    teste::DadosTeste(amb.db).unidade({}).produto({}).cliente({}).nota(nota);
}
}  // namespace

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

TEST(RecalculoTela, FecharDuranteORecalculoSoFechaAoTerminar) {
    teste::AmbienteSessao amb;
    notaDeMarco2024(amb);
    Principal janela;
    janela.show();
    QPointer<frm_Ope_Recalcular_Valores> tela =
        qobject_cast<frm_Ope_Recalcular_Valores*>(janela.abrirTela(cmd::RECALCULAR_VALORES));
    ASSERT_FALSE(tela.isNull());
    auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
    ASSERT_NE(sub, nullptr);
    tela->MesApuracao->setCurrentIndex(2);
    tela->AnoApuracao->setValue(2024);

    // The window's close and "Fechar Todas" while the recalculation runs: its end is seen only
    // once the window's loop runs again.
    ASSERT_TRUE(tela->btnRecalcVal_Click());
    sub->close();
    EXPECT_FALSE(tela.isNull());
    EXPECT_TRUE(tela->emExecucao());
    EXPECT_FALSE(sub->isVisible());
    janela.executarComando(cmd::FECHAR_TODAS);
    EXPECT_FALSE(tela.isNull());
    EXPECT_TRUE(tela->emExecucao());
    EXPECT_EQ(tela->aguardarRecalculo(), ResultadoRecalculo::Concluido);
    EXPECT_TRUE(amb.ui.contem("Valores Atualizados com Sucesso"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(janela.area()->subWindowList().isEmpty());
}

TEST(RecalculoTela, AoSerAtivadaFocaOMes) {
    teste::AmbienteSessao amb;
    amb.criarBanco();
    Principal janela;
    janela.show();
    QApplication::setActiveWindow(&janela);
    auto* tela = qobject_cast<frm_Ope_Recalcular_Valores*>(janela.abrirTela(cmd::RECALCULAR_VALORES));
    ASSERT_NE(tela, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
    ASSERT_NE(janela.abrirTela(cmd::UNIDADES_NEGOCIO), nullptr);
    tela->AnoApuracao->setFocus();
    janela.area()->setActiveSubWindow(sub);
    EXPECT_EQ(QApplication::focusWidget(), tela->MesApuracao);
}
TEST(RecalculoTela, GerarRecusadoDuranteORecalculo) {
    teste::AmbienteSessao amb;
    notaDeMarco2024(amb);
    Principal janela;
    janela.show();
    auto* tela = qobject_cast<frm_Ope_Recalcular_Valores*>(janela.abrirTela(cmd::RECALCULAR_VALORES));
    ASSERT_NE(tela, nullptr);
    tela->MesApuracao->setCurrentIndex(2);
    tela->AnoApuracao->setValue(2024);

    // "Gerar" pressed while the recalculation lets events run: it would take over the same
    // period, units and options.
    frm_Ope_Gerar_Arquivo geracao;
    ASSERT_TRUE(tela->btnRecalcVal_Click());
    EXPECT_FALSE(geracao.Botao_Gerar_Click());
    EXPECT_EQ(geracao.ultimoRetorno().resultado, ResultadoGeracao::Erro);
    EXPECT_TRUE(amb.ui.contem("Aguarde o término do recálculo dos valores!"));
    EXPECT_FALSE(geracao.emExecucao());
    EXPECT_TRUE(geracao.Botao_Gerar->isEnabled());
    EXPECT_EQ(tela->aguardarRecalculo(), ResultadoRecalculo::Concluido);
    EXPECT_EQ(execucao().dataInicial, "01/03/2024");
}
