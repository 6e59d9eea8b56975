#pragma once
// Filling the ECF printer register (TABELA_SPED_ECF).
#include <string>
#include "db/camada_basedados.h"

namespace zelta {

// preencher = true: copies into the register every printer serial of TABELA_REDUCAOZ that it
// does not hold yet (brand, model, printer and store number, version: the greatest value found
// in the closings). preencher = false: registers the one printer given; a serial registered in
// the meantime (duplicate key) is not an error. Answers false on failure, reported under
// "Modulo_SPED.Sub_Preenche_Tbl_ECF".
bool Sub_Preenche_Tbl_ECF(Camada_BaseDados& db, bool preencher, const std::string& marca = {},
                          const std::string& modelo = {}, const std::string& numSerie = {}, long numEcf = 0,
                          long numLoja = 0, const std::string& versao = {});

// The start-up fill, in the form the schema maintenance takes it.
inline bool PreencherTabelaECF(Camada_BaseDados& db) { return Sub_Preenche_Tbl_ECF(db, true); }

}  // namespace zelta
