// Product steps of the check run and the normalisation of the product register.
#include "checks/criticas_produtos.h"

#include <vector>

#include "base/formato.h"
#include "base/texto.h"
#include "checks/aliquotas_produtos.h"
#include "checks/criticas_documentos.h"
#include "db/bases_referencia.h"
#include "fixture_critica.h"

namespace zelta::teste {
namespace {

// Fixture for product steps: its helpers fill TABELA_CONFIG and compare products before and after
// the register normalisation.
class Produtos : public CriticaTeste {
protected:
    // The PIS/COFINS columns of a product in one line:
    // "<cst pis>/<cst cofins> <rates> b<bases> | the same for entries | CALCULO_COFINS CALCULO_PIS_ENTRADA"
    std::string colunas(const std::string& codigo) {
        // The code goes through Con_Texto, so codes with quotes such as O'B can be used. "?" marks
        // a product that was not found.
        auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_PRO WHERE CODIGO = " + db.Con_Texto(codigo), true);
        if (!rs || rs->vazio()) return "?";
        // Rates and bases are printed with Fmt_Geral and null as "-". The expectations show 1.65
        // printed as "1,65" and 100 as "100".
        auto v = [&](const char* col) {
            const Valor& x = (*rs)[col];
            return x.nulo() ? std::string("-") : Fmt_Geral(x.dinheiro());
        };
        auto t = [&](const char* col) { return (*rs)[col].nulo() ? std::string("-") : (*rs)[col].texto(); };
        // The suffix picks the sale columns ("") or the entry columns ("_ENTRADA"). For product A
        // below this gives "1/1 1,65/7,6 b100/100".
        auto grupo = [&](const std::string& s) {
            return v(("SITUACAO_TRIBUTARIA_PIS" + s).c_str()) + "/" + v(("SITUACAO_TRIBUTARIA_COFINS" + s).c_str()) +
                   " " + v(("ALIQUOTA_PIS" + s).c_str()) + "/" + v(("ALIQUOTA_COFINS" + s).c_str()) + " b" +
                   v(("BASE_PIS" + s).c_str()) + "/" + v(("BASE_COFINS" + s).c_str());
        };
        // Joins the sale group, the entry group and the two calculation flags, for example "1/1
        // 1,65/7,6 b100/100 | -/- 0/0 b0/0 | - -".
        return grupo("") + " | " + grupo("_ENTRADA") + " | " + t("CALCULO_COFINS") + " " + t("CALCULO_PIS_ENTRADA");
    }
    // Values are SQL literals, so "NULL" leaves a column null. Entry rates default to null and
    // both CSTs default to 1.
    void configuracao(const std::string& pis, const std::string& cofins, const std::string& pisE = "NULL",
                      const std::string& cofinsE = "NULL", const std::string& cstPis = "1",
                      const std::string& cstCofins = "1") {
        // The old rows are deleted first, so the table holds only the row inserted below.
        exec("DELETE FROM TABELA_CONFIG");
        inserir("TABELA_CONFIG", {{"SITUACAO_TRIBUTARIA_PIS", cstPis}, {"ALIQUOTA_PIS", pis},
                                  {"SITUACAO_TRIBUTARIA_COFINS", cstCofins}, {"ALIQUOTA_COFINS", cofins},
                                  {"ALIQUOTA_PIS_ENTRADA", pisE}, {"ALIQUOTA_COFINS_ENTRADA", cofinsE}});
    }
    // One product: its code, the columns given to produto(), and the expected colunas() text after
    // normalisation.
    struct CasoNormalizacao {
        const char* codigo;
        Colunas antes;
        const char* depois;
    };
    // Inserts every case, runs the normalisation once, then compares each product's line with its
    // expected text.
    void normalizar(const std::vector<CasoNormalizacao>& casos) {
        for (const auto& k : casos) produto(k.codigo, k.antes);
        std::vector<std::pair<long, long>> barra;
        // The callback records each (value, maximum) progress pair for the checks below.
        ASSERT_TRUE(Fun_Atualizar_Produtos(db, [&](long v, long m) { barra.emplace_back(v, m); }));
        for (const auto& k : casos) EXPECT_EQ(colunas(k.codigo), k.depois) << k.codigo;
        // The first pair is (0, 32) and the last one reported is (28, 32). Adding or removing a
        // statement in the normalisation changes these numbers.
        ASSERT_FALSE(barra.empty());
        EXPECT_EQ(barra.front(), std::make_pair(0L, 32L));
        EXPECT_EQ(barra.back(), std::make_pair(28L, 32L));   // one step per statement
    }
};

// The step returns true exactly when the case expects no message. Cases with a rate missing or
// zero give the "É necessário" line, cases with a non-standard rate give the "inválida" line, and
// a rate of 0 next to 7.61 gives both. The cases with CSTs 2/6 and with a null CST and rate pass.
TEST_P(Produtos, ConfiguracaoDoZelta) {
    const std::string semPis = " - É necessário ter uma alíquota para o PIS cadastrada na configuração do Zelta.\r\n";
    const std::string pisInvalida = " - Valor da alíquota do PIS cadastrada na configuração do Zelta é inválida.\r\n";
    const std::string semCofins =
        " - É necessário ter uma alíquota para a COFINS cadastrada na configutação do Zelta.\r\n";
    const std::string cofinsInvalida =
        " - Valor da alíquota da COFINS cadastrada na configuração do Zelta é inválida.\r\n";
    // corpo is the expected body of the section, and empty means the step writes nothing.
    const struct {
        const char *cstPis, *pis, *cstCofins, *cofins;
        std::string corpo;
    } casos[] = {
        {"1", "1.65", "1", "7.6", ""},
        {"1", "0.65", "1", "3", ""},
        {"1", "1.6", "1", "7.6", pisInvalida},
        {"1", "1.65", "1", "NULL", semCofins},
        {"1", "0", "1", "7.61", semPis + cofinsInvalida},
        {"2", "9", "6", "NULL", ""},
        {"NULL", "NULL", "1", "7.6", ""},
    };
    for (const auto& k : casos) {
        configuracao(k.pis, k.cofins, "NULL", "NULL", k.cstPis, k.cstCofins);
        ASSERT_TRUE(rel.abrir(caminhoRelatorio));
        // The return value is compared with an empty body: no message means true.
        EXPECT_EQ(fVerifica_Config(c), k.corpo.empty()) << k.pis << " " << k.cofins;
        const std::string esperado =
            k.corpo.empty() ? "" : secao("+++++++++++++++++++++ CONFIGURAÇÕES DO ZELTA +++++++++++++++++++++", "", k.corpo);
        EXPECT_EQ(relatorio(), esperado) << k.pis << " " << k.cofins;
    }
    // With no configuration row at all, the step passes and logs its progress line with "OK!".
    exec("DELETE FROM TABELA_CONFIG");
    ASSERT_TRUE(rel.abrir(caminhoRelatorio));
    EXPECT_TRUE(fVerifica_Config(c));
    EXPECT_TRUE(Contem(run.log, " Verificando Configurações...OK!\r\n"));
}

// Products with CST 1 and no rates take the configured rates with base 100. CST 4 keeps base 100
// with rates 0. CSTs 0 and 7 end with everything 0. Entry CST 50 takes the configured entry rates.
// A differing COFINS CST follows PIS. Entry CST 73 clears its entry rates.
TEST_P(Produtos, NormalizacaoComAliquotasConfiguradas) {
    configuracao("1.65", "7.6", "1.649", "7.6");   // the entry PIS rate is rounded to 1.65
    // In product L, CALCULO_COFINS 'V' with a zero COFINS rate ends as COFINS CST 7 and flag 'P'.
    // The code O'B exercises a quote in a code.
    normalizar({
        {"A", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}},
         "1/1 1,65/7,6 b100/100 | -/- 0/0 b0/0 | - -"},
        {"C", {{"SITUACAO_TRIBUTARIA_PIS", "4"}, {"SITUACAO_TRIBUTARIA_COFINS", "4"}, {"ALIQUOTA_PIS", "0.65"},
               {"ALIQUOTA_COFINS", "3"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "100"}},
         "4/4 0/0 b100/100 | -/- 0/0 b0/0 | - -"},
        {"D", {{"SITUACAO_TRIBUTARIA_PIS", "0"}, {"SITUACAO_TRIBUTARIA_COFINS", "0"}},
         "0/0 0/0 b0/0 | -/- 0/0 b0/0 | - -"},
        {"E", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"ALIQUOTA_PIS", "1.65"},
               {"ALIQUOTA_COFINS", "7.6"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "100"},
               {"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "50"}},
         "1/1 1,65/7,6 b100/100 | 50/50 1,65/7,6 b100/100 | - -"},
        {"I", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "6"}, {"ALIQUOTA_PIS", "1.65"},
               {"ALIQUOTA_COFINS", "7.6"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "100"}},
         "1/1 1,65/7,6 b100/100 | -/- 0/0 b0/0 | - -"},
        {"J", {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "73"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "73"},
               {"ALIQUOTA_PIS_ENTRADA", "1.65"}, {"ALIQUOTA_COFINS_ENTRADA", "7.6"}},
         "-/- 0/0 b0/0 | 73/73 0/0 b0/0 | - -"},
        {"K", {{"SITUACAO_TRIBUTARIA_PIS", "7"}, {"SITUACAO_TRIBUTARIA_COFINS", "7"}, {"ALIQUOTA_PIS", "1.65"},
               {"ALIQUOTA_COFINS", "7.6"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "100"}},
         "7/7 0/0 b0/0 | -/- 0/0 b0/0 | - -"},
        {"L", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"ALIQUOTA_PIS", "1.65"},
               {"ALIQUOTA_COFINS", "0"}, {"CALCULO_COFINS", "'V'"}},
         "1/7 1,65/0 b100/100 | -/- 0/0 b0/0 | P -"},
        {"O'B", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}},
         "1/1 1,65/7,6 b100/100 | -/- 0/0 b0/0 | - -"},
    });
}

