// Block M written from a small set of accumulated items, checked line by line by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/interacao.h"
#include "base/sessao.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_m.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "support/linhas_arquivo.h"

namespace fs = std::filesystem;
using namespace zelta;

namespace {

Currency M(const char* t) { return Currency::deTexto(t); }

class BlocoM : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zelta_bloco_m_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        definirDiretorioBase(dir_.string());
        definirUi(&ui_);
        auto& ex = execucao();
        ex.reiniciar();
        ex.opcoes = OpcoesGeracao{};
        ex.opcoes.NfVenda = true;
        ex.opcoes.NfEntrada = true;
        ex.inicio = Data::de(2024, 1, 1);
        ex.fim = Data::de(2024, 1, 31);
        ex.codIncTrib = "1";
        ex.contaVendas = "3.01.01";
        Sub_Zera_Ajustes();
        Sub_Zera_Acumuladores();
        Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}, {"13", ";1301;"}});
    }
    void TearDown() override {
        definirUi(nullptr);
        fs::remove_all(dir_);
    }

    // A purchase with credit, a taxed sale, an untaxed sale and a sales return.
    void itensPadrao(const char* receitaTributada = "500") {
        ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("1,65"), M("16,5"), 50, M("1000"), M("7,6"), M("76"),
                                             "1102"));
        ASSERT_TRUE(pSomaReceitaBruta(M(receitaTributada), 1, 1, "", M("1,65"), M("7,6"), M(receitaTributada),
                                      M(receitaTributada)));
        ASSERT_TRUE(pSomaReceitaBruta(M("100"), 6, 6, "", M("0"), M("0"), M("0"), M("0")));
        Sub_Grava_Ajustes(123, "05/01/2024", {M("1"), M("2,5")}, {M("4,6"), M("11,5")});
    }

    // The block's lines, without their CR LF.
    std::vector<std::string> gerar(int versao = 6) {
        const std::string caminho = (dir_ / "m.txt").string();
        EscritorEFD e;
        e.reiniciar();
        e.definirVersao(versao);
        EXPECT_TRUE(e.abrir(caminho));
        EXPECT_TRUE(Fun_Bloco_M(e));
        EXPECT_EQ(e.Erros_Construcao(), 0) << "a line does not fit its layout";
        e.fechar();
        return teste::linhasDoArquivo(caminho);
    }
    static std::vector<std::string> comecando(const std::vector<std::string>& linhas, const std::string& reg) {
        std::vector<std::string> r;
        for (const auto& l : linhas)
            if (l.rfind("|" + reg + "|", 0) == 0) r.push_back(l);
        return r;
    }

    fs::path dir_;
    InteracaoRoteirizada ui_;
};

TEST_F(BlocoM, CreditosEContribuicoesConferemComOsItens) {
    itensPadrao();
    const std::vector<std::string> esperado = {
        "|M001|0|",
        // Credit 1000 × 1,65% = 16,50; the contribution left after the return, 8,25 − 3,50 =
        // 4,75, is all it can discount: 11,75 carried.
        "|M100|101|0|1000,00|1,6500|||16,50|0|0|0|16,50|1|4,75|11,75|",
        "|M105|01|50|1000,00||1000,00|1000,00||||",
        "|M200|4,75|4,75|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|",
        "|M210|01|500,00|500,00|0,00|0,00|500,00|1,6500|||8,25|0,00|3,50|0,00|0,00|4,75|",
        "|M220|0|3,5|06|123||05012024|",
        "|M400|06|100,00|3.01.01||",
        "|M410|999|100,00|3.01.01||",
        // 500 × 7,6% = 38,00 − 16,10 = 21,90 discounted of the 76,00; 54,10 carried.
        "|M500|101|0|1000,00|7,6000|||76,00|0|0|0|76,00|1|21,90|54,10|",
        "|M505|01|50|1000,00||1000,00|1000,00||||",
        "|M600|21,90|21,90|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|",
        "|M610|01|500,00|500,00|0,00|0,00|500,00|7,6000|||38,00|0,00|16,10|0,00|0,00|21,90|",
        "|M620|0|16,1|06|123||05012024|",
        "|M800|06|100,00|3.01.01||",
        "|M810|999|100,00|3.01.01||",
        "|M990|16|",
    };
    EXPECT_EQ(gerar(), esperado);
    EXPECT_NE(execucao().log.find(" Gerando Bloco M...OK!"), std::string::npos);
}

