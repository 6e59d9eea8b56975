// The demo databases: every kind of document in November 2026 with values that agree with
// their PIS/COFINS, parties with valid numbers, the manager's login, and the dirty variant's
// planted faults.
#include <gtest/gtest.h>

#include <filesystem>
#include "app/senha.h"
#include "base/numeros_documentos.h"
#include "base/sessao.h"
#include "checks/inscricao_estadual.h"
#include "db/bases_referencia.h"
#include "db/manutencao_esquema.h"
#include "demo/demo.h"
#include "demo/numeros_demo.h"
#include "esquema/base_com_sped.h"
#include "registers/preenche_ecf.h"
#include "support/banco_teste.h"

namespace zelta {
namespace {

using teste::contar;

TEST(NumerosDemo, DigitosConferemComAsVerificacoes) {
    using namespace demo;
    EXPECT_EQ(CompletarCnpj("112223330001"), "11222333000181");
    EXPECT_EQ(CompletarCpf("529982247"), "52998224725");
    EXPECT_EQ(CompletarIeSP("1100424911"), "110042490114");
    for (const char* raiz : {"123456780001", "123456780002", "656789010001", "000000010001"})
        EXPECT_TRUE(Fun_Valida_CNPJ(CompletarCnpj(raiz))) << raiz;
    for (const char* raiz : {"123456789", "987654321", "000000001"}) EXPECT_TRUE(Fun_Valida_CPF(CompletarCpf(raiz)));
    for (const char* raiz : {"096123456", "029765432", "000000000", "999999999"})
        EXPECT_TRUE(InscricaoEstadualValida(CompletarIeRS(raiz), "RS")) << raiz;
    EXPECT_TRUE(InscricaoEstadualValida(CompletarIeSC("25104085"), "SC"));
    const std::string cnpj = CompletarCnpj("123456780001");
    const std::string chave = ChaveAcesso(43, 2026, 11, cnpj, 55, 1, 1234);
    EXPECT_EQ(chave.size(), 44u);
    EXPECT_EQ(ConfereChaveNFe(chave, Data::de(2026, 11, 5), cnpj, 1234), ResultadoChaveNFe::Valida);
}

class Demo : public teste::BaseComSped {
protected:
    // The whole demo is built in one go; on a loaded server its statements may wait a while.
    Demo() { esperaOcupadoMs = 10000; }
    ResumoDemo resumo;
};

TEST_P(Demo, MesCompletoComTodosOsTiposDeDocumento) {
    ASSERT_TRUE(GerarDadosDemo(db, sped, {}, &resumo)) << mensagens();
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1"), resumo.documentos);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2"), resumo.itens);
    struct Caso { const char* tipo; const char* condicao; long esperado; };
    const Caso casos[] = {
        {"NF-e de venda", "TIPO = 1 AND TIPO_IMPRESSAO = 4", resumo.nfeVendas},
        {"NFC-e", "TIPO_IMPRESSAO = 6", resumo.nfce},
        {"cupons", "TIPO IN (1, 2) AND TIPO_IMPRESSAO = 2", resumo.cupons},
        {"modelo 02", "TIPO = 1 AND TIPO_IMPRESSAO IS NULL AND SERIE IS NOT NULL", resumo.modelo02},
        {"devoluções", "TIPO = 14 AND CFOP = '1.202'", resumo.devolucoes},
        {"transferências", "TIPO = 20 AND CLIENTE = 2 AND UNIDADE_NEGOCIO = 1", resumo.transferencias},
        {"energia", "TIPO = 5 AND CFOP = '1.253'", resumo.energia},
        {"CT-e", "TIPO = 5 AND CFOP = '1.353' AND CHAVENFE LIKE '____________________57%'",
         resumo.transportes},
        {"importação", "TIPO = 5 AND CFOP = '3.102'", resumo.importacoes},
        {"compras", "TIPO = 5 AND TIPO_NOTA = 3", resumo.compras},
        {"canceladas na SEFAZ", "STATUSNFE = 6 AND SITUACAO = 0", 1},
    };
    for (const auto& c : casos) {
        EXPECT_GT(c.esperado, 0) << c.tipo;
        EXPECT_EQ(n(std::string("SELECT COUNT(*) FROM TABELA_NOTA1 WHERE ") + c.condicao), c.esperado) << c.tipo;
    }
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 WHERE DIA < " + db.Con_DataHora(Data::de(2026, 11, 1), true) +
                " OR DIA > " + db.Con_DataHora(Data::de(2026, 11, 30, 23, 59, 59), true) + " OR FLAG <> -1"),
              0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), resumo.reducoesZ);
    // every document has items, and every item's product is registered
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 WHERE LINK NOT IN (SELECT LINK FROM TABELA_NOTA2)"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2 WHERE CODIGO NOT IN (SELECT CODIGO FROM TABELA_PRO)"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2_DI WHERE NUM_DI_DSI_DA IS NOT NULL"), 1);
    // each coupon lies within its day's closing, and the closing's sale is the coupons' sum
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 N WHERE TIPO_IMPRESSAO = 2 AND NOT EXISTS ("
                "SELECT 1 FROM TABELA_REDUCAOZ Z WHERE Z.NUMSERIE = N.NUMERO_ECF "
                "AND N.NUMERO BETWEEN Z.COOINICIAL AND Z.COOFINAL AND N.DIA >= Z.DATAMOVIMENTO "
                "AND N.DIA < Z.DATAHORAREDUCAO)"),
              0);
    auto z = db.CONSULTA_Carregar(
        "SELECT Z.TOTALIZADORESTRIBUTADOS, Z.ISENTOS, Z.SUBSTITUICAO, (SELECT SUM(VALOR) FROM TABELA_NOTA1 N "
        "WHERE N.NUMERO_ECF = Z.NUMSERIE AND N.NUMERO BETWEEN Z.COOINICIAL AND Z.COOFINAL) AS CUPONS "
        "FROM TABELA_REDUCAOZ Z",
        true);
    ASSERT_TRUE(z);
    for (; !z->EOF_(); z->MoveNext()) {
        std::string tot = (*z)["TOTALIZADORESTRIBUTADOS"].texto();
        ASSERT_EQ(tot.back(), ';');
        Currency bruto = Currency::deTexto(tot.substr(0, tot.size() - 1)) + (*z)["ISENTOS"].dinheiro() +
                         (*z)["SUBSTITUICAO"].dinheiro();
        EXPECT_EQ(bruto, (*z)["CUPONS"].dinheiro());
    }
    // registered printers, each with a restart counter
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_SPED_ECF WHERE COOREINICIO > 0"), 3);
    EXPECT_EQ(n("SELECT COUNT(DISTINCT NUMSERIE) FROM TABELA_REDUCAOZ WHERE NUMSERIE NOT IN "
                "(SELECT NUMSERIE FROM TABELA_SPED_ECF)"),
              0);
}

