#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/inicializacao.h"
#include "config/class_ini.h"
#include "config/config_base.h"
#include "config/config_ini.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using zelta::teste::AmbienteSessao;
namespace fs = std::filesystem;

namespace {

// A tiny HTTP server on 127.0.0.1 that answers GET requests from a table of paths.
class ServidorHttp {
public:
    explicit ServidorHttp(std::map<std::string, std::string> arquivos) : arquivos_(std::move(arquivos)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
        ::listen(fd_, 4);
        thread_ = std::thread([this] { atender(); });
    }
    ~ServidorHttp() {
        parar_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string site() const { return "http://127.0.0.1:" + std::to_string(porta); }
    int porta = 0;
    std::atomic<int> pedidos{0};

private:
    void atender() {
        while (!parar_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string pedido;
            char buf[1024];
            while (pedido.find("\r\n\r\n") == std::string::npos) {
                ssize_t r = ::recv(c, buf, sizeof buf, 0);
                if (r <= 0) break;
                pedido.append(buf, static_cast<size_t>(r));
            }
            ++pedidos;
            std::istringstream linha(pedido);
            std::string metodo, caminho;
            linha >> metodo >> caminho;
            auto it = arquivos_.find(caminho);
            std::string resposta =
                it == arquivos_.end()
                    ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found")
                    : "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          std::to_string(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second;
            size_t enviado = 0;
            while (enviado < resposta.size()) {
                ssize_t r = ::send(c, resposta.data() + enviado, resposta.size() - enviado, MSG_NOSIGNAL);
                if (r <= 0) break;
                enviado += static_cast<size_t>(r);
            }
            ::close(c);
        }
    }
    std::map<std::string, std::string> arquivos_;
    int fd_ = -1;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

std::string lerBinario(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

constexpr const char* PERGUNTA_SPED = "O banco de dados do SPED não está na versão correta.\r\nDeseja fazer o download agora?";
constexpr const char* SEM_DOWNLOAD =
    "Não foi possível fazer o download da nova versão do Sped.mdb, proceda a atualização através do nosso site!";
constexpr const char* CAMINHO_REMOTO = "/download/zelta11/SPED/Sped.dll";

class InicializacaoTest : public ::testing::Test {
protected:
    InicializacaoTest() {
        amb.criarBanco();
        amb.sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN) VALUES ('11.20', 3)");
        amb.sql("INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, RAZAO_SOCIAL, DESCRICAO, CNPJ, ENDERECO_LOGRADOURO, "
                "ENDERECO_NUMERO, CIDADE, UF, TELEFONE) VALUES (3, 'Comercial Sul Ltda', 'Loja 3', '12345678000195', "
                "'Rua A', '10', 'Porto Alegre', 'RS', '5133334444')");
        amb.db.Fechar();
        amb.criarSped("9.02");
        opcoes.diretorioBase = amb.dir.string();
        opcoes.criarSpedAusente = false;
    }
    // Runs the start-up; answers false when it ended the program.
    bool iniciar() {
        try {
            pIniciarSessao(opcoes);
            return true;
        } catch (const FimDoPrograma&) {
            return false;
        }
    }
    void mudarBanco(const std::string& comando) {
        Camada_BaseDados b;
        ASSERT_TRUE(b.BASE_Definir((amb.dir / "Zelta.db").string(), {}, true));
        ASSERT_TRUE(b.COMANDO_Executar(comando, true));
    }
    AmbienteSessao amb;
    OpcoesInicio opcoes;
};

}  // namespace

TEST_F(InicializacaoTest, TudoCertoMontaASessao) {
    ClassINI::WriteString("Instalacao", "Codigo", "LJ7");
    ClassINI::WriteString("Instalacao", "Estacao", "05");
    ASSERT_TRUE(iniciar());
    EXPECT_TRUE(amb.ui.registros.empty()) << amb.ui.registros[0].texto;
    EXPECT_EQ(sessao().codigoInstalacao, "LJ7");
    EXPECT_EQ(sessao().numeroEstacao, "05");
    EXPECT_EQ(sessao().empresa.nome, "Comercial Sul Ltda");
    EXPECT_EQ(sessao().empresa.cnpj, "12345678000195");
    EXPECT_EQ(sessao().empresa.endereco, "Rua A, 10");
    EXPECT_EQ(sessao().empresa.cidade, "Porto Alegre");
    EXPECT_EQ(sessao().nomeEmpresaExibicao, "Comercial Sul Ltda");
    // The maintenance ran: the SPED registers are there.
    EXPECT_TRUE(banco().Existe_Tabela("Tabela_Sped_Ecf"));

    DadosSobre s = fDadosSobre();
    EXPECT_EQ(s.titulo, "Zelta SPED - Pis/Cofins");
    EXPECT_EQ(s.versao, "11.01.001");
    EXPECT_EQ(s.tipoBanco, "SQLite");
    EXPECT_EQ(s.banco, (amb.dir / "Zelta.db").string());
    EXPECT_EQ(s.tamanhoArquivo, static_cast<long long>(fs::file_size(amb.dir / "Zelta.db")));
    EXPECT_EQ(s.unidade, "03");
    EXPECT_EQ(s.estacao, "05");

    sessao().usuario.codigo = 7;
    pEncerrarSessao();
    EXPECT_EQ(ClassINI::GetString("Operação", "Usuario", ""), "0000000007");
    EXPECT_FALSE(bancoSped().aberto());
}

TEST_F(InicializacaoTest, PrimeiroLoginDesistidoNaoApagaOUltimoUsuario) {
    ClassINI::WriteString("Operação", "Usuario", "0000000004");
    ASSERT_TRUE(iniciar());
    sessao().usuario = Usuario{};
    pEncerrarSessao();
    EXPECT_EQ(ClassINI::GetString("Operação", "Usuario", ""), "0000000004");
    EXPECT_FALSE(bancoSped().aberto());
}

TEST_F(InicializacaoTest, ComUnidadesDeNegocioONomeLevaALoja) {
    mudarBanco("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9025, 0, -1)");
    ASSERT_TRUE(iniciar());
    EXPECT_EQ(sessao().nomeEmpresaExibicao, "Comercial Sul Ltda Loja: 03");
}

TEST_F(InicializacaoTest, BancoAusenteTermina) {
    fs::remove(amb.dir / "Zelta.db");
    EXPECT_FALSE(iniciar());
    EXPECT_TRUE(amb.ui.contem("O programa não encontrou a base de dados"));
}

TEST_F(InicializacaoTest, BancoDeOutraVersaoTermina) {
    mudarBanco("UPDATE TABELA_CONFIG SET VERSAO = '10.05'");
    EXPECT_FALSE(iniciar());
    ASSERT_EQ(amb.ui.registros.size(), 1u);
    EXPECT_EQ(amb.ui.registros[0].texto, "O banco de dados do ZELTA não está na versão 11!");
    EXPECT_EQ(amb.ui.registros[0].icone, Icone::Erro);
    EXPECT_FALSE(banco().aberto());
}

TEST_F(InicializacaoTest, SpedAusenteTermina) {
    fs::remove(amb.dir / "Sped.db");
    EXPECT_FALSE(iniciar());
    ASSERT_EQ(amb.ui.registros.size(), 1u);
    EXPECT_EQ(amb.ui.registros[0].texto, "O programa não encontrou a base de dados: " + (amb.dir / "Sped.db").string());
}

TEST_F(InicializacaoTest, SpedAusenteEhCriadoQuandoPedido) {
    fs::remove(amb.dir / "Sped.db");
    opcoes.criarSpedAusente = true;
    ASSERT_TRUE(iniciar());
    EXPECT_GE(amb.versaoSped(), "9.02");
}

TEST_F(InicializacaoTest, SpedAntigoRespondidoNaoTermina) {
    amb.criarSped("9.01");
    amb.ui.respostas.push_back(Resposta::Nao);
    EXPECT_FALSE(iniciar());
    ASSERT_EQ(amb.ui.registros.size(), 1u);
    EXPECT_EQ(amb.ui.registros[0].texto, PERGUNTA_SPED);
    EXPECT_TRUE(amb.ui.registros[0].pergunta);
}

TEST_F(InicializacaoTest, VersaoComparadaComoTexto) {
    amb.criarSped("10.00");   // older than "9.02" as text
    amb.ui.respostas.push_back(Resposta::Nao);
    EXPECT_FALSE(iniciar());
    EXPECT_TRUE(amb.ui.contem(PERGUNTA_SPED));
}

TEST_F(InicializacaoTest, DownloadSubstituiOSpedEContinua) {
    amb.criarSped("9.03", "novo.db");
    ServidorHttp servidor({{CAMINHO_REMOTO, lerBinario(amb.dir / "novo.db")}});
    ClassINI::WriteString("Download", "Host", servidor.site());
    amb.criarSped("9.01");
    amb.ui.respostas.push_back(Resposta::Sim);
    ASSERT_TRUE(iniciar());
    ASSERT_EQ(amb.ui.registros.size(), 1u);   // only the question
    EXPECT_EQ(servidor.pedidos, 1);
    EXPECT_EQ(amb.versaoSped(), "9.03");
    EXPECT_FALSE(fs::exists(amb.dir / "Sped.dll"));
    EXPECT_TRUE(bancoSped().aberto());
}

TEST_F(InicializacaoTest, DownloadSemArquivoMantemOSpedETermina) {
    ServidorHttp servidor({});
    ClassINI::WriteString("Download", "Host", servidor.site() + "/");
    amb.criarSped("9.01");
    amb.ui.respostas.push_back(Resposta::Sim);
    EXPECT_FALSE(iniciar());
    EXPECT_EQ(servidor.pedidos, 1);
    ASSERT_EQ(amb.ui.registros.size(), 2u);
    EXPECT_EQ(amb.ui.registros[1].texto, SEM_DOWNLOAD);
    EXPECT_EQ(amb.ui.registros[1].icone, Icone::Informacao);
    EXPECT_EQ(amb.versaoSped(), "9.01");
    EXPECT_FALSE(fs::exists(amb.dir / "Sped.dll"));
}

TEST_F(InicializacaoTest, SemHostAvisaETermina) {
    amb.criarSped("9.01");
    amb.ui.respostas.push_back(Resposta::Sim);
    EXPECT_FALSE(iniciar());
    ASSERT_EQ(amb.ui.registros.size(), 3u);
    EXPECT_NE(amb.ui.registros[1].texto.find("Nenhum endereço de download"), std::string::npos);
    EXPECT_EQ(amb.ui.registros[2].texto, SEM_DOWNLOAD);
}

TEST(ConexaoSemSenha, TiraASenha) {
    struct Caso { const char* entrada; const char* esperado; };
    const Caso casos[] = {
        {"postgresql://zelta:s3gr3d0@127.0.0.1:5432/zelta", "postgresql://zelta@127.0.0.1:5432/zelta"},
        {"postgresql://zelta@127.0.0.1/zelta?password=abc&sslmode=disable",
         "postgresql://zelta@127.0.0.1/zelta?&sslmode=disable"},
        {"host=127.0.0.1 dbname=zelta password='a b' user=z", "host=127.0.0.1 dbname=zelta user=z"},
        {"/srv/zelta/Zelta.db", "/srv/zelta/Zelta.db"},
        {"host=h dbname=z password = 'it\\'s' user=u", "host=h dbname=z user=u"},
        {"postgresql://u@h/db?sslpassword=x", "postgresql://u@h/db?sslpassword=x"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ConexaoSemSenha(c.entrada), c.esperado) << c.entrada;
}

TEST(LocalBancoNegocio, OpcaoVariavelIniEArquivoPadrao) {
    AmbienteSessao amb;
    unsetenv("ZELTA_BANCO");
    EXPECT_EQ(LocalBancoNegocio(), (amb.dir / "Zelta.db").string());
    ClassINI::WriteString("Banco", "Conexao", "host=ini dbname=z");
    EXPECT_EQ(LocalBancoNegocio(), "host=ini dbname=z");
    setenv("ZELTA_BANCO", "postgresql://env/z", 1);
    EXPECT_EQ(LocalBancoNegocio(), "postgresql://env/z");
    EXPECT_EQ(LocalBancoNegocio("/outro/Zelta.db"), "/outro/Zelta.db");
    unsetenv("ZELTA_BANCO");
    EXPECT_TRUE(EhConexaoServidor("postgresql://env/z"));
    EXPECT_TRUE(EhConexaoServidor("host=ini dbname=z"));
    EXPECT_FALSE(EhConexaoServidor("/outro/Zelta.db"));
}

TEST(InicializacaoServidor, AbreOServidorESobreNaoMostraASenha) {
    AmbienteSessao amb(teste::Motor::PostgreSQL);
    if (!amb.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
    amb.criarBanco();
    amb.sql("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN) VALUES ('11.20', 3)");
    amb.sql("INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, RAZAO_SOCIAL) VALUES (3, 'Servidor Ltda')");
    amb.db.Fechar();
    amb.criarSped("9.02");

    OpcoesInicio o;
    o.diretorioBase = amb.dir.string();
    o.banco = amb.local();
    o.criarSpedAusente = false;
    try {
        pIniciarSessao(o);
    } catch (const FimDoPrograma&) {
        FAIL() << (amb.ui.registros.empty() ? std::string() : amb.ui.registros.back().texto);
    }
    EXPECT_TRUE(amb.ui.registros.empty());
    EXPECT_EQ(banco().TipoBancoDados, TipoBanco::PostgreSQL);
    EXPECT_EQ(sessao().empresa.nome, "Servidor Ltda");

    DadosSobre s = fDadosSobre();
    EXPECT_EQ(s.tipoBanco, "PostgreSQL");
    EXPECT_EQ(s.tamanhoArquivo, -1);
    EXPECT_EQ(s.unidade, "03");
    const std::string uri = teste::servidorPg();
    const size_t doisPontos = uri.find(':', uri.find("://") + 3), arroba = uri.find('@');
    if (doisPontos < arroba && arroba != std::string::npos) {
        const std::string senha = uri.substr(doisPontos + 1, arroba - doisPontos - 1);
        EXPECT_EQ(s.banco.find(senha), std::string::npos) << s.banco;
        // The password in the connection text is a registered secret: the log never gets it.
        EXPECT_EQ(removerSegredos("conexão " + senha).find(senha), std::string::npos);
    }
}
