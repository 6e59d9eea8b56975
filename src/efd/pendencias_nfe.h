#pragma once
// The NF-e pendencies report of a generation: "NFe_com_Pendencias.txt" in the output folder.
// Block C appends one entry per electronic note it leaves out of the file; the generation
// deletes the report before each run and appends its closing line after the file is written.
#include <string>

#include "base/currency.h"

namespace zelta {

// The report's path (in the output folder "SPED Pis-Cofins" under the base directory).
std::string Caminho_NFe_Pendencias();

// Appends an entry (or, with `fechamento`, the closing line) to the report; the first call of
// a run writes the report's head. Sets the run's NF-e-left-out flag. Direction is "Entrada"
// or "Saída"; tipo is TABELA_NOTA1.TIPO. False when the report could not be written.
bool fNFE_Invalida(const std::string& direcao, long tipo, const std::string& numero,
                   const std::string& data, Currency valor, const std::string& statusNFe,
                   const std::string& erroNFe, const std::string& unidadeOrigem, bool fechamento = false);

}  // namespace zelta
