#pragma once
// One cell of a query result, the same whatever engine it came from.
#include <string>
#include <variant>
#include "base/currency.h"
#include "base/data.h"

namespace zelta {

class Valor {
public:
    Valor() = default;                       // null
    explicit Valor(long long i) : v_(i) {}
    explicit Valor(double d) : v_(d) {}
    explicit Valor(std::string s) : v_(std::move(s)) {}

    bool nulo() const { return std::holds_alternative<std::monostate>(v_); }
    bool ehInteiro() const { return std::holds_alternative<long long>(v_); }
    bool ehReal() const { return std::holds_alternative<double>(v_); }
    bool ehTexto() const { return std::holds_alternative<std::string>(v_); }

    // Null reads as "", 0, false, an empty date. Texts that hold numbers convert.
    std::string texto() const;     // reals without trailing zeros, point as separator
    long long inteiro() const;     // reals truncated toward zero
    double real() const;
    Currency dinheiro() const;     // rounded to four decimals
    bool booleano() const;         // non-zero number, or text "true"/"-1"/"1"
    Data data() const;             // from the stored ISO text

private:
    std::variant<std::monostate, long long, double, std::string> v_;
};

}  // namespace zelta
