#pragma once
// Document-number algorithms: CNPJ (numeric and alphanumeric), CPF, their display form, the
// NF-e access key check digit, GTIN/EAN bar codes, the accent filter and the IBGE country
// codes. Plain rules with no database: block 0, the checks and the registers all use them.
#include <string>
#include <string_view>

#include "base/data.h"

namespace zelta {

// CNPJ check digits. The text is reduced to letters and digits and upper-cased first; when
// `reduzido` is given it receives that reduced text (callers keep it in place of theirs).
// Each of the first 13 characters weighs its character code minus 48, so the alphanumeric
// CNPJ is checked by the same rule; the two check digits are always digits.
bool Fun_Valida_CNPJ(std::string_view cnpj, std::string* reduzido = nullptr);

// CPF check digits over exactly 11 characters (a non-digit counts 0). Punctuated text is
// rejected for its length; repeated-digit numbers are not rejected.
bool Fun_Valida_CPF(std::string_view cpf);

// Display form: up to 11 characters "000.000.000-00", longer "00.000.000/0000-00", both
// zero-padded on the left. A leading "CPF"/"CNPJ" caption and any punctuation already in the
// value are dropped first. Blank gives "".
std::string Fun_Formata_CPF_CNPJ(std::string_view valor);

// Accents and characters that the file or the databases cannot take: accented letters become
// their plain letter, "&" becomes "E", some marks are replaced, and every other character
// beyond plain ASCII, every control character but CR and LF, and \ = ] } ^ ~ < > are dropped.
// Upper-cases first unless `manterCaixa`.
std::string Func_Tira_Parce(std::string_view texto, bool manterCaixa = false);

// Modulo 11 check digit of the NF-e access key over the given digits (weights 2..9 from the
// right). Answers "" when the text holds anything but digits.
std::string Func_Calcula_DV_Modulo11(std::string_view digitos);

enum class ResultadoChaveNFe { Valida, TamanhoInvalido, Invalida };

// The access key against its note: 44 characters, issue year and month (positions 3-6, YYMM),
// issuer CNPJ (7-20, compared on its letters and digits), note number (26-34, nine digits)
// and check digit (44).
ResultadoChaveNFe ConfereChaveNFe(std::string_view chave, const Data& emissao,
                                  std::string_view cnpjEmitente, long long numeroNota);

// GS1 check digit (modulo 10, weights 3 and 1 from the right) of a bar-code body.
// Answers "" when the text holds anything but digits or is empty.
std::string Func_Calcula_DV_GTIN(std::string_view corpo);
// A GTIN-8 (EAN-8), GTIN-12 (UPC-A), GTIN-13 (EAN-13) or GTIN-14 with a right check digit.
bool Fun_Valida_GTIN(std::string_view codigo);

// IBGE country code by the country's name ("BRASIL" 1058, "TAIWAN" 1619 ...); "" when the
// country is not in the table. Case and surrounding blanks do not matter.
std::string Func_Codigo_Pais_IBGE(std::string_view pais);

}  // namespace zelta
