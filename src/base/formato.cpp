#include "base/formato.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zelta {

std::string Fmt_Decimal(Currency v, int casas) {
    int extra = 0;
    if (casas > 4) { extra = casas - 4; casas = 4; }
    if (casas < 0) casas = 0;
    Currency r = v.arredondar(casas);
    int64_t b = r.bruto();
    bool neg = b < 0;
    uint64_t a = neg ? static_cast<uint64_t>(-b) : static_cast<uint64_t>(b);
    uint64_t inteiro = a / 10000, frac = a % 10000;
    std::string s = neg && a != 0 ? "-" : "";
    s += std::to_string(inteiro);
    if (casas > 0) {
        // The four decimal digits by hand: this runs for every amount of the file.
        const char buf[4] = {static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
                             static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
        s += ',';
        s.append(buf, casas);
    }
    if (extra > 0) {
        if (casas == 0) s += ',';
        s.append(extra, '0');
    }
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

std::string Fmt_Zeros(long long v, int largura) {
    bool neg = v < 0;
    std::string d = std::to_string(neg ? -(v) : v);
    if (static_cast<int>(d.size()) < largura) d.insert(0, largura - d.size(), '0');
    return neg ? "-" + d : d;
}

}  // namespace zelta
