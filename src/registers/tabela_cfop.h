#pragma once
// The CFOP table shipped with the program (data/cfops.csv: CFOP;TIPO;DESCRICAO, where the kind
// is G group, S subgroup, I individual CFOP). It is read once per run and kept.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelta {

struct LinhaCFOP {
    std::string cfop;        // digits only
    std::string tipo;        // "G", "S" or "I"
    std::string descricao;
};

class TabelaCFOP {
public:
    // The program's table (read on first use from the reference data folder).
    static const TabelaCFOP& instancia();
    // A table read from the given file (tests); missing file: existe() is false.
    explicit TabelaCFOP(const std::string& arquivo);

    bool existe() const { return existe_; }
    const std::vector<LinhaCFOP>& linhas() const { return linhas_; }
    // Whether the CFOP (digits or d.ddd) is in the table with that kind ("T": any kind).
    bool contem(const std::string& cfop, const std::string& tipo) const;
    const LinhaCFOP* buscar(const std::string& cfop) const;

private:
    bool existe_ = false;
    std::vector<LinhaCFOP> linhas_;
};

// "5102" -> "5.102" (the digits of any text; fewer than two digits are given back as they are).
std::string FormatarCFOP(const std::string& cfop);

// Typing in a CFOP field (at most 5 characters, caret at the end): the text after the key, or
// nullopt when the key is refused. A digit after the first gets the "." put in for it, so 5, 1,
// 0, 2 give 5.102; a "." is taken after exactly one digit, or reformats four digits as d.ddd; a
// second "." is refused.
std::optional<std::string> DigitarCFOP(const std::string& atual, char tecla);

// The picker the desktop offers when a CFOP is not in the table: answers the picked CFOP
// (digits) or "" when cancelled. Unset: nothing is picked.
using EscolhaCFOP = std::function<std::string(const std::string& filtro)>;
void definirEscolhaCFOP(EscolhaCFOP f);
// Where the choice is kept: the current program's (Programa::escolhaCFOP); nullptr goes
// back to a process default.
void definirEscolhaCFOPSessao(EscolhaCFOP* lugar);

// Whether the CFOP exists in the table with that kind ("T": any). Without the table every CFOP
// is accepted. With perguntar set, an unknown CFOP is said so (when not blank) and the picker
// is offered with the filter; a picked CFOP replaces it, formatted d.ddd, and is accepted.
bool Func_Valida_CFOP(std::string& cfop, const std::string& tipo, bool perguntar = false,
                      const std::string& filtro = {});
bool Func_Valida_CFOP(std::string& cfop, const std::string& tipo, bool perguntar, const std::string& filtro,
                      const TabelaCFOP& tabela);

// The picker's tree: G nodes at the top, S under the last G, I under the last S, in file order;
// with a filter only CFOPs that begin with its first character; lines without a kind or with a
// repeated CFOP are left out.
struct NoCFOP {
    std::string cfop, tipo, texto;   // texto: "5.102 - description"
    std::vector<NoCFOP> filhos;
};
std::vector<NoCFOP> ArvoreCFOP(const TabelaCFOP& tabela, const std::string& filtro);

}  // namespace zelta