// With no configuration row, CST 1 sale rates stay 0 and the COFINS CST becomes 7 with flag 'P'.
// CST 0 becomes 7 on sale and 71 on entry. Entry CST 50/50 becomes 70/50 with base 100 and
// CALCULO_PIS_ENTRADA 'P'.
TEST_P(Produtos, NormalizacaoSemConfiguracao) {
    normalizar({
        {"A", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}},
         "1/7 0/0 b100/100 | -/- 0/0 b0/0 | P -"},
        {"D", {{"SITUACAO_TRIBUTARIA_PIS", "0"}, {"SITUACAO_TRIBUTARIA_COFINS", "0"},
               {"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "0"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "0"},
               {"BASE_PIS", "100"}, {"BASE_COFINS", "100"}},
         "7/7 0/0 b0/0 | 71/71 0/0 b0/0 | - -"},
        {"F", {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "50"}},
         "-/- 0/0 b0/0 | 70/50 0/0 b100/100 | - P"},
    });
}

// Thirteen products with entry COFINS CST 50: ten at 7.6, two at 3, one null. Product X at 3 has
// CST 70. With the option on, the ten-product rate 7.6 is written over the two 3s.
TEST_P(Produtos, AliquotaDeEntradaDaMaioria) {
    run.opcoes.Entradas_ValorCadastro = true;
    for (int i = 0; i < 13; ++i)
        produto("E" + std::to_string(i), {{"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "50"},
                                          {"ALIQUOTA_COFINS_ENTRADA", i < 10 ? "7.6" : i < 12 ? "3" : "NULL"}});
    produto("X", {{"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "70"}, {"ALIQUOTA_COFINS_ENTRADA", "3"}});
    // ORDER BY on a text code sorts E10 before E2, and the expected string follows that order.
    auto aliquotas = [&] {
        auto rs = db.CONSULTA_Carregar("SELECT CODIGO, ALIQUOTA_COFINS_ENTRADA FROM TABELA_PRO ORDER BY CODIGO", true);
        std::string s;
        for (long i = 0; i < rs->RecordCount(); ++i)
            s += rs->linha(i)[1].nulo() ? "- " : Fmt_Geral(rs->linha(i)[1].dinheiro()) + " ";
        return s;
    };

    // With the option off, the step is expected to leave the rates as they are. The result is kept
    // in `antes` to compare.
    run.opcoes.Entradas_ValorCadastro = false;
    EXPECT_TRUE(Fun_Verifica_Aliquota_Cofins_Entrada(c, false));
    const std::string antes = aliquotas();

    run.opcoes.Entradas_ValorCadastro = true;
    EXPECT_TRUE(Fun_Verifica_Aliquota_Cofins_Entrada(c, false));
    // In code order E0, E1, E10, E11, E12, E2 ... E9, X: E10 and E11 were 3; E12 has no rate
    // (matched as 0, it stays null); X is not CST 50.
    const std::string depois = "7,6 7,6 7,6 7,6 - 7,6 7,6 7,6 7,6 7,6 7,6 7,6 7,6 3 ";
    EXPECT_EQ(aliquotas(), depois);
    // The option was needed: the run with it off left E10 and E11 at 3.
    EXPECT_NE(antes, aliquotas());
    // The second variant, with the argument true, changes nothing more, and the log keeps both
    // progress lines.
    EXPECT_TRUE(Fun_Verifica_Aliquota_Cofins_Entrada(c, true));
    EXPECT_EQ(aliquotas(), depois);
    // Both progress lines end without "OK!" and the report stays empty, even though rates were
    // rewritten.
    EXPECT_TRUE(Contem(run.log, " Verificando Produtos Alíquota COFINS Entrada ...") &&
                Contem(run.log, " Verificando Produtos Alíquota COFINS Entrada (Créd.Pres)..."));
    EXPECT_FALSE(Contem(run.log, "OK!"));
    EXPECT_EQ(relatorio(), "");
}

// Sales items of the period: a note, a coupon, and items the checks must ignore.
class ProdutosDoPeriodo : public Produtos {
protected:
    // Notes for the period: 1 is a plain note, 2 is the coupon (TIPO_IMPRESSAO 2), and 3 to 5 are
    // notes the checks must skip. They are only written when the base fixture neither skipped nor
    // failed fatally.
    void SetUp() override {
        Produtos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        nota(1);
        // Used as "the coupon" by the tests below, so its items are sold through the coupon path.
        nota(2, {{"TIPO_IMPRESSAO", "2"}});
        nota(3, {{"TIPO", "45"}});
        nota(4, {{"UNIDADE_NEGOCIO", "2"}});
        nota(5, {{"FLAG", "0"}});
    }
};

// The PIS section lists P1 (rate 1) and P5 (CST 2 with rate 0), both on note 1. The COFINS section
// lists P4 (3.5) on note 2. Items on notes 3 to 5, the cancelled item and P3 with CST 5 are left
// out.
TEST_P(ProdutosDoPeriodo, AliquotasDeVenda) {
    produto("P1");
    produto("P2");
    produto("P4");
    item(1, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
    item(1, 2, "P2");
    // P3 has no register row and CST PIS 5 with rate 0, and neither rate section names it.
    item(1, 3, "P3", {{"SITUACAO_TRIBUTARIA_PIS", "5"}, {"ALIQUOTA_PIS", "0"}});
    // Cancelled: it adds no second P1 line to note 1.
    item(1, 4, "P1", {{"ALIQUOTA_PIS", "1"}, {"SITUACAO", "-1"}});
    item(2, 1, "P4", {{"ALIQUOTA_COFINS", "3.5"}});
    // Rates of 2 that would be invalid, placed on the notes of TIPO 45, unit 2 and FLAG 0. None of
    // them reaches the report.
    for (long link : {3, 4, 5}) item(link, 1, "P2", {{"ALIQUOTA_PIS", "2"}, {"ALIQUOTA_COFINS", "2"}});
    // CST 02 takes a differentiated rate of its own; without one it is refused.
    produto("P5");
    // CST 2 with its own rates 2.1 and 9.65 is accepted by both rate steps.
    item(1, 5, "P2", {{"SITUACAO_TRIBUTARIA_PIS", "2"}, {"ALIQUOTA_PIS", "2.1"},
                      {"SITUACAO_TRIBUTARIA_COFINS", "2"}, {"ALIQUOTA_COFINS", "9.65"}});
    item(1, 6, "P5", {{"SITUACAO_TRIBUTARIA_PIS", "2"}, {"ALIQUOTA_PIS", "0"}});

    EXPECT_FALSE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));
    EXPECT_FALSE(Fun_Verifica_Aliquota_COFINS_Saida(c, "1"));
    // The two sections use different line layouts: "Nota nº: 1   Produto:" in PIS, and "Nota nº 2"
    // followed by a "Produto:" line in COFINS.
    EXPECT_EQ(relatorio(),
              secao("++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++",
                    " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                    " - Nota nº: 1   Produto: PRODUTO P1 (P1)\r\n\r\n"
                    " - Nota nº: 1   Produto: PRODUTO P5 (P5)\r\n\r\n") +
                  secao("+++++++++ PRODUTOS - ALÍQUOTA COFINS INVÁLIDA (VENDAS) +++++++++++",
                        " Os seguintes produtos estão com a alíquota de saída inválida: ",
                        " - Nota nº 2\r\n - Produto: PRODUTO P4 (P4)\r\n\r\n"));
    EXPECT_TRUE(Contem(run.log, " Verificando Produtos Alíquota PIS...OK!\r\n"));
}

// The period's products, and those with an item of the run's units: a product with items of
// both kinds counts as of the units, however the month is read.
TEST_P(ProdutosDoPeriodo, ProdutosDasUnidadesEDoPeriodo) {
    const Colunas daUnidade2 = {{"UNIDADE_NEGOCIO", "2"}};
    item(1, 1, "P1");
    item(4, 1, "P1", daUnidade2);
    item(4, 2, "P7", daUnidade2);
    // Note 5 has FLAG 0, and P8 still appears in both lists.
    item(5, 1, "P8");
    // A second P1 item dated outside the period does not change P1's place, which comes from item
    // 1 of note 1.
    item(1, 2, "P1", {{"DIA", db.Con_DataHora(Data::de(2026, 12, 1), true)}});
    // P9's only item is in unit 2 and outside the period, so it is in neither list.
    item(4, 3, "P9", com(daUnidade2, {{"DIA", db.Con_DataHora(Data::de(2026, 10, 31), true)}}));
    // In parts on other connections, then in one statement here (a write not yet committed).
    for (bool escrita : {false, true}) {
        SCOPED_TRACE(escrita ? "uma leitura" : "em partes");
        // The second round opens a transaction and updates a product without committing. The read
        // must then run on this connection and give the same lists.
        if (escrita) {
            ASSERT_TRUE(db.IniciarTransacao());
            exec("UPDATE TABELA_PRO SET DESCRICAO = 'P1' WHERE CODIGO = 'P1'");
        }
        // P1 also has an item of unit 2 and is still counted among the units, as the comment above
        // the test states.
        const auto p = Fun_Produtos_Do_Periodo(db, run);
        EXPECT_EQ(p.todos, (std::vector<std::string>{"P1", "P7", "P8"}));
        EXPECT_EQ(p.dasUnidades, (std::vector<std::string>{"P1", "P8"}));
    }
    // Rolls back the update left open by the second round.
    ASSERT_TRUE(db.DesfazerTransacao());
}

// The sales steps share one read of the period's items while nothing is written; a repair
// made between two steps is seen by the next one.
TEST_P(ProdutosDoPeriodo, UmaLeituraDosItensEnquantoNadaMuda) {
    // P1 has a wrong PIS rate on notes 1 and 2, so the PIS step caches the period's items. P5 has
    // CST 5 and no nature code.
    produto("P1");
    produto("P5");
    item(1, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
    item(2, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
    item(1, 2, "P5", {{"SITUACAO_TRIBUTARIA_PIS", "5"}, {"SITUACAO_TRIBUTARIA_COFINS", "5"}});
    EXPECT_FALSE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));
    const auto* lido = c.itensDoPeriodo.get();
    ASSERT_NE(lido, nullptr);
    // The COFINS step finds nothing and, on SQLite, reuses the cached read. PostgreSQL skips that
    // pointer check.
    EXPECT_TRUE(Fun_Verifica_Aliquota_COFINS_Saida(c, "1"));
    // On a server shared with other sessions any write anywhere renews the read.
    if (GetParam() == Motor::SQLite) {
        EXPECT_EQ(c.itensDoPeriodo.get(), lido);
    }
    // This write lands after the read, and the next step has to see it.
    ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_PRO SET CODIGO_NATUREZA_RECEITA_PIS_COFINS = '101' WHERE CODIGO = 'P5'",
                                    true));
    // True because the step sees P5's new nature code. With the cached read, P5 would be listed.
    EXPECT_TRUE(Fun_Verifica_Cod_Nat_CST5(c, "1"));
    EXPECT_EQ(relatorio(), secao("++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++",
                                 " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                                 " - Nota nº: 1   Produto: PRODUTO P1 (P1)\r\n\r\n"
                                 " - Nota nº: 2   Produto: PRODUTO P1 (P1)\r\n\r\n"));
}

// One read of the period's items serves the rate and CST steps: an item that two steps find is
// listed by each, once, and each step keeps its own order (rates: description with the empty
// one first, code, note; CSTs: code, note).
TEST_P(ProdutosDoPeriodo, UmItemEmVariosPassosCadaUmNaSuaOrdem) {
    // Sets the note filter and turns sale notes on, so the rate steps and the CST step read the
    // same items.
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.FLAG = -1 AND TABELA_NOTA1.SITUACAO = 0 ";
    run.opcoes.NfVenda = true;
    // Descriptions fix the order of the rate section: P9's null description first, then arroz,
    // then zinco. By code, P10 would sort before P2.
    produto("P2", {{"DESCRICAO", "'zinco'"}});
    produto("P10", {{"DESCRICAO", "'arroz'"}});
    produto("P9", {{"DESCRICAO", "NULL"}});
    const Colunas pisErradoCstsDiferentes = {{"ALIQUOTA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "6"}};
    item(2, 1, "P2", pisErradoCstsDiferentes);   // the coupon
    item(1, 1, "P2", pisErradoCstsDiferentes);
    item(1, 2, "P10", {{"ALIQUOTA_PIS", "1"}});
    item(1, 3, "P9", {{"ALIQUOTA_PIS", "1"}});

    // The PIS step writes four lines. P2 appears on both the coupon and the note, note 1 first.
    EXPECT_FALSE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));
    const auto* lido = c.itensDoPeriodo.get();
    // A COFINS CST of 6 with the default rates is not an invalid COFINS rate, so this step adds
    // nothing.
    EXPECT_TRUE(Fun_Verifica_Aliquota_COFINS_Saida(c, "1"));
    // The CST step lists P2 once per note, ordered by code and then note, and uses the cached
    // items on SQLite.
    EXPECT_FALSE(Fun_Verifica_Diff_CST_Produtos(c));
    if (GetParam() == Motor::SQLite) {
        EXPECT_EQ(c.itensDoPeriodo.get(), lido);
    }
    EXPECT_EQ(relatorio(),
              secao("++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++",
                    " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                    " - Nota nº: 1   Produto:  (P9)\r\n\r\n"
                    " - Nota nº: 1   Produto: arroz (P10)\r\n\r\n"
                    " - Nota nº: 1   Produto: zinco (P2)\r\n\r\n"
                    " - Nota nº: 2   Produto: zinco (P2)\r\n\r\n") +
                  secao("++++++++++++++++++ PRODUTO - DIF. ST PIS/COFINS ++++++++++++++++++",
                        " As Situações Tributárias de PIS e COFINS devem ser iguais. Os seguintes produtos possuem "
                        "situações diferentes: ",
                        " - Nota nº 1\r\n   Produto: zinco (P2)\r\n   CST PIS 01 e CST COFINS 06\r\n"
                        " - Nota nº 2\r\n   Produto: zinco (P2)\r\n   CST PIS 01 e CST COFINS 06\r\n"));
}

// A step that skips its statement when the shared read found nothing to repair still repairs
// what was written after that read: a coupon that lost its CFOP gets it back.
TEST_P(ProdutosDoPeriodo, ReparoDepoisDaLeituraDoPeriodo) {
    // P1 is sold on the coupon (note 2). The item's ICMS CST 0 is set here before the period is
    // read.
    produto("P1");
    item(2, 1, "P1", {{"SITUACAO_TRIBUTARIA_ICM", "0"}});
    EXPECT_TRUE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));   // reads the period: every coupon has its CFOP
    // CFOP is cleared after the PIS step has read the period, so the cached read still shows the
    // coupon with its CFOP.
    exec("UPDATE TABELA_NOTA1 SET CFOP = NULL WHERE LINK = 2");
    // The repair has to act on the current rows. The expectation below shows the coupon's CFOP
    // back as "5.102".
    EXPECT_TRUE(Fun_Arruma_CFOP_ECF(c, "1"));
    auto rs = db.CONSULTA_Carregar("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 2", true);
    ASSERT_TRUE(rs && !rs->vazio());
    EXPECT_EQ(rs->linha(0)[0].texto(), "5.102");
}

