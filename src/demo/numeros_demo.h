#pragma once
// Document numbers with their check digits, for generated parties and notes.
#include <string>

namespace zelta::demo {

std::string CompletarCnpj(const std::string& doze);      // 12 digits -> 14
std::string CompletarCpf(const std::string& nove);       // 9 digits -> 11
std::string CompletarIeRS(const std::string& nove);      // 9 digits -> 10
std::string CompletarIeSC(const std::string& oito);      // 8 digits -> 9
std::string CompletarIeSP(const std::string& onze);      // d1..d8 d10..d12 -> 12 (d9 and d12 computed)
// Access key of an NF-e, NFC-e or CT-e: UF code, year and month (yymm), issuer CNPJ, model,
// series, number, emission kind 1, a numeric code taken from the number, check digit.
std::string ChaveAcesso(int codigoUf, int ano, int mes, const std::string& cnpj, int modelo, int serie,
                        long numero);

}  // namespace zelta::demo
