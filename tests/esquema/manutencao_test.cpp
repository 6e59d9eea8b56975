// Start-up maintenance on an older business database: the first run creates what is
// missing, a second run queues and inserts nothing.
#include <gtest/gtest.h>

#include "base/sessao.h"

#include "db/bases_referencia.h"
#include "db/esquema.h"
#include "db/manutencao_esquema.h"
#include "esquema/base_com_sped.h"
#include "registers/preenche_ecf.h"

namespace zelta {
namespace {

using teste::contar;

class Manutencao : public teste::BaseComSped {
protected:
    void SetUp() override {
        BaseComSped::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(esquema::CriarEsquemaNegocio(db, {.comTabelasSped = false})) << mensagens();
    }
    void reducao(const std::string& serie, const char* marca) {
        auto cmd = db.Preparar("INSERT INTO TABELA_REDUCAOZ (NUMSERIE, MARCAIMPRESSORA, MODELOIMPRESSORA, NUMECF, "
                               "NUMLOJA, VERSAOIMPRESSORA, DATAMOVIMENTO) VALUES (?, ?, 'MP-4200', 1, 1, '01.00', ?)",
                               true);
        cmd->bind(1, serie).bind(2, marca).bind(3, Data::de(2026, 11, 3));
        ASSERT_TRUE(cmd->executar());
    }
};

TEST_P(Manutencao, PrimeiraExecucaoCriaSegundaNaoMudaNada) {
    reducao("BE0910101000112345", "BEMATECH");
    reducao("EP08110000'0001234", "EPSON");   // an apostrophe in a serial is just a character
    reducao("EP08110000'0001234", "EPSON");

    ResultadoManutencao r1 = ManutencaoEsquema(db, sped, PreencherTabelaECF);
    ASSERT_TRUE(r1.ok);
    EXPECT_TRUE(r1.campoSpedCriado && r1.contabilistaCriada && r1.ecfCriada && r1.cfopContaCriada);
    EXPECT_EQ(r1.itensEnfileirados, 7);   // column, three tables, three indexes
    EXPECT_EQ(r1.linhasInseridas, 4);     // 04, 14, 12, 13
    EXPECT_TRUE(db.Existe_Campo("TABELA_UNIDADE_NEGOCIO", "SPED"));
    for (auto [tabela, indice] : {std::pair{"Tabela_Sped_Contabilista", "ID_Contab"},
                                  {"Tabela_Sped_Ecf", "ID_Ecf"}, {"Tabela_Sped_Cfop_Conta", "ID_Cfop"}}) {
        EXPECT_TRUE(db.Existe_Tabela(tabela)) << tabela;
        EXPECT_TRUE(db.Existe_Indice(tabela, indice)) << indice;
    }
    // the new register starts with the printers of the stored closings, once each
    EXPECT_EQ(contar(db, "SELECT COUNT(*) FROM TABELA_SPED_ECF"), 2);
    EXPECT_EQ(contar(db, "SELECT COUNT(*) FROM TABELA_SPED_ECF WHERE NUMSERIE = 'EP08110000''0001234' "
                         "AND MARCAIMPRESSORA = 'EPSON'"),
              1);
    // the counter numbers new rows by itself after the copy
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_SPED_ECF (NUMSERIE) VALUES ('X1')", true));
    EXPECT_EQ(contar(db, "SELECT COUNT(DISTINCT CODIGO) FROM TABELA_SPED_ECF"), 3);

    const long operacoes = contar(sped, "SELECT COUNT(*) FROM TABELA_OPER_GER_CRED");
    reducao("DR0707SN000000999999", "DARUMA");   // seen after the register exists: not copied by the start-up
    ResultadoManutencao r2 = ManutencaoEsquema(db, sped, PreencherTabelaECF);
    ASSERT_TRUE(r2.ok);
    EXPECT_EQ(r2.itensEnfileirados, 0);
    EXPECT_EQ(r2.linhasInseridas, 0);
    EXPECT_FALSE(r2.ecfPreenchida);
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM TABELA_OPER_GER_CRED"), operacoes);
    EXPECT_EQ(contar(db, "SELECT COUNT(*) FROM TABELA_SPED_ECF"), 3);
    EXPECT_TRUE(db.EstruturaTabela.empty() && db.EstruturaCampo.empty() && db.EstruturaIndice.empty());
}

TEST_P(Manutencao, EmailDoContabilistaAlargadoSoQuandoMenor) {
    struct Caso { int tamanho; bool alarga; int final; };
    for (const Caso& c : {Caso{100, true, 200}, Caso{200, false, 200}}) {
        if (db.Existe_Tabela("Tabela_Sped_Contabilista")) {
            ASSERT_TRUE(db.COMANDO_Executar("DROP TABLE Tabela_Sped_Contabilista", true));
        }
        ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE Tabela_Sped_Contabilista (Codigo INTEGER, Nome VARCHAR(50), "
                                        "Email VARCHAR(" + std::to_string(c.tamanho) + "))",
                                        true));
        ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO Tabela_Sped_Contabilista (Codigo, Nome, Email) "
                                        "VALUES (1, 'ANA', 'ana@exemplo.com.br')",
                                        true));
        ResultadoManutencao r = CriarEstruturaSped(db);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.emailAlargado, c.alarga) << c.tamanho;
        EXPECT_FALSE(r.contabilistaCriada);
        EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Email"), c.final);
        EXPECT_EQ(contar(db, "SELECT COUNT(*) FROM Tabela_Sped_Contabilista WHERE Email = 'ana@exemplo.com.br'"), 1);
        if (!pg()) continue;
        // the server enforces the size: a 150-character address now fits
        std::string longo(150, 'a');
        EXPECT_TRUE(db.COMANDO_Executar("UPDATE Tabela_Sped_Contabilista SET Email = '" + longo + "'", true));
    }
}

