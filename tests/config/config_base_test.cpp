/*
 * Parameterized tests that load configBASE against fresh TABELA_CONFIG and TABELA_HABILITA tables,
 * checking both the fields it fills and the rows it writes back. Each test seeds rows with raw SQL
 * through the session environment and builds configBASE over that database and a ClassPermissoes.
 * It then loads through carregar, which turns the FimDoPrograma exception into a false result.
 * Messages the load shows are captured in ambiente->ui.registros, so a test can assert which text
 * ended the program. Switch rows sit in TABELA_HABILITA under FUNCIONARIO 0, with -1 meaning on
 * and 0 off.
 */
#include <gtest/gtest.h>

#include "config/class_ini.h"
#include "config/config_base.h"
#include "db/permissoes.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using zelta::teste::AmbienteSessao;

namespace {

class ConfigBaseTest : public ::testing::TestWithParam<teste::Motor> {
protected:
    void SetUp() override {
        ambiente = std::make_unique<AmbienteSessao>(GetParam());
        // The PostgreSQL variant needs ZELTA_TEST_PG, and without it that variant is skipped
        // rather than failed.
        if (!ambiente->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        ambiente->criarBanco({"TABELA_CONFIG", "TABELA_HABILITA"});
        // Each test gets its own permissions object over the newly created database.
        perm = std::make_unique<ClassPermissoes>(&ambiente->db);
    }
    void chave(long codigo, bool ligada) {
        // Writes -1 for on and 0 for off, the same encoding habilitado reads back; codigo goes
        // into the SQL unquoted because it is a number.
        ambiente->sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (" + std::to_string(codigo) +
                ", 0, " + (ligada ? "-1" : "0") + ")");
    }
    double habilitado(long codigo) {
        return ambiente->numero("SELECT HABILITADO FROM TABELA_HABILITA WHERE FUNCIONARIO = 0 AND CODIGO = " +
                          std::to_string(codigo));
    }
    // Loads a configuration; answers false when the program was ended.
    bool carregar(configBASE& c) {
        try {
            c.Carregar();
            return true;
        } catch (const FimDoPrograma&) {
            return false;
        }
    }
    std::unique_ptr<AmbienteSessao> ambiente;
    std::unique_ptr<ClassPermissoes> perm;
};

}  // namespace

// With an empty table the load inserts one default row, taking SENHA from the
// Instalacao/SenhaConfiguracao INI key. It then stops because that row's MINHA_UN is 0, showing
// exactly one error.
TEST_P(ConfigBaseTest, TabelaVaziaGanhaALinhaPadraoEOProgramaTermina) {
    ClassINI::WriteString("Instalacao", "SenhaConfiguracao", "XYZ");
    configBASE c(&ambiente->db, perm.get());
    EXPECT_FALSE(carregar(c));
    ASSERT_EQ(ambiente->ui.registros.size(), 1u);
    EXPECT_EQ(ambiente->ui.registros[0].texto, "A unidade de negócio está com valor zero, não é possível prosseguir!");
    EXPECT_EQ(ambiente->ui.registros[0].icone, Icone::Erro);
    EXPECT_EQ(ambiente->numero("SELECT COUNT(*) FROM TABELA_CONFIG"), 1);
    EXPECT_EQ(ambiente->valor("SELECT VERSAO FROM TABELA_CONFIG"), "11.01");
    EXPECT_EQ(ambiente->valor("SELECT UF FROM TABELA_CONFIG"), "RS");
    EXPECT_EQ(ambiente->numero("SELECT MINHA_UN FROM TABELA_CONFIG"), 0);
    EXPECT_EQ(ambiente->valor("SELECT Situacao_Tributaria_ICM_Saida_NE FROM TABELA_CONFIG"), "00");
    EXPECT_EQ(ambiente->numero("SELECT Aliquota_ICM_Saida_NE FROM TABELA_CONFIG"), 17);
    EXPECT_EQ(ambiente->valor("SELECT DescricaoAplicacao FROM TABELA_CONFIG"), "Aplicação");
    EXPECT_EQ(ambiente->numero("SELECT Coletor_Codigo FROM TABELA_CONFIG"), 14);
    EXPECT_EQ(ambiente->valor("SELECT SENHA FROM TABELA_CONFIG"), "XYZ");
}

TEST_P(ConfigBaseTest, UnidadeNulaTermina) {
    // MINHA_UN is left null here, and the load ends with the same zero-unit message.
    ambiente->sql("INSERT INTO TABELA_CONFIG (VERSAO) VALUES ('11.20')");
    configBASE c(&ambiente->db, perm.get());
    EXPECT_FALSE(carregar(c));
    EXPECT_TRUE(ambiente->ui.contem("A unidade de negócio está com valor zero"));
}

TEST_P(ConfigBaseTest, ValoresPadraoEChavesCriadasComOPadrao) {
    // A DescricaoAplicacao of two spaces counts as blank and gets the default "Aplicação", while
    // the stored CSOSN_Geral_FE of 900 is kept.
    ambiente->sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN, DescricaoAplicacao, CSOSN_Geral_FE) VALUES ('11.20', 3, '  ', 900)");
    configBASE c(&ambiente->db, perm.get());
    ASSERT_TRUE(carregar(c));
    EXPECT_TRUE(ambiente->ui.registros.empty());
    EXPECT_EQ(c.MinhaUN, 3);
    EXPECT_EQ(c.MinhaUNPadrao, 3);
    EXPECT_EQ(c.UFLocal, "RS");
    EXPECT_EQ(c.DescricaoAplicacao, "Aplicação");
    EXPECT_EQ(c.NomeGerente, "Gerente");
    EXPECT_EQ(c.PadraoPro_CSOSN_Simples_NE, 102);
    EXPECT_EQ(c.PadraoPro_CSOSN_Geral_NE, 101);
    EXPECT_EQ(c.PadraoPro_CSOSN_Geral_FE, 900);
    EXPECT_TRUE(c.Aliquota_ICM_Simples.zero());
    EXPECT_FALSE(c.UsaUN);
    EXPECT_TRUE(c.UtilizaNFE);
    EXPECT_EQ(c.Mascara_Preco, "###,###,##0.00");
    // Every switch asked for got its row, with its default.
    EXPECT_EQ(habilitado(9025), 0);
    // Of the three switches checked, only 9103 is created on, matching UtilizaNFE being true here
    // and false in ChavesLigadas, where 9103 is stored off.
    EXPECT_EQ(habilitado(9103), -1);
    EXPECT_EQ(habilitado(9245), 0);
}