TEST_F(BlocoM, CreditoDescontadoPelaContribuicaoDoPeriodo) {
    // The credit 16,50 against the contribution left after the return of 3,50.
    struct Caso { const char* receita; const char* m100Fim; } casos[] = {
        {"500", "|16,50|1|4,75|11,75|"},    // 8,25 − 3,50 = 4,75 below the credit: used in part
        {"2000", "|16,50|0|16,50|0,00|"},   // 33,00 − 3,50 = 29,50 above it: used whole
    };
    for (const auto& c : casos) {
        SetUp();
        itensPadrao(c.receita);
        const auto m100 = comecando(gerar(), "M100");
        ASSERT_EQ(m100.size(), 1u) << c.receita;
        EXPECT_EQ(m100[0].substr(m100[0].size() - std::string(c.m100Fim).size()), c.m100Fim) << c.receita;
    }
}

TEST_F(BlocoM, VariosCreditosUsamEmOrdemOQueRestaDaContribuicao) {
    // Purchases at 1,65 (16,50) and at 2,10 (21,00) against a contribution of 2000 × 1,65% =
    // 33,00: the first is used whole, the second only for the 16,50 that remain.
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("1,65"), M("16,5"), 50, M("1000"), M("7,6"), M("76"), "1102"));
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("2,1"), M("21"), 50, M("1000"), M("9,65"), M("96,5"), "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("2000"), 1, 1, "", M("1,65"), M("7,6"), M("2000"), M("2000")));
    const auto l = gerar();
    EXPECT_EQ(comecando(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|1000,00|1,6500|||16,50|0|0|0|16,50|0|16,50|0,00|",
                                        "|M100|102|0|1000,00|2,1000|||21,00|0|0|0|21,00|1|16,50|4,50|"}));
    EXPECT_EQ(comecando(l, "M200"),
              std::vector<std::string>{"|M200|33,00|33,00|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|"});
    // COFINS: 152,00 of contribution; 76,00 and 96,50 of credit: 76,00 whole, then 76,00 of 96,50.
    EXPECT_EQ(comecando(l, "M500"),
              (std::vector<std::string>{"|M500|101|0|1000,00|7,6000|||76,00|0|0|0|76,00|0|76,00|0,00|",
                                        "|M500|102|0|1000,00|9,6500|||96,50|0|0|0|96,50|1|76,00|20,50|"}));
    EXPECT_EQ(comecando(l, "M600"),
              std::vector<std::string>{"|M600|152,00|152,00|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|"});
}

