// The server's decimal arithmetic as the recalculation reproduces it: the expected values are
// what PostgreSQL 15 answers for the same expressions (psql, NUMERIC literals).
#include <gtest/gtest.h>

#include "checks/aritmetica_recalculo.h"

namespace zelta::teste {
namespace {

using N = Exato::N;

N ler(const char* t) {
    const auto n = Exato::lerTexto(t);
    EXPECT_TRUE(n.has_value()) << t;
    return n.value_or(N{});
}

TEST(DecimaisDoServidor, LeEEscreveOTextoDoServidor) {
    const struct {
        const char* lido;
        const char* escrito;
    } CASOS[] = {{"12.3500", "12.3500"}, {"-0.0500", "-0.0500"}, {"0", "0"},      {"7", "7"},
                 {".5", "0.5"},          {"-3.21", "-3.21"},     {"+1.5", "1.5"}, {"0.000000", "0.000000"}};
    for (const auto& c : CASOS) EXPECT_EQ(Exato::texto(ler(c.lido)), c.escrito) << c.lido;

    // What is no plain decimal, or keeps more digits than the pass does, is refused.
    for (const char* t : {"", "-", "1e5", "NaN", "Infinity", "1.2.3", " 1", "1234567890123456789", "0.123456789"})
        EXPECT_FALSE(Exato::lerTexto(t).has_value()) << t;
    Exato::reiniciar();
    EXPECT_EQ(Exato::ler(Valor(std::string("1,5"))), Exato::zero());
    EXPECT_FALSE(Exato::exato());
    Exato::reiniciar();
    EXPECT_FALSE(Exato::ler(Valor()).has_value());
    EXPECT_EQ(Exato::ler(Valor(42LL)), ler("42.00"));
    EXPECT_TRUE(Exato::exato());
}

TEST(DecimaisDoServidor, ComparaPeloValor) {
    // a, b, the sign of a - b
    const struct {
        const char *a, *b;
        int sinal;
    } CASOS[] = {{"12.35", "12.3500", 0}, {"0", "-0.00", 0},     {"-1.5", "-1.2", -1},   {"-0.5", "0.2", -1},
                 {"-1.0", "-0.9", -1},    {"1.0", "0.9999", 1}, {"100", "99.99999", 1}, {"-2", "-10.5", 1}};
    for (const auto& c : CASOS) {
        EXPECT_EQ(Exato::comparar(ler(c.a), ler(c.b)), c.sinal) << c.a << " " << c.b;
        EXPECT_EQ(Exato::comparar(ler(c.b), ler(c.a)), -c.sinal) << c.b << " " << c.a;
    }
}

TEST(DecimaisDoServidor, ContasComoOServidor) {
    Exato::reiniciar();
    // ROUND(x, 2): half away from zero, two decimals kept.
    const struct {
        const char *x, *r;
    } ARREDONDA[] = {{"10.005", "10.01"}, {"-10.005", "-10.01"}, {"2.3449", "2.34"}, {"7", "7.00"}, {"-0.004", "0.00"}};
    for (const auto& c : ARREDONDA) EXPECT_EQ(Exato::texto(Exato::arredondar(ler(c.x))), c.r) << c.x;

    // Sums keep the larger scale, products add the scales.
    EXPECT_EQ(Exato::texto(Exato::mais(ler("1.10"), ler("2.0005"))), "3.1005");
    EXPECT_EQ(Exato::texto(Exato::vezes(ler("1.650000"), ler("100.0000"))), "165.0000000000");
    // 1.65 × 100 / 100 and 7.6% of 0.07, rounded: the cent that a binary double can lose.
    EXPECT_EQ(Exato::texto(Exato::arredondar(Exato::sobreCem(Exato::vezes(ler("1.650000"), ler("100.0000"))))), "1.65");
    EXPECT_EQ(Exato::texto(Exato::arredondar(Exato::sobreCem(Exato::vezes(ler("7.600000"), ler("0.0700"))))), "0.01");
    // CAST(TRUNC(q) AS BIGINT) goes toward zero.
    EXPECT_EQ(Exato::truncar(ler("2.999999")), 2);
    EXPECT_EQ(Exato::truncar(ler("-1.5")), -1);
    EXPECT_TRUE(Exato::exato());
}

TEST(DecimaisDoServidor, QuocienteQueOServidorArredondariaNaoEReproduzido) {
    // The server keeps 16 significant digits of a quotient, and never fewer decimals than the
    // dividend's: 123456789.0123456789 / 100 is exact there (12 decimals), but
    // 98765432109.0123456789 / 100 comes back rounded to 10 (987654321.0901234568).
    Exato::reiniciar();
    const N exato = Exato::sobreCem(N{1234567890123456789, 10});
    EXPECT_TRUE(Exato::exato());
    EXPECT_EQ(Exato::texto(exato), "1234567.890123456789");
    EXPECT_EQ(Exato::texto(Exato::sobreCem(N{1, 10})), "0.000000000001");
    EXPECT_TRUE(Exato::exato());

    const __int128 grande = static_cast<__int128>(987654321090123456LL) * 1000 + 789;
    Exato::sobreCem(N{grande, 10});
    EXPECT_FALSE(Exato::exato());
    Exato::reiniciar();
    EXPECT_TRUE(Exato::exato());
}

}  // namespace
}  // namespace zelta::teste
