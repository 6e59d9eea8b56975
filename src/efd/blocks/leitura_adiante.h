#pragma once
// Reads the file's blocks make on another connection, in another thread, while the program's
// connection goes on (db/leitura_paralela.h). Only rows cross between the threads.
#include <memory>
#include <string>

#include "db/leitura_paralela.h"
#include "db/rowset.h"

namespace zelta {

// Every row of a statement read on another connection, as the program's connection would
// hand them (CONSULTA_Carregar); throws ErroBanco when the read fails.
std::unique_ptr<RowSet> Ler_Tudo(ConexaoLeitura& c, const std::string& sql);

}  // namespace zelta
