// Rebuilding a coupon's items from the sales movement, on both engines.
#include "checks/reconstrucao_itens.h"

#include "fixture_docs.h"

namespace zelta::teste {
namespace {

class Reconstrucao : public DocsTeste {
protected:
    void SetUp() override {
        DocsTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        inserir("TABELA_NOTAS", {{"CODIGO", "1"}, {"ICM", "0"}});
        inserir("TABELA_CLI", {{"CODIGO", "7"}, {"IE", "'1234567890'"}, {"UF", "'RS'"}, {"REGIME_TRIBUTARIO", "3"}});
        inserir("TABELA_UF", {{"SIGLA", "'SC'"}, {"ICM", "12"}});
        n.tipo = 1;
        n.tipoImpressao = 2;
        n.numero = 321;
        n.cliente = 7;
        n.funcionario = 4;
        n.dia = Data::de(2026, 11, 10, 10, 0, 0);
        n.link = 50;
        n.cfop = "5.102";
        n.unidade = 1;
        cupom(50, 10, {{"NUMERO", "321"}, {"CLIENTE", "7"}, {"FUNCIONARIO", "4"}});
        cfg.NFE_Utilizada = true;
    }
    // A movement row of the sale (comment "Venda 321"), in the order it is given.
    void movimento(const std::string& codigo, const std::string& quantidade, const std::string& valor,
                   const std::string& comentario = "Venda 321") {
        inserir("TABELA_MOV", {{"TIPO", "1"}, {"DIA", dia(10)}, {"CLIENTE", "7"}, {"FUNCIONARIO", "4"},
                               {"COMENTARIO", texto(comentario)}, {"CODIGO", texto(codigo)},
                               {"QUANTIDADE", quantidade}, {"VALOR", valor}});
    }
    // Goods sold in the state with ICMS 00 at 17% over the whole value, PIS and COFINS by rate.
    void mercadoria(const std::string& codigo, const Colunas& extra = {}) {
        produto(codigo, com({{"TIPO_DO_PRODUTO", "0"}, {"PRECO_VENDA", "5.5"}, {"PRECO_COMPRA", "3"},
                             {"CUSTO_MEDIO", "3.1"}, {"SITUACAO_TRIBUTARIA_ICM_SAIDA_NE", "0"},
                             {"ALIQUOTA_ICM_SAIDA_NE", "17"}, {"BASE_ICM_SAIDA_NE", "100"},
                             {"SITUACAO_TRIBUTARIA_ICM_SAIDA_FE", "0"}, {"BASE_ICM_SAIDA_FE", "100"},
                             {"SITUACAO_TRIBUTARIA_PIS", "1"}, {"BASE_PIS", "100"}, {"ALIQUOTA_PIS", "1.65"},
                             {"CALCULO_PIS", "'P'"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"BASE_COFINS", "100"},
                             {"ALIQUOTA_COFINS", "7.6"}, {"CALCULO_COFINS", "'P'"}, {"SITUACAO_TRIBUTARIA_IPI", "53"}},
                            extra));
    }
    bool recriar() { return Fun_Recriar_Itens_Venda(db, n, cfg); }
    std::string itens() {
        auto rs = db.CONSULTA_Carregar("SELECT ITEM FROM TABELA_NOTA2 WHERE LINK = 50 ORDER BY ITEM", true);
        std::string s;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) s += (s.empty() ? "" : ",") + rs->linha(i)[0].texto();
        return s;
    }

