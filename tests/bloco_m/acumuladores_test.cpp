// Period accumulators: codes, keys and rounding of what blocks C and D hand over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/interacao.h"
#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "support/banco_teste.h"

using namespace zelta;

namespace {

Currency M(const char* t) { return Currency::deTexto(t); }

class Acumuladores : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("zelta_acum_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        definirDiretorioBase(dir_.string());   // the error log goes there
        definirUi(&ui_);
        Sub_Zera_Ajustes();
        Sub_Zera_Acumuladores();
        Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;1403;"}, {"12", ";1202;1411;"}, {"13", ";1301;"}});
    }
    void TearDown() override {
        definirUi(nullptr);
        std::filesystem::remove_all(dir_);
    }
    const AcumuladoresApuracao& a() { return acumuladores(); }
    std::filesystem::path dir_;
    InteracaoRoteirizada ui_;
};

TEST(CodigosApuracao, CodigoDoCreditoPorCstEAliquota) {
    struct Caso { int cst; const char* aliq; const char* cod; } casos[] = {
        {50, "1,65", "101"}, {50, "0,65", "101"}, {50, "7,6", "101"}, {50, "3", "101"}, {50, "2,1", "102"},
        {50, "0", "102"},    {51, "1,65", "201"}, {51, "2,1", "202"}, {52, "1,65", "301"}, {52, "9,65", "302"},
        // common credits: the first of their kinds (block M apportions them)
        {53, "2,1", "102"},  {54, "2,1", "102"}, {55, "1,65", "201"}, {56, "1,65", "101"},
        {60, "0,99", "106"}, {61, "0,99", "206"}, {62, "0,99", "306"}, {63, "0,99", "106"}, {65, "0,99", "206"},
        {67, "1,65", "106"}, {70, "1,65", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fun_Codigo_Credito(c.cst, M(c.aliq)), c.cod) << "CST " << c.cst << " aliquota " << c.aliq;
}

TEST(CodigosApuracao, ImportacaoTemTipoDeCreditoProprio) {
    // Credit types of imports: 108 (taxed domestic revenue), 208 (non-taxed), 308 (export).
    struct Caso { int cst; const char* aliq; const char* cod; } casos[] = {
        {50, "2,1", "108"}, {50, "9,65", "108"}, {50, "1,65", "108"}, {51, "2,1", "208"}, {52, "2,1", "308"},
        {60, "0,99", "106"},   // presumed credits keep their type
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fun_Codigo_Credito(c.cst, M(c.aliq), true), c.cod) << "CST " << c.cst << " aliquota " << c.aliq;
}

TEST(CodigosApuracao, CodigoDaContribuicao) {
    struct Caso { int cst; const char* aliq; const char* basica; const char* cod; } casos[] = {
        {1, "1,65", "0,65", "01"}, {2, "2,1", "0,65", "02"}, {1, "0,65", "0,65", "51"}, {2, "0,65", "0,65", "51"},
        {5, "0,65", "0,65", "31"}, {5, "1,65", "0,65", "32"}, {1, "3", "3,00", "51"}, {1, "7,6", "3,00", "01"},
        {5, "3,00", "3,00", "31"}, {1, "0,654", "0,65", "51"},  // the rate is compared with two decimals
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fun_Codigo_Contribuicao(c.cst, M(c.aliq), c.basica), c.cod) << c.cst << " " << c.aliq;
}

TEST_F(Acumuladores, CfopGeradorDeCreditoPelaListaDeCadaLinha) {
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1102"));   // first CFOP of the first row
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1403"));
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1301"));
    EXPECT_FALSE(Fun_CFOP_Gerador_Credito("110"));   // a part of a CFOP is not a CFOP
    EXPECT_FALSE(Fun_CFOP_Gerador_Credito("5102"));
    EXPECT_FALSE(Fun_CFOP_Gerador_Credito(""));
    // Lists written without the outer separators are read the same way.
    Definir_Operacoes_Geradoras_Credito({{"04", "1251;1252"}});
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1251"));
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1252"));
}

TEST_F(Acumuladores, CompraGeraTotalDeCreditoEDetalheDaBase) {
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("1,65"), M("16,5"), 50, M("1000"), M("7,6"), M("76"), "1102"));
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("200,005"), M("1,65"), M("3,3"), 50, M("200"), M("7,6"), M("15,2"), "2102"));
    ASSERT_EQ(a().creditoPis.size(), 1u);
    const auto& t = a().creditoPis[0];
    EXPECT_EQ(t.codCred, "101");
    EXPECT_EQ(t.aliquota, M("1,65"));
    EXPECT_EQ(t.base, M("1200,01"));   // 200,005 rounded half away from zero before it is added
    EXPECT_EQ(t.valor, M("19,8"));
    EXPECT_EQ(t.cst, 50);
    ASSERT_EQ(a().creditoCofins.size(), 1u);
    EXPECT_EQ(a().creditoCofins[0].valor, M("91,2"));

    ASSERT_EQ(a().baseCreditoPis.size(), 1u);
    EXPECT_EQ(a().baseCreditoPis[0].natBcCred, "01");
    EXPECT_EQ(a().baseCreditoPis[0].cst, 50);
    EXPECT_EQ(a().baseCreditoPis[0].base, M("1200,01"));
    ASSERT_EQ(a().baseCreditoCofins.size(), 1u);
    EXPECT_EQ(a().baseCreditoCofins[0].aliquota, M("7,6"));
    EXPECT_EQ(a().baseCreditoCofins[0].cst, 50);   // the COFINS detail is keyed by the PIS CST too
}

