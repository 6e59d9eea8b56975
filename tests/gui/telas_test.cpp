// Screens over a small business database: the generation screen's preselection, opening
// refusals, controls during a run, Cancel and closing during a run; the settings screen's
// refusal; the unit chooser's tick rules and save; the permission editor's all-or-nothing save.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QSet>
#include <QTest>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/acesso.h"
#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "app/senha.h"
#include "checks/critica.h"
#include "config/class_ini.h"
#include "config/config_base.h"
#include "config/config_ini_sped.h"
#include "gui/app/frm_cust_permissoes.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/config/frm_configuracao_sped.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/efd/frm_selecionar_unidades_negocio.h"
#include "gui/base/trabalho.h"
#include "fixture_telas.h"
#include "pausa_trabalho.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class TelaTeste : public testing::Test, public FixtureTelas {
protected:
    void SetUp() override { montar(); }
    void TearDown() override { desmontar(); }
};

}  // namespace

// ---------------------------------------------------------------- generation screen

TEST(GeracaoTela, PreselecionaOUltimoMesFechado) {
    // The month still open is never offered: its sales are not over.
    struct Caso { Data hoje; const char* mes; int ano; } casos[] = {
        {Data::de(2025, 3, 10), "Fevereiro", 2025},
        {Data::de(2025, 3, 11), "Fevereiro", 2025},
        {Data::de(2025, 1, 5), "Dezembro", 2024},
        {Data::de(2025, 12, 31), "Novembro", 2025},
    };
    for (const auto& c : casos) {
        frm_Ope_Gerar_Arquivo tela(nullptr, c.hoje);
        EXPECT_EQ(tela.MesApuracao->currentText(), QString::fromUtf8(c.mes)) << c.hoje.isoData();
        EXPECT_EQ(tela.AnoApuracao->value(), c.ano);
        EXPECT_EQ(tela.cboPeriodo->currentText(), QStringLiteral("Mês completo"));
        EXPECT_FALSE(tela.Botao_Cancelar->isEnabled());
    }
}

TEST(GeracaoTela, AnoNaoDesceAbaixoDe2011PeloSpinMasPodeSerDigitado) {
    frm_Ope_Gerar_Arquivo tela(nullptr, Data::de(2012, 6, 20));
    tela.AnoApuracao->stepBy(-1);
    EXPECT_EQ(tela.AnoApuracao->value(), 2011);
    tela.AnoApuracao->stepBy(-1);
    EXPECT_EQ(tela.AnoApuracao->value(), 2011);
    tela.AnoApuracao->stepBy(1);
    EXPECT_EQ(tela.AnoApuracao->value(), 2012);
    tela.AnoApuracao->setValue(2010);
    EXPECT_EQ(tela.AnoApuracao->value(), 2010);
}

TEST(GeracaoTela, GerarPorPeriodoTrocaMesEAnoPelasDatas) {
    frm_Ope_Gerar_Arquivo tela(nullptr, Data::de(2025, 3, 20));
    tela.show();
    tela.cboPeriodo->setCurrentIndex(3);
    EXPECT_FALSE(tela.MesApuracao->isVisible());
    EXPECT_TRUE(tela.DataIni->isVisible());
    EXPECT_TRUE(tela.Datafim->isVisible());
    tela.cboPeriodo->setCurrentIndex(1);
    EXPECT_TRUE(tela.AnoApuracao->isVisible());
    EXPECT_FALSE(tela.DataIni->isVisible());
}

TEST_F(TelaTeste, GeracaoRecusaAbrirSemUnidadeMarcadaEAbreAEscolha) {
    DadosTeste(amb->db).unidade({.sped = 0}).contabilista({});
    EXPECT_EQ(abrirGeracao(), nullptr);
    EXPECT_TRUE(amb->ui.contem("É necessário ter uma Unidade de Negócio selecionada!"));
    EXPECT_NE(principal().telaAberta(cmd::UNIDADES_NEGOCIO), nullptr);
    EXPECT_EQ(principal().telaAberta(cmd::GERAR_ARQUIVO), nullptr);
}