// Item taxes agree with their base and rate, and the document totals with their items.
TEST_P(Demo, ValoresDosItensConferem) {
    ASSERT_TRUE(GerarDadosDemo(db, sped, {}, &resumo)) << mensagens();
    auto rs = db.CONSULTA_Carregar("SELECT VALOR, RATEIO_FRETE, SITUACAO_TRIBUTARIA_PIS, BASE_PIS, ALIQUOTA_PIS, "
                                   "VALOR_PIS, SITUACAO_TRIBUTARIA_COFINS, BASE_COFINS, ALIQUOTA_COFINS, VALOR_COFINS "
                                   "FROM TABELA_NOTA2",
                                   true);
    ASSERT_TRUE(rs);
    std::map<long long, int> porCst;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const auto& r = *rs;
        const long long cst = r["SITUACAO_TRIBUTARIA_PIS"].inteiro();
        ++porCst[cst];
        EXPECT_EQ(cst, r["SITUACAO_TRIBUTARIA_COFINS"].inteiro());
        const bool tributado = cst == 1 || (cst >= 50 && cst <= 56);
        const Currency base = r["VALOR"].dinheiro() + r["RATEIO_FRETE"].dinheiro();
        EXPECT_EQ(r["BASE_PIS"].dinheiro(), tributado ? base : Currency());
        EXPECT_EQ(r["VALOR_PIS"].dinheiro(), percentual(r["BASE_PIS"].dinheiro(), r["ALIQUOTA_PIS"].dinheiro()).arredondar(2));
        EXPECT_EQ(r["VALOR_COFINS"].dinheiro(),
                  percentual(r["BASE_COFINS"].dinheiro(), r["ALIQUOTA_COFINS"].dinheiro()).arredondar(2));
    }
    for (long long cst : {1, 4, 6, 49, 50, 70, 73, 98}) EXPECT_GT(porCst[cst], 0) << "CST " << cst;
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2 WHERE SITUACAO_TRIBUTARIA_PIS = 1 AND "
                "(ALIQUOTA_PIS <> 1.65 OR ALIQUOTA_COFINS <> 7.6)"),
              0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 N WHERE ABS(N.VALOR - N.FRETE - "
                "(SELECT SUM(I.VALOR) FROM TABELA_NOTA2 I WHERE I.LINK = N.LINK)) > 0.001 "
                "OR ABS(N.VALOR_PIS - (SELECT SUM(I.VALOR_PIS) FROM TABELA_NOTA2 I WHERE I.LINK = N.LINK)) > 0.001 "
                "OR ABS(N.VALOR_COFINS - (SELECT SUM(I.VALOR_COFINS) FROM TABELA_NOTA2 I WHERE I.LINK = N.LINK)) "
                "> 0.001"),
              0);
    // monofásico products carry an NCM of the CST 04 list and a nature-of-revenue code
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_PRO WHERE SITUACAO_TRIBUTARIA_PIS IN (4, 6) AND "
                "CODIGO_NATUREZA_RECEITA_PIS_COFINS IS NULL"),
              0);
}

