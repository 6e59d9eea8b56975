#pragma once
// The two SQLite files the program builds from its shipped reference data: Sped.db (version,
// credit-CFOP table, valid rates, CST 04 NCMs, indicator lists) and Ceps.db (IBGE
// municipalities and the empty address tables).
#include <string>
#include <vector>
#include "db/camada_basedados.h"

namespace zelta {

// Version written into a new Sped.db ("9.02" is the lowest the start-up accepts).
inline constexpr const char* VERSAO_SPED_DB = "9.02";

// Reads a reference file of the data folder: rows of fields split at ';', header left out.
// Answers false when the file cannot be read.
bool LerArquivoDados(const std::string& nome, std::vector<std::vector<std::string>>& linhas);

// Creates the tables in an open, empty database and fills them. Answer false on failure
// (reported under "Bases.CriarBaseSped" / "Bases.CriarBaseCeps").
bool SemearBaseSped(Camada_BaseDados& sped);
bool SemearBaseCeps(Camada_BaseDados& ceps);
// Builds the file at the path, replacing one that is there.
bool CriarBaseSped(const std::string& caminho);
bool CriarBaseCeps(const std::string& caminho);
// Builds the file only when it does not exist (start-up).
bool GarantirBaseSped(const std::string& caminho);
bool GarantirBaseCeps(const std::string& caminho);

}  // namespace zelta
