// Assessment by CST and by product on both engines, against sums worked by hand from the
// documents below (rates 1,65 % and 7,6 %, amounts rounded to cents per item).
#include <gtest/gtest.h>

#include "reports/apuracao_cst.h"
#include "reports/apuracao_produto.h"
#include "support/banco_teste.h"
#include "support/dados_teste.h"

namespace zelta {
namespace {

using teste::DadosTeste;
using teste::dinheiro;

class ApuracaoCST : public teste::BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        // When the base fixture skips the test, seeding stops here too, so no document is
        // inserted.
        if (IsSkipped()) return;
        DadosTeste d(db);
        // Unit 2 gets only the sale of link 6, which makes it the month with exits and no entries.
        d.esquema().unidade({.codigo = 1}).unidade({.codigo = 2, .descricao = "FILIAL", .cnpj = "11222333000262"});
        d.produto({.codigo = "1"});
        // Operation type 2 is flagged as an entry; note 3 uses it to count as an entry even though
        // its own type is 20.
        d.tipoNota({.codigo = 2, .descricao = "DEVOLUCAO DE VENDA", .entrada = true});
        const Data marco = Data::de(2024, 3, 5);
        // Sales: CST 01 twice, an item without CST, a CST 06 item whose bases are zeroed
        // below, and a cancelled item.
        d.nota({.link = 1, .dia = marco,
                .itens = {{.valor = dinheiro("100")}, {.valor = dinheiro("33,33")},
                          {.valor = dinheiro("50"), .cstPis = std::nullopt},
                          {.valor = dinheiro("40"), .cstPis = 6, .cstCofins = 6},
                          {.valor = dinheiro("999"), .situacao = true}}});
        // A purchase (entry by its type): CST 50, 53 and 56; the last two get half a cent of PIS.
        d.nota({.link = 2, .tipo = 5, .dia = Data::de(2024, 3, 10), .cfop = "1.102",
                .itens = {{.valor = dinheiro("200"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50},
                          {.valor = dinheiro("1"), .cfop = "1.102", .cstPis = 53, .cstCofins = 53},
                          {.valor = dinheiro("1"), .cfop = "1.102", .cstPis = 56, .cstCofins = 56}}});
        // An entry by its operation type.
        d.nota({.link = 3, .tipo = 20, .tipoNota = 2, .dia = Data::de(2024, 3, 15),
                .itens = {{.valor = dinheiro("10"), .cstPis = 50, .cstCofins = 50}}});
        // Out of the selection: April, type 45, another unit (unit 2 is the only-exits month).
        d.nota({.link = 4, .dia = Data::de(2024, 4, 1), .itens = {{.valor = dinheiro("1000")}}});
        // Type 45 is left out even when every unit is selected: the all-units total (683,33) holds
        // links 1 and 6 but not this 1000.
        d.nota({.link = 5, .tipo = 45, .dia = marco, .itens = {{.valor = dinheiro("1000")}}});
        d.nota({.link = 6, .dia = Data::de(2024, 3, 7), .unidade = 2, .itens = {{.valor = dinheiro("500")}}});
        // A purchase of another year keyed with the supplier's CFOP.
        d.nota({.link = 7, .tipo = 5, .dia = Data::de(2023, 1, 9), .cfop = "5.102",
                .itens = {{.valor = dinheiro("10"), .cfop = "5.102", .cstPis = 50}}});
        // With both bases at zero, the CST 06 item (40) gets no grid row and adds nothing to the
        // exit totals.
        d.executar("UPDATE TABELA_NOTA2 SET BASE_PIS = 0, BASE_COFINS = 0 WHERE LINK = 1 AND ITEM = 4");
        d.executar("UPDATE TABELA_NOTA2 SET VALOR_PIS = 0.005 WHERE LINK = 2 AND ITEM IN (2, 3)");
    }

