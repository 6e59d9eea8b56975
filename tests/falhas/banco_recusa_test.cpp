// A generation whose check run meets a database that refuses it half way (another connection
// holding a lock, a read-only database, the server ending the connection, a damaged page):
// the run fails with the step and the engine's error, nothing of the step stays in the
// database, the month's earlier file is untouched and no temporary is left. The same for the
// stand-alone recalculation.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "db/transacao_passo.h"
#include "falhas/fixture_falhas.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

enum class Falha { OutraConexaoTrava, SomenteLeitura, ConexaoEncerrada, PaginaDanificada };

class Recusa : public FalhasTeste {
protected:
    // Holds the fault for the run (a second connection, or the run's own connection made
    // read-only) and releases it afterwards.
    Camada_BaseDados outra;
    std::unique_ptr<Leitor> leitorAberto;
    long pid = 0;

    void SetUp() override {
        FalhasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (pg()) pid = static_cast<long>(db.CONSULTA_Carregar("SELECT pg_backend_pid()", true)->linha(0)[0].inteiro());
        outra.EsperaOcupadoMs = 200;
        ASSERT_TRUE(outra.BASE_Definir(base->local(), {}, true, false));
    }
    void TearDown() override {
        leitorAberto.reset();
        if (outra.aberto() && outra.EmTransacao) outra.DesfazerTransacao();
        outra.Fechar();
        FalhasTeste::TearDown();
    }

    // Puts the fault in place once the recalculation has rewritten the product register and
    // is about to write the items: half of the step is done when the database refuses.
    bool injetar(Falha f) {
        switch (f) {
            case Falha::OutraConexaoTrava:
                if (pg()) {
                    // A workstation that locked the items: our update waits, then gives up.
                    outra.IniciarTransacao();
                    return outra.COMANDO_Executar("LOCK TABLE TABELA_NOTA2 IN EXCLUSIVE MODE", true);
                }
                // A process reading the file: our commit cannot take the file for itself.
                leitorAberto = outra.CONSULTA_Abrir("SELECT * FROM TABELA_NOTA2", true);
                return leitorAberto && leitorAberto->proximo();
            case Falha::SomenteLeitura:
                // As root a file's mode does not stop writes; the connection is made read-only,
                // which the engine refuses with the same error as a read-only file or server.
                return db.COMANDO_Executar(pg() ? "SET TRANSACTION READ ONLY; SET default_transaction_read_only = on"
                                                : "PRAGMA query_only = ON",
                                           true);
            case Falha::ConexaoEncerrada:
                return outra.CONSULTA_Carregar("SELECT pg_terminate_backend(" + std::to_string(pid) + ")", true) != nullptr;
            case Falha::PaginaDanificada: return true;   // done before the run
        }
        return false;
    }

    // The check run's recalculation with the fault put in at its second phase.
    void falharNoRecalculo(Falha f) {
        formaAutomaticaRecalculo() = [this, f](Camada_BaseDados& b, ExecucaoSPED& run, const AcompanhamentoRecalculo& a) {
            AcompanhamentoRecalculo comFalha = a;
            comFalha.rotulo = [this, f](const std::string& t) {
                if (t == "Atualizando Itens...") {
                    EXPECT_TRUE(injetar(f));
                }
            };
            return Recalcular_Valores(b, run, true, 0, 0, comFalha);
        };
    }

    // Overwrites the first page of the items' table with bytes no page has.
    void danificarItens() {
        auto rs = db.CONSULTA_Carregar("SELECT rootpage FROM sqlite_master WHERE name = 'TABELA_NOTA2'", true);
        const long pagina = static_cast<long>(rs->linha(0)[0].inteiro());
        const long tamanho = static_cast<long>(db.CONSULTA_Carregar("PRAGMA page_size", true)->linha(0)[0].inteiro());
        outra.Fechar();
        db.Fechar();
        const int fd = ::open(base->local().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string lixo(static_cast<size_t>(tamanho), '\xA5');
        ASSERT_EQ(::pwrite(fd, lixo.data(), lixo.size(), (pagina - 1) * tamanho), static_cast<ssize_t>(lixo.size()));
        ::close(fd);
        ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true, false));
    }

    void verificarFalha(const RetornoGeracao& r, const char* numero, const std::string& estadoAntes,
                        const std::string& arquivoAntes, const std::string& caminho) {
        EXPECT_EQ(r.resultado, ResultadoGeracao::FalhaBanco) << execucao().log;
        EXPECT_NE(r.mensagem.find("etapa "), std::string::npos) << r.mensagem;
        EXPECT_NE(r.mensagem.find(std::string("Ocorreu o erro ") + numero), std::string::npos) << r.mensagem;
        EXPECT_TRUE(ui.contem(r.mensagem));
        EXPECT_FALSE(ui.contem("inconsistências"));
        EXPECT_FALSE(ui.contem("Arquivo gerado com sucesso!"));
        EXPECT_EQ(execucao().log.find("Sucesso"), std::string::npos);
        EXPECT_EQ(estado(), estadoAntes);
        EXPECT_EQ(lerBytes(caminho), arquivoAntes);
        EXPECT_TRUE(temporarios().empty());
        EXPECT_NE(logErros().find(std::string("Ocorreu o erro ") + numero), std::string::npos) << logErros();
    }
};

