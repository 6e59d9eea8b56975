#pragma once
// A fresh, empty business database for each test, on each engine: an SQLite file in a
// temporary folder, and, when ZELTA_TEST_PG names a server, a schema of its own on that
// server (dropped afterwards). Each test has a program of its own (session and run, the
// current ones while it lives) whose business database is `db`. The scripted UI records every
// message; the end handler throws FimDoPrograma so a fatal condition can be checked.
//
//   class MeuTeste : public zelta::teste::BancoTeste {};
//   TEST_P(MeuTeste, Algo) { db.COMANDO_Executar(...); }
//   ZELTA_MOTORES(MeuTeste);
#include <gtest/gtest.h>

#include <string>

#include "app/programa.h"
#include "base/interacao.h"
#include "db/camada_basedados.h"

namespace zelta::teste {

enum class Motor { SQLite, PostgreSQL };
std::string nomeMotor(const testing::TestParamInfo<Motor>& info);

// The test server's URI (ZELTA_TEST_PG), "" when not set.
std::string servidorPg();
// A connection text for the URI whose statements use the given schema.
std::string comEsquema(const std::string& uri, const std::string& esquema);

// An empty database on one engine, not opened. Skips (GTEST_SKIP in the caller) when the
// engine is not available: check disponivel().
class BaseVazia {
public:
    explicit BaseVazia(Motor m);
    ~BaseVazia();
    BaseVazia(const BaseVazia&) = delete;
    BaseVazia& operator=(const BaseVazia&) = delete;
    bool disponivel() const { return disponivel_; }
    const std::string& local() const { return local_; }     // for BASE_Definir
    const std::string& pasta() const { return pasta_; }     // temporary folder (base directory)
    Motor motor() const { return motor_; }

private:
    Motor motor_;
    bool disponivel_ = false;
    std::string local_, pasta_, esquema_;
};

class BancoTeste : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool pg() const { return GetParam() == Motor::PostgreSQL; }

    std::unique_ptr<BaseVazia> base;
    InteracaoRoteirizada ui;   // outlives the program that shows through it
    Programa programa;
    Camada_BaseDados& db = programa.sessao.banco;
    // How long a statement waits for another's lock before the busy error: short, so that the
    // tests of that error run fast; fixtures that build large data raise it.
    int esperaOcupadoMs = 200;
};

}  // namespace zelta::teste

#define ZELTA_MOTORES(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Motores, Suite,                                                                  \
                             testing::Values(zelta::teste::Motor::SQLite, zelta::teste::Motor::PostgreSQL), \
                             zelta::teste::nomeMotor)
