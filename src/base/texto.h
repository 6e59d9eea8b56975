#pragma once
// Text helpers. Every text in the program is UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace zelta {

std::string Fun_Somente_Numeros(std::string_view s);
std::string Fun_Somente_Alfanumericos(std::string_view s);   // ASCII letters and digits
std::string Trim(std::string_view s);                         // blanks, tabs, CR, LF
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Maiusculas(std::string_view s);                   // accents too: "ção" -> "ÇÃO"
std::string Minusculas(std::string_view s);
std::string RemoverAcentos(std::string_view s);               // "Ação" -> "Acao"
std::string Substituir(std::string_view s, std::string_view de, std::string_view para);
std::vector<std::string> Dividir(std::string_view s, char sep);
// The same as views of s, into a vector reused from call to call (a file's fields, line by line).
void DividirEm(std::string_view s, char sep, std::vector<std::string_view>& partes);
std::string Juntar(const std::vector<std::string>& partes, std::string_view sep);
bool IguaisSemCaixa(std::string_view a, std::string_view b);  // ASCII case-insensitive
bool ComecaCom(std::string_view s, std::string_view prefixo, bool semCaixa = false);
bool TerminaCom(std::string_view s, std::string_view sufixo);
bool Contem(std::string_view s, std::string_view parte, bool semCaixa = false);
bool SoDigitos(std::string_view s);                           // non-empty, ASCII digits only
// A count written in digits only (at most 15 of them, so it fits); false otherwise.
bool LerInteiro(std::string_view s, long long& n);
// Characters, not bytes, of a UTF-8 text.
size_t TamanhoUtf8(std::string_view s);
std::string EsquerdaUtf8(std::string_view s, size_t n);       // first n characters
std::string DireitaUtf8(std::string_view s, size_t n);
std::string MeioUtf8(std::string_view s, size_t inicio1, size_t n);  // 1-based, like Mid
std::string PreencherEsquerda(std::string_view s, size_t largura, char c);
std::string PreencherDireita(std::string_view s, size_t largura, char c);

}  // namespace zelta
