// The fiscal-printer screens on the demo database: opened from the ribbon, a daily closing
// typed through the widgets for a demo till and day, saved, and the month generated with that
// closing and the coupons it tied; the printer register's locks and refusals; the serial
// assignment and the enabling/disabling screens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <fstream>

#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "base/formato.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "config/class_ini.h"
#include "demo/demo.h"
#include "efd/geracao.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_atualizar_ecf.h"
#include "gui/corrections/frm_ope_desabilitar_ecf.h"
#include "gui/registers/frm_cad_ecf.h"
#include "gui/registers/frm_cad_reducao_z.h"
#include "fixture_demo.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

const std::string SERIE_DEMO = "BE0910101000112345";

class TelasEcfDemo : public testing::Test {
protected:
    void SetUp() override {
        amb = std::make_unique<AmbienteSessao>();
        ASSERT_TRUE(CriarEIniciarDemo(*amb));
        // Other tests put stand-ins in place of some screens; these tests want the real ones.
        registrarTelasPadrao();
        janela = std::make_unique<Principal>();
        janela->montarBarras();
        janela->show();
    }
    void TearDown() override {
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pEncerrarSessao();
        amb.reset();
    }
    std::string valor(const std::string& sql) {
        auto rs = banco().CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio() ? (*rs)[0].texto() : std::string("<nenhum>");
    }
    void executar(const std::string& sql) { ASSERT_TRUE(banco().COMANDO_Executar(sql, true)) << sql; }
    static void digitar(QLineEdit* l, const QString& texto) {
        l->setFocus();
        l->selectAll();
        QTest::keyClick(l, Qt::Key_Backspace);
        l->setCursorPosition(0);
        QTest::keyClicks(l, texto);
    }
    std::unique_ptr<AmbienteSessao> amb;
    std::unique_ptr<Principal> janela;
};

// The lines of a generated file, without CR LF.
std::vector<std::string> linhasDe(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        r.push_back(DeWin1252(l));
    }
    return r;
}

}  // namespace

TEST_F(TelasEcfDemo, ComandosDaFaixaAbremAsTelas) {
    auto* ecf = qobject_cast<frm_Cad_Ecf*>(janela->abrirTela(cmd::ECF));
    auto* rz = qobject_cast<frm_Cad_Reducao_Z*>(janela->abrirTela(cmd::REDUCAO_Z));
    ASSERT_NE(ecf, nullptr);
    ASSERT_NE(rz, nullptr);
    EXPECT_FALSE(amb->ui.contem("não está disponível"));
    EXPECT_EQ(ecf->windowTitle(), QStringLiteral("Cadastro de ECF"));
    EXPECT_EQ(rz->windowTitle(), QStringLiteral("Cadastro da Redução Z"));
    EXPECT_EQ(ecf->Mostrador->text(), QStringLiteral("  Registro 1/3"));
    EXPECT_TRUE(rz->Mostrador->text().startsWith(QStringLiteral("  Registro 1/")));
    // A stored closing: its date, serial and rate count are locked, its rates shown as labels.
    EXPECT_FALSE(rz->txtData_movimento->isEnabled());
    EXPECT_FALSE(rz->cbNumSerie->isEnabled());
    EXPECT_FALSE(rz->txtNumAliquotas->isEnabled());
    ASSERT_FALSE(rz->lblAliquotas.empty());
    EXPECT_EQ(rz->lblAliquotas[0]->text(), QStringLiteral("17,00 %"));
    EXPECT_FALSE(rz->txtAliquotas[0]->isEnabled());
}