TEST_P(ProdutosDoPeriodo, VendaPorUnidadeDeMedidaSoComValorPorUnidadeEmNotas) {
    // A beverage taxed per unit (CST 03, 0,10 and 0,47 a unit, no percentage) sold on a note:
    // neither an invalid rate nor a refused month.
    const Colunas porUnidade = {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"},
                                {"VALOR_PIS", "0.1"}, {"VALOR_COFINS", "0.47"}};
    // Item side of a CST 03 sale: CST 3 on both taxes, with percentage rates of 0.
    const Colunas itemCst3 = {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"},
                              {"ALIQUOTA_PIS", "0"}, {"ALIQUOTA_COFINS", "0"}};
    // Copies a and overwrites it with b's entries, so b wins on any shared key.
    auto juntar = [](Colunas a, const Colunas& b) {
        for (const auto& [k, v] : b) a[k] = v;
        return a;
    };
    produto("P8", juntar(porUnidade, {{"DESCRICAO", "'cerveja lata'"}}));
    produto("P1");
    item(1, 1, "P8", itemCst3);
    item(1, 2, "P1");
    // A product registered with amounts per unit passes the rate steps and the CST 3 step, even
    // though its item carries rates of 0.
    EXPECT_TRUE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));
    EXPECT_TRUE(Fun_Verifica_Aliquota_COFINS_Saida(c, "1"));
    EXPECT_TRUE(fVerifica_Pro_CST3(c, "1"));

    // Also on a coupon and a model 02 note.
    produto("P7", juntar(porUnidade, {{"DESCRICAO", "'cerveja cupom'"}}));
    produto("P6", juntar(porUnidade, {{"DESCRICAO", "'cerveja modelo 02'"}}));
    // A note with TIPO_IMPRESSAO NULL and SERIE 'D1', the model 02 case of the comment above,
    // joins the coupon.
    nota(6, {{"TIPO_IMPRESSAO", "NULL"}, {"SERIE", "'D1'"}});
    item(2, 1, "P7", itemCst3);
    item(6, 1, "P6", itemCst3);
    EXPECT_TRUE(fVerifica_Pro_CST3(c, "1"));

    // Refused, the products named: an amount per unit missing from the register for a tax sold
    // under CST 03, or no register at all. Items of another unit, of an unconfirmed note or
    // cancelled do not count.
    produto("P9", {{"DESCRICAO", "'cerveja sem cofins'"}, {"SITUACAO_TRIBUTARIA_PIS", "3"},
                   {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"VALOR_PIS", "0.1"}, {"VALOR_COFINS", "0"}});
    // The item has CST 3 only on PIS. The register's VALOR_PIS of 0 is enough to list it.
    produto("P4", {{"DESCRICAO", "'agua so pis por unidade'"}, {"SITUACAO_TRIBUTARIA_PIS", "3"},
                   {"VALOR_PIS", "0"}, {"VALOR_COFINS", "0.47"}});
    // P5 has CST 3 with no amounts, but its items are in unit 2, on the FLAG 0 note or cancelled,
    // so it is not listed.
    produto("P5", {{"DESCRICAO", "'cerveja outra unidade'"}, {"SITUACAO_TRIBUTARIA_PIS", "3"},
                   {"SITUACAO_TRIBUTARIA_COFINS", "3"}});
    item(1, 3, "P9", itemCst3);
    item(6, 2, "P4", {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"ALIQUOTA_PIS", "0"}});
    // An item code with no register row is listed with "(produto não cadastrado)".
    item(2, 2, "SEM CADASTRO", itemCst3);
    item(4, 1, "P5", itemCst3);
    item(5, 1, "P5", itemCst3);
    item(1, 4, "P5", juntar(itemCst3, {{"SITUACAO", "-1"}}));
    // The step returns false and names exactly SEM CADASTRO, P4 and P9.
    EXPECT_FALSE(fVerifica_Pro_CST3(c, "1"));
    EXPECT_EQ(relatorio(),
              secao("+++++++++++ PRODUTOS - CST = 3 (ALÍQUOTA POR UNIDADE) ++++++++++++",
                    " A contribuição por unidade de medida (CST 03) é calculada pela quantidade vendida e pelo valor "
                    "por unidade de PIS e de COFINS do cadastro do produto. Os seguintes produtos foram vendidos com "
                    "CST 03 no período sem esse valor no cadastro: ",
                    " - Codigo: SEM CADASTRO (produto não cadastrado)\r\n"
                    " - agua so pis por unidade (P4)\r\n"
                    " - cerveja sem cofins (P9)\r\n"));
}

