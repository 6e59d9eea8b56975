// The recalculation of the period's items and documents and the CFOP repairs, on both engines:
// what each routine leaves in the database.
#include "checks/recalculo_itens.h"
#include "checks/recalculo_conjunto.h"

#include "checks/criticas_documentos.h"
#include "fixture_docs.h"

namespace zelta::teste {
// The rules one at a time, as the set-based statements apply them (the one-pass routine is
// compared with them in corrections/recalculo_diferencial_test.cpp).
using namespace zelta::conjunto;
namespace {

class Recalculo : public DocsTeste {
protected:
    std::string l(long link) { return std::to_string(link); }
};

TEST(ConverterCST, TabelaDePara) {
    const struct {
        int cst;
        bool ipi;
        int esperado;
    } casos[] = {{1, false, 50}, {2, false, 50}, {3, false, 50}, {4, false, 73}, {6, false, 73}, {5, false, 75},
                 {7, false, 71}, {8, false, 74}, {9, false, 72}, {49, false, 98}, {50, false, 50}, {99, false, 99},
                 {50, true, 0},  {53, true, 3},  {99, true, 49}, {49, true, 49}, {1, true, 1}};
    for (const auto& k : casos) EXPECT_EQ(Fun_Converter_CST(k.cst, k.ipi), k.esperado) << k.cst << " " << k.ipi;
}

TEST(CFOPEntrada, ConvertidoEEscritoComPonto) {
    const struct {
        const char* cfop;
        bool st;
        const char* esperado;
    } casos[] = {{"5.102", false, "1.102"}, {"5102", false, "1.102"}, {"6.103", true, "2.403"},
                 {"6.103", false, "2.102"}, {"5.605", false, "5.605"}, {"5.403", false, "1.403"},
                 {"1102", false, "1.102"},  {"X", false, ""}};
    for (const auto& k : casos) EXPECT_EQ(Fun_CFOP_Entrada(k.cfop, k.st), k.esperado) << k.cfop;
}

// Coupon items take the product's CST and rate; the base is the item amount (value, IPI,
// freight, expenses) for CST 1 to 3 and for CST 5 with a rate; amounts are rounded to cents.
TEST_P(Recalculo, CuponsPeloCadastroDoProduto) {
    const struct {
        const char* cst;
        const char* aliquota;
        const char* frete;
        const char* base;
        const char* pis;
    } casos[] = {
        {"1", "1.65", "5", "105,00", "1,73"},   // 1.65 x 105 / 100 = 1.7325
        {"5", "0", "0", "0,00", "0,00"},
        {"5", "1.65", "0", "100,00", "1,65"},
    };
    run.opcoes.NfCupom = true;
    long link = 1;
    for (const auto& k : casos) {
        const std::string codigo = "P" + l(link);
        produto(codigo, {{"SITUACAO_TRIBUTARIA_PIS", k.cst}, {"ALIQUOTA_PIS", k.aliquota},
                         {"SITUACAO_TRIBUTARIA_COFINS", k.cst}, {"ALIQUOTA_COFINS", k.aliquota}});
        cupom(link, 3);
        item(link, 1, codigo, {{"SITUACAO_TRIBUTARIA_PIS", "49"}, {"RATEIO_FRETE", k.frete}, {"VALOR_IPI", "NULL"}});
        ++link;
    }
    // A coupon of another unit is not touched.
    produto("Q", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "1.65"}});
    cupom(9, 3, {{"UNIDADE_NEGOCIO", "2"}});
    item(9, 1, "Q", {{"SITUACAO_TRIBUTARIA_PIS", "49"}, {"UNIDADE_NEGOCIO", "2"}});

    ASSERT_TRUE(Fun_Atualizar_Nota2_PIS_COFINS(db, run, "1"));
    link = 1;
    for (const auto& k : casos) {
        EXPECT_EQ(numero("SELECT SITUACAO_TRIBUTARIA_PIS FROM TABELA_NOTA2 WHERE LINK = " + l(link)), std::stoi(k.cst));
        EXPECT_EQ(item(link, 1, "BASE_PIS"), k.base) << k.cst << " " << k.aliquota;
        EXPECT_EQ(item(link, 1, "VALOR_PIS"), k.pis) << k.cst << " " << k.aliquota;
        EXPECT_EQ(item(link, 1, "BASE_COFINS"), k.base);
        ++link;
    }
    EXPECT_EQ(item(9, 1, "SITUACAO_TRIBUTARIA_PIS"), "49,00");
}

