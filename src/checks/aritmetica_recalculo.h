#pragma once
// The arithmetic of the recalculation's pass: what each engine computed in the set-based
// statements, reproduced in C++ so that the pass writes what they wrote.
//
//  - Real: SQLite's REAL (double), added and multiplied in the statements' order and rounded
//    by the same function as ARREDONDA_DINHEIRO.
//  - Exato: PostgreSQL's NUMERIC: exact sums and products, the division by 100 at the scale
//    the server chooses for a quotient, ROUND half away from zero. It reads the stored values
//    as the server writes them in text ("12.3500") and gives the new ones as text. Whatever it
//    cannot reproduce to the digit (a text that is no plain decimal, more digits than it
//    keeps, a quotient the server would have to round) marks the thread's work as inexact:
//    the caller then leaves the work to the server's own statements.
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "db/backend.h"
#include "db/rowset.h"
#include "db/valor.h"

namespace zelta {

struct Real {
    using N = double;
    static std::optional<N> ler(const Valor& v) {
        if (v.nulo()) return std::nullopt;
        return v.real();
    }
    static std::optional<N> ler(const Leitor& l, int coluna) { return ler(l[coluna]); }
    static Valor gravar(const std::optional<N>& n) { return n ? Valor(*n) : Valor(); }
    static N arredondar(N v) { return arredondarDinheiro(v); }
    static N vezes(N a, N b) { return a * b; }
    static N sobreCem(N a) { return a / 100; }
    static N mais(N a, N b) { return a + b; }
    static N zero() { return 0.0; }
    // CAST(q AS INTEGER): toward zero, saturated as SQLite saturates.
    static long long truncar(N q) {
        if (q >= 9.2e18) return std::numeric_limits<long long>::max();
        if (q <= -9.2e18) return std::numeric_limits<long long>::min();
        return static_cast<long long>(q);
    }
    static N deInteiro(long long i) { return static_cast<double>(i); }
    static void reiniciar() {}
    static bool exato() { return true; }
};

struct Exato {
    // m × 10^-s. s is the number of decimals the server keeps for the value (its display
    // scale), which decides the scale of a quotient; after the division the value is exact
    // and is rounded at once, so its scale there is only the exact one.
    struct N {
        __int128 m = 0;
        int s = 0;
        friend bool operator==(const N& a, const N& b) { return comparar(a, b) == 0; }
        friend bool operator<(const N& a, const N& b) { return comparar(a, b) < 0; }
    };

    static std::optional<N> ler(const Valor& v);
    // Column `coluna` of the current row: the engine's text of a stored decimal when it gives
    // one (Leitor::decimalExato), else the value read.
    static std::optional<N> ler(const Leitor& l, int coluna);
    static Valor gravar(const std::optional<N>& n);
    static N arredondar(N a);   // ROUND(a, 2)
    static N vezes(N a, N b);
    static N sobreCem(N a);     // a / 100 as the server divides
    static N mais(N a, N b);
    static N zero() { return N{}; }
    static long long truncar(N q);   // CAST(TRUNC(q) AS BIGINT)
    static N deInteiro(long long i) { return N{i, 0}; }

    // The thread's work so far was reproduced to the digit (reiniciar starts it anew).
    static void reiniciar() { inexato_ = false; }
    static bool exato() { return !inexato_; }

    static int comparar(const N& a, const N& b);
    // The value as text, with its decimals ("-0.05", "12.3500", "7").
    static std::string texto(const N& a);
    // A decimal as the server writes it; nullopt for anything else.
    static std::optional<N> lerTexto(std::string_view t);

private:
    static inline thread_local bool inexato_ = false;
    static void marcar() { inexato_ = true; }
    friend struct ExatoInterno;
};

}  // namespace zelta