    ResultadoApuracaoCST consultar(std::vector<int> unidades) {
        ResultadoApuracaoCST r;
        // EXPECT rather than ASSERT because this helper returns a value; a failed query still
        // hands back whatever r holds, and the test goes on with it.
        EXPECT_TRUE(Consultar_Apuracao_CST(db, {.mes = 3, .ano = 2024, .unidades = std::move(unidades)}, r));
        return r;
    }
};

// The texts of the grid, one row a line: "CST|base|valor|base|valor".
std::vector<std::string> textos(const GradeRelatorio& g) {
    std::vector<std::string> v;
    for (const LinhaGrade& l : g.linhas) {
        std::string s;
        // Only the first five cells are joined, so every row, headers included, must have at least
        // five.
        for (size_t i = 0; i < 5; ++i) s += (i ? "|" : "") + l.celulas[i].texto;
        v.push_back(s);
    }
    return v;
}

TEST_P(ApuracaoCST, SomaPorCstComEntradasESaidas) {
    // Unit 1 only, March 2024. Exits CST 01: 100 + 33,33 = 133,33. PIS is 1,65 + 0,549945→0,55 =
    // 2,20, and COFINS is 7,60 + 2,533→2,53 = 10,13. Entries CST 50: 200 + 10 = 210. PIS is 3,30 +
    // 0,165→0,17 = 3,47, and COFINS is 15,20 + 0,76 = 15,96.
    const ResultadoApuracaoCST r = consultar({1});
    const GradeRelatorio g = Montar_Grade_CST(r, " 1 - MATRIZ");
    const std::vector<std::string> esperado = {
        "Entradas||||",
        "50|210,00|3,47|210,00|15,96",
        "53|1,00|0,01|1,00|0,08",      // 0,005 shown rounded
        "56|1,00|0,01|1,00|0,08",
        "Saídas||||",
        "00|50,00|0,83|50,00|3,80",    // the item without CST
        "01|133,33|2,20|133,33|10,13",
        // CST 06 has no base: neither shown nor summed
    };
    EXPECT_EQ(textos(g), esperado);
    EXPECT_EQ(g.titulo, "Apuração por CST de 01/03/2024 até 31/03/2024");
    EXPECT_EQ(g.legenda, " 1 - MATRIZ");
    // Entry totals rounded at each addition: 3,47 + 0,005 = 3,48; + 0,005 = 3,49 (3,48 unrounded).
    EXPECT_EQ(r.entradas.basePis, dinheiro("212"));
    EXPECT_EQ(r.entradas.valorPis, dinheiro("3,49"));
    EXPECT_EQ(r.entradas.baseCofins, dinheiro("212"));
    // 15,96 + 0,08 + 0,08 for the two one-real items of CST 53 and 56.
    EXPECT_EQ(r.entradas.valorCofins, dinheiro("16,12"));
    EXPECT_EQ(r.saidas.basePis, dinheiro("183,33"));
    // 0,83 (item without CST) + 2,20 (CST 01).
    EXPECT_EQ(r.saidas.valorPis, dinheiro("3,03"));
    EXPECT_EQ(r.saidas.baseCofins, dinheiro("183,33"));
    EXPECT_EQ(r.saidas.valorCofins, dinheiro("13,93"));
    EXPECT_EQ(g.resumo.size(), 10u);
    // The summary holds ten lines; the third carries the entries' PIS value and the last the
    // exits' COFINS value.
    EXPECT_EQ(g.resumo[2].texto(), "Valor Pis: R$ 3,49");
    EXPECT_EQ(g.resumo[9].texto(), "Valor Cofins: R$ 13,93");
}

TEST_P(ApuracaoCST, MesSoDeSaidasNaoTemLinhaDeEntradas) {
    const ResultadoApuracaoCST r = consultar({2});
    // Unit 2's single sale of 500 gives 8,25 of PIS and 38,00 of COFINS. No "Entradas" header
    // appears, and the entry totals stay default-constructed.
    EXPECT_EQ(textos(Montar_Grade_CST(r, "")), (std::vector<std::string>{"Saídas||||", "01|500,00|8,25|500,00|38,00"}));
    EXPECT_EQ(r.entradas.basePis, Currency());
    EXPECT_EQ(r.entradas.valorCofins, Currency());
    // An empty legend is replaced by the all-operations text.
    EXPECT_EQ(Montar_Grade_CST(r, "").legenda, "Todas as operações");
}

TEST_P(ApuracaoCST, TodasAsUnidadesSomamAFilial) {
    const ResultadoApuracaoCST r = consultar({});
    // 183,33 from unit 1 plus 500 from unit 2; PIS 3,03 + 8,25 = 11,28.
    EXPECT_EQ(r.saidas.basePis, dinheiro("683,33"));
    EXPECT_EQ(r.saidas.valorPis, dinheiro("11,28"));
}

TEST_P(ApuracaoCST, ConsultaCorrigeCfopDeCompraDeQualquerPeriodo) {
    // Querying March 2024 rewrites the 2023 purchase's header CFOP 5.102 to the entry CFOP; the
    // test reads the table directly afterwards to see it.
    consultar({1});
    auto rs = db.CONSULTA_Carregar("SELECT CFOP FROM TABELA_NOTA1 WHERE LINK = 7");
    ASSERT_TRUE(rs && !rs->vazio());
    EXPECT_EQ((*rs)["CFOP"].texto(), "1.102");
}

TEST_P(ApuracaoCST, MesSemDocumentosNaoTemLinhas) {
    ResultadoApuracaoCST r;
    // A month with no documents still counts as a successful query, just with no rows.
    EXPECT_TRUE(Consultar_Apuracao_CST(db, {.mes = 6, .ano = 2024}, r));
    EXPECT_TRUE(r.linhas.empty());
}

ZELTA_MOTORES(ApuracaoCST);

class ApuracaoProduto : public teste::BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped()) return;
        DadosTeste d(db);
        d.esquema().unidade({.codigo = 1});
        d.produto({.codigo = "1", .descricao = "ARROZ"});
        // The product's registered COFINS CST 2 matches the one on its sale item below.
        d.produto({.codigo = "2", .descricao = "FEIJAO", .cstCofins = 2});
        d.produto({.codigo = "3", .descricao = "MILHO"});
        d.produto({.codigo = "4", .descricao = "SEM MOVIMENTO"});
        d.inserir("TABELA_CATEG", {{"CODIGO", 1LL}, {"NOME", std::string("CEREAIS")}, {"GRUPO", std::string("GRAOS")},
                                   {"SUB_GRUPO", std::string("SECOS")}, {"TIPO", 1LL}});
        // Only ARROZ gets category 1 and application MESA, so each of those filters selects
        // exactly one row.
        d.executar("UPDATE TABELA_PRO SET CATEGORIA = 1, APLICACAO = 'MESA' WHERE CODIGO = '1'");
        const Data marco = Data::de(2024, 3, 5);
        d.nota({.link = 1, .dia = marco,
                .itens = {{.codigo = "1", .valor = dinheiro("100")},
                          {.codigo = "1", .valor = dinheiro("20"), .cstPis = 7},   // no PIS debit
                          {.codigo = "2", .valor = dinheiro("200"), .cstCofins = 2}}});
        d.nota({.link = 2, .tipo = 5, .dia = marco, .cfop = "1.102",
                .itens = {{.codigo = "1", .valor = dinheiro("50"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50},
                          {.codigo = "1", .valor = dinheiro("10"), .cfop = "1.102", .cstPis = 71, .cstCofins = 50},
                          {.codigo = "3", .valor = dinheiro("300"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}});
        // This April note is outside the March range that consultar forces, so SEM MOVIMENTO
        // produces no row.
        d.nota({.link = 3, .dia = Data::de(2024, 4, 2), .itens = {{.codigo = "4"}}});
    }

    ResultadoApuracaoProduto consultar(SelecaoApuracaoProduto s) {
        // The range is overwritten here, so the selections passed in only need to set filters.
        s.inicio = Data::de(2024, 3, 1);
        s.fim = Data::de(2024, 3, 31);
        ResultadoApuracaoProduto r;
        EXPECT_TRUE(Consultar_Apuracao_Produto(db, s, r));
        return r;
    }
};

// An absent amount prints as "-", as the product rows show when a side has no movement.
std::string txt(const std::optional<Currency>& c) { return c ? Fmt_Moeda(*c) : "-"; }

TEST_P(ApuracaoProduto, CreditosEDebitosPorProduto) {
    const ResultadoApuracaoProduto r = consultar({});
    ASSERT_EQ(r.linhas.size(), 3u);
    struct Esperado { const char* codigo; const char* pisCred; const char* pisDeb; const char* cofCred; const char* cofDeb; };
    const Esperado e[] = {
        // 0,825 -> 0,83 (CST 71 item's 0,17 left out); 1,65 (CST 07 item's 0,33 left out)
        {"1", "R$ 0,83", "R$ 1,65", "R$ 4,56", "R$ 9,12"},
        {"2", "-", "R$ 3,30", "-", "R$ 15,20"},   // only exits: no credit
        {"3", "R$ 4,95", "-", "R$ 22,80", "-"},   // only entries: no debit
    };
    // Rows are compared by position, so they must come back ordered by product code; the code
    // check names any mismatch.
    for (size_t i = 0; i < 3; ++i) {
        const LinhaApuracaoProduto& l = r.linhas[i];
        EXPECT_EQ(l.codigo, e[i].codigo);
        EXPECT_EQ(txt(l.pisCredito), e[i].pisCred) << l.codigo;
        EXPECT_EQ(txt(l.pisDebito), e[i].pisDeb) << l.codigo;
        EXPECT_EQ(txt(l.cofinsCredito), e[i].cofCred) << l.codigo;
        EXPECT_EQ(txt(l.cofinsDebito), e[i].cofDeb) << l.codigo;
    }
    EXPECT_EQ(r.linhas[0].categoria, "CEREAIS");
    // The product's COFINS CST comes back as plain text without zero padding.
    EXPECT_EQ(r.linhas[1].cofinsCst, "2");
}

TEST_P(ApuracaoProduto, ResumoPorCstSomaSoOTributoDoCstIgual) {
    const ResultadoApuracaoProduto r = consultar({});
    // FEIJAO matches the ARROZ entry by its PIS CST; its COFINS CST (02) differs, so its
    // COFINS is not added there, and no entry of its own is opened.
    ASSERT_EQ(r.resumo.size(), 1u);
    // 0,83 (ARROZ) + 4,95 (MILHO). The PIS debit is 1,65 + 3,30 (FEIJAO); COFINS credit is 4,56 +
    // 22,80; COFINS debit is ARROZ's 9,12 alone.
    EXPECT_EQ(r.resumo[0].pisCredito, dinheiro("5,78"));
    EXPECT_EQ(r.resumo[0].pisDebito, dinheiro("4,95"));
    EXPECT_EQ(r.resumo[0].cofinsCredito, dinheiro("27,36"));
    EXPECT_EQ(r.resumo[0].cofinsDebito, dinheiro("9,12"));
    std::vector<std::string> linhas;
    for (const LinhaResumo& l : Resumo_Produto(r.resumo)) linhas.push_back(l.texto());
    // PIS lines come first, then COFINS; CSTs are printed with two digits here even though the row
    // holds "2".
    EXPECT_EQ(linhas, (std::vector<std::string>{"PIS", "CST: 50  Total Créditos: R$ 5,78", "CST: 01  Total Débitos: R$ 4,95",
                                                "COFINS", "CST: 50  Total Créditos: R$ 27,36",
                                                "CST: 01  Total Débitos: R$ 9,12"}));
}

TEST_P(ApuracaoProduto, FiltrosChegamComoParametros) {
    struct Caso { SelecaoApuracaoProduto s; size_t linhas; };
    const Caso casos[] = {
        {{.grupo = "GRAOS"}, 1},
        {{.subgrupo = "SECOS"}, 1},
        {{.categoria = 1}, 1},
        {{.aplicacao = "MESA"}, 1},
        {{.aplicacao = "D'AGUA' OR 1=1 OR 'X"}, 0},   // a text, not SQL
        {{.grupo = "OUTRO"}, 0},
        {{.fornecedor = -2}, 3},
        {{.fornecedor = 99}, 0},
        {{.unidades = {1}}, 3},
        {{.unidades = {2, 3}}, 0},
    };
    // Each case calls consultar afresh with only its filter set, and the March range is added
    // inside.
    for (const Caso& c : casos) EXPECT_EQ(consultar(c.s).linhas.size(), c.linhas);
}

ZELTA_MOTORES(ApuracaoProduto);

TEST(LetraColuna, NomesDePlanilha) {
    // Column letters are zero-based: 26 wraps to AA, 29 is 26 + 3 → AD, and 52 = 2 × 26 → BA.
    EXPECT_EQ(Fun_LetraColuna(0), "A");
    EXPECT_EQ(Fun_LetraColuna(25), "Z");
    EXPECT_EQ(Fun_LetraColuna(26), "AA");
    EXPECT_EQ(Fun_LetraColuna(29), "AD");
    EXPECT_EQ(Fun_LetraColuna(52), "BA");
}

}  // namespace
}  // namespace zelta