// Five steps over the same items, run with a list of units "3,1". Each step writes its own
// section, in call order.
TEST_P(ProdutosDoPeriodo, CadastroCstENatureza) {
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.FLAG = -1 AND TABELA_NOTA1.SITUACAO = 0 ";
    run.opcoes.NfVenda = true;
    // The section prints this description in capitals, ÁGUA MINERAL, while other sections keep the
    // register's case.
    produto("P5", {{"DESCRICAO", "'água mineral'"}});
    produto("P6");
    // CST 3 with amounts per unit of 0: the CST 3 step lists P7 under a section titled differently
    // from the one in the test above.
    produto("P7", {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"VALOR_PIS", "0"},
                   {"VALOR_COFINS", "0"}});
    produto("P8");
    // P9 has a nature code and CST 4, so it is absent from the last section. P8 without one is
    // listed.
    produto("P9", {{"CODIGO_NATUREZA_RECEITA_PIS_COFINS", "101"}});
    item(1, 1, "P5", {{"SITUACAO_TRIBUTARIA_PIS", "5"}, {"SITUACAO_TRIBUTARIA_COFINS", "5"}});
    item(1, 2, "P6", {{"SITUACAO_TRIBUTARIA_COFINS", "6"}});
    item(2, 1, "P7");
    // A quote in the code is kept in the "não cadastrados" line.
    item(1, 3, "SEM'CADASTRO");
    item(1, 4, "P8", {{"SITUACAO_TRIBUTARIA_PIS", "4"}, {"SITUACAO_TRIBUTARIA_COFINS", "4"}});
    item(1, 5, "P9", {{"SITUACAO_TRIBUTARIA_PIS", "4"}, {"SITUACAO_TRIBUTARIA_COFINS", "4"}});

    EXPECT_FALSE(Fun_Verifica_Cod_Nat_CST5(c, "1"));
    EXPECT_FALSE(fVerifica_ProCad(c));
    EXPECT_FALSE(Fun_Verifica_Diff_CST_Produtos(c));
    EXPECT_FALSE(fVerifica_Pro_CST3(c, "1"));
    // The unit list "3,1" includes unit 1, so note 1's items count.
    EXPECT_FALSE(Fun_Verifica_Codigo_Natureza_Receita_PIS(c, "3,1"));   // a list of units
    EXPECT_EQ(relatorio(),
              secao("++++++++ PRODUTOS - CÓD. NATUREZA  DA  BASE  DE  CÁLCULO +++++++++",
                    " Os seguintes produtos não possuem o código da natureza da base de cálculo: ",
                    " - ÁGUA MINERAL (P5)\r\n") +
                  secao("+++++++++++++++++++ PRODUTOS - NÃO CADASTRADOS +++++++++++++++++++",
                        " Não foi possível encontrar o cadastro do(s) seguinte(s) produto(s): ",
                        " - Codigo: SEM'CADASTRO\r\n") +
                  secao("++++++++++++++++++ PRODUTO - DIF. ST PIS/COFINS ++++++++++++++++++",
                        " As Situações Tributárias de PIS e COFINS devem ser iguais. Os seguintes produtos possuem "
                        "situações diferentes: ",
                        " - Nota nº 1\r\n   Produto: PRODUTO P6 (P6)\r\n   CST PIS 01 e CST COFINS 06\r\n") +
                  secao("+++++++++++++++++++++++ PRODUTOS - CST = 3 +++++++++++++++++++++++",
                        " Para Produtos com CST = 3 a fórmula de cálculo deve ser valor. Os seguintes produtos possuem "
                        "situação diferente: ",
                        " - PRODUTO P7 (P7)\r\n") +
                  secao("++++++ PRODUTOS CST PIS 4, SEM CÓD. DA NATUREZA DE RECEITA +++++++", "",
                        " Os seguintes produtos possuem Situação tributária de PIS na Saída (Venda) como 4 (Operação "
                        "tributável), mas não possuem Código de Natureza de Receita cadastrado: \r\nCódigos:\r\nP8\r\n"));
    // The nature-of-revenue step ends its progress line without "OK!".
    EXPECT_TRUE(TerminaCom(run.log, " Verificando Produtos CST PIS 4...\r\n"));
}

