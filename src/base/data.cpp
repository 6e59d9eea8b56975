#include "base/data.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zelta {

bool anoBissexto(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

int diasNoMes(int ano, int mes) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mes < 1 || mes > 12) return 0;
    return mes == 2 && anoBissexto(ano) ? 29 : d[mes - 1];
}

Data Data::de(int ano, int mes, int dia, int h, int mi, int s) {
    Data d;
    d.ano = ano; d.mes = mes; d.dia = dia; d.hora = h; d.minuto = mi; d.segundo = s;
    return d;
}

Data Data::agora() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return de(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Data Data::hoje() { return agora().soData(); }

bool Data::valida() const {
    return ano >= 1 && ano <= 9999 && mes >= 1 && mes <= 12 && dia >= 1 && dia <= diasNoMes(ano, mes) &&
           hora >= 0 && hora < 24 && minuto >= 0 && minuto < 60 && segundo >= 0 && segundo < 60;
}

namespace {

bool lerNumero(std::string_view s, size_t& i, int digitosMin, int digitosMax, int& out) {
    int n = 0, v = 0;
    while (i < s.size() && n < digitosMax && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i; ++n;
    }
    if (n < digitosMin) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<Data> Data::analisar(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    Data d;
    size_t i = 0;
    bool somenteDigitos = t.find_first_not_of("0123456789") == std::string_view::npos;
    if (somenteDigitos && t.size() == 8) {
        int dd, mm, aa;
        if (!lerNumero(t, i, 2, 2, dd) || !lerNumero(t, i, 2, 2, mm) || !lerNumero(t, i, 4, 4, aa)) return std::nullopt;
        d = de(aa, mm, dd);
        return d.valida() ? std::optional<Data>(d) : std::nullopt;
    }
    int a, b, c;
    if (!lerNumero(t, i, 1, 4, a)) return std::nullopt;
    bool anoPrimeiro = i == 4;
    if (i >= t.size() || (t[i] != '/' && t[i] != '-' && t[i] != '.')) return std::nullopt;
    char sep = t[i++];
    if (!lerNumero(t, i, 1, 2, b)) return std::nullopt;
    if (i >= t.size() || t[i] != sep) return std::nullopt;
    ++i;
    if (!lerNumero(t, i, anoPrimeiro ? 1 : 4, anoPrimeiro ? 2 : 4, c)) return std::nullopt;
    d = anoPrimeiro ? de(a, b, c) : de(c, b, a);
    if (i < t.size()) {
        if (t[i] != ' ' && t[i] != 'T') return std::nullopt;
        ++i;
        int h = 0, mi = 0, s = 0;
        if (!lerNumero(t, i, 1, 2, h)) return std::nullopt;
        if (i < t.size() && t[i] == ':') { ++i; if (!lerNumero(t, i, 1, 2, mi)) return std::nullopt; }
        if (i < t.size() && t[i] == ':') { ++i; if (!lerNumero(t, i, 1, 2, s)) return std::nullopt; }
        // Fractions of a second (some servers print them) are dropped.
        if (i < t.size() && t[i] == '.') { ++i; while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i; }
        if (i != t.size()) return std::nullopt;
        d.hora = h; d.minuto = mi; d.segundo = s;
    }
    return d.valida() ? std::optional<Data>(d) : std::nullopt;
}

namespace {
// "dd" "mm" "aaaa" with the separator between them (0: none), digit by digit: every date of the
// file passes here. Values printf would write otherwise (negative, too many digits) go to it.
std::string diaMesAno(int dia, int mes, int ano, char separador) {
    if (dia < 0 || dia > 99 || mes < 0 || mes > 99 || ano < 0 || ano > 9999) {
        char b[48];
        if (separador) std::snprintf(b, sizeof b, "%02d%c%02d%c%04d", dia, separador, mes, separador, ano);
        else std::snprintf(b, sizeof b, "%02d%02d%04d", dia, mes, ano);
        return b;
    }
    char b[10];
    size_t n = 0;
    b[n++] = static_cast<char>('0' + dia / 10);
    b[n++] = static_cast<char>('0' + dia % 10);
    if (separador) b[n++] = separador;
    b[n++] = static_cast<char>('0' + mes / 10);
    b[n++] = static_cast<char>('0' + mes % 10);
    if (separador) b[n++] = separador;
    b[n++] = static_cast<char>('0' + ano / 1000);
    b[n++] = static_cast<char>('0' + ano / 100 % 10);
    b[n++] = static_cast<char>('0' + ano / 10 % 10);
    b[n++] = static_cast<char>('0' + ano % 10);
    return std::string(b, n);
}
}  // namespace

std::string Data::ddmmyyyy_barras() const { return diaMesAno(dia, mes, ano, '/'); }

std::string Data::ddmmyyyy() const { return diaMesAno(dia, mes, ano, 0); }

std::string Data::iso() const {
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
    return b;
}

std::string Data::isoData() const {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", ano, mes, dia);
    return b;
}

std::string Data::formatar(std::string_view m) const {
    std::string out;
    char b[16];
    for (size_t i = 0; i < m.size();) {
        auto tem = [&](std::string_view tok) { return m.substr(i, tok.size()) == tok; };
        if (tem("yyyy")) { std::snprintf(b, sizeof b, "%04d", ano); out += b; i += 4; }
        else if (tem("yy")) { std::snprintf(b, sizeof b, "%02d", ano % 100); out += b; i += 2; }
        else if (tem("mm")) { std::snprintf(b, sizeof b, "%02d", mes); out += b; i += 2; }
        else if (tem("dd")) { std::snprintf(b, sizeof b, "%02d", dia); out += b; i += 2; }
        else if (tem("hh")) { std::snprintf(b, sizeof b, "%02d", hora); out += b; i += 2; }
        else if (tem("nn")) { std::snprintf(b, sizeof b, "%02d", minuto); out += b; i += 2; }
        else if (tem("ss")) { std::snprintf(b, sizeof b, "%02d", segundo); out += b; i += 2; }
        else { out += m[i]; ++i; }
    }
    return out;
}

long Data::serialDias() const {
    // Days from civil (proleptic Gregorian), 1970-01-01 = 0.
    int y = ano - (mes <= 2);
    long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned mp = static_cast<unsigned>(mes + (mes > 2 ? -3 : 9));
    unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(dia) - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

Data Data::somarDias(int n) const {
    long z = serialDias() + n + 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = static_cast<long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    Data r = de(static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d), hora, minuto, segundo);
    return r;
}

Data Data::somarMeses(int n) const {
    int total = ano * 12 + (mes - 1) + n;
    int a = total / 12, m = total % 12 + 1;
    int d = dia > diasNoMes(a, m) ? diasNoMes(a, m) : dia;
    return de(a, m, d, hora, minuto, segundo);
}

Data Data::ultimoDiaDoMes() const { return de(ano, mes, diasNoMes(ano, mes)); }
Data Data::primeiroDiaDoMes() const { return de(ano, mes, 1); }

int Data::diaDaSemana() const {
    long s = serialDias();   // 1970-01-01 was a Thursday (5)
    long w = (s % 7 + 7) % 7;
    return static_cast<int>((w + 4) % 7) + 1;
}

}  // namespace zelta
