#pragma once
// Test environment for the session pieces: a temporary base folder with its own zelta.ini
// ($ZELTA_INI), the scripted UI, an end handler that throws FimDoPrograma, and the business
// database Zelta.db (SQLite) made from the schema's own table definitions. Everything global
// the session pieces keep (databases, configuration objects, permissions, session values) is
// put back at the end.
#include <filesystem>
#include <string>
#include <vector>

#include "base/interacao.h"
#include "base/sessao.h"
#include "db/camada_basedados.h"

namespace zelta::teste {

class AmbienteSessao {
public:
    explicit AmbienteSessao(const std::string& nome);
    ~AmbienteSessao();
    AmbienteSessao(const AmbienteSessao&) = delete;
    AmbienteSessao& operator=(const AmbienteSessao&) = delete;

    // Creates (or recreates) <base>/Zelta.db with the named business tables and leaves it open
    // in db. Empty list: the whole business schema.
    Camada_BaseDados& criarBanco(const std::vector<std::string>& tabelas = {});
    // Creates <base>/<nome> as a Sped.db of the given version (closed afterwards).
    void criarSped(const std::string& versao, const std::string& nome = "Sped.db");
    std::string versaoSped(const std::string& nome = "Sped.db");

    // Runs a statement that must succeed.
    void sql(const std::string& comando);
    std::string valor(const std::string& consulta);   // first column of the first row ("" if none)

    std::filesystem::path dir;
    std::string ini;                 // path of the environment's zelta.ini
    InteracaoRoteirizada ui;
    Camada_BaseDados db;
};

}  // namespace zelta::teste
