// A select list with the same expression written twice asks the engine once, and the rows are
// still read at the places each part of the list expects.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/colunas_distintas.h"
#include "support/banco_teste.h"

namespace zelta {
namespace {

TEST(ColunasSql, SeparaSoNasVirgulasDeFora) {
    struct Caso {
        const char* lista;
        std::vector<std::string> esperadas;
    };
    const Caso casos[] = {
        {"A.X, A.Y", {"A.X", "A.Y"}},
        {"  A.X  ", {"A.X"}},
        {"", {}},
        {"CASE WHEN A.U IN (1,2) THEN 1 ELSE 0 END, B.Z", {"CASE WHEN A.U IN (1,2) THEN 1 ELSE 0 END", "B.Z"}},
        {"COALESCE(A.N, 'a,(b'), 'it''s, ok' AS T", {"COALESCE(A.N, 'a,(b')", "'it''s, ok' AS T"}},
        {"\"Col, estranha\", X", {"\"Col, estranha\"", "X"}},
    };
    for (const Caso& c : casos) EXPECT_EQ(Separar_Colunas_Sql(c.lista), c.esperadas) << c.lista;
    EXPECT_THROW(Separar_Colunas_Sql("F(A, B"), std::invalid_argument);
    EXPECT_THROW(Separar_Colunas_Sql("'aberta, X"), std::invalid_argument);
}

TEST(ColunasSql, CadaExpressaoUmaVezNaOrdemDaPrimeira) {
    const ColunasDistintas c({"A.X", "A.Y", " A.X", "A.X AS Z", "A.Y"});
    EXPECT_EQ(c.lista(), "A.X, A.Y, A.X AS Z");
    EXPECT_EQ(c.posicoes(), (std::vector<int>{0, 1, 0, 2, 1}));
}

class LeitorSemRepeticao : public teste::BancoTeste {};

TEST_P(LeitorSemRepeticao, LinhasLidasNosLugaresEscritos) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_REP (K INTEGER, V VARCHAR(10))"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_REP (K, V) VALUES (1, 'um')"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_REP (K, V) VALUES (2, NULL)"));
    const ColunasDistintas c({"T_REP.V", "T_REP.K", "T_REP.V", "T_REP.K * 10", "T_REP.K"});
    auto bruto = db.CONSULTA_Abrir("SELECT " + c.lista() + " FROM T_REP ORDER BY T_REP.K", true);
    ASSERT_TRUE(bruto);
    EXPECT_EQ(bruto->colunas().quantidade(), 3);
    LeitorReordenado l(*bruto, c.posicoes());
    EXPECT_EQ(l.colunas().quantidade(), 5);
    ASSERT_TRUE(l.proximo());
    EXPECT_EQ(l[0].texto(), "um");
    EXPECT_EQ(l[2].texto(), "um");
    EXPECT_EQ(l[1].inteiro(), 1);
    EXPECT_EQ(l[3].inteiro(), 10);
    EXPECT_EQ(l[4].inteiro(), 1);
    ASSERT_TRUE(l.proximo());
    EXPECT_TRUE(l[0].nulo());
    EXPECT_TRUE(l[2].nulo());
    EXPECT_EQ(l[3].inteiro(), 20);
    EXPECT_THROW(l[5], std::out_of_range);
    EXPECT_FALSE(l.proximo());
    EXPECT_FALSE(l.falhou());
}

ZELTA_MOTORES(LeitorSemRepeticao);

}  // namespace
}  // namespace zelta