TEST_F(TelasEcfDemo, ReducaoDigitadaEntraNoArquivoComOsCuponsQueAmarrou) {
    // A demo closing taken away, and its coupons loosened from the printer: the operator types
    // it again from the printed Redução Z.
    auto rs = banco().CONSULTA_Carregar(
        "SELECT * FROM TABELA_REDUCAOZ WHERE NUMSERIE = '" + SERIE_DEMO + "' ORDER BY DATAMOVIMENTO LIMIT 1", true);
    ASSERT_TRUE(rs && !rs->vazio());
    const Data dia = (*rs)["DATAMOVIMENTO"].data();
    const std::string cooRedZ = (*rs)["COOREDZ"].texto(), cooIni = (*rs)["COOINICIAL"].texto(),
                      cooFim = (*rs)["COOFINAL"].texto(), crz = (*rs)["NUMEROREDUCAO"].texto(),
                      maquina = (*rs)["NUM_MAQUINA"].texto(), unidade = (*rs)["UNIDADE_NEGOCIO"].texto();
    const Currency gt = (*rs)["GRANDETOTAL"].dinheiro(), isentos = (*rs)["ISENTOS"].dinheiro(),
                   st = (*rs)["SUBSTITUICAO"].dinheiro();
    const std::string tributado = Substituir((*rs)["TOTALIZADORESTRIBUTADOS"].texto(), ";", "");
    const std::string id = (*rs)["IDREDUCAO"].texto();
    const std::string de = banco().Con_DataHora(dia.soData()), ate = banco().Con_DataHora(dia.ddmmyyyy_barras() + " 23:59:59", true);
    const std::string cuponsDoDia = " FROM TABELA_NOTA1 WHERE TIPO_IMPRESSAO = 2 AND DIA BETWEEN " + de + " AND " + ate +
                                    " AND NUM_MAQUINA = " + maquina + " AND UNIDADE_NEGOCIO = " + unidade;
    const std::string quantos = valor("SELECT COUNT(*)" + cuponsDoDia);
    ASSERT_NE(quantos, "0");
    executar("DELETE FROM TABELA_REDUCAOZ WHERE IDREDUCAO = " + id);
    executar("UPDATE TABELA_NOTA1 SET NUMERO_ECF = NULL" + cuponsDoDia.substr(std::string(" FROM TABELA_NOTA1").size()));

    auto* tela = qobject_cast<frm_Cad_Reducao_Z*>(janela->abrirTela(cmd::REDUCAO_Z));
    ASSERT_NE(tela, nullptr);
    tela->Executar_Comando(TelaCadastro::NOVO);
    EXPECT_EQ(tela->Mostrador->text(), QStringLiteral(" Inclusão"));
    EXPECT_TRUE(tela->txtData_movimento->hasFocus() || !QApplication::focusWidget());
    const QString data = qs(dia.formatar("ddmmyyyy"));
    digitar(tela->txtData_movimento, data);
    digitar(tela->txtContador_reducao, qs(cooRedZ));
    digitar(tela->txtIniDia, qs(cooIni));
    digitar(tela->txtFimDia, qs(cooFim));
    digitar(tela->txtDataReducao, data);
    digitar(tela->txtHoraReducao, QStringLiteral("223000"));
    digitar(tela->txtNumReducao, qs(crz));
    const int i = tela->cbNumSerie->findText(qs(SERIE_DEMO));
    ASSERT_GE(i, 0);
    tela->cbNumSerie->setCurrentIndex(i);
    emit tela->cbNumSerie->activated(i);
    EXPECT_EQ(tela->txMarcaImpressora->text(), QStringLiteral("BEMATECH"));
    digitar(tela->txtNum_Maquina->lineEdit(), qs(maquina));
    digitar(tela->txtUnidade_Negocio->lineEdit(), qs(unidade));
    digitar(tela->txtGrandeTotal, qs(Fmt_Milhar(gt, 2)));
    digitar(tela->txtIsentos, qs(Fmt_Milhar(isentos, 2)));
    digitar(tela->txtSubstituicao, qs(Fmt_Milhar(st, 2)));
    digitar(tela->txtNumAliquotas, QStringLiteral("9"));
    QTest::keyClick(tela->txtNumAliquotas, Qt::Key_Return);
    EXPECT_TRUE(amb->ui.contem("Pode ser Digitado no Máximo Oito Alíquotas!"));
    EXPECT_TRUE(tela->txtAliquotaPorcentagem.empty());
    digitar(tela->txtNumAliquotas, QStringLiteral("1"));
    QTest::keyClick(tela->txtNumAliquotas, Qt::Key_Return);
    ASSERT_EQ(tela->txtAliquotaPorcentagem.size(), 1u);
    digitar(tela->txtAliquotaPorcentagem[0], QStringLiteral("17"));
    digitar(tela->txtAliquotas[0], qs(tributado));

    amb->ui.registros.clear();
    tela->Executar_Comando(TelaCadastro::GRAVAR);
    for (const auto& m : amb->ui.registros) ADD_FAILURE() << "mensagem: " << m.texto;
    EXPECT_TRUE(tela->Mostrador->text().startsWith(QStringLiteral("  Registro ")));
    EXPECT_EQ(valor("SELECT COUNT(*)" + cuponsDoDia + " AND NUMERO_ECF = '" + SERIE_DEMO + "'"), quantos);
    EXPECT_EQ(valor("SELECT ALIQUOTAS FROM TABELA_REDUCAOZ WHERE NUMSERIE = '" + SERIE_DEMO +
                    "' AND DATAMOVIMENTO = " + de),
              "17;");

    // The month: the closing typed is in C405 and the coupons it tied give its C481/C485.
    for (const char* chave : {"NfVenda", "NfEntrada", "NfCompra", "NfCupom", "NfVendaNaoECF"})
        ClassINI::WriteString("SPED_FISCAL", chave, "True");
    ParametrosGeracao p;
    p.mes = DEMO_MES;
    p.ano = DEMO_ANO;
    p.contabilista = 1;
    p.indNaturezaPJ = "00";
    p.indAtividade = "2";
    p.indSituacaoEspecial = "";
    p.opcoes.NfVenda = p.opcoes.NfEntrada = p.opcoes.NfCompra = p.opcoes.NfCupom = p.opcoes.NfVendaNaoECF = true;
    p.usaUN = true;
    p.hoje = Data::de(DEMO_ANO, DEMO_MES, 1).somarMeses(1).somarDias(9);
    p.salvarEscolhas = false;
    RetornoGeracao r = Gerar_Arquivo_EFD(p);
    std::string mostradas;
    for (const auto& m : amb->ui.registros) mostradas += m.texto + "\n";
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << mostradas;
    const auto linhas = linhasDe(r.caminho);
    const std::string c405 = "|C405|" + dia.ddmmyyyy() + "|";
    size_t k = 0;
    while (k < linhas.size() && !(ComecaCom(linhas[k], c405) && Contem(linhas[k], "|" + crz + "|" + cooRedZ + "|")))
        ++k;
    ASSERT_LT(k, linhas.size()) << "C405 do dia não encontrado";
    // C405 DT_DOC|CRO|CRZ|NUM_COO_FIN|GT_FIN|VL_BRT
    const auto campos = Dividir(linhas[k], '|');
    ASSERT_GE(campos.size(), 8u);
    EXPECT_EQ(campos[6], Fmt_Decimal(gt, 2));
    EXPECT_EQ(campos[7], Fmt_Decimal(Currency::deTexto(tributado) + isentos + st, 2));
    int c481 = 0, c485 = 0;
    for (size_t j = k + 1; j < linhas.size() && !ComecaCom(linhas[j], "|C405|") && !ComecaCom(linhas[j], "|C400|"); ++j) {
        c481 += ComecaCom(linhas[j], "|C481|");
        c485 += ComecaCom(linhas[j], "|C485|");
    }
    EXPECT_GT(c481, 0);
    EXPECT_EQ(c481, c485);
}

