#include "support/banco_teste.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include "base/sessao.h"
#include "errors/tratamento_erro.h"

namespace zelta::teste {

namespace fs = std::filesystem;

std::string nomeMotor(const testing::TestParamInfo<Motor>& info) {
    return info.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
}

std::string servidorPg() {
    const char* v = std::getenv("ZELTA_TEST_PG");
    return v ? v : "";
}

std::string comEsquema(const std::string& uri, const std::string& esquema) {
    if (uri.find("://") != std::string::npos)
        return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + esquema;
    return uri + " options='-csearch_path=" + esquema + "'";
}

namespace {
std::atomic<int> contador{0};

// Process ids come round again, and a run cut short leaves its schemas behind on the
// server: the moment the process started tells two holders of the same pid apart.
const std::string& marcaDoProcesso() {
    static const std::string marca = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        return std::to_string(ms % 100000000);
    }();
    return marca;
}

bool comandoAdmin(const std::string& sql) {
    PGconn* c = PQconnectdb(servidorPg().c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << PQresultErrorMessage(r);
        PQclear(r);
    } else {
        ADD_FAILURE() << "servidor de testes inacessível: " << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}
}  // namespace

BaseVazia::BaseVazia(Motor m) : motor_(m) {
    std::string id = std::to_string(::getpid()) + "_" + std::to_string(++contador);
    pasta_ = (fs::temp_directory_path() / ("zelta_teste_" + id)).string();
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    if (m == Motor::SQLite) {
        local_ = pasta_ + "/Zelta.db";
        disponivel_ = true;
        return;
    }
    if (servidorPg().empty()) return;
    esquema_ = "zt_" + id + "_" + marcaDoProcesso();
    disponivel_ = comandoAdmin("CREATE SCHEMA " + esquema_);
    local_ = comEsquema(servidorPg(), esquema_);
}

BaseVazia::~BaseVazia() {
    if (!esquema_.empty() && disponivel_) comandoAdmin("DROP SCHEMA " + esquema_ + " CASCADE");
    std::error_code ec;
    fs::remove_all(pasta_, ec);
}

void BancoTeste::SetUp() {
    if (pg() && servidorPg().empty()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
    base = std::make_unique<BaseVazia>(GetParam());
    ASSERT_TRUE(base->disponivel());
    definirDiretorioBase(base->pasta());
    programa.sessao.definirInteracao(&ui);
    definirTratadorFim([](int codigo) { throw FimDoPrograma{codigo}; });
    db.EsperaOcupadoMs = esperaOcupadoMs;
    ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true, true));
}

void BancoTeste::TearDown() {
    db.Fechar();
    programa.sessao.definirInteracao(nullptr);
    definirTratadorFim(nullptr);
    base.reset();
}

}  // namespace zelta::teste
