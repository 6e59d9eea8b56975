#include "base/formato.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zelta {

void Fmt_Decimal_Em(std::string& s, Currency v, int casas) {
    int extra = 0;
    if (casas > 4) { extra = casas - 4; casas = 4; }
    if (casas < 0) casas = 0;
    const int64_t b = v.arredondar(casas).bruto();
    const bool neg = b < 0;
    const uint64_t a = neg ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    const uint64_t inteiro = a / 10000, frac = a % 10000;
    if (neg && a != 0) s += '-';
    char buf[24];
    const auto fim = std::to_chars(buf, buf + sizeof buf, inteiro).ptr;
    s.append(buf, static_cast<size_t>(fim - buf));
    if (casas > 0) {
        // The four decimal digits by hand: this runs for every amount of the file.
        const char dec[5] = {',', static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
                             static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
        s.append(dec, static_cast<size_t>(casas) + 1);
    }
    if (extra > 0) {
        if (casas == 0) s += ',';
        s.append(static_cast<size_t>(extra), '0');
    }
}

std::string Fmt_Decimal(Currency v, int casas) {
    std::string s;
    Fmt_Decimal_Em(s, v, casas);
    return s;
}

std::string Fmt_Decimal(double v, int casas) {
    if (!std::isfinite(v)) v = 0;
    if (casas < 0) casas = 0;
    // A whole number (a quantity of units, most often) is exact in a double and stays itself
    // through the rounding below: its digits, then the decimal zeros.
    if (v == std::trunc(v) && std::fabs(v) < 1e9 && casas <= 6) {
        std::string s = std::to_string(static_cast<long long>(v));
        if (casas > 0) {
            s += ',';
            s.append(static_cast<size_t>(casas), '0');
        }
        return s;
    }
    // Round half away from zero on the decimal value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    double d = std::strtod(buf, nullptr);
    double p = std::pow(10.0, casas);
    double r = std::round(d * p) / p;
    if (r == 0) r = 0;   // no "-0,00"
    std::snprintf(buf, sizeof buf, "%.*f", casas, r);
    std::string s(buf);
    for (auto& c : s) if (c == '.') c = ',';
    return s;
}

std::string Fmt_Geral(Currency v) {
    std::string s = Fmt_Decimal(v, 4);
    if (s.find(',') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == ',') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Fmt_Geral(double v, int casasMax) {
    std::string s = Fmt_Decimal(v, casasMax);
    if (s.find(',') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == ',') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Fmt_Milhar(Currency v, int casas) {
    std::string s = Fmt_Decimal(v, casas);
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t virg = s.find(',');
    std::string inteiro = s.substr(0, virg), resto = virg == std::string::npos ? "" : s.substr(virg);
    std::string out;
    int n = 0;
    for (size_t i = inteiro.size(); i-- > 0;) {
        out.insert(out.begin(), inteiro[i]);
        if (++n % 3 == 0 && i > 0) out.insert(out.begin(), '.');
    }
    return (neg ? "-" : "") + out + resto;
}

void Fmt_Zeros_Em(std::string& s, long long v, int largura) {
    const bool neg = v < 0;
    const unsigned long long a = neg ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char buf[24];
    const auto fim = std::to_chars(buf, buf + sizeof buf, a).ptr;
    const int n = static_cast<int>(fim - buf);
    if (neg) s += '-';
    if (n < largura) s.append(static_cast<size_t>(largura - n), '0');
    s.append(buf, static_cast<size_t>(n));
}

std::string Fmt_Zeros(long long v, int largura) {
    std::string s;
    Fmt_Zeros_Em(s, v, largura);
    return s;
}

}  // namespace zelta
