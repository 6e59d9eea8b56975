#include "checks/inscricao_estadual.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "base/texto.h"

namespace zelta {
namespace {

// Every rule below receives a string of digits only.
using Regra = bool (*)(std::string_view);

int Dig(std::string_view s, size_t i) { return s[i] - '0'; }

// Weights applied to consecutive digits starting at `inicio`.
int Soma(std::string_view s, std::initializer_list<int> pesos, size_t inicio = 0) {
    int total = 0;
    for (int p : pesos) total += Dig(s, inicio++) * p;
    return total;
}

// The ways of turning a weighted sum into a check digit.
int M11(int soma) {
    int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}
int M11Menos10(int soma) {  // remainder 0 gives 1, remainder 1 gives 0
    int x = 11 - soma % 11;
    return x >= 10 ? x - 10 : x;
}
int M10(int soma) { return (10 - soma % 10) % 10; }

long Numero(std::string_view s, size_t n) {
    long v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + Dig(s, i);
    return v;
}

bool PrefixoEm(std::string_view s, std::initializer_list<int> prefixos) {
    int p = Dig(s, 0) * 10 + Dig(s, 1);
    return std::find(prefixos.begin(), prefixos.end(), p) != prefixos.end();
}

constexpr std::initializer_list<int> kPesos9 = {9, 8, 7, 6, 5, 4, 3, 2};

// Nine digits, the last one M11 of weights 9..2 on the first eight: most states use it.
bool Padrao9(std::string_view s) {
    return s.size() == 9 && Dig(s, 8) == M11(Soma(s, kPesos9));
}

// Thirteen digits, two chained M11 digits (Acre and Distrito Federal).
bool Treze(std::string_view s) {
    return s.size() == 13 && Dig(s, 11) == M11(Soma(s, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) &&
           Dig(s, 12) == M11(Soma(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_AC(std::string_view s) { return Treze(s) && PrefixoEm(s, {1}); }
bool IE_DF(std::string_view s) { return Treze(s) && PrefixoEm(s, {7, 8}); }
bool IE_AL(std::string_view s) { return Padrao9(s) && PrefixoEm(s, {24}); }
bool IE_MA(std::string_view s) { return Padrao9(s) && PrefixoEm(s, {12}); }
bool IE_MS(std::string_view s) { return Padrao9(s) && PrefixoEm(s, {28, 50}); }
bool IE_PA(std::string_view s) { return Padrao9(s) && PrefixoEm(s, {15, 75, 76, 77, 78, 79}); }

bool IE_AP(std::string_view s) {
    if (s.size() != 9 || !PrefixoEm(s, {3})) return false;
    const long base = Numero(s, 8);
    int p = 0, d = 0;
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        d = 1;
    }
    const int x = 11 - (p + Soma(s, kPesos9)) % 11;
    const int dv = x == 10 ? 0 : x == 11 ? d : x;
    return Dig(s, 8) == dv;
}

bool IE_BA(std::string_view s) {
    if (s.size() != 8 && s.size() != 9) return false;
    // An 8-digit number checks like the same number with a zero in front.
    const std::string n = s.size() == 8 ? "0" + std::string(s) : std::string(s);
    const int seletor = Dig(n, 1);
    const bool modulo11 = seletor == 6 || seletor == 7 || seletor == 9;
    auto dv = [modulo11](int soma) { return modulo11 ? M11(soma) : M10(soma); };
    // The last digit comes first; the one before it is computed over the body and the last.
    const int d9 = dv(Soma(n, {8, 7, 6, 5, 4, 3, 2}));
    const std::string corpo = n.substr(0, 7) + char('0' + d9);
    const int d8 = dv(Soma(corpo, kPesos9));
    return Dig(n, 8) == d9 && Dig(n, 7) == d8;
}

bool IE_GO(std::string_view s) {
    if (s.size() != 9 || !PrefixoEm(s, {10, 11, 15, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}))
        return false;
    const long base = Numero(s, 8);
    if (base == 11094402) return Dig(s, 8) == 0 || Dig(s, 8) == 1;  // issued with both digits
    const int r = Soma(s, kPesos9) % 11;
    int dv = r == 0 ? 0 : 11 - r;
    if (r == 1) dv = (base >= 10103105 && base <= 10119997) ? 1 : 0;
    return Dig(s, 8) == dv;
}

bool IE_MG(std::string_view s) {
    if (s.size() != 13) return false;
    // DV1: a zero goes in after the municipality, then digit sums of weights 1,2,1,2...
    const std::string com_zero = std::string(s.substr(0, 3)) + "0" + std::string(s.substr(3, 8));
    int total = 0;
    for (size_t i = 0; i < com_zero.size(); ++i) {
        const int produto = Dig(com_zero, i) * (i % 2 == 0 ? 1 : 2);
        total += produto / 10 + produto % 10;
    }
    return Dig(s, 11) == (10 - total % 10) % 10 &&
           Dig(s, 12) == M11(Soma(s, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_MT(std::string_view s) {
    if (s.size() == 9) return Padrao9(s);  // the 11-digit form without its leading "00"
    return s.size() == 11 && Dig(s, 10) == M11(Soma(s, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_PE(std::string_view s) {
    if (s.size() == 9)
        return Dig(s, 7) == M11(Soma(s, {8, 7, 6, 5, 4, 3, 2})) &&
               Dig(s, 8) == M11(Soma(s, kPesos9));
    return s.size() == 14 &&
           Dig(s, 13) == M11Menos10(Soma(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_PR(std::string_view s) {
    return s.size() == 10 && Dig(s, 8) == M11(Soma(s, {3, 2, 7, 6, 5, 4, 3, 2})) &&
           Dig(s, 9) == M11(Soma(s, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
}

bool IE_RJ(std::string_view s) {
    return s.size() == 8 && Dig(s, 7) == M11(Soma(s, {2, 7, 6, 5, 4, 3, 2}));
}

bool IE_RN(std::string_view s) {
    if (s.size() < 2 || !PrefixoEm(s, {20})) return false;
    if (s.size() == 9) return Padrao9(s);
    return s.size() == 10 && Dig(s, 9) == M11(Soma(s, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_RO(std::string_view s) {
    if (s.size() == 14)
        return Dig(s, 13) == M11Menos10(Soma(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    // Old form: the municipality (first three digits) stays out of the sum.
    return s.size() == 9 && Dig(s, 8) == M11Menos10(Soma(s, {6, 5, 4, 3, 2}, 3));
}

bool IE_RR(std::string_view s) {
    return s.size() == 9 && PrefixoEm(s, {24}) && Dig(s, 8) == Soma(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
}

bool IE_RS(std::string_view s) {
    return s.size() == 10 && Dig(s, 9) == M11(Soma(s, {2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

int DvSP(std::string_view oitoDigitos) { return Soma(oitoDigitos, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10; }

bool IE_SP(std::string_view s) {
    return s.size() == 12 && Dig(s, 8) == DvSP(s) &&
           Dig(s, 11) == Soma(s, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
}

// Rural producer, the digits after the "P": the 9th is the check digit of the first 8.
bool IE_SP_Produtor(std::string_view s) { return s.size() == 12 && Dig(s, 8) == DvSP(s); }

bool IE_TO(std::string_view s) {
    if (s.size() == 9) return Padrao9(s);
    if (s.size() != 11) return false;
    const std::string_view tipo = s.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
    // The type code stays out of the sum.
    const int soma = Dig(s, 0) * 9 + Dig(s, 1) * 8 + Soma(s, {7, 6, 5, 4, 3, 2}, 4);
    return Dig(s, 10) == M11(soma);
}

struct RegraUF {
    std::string_view uf;
    Regra regra;
};

constexpr RegraUF kRegras[] = {
    {"AC", IE_AC},   {"AL", IE_AL},   {"AM", Padrao9}, {"AP", IE_AP},   {"BA", IE_BA},
    {"CE", Padrao9}, {"DF", IE_DF},   {"ES", Padrao9}, {"GO", IE_GO},   {"MA", IE_MA},
    {"MG", IE_MG},   {"MS", IE_MS},   {"MT", IE_MT},   {"PA", IE_PA},   {"PB", Padrao9},
    {"PE", IE_PE},   {"PI", Padrao9}, {"PR", IE_PR},   {"RJ", IE_RJ},   {"RN", IE_RN},
    {"RO", IE_RO},   {"RR", IE_RR},   {"RS", IE_RS},   {"SC", Padrao9}, {"SE", Padrao9},
    {"SP", IE_SP},   {"TO", IE_TO},
};

// Drops the separators people type; answers false when anything else but digits is left.
bool SoDigitos(std::string_view texto, std::string& digitos) {
    digitos.clear();
    for (char c : texto) {
        if (c >= '0' && c <= '9')
            digitos += c;
        else if (c != '.' && c != '-' && c != '/' && c != ' ' && c != '\t')
            return false;
    }
    return !digitos.empty();
}

}  // namespace

std::int16_t ConsisteInscricaoEstadual(std::string_view ie, std::string_view uf) {
    const std::string sigla = Maiusculas(Trim(uf));
    const std::string texto = Maiusculas(Trim(ie));
    const auto it = std::find_if(std::begin(kRegras), std::end(kRegras),
                                 [&](const RegraUF& r) { return r.uf == sigla; });
    if (it == std::end(kRegras)) return 1;

    Regra regra = it->regra;
    std::string_view numero = texto;
    if (sigla == "SP" && !numero.empty() && numero.front() == 'P') {
        regra = IE_SP_Produtor;
        numero.remove_prefix(1);
    }
    std::string digitos;
    if (!SoDigitos(numero, digitos)) return 1;
    return regra(digitos) ? 0 : 1;
}

bool Fun_Consiste_IE(std::string_view ie, std::string_view uf) {
    return ConsisteInscricaoEstadual(Fun_Somente_Numeros(ie), uf) == 0;
}

}  // namespace zelta