// Sales notes: a type that carries the tax fills only items without a positive amount and
// base; a type without it and without a CST of its own gets CST 49 and zeros.
TEST_P(Recalculo, NotasDeVendaPeloTipoDaOperacao) {
    run.opcoes.NfVenda = true;
    inserir("TABELA_NOTAS", {{"CODIGO", "1"}, {"ENTRADA", "0"}, {"PIS", "-1"}, {"COFINS", "-1"}});
    inserir("TABELA_NOTAS", {{"CODIGO", "2"}, {"ENTRADA", "0"}, {"PIS", "0"}, {"COFINS", "0"}});
    inserir("TABELA_NOTAS", {{"CODIGO", "3"}, {"ENTRADA", "0"}, {"PIS", "0"}, {"COFINS", "0"}, {"CST_PIS", "1"},
                             {"CST_COFINS", "1"}});
    produto("A", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "0.65"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"},
                  {"ALIQUOTA_COFINS", "3"}});
    nota(1, {{"TIPO_NOTA", "1"}, {"TIPO_IMPRESSAO", "4"}});
    item(1, 1, "A", {{"VALOR_PIS", "0"}, {"BASE_PIS", "0"}});
    item(1, 2, "A", {{"VALOR_PIS", "1.65"}, {"BASE_PIS", "100"}, {"VALOR_COFINS", "7.6"}, {"BASE_COFINS", "100"}});
    nota(2, {{"TIPO_NOTA", "2"}});
    item(2, 1, "A", {{"VALOR_PIS", "1.65"}, {"BASE_PIS", "100"}});
    nota(3, {{"TIPO_NOTA", "3"}});
    item(3, 1, "A", {{"VALOR_PIS", "1.65"}, {"BASE_PIS", "100"}});

    ASSERT_TRUE(Fun_Atualizar_Nota2_PIS_COFINS(db, run, "1"));
    EXPECT_EQ(item(1, 1, "ALIQUOTA_PIS"), "0,65");
    EXPECT_EQ(item(1, 1, "VALOR_PIS"), "0,65");
    EXPECT_EQ(item(1, 2, "ALIQUOTA_PIS"), "1,65");   // already positive: kept
    EXPECT_EQ(item(1, 2, "VALOR_PIS"), "1,65");
    EXPECT_EQ(item(2, 1, "SITUACAO_TRIBUTARIA_PIS"), "49,00");
    EXPECT_EQ(item(2, 1, "VALOR_PIS"), "0,00");
    EXPECT_EQ(item(2, 1, "SITUACAO_TRIBUTARIA_COFINS"), "49,00");
    EXPECT_EQ(item(3, 1, "SITUACAO_TRIBUTARIA_PIS"), "1,00");
    EXPECT_EQ(item(3, 1, "VALOR_PIS"), "1,65");
}