TEST_F(BlocoM, ReducaoRepartidaEntreAsLinhasDeContribuicao) {
    // Two contribution lines (1000 at 1,65 and, CST 02, 200 at 2,10) and returns of 20,00 of
    // PIS: the first line bears 16,50 of them, the second the 3,50 left; each M220 sits under
    // the line it reduces and no line goes below zero.
    execucao().opcoes.NfEntrada = false;
    ASSERT_TRUE(pSomaReceitaBruta(M("1000"), 1, 1, "", M("1,65"), M("7,6"), M("1000"), M("1000")));
    ASSERT_TRUE(pSomaReceitaBruta(M("200"), 2, 2, "", M("2,1"), M("9,65"), M("200"), M("200")));
    Sub_Grava_Ajustes(77, "10/01/2024", {M("20")}, {M("80")});
    const auto l = gerar();
    std::vector<std::string> pis;
    for (const auto& x : l)
        if (x.rfind("|M2", 0) == 0) pis.push_back(x);
    EXPECT_EQ(pis, (std::vector<std::string>{
                       "|M200|0,70|0,00|0|0,70|0,00|0,00|0,70|0|0|0|0,00|0,70|",
                       "|M205|08|691201|0,70|",
                       "|M210|01|1000,00|1000,00|0,00|0,00|1000,00|1,6500|||16,50|0,00|16,50|0,00|0,00|0,00|",
                       "|M220|0|16,5|06|77||10012024|",
                       "|M210|02|200,00|200,00|0,00|0,00|200,00|2,1000|||4,20|0,00|3,50|0,00|0,00|0,70|",
                       "|M220|0|3,5|06|77||10012024|",
                   }));
    // COFINS: 76,00 and 200 × 9,65% = 19,30 against 80,00: 76,00 and 4,00.
    EXPECT_EQ(comecando(l, "M600"),
              std::vector<std::string>{"|M600|15,30|0,00|0|15,30|0,00|0,00|15,30|0|0|0|0,00|15,30|"});
    EXPECT_EQ(comecando(l, "M620"),
              (std::vector<std::string>{"|M620|0|76|06|77||10012024|", "|M620|0|4|06|77||10012024|"}));
}

TEST_F(BlocoM, ApuracaoCumulativaSemCreditosNemNaoCumulativo) {
    execucao().codIncTrib = "2";
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("1,65"), M("16,5"), 50, M("1000"), M("7,6"), M("76"), "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("1000"), 1, 1, "", M("0,65"), M("3"), M("1000"), M("1000")));
    ASSERT_TRUE(pSomaReceitaBruta(M("100"), 1, 1, "", M("1,65"), M("7,6"), M("100"), M("100")));
    const auto l = gerar();
    EXPECT_TRUE(comecando(l, "M100").empty());
    EXPECT_TRUE(comecando(l, "M500").empty());
    // The non-cumulative 1,65 is zeroed and the total agrees with the amounts written.
    EXPECT_EQ(comecando(l, "M200"),
              std::vector<std::string>{"|M200|0,00|0,00|0|0,00|0,00|0,00|0,00|6,5|0|0|6,50|6,50|"});
    EXPECT_EQ(comecando(l, "M205"), std::vector<std::string>{"|M205|12|810902|6,5|"});
    EXPECT_EQ(comecando(l, "M605"), std::vector<std::string>{"|M605|12|217201|30|"});
    EXPECT_EQ(comecando(l, "M210").at(0),
              "|M210|51|1000,00|1000,00|0,00|0,00|1000,00|0,6500|||6,50|0,00|0,00|0,00|0,00|6,50|");
}

TEST_F(BlocoM, NaoCumulativoARecolherDetalhaCodigoDeReceita) {
    ASSERT_TRUE(pSomaReceitaBruta(M("1000"), 1, 1, "", M("1,65"), M("7,6"), M("1000"), M("1000")));
    const auto l = gerar();
    EXPECT_EQ(comecando(l, "M200"),
              std::vector<std::string>{"|M200|16,50|0,00|0|16,50|0,00|0,00|16,50|0|0|0|0,00|16,50|"});
    EXPECT_EQ(comecando(l, "M205"), std::vector<std::string>{"|M205|08|691201|16,50|"});
    EXPECT_EQ(comecando(l, "M605"), std::vector<std::string>{"|M605|08|585601|76,00|"});
    EXPECT_TRUE(comecando(l, "M220").empty());
}

TEST_F(BlocoM, SoEntradasZeraOTotalESemM210) {
    execucao().opcoes.NfVenda = false;
    itensPadrao();
    const auto l = gerar();
    EXPECT_EQ(comecando(l, "M200"),
              std::vector<std::string>{"|M200|0,00|0,00|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|"});
    EXPECT_TRUE(comecando(l, "M210").empty());
    EXPECT_TRUE(comecando(l, "M610").empty());
    EXPECT_TRUE(comecando(l, "M220").empty());   // no M210 for them to hang from
    EXPECT_EQ(comecando(l, "M100").size(), 1u);
}