TEST_P(Demo, PartesUnidadesELogin) {
    ASSERT_TRUE(GerarDadosDemo(db, sped, {}, &resumo)) << mensagens();
    auto un = db.CONSULTA_Carregar("SELECT CNPJ, IE, UF, SPED FROM TABELA_UNIDADE_NEGOCIO ORDER BY CNPJ", true);
    ASSERT_EQ(un->RecordCount(), 2);
    EXPECT_EQ((*un)["CNPJ"].texto().substr(8, 4), "0001");
    for (; !un->EOF_(); un->MoveNext()) {
        EXPECT_TRUE(Fun_Valida_CNPJ((*un)["CNPJ"].texto()));
        EXPECT_TRUE(Fun_Consiste_IE((*un)["IE"].texto(), (*un)["UF"].texto()));
        EXPECT_EQ((*un)["SPED"].inteiro(), -1);
    }
    for (const char* tabela : {"TABELA_CLI", "TABELA_FOR"}) {
        auto rs = db.CONSULTA_Carregar(std::string("SELECT CIC, CNPJ, IE, UF, CODIGO_CIDADE FROM ") + tabela, true);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string cpf = (*rs)["CIC"].texto(), cnpj = (*rs)["CNPJ"].texto(), ie = (*rs)["IE"].texto();
            const std::string uf = (*rs)["UF"].texto();
            if (!cpf.empty()) { EXPECT_TRUE(Fun_Valida_CPF(cpf)) << cpf; }
            if (cnpj.size() == 14) { EXPECT_TRUE(Fun_Valida_CNPJ(cnpj)) << cnpj; }
            if (cnpj.size() == 11) { EXPECT_TRUE(Fun_Valida_CPF(cnpj)) << cnpj; }
            if (!ie.empty() && ie != "ISENTO") { EXPECT_TRUE(Fun_Consiste_IE(ie, uf)) << ie << " " << uf; }
            if (uf != "EX") { EXPECT_EQ((*rs)["CODIGO_CIDADE"].texto().size(), 7u); }
        }
    }
    auto cfg = db.CONSULTA_Carregar("SELECT VERSAO, MINHA_UN, UF FROM TABELA_CONFIG", true);
    ASSERT_EQ(cfg->RecordCount(), 1);
    EXPECT_EQ((*cfg)["VERSAO"].texto(), "11.20");
    EXPECT_EQ((*cfg)["MINHA_UN"].inteiro(), 1);
    EXPECT_EQ((*cfg)["UF"].texto(), "RS");
    auto cmd = db.Preparar("SELECT COUNT(*) FROM TABELA_FUN F, TABELA_HABILITA H WHERE F.CODIGO = H.FUNCIONARIO "
                           "AND H.CODIGO = 9999003 AND H.HABILITADO = -1 AND F.GERENTE = -1 AND F.SENHA = ?",
                           true);
    cmd->bind(1, EmbaralharSenha("demo"));
    EXPECT_EQ((*cmd->consultar())[0].inteiro(), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM Tabela_Sped_Contabilista"), 1);
    EXPECT_GE(n("SELECT COUNT(*) FROM Tabela_Sped_Cfop_Conta WHERE CFOP IN ('5.102', '5.405', '1.102', '1.253')"), 4);
    // a database made by the demo needs no maintenance at the next start
    ResultadoManutencao r = ManutencaoEsquema(db, sped, PreencherTabelaECF);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.itensEnfileirados + r.linhasInseridas, 0);
}