ZELTA_MOTORES(Manutencao);

// The credit-CFOP table of Sped.db: the codes come in together or not at all.
class OperacoesCredito : public testing::Test {
protected:
    void SetUp() override {
        base = std::make_unique<teste::BaseVazia>(teste::Motor::SQLite);
        definirDiretorioBase(base->pasta());
        definirUi(&ui);
        ASSERT_TRUE(sped.BASE_Definir(base->pasta() + "/Sped.db", {}, true, true));
        ASSERT_TRUE(sped.COMANDO_Executar("CREATE TABLE TABELA_OPER_GER_CRED (CODIGO INTEGER PRIMARY KEY, "
                                          "COD_OPER_GER_CRED VARCHAR(2), CFOP TEXT)",
                                          true));
    }
    void TearDown() override {
        sped.Fechar();
        definirUi(nullptr);
    }
    std::vector<std::string> codigos() {
        std::vector<std::string> r;
        auto rs = sped.CONSULTA_Carregar("SELECT COD_OPER_GER_CRED FROM TABELA_OPER_GER_CRED ORDER BY 1", true);
        for (; rs && !rs->EOF_(); rs->MoveNext()) r.push_back((*rs)[0].texto());
        return r;
    }
    std::unique_ptr<teste::BaseVazia> base;
    InteracaoRoteirizada ui;
    Camada_BaseDados sped;
};

TEST_F(OperacoesCredito, QuatroSemQuatorzeNaoGanhaQuatorze) {
    ASSERT_TRUE(sped.COMANDO_Executar("INSERT INTO TABELA_OPER_GER_CRED (COD_OPER_GER_CRED, CFOP) "
                                      "VALUES ('04', ';1252;')", true));
    int n = -1;
    ASSERT_TRUE(Sub_Add_Itens_Tabela_Oper_Ger_Cred(sped, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(codigos(), (std::vector<std::string>{"04", "12", "13"}));
}

TEST_F(OperacoesCredito, ListasComSeparadorEmVoltaDeCadaCfop) {
    ASSERT_TRUE(Sub_Add_Itens_Tabela_Oper_Ger_Cred(sped));
    EXPECT_EQ(codigos(), (std::vector<std::string>{"04", "12", "13", "14"}));
    auto rs = sped.CONSULTA_Carregar("SELECT COD_OPER_GER_CRED, CFOP FROM TABELA_OPER_GER_CRED", true);
    std::map<std::string, std::string> lista;
    for (; !rs->EOF_(); rs->MoveNext()) lista[(*rs)[0].texto()] = (*rs)[1].texto();
    EXPECT_EQ(lista["04"], ";1251;1252;1253;1254;1255;1256;1257;2251;2252;2253;2254;2255;2256;2257;");
    EXPECT_EQ(lista["14"], ";1351;1352;1353;1354;1355;1356;1360;2351;2352;2353;2354;2355;2356;");
    EXPECT_EQ(lista["12"], ";1201;1202;1203;1204;1410;1411;1660;1661;1662;2201;2202;2410;2411;2660;2661;2662;");
    EXPECT_EQ(lista["13"], ";1301;1302;1303;1304;1305;1306;2301;2302;2303;2304;2305;2306;1922;2922;");
    // the first and the last CFOP of a list are found like the others
    for (const char* cfop : {";1251;", ";2257;", ";1201;", ";2922;"}) {
        bool achou = false;
        for (const auto& [codigo, cfops] : lista) achou = achou || cfops.find(cfop) != std::string::npos;
        EXPECT_TRUE(achou) << cfop;
    }
}

TEST_F(OperacoesCredito, TabelaAusenteFalhaComRelato) {
    ASSERT_TRUE(sped.COMANDO_Executar("DROP TABLE TABELA_OPER_GER_CRED", true));
    EXPECT_FALSE(Sub_Add_Itens_Tabela_Oper_Ger_Cred(sped));
    EXPECT_TRUE(ui.contem("Sub_Add_Itens_Tabela_Oper_Ger_Cred"));
}

}  // namespace
}  // namespace zelta
