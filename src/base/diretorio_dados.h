#pragma once
// Where the shipped reference data (municipalities, CFOPs, indicator lists, rates, NCMs) lives.
#include <string>

namespace zelta {

// The folder of the reference data, ending in '/'. In this order: the environment variable
// ZELTA_DIR_DADOS; the folder "data" beside the executable (an installed program); the folder
// "data" in the base directory; the source tree's folder fixed at build time. Answers the
// first that holds "municipios_ibge.csv"; the build-time folder when none does.
std::string diretorioDados();

}  // namespace zelta
