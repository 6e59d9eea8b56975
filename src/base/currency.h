#pragma once
// Fixed-point money with four decimals, stored as an integer count of 1/10000.
// Arithmetic is exact; multiplication and division round the result to four decimals
// half away from zero (the way the business system's amounts behave).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelta {

class Currency {
public:
    static constexpr int64_t ESCALA = 10000;

    constexpr Currency() = default;
    static constexpr Currency deBruto(int64_t decimilesimos) { Currency c; c.v_ = decimilesimos; return c; }
    static Currency deInteiro(int64_t inteiro);
    // Rounds to four decimals, half away from zero, on the decimal value of the double
    // (15 significant digits first, so 0.1 + 0.2 style noise never moves a digit).
    static Currency deDouble(double d);
    // Accepts "1.234,56", "1234,56", "12.5", "-3", " 7,25 ", "1,234.56" is NOT accepted
    // (a point followed by exactly three digits and a comma later means thousands).
    // Empty or malformed text gives nullopt.
    static std::optional<Currency> analisar(std::string_view texto);
    // Like analisar, 0 when the text is not a number.
    static Currency deTexto(std::string_view texto);

    constexpr int64_t bruto() const { return v_; }
    double paraDouble() const { return static_cast<double>(v_) / ESCALA; }

    // Rounding to n decimals (0..4).
    Currency arredondar(int casas = 2) const;      // half away from zero
    Currency arredondarPar(int casas = 2) const;   // half to even (banker's)
    Currency truncar(int casas = 2) const;         // toward zero
    Currency abs() const { return deBruto(v_ < 0 ? -v_ : v_); }

    // "1234.5600" style, point, four decimals: for SQL and logs.
    std::string paraSql() const;

    friend constexpr Currency operator+(Currency a, Currency b) { return deBruto(a.v_ + b.v_); }
    friend constexpr Currency operator-(Currency a, Currency b) { return deBruto(a.v_ - b.v_); }
    friend constexpr Currency operator-(Currency a) { return deBruto(-a.v_); }
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b);   // division by zero gives 0
    friend Currency operator*(Currency a, int64_t n) { return deBruto(a.v_ * n); }
    Currency& operator+=(Currency o) { v_ += o.v_; return *this; }
    Currency& operator-=(Currency o) { v_ -= o.v_; return *this; }
    friend constexpr auto operator<=>(Currency a, Currency b) = default;
    friend constexpr bool operator==(Currency a, Currency b) = default;
    bool zero() const { return v_ == 0; }

private:
    int64_t v_ = 0;
};

// Percentage of an amount, rounded to four decimals: base * taxa / 100.
Currency percentual(Currency base, Currency taxa);

}  // namespace zelta