TEST_P(ConfigBaseTest, ChavesLigadas) {
    ambiente->sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN, UF, Legenda_Gerente) VALUES ('11.20', 2, 'SC', 'Chefe')");
    // With these switches on, the load changes UsaUN, MinhaUNPadrao (to -1), the price mask (to
    // four decimals), SimplesNacional and RetiraICMS_PISCOFINS.
    for (long k : {9025L, 9073L, 9195L, 9072L, 9223L}) chave(k, true);
    chave(9103, false);
    configBASE c(&ambiente->db, perm.get());
    ASSERT_TRUE(carregar(c));
    EXPECT_TRUE(c.UsaUN);
    EXPECT_EQ(c.MinhaUNPadrao, -1);
    EXPECT_EQ(c.Mascara_Preco, "###,###,##0.0000");
    EXPECT_TRUE(c.SimplesNacional);
    EXPECT_TRUE(c.RetiraICMS_PISCOFINS);
    EXPECT_FALSE(c.UtilizaNFE);
    EXPECT_EQ(c.UFLocal, "SC");
    EXPECT_EQ(c.NomeGerente, "Chefe");

    // Sub-limit exceeded: not Simples Nacional any more (its row was made by the first load).
    EXPECT_EQ(habilitado(9122), 0);
    // The first load created 9122 off; after turning it on, a second permissions object and
    // configBASE load again and SimplesNacional comes out false.
    ambiente->sql("UPDATE TABELA_HABILITA SET HABILITADO = -1 WHERE FUNCIONARIO = 0 AND CODIGO = 9122");
    ClassPermissoes outra(&ambiente->db);
    configBASE d(&ambiente->db, &outra);
    ASSERT_TRUE(carregar(d));
    EXPECT_FALSE(d.SimplesNacional);
}

TEST_P(ConfigBaseTest, SenhaNulaRecebeOPadrao) {
    // A null SENHA takes the INI password, both in the loaded field and written back to the table.
    ClassINI::WriteString("Instalacao", "SenhaConfiguracao", "K9");
    ambiente->sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN) VALUES ('11.20', 1)");
    configBASE c(&ambiente->db, perm.get());
    ASSERT_TRUE(carregar(c));
    EXPECT_EQ(c.Senha, "K9");
    EXPECT_EQ(ambiente->valor("SELECT SENHA FROM TABELA_CONFIG"), "K9");
}

TEST_P(ConfigBaseTest, ValoresDoCfgValores) {
    // Entries are <Name>value</Name> separated by CRLF. The test covers a filled value, a blank
    // one, a key the loader does not ask for (Outro) that must survive, and an expected key that
    // is absent.
    const std::string inicial = "<VlrPercDesc>5,00</VlrPercDesc>\r\n<PercToleAjusDesc> </PercToleAjusDesc>\r\n<Outro>x</Outro>\r\n";
    ambiente->sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN, cfgValores) VALUES ('11.20', 1, " + ambiente->db.Con_Texto(inicial) + ")");
    configBASE c(&ambiente->db, perm.get());
    ASSERT_TRUE(carregar(c));
    EXPECT_EQ(c.VlrPercDesc, "5,00");
    EXPECT_EQ(c.PercToleAjusDesc, "0,00");         // blank value, default not blank: written
    EXPECT_EQ(c.MarkupPadraoEmbalagem, "60,00");   // missing: appended
    const std::string esperado =
        "<VlrPercDesc>5,00</VlrPercDesc>\r\n<PercToleAjusDesc>0,00</PercToleAjusDesc>\r\n<Outro>x</Outro>\r\n"
        "<MarkupPadraoEmbalagem>60,00</MarkupPadraoEmbalagem>\r\n";
    // Order is kept: entries stay in place with the blank one filled, and missing ones are
    // appended, in memory and in the table alike.
    EXPECT_EQ(c.cfgValores(), esperado);
    EXPECT_EQ(ambiente->valor("SELECT cfgValores FROM TABELA_CONFIG"), esperado);

    // The apostrophe checks that an edited value reaches the table intact through SQL quoting.
    EXPECT_TRUE(c.pCFGeditar("Outro", "y'z"));
    EXPECT_EQ(c.fCFGbuscar("Outro", ""), "y'z");
    EXPECT_EQ(c.fCFGbuscar("Vazio", ""), "");      // blank default: written empty, nothing else
    EXPECT_EQ(ambiente->valor("SELECT cfgValores FROM TABELA_CONFIG"),
              "<VlrPercDesc>5,00</VlrPercDesc>\r\n<PercToleAjusDesc>0,00</PercToleAjusDesc>\r\n<Outro>y'z</Outro>\r\n"
              "<MarkupPadraoEmbalagem>60,00</MarkupPadraoEmbalagem>\r\n<Vazio></Vazio>\r\n");
}

// Registers the parameterized suite over the teste::Motor values.
ZELTA_MOTORES(ConfigBaseTest);
