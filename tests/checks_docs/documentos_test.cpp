// Document steps of the check run on both engines: the report sections they write and the
// repairs they leave in the database.
#include "checks/criticas_documentos.h"

#include "base/texto.h"
#include "checks/itens_periodo.h"
#include "checks/reconstrucao_itens.h"
#include "db/bases_referencia.h"
#include "fixture_docs.h"

namespace zelta::teste {
namespace {


class Documentos : public DocsTeste {
protected:
    void SetUp() override {
        DocsTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fonteConfigReconstrucao() = [] {
            ConfigReconstrucao cfg;
            cfg.NFE_Utilizada = true;
            return cfg;
        };
    }
    void TearDown() override {
        fonteConfigReconstrucao() = nullptr;
        DocsTeste::TearDown();
    }
};

// A coupon whose sale is in the movement gets its items back and a coupon without movement
// stops being a coupon; neither is reported. A printed note, and a coupon without client,
// are listed with their type.
TEST_P(Documentos, NotasSemItens) {
    produto("A", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"BASE_PIS", "100"}, {"ALIQUOTA_PIS", "1.65"},
                  {"CALCULO_PIS", "'P'"}});
    inserir("TABELA_CLI", {{"CODIGO", "7"}, {"IE", "'ISENTO'"}, {"UF", "'RS'"}});
    cupom(1, 4, {{"CLIENTE", "7"}, {"FUNCIONARIO", "2"}, {"VALOR", "30"}});
    inserir("TABELA_MOV", {{"TIPO", "1"}, {"DIA", dia(4)}, {"CLIENTE", "7"}, {"FUNCIONARIO", "2"},
                           {"COMENTARIO", "'Venda 1'"}, {"CODIGO", "'A'"}, {"QUANTIDADE", "3"}, {"VALOR", "30"}});
    cupom(2, 5, {{"CLIENTE", "7"}, {"VALOR", "10"}});
    nota(3, {{"VALOR", "100"}, {"DIA", db.Con_DataHora(Data::de(2026, 11, 6, 9, 30, 0), true)}});
    cupom(4, 7, {{"CLIENTE", "0"}, {"VALOR", "5"}, {"NUMERO_ECF", "'BE0001'"}});
    cupom(5, 8, {{"CLIENTE", "7"}, {"VALOR", "0"}});                         // no value: not looked at
    cupom(6, 8, {{"CLIENTE", "7"}, {"VALOR", "8"}, {"CFOP", "'5.949'"}});    // excluded CFOP

    EXPECT_FALSE(Fun_Verifica_Itens_das_Notas(c, "1"));
    EXPECT_EQ(item(1, 1, "VALOR_PIS"), "0,50");
    EXPECT_EQ(valor("SELECT TIPO_IMPRESSAO FROM TABELA_NOTA1 WHERE LINK = 2"), "NULL");
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++++ NOTAS SEM ITENS ++++++++++++++++++++++++",
                                 " Existem notas fiscais sem itens:",
                                 " - Nota nº: 3\r\n   Dia: 06/11/2026 09:30:00\r\n   Tipo: Venda\r\n"
                                 "   Unidade Negócio: 1\r\n\r\n"
                                 " - Nota nº: 4\r\n   Dia: 07/11/2026 10:00:00\r\n   Tipo: Venda\r\n   Nº Ecf: BE0001\r\n"
                                 "   Unidade Negócio: 1\r\n\r\n"));
    EXPECT_EQ(run.log, "");   // no progress line of its own
}

// Negative amounts on purchases, one section per column; a note is listed once however many
// of its items are negative.
TEST_P(Documentos, ValoresNegativosDasCompras) {
    fornecedor(1, "11222333000181", "Distribuidora Sul");
    compra(1, {{"VALOR_ICM", "10"}});
    item(1, 1, "A", {{"TIPO", "5"}, {"VALOR_ICM", "-5"}, {"BASE_ICM_ST", "-1"}});
    item(1, 2, "A", {{"TIPO", "5"}, {"VALOR_ICM", "-2"}});
    item(1, 3, "A", {{"TIPO", "35"}, {"VALOR_ICM", "-2"}});
    compra(2);
    item(2, 1, "A", {{"TIPO", "5"}, {"VALOR_ICM", "-5"}, {"SITUACAO", "-1"}});   // cancelled item
    nota(3);
    item(3, 1, "A", {{"TIPO", "1"}, {"VALOR_ICM", "-5"}});                      // a sale

    EXPECT_FALSE(Fun_Verifica_Valores_Negativos_ICM(c, "VALOR_ICM", "1"));
    EXPECT_FALSE(Fun_Verifica_Valores_Negativos_ICM(c, "BASE_ICM_ST", "1"));
    EXPECT_TRUE(Fun_Verifica_Valores_Negativos_ICM(c, "VALOR_IPI", "1"));
    const std::string nota1 = " - Nota nº: 1\r\n   Data: 10/11/2026\r\n   Fornecedor: DISTRIBUIDORA SUL\r\n\r\n";
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++ VALOR ICMS NEGATIVO - COMPRAS ++++++++++++++++++",
                                 " Existem notas com valor ICMS negativos: ", nota1) +
                               secao("++++++++++++++++ BASE ICMS ST NEGATIVO - COMPRAS +++++++++++++++++",
                                     " Existem notas com base ICMS ST negativos: ", nota1));
    EXPECT_TRUE(Contem(run.log, " Verificando Compras valor IPI Negativo...OK!"));
    // the two ICMS bases are told apart in the log as in the report
    EXPECT_TRUE(Contem(run.log, " Verificando Compras base ICMS ST Negativo..."));
}