TEST_F(TelaTeste, GeracaoRecusaAbrirSemContabilista) {
    DadosTeste(amb->db).unidade({});
    EXPECT_EQ(abrirGeracao(), nullptr);
    EXPECT_TRUE(amb->ui.contem("É necessário ter um Contabilista cadastrado!"));
    EXPECT_EQ(principal().telaAberta(cmd::GERAR_ARQUIVO), nullptr);
}

TEST_F(TelaTeste, GeracaoSemOpcaoNaConfiguracaoRecusaEAbreAConfiguracao) {
    dadosMinimos();
    auto* tela = abrirGeracao();
    ASSERT_NE(tela, nullptr);
    tela->cbContabilista->setCurrentIndex(0);
    bool configuracaoAberta = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && m->objectName() == QLatin1String("frm_Configuracao_SPED")) {
            configuracaoAberta = true;
            m->close();
        }
    });
    vigia.start(20);
    RetornoGeracao r = gerar(tela);
    EsperarAte([&] { return configuracaoAberta; }, 5000);
    EXPECT_EQ(r.resultado, ResultadoGeracao::SemOpcao);
    EXPECT_TRUE(amb->ui.contem("É necessário ter alguma opção selecionada na configuração!"));
    EXPECT_TRUE(configuracaoAberta);
    EXPECT_TRUE(tela->Botao_Gerar->isEnabled());
}

TEST_F(TelaTeste, GeracaoLevaAConfiguracaoDaBase) {
    // The desktop's run takes the same settings as the command line's: the ICMS taken out of
    // the entry bases changes the file.
    dadosMinimos();
    for (const bool retira : {false, true}) {
        liberarCfgBASE();
        cfgBASE().RetiraICMS_PISCOFINS = retira;
        frm_Ope_Gerar_Arquivo tela;
        EXPECT_EQ(tela.parametros().retiraICMS_PISCOFINS, retira);
        EXPECT_EQ(tela.parametros().usaUN, cfgBASE().UsaUN);
    }
    liberarCfgBASE();
}

TEST_F(TelaTeste, DuranteAExecucaoSoCancelarFicaHabilitado) {
    auto* tela = geracaoProntaMarco2024();
    ASSERT_NE(tela, nullptr);

    std::vector<QWidget*> entradas = {tela->cboPeriodo, tela->MesApuracao, tela->AnoApuracao, tela->cbContabilista,
                                      tela->cbNaturezaPj, tela->cbTipoAtivPrepo, tela->cbTipoEspecial,
                                      tela->Botao_Gerar, tela->btnConfiguracao, tela->btnCopiar};
    Pausa pausa;
    ganchosGeracao().criticaEstaOK = [&] {
        pausa.chegar();
        return false;   // the checks block the file
    };
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    ASSERT_TRUE(pausa.esperarChegada());
    // The window's thread is free while the run works: the screen shows the run going on.
    EXPECT_TRUE(EsperarAte([&] { return tela->txtMensagemGeracao->toPlainText().contains(QStringLiteral("Início")); }));
    for (QWidget* w : entradas) EXPECT_FALSE(w->isEnabled()) << ss(w->objectName());
    EXPECT_TRUE(tela->Botao_Cancelar->isEnabled());
    EXPECT_TRUE(tela->lblTempo->text().startsWith(QStringLiteral("Tempo decorrido: ")));
    pausa.liberar();
    RetornoGeracao r = tela->aguardarGeracao();
    EXPECT_EQ(r.resultado, ResultadoGeracao::Bloqueado);
    for (QWidget* w : entradas) EXPECT_TRUE(w->isEnabled()) << ss(w->objectName());
    EXPECT_FALSE(tela->Botao_Cancelar->isEnabled());
    EXPECT_EQ(tela->ProgressBar->value(), 0);
    EXPECT_TRUE(amb->ui.contem("Existem Inconsistências"));
    EXPECT_TRUE(tela->txtMensagemGeracao->toPlainText().contains(QStringLiteral("Não foi possível gerar o arquivo!")));

    tela->btnCopiar_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), tela->txtMensagemGeracao->toPlainText());
}