TEST_F(Acumuladores, ChavesSeparamCodigoEAliquota) {
    Fun_Acumula_Credito_Item(50, M("100"), M("1,65"), M("1,65"), 50, M("100"), M("7,6"), M("7,6"), "1102");
    Fun_Acumula_Credito_Item(50, M("100"), M("2,1"), M("2,1"), 50, M("100"), M("9,65"), M("9,65"), "1102");
    Fun_Acumula_Credito_Item(61, M("100"), M("0,99"), M("0,99"), 61, M("100"), M("4,56"), M("4,56"), "1301");
    Fun_Acumula_Credito_Item(70, M("100"), M("0"), M("0"), 70, M("100"), M("0"), M("0"), "1102");
    // An import at the same rates as the 102 purchase is a total of its own.
    Fun_Acumula_Credito_Item(50, M("100"), M("2,1"), M("2,1"), 50, M("100"), M("9,65"), M("9,65"), "3102");
    ASSERT_EQ(a().creditoPis.size(), 4u);   // CST 70 adds no credit
    EXPECT_EQ(a().creditoPis[1].codCred, "102");
    EXPECT_EQ(a().creditoPis[2].codCred, "206");
    EXPECT_EQ(a().creditoPis[3].codCred, "108");
    EXPECT_EQ(a().creditoCofins[3].codCred, "108");
    EXPECT_EQ(a().baseCreditoPis[2].natBcCred, "13");
}

TEST_F(Acumuladores, CreditoPresumidoDeDevolucaoNaoEntra) {
    EXPECT_TRUE(Fun_Acumula_Credito_Item(60, M("100"), M("0,99"), M("0,99"), 60, M("100"), M("4,56"), M("4,56"), "1202"));
    EXPECT_TRUE(a().creditoPis.empty());
    EXPECT_TRUE(a().baseCreditoPis.empty());
    // Code 12 with an ordinary credit CST does count.
    EXPECT_TRUE(Fun_Acumula_Credito_Item(50, M("100"), M("1,65"), M("1,65"), 50, M("100"), M("7,6"), M("7,6"), "1202"));
    EXPECT_EQ(a().creditoPis.size(), 1u);
    EXPECT_EQ(a().baseCreditoPis.at(0).natBcCred, "12");
}

TEST_F(Acumuladores, CfopForaDaTabelaRespondeOUltimoCodigoSemDetalhe) {
    EXPECT_EQ(CodigoBaseCalculoCredito("1949", M("10"), M("10"), 50, M("1,65"), M("7,6")), "13");
    EXPECT_TRUE(a().baseCreditoPis.empty());
}

TEST_F(Acumuladores, TabelaIlegivelFalhaUmaVezEParaOBloco) {
    Definir_Base_Sped_Credito(nullptr);   // forgets the rows; nowhere to read them from
    EXPECT_EQ(CodigoBaseCalculoCredito("1102", M("10"), M("10"), 50, M("1,65"), M("7,6")), "-1");
    EXPECT_FALSE(Fun_Acumula_Credito_Item(50, M("10"), M("1,65"), M("0,17"), 50, M("10"), M("7,6"), M("0,76"), "1102"));
    EXPECT_FALSE(Fun_CFOP_Gerador_Credito("1102"));
    EXPECT_EQ(ui_.registros.size(), 1u);   // reported once, not once per item
}

