#pragma once
// Test environment for the session pieces: a temporary base folder with its own zelta.ini
// ($ZELTA_INI), the scripted UI, an end handler that throws FimDoPrograma, and a business
// database on one engine (the SQLite file Zelta.db in the base folder, or a schema of its own
// on the ZELTA_TEST_PG server) made from the schema's own table definitions. The environment
// has a program of its own (session and run, the current ones while it lives), so the
// databases, configuration objects, permissions and session values start fresh and end with it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/programa.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "support/banco_teste.h"

namespace zelta::teste {

class AmbienteSessao {
public:
    explicit AmbienteSessao(Motor motor = Motor::SQLite);
    ~AmbienteSessao();
    AmbienteSessao(const AmbienteSessao&) = delete;
    AmbienteSessao& operator=(const AmbienteSessao&) = delete;

    // False when the engine is not available (the caller skips).
    bool disponivel() const { return base_->disponivel(); }
    // The business database's connection text (a file path or the server's URI).
    const std::string& local() const { return base_->local(); }

    // Creates the named business tables (empty list: the whole business schema) and leaves
    // the database open in db.
    Camada_BaseDados& criarBanco(const std::vector<std::string>& tabelas = {});
    // Creates <base>/<nome> as a Sped.db of the given version (closed afterwards).
    void criarSped(const std::string& versao, const std::string& nome = "Sped.db");
    std::string versaoSped(const std::string& nome = "Sped.db");

    // Runs a statement that must succeed.
    void sql(const std::string& comando);
    // First column of the first row ("" / 0 when there is none).
    std::string valor(const std::string& consulta);
    double numero(const std::string& consulta);

private:
    std::unique_ptr<BaseVazia> base_;

public:
    std::filesystem::path dir;
    std::string ini;                 // path of the environment's zelta.ini
    InteracaoRoteirizada ui;
    Programa programa;
    Camada_BaseDados& db = programa.sessao.banco;
};

}  // namespace zelta::teste