// With entry values taken from the register, the CST step compares the register's entry CSTs
// instead of the items'. P1 (50/70) is listed, and P2 (50/50) passes even with COFINS 6 on its
// item.
TEST_P(ProdutosDoPeriodo, DiferencaDeCstPeloCadastroDeEntrada) {
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 ";
    run.opcoes.Entradas_ValorCadastro = true;
    produto("P1", {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "70"}});
    produto("P2", {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "50"}});
    item(1, 1, "P1");
    item(1, 2, "P2", {{"SITUACAO_TRIBUTARIA_COFINS", "6"}});   // item CSTs do not count here
    EXPECT_FALSE(Fun_Verifica_Diff_CST_Produtos(c));
    EXPECT_TRUE(Contem(relatorio(), " - Nota nº 1\r\n   Produto: PRODUTO P1 (P1)\r\n   CST PIS 50 e CST COFINS 70\r\n\r\n"));
}

TEST_P(ProdutosDoPeriodo, PorUnidadeNumSoImpostoRecusadoDizendoPorQue) {
    // A beer taxed by quantity on PIS only (CST 03 / 01) is still refused, and the report names
    // it and says that the contribution by quantity goes on both taxes.
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.FLAG = -1 AND TABELA_NOTA1.SITUACAO = 0 ";
    // CST 3 and an amount per unit on PIS only. COFINS keeps its default CST, so the pair reads 03
    // and 01.
    produto("P3", {{"DESCRICAO", "'cerveja lata'"}, {"SITUACAO_TRIBUTARIA_PIS", "3"}, {"VALOR_PIS", "0.1"}});
    item(1, 1, "P3", {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"ALIQUOTA_PIS", "0"}});
    // P1 has no register row in this test and adds no line to the CST section.
    item(1, 2, "P1");
    // The line for P3 carries an extra sentence saying that CST 03 applies to both taxes.
    EXPECT_FALSE(Fun_Verifica_Diff_CST_Produtos(c));
    EXPECT_EQ(relatorio(),
              secao("++++++++++++++++++ PRODUTO - DIF. ST PIS/COFINS ++++++++++++++++++",
                    " As Situações Tributárias de PIS e COFINS devem ser iguais. Os seguintes produtos possuem "
                    "situações diferentes: ",
                    " - Nota nº 1\r\n   Produto: cerveja lata (P3)\r\n   CST PIS 03 e CST COFINS 01\r\n"
                    "   A contribuição por unidade de medida (CST 03) vale para o PIS e a COFINS juntos: cadastre o "
                    "produto com CST 03 e o valor por unidade nos dois impostos, ou com alíquota percentual nos "
                    "dois.\r\n"));
}

