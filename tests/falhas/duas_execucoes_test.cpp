// Two jobs on one base at once: while a generation runs (here, between two steps of its check
// run), `dravik-cli gerar` on the same base is refused with who holds it and since when, and
// exits non-zero; on the server the same holds from another workstation (another base folder,
// the same company database). The first run ends with its own file.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "caminhos_teste.h"
#include "efd/trava_execucao.h"
#include "falhas/fixture_falhas.h"
#include "support/comando_teste.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

class DuasExecucoes : public FalhasTeste {
protected:
    void SetUp() override {
        FalhasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("ZELTA_INI", (base->pasta() + "/zelta.ini").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZELTA_INI");
        FalhasTeste::TearDown();
    }

    SaidaComando gerarPelaLinhaDeComando(const std::string& pasta) {
        const std::string banco = pg() ? " --banco '" + base->local() + "'" : std::string();
        return ExecutarComando(std::string(ZELTA_CLI) + " gerar --base '" + pasta + "'" + banco +
                                   " --mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2 </dev/null",
                               true);
    }
};

TEST_P(DuasExecucoes, ASegundaEhRecusadaEAPrimeiraTerminaComOSeuArquivo) {
    std::vector<std::string> pastas = {base->pasta()};
    // Another workstation: its own base folder over the same server database.
    const std::string outraEstacao = base->pasta() + "/estacao2";
    if (pg()) {
        fs::create_directories(outraEstacao);
        pastas.push_back(outraEstacao);
    }
    Registrar_Critica_Na_Geracao();
    std::vector<SaidaComando> segundas;
    // Between two steps of the check run, when this run holds no transaction.
    ui.aoProcessarEventos = [&] {
        if (!segundas.empty() || db.EmTransacao || ganchosCritica().passosExecutados.size() < 2) return;
        for (const std::string& p : pastas) segundas.push_back(gerarPelaLinhaDeComando(p));
    };
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    ui.aoProcessarEventos = nullptr;

    ASSERT_EQ(segundas.size(), pastas.size());
    const std::string esperado = "Outra geração (verificação, recálculo) está em andamento nesta base desde ";
    for (size_t i = 0; i < segundas.size(); ++i) {
        SCOPED_TRACE(pastas[i]);
        const SaidaComando& s = segundas[i];
        EXPECT_NE(s.codigo, 0) << s.texto;
        const size_t pos = s.texto.find(esperado);
        ASSERT_NE(pos, std::string::npos) << s.texto;
        // "HH:MM por USUÁRIO/MÁQUINA"
        const std::string resto = s.texto.substr(pos + esperado.size());
        ASSERT_GE(resto.size(), 5u);
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(resto[0])) && resto[2] == ':') << resto;
        EXPECT_EQ(resto.substr(5, 5 + QuemExecuta().size()), " por " + QuemExecuta()) << resto;
        EXPECT_EQ(s.texto.find("Sucesso"), std::string::npos) << s.texto;
    }

    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_NE(lerBytes(r.caminho).find("|9999|"), std::string::npos);
    EXPECT_TRUE(temporarios().empty());

    // Once the first has ended, the base is free again.
    const SaidaComando depois = gerarPelaLinhaDeComando(base->pasta());
    EXPECT_EQ(depois.codigo, 0) << depois.texto;
}

// The server lock follows the company database, the schema and the month: another month, or
// another company, is not held.
TEST_P(DuasExecucoes, TravaDoServidorPorEmpresaEMes) {
    if (!pg()) GTEST_SKIP() << "a trava de servidor só existe no PostgreSQL";
    TravaExecucao trava;
    ASSERT_TRUE(trava.adquirir(db, Data::de(2024, 3, 1), Data::de(2024, 3, 31))) << trava.mensagem();
    Camada_BaseDados outra;
    ASSERT_TRUE(outra.BASE_Definir(base->local(), {}, true, false));
    auto tenta = [&](int ano, int mes) {
        const int64_t k = ChaveTravaServidor(outra, ano, mes);
        auto rs = outra.CONSULTA_Carregar("SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(k) +
                                              ") THEN 1 ELSE 0 END",
                                          true);
        const bool livre = rs->linha(0)[0].inteiro() == 1;
        if (livre) outra.CONSULTA_Carregar("SELECT pg_advisory_unlock(" + std::to_string(k) + ")", true);
        return livre;
    };
    EXPECT_FALSE(tenta(2024, 3));
    EXPECT_TRUE(tenta(2024, 4));
    BaseVazia outraEmpresa(Motor::PostgreSQL);
    Camada_BaseDados c;
    ASSERT_TRUE(c.BASE_Definir(outraEmpresa.local(), {}, true, true));
    EXPECT_NE(ChaveTravaServidor(c, 2024, 3), ChaveTravaServidor(outra, 2024, 3));
    c.Fechar();
    trava.liberar();
    EXPECT_TRUE(tenta(2024, 3));
    // A connection that ends lets go of its lock.
    ASSERT_TRUE(trava.adquirir(db, Data::de(2024, 3, 1), Data::de(2024, 3, 31)));
    db.Fechar();
    // The server ends the session a moment after the client closes it.
    bool livre = false;
    for (int i = 0; i < 50 && !livre; ++i) {
        livre = tenta(2024, 3);
        if (!livre) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(livre);
}

ZELTA_MOTORES(DuasExecucoes);

}  // namespace
