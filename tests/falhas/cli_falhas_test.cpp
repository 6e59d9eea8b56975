// The command line's answer to faults: a non-zero exit status and a message that names the
// step and the database's error (never the success message), the database as before; and the
// messages and settings cases that used to mislead.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "caminhos_teste.h"
#include "falhas/fixture_falhas.h"
#include "support/comando_teste.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

class CliFalhas : public FalhasTeste {
protected:
    void SetUp() override {
        FalhasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ini = base->pasta() + "/zelta.ini";
        setenv("ZELTA_INI", ini.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZELTA_INI");
        FalhasTeste::TearDown();
    }

    SaidaComando cli(const std::string& comando, const std::string& argumentos, const std::string& banco = "*") {
        const std::string b = banco != "*" ? banco : (pg() ? base->local() : std::string());
        return ExecutarComando(std::string(ZELTA_CLI) + " " + comando + " --base '" + base->pasta() + "'" +
                                   (b.empty() ? std::string() : " --banco '" + b + "'") + " " + argumentos + " </dev/null",
                               true);
    }

    std::string ini;
};

constexpr const char* GERAR = "--mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2";

// Another workstation holds the items while each command runs.
TEST_P(CliFalhas, BaseTravadaPorOutraConexao) {
    const std::string caminho = gerarArquivoAnterior();
    // The first start of the program completes the schema; that is not under test here.
    ASSERT_EQ(cli("sobre", "").codigo, 0);
    const std::string arquivoAntes = lerBytes(caminho), antes = estado();
    Camada_BaseDados outra;
    ASSERT_TRUE(outra.BASE_Definir(base->local(), {}, true, false));
    std::unique_ptr<Leitor> leitor;
    if (pg()) {
        ASSERT_TRUE(outra.IniciarTransacao());
        ASSERT_TRUE(outra.COMANDO_Executar("LOCK TABLE TABELA_PRO IN EXCLUSIVE MODE", true));
    } else {
        // A reader keeps the file from being written for good (the commit cannot go through).
        leitor = outra.CONSULTA_Abrir("SELECT * FROM TABELA_PRO", true);
        ASSERT_TRUE(leitor && leitor->proximo());
    }
    struct Caso {
        const char* comando;
        std::string argumentos;
        int codigo;
    };
    for (const Caso& c : {Caso{"recalcular", "--mes 3 --ano 2024", 1}, Caso{"verificar", "--mes 3 --ano 2024 --opcoes V", 2},
                          Caso{"gerar", GERAR, 1}}) {
        SCOPED_TRACE(c.comando);
        const SaidaComando s = cli(c.comando, c.argumentos);
        EXPECT_EQ(s.codigo, c.codigo) << s.texto;
        EXPECT_NE(s.texto.find("Ocorreu o erro 3008"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("Sucesso"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("inconsistências"), std::string::npos) << s.texto;
    }
    leitor.reset();
    if (outra.EmTransacao) outra.DesfazerTransacao();
    outra.Fechar();
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(lerBytes(caminho), arquivoAntes);
    EXPECT_TRUE(temporarios().empty());
    EXPECT_NE(logErros().find("Ocorreu o erro 3008"), std::string::npos);
}

TEST_P(CliFalhas, VerificarSemTipoDeDocumento) {
    // The default settings choose no document kind: the check run would run a few checks and
    // call the month fine.
    const SaidaComando s = cli("verificar", "--mes 3 --ano 2024");
    EXPECT_EQ(s.codigo, 2) << s.texto;
    EXPECT_NE(s.texto.find("Nenhum tipo de documento foi escolhido"), std::string::npos) << s.texto;
    const SaidaComando v = cli("verificar", "--mes 3 --ano 2024 --opcoes V");
    EXPECT_NE(v.codigo, 2) << v.texto;
    EXPECT_NE(v.texto.find("Verificando Clientes CPF/CNPJ"), std::string::npos) << v.texto;
}

TEST_P(CliFalhas, ServidorRecusaUsuarioOuSenha) {
    if (!pg()) GTEST_SKIP() << "só o servidor pede usuário e senha";
    // The test server's URI with its user and password replaced.
    const std::string uri = servidorPg();
    const size_t arroba = uri.find('@'), inicio = uri.find("://") + 3;
    ASSERT_NE(arroba, std::string::npos);
    const std::string resto = uri.substr(arroba);
    const std::string usuario = uri.substr(inicio, uri.find(':', inicio) - inicio);
    for (const std::string& conexao : {"postgresql://" + usuario + ":senha_errada" + resto, "postgresql://" + usuario + resto,
                                       "postgresql://papel_que_nao_existe:x" + resto}) {
        SCOPED_TRACE(conexao);
        const SaidaComando s = cli("sobre", "", conexao);
        EXPECT_NE(s.codigo, 0) << s.texto;
        EXPECT_NE(s.texto.find("O servidor PostgreSQL recusou o usuário ou a senha"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("versão 9"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("senha_errada"), std::string::npos) << s.texto;
    }
}

TEST_P(CliFalhas, BasesVaziasOuDanificadasSaoNomeadas) {
    if (pg()) GTEST_SKIP() << "arquivos de base só no SQLite";
    ASSERT_EQ(cli("sobre", "").codigo, 0);   // makes Sped.db and Ceps.db
    db.Fechar();
    definirBanco(nullptr);
    struct Caso {
        const char* arquivo;
        bool vazio;
        const char* trecho;
    };
    for (const Caso& c : {Caso{"Sped.db", true, "vazio ou não é a base de dados do SPED"},
                          Caso{"Sped.db", false, "danificada ou não é uma base de dados"},
                          Caso{"Zelta.db", true, "vazio ou não é a base de dados do ZELTA"},
                          Caso{"Zelta.db", false, "danificada ou não é uma base de dados"}}) {
        SCOPED_TRACE(std::string(c.arquivo) + (c.vazio ? " vazio" : " danificado"));
        const std::string caminho = base->pasta() + "/" + c.arquivo;
        fs::copy_file(caminho, caminho + ".bak", fs::copy_options::overwrite_existing);
        std::ofstream(caminho, std::ios::binary | std::ios::trunc) << (c.vazio ? "" : std::string(8192, '\x5A'));
        const SaidaComando s = cli("sobre", "");
        fs::rename(caminho + ".bak", caminho);
        EXPECT_NE(s.codigo, 0) << s.texto;
        EXPECT_NE(s.texto.find(caminho), std::string::npos) << s.texto;
        EXPECT_NE(s.texto.find(c.trecho), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("no such table"), std::string::npos) << s.texto;
    }

    // A damaged municipality list, with a customer whose code must be repaired from it.
    Camada_BaseDados d;
    ASSERT_TRUE(d.BASE_Definir(base->local(), {}, true, false));
    ASSERT_TRUE(d.COMANDO_Executar("UPDATE TABELA_CLI SET CODIGO_CIDADE = NULL, CIDADE = 'PORTO ALEGRE'", true));
    d.Fechar();
    const std::string ceps = base->pasta() + "/Ceps.db";
    std::ofstream(ceps, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5A');
    const SaidaComando s = cli("verificar", "--mes 3 --ano 2024 --opcoes V");
    EXPECT_NE(s.texto.find("A lista de municípios " + ceps + " não pôde ser usada"), std::string::npos) << s.texto;
}

TEST_P(CliFalhas, Configuracao) {
    if (pg()) GTEST_SKIP() << "a configuração não depende do motor";
    // Unreadable or no settings file at all: an error that names it, not the local database.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    const bool root = geteuid() == 0;
    // ZELTA_INI names a folder whose zelta.ini is a folder.
    const std::string pasta = base->pasta() + "/cfg/";
    for (const Caso& c : {Caso{"pasta", [&] {
                                   fs::create_directories(pasta + "zelta.ini");
                                   setenv("ZELTA_INI", pasta.c_str(), 1);
                               }},
                          Caso{"binário", [&] { std::ofstream(ini, std::ios::binary) << std::string("[Banco]\0\x01\x02", 10); }},
                          Caso{"sem permissão", [&] {
                                   std::ofstream(ini) << "[Banco]\nConexao=postgresql://outro@127.0.0.1/x\n";
                                   ::chmod(ini.c_str(), 0);
                               }}}) {
        SCOPED_TRACE(c.nome);
        if (std::string(c.nome) == "sem permissão" && root) continue;   // root reads it anyway
        c.preparar();
        const SaidaComando s = cli("gerar", GERAR, "");
        const std::string nomeado = std::getenv("ZELTA_INI") == pasta ? pasta + "zelta.ini" : ini;
        fs::remove_all(ini);
        fs::remove_all(pasta);
        setenv("ZELTA_INI", ini.c_str(), 1);
        EXPECT_NE(s.codigo, 0) << s.texto;
        EXPECT_NE(s.texto.find("O arquivo de configuração " + nomeado + " não"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("Sucesso"), std::string::npos) << s.texto;
    }

    // Missing: the defaults, said once.
    fs::remove_all(ini);
    const SaidaComando s = cli("gerar", GERAR, "");
    EXPECT_EQ(s.codigo, 0) << s.texto;
    const std::string aviso = "o arquivo de configuração " + ini + " não existe: valem as configurações padrão.";
    const size_t pos = s.texto.find(aviso);
    EXPECT_NE(pos, std::string::npos) << s.texto;
    EXPECT_EQ(s.texto.find(aviso, pos + 1), std::string::npos) << s.texto;

    // A mistyped location creates nothing.
    const std::string errado = base->pasta() + "/nao/existe/zelta.ini";
    setenv("ZELTA_INI", errado.c_str(), 1);
    EXPECT_EQ(cli("gerar", GERAR, "").codigo, 0);
    EXPECT_EQ(cli("verificar", "--mes 3 --ano 2024 --opcoes V", "").codigo, 0);
    EXPECT_FALSE(fs::exists(base->pasta() + "/nao"));
}

ZELTA_MOTORES(CliFalhas);

}  // namespace