TEST_P(ProdutosDoPeriodo, ProdutosSemNcmUmaVezEmQualquerUnidade) {
    produto("P1");
    produto("P2", {{"NCM", "'22021000'"}});
    item(1, 1, "P1");
    item(1, 2, "P1");
    // P1 appears on note 1 twice and on unit 2's note, and is listed once. P3 of unit 2 has no
    // register row and is not listed.
    item(4, 1, "P1");
    item(4, 2, "P3");
    item(1, 3, "P2");
    EXPECT_FALSE(Fun_Verifica_Produto_NCM(c));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++++++ PRODUTOS SEM NCM ++++++++++++++++++++++++",
                                 " -> Os seguintes produtos estão sem NCM cadastrado: ", " - P1\r\n"));
}

// The check looks up the period's products that the recalculation read: an item written after
// that read counts as well.
TEST_P(ProdutosDoPeriodo, ProdutosSemNcmDeItensGravadosDepoisDaLeitura) {
    produto("P1");
    produto("P4");
    item(1, 1, "P1");
    // The period's products are read before P4's item exists.
    ASSERT_EQ(Fun_Produtos_Do_Periodo(c.db, c.run).todos, std::vector<std::string>{"P1"});
    item(1, 2, "P4");
    // P4 is listed as well, so the NCM step does not rely only on the earlier product read.
    EXPECT_FALSE(Fun_Verifica_Produto_NCM(c));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++++++ PRODUTOS SEM NCM ++++++++++++++++++++++++",
                                 " -> Os seguintes produtos estão sem NCM cadastrado: ", " - P1\r\n - P4\r\n"));
}

