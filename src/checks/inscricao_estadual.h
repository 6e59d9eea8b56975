#pragma once
// State registration (inscrição estadual) check of the 27 UFs: length, fixed digits and check
// digits of each state's form. It says whether a number is well formed, not whether it exists.
#include <cstdint>
#include <string_view>

namespace zelta {

// Same contract as the state-registration library it replaces: answers 0 when the IE is valid
// for the UF, 1 otherwise (unknown UF, empty or malformed IE included). Dots, dashes, slashes
// and blanks in the IE are ignored; any other non-digit makes it invalid, except a leading "P"
// of a São Paulo rural producer. "ISENTO" is not a registration: callers leave it out.
std::int16_t ConsisteInscricaoEstadual(std::string_view ie, std::string_view uf);

inline bool InscricaoEstadualValida(std::string_view ie, std::string_view uf) {
    return ConsisteInscricaoEstadual(ie, uf) == 0;
}

// The party check's entry point: keeps only the digits of the IE and asks the validator.
bool Fun_Consiste_IE(std::string_view ie, std::string_view uf);

}  // namespace zelta