// Entries: sales CSTs become entry CSTs, the two bases are made equal (and the document's
// bases become the sums), individuals and type 36 carry no PIS/COFINS, presumed credit comes
// from the item's own rates.
TEST_P(Recalculo, Entradas) {
    run.opcoes.NfEntrada = true;
    fornecedor(1, "11222333000181");
    fornecedor(2, "12345678901");
    const struct {
        const char *pis, *ipi;
        long long pisDepois, ipiDepois;
    } csts[] = {{"1", "50", 50, 0}, {"6", "99", 73, 49}, {"49", "0", 98, 0}, {"NULL", "NULL", 98, 49}};
    compra(1);
    int n = 1;
    for (const auto& k : csts)
        item(1, n++, "A", {{"TIPO", "5"}, {"SITUACAO_TRIBUTARIA_PIS", k.pis}, {"SITUACAO_TRIBUTARIA_IPI", k.ipi},
                           {"SITUACAO_TRIBUTARIA_COFINS", "50"}, {"ALIQUOTA_PIS", "NULL"}});
    compra(2);
    item(2, 1, "A", {{"TIPO", "5"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"},
                     {"SITUACAO_TRIBUTARIA_IPI", "49"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "80"}});
    item(2, 2, "A", {{"TIPO", "5"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"},
                     {"SITUACAO_TRIBUTARIA_IPI", "49"}, {"BASE_PIS", "30.004"}, {"BASE_COFINS", "50"}});
    compra(3, {{"FORNECEDOR", "2"}});
    item(3, 1, "A", {{"TIPO", "5"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"},
                     {"VALOR_PIS", "1.65"}, {"BASE_PIS", "100"}});
    compra(4, {{"TIPO", "36"}});
    item(4, 1, "A", {{"TIPO", "36"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"},
                     {"VALOR_PIS", "1.65"}, {"BASE_PIS", "100"}});
    compra(5);
    item(5, 1, "A", {{"TIPO", "5"}, {"SITUACAO_TRIBUTARIA_PIS", "60"}, {"SITUACAO_TRIBUTARIA_COFINS", "60"},
                     {"SITUACAO_TRIBUTARIA_IPI", "49"}, {"ALIQUOTA_PIS", "0.99"}, {"ALIQUOTA_COFINS", "4.56"},
                     {"VALOR_PIS", "0"}, {"VALOR_COFINS", "0"}, {"VALOR", "200"}, {"RATEIO_DESPACESS", "10"}});

    ASSERT_TRUE(Fun_Atualizar_Nota2_PIS_COFINS(db, run, "1"));
    n = 1;
    for (const auto& k : csts) {
        EXPECT_EQ(numero("SELECT SITUACAO_TRIBUTARIA_PIS FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = " + l(n)), k.pisDepois)
            << k.pis;
        EXPECT_EQ(numero("SELECT SITUACAO_TRIBUTARIA_IPI FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = " + l(n)), k.ipiDepois)
            << k.ipi;
        EXPECT_EQ(item(1, n, "ALIQUOTA_PIS"), "0,00");   // null became 0
        ++n;
    }
    EXPECT_EQ(item(2, 1, "BASE_PIS"), "100,00");
    EXPECT_EQ(item(2, 1, "BASE_COFINS"), "100,00");
    EXPECT_EQ(item(2, 2, "BASE_PIS"), "50,00");
    EXPECT_EQ(item(2, 2, "BASE_COFINS"), "50,00");
    EXPECT_EQ(valor("SELECT BASE_PIS FROM TABELA_NOTA1 WHERE LINK = 2"), "150,00");
    EXPECT_EQ(valor("SELECT BASE_COFINS FROM TABELA_NOTA1 WHERE LINK = 2"), "150,00");
    for (long link : {3L, 4L}) {
        EXPECT_EQ(item(link, 1, "SITUACAO_TRIBUTARIA_PIS"), "98,00") << link;
        EXPECT_EQ(item(link, 1, "VALOR_PIS"), "0,00") << link;
        EXPECT_EQ(item(link, 1, "BASE_PIS"), "0,00") << link;
    }
    EXPECT_EQ(item(5, 1, "VALOR_PIS"), "2,08");     // 0.99 x 210 / 100 = 2.079
    EXPECT_EQ(item(5, 1, "VALOR_COFINS"), "9,58");  // 4.56 x 210 / 100 = 9.576
}

// Products taxed per unit: the unit amounts times the quantity rounded up, each item by its
// own quantity.
TEST_P(Recalculo, ProdutoPorUnidadeDeMedida) {
    run.opcoes.NfCupom = true;
    produto("U", {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"VALOR_PIS", "0.1"},
                  {"VALOR_COFINS", "0.46"}, {"ALIQUOTA_PIS", "0"}, {"ALIQUOTA_COFINS", "0"}});
    cupom(1, 3);
    const Colunas cst3 = {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"ALIQUOTA_PIS", "0"},
                          {"ALIQUOTA_COFINS", "0"}, {"SITUACAOECF", "0"}};
    item(1, 1, "U", com(cst3, {{"QUANTIDADE", "2.5"}}));
    item(1, 2, "U", com(cst3, {{"QUANTIDADE", "2"}}));
    item(1, 3, "U", com(cst3, {{"QUANTIDADE", "1"}, {"SITUACAOECF", "-1"}, {"VALOR_PIS", "9"}}));   // cancelled
    ASSERT_TRUE(Fun_Atualizar_Nota2_PIS_COFINS(db, run, "1"));
    EXPECT_EQ(item(1, 1, "VALOR_PIS"), "0,30");
    EXPECT_EQ(item(1, 1, "VALOR_COFINS"), "1,38");
    EXPECT_EQ(item(1, 2, "VALOR_PIS"), "0,20");
    EXPECT_EQ(item(1, 3, "VALOR_PIS"), "9,00");
}

// The same per-unit rule on NFC-e and on model 02 notes (0,10 and 0,46 a unit): the items'
// stale amounts give way to the quantity rounded up × the amount per unit, and the notes'
// totals follow their items, whatever taxes the note's type carries.
TEST_P(Recalculo, PorUnidadeNaNfceENaNotaModelo02) {
    run.opcoes.NfVenda = true;
    run.opcoes.NfVendaNaoECF = true;
    inserir("TABELA_NOTAS", {{"CODIGO", "1"}, {"ENTRADA", "0"}, {"PIS", "-1"}, {"COFINS", "-1"}});
    inserir("TABELA_NOTAS", {{"CODIGO", "2"}, {"ENTRADA", "0"}, {"PIS", "-1"}, {"COFINS", "0"}, {"CST_PIS", "3"},
                             {"CST_COFINS", "3"}});
    produto("U", {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"VALOR_PIS", "0.1"},
                  {"VALOR_COFINS", "0.46"}, {"ALIQUOTA_PIS", "0"}, {"ALIQUOTA_COFINS", "0"}});
    const Colunas cst3 = {{"SITUACAO_TRIBUTARIA_PIS", "3"}, {"SITUACAO_TRIBUTARIA_COFINS", "3"}, {"ALIQUOTA_PIS", "0"},
                          {"ALIQUOTA_COFINS", "0"}, {"BASE_PIS", "0"}, {"BASE_COFINS", "0"},
                          {"VALOR_PIS", "9"}, {"VALOR_COFINS", "9"}};
    const struct {
        long link;
        Colunas nota;
        const char* quantidade;
        const char *pis, *cofins;
    } casos[] = {
        // NFC-e: 2,5 -> 3 units: 0,30 and 1,38
        {1, {{"TIPO_NOTA", "1"}, {"TIPO_IMPRESSAO", "6"}}, "2.5", "0,30", "1,38"},
        // model 02: 4 units: 0,40 and 1,84
        {2, {{"TIPO_NOTA", "NULL"}, {"TIPO_IMPRESSAO", "NULL"}, {"SERIE", "'D1'"}}, "4", "0,40", "1,84"},
        // NFC-e of a type that carries PIS only: 7 units: 0,70 and 3,22
        {3, {{"TIPO_NOTA", "2"}, {"TIPO_IMPRESSAO", "6"}}, "7", "0,70", "3,22"},
    };
    for (const auto& k : casos) {
        nota(k.link, com(k.nota, {{"VALOR_PIS", "0"}, {"VALOR_COFINS", "0"}}));
        item(k.link, 1, "U", com(cst3, {{"QUANTIDADE", k.quantidade}}));
    }
    ASSERT_TRUE(Fun_Atualizar_Nota2_PIS_COFINS(db, run, "1"));
    Sub_Valor_Negatico_COFINS(db, run, "1");
    ASSERT_TRUE(Fun_Atualizar_Nota1_PIS_COFINS(db, run, "1"));
    for (const auto& k : casos) {
        EXPECT_EQ(item(k.link, 1, "VALOR_PIS"), k.pis) << k.link;
        EXPECT_EQ(item(k.link, 1, "VALOR_COFINS"), k.cofins) << k.link;
        EXPECT_EQ(valor("SELECT VALOR_PIS FROM TABELA_NOTA1 WHERE LINK = " + l(k.link)), k.pis) << k.link;
        EXPECT_EQ(valor("SELECT VALOR_COFINS FROM TABELA_NOTA1 WHERE LINK = " + l(k.link)), k.cofins) << k.link;
    }
}

// Document totals: sums of the items not cancelled, each rounded to cents; a negative COFINS
// total of the period is zeroed first (other months keep theirs); a document without unit gets unit 1.
TEST_P(Recalculo, TotaisDasNotas) {
    run.opcoes.NfCupom = true;
    run.opcoes.NfVenda = true;
    inserir("TABELA_NOTAS", {{"CODIGO", "1"}, {"ENTRADA", "0"}});
    cupom(1, 3, {{"VALOR_PIS", "99"}, {"VALOR_COFINS", "-3"}});
    item(1, 1, "A", {{"VALOR_PIS", "1.111"}, {"VALOR_COFINS", "2.005"}});
    item(1, 2, "A", {{"VALOR_PIS", "2.005"}, {"VALOR_COFINS", "NULL"}});
    item(1, 3, "A", {{"VALOR_PIS", "50"}, {"SITUACAO", "-1"}});
    nota(2, {{"TIPO_NOTA", "1"}, {"VALOR_PIS", "5"}});   // no items
    nota(3, {{"TIPO_NOTA", "1"}, {"VALOR_COFINS", "-1"}, {"DIA", db.Con_DataHora(Data::de(2026, 10, 5))}});
    nota(4, {{"UNIDADE_NEGOCIO", "NULL"}});

    Sub_Valor_Negatico_COFINS(db, run, "1");
    EXPECT_EQ(valor("SELECT VALOR_COFINS FROM TABELA_NOTA1 WHERE LINK = 1"), "0,00");
    EXPECT_EQ(valor("SELECT VALOR_COFINS FROM TABELA_NOTA1 WHERE LINK = 3"), "-1,00");   // another month: untouched
    ASSERT_TRUE(Fun_Atualizar_Nota1_PIS_COFINS(db, run, "1"));
    EXPECT_EQ(valor("SELECT VALOR_PIS FROM TABELA_NOTA1 WHERE LINK = 1"), "3,12");
    EXPECT_EQ(valor("SELECT VALOR_COFINS FROM TABELA_NOTA1 WHERE LINK = 1"), "2,01");
    EXPECT_EQ(valor("SELECT VALOR_PIS FROM TABELA_NOTA1 WHERE LINK = 2"), "0,00");
    EXPECT_EQ(numero("SELECT UNIDADE_NEGOCIO FROM TABELA_NOTA1 WHERE LINK = 4"), -999);
    ASSERT_TRUE(Fun_Notas_Sem_Unidade(db, run));
    EXPECT_EQ(numero("SELECT UNIDADE_NEGOCIO FROM TABELA_NOTA1 WHERE LINK = 4"), 1);
}

// The coupons' CFOPs: rewritten only when a coupon (or coupon item) of the period has none,
// and then all of them, 5.405 for ICMS substitution and 5.102 for the rest.
TEST_P(Recalculo, CfopDosCupons) {
    cupom(1, 3, {{"CFOP", "'5.999'"}});
    item(1, 1, "A", {{"SITUACAO_TRIBUTARIA_ICM", "60"}, {"CFOP", "'5.999'"}});
    cupom(2, 3, {{"CFOP", "'5.999'"}});
    item(2, 1, "A", {{"SITUACAO_TRIBUTARIA_ICM", "60"}, {"CFOP", "'5.999'"}});
    item(2, 2, "A", {{"SITUACAO_TRIBUTARIA_ICM", "0"}, {"CFOP", "'5.999'"}});
    // Nothing lacks a CFOP: nothing changes.
    ASSERT_TRUE(Fun_Arruma_CFOP_ECF(c, "1"));
    EXPECT_EQ(valor("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 1"), "5.999");
    EXPECT_EQ(item(2, 2, "CFOP"), "5.999");
    EXPECT_TRUE(Contem(run.log, " Verificando CFOP's nas notas de ECF...OK!"));

    exec("UPDATE TABELA_NOTA1 SET CFOP = NULL WHERE LINK = 2");
    ASSERT_TRUE(Fun_Arruma_CFOP_ECF(c, "1"));
    EXPECT_EQ(valor("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 1"), "5.405");
    EXPECT_EQ(valor("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 2"), "5.102");   // both kinds of items
    EXPECT_EQ(item(2, 2, "CFOP"), "5.999");                                        // items had theirs

    exec("UPDATE TABELA_NOTA2 SET CFOP = NULL WHERE LINK = 1");
    ASSERT_TRUE(Fun_Arruma_CFOP_ECF(c, "1"));
    EXPECT_EQ(item(1, 1, "CFOP"), "5.405");
    EXPECT_EQ(item(2, 1, "CFOP"), "5.405");
    EXPECT_EQ(item(2, 2, "CFOP"), "5.102");
}

// Purchases recorded with the supplier's CFOP get the incoming one, documents and items.
TEST_P(Recalculo, CfopDasCompras) {
    compra(1, {{"CFOP", "'5.102'"}});
    item(1, 1, "A", {{"CFOP", "'6.103'"}, {"SITUACAO_TRIBUTARIA_ICM", "60"}});
    item(1, 2, "A", {{"CFOP", "'6.103'"}, {"SITUACAO_TRIBUTARIA_ICM", "0"}});
    item(1, 3, "A", {{"CFOP", "'5.605'"}});
    item(1, 4, "A", {{"CFOP", "'1102'"}});
    nota(2, {{"CFOP", "'5.102'"}});   // a sale keeps its CFOP
    item(2, 1, "A", {{"CFOP", "'5.102'"}});
    ASSERT_TRUE(Fun_Atualiza_CFOPs_Entradas(db, run, true));
    EXPECT_EQ(valor("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 1"), "1.102");
    EXPECT_EQ(item(1, 1, "CFOP"), "2.403");
    EXPECT_EQ(item(1, 2, "CFOP"), "2.102");
    EXPECT_EQ(item(1, 3, "CFOP"), "5.605");
    EXPECT_EQ(item(1, 4, "CFOP"), "1.102");
    EXPECT_EQ(valor("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 2"), "5.102");
    EXPECT_EQ(item(2, 1, "CFOP"), "5.102");
}

ZELTA_MOTORES(Recalculo);

}  // namespace
}  // namespace zelta::teste
