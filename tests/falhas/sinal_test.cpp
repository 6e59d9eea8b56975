// A generation ended by a signal while it writes the file: the temporaries go with it, the
// month's earlier file stays as it was, and the base is free for the next run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "caminhos_teste.h"
#include "falhas/fixture_falhas.h"
#include "support/comando_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class Sinal : public FalhasTeste {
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
    std::string comando(const std::string& sub) const {
        return std::string(ZELTA_CLI) + " " + sub + " --base '" + base->pasta() + "' --banco '" + base->local() + "'";
    }
};

TEST_P(Sinal, InterrompidaDuranteAEscritaDoArquivo) {
    // Only the server lets one table's reads wait while the rest of the base goes on.
    if (!pg()) GTEST_SKIP() << "uma leitura presa numa só tabela só se faz no servidor";
    const std::string caminho = gerarArquivoAnterior();
    const std::string arquivoAntes = lerBytes(caminho);
    ASSERT_EQ(ExecutarComando(comando("sobre") + " </dev/null", true).codigo, 0);

    // Block 0 reads the CFOP accounts once the file is open: the run waits there. The check
    // run, which reads the accounts too, is skipped so that the wait falls inside the writing.
    Camada_BaseDados outra;
    ASSERT_TRUE(outra.BASE_Definir(base->local(), {}, true, false));
    ASSERT_TRUE(outra.IniciarTransacao());
    ASSERT_TRUE(outra.COMANDO_Executar("LOCK TABLE TABELA_SPED_CFOP_CONTA IN ACCESS EXCLUSIVE MODE", true));

    const std::string linha =
        "exec " + comando("gerar") + " --mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2 --sem-verificacao "
        ">/dev/null 2>&1 </dev/null";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", linha.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool escrevendo = false;
    for (int i = 0; i < 200 && !escrevendo; ++i) {
        escrevendo = !temporarios().empty();
        if (!escrevendo) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    outra.DesfazerTransacao();
    outra.Fechar();

    EXPECT_TRUE(escrevendo);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
    EXPECT_TRUE(temporarios().empty());
    EXPECT_EQ(lerBytes(caminho), arquivoAntes);
    // The system let go of the run's locks with the process.
    const SaidaComando depois =
        ExecutarComando(comando("gerar") + " --mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2 </dev/null", true);
    EXPECT_EQ(depois.codigo, 0) << depois.texto;
}

ZELTA_MOTORES(Sinal);

}  // namespace