TEST_F(BlocoM, LeiauteDoM210AntesEDepoisDe2019) {
    struct Caso { Data inicio; int versao; size_t barras; } casos[] = {
        {Data::de(2018, 12, 1), 4, 14},   // 12 fields
        {Data::de(2019, 1, 1), 5, 17},    // 15: the base adjustments added
    };
    for (const auto& c : casos) {
        SetUp();
        execucao().inicio = c.inicio;
        execucao().fim = c.inicio.ultimoDiaDoMes();
        itensPadrao();
        const auto l = gerar(c.versao);
        for (const char* reg : {"M210", "M610"}) {
            const auto linhas = comecando(l, reg);
            ASSERT_EQ(linhas.size(), 1u);
            EXPECT_EQ(static_cast<size_t>(std::count(linhas[0].begin(), linhas[0].end(), '|')), c.barras)
                << reg << " " << c.inicio.ano;
        }
    }
}

TEST_F(BlocoM, CreditoVaiAoTipoDaReceitaAQueSeVincula) {
    // Non-cumulative regime. 600,00 of taxed and 400,00 of zero-rate revenue; 100,00 of credit
    // base under each of CST 50 (taxed revenue only), 51 (non-taxed only), 52 (export only) and
    // 53 (common to taxed and non-taxed). The common base is apportioned 600 : 400: 60,00 under
    // 101 and 40,00 under 201; the others go whole to the type of their kind.
    for (int cst : {50, 51, 52, 53})
        ASSERT_TRUE(Fun_Acumula_Credito_Item(cst, M("100"), M("1,65"), M("1,65"), cst, M("100"), M("7,6"), M("7,6"),
                                             "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("600"), 1, 1, "", M("1,65"), M("7,6"), M("600"), M("600")));
    ASSERT_TRUE(pSomaReceitaBruta(M("400"), 6, 6, "", M("0"), M("0"), M("0"), M("0")));
    const auto l = gerar();
    // 160 × 1,65% = 2,64; 140 × 1,65% = 2,31; 100 × 1,65% = 1,65; all used against 9,90.
    EXPECT_EQ(comecando(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|160,00|1,6500|||2,64|0|0|0|2,64|0|2,64|0,00|",
                                        "|M100|201|0|140,00|1,6500|||2,31|0|0|0|2,31|0|2,31|0,00|",
                                        "|M100|301|0|100,00|1,6500|||1,65|0|0|0|1,65|0|1,65|0,00|"}));
    // Without cumulative revenue VL_BC_PIS_CUM stays empty and VL_BC_PIS_NC is the whole base;
    // VL_BC_PIS is the share of the M100's type.
    EXPECT_EQ(comecando(l, "M105"), (std::vector<std::string>{
                                        "|M105|01|50|100,00||100,00|100,00||||",
                                        "|M105|01|53|100,00||100,00|60,00||||",
                                        "|M105|01|51|100,00||100,00|100,00||||",
                                        "|M105|01|53|100,00||100,00|40,00||||",
                                        "|M105|01|52|100,00||100,00|100,00||||",
                                    }));
    EXPECT_EQ(comecando(l, "M505").size(), 5u);
    // The revenue the apportionment used, for the 0111 after the 0110.
    EXPECT_EQ(execucao().linha0111, "|0111|600,00|400,00|0,00|0,00|1000,00|");
}

TEST_F(BlocoM, SemCreditoComumNaoHaRateio) {
    // Credits linked to one kind of revenue each: nothing is apportioned, no 0111.
    for (int cst : {50, 51, 52, 61, 62})
        ASSERT_TRUE(Fun_Acumula_Credito_Item(cst, M("100"), M("1,65"), M("1,65"), cst, M("100"), M("7,6"), M("7,6"),
                                             "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("600"), 1, 1, "", M("1,65"), M("7,6"), M("600"), M("600")));
    const auto l = gerar();
    std::vector<std::string> codigos;
    for (const auto& x : comecando(l, "M100")) codigos.push_back(x.substr(6, 3));
    EXPECT_EQ(codigos, (std::vector<std::string>{"101", "201", "206", "301", "306"}));
    EXPECT_EQ(execucao().linha0111, "");
}

TEST_F(BlocoM, RegimeMistoSemReceitaNaoCumulativaDeclaraABaseToda) {
    // Both regimes, but the month's revenue was all cumulative: the common credit (CST 56,
    // 100,00) bears no credit, and its base is still stated once, all of it cumulative.
    execucao().codIncTrib = "3";
    ASSERT_TRUE(Fun_Acumula_Credito_Item(56, M("100"), M("1,65"), M("1,65"), 56, M("100"), M("7,6"), M("7,6"),
                                         "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("1000"), 1, 1, "", M("0,65"), M("3"), M("1000"), M("1000")));
    const auto l = gerar();
    EXPECT_EQ(comecando(l, "M100"),
              std::vector<std::string>{"|M100|101|0|0,00|1,6500|||0,00|0|0|0|0,00|0|0,00|0,00|"});
    EXPECT_EQ(comecando(l, "M105"), std::vector<std::string>{"|M105|01|56|100,00|100,00|0,00|0,00||||"});
    EXPECT_EQ(execucao().linha0111, "|0111|0,00|0,00|0,00|1000,00|1000,00|");
}

TEST_F(BlocoM, CreditosUsadosNaOrdemDosTipos) {
    // A purchase linked to non-taxed revenue (CST 51, type 201) comes before one linked to
    // taxed revenue (CST 50, type 101), 16,50 of credit each, against 16,50 of contribution:
    // 101 is used first and whole, 201 is carried.
    ASSERT_TRUE(Fun_Acumula_Credito_Item(51, M("1000"), M("1,65"), M("16,5"), 51, M("1000"), M("7,6"), M("76"), "1102"));
    ASSERT_TRUE(Fun_Acumula_Credito_Item(50, M("1000"), M("1,65"), M("16,5"), 50, M("1000"), M("7,6"), M("76"), "1102"));
    ASSERT_TRUE(pSomaReceitaBruta(M("1000"), 1, 1, "", M("1,65"), M("7,6"), M("1000"), M("1000")));
    const auto l = gerar();
    EXPECT_EQ(comecando(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|1000,00|1,6500|||16,50|0|0|0|16,50|0|16,50|0,00|",
                                        "|M100|201|0|1000,00|1,6500|||16,50|0|0|0|16,50|1|0,00|16,50|"}));
    EXPECT_EQ(comecando(l, "M500"),
              (std::vector<std::string>{"|M500|101|0|1000,00|7,6000|||76,00|0|0|0|76,00|0|76,00|0,00|",
                                        "|M500|201|0|1000,00|7,6000|||76,00|0|0|0|76,00|1|0,00|76,00|"}));
}

TEST(ValorAliquota, ArredondaUmaVezDoProdutoExato) {
    struct Caso { const char* base; const char* aliq; const char* esperado; } casos[] = {
        {"1000", "1,65", "16,5"}, {"500", "1,65", "8,25"},
        {"0,3", "1,65", "0"},   // 0,00495: through four decimals it would become 0,0050 and then 0,01
        {"30,3", "1,65", "0,5"},
        {"-100", "1,65", "-1,65"}, {"0,01", "50", "0,01"}, {"123456789,99", "7,6", "9382716,04"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fun_Valor_Aliquota(M(c.base), M(c.aliq)), M(c.esperado)) << c.base << " x " << c.aliq;
}

}  // namespace