TEST_F(Acumuladores, ReceitaTributadaSomaContribuicaoPorCodigoEAliquota) {
    ASSERT_TRUE(pSomaReceitaBruta(M("500"), 1, 1, "", M("1,65"), M("7,6"), M("500"), M("500")));
    ASSERT_TRUE(pSomaReceitaBruta(M("100,005"), 1, 1, "", M("1,65"), M("7,6"), M("100"), M("100")));
    ASSERT_TRUE(pSomaReceitaBruta(M("300"), 1, 1, "", M("0,65"), M("3"), M("300"), M("300")));
    EXPECT_EQ(a().receitaBrutaTributadaPis, M("900,01"));
    EXPECT_EQ(a().receitaBrutaTributadaCofins, M("900,01"));
    ASSERT_EQ(a().contribuicaoPis.size(), 2u);
    EXPECT_EQ(a().contribuicaoPis[0].codCont, "01");
    EXPECT_EQ(a().contribuicaoPis[0].receita, M("600,01"));
    EXPECT_EQ(a().contribuicaoPis[1].codCont, "51");
    ASSERT_EQ(a().contribuicaoCofins.size(), 2u);
    EXPECT_EQ(a().contribuicaoCofins[0].aliquota, M("7,6"));
    EXPECT_EQ(a().contribuicaoCofins[1].codCont, "51");
    EXPECT_TRUE(a().receitaNaoTributada.empty());
}

TEST_F(Acumuladores, AliquotasDesencontradasNaoDuplicamAContribuicao) {
    // PIS at the cumulative rate with COFINS at the non-cumulative one: each tax keys its own
    // total by its own rate, so the second sale adds to the first.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Fun_Receita_por_Aliquota_Basica(M("0,65"), M("7,6"), M("100"), M("100"), M("100"), 1));
    ASSERT_EQ(a().contribuicaoPis.size(), 1u);
    EXPECT_EQ(a().contribuicaoPis[0].codCont, "51");
    EXPECT_EQ(a().contribuicaoPis[0].receita, M("200"));
    ASSERT_EQ(a().contribuicaoCofins.size(), 1u);
    EXPECT_EQ(a().contribuicaoCofins[0].codCont, "01");
}

TEST_F(Acumuladores, ReceitaSemContribuicaoPorCstENatureza) {
    struct Caso { int cst; const char* nat; const char* natEsperada; } casos[] = {
        {6, "", "999"}, {4, "", "004"}, {4, "405", "405"}, {7, "12", "012"}, {6, "", "999"},
    };
    for (const auto& c : casos)
        ASSERT_TRUE(pSomaReceitaBruta(M("10"), c.cst, c.cst, c.nat, M("0"), M("0"), M("0"), M("0")));
    ASSERT_EQ(a().receitaNaoTributada.size(), 3u);
    EXPECT_EQ(a().receitaNaoTributada[0].cstPis, 6);
    EXPECT_EQ(a().receitaNaoTributada[0].receitaPis, M("20"));
    EXPECT_EQ(a().receitaNaoTributada[0].receitaCofins, M("20"));
    EXPECT_EQ(a().receitaNaoTributada[1].receitaPis, M("20"));   // CST 4 under both natures
    const auto& d = a().receitaNaoTributadaDetalhe;
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].natRec, "999");
    EXPECT_EQ(d[0].receitaPis, M("20"));
    EXPECT_EQ(d[1].natRec, "004");
    EXPECT_EQ(d[2].natRec, "405");
    EXPECT_EQ(d[3].natRec, "012");
    EXPECT_TRUE(a().receitaBrutaTributadaPis.zero());
}