// Apostrophes in every name, product code and printer serial change nothing in what is made.
TEST_P(Demo, TextosComApostrofos) {
    OpcoesDemo o;
    o.comApostrofos = true;
    ASSERT_TRUE(GerarDadosDemo(db, sped, o, &resumo)) << mensagens();
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2"), resumo.itens);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_PRO WHERE CODIGO NOT LIKE '%''%'"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2 I JOIN TABELA_PRO P ON P.CODIGO = I.CODIGO"), resumo.itens);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 N JOIN TABELA_SPED_ECF E ON E.NUMSERIE = N.NUMERO_ECF"),
              resumo.cupons);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_CLI WHERE NOME = 'C''ONSUMIDOR FINAL'"), 1);
}

TEST_P(Demo, EscalaPeloNumeroDeItens) {
    OpcoesDemo o;
    o.itens = 6000;
    ASSERT_TRUE(GerarDadosDemo(db, sped, o, &resumo)) << mensagens();
    EXPECT_NEAR(static_cast<double>(resumo.itens), 6000.0, 1200.0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2"), resumo.itens);
    // more coupons a day, one closing per printer and day as before
    EXPECT_EQ(n("SELECT COUNT(*) FROM (SELECT NUMSERIE, DATAMOVIMENTO FROM TABELA_REDUCAOZ "
                "GROUP BY NUMSERIE, DATAMOVIMENTO HAVING COUNT(*) > 1) X"),
              0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM (SELECT LINK, ITEM FROM TABELA_NOTA2 GROUP BY LINK, ITEM "
                "HAVING COUNT(*) > 1) X"),
              0);
}

// The registers of a real company: many clients, suppliers and products, valid but without
// movement, while the month's documents stay those of the base set.
TEST_P(Demo, CadastrosSemMovimento) {
    OpcoesDemo o;
    o.cadastros = 41;
    ASSERT_TRUE(GerarDadosDemo(db, sped, o, &resumo)) << mensagens();
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_CLI WHERE CODIGO > 100000"), 41);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_FOR WHERE CODIGO > 100000"), 20);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_PRO WHERE CODIGO LIKE '5_____'"), 82);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2"), resumo.itens);
    EXPECT_LT(resumo.itens, 1000);
    // none of the added rows moves in the month
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1 WHERE CLIENTE > 100000 OR FORNECEDOR > 100000"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2 WHERE CODIGO IN (SELECT CODIGO FROM TABELA_PRO "
                "WHERE CODIGO LIKE '5_____')"),
              0);
    for (const char* tabela : {"TABELA_CLI", "TABELA_FOR"}) {
        auto rs = db.CONSULTA_Carregar(std::string("SELECT CIC, CNPJ, IE FROM ") + tabela + " WHERE CODIGO > 100000",
                                       true);
        ASSERT_TRUE(rs);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string cpf = (*rs)["CIC"].texto(), cnpj = (*rs)["CNPJ"].texto(), ie = (*rs)["IE"].texto();
            EXPECT_TRUE(cpf.empty() ? Fun_Valida_CNPJ(cnpj) : Fun_Valida_CPF(cpf)) << tabela << " " << cpf << cnpj;
            if (!ie.empty()) { EXPECT_TRUE(Fun_Consiste_IE(ie, "RS")) << ie; }
        }
    }
}

