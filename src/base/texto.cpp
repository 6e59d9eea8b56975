#include "base/texto.h"

#include <algorithm>
#include <cctype>

namespace zelta {

namespace {

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes one UTF-8 sequence at s[i]; answers the code point and advances i. Invalid bytes
// come back as themselves (one byte).
char32_t decodificar(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) { ++i; return c; }
    if ((c & 0xE0) == 0xC0 && cont(1)) {
        char32_t cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2; return cp;
    }
    if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        char32_t cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        i += 3; return cp;
    }
    if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        char32_t cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += 4; return cp;
    }
    ++i;
    return c;   // stray byte
}

void codificar(char32_t cp, std::string& out) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <class F>
std::string mapear(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t ini = i;
        char32_t cp = decodificar(s, i);
        if (i - ini == 1 && cp >= 0x80) { out += s[ini]; continue; }   // keep stray bytes as they were
        codificar(f(cp), out);
    }
    return out;
}

char32_t maiuscula(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    return c;
}

char32_t minuscula(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

char32_t semAcento(char32_t c) {
    static const char* maiusc = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs";   // U+00C0..U+00DF
    static const char* minusc = "aaaaaaaceeeeiiiidnooooo/ouuuuypy";   // U+00E0..U+00FF
    if (c >= 0xC0 && c <= 0xDF && c != 0xD7 && c != 0xDE && c != 0xDF) return static_cast<unsigned char>(maiusc[c - 0xC0]);
    if (c >= 0xE0 && c <= 0xFF && c != 0xF7 && c != 0xFE) return static_cast<unsigned char>(minusc[c - 0xE0]);
    return c;
}

}  // namespace

std::string Fun_Somente_Numeros(std::string_view s) {
    std::string r;
    for (char c : s) if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string Fun_Somente_Alfanumericos(std::string_view s) {
    std::string r;
    for (char c : s) if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
    return r;
}

std::string LTrim(std::string_view s) {
    size_t a = 0;
    while (a < s.size() && espaco(s[a])) ++a;
    return std::string(s.substr(a));
}

std::string RTrim(std::string_view s) {
    size_t b = s.size();
    while (b > 0 && espaco(s[b - 1])) --b;
    return std::string(s.substr(0, b));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string Maiusculas(std::string_view s) { return mapear(s, maiuscula); }
std::string Minusculas(std::string_view s) { return mapear(s, minuscula); }
std::string RemoverAcentos(std::string_view s) { return mapear(s, semAcento); }

std::string Substituir(std::string_view s, std::string_view de, std::string_view para) {
    if (de.empty()) return std::string(s);
    std::string r;
    size_t i = 0;
    while (true) {
        size_t p = s.find(de, i);
        if (p == std::string_view::npos) { r.append(s.substr(i)); break; }
        r.append(s.substr(i, p - i));
        r.append(para);
        i = p + de.size();
    }
    return r;
}

std::vector<std::string> Dividir(std::string_view s, char sep) {
    std::vector<std::string> r;
    size_t i = 0;
    while (true) {
        size_t p = s.find(sep, i);
        if (p == std::string_view::npos) { r.emplace_back(s.substr(i)); break; }
        r.emplace_back(s.substr(i, p - i));
        i = p + 1;
    }
    return r;
}

void DividirEm(std::string_view s, char sep, std::vector<std::string_view>& partes) {
    partes.clear();
    // Fields are a few bytes long: a plain walk costs less than a search call per field.
    const char* inicio = s.data();
    const char* const fim = s.data() + s.size();
    for (const char* p = inicio; p != fim; ++p) {
        if (*p != sep) continue;
        partes.emplace_back(inicio, static_cast<size_t>(p - inicio));
        inicio = p + 1;
    }
    partes.emplace_back(inicio, static_cast<size_t>(fim - inicio));
}

std::string Juntar(const std::vector<std::string>& partes, std::string_view sep) {
    std::string r;
    for (size_t i = 0; i < partes.size(); ++i) {
        if (i) r.append(sep);
        r += partes[i];
    }
    return r;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool SoDigitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool LerInteiro(std::string_view s, long long& n) {
    if (!SoDigitos(s) || s.size() > 15) return false;
    n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return true;
}

bool ComecaCom(std::string_view s, std::string_view p, bool semCaixa) {
    if (s.size() < p.size()) return false;
    return semCaixa ? IguaisSemCaixa(s.substr(0, p.size()), p) : s.substr(0, p.size()) == p;
}

bool TerminaCom(std::string_view s, std::string_view f) {
    return s.size() >= f.size() && s.substr(s.size() - f.size()) == f;
}

bool Contem(std::string_view s, std::string_view parte, bool semCaixa) {
    if (!semCaixa) return s.find(parte) != std::string_view::npos;
    std::string a = Maiusculas(s), b = Maiusculas(parte);
    return a.find(b) != std::string::npos;
}

size_t TamanhoUtf8(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) { decodificar(s, i); ++n; }
    return n;
}

std::string MeioUtf8(std::string_view s, size_t inicio1, size_t n) {
    if (inicio1 == 0) inicio1 = 1;
    size_t i = 0, k = 1;
    while (i < s.size() && k < inicio1) { decodificar(s, i); ++k; }
    size_t a = i, c = 0;
    while (i < s.size() && c < n) { decodificar(s, i); ++c; }
    return std::string(s.substr(a, i - a));
}

std::string EsquerdaUtf8(std::string_view s, size_t n) { return MeioUtf8(s, 1, n); }

std::string DireitaUtf8(std::string_view s, size_t n) {
    size_t t = TamanhoUtf8(s);
    if (n >= t) return std::string(s);
    return MeioUtf8(s, t - n + 1, n);
}

std::string PreencherEsquerda(std::string_view s, size_t largura, char c) {
    size_t t = TamanhoUtf8(s);
    return t >= largura ? std::string(s) : std::string(largura - t, c) + std::string(s);
}

std::string PreencherDireita(std::string_view s, size_t largura, char c) {
    size_t t = TamanhoUtf8(s);
    return t >= largura ? std::string(s) : std::string(s) + std::string(largura - t, c);
}

}  // namespace zelta