TEST_F(Acumuladores, Cst05SemAliquotaEContribuicaoCumulativaDeBaseZero) {
    // A sale under substitution stored without rate: code 31 at 0,65 / 3,00 with its revenue
    // and base 0, never revenue without contribution.
    ASSERT_TRUE(pSomaReceitaBruta(M("50"), 5, 5, "", M("0"), M("0"), M("50"), M("50")));
    EXPECT_TRUE(a().receitaNaoTributada.empty());
    EXPECT_TRUE(a().receitaNaoTributadaDetalhe.empty());
    ASSERT_EQ(a().contribuicaoPis.size(), 1u);
    EXPECT_EQ(a().contribuicaoPis[0].codCont, "31");
    EXPECT_EQ(a().contribuicaoPis[0].aliquota, M("0,65"));
    EXPECT_EQ(a().contribuicaoPis[0].receita, M("50"));
    EXPECT_EQ(a().contribuicaoPis[0].base, M("0"));
    ASSERT_EQ(a().contribuicaoCofins.size(), 1u);
    EXPECT_EQ(a().contribuicaoCofins[0].codCont, "31");
    EXPECT_EQ(a().contribuicaoCofins[0].aliquota, M("3"));
    // With a rate it is the same line, with its base.
    ASSERT_TRUE(pSomaReceitaBruta(M("50"), 5, 5, "", M("0,65"), M("3"), M("50"), M("50")));
    ASSERT_EQ(a().contribuicaoPis.size(), 1u);
    EXPECT_EQ(a().contribuicaoPis[0].receita, M("100"));
    EXPECT_EQ(a().contribuicaoPis[0].base, M("50"));
}

TEST_F(Acumuladores, AjustesDeDevolucaoSobrevivemAoInicioDoBlocoC) {
    Sub_Grava_Ajustes(123, "05/01/2024", {M("1"), M("2,5")}, {M("4,6"), M("11,504")});
    Sub_Grava_Ajustes(124, "06/01/2024", {M("0,5")}, {M("2,3")});
    Sub_Zera_Acumuladores();
    ASSERT_EQ(a().ajustesPis.size(), 2u);
    const auto& aj = a().ajustesPis[0];
    EXPECT_EQ(aj.indAj, "0");
    EXPECT_EQ(aj.vlAj, M("3,5"));
    EXPECT_EQ(aj.codAj, "06");
    EXPECT_EQ(aj.numDoc, "123");
    EXPECT_EQ(aj.dtRef, "05012024");
    EXPECT_EQ(a().ajustesCofins[0].vlAj, M("16,1"));   // each item rounded as it is added
    EXPECT_EQ(a().totalAjustesPis, M("4"));
    EXPECT_EQ(a().totalAjustesCofins, M("18,4"));
    Sub_Zera_Ajustes();
    EXPECT_TRUE(a().ajustesPis.empty());
    EXPECT_TRUE(a().totalAjustesCofins.zero());
}

}  // namespace

namespace {

// The CFOP table read from Sped.db once per run: changes made between runs are seen.
TEST(TabelaCreditoSped, LidaUmaVezPorExecucao) {
    teste::BaseVazia base(teste::Motor::SQLite);
    ASSERT_TRUE(base.disponivel());
    definirDiretorioBase(base.pasta());
    InteracaoRoteirizada ui;
    definirUi(&ui);
    Camada_BaseDados sped;
    ASSERT_TRUE(sped.BASE_Definir(base.local(), {}, true, true));
    ASSERT_TRUE(sped.COMANDO_Executar(
        "CREATE TABLE TABELA_OPER_GER_CRED (CODIGO INTEGER PRIMARY KEY, COD_OPER_GER_CRED TEXT, CFOP TEXT)", true));
    ASSERT_TRUE(sped.COMANDO_Executar("INSERT INTO TABELA_OPER_GER_CRED VALUES (2, '12', ';1202;')", true));
    ASSERT_TRUE(sped.COMANDO_Executar("INSERT INTO TABELA_OPER_GER_CRED VALUES (1, '04', ';1253;1202;')", true));

    Definir_Base_Sped_Credito(&sped);
    Sub_Zera_Acumuladores();
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1253"));
    // Key order: the first row that lists 1202 is code 04; without a match, the last row's code.
    EXPECT_EQ(CodigoBaseCalculoCredito("1202", M("1"), M("1"), 50, M("1,65"), M("7,6")), "04");
    EXPECT_EQ(CodigoBaseCalculoCredito("1949", M("1"), M("1"), 50, M("1,65"), M("7,6")), "12");

    ASSERT_TRUE(sped.COMANDO_Executar("INSERT INTO TABELA_OPER_GER_CRED VALUES (3, '13', ';1303;')", true));
    EXPECT_FALSE(Fun_CFOP_Gerador_Credito("1303"));   // still this run's rows
    Sub_Zera_Acumuladores();
    EXPECT_TRUE(Fun_CFOP_Gerador_Credito("1303"));
    EXPECT_TRUE(ui.registros.empty());

    Definir_Base_Sped_Credito(nullptr);
    definirUi(nullptr);
}

}  // namespace
