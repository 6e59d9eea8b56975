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

TEST(ColunasSql, ListasDeNumerosComoIgualdades) {
    struct Caso {
        const char* sql;
        const char* esperado;
    };
    const Caso casos[] = {
        {"CASE WHEN T.A IN (1,2,4) THEN 1 END", "CASE WHEN (T.A = 1 OR T.A = 2 OR T.A = 4) THEN 1 END"},
        {"T.A NOT IN ( 5, -6 ,36 ) AND T.B IN(1,2,3)",
         "NOT (T.A = 5 OR T.A = -6 OR T.A = 36) AND (T.B = 1 OR T.B = 2 OR T.B = 3)"},
        // Left as written: two numbers, texts, a column without its table, an expression,
        // a list inside quotes, a subquery.
        {"T.A IN (1,2)", "T.A IN (1,2)"},
        {"T.A IN ('1','2','3')", "T.A IN ('1','2','3')"},
        {"A IN (1,2,3)", "A IN (1,2,3)"},
        {"SUBSTR(T.A,1,1) IN (1,2,3)", "SUBSTR(T.A,1,1) IN (1,2,3)"},
        {"'T.A IN (1,2,3)' AS X", "'T.A IN (1,2,3)' AS X"},
        {"T.A IN (SELECT 1)", "T.A IN (SELECT 1)"},
        {"T.A IN (1,2,)", "T.A IN (1,2,)"},
        {"T.MIN IN (7,8,9), T.JOIN", "(T.MIN = 7 OR T.MIN = 8 OR T.MIN = 9), T.JOIN"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Listas_Como_Igualdades(c.sql), c.esperado) << c.sql;
}

// The equalities answer as the list does, for NULL, numbers stored as text and negatives alike.
class ListasComoIgualdades : public teste::BancoTeste {};

TEST_P(ListasComoIgualdades, MesmasRespostasQueALista) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_IN (K INTEGER, N INTEGER, C VARCHAR(5))"));
    const char* const linhas[] = {"1, 1, '1'", "2, 4, '4'", "3, NULL, NULL", "4, -6, '-6'", "5, 9, '9x'"};
    for (const char* l : linhas)
        ASSERT_TRUE(db.COMANDO_Executar(std::string("INSERT INTO T_IN (K, N, C) VALUES (") + l + ")"));
    for (const char* cond : {"T_IN.N IN (1, 4, -6)", "T_IN.N NOT IN (1,4,-6)", "T_IN.C IN ('1','4','-6')"}) {
        SCOPED_TRACE(cond);
        const std::string expr = std::string("CASE WHEN ") + cond + " THEN 1 WHEN NOT (" + cond + ") THEN 0 END";
        const std::string sql = "SELECT T_IN.K, " + expr + " FROM T_IN ORDER BY T_IN.K";
        auto a = db.CONSULTA_Carregar(sql, true);
        auto b = db.CONSULTA_Carregar(Listas_Como_Igualdades(sql), true);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->RecordCount(), 5);
        ASSERT_EQ(b->RecordCount(), 5);
        for (long i = 0; i < 5; ++i) {
            EXPECT_EQ(a->linha(i)[1].nulo(), b->linha(i)[1].nulo()) << i;
            EXPECT_EQ(a->linha(i)[1].texto(), b->linha(i)[1].texto()) << i;
        }
    }
}
ZELTA_MOTORES(ListasComoIgualdades);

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
