#pragma once
// Number formats of the file and of the screens. The file always uses a decimal comma.
#include <string>
#include <string_view>
#include "base/currency.h"

namespace zelta {

// Fixed decimals, rounded half away from zero, no thousands separator: "1234,56".
// casas 0..4 ("0", "0.00", "0.0000"); 5 gives a fifth zero after the four stored decimals.
std::string Fmt_Decimal(Currency v, int casas);
// The same, appended to s.
void Fmt_Decimal_Em(std::string& s, Currency v, int casas);
inline std::string Fmt_000(Currency v) { return Fmt_Decimal(v, 2); }
// Fixed decimals of a double (quantities, rates with more than four places).
std::string Fmt_Decimal(double v, int casas);
// General format: decimal comma, no trailing zeros, no separator ("12,5", "3", "0,0375").
std::string Fmt_Geral(Currency v);
std::string Fmt_Geral(double v, int casasMax = 6);
// With thousands separator, for screens and reports: "1.234.567,89".
std::string Fmt_Milhar(Currency v, int casas = 2);
// Integer padded with zeros to a fixed width ("00", "000", "0000000000"); negative keeps its sign.
std::string Fmt_Zeros(long long v, int largura);
void Fmt_Zeros_Em(std::string& s, long long v, int largura);   // appended to s

}  // namespace zelta