// Each planted fault is there for its check to find.
TEST_P(Demo, VarianteSujaPlantaCadaFalha) {
    OpcoesDemo o;
    o.sujo = true;
    ASSERT_TRUE(GerarDadosDemo(db, sped, o, &resumo)) << mensagens();
    auto texto = [&](const std::string& sql) {
        auto rs = db.CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio() ? (*rs)[0].texto() : std::string("?");
    };
    EXPECT_FALSE(Fun_Valida_CPF(texto("SELECT CIC FROM TABELA_CLI WHERE CODIGO = 2")));
    EXPECT_FALSE(Fun_Valida_CNPJ(texto("SELECT CNPJ FROM TABELA_FOR WHERE CODIGO = 3")));
    EXPECT_FALSE(Fun_Consiste_IE(texto("SELECT IE FROM TABELA_CLI WHERE CODIGO = 4"), "RS"));
    struct Caso { const char* falha; const char* sql; long esperado; };
    const Caso casos[] = {
        {"IE ausente", "SELECT COUNT(*) FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1 AND IE IS NULL", 1},
        {"municípios sem código", "SELECT (SELECT COUNT(*) FROM TABELA_CLI WHERE CODIGO_CIDADE IS NULL) + "
                                  "(SELECT COUNT(*) FROM TABELA_FOR WHERE CODIGO_CIDADE IS NULL AND UF <> 'EX')", 2},
        {"produto não cadastrado",
         "SELECT COUNT(*) FROM TABELA_NOTA2 WHERE CODIGO NOT IN (SELECT CODIGO FROM TABELA_PRO)", 1},
        {"CST diferentes", "SELECT COUNT(*) FROM TABELA_NOTA2 WHERE SITUACAO_TRIBUTARIA_PIS <> "
                           "SITUACAO_TRIBUTARIA_COFINS", 1},
        {"CST 03 sem valores", "SELECT COUNT(*) FROM TABELA_PRO WHERE SITUACAO_TRIBUTARIA_PIS = 3 AND "
                               "SITUACAO_TRIBUTARIA_COFINS = 3 AND VALOR_PIS = 0 AND VALOR_COFINS = 0 AND CODIGO IN "
                               "(SELECT CODIGO FROM TABELA_NOTA2)", 1},
        {"CST 04 sem natureza", "SELECT COUNT(*) FROM TABELA_NOTA2 I JOIN TABELA_PRO P ON P.CODIGO = I.CODIGO "
                                "WHERE I.SITUACAO_TRIBUTARIA_PIS = 4 AND "
                                "P.CODIGO_NATUREZA_RECEITA_PIS_COFINS IS NULL", 1},
        {"sem NCM", "SELECT COUNT(*) FROM TABELA_PRO WHERE NCM IS NULL", 1},
        {"compra negativa", "SELECT COUNT(*) FROM TABELA_NOTA2 WHERE TIPO = 5 AND VALOR_ICM < 0", 1},
        {"importação sem DI", "SELECT COUNT(*) FROM TABELA_NOTA2_DI WHERE NUM_DI_DSI_DA IS NULL", 1},
        {"CFOP sem crédito", "SELECT COUNT(*) FROM TABELA_NOTA2 WHERE TIPO = 5 AND CFOP = '1.910' AND "
                             "SITUACAO_TRIBUTARIA_PIS = 1", 1},
        {"Redução Z nula", "SELECT COUNT(*) FROM TABELA_REDUCAOZ WHERE ALIQUOTAS IS NULL", 1},
        {"Redução Z duplicada", "SELECT COUNT(*) FROM (SELECT DATAMOVIMENTO FROM TABELA_REDUCAOZ GROUP BY "
                                "DATAMOVIMENTO, NUMSERIE, NUMECF HAVING COUNT(*) > 1) X", 1},
        {"cupons sem Redução Z", "SELECT COUNT(*) FROM (SELECT N.NUMERO_ECF FROM TABELA_NOTA1 N WHERE "
                                 "N.TIPO_IMPRESSAO = 2 AND NOT EXISTS (SELECT 1 FROM TABELA_REDUCAOZ Z WHERE "
                                 "Z.NUMSERIE = N.NUMERO_ECF AND Z.DATAMOVIMENTO <= N.DIA AND "
                                 "Z.DATAHORAREDUCAO >= N.DIA) GROUP BY N.NUMERO_ECF) X", 1},
        {"Redução Z sem vendas", "SELECT COUNT(*) FROM TABELA_REDUCAOZ Z WHERE NOT EXISTS (SELECT 1 FROM "
                                 "TABELA_NOTA1 N WHERE N.NUMERO_ECF = Z.NUMSERIE AND N.DIA >= Z.DATAMOVIMENTO AND "
                                 "N.DIA <= Z.DATAHORAREDUCAO)", 1},
        {"ECF duplicada", "SELECT COUNT(*) FROM (SELECT NUMSERIE FROM TABELA_SPED_ECF GROUP BY NUMSERIE "
                          "HAVING COUNT(*) > 1) X", 1},
        {"ECF com CRO zero", "SELECT COUNT(*) FROM TABELA_SPED_ECF WHERE COOREINICIO = 0", 1},
        {"ECF não cadastrada", "SELECT COUNT(DISTINCT NUMSERIE) FROM TABELA_REDUCAOZ WHERE NUMSERIE NOT IN "
                               "(SELECT NUMSERIE FROM TABELA_SPED_ECF)", 1},
        {"cupom sem itens com movimento",
         "SELECT COUNT(*) FROM TABELA_NOTA1 N WHERE TIPO_IMPRESSAO = 2 AND N.LINK NOT IN (SELECT LINK FROM "
         "TABELA_NOTA2) AND EXISTS (SELECT 1 FROM TABELA_MOV M WHERE M.DIA = N.DIA AND M.CLIENTE = N.CLIENTE AND "
         "M.FUNCIONARIO = N.FUNCIONARIO)", 1},
        {"nota impressa sem itens", "SELECT COUNT(*) FROM TABELA_NOTA1 WHERE TIPO_IMPRESSAO = 1 AND VALOR > 0 AND "
                                    "LINK NOT IN (SELECT LINK FROM TABELA_NOTA2)", 1},
    };
    for (const auto& c : casos) EXPECT_EQ(n(c.sql), c.esperado) << c.falha;
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA1"), resumo.documentos);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_NOTA2"), resumo.itens);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), resumo.reducoesZ);
}

ZELTA_MOTORES(Demo);

// The command's form: three files in the base directory, built again over an earlier run.
TEST(CriarDemo, TresBasesNoDiretorio) {
    teste::BaseVazia base(teste::Motor::SQLite);
    InteracaoRoteirizada ui;
    definirDiretorioBase(base.pasta());
    definirUi(&ui);
    OpcoesDemo o;
    o.diretorioBase = base.pasta() + "/demo";
    ResumoDemo r1, r2;
    ASSERT_TRUE(CriarDemo(o, &r1));
    ASSERT_TRUE(CriarDemo(o, &r2));
    for (const char* f : {"Zelta.db", "Sped.db", "Ceps.db"})
        EXPECT_TRUE(std::filesystem::exists(o.diretorioBase + "/" + f)) << f;
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(o.diretorioBase + "/Zelta.db", {}, true));
    EXPECT_EQ(contar(db, "SELECT COUNT(*) FROM TABELA_NOTA2"), r2.itens);
    EXPECT_EQ(r1.itens, r2.itens);
    EXPECT_EQ(db.MinhaUN, 1);
    EXPECT_EQ(db.VersaoBase, "11");
    definirUi(nullptr);
}

}  // namespace
}  // namespace zelta