    NotaSemItens n;
    ConfigReconstrucao cfg;
};

TEST_P(Reconstrucao, NaoCupomOuSemClienteNaoSaoTocados) {
    mercadoria("A");
    movimento("A", "1", "10");
    n.tipoImpressao = 1;
    EXPECT_FALSE(recriar());
    n.tipoImpressao = 2;
    n.cliente = 0;
    EXPECT_FALSE(recriar());
    EXPECT_EQ(itens(), "");
}

TEST_P(Reconstrucao, CupomSemMovimentoDeixaDeSerCupom) {
    movimento("A", "1", "10", "Venda 999");
    EXPECT_TRUE(recriar());
    EXPECT_EQ(valor("SELECT TIPO_IMPRESSAO FROM TABELA_NOTA1 WHERE LINK = 50"), "NULL");
    EXPECT_EQ(itens(), "");
}

// Items follow the movement order; a product no longer registered leaves a gap; a movement
// without value takes the sale price; the comment may go on after the number.
TEST_P(Reconstrucao, ItensDoMovimento) {
    mercadoria("A");
    mercadoria("C");
    movimento("A", "2", "0", "Venda 321 - caixa 2");
    movimento("B", "1", "7");
    movimento("C", "1", "20");
    ASSERT_TRUE(recriar());
    EXPECT_EQ(itens(), "1,3");
    EXPECT_EQ(item(50, 1, "VALOR"), "11,00");
    EXPECT_EQ(item(50, 1, "CODIGO"), "A");
    EXPECT_EQ(item(50, 1, "VALOR_COMPRA"), "3,00");
    EXPECT_EQ(item(50, 1, "CUSTO_SEM_ICM"), "3,10");
    EXPECT_EQ(item(50, 1, "CFOP"), "5.102");
    EXPECT_EQ(item(50, 1, "SITUACAO"), "0,00");
    EXPECT_EQ(item(50, 1, "PROCEDENCIA"), "0,00");
    EXPECT_EQ(item(50, 1, "SITUACAO_TRIBUTARIA_IPI"), "53,00");   // NF-e in use
    EXPECT_EQ(item(50, 3, "BASE_ICM"), "20,00");
    EXPECT_EQ(item(50, 3, "VALOR_ICM"), "3,40");
    EXPECT_EQ(item(50, 3, "BASE_PIS"), "20,00");
    EXPECT_EQ(item(50, 3, "VALOR_PIS"), "0,33");
    EXPECT_EQ(item(50, 3, "VALOR_COFINS"), "1,52");
    EXPECT_EQ(numero("SELECT NUMERO FROM TABELA_NOTA2 WHERE LINK = 50 AND ITEM = 3"), 321);
}

// IPI contained in the price or per unit; PIS per unit; the bases start from the gross value.
TEST_P(Reconstrucao, IpiEPisPorUnidade) {
    cfg.UsaIPI = true;
    mercadoria("A", {{"ALIQUOTA_IPI_SAIDA", "10"}});
    mercadoria("B", {{"ALIQUOTA_IPI_SAIDA", "10"}, {"VALOR_IPI", "1.2"}, {"CALCULO_PIS", "'V'"}, {"VALOR_PIS", "0.1"}});
    movimento("A", "1", "110");
    ASSERT_TRUE(recriar());
    EXPECT_EQ(item(50, 1, "VALOR_IPI"), "10,00");
    EXPECT_EQ(item(50, 1, "VALOR"), "100,00");
    EXPECT_EQ(item(50, 1, "BASE_IPI"), "110,00");
    EXPECT_EQ(item(50, 1, "ALIQUOTA_IPI"), "10,00");
    EXPECT_EQ(item(50, 1, "BASE_PIS"), "110,00");
    EXPECT_EQ(item(50, 1, "BASE_ICM"), "110,00");

    exec("DELETE FROM TABELA_NOTA2");
    exec("DELETE FROM TABELA_MOV");
    cfg.UsaIPIValor = true;
    movimento("B", "2.5", "10");
    ASSERT_TRUE(recriar());
    EXPECT_EQ(item(50, 1, "VALOR_IPI"), "3,60");   // three units
    EXPECT_EQ(item(50, 1, "VALOR"), "6,40");
    EXPECT_EQ(item(50, 1, "VALOR_PIS"), "0,30");
    EXPECT_EQ(item(50, 1, "ALIQUOTA_PIS"), "0,00");
}

// ICMS by the client's state and registration, the company's regime and the operation.
TEST_P(Reconstrucao, IcmsPeloClienteERegime) {
    mercadoria("A", {{"SITUACAO_TRIBUTARIA_ICM_SAIDA_FE", "20"}, {"BASE_ICM_SAIDA_FE", "60"}});
    produto("S", {{"TIPO_DO_PRODUTO", "1"}, {"BASE_ISS", "100"}, {"ALIQUOTA_ISS", "5"}, {"LISTA_SERVICO", "1401"}});
    movimento("A", "1", "100");
    movimento("S", "1", "50");
    exec("INSERT INTO TABELA_CLI (CODIGO, IE, UF) VALUES (8, 'ISENTO', 'SC')");
    exec("INSERT INTO TABELA_CLI (CODIGO, IE, UF, REGIME_TRIBUTARIO) VALUES (9, '2500000001', 'SC', 1)");
    const struct {
        long cliente;
        bool simples;
        const char* icmsOperacao;
        const char *cst, *base, *aliquota;
    } casos[] = {
        {8, false, "0", "0,00", "100,00", "17,00"},    // another state but no contributor: in-state columns
        {9, false, "0", "0,00", "100,00", "12,00"},    // interstate contributor, FE situation 20 becomes 0 at 100%
        {9, true, "0", "101,00", "100,00", "2,50"},    // Simples company, client in Simples: its CSOSN
        {7, true, "0", "101,00", "100,00", "2,50"},    // in-state, no CSOSN on the product: the configured one
        {7, true, "1", "400,00", "0,00", "0,00"},      // operation without ICMS
        {7, true, "2", "900,00", "0,00", "0,00"},
        {7, false, "2", "41,00", "0,00", "0,00"},
    };
    for (const auto& k : casos) {
        exec("DELETE FROM TABELA_NOTA2");
        exec("UPDATE TABELA_MOV SET CLIENTE = " + std::to_string(k.cliente));
        exec("UPDATE TABELA_NOTAS SET ICM = " + std::string(k.icmsOperacao));
        exec(std::string("UPDATE TABELA_PRO SET CSOSN_SIMPLES_FE = ") + (k.simples ? "101" : "NULL") +
             " WHERE CODIGO = 'A'");
        n.cliente = k.cliente;
        cfg.SimplesNacional = k.simples;
        cfg.Aliquota_ICM_Simples = Currency::deDouble(2.5);
        ASSERT_TRUE(recriar());
        const std::string caso = std::to_string(k.cliente) + (k.simples ? " simples " : " ") + k.icmsOperacao;
        EXPECT_EQ(item(50, 1, "SITUACAO_TRIBUTARIA_ICM"), k.cst) << caso;
        EXPECT_EQ(item(50, 1, "BASE_ICM"), k.base) << caso;
        EXPECT_EQ(item(50, 1, "ALIQUOTA_ICM"), k.aliquota) << caso;
        // The service bears ISS whatever the operation.
        EXPECT_EQ(item(50, 2, "SITUACAO_TRIBUTARIA_ICM"), "41,00") << caso;
        EXPECT_EQ(item(50, 2, "VALOR_ISS"), "2,50") << caso;
        EXPECT_EQ(item(50, 2, "BASE_ICM"), "NULL") << caso;
    }
}

// A null where the business system keeps a value stops the rebuilding; what was written stays.
TEST_P(Reconstrucao, NuloNoMovimentoInterrompe) {
    mercadoria("A");
    movimento("A", "1", "10");
    movimento("A", "NULL", "10");
    EXPECT_THROW(recriar(), ErroBanco);
    EXPECT_EQ(itens(), "1");
}

ZELTA_MOTORES(Reconstrucao);

}  // namespace
}  // namespace zelta::teste
