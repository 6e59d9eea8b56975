#include "db/valor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "base/texto.h"
#include "db/backend.h"

namespace zelta {

namespace {

// Whole text is a number in C notation (point decimal); leading/trailing blanks allowed.
bool lerNumeroC(const std::string& s, double* d) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    char* fim = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &fim);
    if (fim == t.c_str() || *fim != '\0' || errno == ERANGE) return false;
    // strtod also reads "inf", "nan" and hex: a stored text is never meant as those.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    *d = v;
    return true;
}

bool lerInteiroC(const std::string& s, long long* i) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    char* fim = nullptr;
    errno = 0;
    long long v = std::strtoll(t.c_str(), &fim, 10);
    if (fim == t.c_str() || *fim != '\0' || errno == ERANGE) return false;
    *i = v;
    return true;
}

}  // namespace

std::string textoDeReal(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    int casas = std::clamp(14 - exp10, 0, 60);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", casas, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

namespace {

// a × 10^casas rounded to a whole number exactly as printf("%.*f") rounds the decimal
// expansion (ties to even), without formatting it: a is m × 2^-s with a 53-bit m, and the
// product m × 10^casas fits in 128 bits for casas up to 19. False when it does not apply.
bool escaladoComoPrintf(double a, int casas, unsigned long long& n) {
    static const unsigned long long potencias[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                                   10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                                   100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                                   100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                                   100000000000000000ULL, 1000000000000000000ULL,
                                                   10000000000000000000ULL};
    if (casas < 0 || casas > 19) return false;
    int e = 0;
    const double f = std::frexp(a, &e);   // a = f × 2^e, f in [0.5, 1)
    const auto m = static_cast<unsigned long long>(std::ldexp(f, 53));
    const int s = 53 - e;
    if (s <= 0 || s > 120) return false;
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * potencias[casas];
    unsigned __int128 q = p >> s;
    const unsigned __int128 resto = p - (q << s), metade = static_cast<unsigned __int128>(1) << (s - 1);
    if (resto > metade || (resto == metade && (q & 1))) ++q;
    if (q > ~0ULL) return false;
    n = static_cast<unsigned long long>(q);
    return true;
}

}  // namespace

double arredondarDinheiro(double v) {
    if (!std::isfinite(v) || v == 0) return v;
    double a = std::fabs(v);
    if (a >= 1e13) return v;   // no cents left to round at 15 significant digits
    int exp10 = static_cast<int>(std::floor(std::log10(a)));
    int casas = 14 - exp10;
    if (casas <= 2) return v;
    // The digits of the 15-significant-digit text below, computed instead of printed (the
    // text is what costs in a recalculation of a million items).
    unsigned long long n = 0;
    if (escaladoComoPrintf(a, casas, n)) {
        unsigned long long escala = 1;
        for (int i = 0; i < casas - 3; ++i) escala *= 10;
        const unsigned long long milesimos = n / escala;   // the whole part and three decimals
        long long centavos = static_cast<long long>(milesimos / 10);
        if (milesimos % 10 >= 5) ++centavos;
        double r = static_cast<double>(centavos) / 100.0;
        return v < 0 ? -r : r;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", casas, a);
    std::string s = buf;
    size_t ponto = s.find('.');
    std::string inteiro = s.substr(0, ponto);
    std::string dec = s.substr(ponto + 1);
    long long centavos = std::atoll(inteiro.c_str()) * 100 + (dec[0] - '0') * 10 + (dec[1] - '0');
    if (dec[2] >= '5') ++centavos;
    double r = static_cast<double>(centavos) / 100.0;
    return v < 0 ? -r : r;
}

std::string Valor::texto() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<long long>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v_)) return textoDeReal(*p);
    return {};
}

long long Valor::inteiro() const {
    if (auto p = std::get_if<long long>(&v_)) return *p;
    if (auto p = std::get_if<double>(&v_)) return std::isfinite(*p) ? static_cast<long long>(std::trunc(*p)) : 0;
    if (auto p = std::get_if<std::string>(&v_)) {
        long long i;
        if (lerInteiroC(*p, &i)) return i;
        double d = real();
        return std::isfinite(d) ? static_cast<long long>(std::trunc(d)) : 0;
    }
    return 0;
}

double Valor::real() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<long long>(&v_)) return static_cast<double>(*p);
    if (auto p = std::get_if<std::string>(&v_)) {
        double d;
        if (lerNumeroC(*p, &d)) return d;
        if (auto c = Currency::analisar(*p)) return c->paraDouble();
    }
    return 0;
}

Currency Valor::dinheiro() const {
    if (auto p = std::get_if<long long>(&v_)) return Currency::deInteiro(*p);
    if (auto p = std::get_if<double>(&v_)) return std::isfinite(*p) ? Currency::deDouble(*p) : Currency();
    if (auto p = std::get_if<std::string>(&v_)) {
        double d;
        if (lerNumeroC(*p, &d)) return Currency::deDouble(d);
        return Currency::deTexto(*p);
    }
    return {};
}

bool Valor::booleano() const {
    if (auto p = std::get_if<long long>(&v_)) return *p != 0;
    if (auto p = std::get_if<double>(&v_)) return *p != 0;
    if (auto p = std::get_if<std::string>(&v_)) {
        std::string t = Minusculas(Trim(*p));
        if (t == "true") return true;
        double d;
        return lerNumeroC(t, &d) && d != 0;
    }
    return false;
}

Data Valor::data() const {
    auto p = std::get_if<std::string>(&v_);
    if (!p) return {};
    std::string t = Trim(*p);
    // ISO storage form, possibly with a 'T', fractions of a second or a zone from elsewhere.
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        if (t.size() > 10 && (t[10] == 'T' || t[10] == 't')) t[10] = ' ';
        if (t.size() > 19) t.resize(19);
    }
    if (auto d = Data::analisar(t)) return *d;
    return {};
}

}  // namespace zelta