TEST_F(TelaTeste, RecusasDoPeriodoEDosIndicadoresFocamOCampo) {
    dadosMinimos();
    ClassINI::WriteString("SPED_FISCAL", "NfVenda", "True");
    liberarCfgSPED();
    auto* tela = abrirGeracao();
    ASSERT_NE(tela, nullptr);
    principal().activateWindow();
    tela->MesApuracao->setCurrentIndex(2);
    tela->AnoApuracao->setValue(2024);

    tela->cbContabilista->setCurrentIndex(-1);
    EXPECT_EQ(gerar(tela).resultado, ResultadoGeracao::SemIndicador);
    EXPECT_TRUE(amb->ui.contem("O Contabilista precisa ser definido!"));

    tela->cbContabilista->setCurrentIndex(0);
    tela->cbNaturezaPj->setCurrentIndex(-1);
    EXPECT_EQ(gerar(tela).resultado, ResultadoGeracao::SemIndicador);
    EXPECT_TRUE(amb->ui.contem("O Indicador da Natureza precisa ser definido!"));

    tela->AnoApuracao->setValue(2010);
    EXPECT_EQ(gerar(tela).resultado, ResultadoGeracao::AnoInvalido);

    tela->cboPeriodo->setCurrentIndex(3);
    tela->DataIni->setText(QStringLiteral("10/03/2024"));
    tela->Datafim->setText(QStringLiteral("01/03/2024"));
    EXPECT_EQ(gerar(tela).resultado, ResultadoGeracao::PeriodoInvalido);
    EXPECT_TRUE(amb->ui.contem("A data final do período não pode ser menor do que a data inicial."));
}

TEST_F(TelaTeste, CancelarDuranteAExecucaoPerguntaEParaNoProximoPonto) {
    auto* tela = geracaoProntaMarco2024();
    ASSERT_NE(tela, nullptr);
    Pausa pausa;
    ganchosGeracao().criticaEstaOK = [&] {
        pausa.chegar();
        return !execucao().cancelar;
    };
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    ASSERT_TRUE(pausa.esperarChegada());
    ASSERT_TRUE(EsperarAte([&] { return tela->Botao_Cancelar->isEnabled(); }));
    amb->ui.respostas = {Resposta::Nao, Resposta::Sim};
    tela->Botao_Cancelar->click();   // No: goes on
    EXPECT_FALSE(execucao().cancelar);
    tela->Botao_Cancelar->click();   // Yes
    // The check run gives the controls back at its cancel point.
    EXPECT_FALSE(tela->Botao_Gerar->isEnabled());
    if (ganchosCritica().reabilitarControles) ganchosCritica().reabilitarControles();
    EXPECT_TRUE(tela->Botao_Gerar->isEnabled());
    EXPECT_FALSE(tela->Botao_Cancelar->isEnabled());
    pausa.liberar();
    RetornoGeracao r = tela->aguardarGeracao();
    EXPECT_EQ(r.resultado, ResultadoGeracao::Cancelado);
    EXPECT_TRUE(amb->ui.contem("Você tem certeza que deseja cancelar a operação?"));
    const QString log = tela->txtMensagemGeracao->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral(" Operação Cancelada!"))) << ss(log);
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("====================="))) << ss(log);
    EXPECT_TRUE(tela->Botao_Gerar->isEnabled());
    EXPECT_FALSE(ganchosCritica().reabilitarControles);
}