TEST_P(Recusa, OutraConexaoTravandoOsItens) {
    const std::string caminho = gerarArquivoAnterior();
    const std::string arquivoAntes = lerBytes(caminho), antes = estado();
    Registrar_Critica_Na_Geracao();
    falharNoRecalculo(Falha::OutraConexaoTrava);
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    leitorAberto.reset();
    if (outra.EmTransacao) outra.DesfazerTransacao();
    verificarFalha(r, "3008", antes, arquivoAntes, caminho);
    EXPECT_NE(r.mensagem.find("Fun_Verifica_Notas"), std::string::npos) << r.mensagem;
    // On SQLite the busy question came, and its default (Cancel) gave up; the server has
    // already undone the transaction, so there is nothing to retry and nothing is asked.
    EXPECT_EQ(ui.contem("a base de dados está ocupada"), !pg());
}

TEST_P(Recusa, BaseSomenteLeitura) {
    const std::string caminho = gerarArquivoAnterior();
    const std::string arquivoAntes = lerBytes(caminho), antes = estado();
    Registrar_Critica_Na_Geracao();
    falharNoRecalculo(Falha::SomenteLeitura);
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    verificarFalha(r, "3051", antes, arquivoAntes, caminho);
    EXPECT_NE(r.mensagem.find("Fun_Verifica_Notas"), std::string::npos) << r.mensagem;
}

TEST_P(Recusa, ServidorEncerraAConexao) {
    if (!pg()) GTEST_SKIP() << "só há conexão a encerrar com o servidor";
    const std::string caminho = gerarArquivoAnterior();
    const std::string arquivoAntes = lerBytes(caminho), antes = estado();
    Registrar_Critica_Na_Geracao();
    falharNoRecalculo(Falha::ConexaoEncerrada);
    RetornoGeracao r;
    // A lost connection no longer ends the program in the middle of a watched step.
    ASSERT_NO_THROW(r = Gerar_Arquivo_EFD(parametros()));
    verificarFalha(r, "10054", antes, arquivoAntes, caminho);
}

TEST_P(Recusa, PaginaDanificadaNaoEhInconsistencia) {
    if (pg()) GTEST_SKIP() << "uma página danificada só se faz no arquivo SQLite";
    const std::string caminho = gerarArquivoAnterior();
    const std::string arquivoAntes = lerBytes(caminho);
    const std::string antes = estado({"TABELA_PRO ORDER BY CODIGO", "TABELA_NOTA1 ORDER BY LINK"});
    danificarItens();
    Registrar_Critica_Na_Geracao();
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    EXPECT_EQ(r.resultado, ResultadoGeracao::FalhaBanco) << execucao().log;
    EXPECT_NE(r.mensagem.find("Ocorreu o erro 3049"), std::string::npos) << r.mensagem;
    EXPECT_FALSE(ui.contem("inconsistências"));
    EXPECT_EQ(estado({"TABELA_PRO ORDER BY CODIGO", "TABELA_NOTA1 ORDER BY LINK"}), antes);
    EXPECT_EQ(lerBytes(caminho), arquivoAntes);
    EXPECT_TRUE(temporarios().empty());
}

// The stand-alone recalculation: all of it or none of it, and never its success message.
TEST_P(Recusa, RecalculoAvulsoDesfeitoPorInteiro) {
    for (Falha f : {Falha::OutraConexaoTrava, Falha::SomenteLeitura}) {
        SCOPED_TRACE(static_cast<int>(f));
        const std::string antes = estado();
        AcompanhamentoRecalculo a;
        std::string rotulos;
        a.rotulo = [&](const std::string& t) {
            rotulos += t + "\n";
            if (t == "Atualizando Itens...") {
                    EXPECT_TRUE(injetar(f));
                }
        };
        ui.registros.clear();
        const ResultadoRecalculo r = Recalcular_Valores(db, execucao(), false, 3, 2024, a);
        leitorAberto.reset();
        if (outra.EmTransacao) outra.DesfazerTransacao();
        if (f == Falha::SomenteLeitura) {
            db.COMANDO_Executar(pg() ? "SET default_transaction_read_only = off" : "PRAGMA query_only = OFF", true);
        }
        EXPECT_EQ(r, ResultadoRecalculo::FalhaBanco);
        EXPECT_EQ(estado(), antes);
        EXPECT_FALSE(ui.contem("Valores Atualizados com Sucesso"));
        EXPECT_EQ(rotulos.find("Sucesso"), std::string::npos) << rotulos;
        EXPECT_TRUE(execucao().falhaExecucao.starts_with("Recálculo dos valores (")) << execucao().falhaExecucao;
        EXPECT_NE(execucao().falhaExecucao.find(f == Falha::SomenteLeitura ? "erro 3051" : "erro 3008"), std::string::npos)
            << execucao().falhaExecucao;
        EXPECT_TRUE(ui.contem(execucao().falhaExecucao));
    }
    // Without a fault the same recalculation changes the rows: the check above means something.
    const std::string antes = estado();
    EXPECT_EQ(Recalcular_Valores(db, execucao(), false, 3, 2024, {}), ResultadoRecalculo::Concluido);
    EXPECT_NE(estado(), antes);
}

ZELTA_MOTORES(Recusa);

}  // namespace