// The eight columns read in one pass give each step the lines its own reading gives: the
// notes, in order, and the supplier of the rows where that column is negative.
TEST_P(Documentos, ValoresNegativosLidosDeUmaVez) {
    fornecedor(1, "11222333000181", "Distribuidora Sul");
    fornecedor(2, "11444777000161", "Bebidas Serranas");
    compra(1, {{"VALOR_ICM", "-1"}, {"DESCONTO", "-3"}});
    item(1, 1, "A", {{"TIPO", "5"}, {"BASE_ICM", "-5"}, {"VALOR_PIS", "-1"}});
    item(1, 2, "A", {{"TIPO", "5"}, {"VALOR_COFINS", "-2"}});
    compra(2, {{"NUMERO", "1"}, {"FORNECEDOR", "2"}});   // same number and day, another supplier
    item(2, 1, "A", {{"TIPO", "5"}, {"BASE_ICM_ST", "-5"}, {"VALOR_IPI", "-1"}});
    compra(3);
    item(3, 1, "A", {{"TIPO", "5"}, {"VALOR_ICM_ST", "-4"}, {"SITUACAO", "-1"}});   // cancelled item
    item(3, 2, "A", {{"TIPO", "35"}, {"VALOR_ICM", "-2"}});
    compra(4, {{"DIA", db.Con_DataHora(Data::de(2026, 10, 5, 10, 0, 0), true)}, {"VALOR_PIS", "-1"}});
    item(4, 1, "A", {{"TIPO", "5"}});

    const std::vector<std::string> colunas = {"VALOR_ICM", "BASE_ICM", "VALOR_IPI", "VALOR_ICM_ST",
                                              "BASE_ICM_ST", "VALOR_PIS", "VALOR_COFINS", "DESCONTO"};
    const NegativosCompras lidos = Fun_Busca_Negativos_Compras(c, colunas, "1");
    int comLinhas = 0;
    for (const auto& coluna : colunas) {
        ASSERT_TRUE(lidos.corpos.count(coluna)) << coluna;
        EXPECT_EQ(lidos.corpos.at(coluna), Fun_Busca_Valores_Base_Negativo(c, coluna, "1")) << coluna;
        comLinhas += !lidos.corpos.at(coluna).empty();
    }
    EXPECT_EQ(comLinhas, 7);   // all but VALOR_ICM_ST, whose item is cancelled
    EXPECT_TRUE(Contem(lidos.corpos.at("BASE_ICM_ST"), "BEBIDAS SERRANAS"));
    EXPECT_FALSE(Contem(lidos.corpos.at("BASE_ICM_ST"), "DISTRIBUIDORA SUL"));

    // the step with the shared reading writes the same section as on its own
    EXPECT_FALSE(Fun_Verifica_Valores_Negativos_ICM(c, "DESCONTO", "1", &lidos));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++ VALOR DESCONTO NEGATIVO - COMPRAS ++++++++++++++++",
                                 " Existem notas com valor descontos negativos: ",
                                 " - Nota nº: 1\r\n   Data: 10/11/2026\r\n   Fornecedor: DISTRIBUIDORA SUL\r\n\r\n"));
}