TEST_P(ProdutosDoPeriodo, NcmDaTributacaoMonofasica) {
    // The Sped base is created in the fixture's folder and opened, and c.sped points to it for the
    // NCM step.
    ASSERT_TRUE(CriarBaseSped(base->pasta() + "/Sped.db"));
    Camada_BaseDados sped;
    ASSERT_TRUE(sped.BASE_Definir(base->pasta() + "/Sped.db", {}, true));
    c.sped = &sped;
    const struct { const char* codigo; const char* ncm; } produtos[] = {
        {"M1", "'2202.10.00'"}, {"M2", "'22030000'"}, {"M3", "'30049046'"}, {"M4", "NULL"}, {"M5", "'30049045'"}};
    for (const auto& p : produtos) {
        produto(p.codigo, {{"NCM", p.ncm}, {"SITUACAO_TRIBUTARIA_PIS", "4"}, {"SITUACAO_TRIBUTARIA_COFINS", "4"}});
        // The item number is the code's digit: 'M3' gives '3' - '0' = 3, so each M product gets
        // its own item on note 1.
        item(1, static_cast<int>(p.codigo[1] - '0'), p.codigo);
    }
    produto("T1", {{"NCM", "'12345678'"}});
    item(1, 9, "T1");
    // True even with products listed: the section only informs.
    EXPECT_TRUE(Fun_Verifica_NCM_CST4(c, "1"));   // informs only
    EXPECT_TRUE(Contem(relatorio(), " - PRODUTO M3 (M3) NCM: 30049046\r\n - PRODUTO M4 (M4) NCM: (sem NCM)\r\n\r\n"));
    const std::string r = relatorio();
    // M1 (punctuated 2202.10.00), M2, M5 and T1 are not named. Only M3's NCM and M4 with no NCM
    // are reported.
    EXPECT_FALSE(Contem(r, "(M1)") || Contem(r, "(M2)") || Contem(r, "(M5)") || Contem(r, "(T1)"));
    // Closes the Sped base opened above.
    sped.Fechar();
}

