#include <gtest/gtest.h>

#include "db/backend.h"
#include "db/rowset.h"
#include "db/valor.h"

using namespace zelta;

TEST(Valor, ConversoesDeCadaTipo) {
    struct Caso { Valor v; std::string texto; long long inteiro; double real; int64_t dinheiro; bool booleano; };
    const Caso casos[] = {
        {Valor(), "", 0, 0, 0, false},
        {Valor(42LL), "42", 42, 42, 420000, true},
        {Valor(-1LL), "-1", -1, -1, -10000, true},
        {Valor(12.5), "12.5", 12, 12.5, 125000, true},
        {Valor(-12.7), "-12.7", -12, -12.7, -127000, true},
        {Valor(0.1 + 0.2), "0.3", 0, 0.1 + 0.2, 3000, true},
        {Valor(1234.5678), "1234.5678", 1234, 1234.5678, 12345678, true},
        {Valor(std::string("12.5")), "12.5", 12, 12.5, 125000, true},
        {Valor(std::string("1.234,56")), "1.234,56", 1234, 1234.56, 12345600, false},
        {Valor(std::string(" 7 ")), " 7 ", 7, 7, 70000, true},
        {Valor(std::string("true")), "true", 0, 0, 0, true},
        {Valor(std::string("0")), "0", 0, 0, 0, false},
        {Valor(std::string("abc")), "abc", 0, 0, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(c.v.texto(), c.texto);
        EXPECT_EQ(c.v.inteiro(), c.inteiro);
        EXPECT_DOUBLE_EQ(c.v.real(), c.real);
        EXPECT_EQ(c.v.dinheiro().bruto(), c.dinheiro);
        EXPECT_EQ(c.v.booleano(), c.booleano);
    }
}

TEST(Valor, RealSemExpoenteNemZerosFinais) {
    EXPECT_EQ(textoDeReal(1e16), "10000000000000000");
    EXPECT_EQ(textoDeReal(0.000015), "0.000015");
    EXPECT_EQ(textoDeReal(-0.0), "0");
    EXPECT_EQ(textoDeReal(100.0), "100");
}

TEST(Valor, DataDoTextoGuardado) {
    EXPECT_EQ(Valor(std::string("2024-03-05 10:20:30")).data(), Data::de(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(Valor(std::string("2024-03-05T10:20:30.123")).data(), Data::de(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(Valor(std::string("2024-03-05")).data(), Data::de(2024, 3, 5));
    EXPECT_TRUE(Valor().data().vazia());
    EXPECT_TRUE(Valor(std::string("2024-02-30 00:00:00")).data().vazia());
    EXPECT_TRUE(Valor(5LL).data().vazia());
}

TEST(Valor, ArredondamentoDeDinheiroNoValorDecimal) {
    // 2.675 and 1.005 lie just below the half in binary; the decimal value rounds up.
    const std::pair<double, double> casos[] = {{2.675, 2.68}, {1.005, 1.01}, {-2.675, -2.68}, {2.674999, 2.67},
                                               {0.125, 0.13}, {10, 10},      {0, 0},          {1234567.895, 1234567.9}};
    for (auto [de, para] : casos) EXPECT_EQ(arredondarDinheiro(de), para) << de;
}

TEST(RowSet, ColunasSemCaixaENavegacao) {
    RowSet rs(Colunas({"Codigo", "NOME"}), {{Valor(1LL), Valor(std::string("a"))}, {Valor(2LL), Valor()}});
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs["codigo"].inteiro(), 1);
    EXPECT_EQ(rs["Nome"].texto(), "a");
    EXPECT_TRUE(rs.existeColuna("CODIGO"));
    EXPECT_FALSE(rs.existeColuna("OUTRA"));
    EXPECT_THROW(rs["OUTRA"], std::out_of_range);
    rs.MoveNext();
    EXPECT_TRUE(rs["NOME"].nulo());
    rs.MoveNext();
    EXPECT_TRUE(rs.EOF_());
    EXPECT_THROW(rs["NOME"], std::out_of_range);
    rs.MoveFirst();
    EXPECT_EQ(rs["CODIGO"].inteiro(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    auto copia = rs.Clone();
    rs.Close();
    EXPECT_TRUE(rs.vazio());
    EXPECT_EQ(copia->RecordCount(), 2);
}
