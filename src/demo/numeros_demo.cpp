#include "demo/numeros_demo.h"

#include <fmt/format.h>
#include "base/numeros_documentos.h"

namespace zelta::demo {

namespace {

int digito(char c) { return c - '0'; }

// "Modulo 11" digit: 0 when the remainder is 0 or 1, else 11 minus it.
char m11(const std::string& s, std::initializer_list<int> pesos) {
    int soma = 0;
    size_t i = 0;
    for (int p : pesos) soma += digito(s[i++]) * p;
    int r = soma % 11;
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

}  // namespace

std::string CompletarCnpj(const std::string& doze) {
    std::string s = doze;
    s += m11(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    s += m11(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return s;
}

std::string CompletarCpf(const std::string& nove) {
    std::string s = nove;
    s += m11(s, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    s += m11(s, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
    return s;
}

std::string CompletarIeRS(const std::string& nove) { return nove + m11(nove, {2, 9, 8, 7, 6, 5, 4, 3, 2}); }

std::string CompletarIeSC(const std::string& oito) { return oito + m11(oito, {9, 8, 7, 6, 5, 4, 3, 2}); }

std::string CompletarIeSP(const std::string& onze) {
    // d9 over d1..d8 and d12 over d1..d11, each the last digit of the remainder.
    std::string s = onze.substr(0, 8);
    int soma = 0;
    int p1[] = {1, 3, 4, 5, 6, 7, 8, 10};
    for (int i = 0; i < 8; ++i) soma += digito(s[i]) * p1[i];
    s += static_cast<char>('0' + (soma % 11) % 10);
    s += onze.substr(8, 2);
    soma = 0;
    int p2[] = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < 11; ++i) soma += digito(s[i]) * p2[i];
    s += static_cast<char>('0' + (soma % 11) % 10);
    return s;
}

std::string ChaveAcesso(int codigoUf, int ano, int mes, const std::string& cnpj, int modelo, int serie,
                        long numero) {
    std::string corpo = fmt::format("{:02}{:02}{:02}{}{:02}{:03}{:09}1{:08}", codigoUf, ano % 100, mes, cnpj, modelo,
                                    serie, numero, (numero * 7919L + 13L) % 100000000L);
    return corpo + Func_Calcula_DV_Modulo11(corpo);
}

}  // namespace zelta::demo
