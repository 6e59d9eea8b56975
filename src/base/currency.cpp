#include "base/currency.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zelta {

namespace {

constexpr int64_t POT10[] = {1, 10, 100, 1000, 10000};

// Integer division of a 128-bit value rounded half away from zero.
int64_t dividirArredondando(__int128 n, __int128 d) {
    if (d == 0) return 0;
    bool neg = (n < 0) != (d < 0);
    __int128 an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
    __int128 q = an / ad, r = an % ad;
    if (r * 2 >= ad) ++q;
    return static_cast<int64_t>(neg ? -q : q);
}

}  // namespace

Currency Currency::deInteiro(int64_t inteiro) { return deBruto(inteiro * ESCALA); }

Currency Currency::deDouble(double d) {
    if (!std::isfinite(d)) return {};
    // Fast path: away from a half the nearest integer of d * 10000 is already the answer.
    // Only values that sit on a half (2.675, 1.00005) need the decimal reading below.
    double r = d * ESCALA;
    if (std::fabs(r) < 9.0e14) {
        double f = r - std::floor(r);
        if (std::fabs(f - 0.5) > 1e-6) return deBruto(static_cast<int64_t>(std::llround(r)));
    }
    // Print with 15 significant digits: the decimal the double stands for, without the
    // binary noise, then parse that text exactly.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s(buf);
    if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
        // Very small or very large: fall back to a plain rounding.
        double r = std::round(d * ESCALA);
        if (std::fabs(r) > 9.2e18) return {};
        return deBruto(static_cast<int64_t>(r));
    }
    auto c = analisar(s);
    return c ? *c : Currency{};
}

std::optional<Currency> Currency::analisar(std::string_view t) {
    size_t a = 0, b = t.size();
    while (a < b && (t[a] == ' ' || t[a] == '\t')) ++a;
    while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t')) --b;
    t = t.substr(a, b - a);
    if (t.empty()) return std::nullopt;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; t.remove_prefix(1); }
    if (t.empty()) return std::nullopt;

    // Which character is the decimal separator: a comma always is (points before it are
    // thousands); with points only, a single point is decimal unless the text looks like
    // "1.234.567" (several points).
    size_t virgula = t.find(',');
    char sepDecimal = 0;
    if (virgula != std::string_view::npos) {
        if (t.find(',', virgula + 1) != std::string_view::npos) return std::nullopt;
        if (t.find('.', virgula) != std::string_view::npos) return std::nullopt;
        sepDecimal = ',';
    } else {
        size_t p = t.find('.');
        if (p != std::string_view::npos) {
            if (t.find('.', p + 1) == std::string_view::npos) sepDecimal = '.';
        }
    }
    __int128 inteiro = 0;
    int64_t frac = 0;
    int casas = 0;
    bool naParteDecimal = false, algumDigito = false;
    bool arredondaCima = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            algumDigito = true;
            if (!naParteDecimal) {
                inteiro = inteiro * 10 + (c - '0');
                if (inteiro > (__int128)900000000000000) return std::nullopt;
            } else if (casas < 4) {
                frac = frac * 10 + (c - '0');
                ++casas;
            } else if (casas == 4) {
                arredondaCima = c >= '5';
                ++casas;
            }
        } else if (c == sepDecimal && !naParteDecimal) {
            naParteDecimal = true;
        } else if ((c == '.' && sepDecimal != '.') ) {
            // thousands separator
        } else {
            return std::nullopt;
        }
    }
    if (!algumDigito) return std::nullopt;
    if (casas > 4) casas = 4;
    frac *= POT10[4 - casas];
    int64_t v = static_cast<int64_t>(inteiro) * ESCALA + frac + (arredondaCima ? 1 : 0);
    return deBruto(neg ? -v : v);
}

Currency Currency::deTexto(std::string_view t) {
    auto c = analisar(t);
    return c ? *c : Currency{};
}

Currency Currency::arredondar(int casas) const {
    if (casas >= 4) return *this;
    if (casas < 0) casas = 0;
    const int64_t passo = POT10[4 - casas];
    // Half away from zero, in 64 bits: this runs for every amount written.
    const bool neg = v_ < 0;
    const uint64_t a = neg ? 0 - static_cast<uint64_t>(v_) : static_cast<uint64_t>(v_);
    const uint64_t p = static_cast<uint64_t>(passo);
    uint64_t q = a / p;
    if ((a % p) * 2 >= p) ++q;
    const int64_t r = static_cast<int64_t>(q);
    return deBruto((neg ? -r : r) * passo);
}

Currency Currency::arredondarPar(int casas) const {
    if (casas >= 4) return *this;
    if (casas < 0) casas = 0;
    int64_t passo = POT10[4 - casas];
    int64_t a = v_ < 0 ? -v_ : v_;
    int64_t q = a / passo, r = a % passo;
    if (r * 2 > passo || (r * 2 == passo && (q % 2) == 1)) ++q;
    int64_t res = q * passo;
    return deBruto(v_ < 0 ? -res : res);
}

Currency Currency::truncar(int casas) const {
    if (casas >= 4) return *this;
    if (casas < 0) casas = 0;
    int64_t passo = POT10[4 - casas];
    return deBruto((v_ / passo) * passo);
}

std::string Currency::paraSql() const {
    int64_t a = v_ < 0 ? -v_ : v_;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%04lld", v_ < 0 ? "-" : "", static_cast<long long>(a / ESCALA),
                  static_cast<long long>(a % ESCALA));
    return buf;
}

Currency operator*(Currency a, Currency b) {
    return Currency::deBruto(dividirArredondando(static_cast<__int128>(a.v_) * b.v_, Currency::ESCALA));
}

Currency operator/(Currency a, Currency b) {
    if (b.v_ == 0) return Currency{};
    return Currency::deBruto(dividirArredondando(static_cast<__int128>(a.v_) * Currency::ESCALA, b.v_));
}

Currency percentual(Currency base, Currency taxa) {
    return Currency::deBruto(dividirArredondando(static_cast<__int128>(base.bruto()) * taxa.bruto(),
                                                 static_cast<__int128>(Currency::ESCALA) * 100));
}

}  // namespace zelta