TEST_F(TelaTeste, FecharDuranteAExecucaoPerguntaEFechaQuandoARunPara) {
    QPointer<frm_Ope_Gerar_Arquivo> tela = geracaoProntaMarco2024();
    ASSERT_NE(tela, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
    ASSERT_NE(sub, nullptr);
    Pausa pausa;
    ganchosGeracao().criticaEstaOK = [&] {
        pausa.chegar();
        return false;
    };
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    ASSERT_TRUE(pausa.esperarChegada());
    amb->ui.respostas = {Resposta::Nao};
    sub->close();                    // No: stays
    EXPECT_TRUE(sub->isVisible());
    EXPECT_FALSE(execucao().janelaFechada);
    amb->ui.respostas = {Resposta::Sim};
    sub->close();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(execucao().janelaFechada);
    EXPECT_TRUE(tela->txtMensagemGeracao->toPlainText().isEmpty());
    pausa.liberar();
    RetornoGeracao r = tela->aguardarGeracao();
    EXPECT_EQ(r.resultado, ResultadoGeracao::JanelaFechada);
    EXPECT_FALSE(amb->ui.contem("Existem Inconsistências"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tela.isNull());
    EXPECT_EQ(principal().telaAberta(cmd::GERAR_ARQUIVO), nullptr);
}

// ---------------------------------------------------------------- settings screen

TEST_F(TelaTeste, ConfiguracaoSemCaixaMarcadaRecusaEComUmaGrava) {
    frm_Configuracao_SPED tela;
    for (auto* c : tela.ckbConfig) EXPECT_FALSE(c->isChecked());
    EXPECT_FALSE(tela.btnGravar_Click());
    EXPECT_TRUE(amb->ui.contem("É necessário ter uma opção selecionada!"));
    EXPECT_NE(tela.result(), QDialog::Accepted);

    tela.ckbConfig[3]->setChecked(true);   // coupons
    tela.ckbValorBruto->setChecked(true);
    EXPECT_TRUE(tela.btnGravar_Click());
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfCupom", ""), "True");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "ValorBruto", ""), "True");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfVenda", ""), "False");
    EXPECT_TRUE(execucao().opcoes.NfCupom);
    EXPECT_TRUE(execucao().opcoes.ValorBruto);
}

// ---------------------------------------------------------------- unit chooser

TEST_F(TelaTeste, UnidadesMatrizPrimeiroUmaEmpresaSoEGravaTudo) {
    DadosTeste(amb->db)
        .unidade({.codigo = 1, .cnpj = "11222333000181", .sped = 0})
        .unidade({.codigo = 2, .cnpj = "11222333000262", .sped = -1})
        .unidade({.codigo = 3, .razao = std::nullopt, .descricao = "OUTRA", .cnpj = "44555666000199", .sped = 0})
        .unidade({.codigo = 4, .razao = "SEM DOCUMENTO", .cnpj = std::nullopt, .sped = std::nullopt});
    frm_Selecionar_Unidades_Negocio tela;
    ASSERT_EQ(tela.TreeView1->topLevelItemCount(), 4);
    auto linha = [&](long codigo) {
        for (int i = 0; i < tela.TreeView1->topLevelItemCount(); ++i)
            if (tela.TreeView1->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == codigo)
                return tela.TreeView1->topLevelItem(i);
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    EXPECT_TRUE(linha(4)->text(0).endsWith(QStringLiteral("(SEM CNPJ)")));
    EXPECT_EQ(linha(3)->text(0), QStringLiteral("OUTRA (44.555.666/0001-99) - Matriz"));
    EXPECT_FALSE(tela.Botao_Ok->isEnabled());

    // A branch alone is taken back at once.
    linha(2)->setCheckState(0, Qt::Unchecked);
    linha(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(linha(2)->checkState(0), Qt::Unchecked);
    // A unit without CNPJ never counts as a head office.
    linha(4)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(linha(4)->checkState(0), Qt::Unchecked);

    linha(1)->setCheckState(0, Qt::Checked);
    linha(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(linha(2)->checkState(0), Qt::Checked);
    EXPECT_TRUE(tela.Botao_Ok->isEnabled());
    linha(3)->setCheckState(0, Qt::Checked);   // another company
    EXPECT_FALSE(tela.Botao_Ok->isEnabled());
    linha(3)->setCheckState(0, Qt::Unchecked);
    linha(1)->setCheckState(0, Qt::Unchecked);
    linha(1)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(tela.Botao_Ok->isEnabled());

    EXPECT_TRUE(tela.Botao_Ok_Click());
    EXPECT_FALSE(tela.Botao_Ok->isEnabled());
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1"), "-1");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 2"), "-1");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 3"), "0");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 4"), "0");
}