TEST_P(Documentos, ImportacaoSemDeclaracao) {
    compra(1, {{"CFOP", "'3.102'"}});
    compra(2, {{"CFOP", "'3.102'"}});
    inserir("TABELA_NOTA2_DI", {{"LINK", "1"}, {"NUM_DI_DSI_DA", "NULL"}});
    inserir("TABELA_NOTA2_DI", {{"LINK", "2"}, {"NUM_DI_DSI_DA", "'2612345678'"}});
    EXPECT_TRUE(Fun_Verifica_Importacao(c, "1"));
    EXPECT_FALSE(Fun_Verifica_CodExportador(c, "1"));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++ IMPORTAÇÃO - CÓD. EXPORTADOR ++++++++++++++++++",
                                 " As seguintes notas estão sem cód. exportador:", " - 1\r\n"));
    exec("UPDATE TABELA_NOTA1 SET CFOP = '1.102'");
    EXPECT_FALSE(Fun_Verifica_Importacao(c, "1"));
    // The period's shared read answers the same, with and without import notes.
    itensDoPeriodo(c, "1");
    EXPECT_FALSE(Fun_Verifica_Importacao(c, "1"));
    exec("UPDATE TABELA_NOTA1 SET CFOP = '3.102' WHERE LINK = 2");
    itensDoPeriodo(c, "1");
    EXPECT_TRUE(Fun_Verifica_Importacao(c, "1"));
    exec("UPDATE TABELA_NOTA1 SET SITUACAO = -1 WHERE LINK = 2");   // cancelled
    itensDoPeriodo(c, "1");
    EXPECT_FALSE(Fun_Verifica_Importacao(c, "1"));
}

// Purchases with negative items: the ICMS ST base of CST 60 items is zeroed and the note's
// discount is spread over its items by their gross amounts, adding up exactly; a note whose
// gross total is zero cannot be re-balanced and is listed.
TEST_P(Documentos, ComprasComValoresNegativos) {
    compra(1);
    item(1, 1, "A", {{"DESCONTO", "0"}, {"VALOR", "100"}, {"VALOR_IPI", "0"}});
    item(1, 2, "A", {{"DESCONTO", "0"}, {"VALOR", "-10"}, {"VALOR_IPI", "0"}, {"SITUACAO_TRIBUTARIA_ICM", "60"},
                     {"BASE_ICM_ST", "7"}});
    compra(2);
    item(2, 1, "A", {{"DESCONTO", "2"}, {"VALOR", "-1"}, {"VALOR_IPI", "0"}});
    item(2, 2, "A", {{"DESCONTO", "0"}, {"VALOR", "1"}, {"VALOR_IPI", "0"}});
    item(2, 3, "A", {{"DESCONTO", "0"}, {"VALOR", "0.5"}, {"VALOR_IPI", "0.5"}});
    compra(3, {{"NUMERO", "77"}});
    item(3, 1, "A", {{"DESCONTO", "0"}, {"VALOR", "10"}, {"VALOR_IPI", "0"}});
    item(3, 2, "A", {{"DESCONTO", "0"}, {"VALOR", "-10"}, {"VALOR_IPI", "0"}});

    EXPECT_FALSE(Fun_Verifica_Notas_Valores_Negativos(c, "1"));
    EXPECT_EQ(item(1, 1, "VALOR"), "100,00");   // no discount to spread: unchanged
    EXPECT_EQ(item(1, 2, "VALOR"), "-10,00");
    EXPECT_EQ(item(1, 2, "BASE_ICM_ST"), "0,00");
    const struct {
        int item;
        const char *desconto, *valor;
    } esperado[] = {{1, "0,67", "0,33"}, {2, "0,67", "0,33"}, {3, "0,66", "-0,16"}};
    for (const auto& k : esperado) {
        EXPECT_EQ(item(2, k.item, "DESCONTO"), k.desconto) << k.item;
        EXPECT_EQ(item(2, k.item, "VALOR"), k.valor) << k.item;
    }
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++ NOTAS - COM VALORES NEGATIVOS +++++++++++++++++",
                                 " As seguintes notas de compra estão com valores negativos, não foi possível atualizar: ",
                                 "- Nota nº: 77\r\n"));
    EXPECT_TRUE(Contem(run.log, " Atualizando Valores Notas...OK!"));
}

// Purchase CFOPs are compared, as incoming CFOPs, with the credit-generating operations of
// Sped.db.
TEST_P(Documentos, CfopsDeCompraSemCredito) {
    ASSERT_TRUE(CriarBaseSped(base->pasta() + "/Sped.db"));
    Camada_BaseDados sped;
    ASSERT_TRUE(sped.BASE_Definir(base->pasta() + "/Sped.db", {}, true));
    c.sped = &sped;
    compra(1);
    item(1, 1, "A", {{"TIPO", "5"}, {"CFOP", "'5.102'"}});
    compra(2);
    item(2, 1, "A", {{"TIPO", "5"}, {"CFOP", "'1.910'"}});
    item(2, 2, "A", {{"TIPO", "5"}, {"CFOP", "'1.911'"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}});   // credit CST: not looked at
    EXPECT_FALSE(Fun_Verifica_Compras_CFOP(c, "1"));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++ NOTAS - CFOP'S INVÁLIDOS +++++++++++++++++++++",
                                 " As seguintes notas de compra possuem CFOP's inválidos: ",
                                 " Nº Nota: 2\r\n Data Compra: 10/11/2026 10:00:00\r\n\r\n"));
    sped.Fechar();
}

ZELTA_MOTORES(Documentos);

}  // namespace
}  // namespace zelta::teste
