#include "checks/aritmetica_recalculo.h"

#include <algorithm>

namespace zelta {

namespace {

using I128 = __int128;

// The digits kept: 18 significant digits read (a NUMERIC(19,4) amount below 10^14 has them),
// so a product of two stays within 36 and the sums of such values within the 38 an int128
// holds.
constexpr int DIGITOS_LIDOS = 18;
constexpr int ESCALA_LIDA = 8;

I128 potencia(int k) {
    I128 p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}
const I128 LIMITE = potencia(37);

I128 absoluto(I128 v) { return v < 0 ? -v : v; }

int digitos(I128 v) {
    v = absoluto(v);
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

struct ExatoInterno {
    // m × 10^k, or false when it would leave the digits kept.
    static bool escalar(I128& m, int k) {
        for (int i = 0; i < k; ++i) {
            if (absoluto(m) >= LIMITE / 10) return false;
            m *= 10;
        }
        return true;
    }
    // m / 10^k rounded half away from zero.
    static I128 reduzir(I128 m, int k) {
        if (k <= 0) return m;
        const I128 d = potencia(k);
        I128 q = m / d;
        const I128 r = absoluto(m % d);
        if (r * 2 >= d) q += m < 0 ? -1 : 1;
        return q;
    }
};

int Exato::comparar(const N& a, const N& b) {
    // Whole parts first (toward zero), then what is left at the larger scale: every value with
    // whole part k lies on its own side of k's neighbours, so the order is the pairs' order.
    const I128 pa = potencia(a.s), pb = potencia(b.s);
    const I128 ia = a.m / pa, ib = b.m / pb;
    if (ia != ib) return ia < ib ? -1 : 1;
    const int s = std::max(a.s, b.s);
    const I128 fa = (a.m % pa) * potencia(s - a.s), fb = (b.m % pb) * potencia(s - b.s);
    return fa == fb ? 0 : fa < fb ? -1 : 1;
}

std::string Exato::texto(const N& a) {
    I128 v = absoluto(a.m);
    std::string d;
    do {
        d.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    while (static_cast<int>(d.size()) <= a.s) d.push_back('0');
    std::string r = a.m < 0 ? "-" : "";
    for (size_t i = d.size(); i-- > 0;) {
        r.push_back(d[i]);
        if (i == static_cast<size_t>(a.s) && a.s > 0) r.push_back('.');
    }
    return r;
}

std::optional<Exato::N> Exato::lerTexto(std::string_view t) {
    size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    if (negativo || (!t.empty() && t[0] == '+')) ++i;
    N n;
    int significativos = 0;
    bool algum = false, ponto = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !ponto) {
            ponto = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        algum = true;
        if (n.m != 0 || c != '0') ++significativos;
        if (significativos > DIGITOS_LIDOS) return std::nullopt;
        n.m = n.m * 10 + (c - '0');
        if (ponto && ++n.s > ESCALA_LIDA) return std::nullopt;
    }
    if (!algum) return std::nullopt;
    if (negativo) n.m = -n.m;
    return n;
}

std::optional<Exato::N> Exato::ler(const Valor& v) {
    if (v.nulo()) return std::nullopt;
    if (v.ehInteiro()) return N{v.inteiro(), 0};
    if (v.ehTexto()) {
        if (auto n = lerTexto(v.texto())) return n;
    }
    // A REAL or a text that is no decimal: its digits are not known here.
    marcar();
    return N{};
}

std::optional<Exato::N> Exato::ler(const Leitor& l, int coluna) {
    const std::string_view t = l.decimalExato(coluna);
    if (t.empty()) return ler(l[coluna]);
    if (auto n = lerTexto(t)) return n;
    marcar();
    return N{};
}

Valor Exato::gravar(const std::optional<N>& n) { return n ? Valor(texto(*n)) : Valor(); }

Exato::N Exato::arredondar(N a) {
    if (a.s > 2) return N{ExatoInterno::reduzir(a.m, a.s - 2), 2};
    if (!ExatoInterno::escalar(a.m, 2 - a.s)) marcar();
    return N{a.m, 2};
}

Exato::N Exato::vezes(N a, N b) {
    // The factors hold at most 18 significant digits each (ler) or are rounded amounts.
    if (digitos(a.m) + digitos(b.m) > 37) {
        marcar();
        return N{};
    }
    return N{a.m * b.m, a.s + b.s};
}

Exato::N Exato::mais(N a, N b) {
    const int s = std::max(a.s, b.s);
    if (!ExatoInterno::escalar(a.m, s - a.s) || !ExatoInterno::escalar(b.m, s - b.s)) {
        marcar();
        return N{};
    }
    const I128 r = a.m + b.m;
    if (absoluto(r) >= LIMITE) marcar();
    return N{r, s};
}

Exato::N Exato::sobreCem(N a) {
    // The server's scale for a quotient: at least 16 significant digits, as estimated from the
    // weights and first digits of both sides in base 10,000 (100 is weight 0, first digit 100),
    // and no fewer decimals than the dividend's.
    int peso = 0, primeiro = 0;
    if (a.m != 0) {
        const int e = digitos(a.m) - 1 - a.s;   // the power of ten of the first digit
        peso = e >= 0 ? e / 4 : -((-e + 3) / 4);
        const int corte = a.s + 4 * peso;
        const I128 v = absoluto(a.m);
        primeiro = static_cast<int>(corte >= 0 ? v / potencia(corte) : v * potencia(-corte));
    }
    const int pesoQuociente = peso - (primeiro <= 100 ? 1 : 0);
    const int escala = std::min(std::max({16 - 4 * pesoQuociente, a.s, 0}), 1000);
    // The exact quotient has the dividend's decimals and two more; beyond the server's scale it
    // would have been rounded there.
    if (a.s + 2 > escala) marcar();
    return N{a.m, a.s + 2};
}

long long Exato::truncar(N q) {
    const I128 t = q.m / potencia(q.s);
    if (t > std::numeric_limits<long long>::max() || t < std::numeric_limits<long long>::min()) {
        // The server refuses a BIGINT out of range.
        marcar();
        return 0;
    }
    return static_cast<long long>(t);
}

}  // namespace zelta
