#pragma once
// The municipalities of a state, from the municipality list (Ceps.db), for the address block.
#include <string>
#include <utility>
#include <vector>

namespace zelta {

struct MunicipioUF {
    std::string codigo;   // seven-digit IBGE code
    std::string nome;
};

// In name order; empty when the file is missing or the state unknown.
std::vector<MunicipioUF> MunicipiosDaUF(const std::string& caminhoCeps, const std::string& uf);

// The 27 state abbreviations.
const std::vector<std::string>& SiglasUF();

}  // namespace zelta