// Instantiates both fixtures' TEST_P cases; GetParam() inside them yields a Motor.
ZELTA_MOTORES(Produtos);
ZELTA_MOTORES(ProdutosDoPeriodo);

TEST(NcmMonofasico, PrefixosEExatos) {
    // Short entries act as prefixes, and eight-digit entries such as 30049041 match themselves.
    // 22030000 also matches the longer 220300001.
    const std::vector<std::string> lista = {"2202", "22030000", "3004901", "30049041"};
    // In these cases punctuation is removed before matching. NCMs shorter than eight digits are
    // refused even when they equal an entry, as "2202" and "2203000" show, and so are the empty
    // string and "abc".
    const struct { const char* ncm; bool permitido; } casos[] = {
        {"2202.10.00", true}, {"22029900", true},  {"22030000", true},  {"220300001", true},
        {"22031000", false},  {"30049011", true},  {"30049041", true},  {"30049046", false},
        {"2203000", false},   {"", false},         {"2202", false},     {"abc", false},
    };
    // The NCM text is the case's own, and the expected answer is printed on failure.
    for (const auto& k : casos) EXPECT_EQ(Fun_NCM_Permitido_CST4(k.ncm, lista), k.permitido) << k.ncm;
}

}  // namespace
}  // namespace zelta::teste
