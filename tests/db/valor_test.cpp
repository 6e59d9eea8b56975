/*
 * Checks how one Valor converts to text, integer, real, money, boolean and date, how reals print,
 * how money rounds to cents, and how RowSet finds columns and moves between rows. Money rounding
 * is checked twice: against fixed cases, and bit for bit against a reference that rounds through
 * the 15-significant-digit text over about 1.2 million generated values. The RowSet case depends
 * on its call order: it walks past the last row, goes back to the first, then clones and closes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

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
        // The trace label is the expected text, so the null Valor's case shows an empty label.
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(c.v.texto(), c.texto);
        EXPECT_EQ(c.v.inteiro(), c.inteiro);
        // EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place.
        EXPECT_DOUBLE_EQ(c.v.real(), c.real);
        EXPECT_EQ(c.v.dinheiro().bruto(), c.dinheiro);
        EXPECT_EQ(c.v.booleano(), c.booleano);
    }
}

// No exponent and no trailing zeros: 1e16 prints all its digits, 0.000015 keeps its leading zeros,
// negative zero loses its sign and 100.0 loses its fraction.
TEST(Valor, RealSemExpoenteNemZerosFinais) {
    EXPECT_EQ(textoDeReal(1e16), "10000000000000000");
    EXPECT_EQ(textoDeReal(0.000015), "0.000015");
    EXPECT_EQ(textoDeReal(-0.0), "0");
    EXPECT_EQ(textoDeReal(100.0), "100");
}

// A space or a T may separate date and time, and fractional seconds are dropped. A date that
// cannot exist, a null and a number all give an empty date.
TEST(Valor, DataDoTextoGuardado) {
    EXPECT_EQ(Valor(std::string("2024-03-05 10:20:30")).data(), Data::de(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(Valor(std::string("2024-03-05T10:20:30.123")).data(), Data::de(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(Valor(std::string("2024-03-05")).data(), Data::de(2024, 3, 5));
    EXPECT_TRUE(Valor().data().vazia());
    EXPECT_TRUE(Valor(std::string("2024-02-30 00:00:00")).data().vazia());
    EXPECT_TRUE(Valor(5LL).data().vazia());
}

// Halves go away from zero: -2.675 gives -2.68, and the exact binary half 0.125 gives 0.13.
TEST(Valor, ArredondamentoDeDinheiroNoValorDecimal) {
    // 2.675 and 1.005 lie just below the half in binary; the decimal value rounds up.
    const std::pair<double, double> casos[] = {{2.675, 2.68}, {1.005, 1.01}, {-2.675, -2.68}, {2.674999, 2.67},
                                               {0.125, 0.13}, {10, 10},      {0, 0},          {1234567.895, 1234567.9}};
    for (auto [de, para] : casos) EXPECT_EQ(arredondarDinheiro(de), para) << de;
}

namespace {

// The rounding as first written, through the 15-significant-digit text: the computed form
// must give the same double for every value.
double arredondarPeloTexto(double v) {
    // Zero comes back as it was, so -0.0 keeps its sign bit through the bitwise comparison below.
    if (!std::isfinite(v) || v == 0) return v;
    double a = std::fabs(v);
    // From 1e13 up the value is returned unrounded.
    if (a >= 1e13) return v;
    // exp10 is the power of ten of the leading digit, and 14 − exp10 decimals give 15 significant
    // digits. For 2.675, exp10 is 0 and the text is "2.67500000000000". The cents are 267, and the
    // '5' in the third decimal makes them 268, which is 2.68.
    int exp10 = static_cast<int>(std::floor(std::log10(a)));
    int casas = 14 - exp10;
    // Two decimals or fewer means exp10 is 12 or more, and the value stays as it is. With three or
    // more, t[ponto + 3] below always exists.
    if (casas <= 2) return v;
    // The longest text comes from 5e-324: exp10 is -324 and casas is 338, about 340 characters,
    // within the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", casas, a);
    std::string t = buf;
    const size_t ponto = t.find('.');
    long long centavos = std::atoll(t.substr(0, ponto).c_str()) * 100 + (t[ponto + 1] - '0') * 10 + (t[ponto + 2] - '0');
    // Only the third decimal decides, because the 15-digit text has already rounded everything
    // after it.
    if (t[ponto + 3] >= '5') ++centavos;
    double r = static_cast<double>(centavos) / 100.0;
    // The rounding works on the magnitude and the sign is put back, so halves go away from zero
    // either way.
    return v < 0 ? -r : r;
}

}  // namespace

TEST(Valor, ArredondamentoDeDinheiroComoPeloTexto) {
    // A fixed seed gives the same values on every run.
    std::mt19937_64 g(42);
    std::vector<double> valores;
    // ±1e11 cents is ±1e9 in money units.
    std::uniform_int_distribution<long long> centavos(-100000000000LL, 100000000000LL);
    // The magnitudes run from 1e-8 to 1e14, on both sides of the 1e13 cut.
    std::uniform_real_distribution<double> expoente(-8, 13), mantissa(1, 10);
    // Six values per iteration, 1.2 million in all.
    for (int i = 0; i < 200000; ++i) {
        const double c = static_cast<double>(centavos(g));
        valores.push_back(c / 100);                                 // amounts as stored
        valores.push_back(c / 1000);                                // a half cent in every tenth
        valores.push_back(c / 100 * 1.65 / 100);                    // a rate times an amount
        valores.push_back(std::pow(10.0, expoente(g)) * mantissa(g));   // any magnitude
        valores.push_back(std::nextafter(c / 1000, 0.0));           // just off the half
        valores.push_back(std::nextafter(c / 1000, 1e300));
    }
    // Exact binary ties at the last printed digit, and values whose text carries into a new digit.
    for (int k = 1; k <= 60; ++k)
        for (double base : {1.0, 3.0, 9.0, 99.99, 0.005, 12345.675})
            valores.push_back(base + std::ldexp(1.0, -k)), valores.push_back(base - std::ldexp(1.0, -k));
    // Values at carries and limits, including the smallest denormal and 1e13 − 1 just under the
    // cut, each also negated.
    for (double v : {9.9999999999999999, 0.0049999999999999, 0.00999999999999999, 999999999999.995, 1e-5, 9.99e-6,
                     1e-300, 5e-324, 1e13 - 1, 0.5, 0.015, 0.025, 1.125})
        valores.push_back(v), valores.push_back(-v);
    int diferentes = 0;
    for (double v : valores) {
        const double esperado = arredondarPeloTexto(v), obtido = arredondarDinheiro(v);
        // memcmp compares bit patterns, so 0.0 against -0.0 counts as a difference. Every
        // difference is counted, but only the first ten are reported.
        if (std::memcmp(&esperado, &obtido, sizeof(double)) != 0 && ++diferentes <= 10)
            ADD_FAILURE() << std::setprecision(17) << v << ": " << esperado << " " << obtido;
    }
    EXPECT_EQ(diferentes, 0);
}

// Column names match ignoring case. Reading at EOF throws out_of_range, as an unknown column does.
// AbsolutePosition is zero-based, so the last of two rows is 1. The clone keeps both rows after
// Close empties the source.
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