TEST_F(TelasEcfDemo, CadastroDeEcfTravasInclusaoERecusa) {
    auto* tela = qobject_cast<frm_Cad_Ecf*>(janela->abrirTela(cmd::ECF));
    ASSERT_NE(tela, nullptr);
    // A stored printer keeps what it has; its restart counter stays open and has the focus.
    EXPECT_FALSE(tela->txtMarcaImpressora->isEnabled());
    EXPECT_FALSE(tela->txtModelo->isEnabled());
    EXPECT_TRUE(tela->txtCOOReinicio->isEnabled());

    tela->Executar_Comando(TelaCadastro::NOVO);
    EXPECT_EQ(tela->Mostrador->text(), QStringLiteral(" Inclusão"));
    EXPECT_TRUE(tela->txtMarcaImpressora->isEnabled());
    digitar(tela->txtNumEcf, QStringLiteral("4"));
    digitar(tela->txtNumSerie, QStringLiteral("EL0100000001234567"));
    digitar(tela->txtMarcaImpressora->lineEdit(), QStringLiteral("ELGIN"));
    digitar(tela->txtModelo->lineEdit(), QStringLiteral("FIT"));
    digitar(tela->txtNumLoja->lineEdit(), QStringLiteral("1"));
    digitar(tela->txtVersaoImpressora->lineEdit(), QStringLiteral("01.00.00"));
    digitar(tela->txtCOOReinicio, QStringLiteral("0"));
    tela->Executar_Comando(TelaCadastro::GRAVAR);
    EXPECT_TRUE(amb->ui.contem("O contador de Reinicio tem que ser maior que zero!"));
    EXPECT_TRUE(tela->txtCOOReinicio->hasFocus() || !QApplication::focusWidget());
    digitar(tela->txtCOOReinicio, QStringLiteral("1"));
    tela->Executar_Comando(TelaCadastro::GRAVAR);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TABELA_SPED_ECF WHERE NUMSERIE = 'EL0100000001234567'"), "1");
    EXPECT_EQ(tela->Mostrador->text(), QStringLiteral("  Registro 3/4"));

    // A printer with closings stays.
    tela->Barra->setValue(0);
    amb->ui.respostas = {Resposta::Sim};
    tela->Executar_Comando(TelaCadastro::DELETAR);
    EXPECT_TRUE(amb->ui.contem("Este registro não pode ser apagado pois existem vinculações a ele."));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TABELA_SPED_ECF"), "4");
}