TEST_F(TelaTeste, UnidadesFecharComAlteracaoPergunta) {
    DadosTeste(amb->db).unidade({.codigo = 1, .sped = 0});
    auto* tela = qobject_cast<frm_Selecionar_Unidades_Negocio*>(principal().abrirTela(cmd::UNIDADES_NEGOCIO));
    ASSERT_NE(tela, nullptr);
    tela->TreeView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
    amb->ui.respostas = {Resposta::Sim};
    sub->close();   // Yes saves and closes
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1"), "-1");
    ASSERT_EQ(amb->ui.registros.size(), 2u);   // the question and the success message
    EXPECT_EQ(amb->ui.registros[0].texto, "As Unidades de Negócio escolhidas foram alteradas. Deseja gravá-las?");
}

TEST_F(TelaTeste, UnidadesMostramMatrizECNPJFormatadoEDizemPorQueRecusam) {
    DadosTeste(amb->db)
        .unidade({.codigo = 1, .cnpj = "11222333000181", .sped = 0})
        .unidade({.codigo = 2, .cnpj = "11222333000262", .sped = 0});
    frm_Selecionar_Unidades_Negocio tela;
    ASSERT_EQ(tela.TreeView1->topLevelItemCount(), 2);
    EXPECT_TRUE(tela.TreeView1->topLevelItem(0)->text(0).endsWith(QStringLiteral("(11.222.333/0001-81) - Matriz")))
        << ss(tela.TreeView1->topLevelItem(0)->text(0));
    EXPECT_TRUE(tela.TreeView1->topLevelItem(1)->text(0).endsWith(QStringLiteral("(11.222.333/0002-62)")));
    // A branch before its head office: the tick is taken back and the screen says why.
    tela.TreeView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(tela.TreeView1->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(tela.lblAviso->text().contains(QStringLiteral("Matriz"))) << ss(tela.lblAviso->text());
    tela.TreeView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(tela.lblAviso->text().isEmpty());
}

TEST_F(TelaTeste, UnidadesDeDuasEmpresasNuncaHabilitamOk) {
    DadosTeste(amb->db)
        .unidade({.codigo = 1, .cnpj = "11222333000181", .sped = 0})
        .unidade({.codigo = 2, .cnpj = "11222333000262", .sped = 0})
        .unidade({.codigo = 3, .cnpj = "44555666000199", .sped = 0})
        .unidade({.codigo = 4, .cnpj = "11222333000343", .sped = 0});
    frm_Selecionar_Unidades_Negocio tela;
    ASSERT_EQ(tela.TreeView1->topLevelItemCount(), 4);
    // Lines in CNPJ order: 1, 2, 4 of one company, then 3.
    auto linha = [&](int i) { return tela.TreeView1->topLevelItem(i); };
    struct Passo { int linha; bool marcar; bool okEsperado; } passos[] = {
        {0, true, true},     // head office
        {1, true, true},     // its branch
        {2, true, true},     // another branch of it
        {3, true, false},    // another company
        {2, false, false},   // taking an unrelated line back leaves two companies
        {3, false, true},    // one company again
    };
    for (const auto& p : passos) {
        linha(p.linha)->setCheckState(0, p.marcar ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(linha(p.linha)->checkState(0), p.marcar ? Qt::Checked : Qt::Unchecked) << p.linha;
        EXPECT_EQ(tela.Botao_Ok->isEnabled(), p.okEsperado) << p.linha << (p.marcar ? " ticked" : " unticked");
    }
}

TEST_F(TelaTeste, UnidadesFalhaAoGravarDesfazTudoAvisaERegistra) {
    DadosTeste(amb->db)
        .unidade({.codigo = 1, .cnpj = "11222333000181", .sped = 0})
        .unidade({.codigo = 2, .cnpj = "11222333000262", .sped = 0})
        .unidade({.codigo = 3, .cnpj = "11222333000343", .sped = -1});
    frm_Selecionar_Unidades_Negocio tela;
    tela.TreeView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    tela.TreeView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(tela.Botao_Ok->isEnabled());
    // The last of the three writes fails: the first two must not stay.
    amb->sql("CREATE TRIGGER falha_unidade BEFORE UPDATE ON TABELA_UNIDADE_NEGOCIO WHEN NEW.CODIGO = 3 "
             "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    EXPECT_FALSE(tela.Botao_Ok_Click());
    EXPECT_TRUE(amb->ui.contem("na gravação das permissões e a operação não será concluida!"));
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1"), "0");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 2"), "0");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 3"), "-1");
    std::ifstream log(amb->dir / "LOGs" / "Log_Err.txt", std::ios::binary);
    const std::string registro((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(registro.find("frm_Selecionar_Unidades_Negocio.Botao_Ok_Click"), std::string::npos) << registro;
    // The changes are still there to save again.
    EXPECT_TRUE(tela.Botao_Ok->isEnabled());
    amb->sql("DROP TRIGGER falha_unidade");
    EXPECT_TRUE(tela.Botao_Ok_Click());
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1"), "-1");
    EXPECT_EQ(amb->valor("SELECT SPED FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 2"), "-1");
}

// ---------------------------------------------------------------- recalculation beside a run

TEST_F(TelaTeste, RecalculoAvulsoRecusadoDuranteAGeracao) {
    auto* tela = geracaoProntaMarco2024();
    ASSERT_NE(tela, nullptr);
    auto* recalculo = qobject_cast<frm_Ope_Recalcular_Valores*>(principal().abrirTela(cmd::RECALCULAR_VALORES));
    EXPECT_NE(recalculo, nullptr);
    Pausa pausa;
    ganchosGeracao().criticaEstaOK = [&] {
        pausa.chegar();
        return false;
    };
    ASSERT_TRUE(principal().abrirTela(cmd::GERAR_ARQUIVO));
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    ASSERT_TRUE(pausa.esperarChegada());
    // No new screen opens meanwhile: it would read the database the run is using.
    EXPECT_EQ(principal().abrirTela(cmd::UNIDADES_NEGOCIO), nullptr);
    EXPECT_TRUE(amb->ui.contem("Aguarde o término da operação em andamento!"));
    if (recalculo) {
        recalculo->MesApuracao->setCurrentIndex(0);
        recalculo->AnoApuracao->setValue(2023);
        recalculo->btnRecalcVal->click();
        EXPECT_TRUE(amb->ui.contem("Aguarde o término da geração do arquivo!"));
        EXPECT_FALSE(recalculo->emExecucao());
    }
    pausa.liberar();
    tela->aguardarGeracao();
    EXPECT_EQ(execucao().dataInicial, "01/03/2024");
    EXPECT_FALSE(execucao().opcoes.NfCupom);
}

// ---------------------------------------------------------------- permission editor

namespace {
void funcionarios(AmbienteSessao& a) {
    for (int c = 1; c <= 3; ++c)
        a.sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, GERENTE, ADMINISTRATIVO) VALUES (" + std::to_string(c) +
              ", 'GERENTE " + std::to_string(c) + "', " + a.db.Con_Texto(EmbaralharSenha("s")) + ", -1, 0)");
    a.sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, GERENTE, ADMINISTRATIVO) VALUES (9, 'VENDEDOR', 'x', 0, 0)");
    a.sql("UPDATE TABELA_CONFIG SET Senha = " + a.db.Con_Texto(EmbaralharSenha("Mestre")));
}
std::string habilitado(AmbienteSessao& a, int funcionario) {
    return a.valor("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9999003 AND FUNCIONARIO = " +
                   std::to_string(funcionario));
}
}  // namespace

TEST_F(TelaTeste, PermissoesGravamTudoOuNada) {
    DadosTeste(amb->db).unidade({});
    amb->sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
    funcionarios(*amb);
    frm_Cust_Permissoes tela;
    ASSERT_EQ(tela.TreeView1->topLevelItemCount(), 3);   // managers only
    EXPECT_FALSE(tela.Botao_Ok->isEnabled());
    for (int i = 0; i < 3; ++i) tela.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(tela.Botao_Ok->isEnabled());

    tela.TxMestre->setText(QStringLiteral("errada"));
    EXPECT_FALSE(tela.Botao_Ok_Click());
    EXPECT_TRUE(amb->ui.contem("Senha Mestre não confere!"));
    EXPECT_TRUE(tela.TxMestre->text().isEmpty());

    // The third write fails: none of the three stays.
    amb->sql("CREATE TRIGGER falha_permissao BEFORE UPDATE ON TABELA_HABILITA WHEN NEW.FUNCIONARIO = 3 "
             "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    tela.TxMestre->setText(QStringLiteral("mestre"));
    EXPECT_FALSE(tela.Botao_Ok_Click());
    EXPECT_TRUE(amb->ui.contem("na gravação das permissões e a operação não será concluida!"));
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(habilitado(*amb, f), "0") << f;

    amb->sql("DROP TRIGGER falha_permissao");
    tela.TxMestre->setText(QStringLiteral("mestre"));
    EXPECT_TRUE(tela.Botao_Ok_Click());
    EXPECT_TRUE(amb->ui.contem("Alterações efetuadas com sucesso!"));
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(habilitado(*amb, f), "-1") << f;
    EXPECT_EQ(tela.result(), QDialog::Accepted);
}

TEST_F(TelaTeste, SenhaMestreDaDataSoComAConfiguracaoLigada) {
    amb->sql("INSERT INTO TABELA_CONFIG (MINHA_UN, Senha) VALUES (1, " + amb->db.Con_Texto(EmbaralharSenha("Mestre")) +
             ")");
    const std::string doDia = SenhaMestreDoDia(Data::hoje());
    EXPECT_FALSE(SenhaMestreConfere(doDia));
    EXPECT_FALSE(SenhaMestreConfere("   "));
    EXPECT_TRUE(SenhaMestreConfere("MESTRE"));
    ClassINI::WriteString("Instalacao", "SenhaMestreData", "True");
    EXPECT_TRUE(SenhaMestreConfere(doDia));
}

TEST_F(TelaTeste, FecharAPrincipalDuranteAExecucaoEsperaARunParar) {
    auto* tela = geracaoProntaMarco2024();
    ASSERT_NE(tela, nullptr);
    bool encerrou = false;
    principal().definirAoEncerrar([&] { encerrou = true; });
    ganchosGeracao().criticaEstaOK = [&] {
        amb->ui.respostas = {Resposta::Sim};
        principal().close();   // the screen asks; the program waits for the run
        EXPECT_TRUE(execucao().janelaFechada);
        EXPECT_FALSE(encerrou);
        EXPECT_TRUE(principal().isVisible());
        return false;
    };
    EXPECT_EQ(gerar(tela).resultado, ResultadoGeracao::JanelaFechada);
    for (int i = 0; i < 5 && !encerrou; ++i) QApplication::processEvents();
    EXPECT_TRUE(encerrou);
    EXPECT_FALSE(principal().isVisible());
}

TEST(GeracaoTela, LetrasAltUnicasEEscFecha) {
    frm_Ope_Gerar_Arquivo tela(nullptr, Data::de(2025, 3, 20));
    QSet<QChar> vistas;
    auto conferir = [&](const QString& texto) {
        const int i = texto.indexOf(QLatin1Char('&'));
        if (i < 0 || i + 1 >= texto.size()) return;
        const QChar l = texto.at(i + 1).toUpper();
        EXPECT_FALSE(vistas.contains(l)) << ss(texto);
        vistas.insert(l);
    };
    for (QAbstractButton* b : tela.findChildren<QAbstractButton*>()) conferir(b->text());
    for (QLabel* l : tela.findChildren<QLabel*>())
        if (l->buddy()) conferir(l->text());
    EXPECT_TRUE(vistas.contains(QLatin1Char('G')));
    EXPECT_EQ(tela.Botao_Gerar->shortcut(), QKeySequence(QStringLiteral("Alt+G")));

    tela.show();
    QTest::keyClick(&tela, Qt::Key_Escape);
    EXPECT_FALSE(tela.isVisible());
}
