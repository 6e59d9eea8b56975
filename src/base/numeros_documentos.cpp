#include "base/numeros_documentos.h"

#include <array>
#include <cstdio>

#include "base/texto.h"

namespace zelta {
namespace {

std::string MaiusculasAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// (10·S) mod 11, where 10 becomes 0: the CPF and CNPJ form of modulo 11.
int DvCpfCnpj(int soma) {
    const int d = soma * 10 % 11;
    return d == 10 ? 0 : d;
}

// Decodes one UTF-8 character at `i` and moves past it; a broken sequence yields one byte
// with a code above the ASCII range, so the callers drop it.
char32_t ProximoCaractere(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        const unsigned char cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    i += n;
    return cp;
}

char32_t TrocaAcento(char32_t c) {
    switch (c) {
        case U'Á': case U'Ã': case U'Â': case U'À': return U'A';
        case U'á': case U'ã': case U'â': case U'à': return U'a';
        case U'É': case U'Ê': case U'È': case U'&': return U'E';
        case U'é': case U'ê': case U'è': return U'e';
        case U'Í': case U'Ì': case U'Î': return U'I';
        case U'í': case U'ì': case U'î': return U'i';
        case U'Ó': case U'Ô': case U'Õ': case U'Ò': return U'O';
        case U'ó': case U'ô': case U'õ': case U'ò': return U'o';
        case U'Ú': case U'Ù': case U'Û': case U'Ü': return U'U';
        case U'ú': case U'ù': case U'û': case U'ü': return U'u';
        case U'Ñ': return U'N';
        case U'ñ': return U'n';
        case U'Ç': return U'C';
        case U'ç': return U'c';
        case U'º': return U'o';
        case U'ª': return U'a';
        case U'§': return U'P';
        case U'´': return U'\'';
        default: return c;
    }
}

struct Pais {
    std::string_view nome;
    std::string_view codigo;
};

constexpr std::array<Pais, 28> kPaises = {{
    {"BRASIL", "1058"},        {"CHINA", "1600"},      {"ARGENTINA", "639"},
    {"AFRICA DO SUL", "7560"}, {"ALEMANHA", "230"},    {"AUSTRALIA", "698"},
    {"CANADA", "1490"},        {"INDIA", "3611"},      {"URUGUAI", "8451"},
    {"CHILE", "1589"},         {"COLOMBIA", "1694"},   {"EQUADOR", "2399"},
    {"ESPANHA", "2453"},       {"ESTADOS UNIDOS", "2496"}, {"FRANCA", "2755"},
    {"GRECIA", "3018"},        {"ITALIA", "3867"},     {"VENEZUELA", "8508"},
    {"JAPAO", "3999"},         {"MEXICO", "4936"},     {"PARAGUAI", "5860"},
    {"PERU", "5894"},          {"PORTUGAL", "6076"},   {"RUSSIA", "6769"},
    {"COREIA DO SUL", "1902"}, {"TAILANDIA", "7765"},  {"FORMOSA", "1619"},
    {"TAIWAN", "1619"},
}};

}  // namespace

bool Fun_Valida_CNPJ(std::string_view cnpj, std::string* reduzido) {
    const std::string c = MaiusculasAscii(Fun_Somente_Alfanumericos(cnpj));
    if (reduzido) *reduzido = c;
    if (c.size() != 14) return false;
    static constexpr int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int s1 = 0, s2 = 0;
    for (size_t i = 0; i < 13; ++i) {
        const int v = c[i] - '0';  // letters weigh their code minus 48: 'A' is 17
        if (i < 12) s1 += v * w1[i];
        s2 += v * w2[i];
    }
    return c[12] - '0' == DvCpfCnpj(s1) && c[13] - '0' == DvCpfCnpj(s2);
}

bool Fun_Valida_CPF(std::string_view cpf) {
    // A non-digit anywhere would weigh 0 and could slip through; no such text is a CPF.
    if (cpf.size() != 11 || !SoDigitos(cpf)) return false;
    int s1 = 0, s2 = 0;
    for (size_t i = 0; i < 10; ++i) {
        const int v = cpf[i] - '0';
        if (i < 9) s1 += v * int(10 - i);
        s2 += v * int(11 - i);
    }
    return cpf[9] - '0' == DvCpfCnpj(s1) && cpf[10] - '0' == DvCpfCnpj(s2);
}

std::string Fun_Formata_CPF_CNPJ(std::string_view valor) {
    std::string v = MaiusculasAscii(Trim(valor));
    if (ComecaCom(v, "CPF") || ComecaCom(v, "CNPJ")) {
        for (std::string_view legenda : {"CPF: ", "CPF", "CNPJ: ", "CNPJ"})
            v = Substituir(v, legenda, "");
    }
    // Dots, slash and dash of an already formatted value would shift the cuts.
    v = MaiusculasAscii(Fun_Somente_Alfanumericos(v));
    if (v.empty()) return "";
    if (v.size() <= 11) {
        v = PreencherEsquerda(v, 11, '0');
        return v.substr(0, 3) + "." + v.substr(3, 3) + "." + v.substr(6, 3) + "-" + v.substr(9, 2);
    }
    v = PreencherEsquerda(v.substr(0, 14), 14, '0');
    return v.substr(0, 2) + "." + v.substr(2, 3) + "." + v.substr(5, 3) + "/" + v.substr(8, 4) +
           "-" + v.substr(12, 2);
}

std::string Func_Tira_Parce(std::string_view texto, bool manterCaixa) {
    const std::string base = manterCaixa ? std::string(texto) : Maiusculas(texto);
    std::string saida;
    saida.reserve(base.size());
    for (size_t i = 0; i < base.size();) {
        const char32_t c = TrocaAcento(ProximoCaractere(base, i));
        if (c > 126) continue;
        if (c < 32 && c != U'\r' && c != U'\n') continue;
        switch (c) {
            case U'\\': case U'=': case U']': case U'}': case U'^': case U'~': case U'<':
            case U'>':
                continue;
            default:
                saida += static_cast<char>(c);
        }
    }
    return saida;
}

std::string Func_Calcula_DV_Modulo11(std::string_view digitos) {
    if (digitos.empty() || !SoDigitos(digitos)) return "";
    int soma = 0, peso = 2;
    for (size_t i = digitos.size(); i-- > 0;) {
        soma += (digitos[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return std::to_string(r < 2 ? 0 : 11 - r);
}

ResultadoChaveNFe ConfereChaveNFe(std::string_view chave, const Data& emissao,
                                  std::string_view cnpjEmitente, long long numeroNota) {
    if (chave.size() != 44) return ResultadoChaveNFe::TamanhoInvalido;
    char aamm[16], numero[32];
    std::snprintf(aamm, sizeof aamm, "%02d%02d", emissao.ano % 100, emissao.mes);
    std::snprintf(numero, sizeof numero, "%09lld", numeroNota);
    const std::string cnpj = MaiusculasAscii(Fun_Somente_Alfanumericos(cnpjEmitente));
    const bool confere = chave.substr(2, 4) == aamm && chave.substr(6, 14) == cnpj &&
                         chave.substr(25, 9) == numero &&
                         Func_Calcula_DV_Modulo11(chave.substr(0, 43)) == chave.substr(43, 1);
    return confere ? ResultadoChaveNFe::Valida : ResultadoChaveNFe::Invalida;
}

std::string Func_Calcula_DV_GTIN(std::string_view corpo) {
    if (corpo.empty() || !SoDigitos(corpo)) return "";
    int soma = 0;
    bool tres = true;  // the digit next to the check digit weighs 3
    for (size_t i = corpo.size(); i-- > 0; tres = !tres) soma += (corpo[i] - '0') * (tres ? 3 : 1);
    return std::to_string((10 - soma % 10) % 10);
}

bool Fun_Valida_GTIN(std::string_view codigo) {
    const size_t n = codigo.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return false;
    return Func_Calcula_DV_GTIN(codigo.substr(0, n - 1)) == codigo.substr(n - 1);
}

std::string Func_Codigo_Pais_IBGE(std::string_view pais) {
    // Accents are dropped so that "Japão" or "França" find their code too.
    const std::string nome = Trim(Func_Tira_Parce(pais));
    for (const Pais& p : kPaises)
        if (p.nome == nome) return std::string(p.codigo);
    return "";
}

}  // namespace zelta