TEST_F(TelasEcfDemo, AtribuicaoDeSerieAosCuponsDeUmaMaquina) {
    executar("UPDATE TABELA_NOTA1 SET NUMERO_ECF = NULL WHERE TIPO_IMPRESSAO = 2 AND NUMERO_ECF = '" + SERIE_DEMO + "'");
    frm_Ope_Atualizar_ECF tela;
    ASSERT_TRUE(tela.carregar());
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Atualizar Números de Série dos PDV's"));
    int impressora = -1, cupons = -1;
    for (int r = 0; r < tela.grdImpressoras->rowCount(); ++r)
        if (tela.grdImpressoras->item(r, 2)->text() == qs(SERIE_DEMO)) impressora = r;
    for (int r = 0; r < tela.grdCupons->rowCount(); ++r)
        if (tela.grdCupons->item(r, 0)->text().isEmpty()) cupons = r;
    ASSERT_GE(impressora, 0);
    ASSERT_GE(cupons, 0);
    EXPECT_FALSE(tela.cmdAtualizar->isEnabled());
    tela.grdImpressoras->selectRow(impressora);
    tela.grdCupons->selectRow(cupons);
    EXPECT_TRUE(tela.cmdAtualizar->isEnabled());
    EXPECT_TRUE(tela.lblMensagem->text().startsWith(QStringLiteral("Atualizar os dados da máquina ")));
    amb->ui.respostas = {Resposta::Sim};
    tela.cmdAtualizar_Click();
    EXPECT_TRUE(amb->ui.contem("Dados alterados com sucesso!"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TABELA_NOTA1 WHERE TIPO_IMPRESSAO = 2 AND NUMERO_ECF IS NULL"), "0");
    EXPECT_FALSE(tela.cmdAtualizar->isEnabled());
}

TEST_F(TelasEcfDemo, DesabilitarEHabilitarUmDia) {
    const Data dia = Data::analisar(valor("SELECT MIN(DATAMOVIMENTO) FROM TABELA_REDUCAOZ WHERE NUMSERIE = '" +
                                          SERIE_DEMO + "'"))
                         .value_or(Data{});
    ASSERT_FALSE(dia.vazia());
    frm_Ope_Desabilitar_ECF tela;
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Habilitar\\Desabilitar ECF's"));
    tela.cmdGravar_Click();
    EXPECT_TRUE(amb->ui.contem("Data inválida!"));
    tela.DataIni->setText(qs(dia.ddmmyyyy_barras()));
    tela.cbNum_Serie->setCurrentIndex(tela.cbNum_Serie->findText(qs(SERIE_DEMO)));
    tela.optDesabilitar->setChecked(true);
    const long tirados = tela.cmdGravar_Click();
    EXPECT_GT(tirados, 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TABELA_REDUCAOZ WHERE NUMSERIE = '" + SERIE_DEMO +
                    "' AND DATAMOVIMENTO = " + banco().Con_DataHora(dia)),
              "0");
    tela.optHabilitar->setChecked(true);
    EXPECT_EQ(tela.cmdGravar_Click(), tirados);
}
