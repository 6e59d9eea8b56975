// Failures: the numbers each engine's errors become, the messages the person sees, the
// "caller handles errors" mode, busy databases with Retry/Cancel, and the fatal cases.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include "base/sessao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"
#include "db/backend.h"
#include "support/banco_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

std::string lerLog(const std::string& pasta) {
    std::ifstream f(pasta + "/LOGs/Log_Err.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The scripted UI, with something to do when the person is asked.
class UiComAcao : public InteracaoRoteirizada {
public:
    std::function<Resposta()> aoPerguntar;
    Resposta pergunta(const std::string& texto, Botoes b, Resposta padrao, Icone icone, const std::string& titulo) override {
        InteracaoRoteirizada::pergunta(texto, b, padrao, icone, titulo);
        return aoPerguntar ? aoPerguntar() : padrao;
    }
};

class Ambiente : public testing::Test {
protected:
    void SetUp() override {
        base = std::make_unique<BaseVazia>(Motor::SQLite);
        definirDiretorioBase(base->pasta());
        definirUi(&ui);
        definirTratadorFim([](int codigo) { throw FimDoPrograma{codigo}; });
    }
    void TearDown() override {
        definirUi(nullptr);
        definirTratadorFim(nullptr);
    }
    std::unique_ptr<BaseVazia> base;
    UiComAcao ui;
};

TEST(MapeamentoErros, NumerosDosMotores) {
    struct Caso { const char* sqlstate; const char* sql; int numero; };
    const Caso pg[] = {
        {"23505", "", 3022},  {"55P03", "", 3008},  {"40001", "", 3197},  {"40P01", "", 1205},
        {"28P01", "", 3031},  {"3D000", "", 3024},  {"42601", "", 3075},  {"42P01", "", 3075},
        {"42703", "", 3075},  {"42P07", "CREATE TABLE T (A INT)", 3010}, {"42P07", " create unique index I on T (A)", 3375},
        {"42701", "", 3380},  {"08006", "", 10054}, {"57P01", "", 10054}, {"57014", "", 3146},
        {"22012", "", 11},    {"99999", "", 3146},
    };
    for (const auto& c : pg) EXPECT_EQ(erroDoPostgres(c.sqlstate, "m", false, c.sql).numero, c.numero) << c.sqlstate;
    EXPECT_EQ(erroDoPostgres("", "server closed the connection unexpectedly", true).numero, 10054);

    struct CasoS { int codigo; const char* msg; int numero; };
    const CasoS sq[] = {
        {SQLITE_BUSY, "database is locked", 3008},
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: T.A", 3022},
        {SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: T.A", 3022},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: T.A", 3314},
        {SQLITE_NOTADB, "file is not a database", 3049},
        {SQLITE_ERROR, "table T already exists", 3010},
        {SQLITE_ERROR, "index I already exists", 3375},
        {SQLITE_ERROR, "duplicate column name: A", 3380},
        {SQLITE_ERROR, "no such table: T", 3075},
        {SQLITE_ERROR, "near \"FORM\": syntax error", 3075},
        {SQLITE_READONLY, "attempt to write a readonly database", 3051},
    };
    for (const auto& c : sq) EXPECT_EQ(erroDoSqlite(c.codigo, c.msg).numero, c.numero) << c.msg;

    EXPECT_EQ(erroDeConexaoPostgres("FATAL:  password authentication failed for user \"x\"", false).numero, 3031);
    EXPECT_EQ(erroDeConexaoPostgres("fe_sendauth: no password supplied", true).numero, 3031);
    EXPECT_EQ(erroDeConexaoPostgres("FATAL:  database \"x\" does not exist", false).numero, 3024);
    EXPECT_EQ(erroDeConexaoPostgres("connection refused", false).numero, 3151);
}

TEST_F(Ambiente, ArquivoAusenteEncerraComMensagem) {
    Camada_BaseDados db;
    std::string caminho = base->pasta() + "/NaoHa.db";
    EXPECT_THROW(db.BASE_Definir(caminho), FimDoPrograma);
    EXPECT_EQ(db.ErroNumero, erro::ARQUIVO_NAO_ENCONTRADO);
    EXPECT_FALSE(db.aberto());
    EXPECT_FALSE(std::filesystem::exists(caminho));
    ASSERT_EQ(ui.registros.size(), 1u);
    const std::string& t = ui.registros[0].texto;
    EXPECT_EQ(t.rfind("Ocorreu o erro 3024 na base de dados (SQLite). ", 0), 0u) << t;
    EXPECT_NE(t.find("\r\n\r\nO programa não encontrou a base de dados. Para instalá-la use o CD original do Zelta. "
                     "Erro na linha: 4\r\n(Base de dados = " + caminho + ")\r\n\r\n(Camada_BaseDados.BASE_Definir)"),
              std::string::npos)
        << t;
    EXPECT_EQ(ui.registros[0].icone, Icone::Erro);
}

TEST_F(Ambiente, ArquivoAusenteComChamadorTratandoNaoMostraNada) {
    Camada_BaseDados db;
    try {
        db.BASE_Definir(base->pasta() + "/NaoHa.db", {}, true);
        FAIL() << "devia lançar";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.numero, erro::ARQUIVO_NAO_ENCONTRADO);
    }
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_EQ(db.ErroNumero, erro::ARQUIVO_NAO_ENCONTRADO);
}

TEST_F(Ambiente, ArquivoQueNaoEhBasePrecisaReparo) {
    std::ofstream(base->local()) << "isto não é uma base de dados, é só um texto qualquer com algum tamanho.";
    Camada_BaseDados db;
    EXPECT_THROW(db.BASE_Definir(base->local()), FimDoPrograma);
    EXPECT_EQ(db.ErroNumero, erro::BASE_CORROMPIDA);
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_NE(ui.registros[0].texto.find("A Base de dados precisa ser reparada. Erro na linha: 4"), std::string::npos);
}

TEST_F(Ambiente, ConsultaInvalidaComEsemChamadorTratando) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(base->local(), {}, false, true));
    const std::string sql = "SELECT NADA FROM TABELA_INEXISTENTE";
    try {
        db.CONSULTA_Carregar(sql, true);
        FAIL() << "devia lançar";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.numero, erro::SQL_INVALIDO);
        db.Erro_Carregar(e);
    }
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_EQ(db.ErroNumero, erro::SQL_INVALIDO);

    EXPECT_EQ(db.CONSULTA_Carregar(sql), nullptr);
    EXPECT_EQ(db.ErroNumero, erro::SQL_INVALIDO);
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_NE(ui.registros[0].texto.find("\r\n\r\nA movimentação não foi efetuada. Você deve refazer a operação.\r\n"
                                         "(Camada_BaseDados.CONSULTA_Carregar)"),
              std::string::npos);
    EXPECT_EQ(db.ErroDescricao, ui.registros[0].texto);
    // The statement goes to the log with the report.
    EXPECT_NE(lerLog(base->pasta()).find("(Camada_BaseDados.CONSULTA_Carregar) SQL = " + sql), std::string::npos);

    // The next operation starts clean.
    ASSERT_NE(db.CONSULTA_Carregar("SELECT 1 AS UM"), nullptr);
    EXPECT_EQ(db.ErroNumero, 0);
    EXPECT_EQ(db.ErroDescricao, "");
}

TEST_F(Ambiente, SqliteOcupadoRepeteOuCancela) {
    Camada_BaseDados a, b;
    a.EsperaOcupadoMs = b.EsperaOcupadoMs = 50;
    ASSERT_TRUE(a.BASE_Definir(base->local(), {}, false, true));
    ASSERT_TRUE(a.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER)"));
    ASSERT_TRUE(b.BASE_Definir(base->local()));
    ASSERT_TRUE(a.IniciarTransacao());
    ASSERT_TRUE(a.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));

    // Cancel: the failure stands.
    EXPECT_FALSE(b.COMANDO_Executar("INSERT INTO TABELA_T VALUES (2)"));
    EXPECT_EQ(b.ErroNumero, erro::OCUPADO);
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_EQ(ui.registros[0].texto.rfind("A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n"
                                          "Ocorreu o erro 3008 na base de dados (SQLite).", 0),
              0u);
    EXPECT_TRUE(ui.registros[0].pergunta);
    EXPECT_EQ(ui.registros[0].icone, Icone::Aviso);

    // Retry after the other workstation let go: the statement runs.
    ui.aoPerguntar = [&] {
        a.ConfirmarTransacao();
        return Resposta::Repetir;
    };
    EXPECT_TRUE(b.COMANDO_Executar("INSERT INTO TABELA_T VALUES (2)"));
    EXPECT_EQ(b.ErroNumero, 0);
    EXPECT_EQ(b.RegistrosAfetados, 1);
    EXPECT_EQ(ui.registros.size(), 2u);
    auto rs = b.CONSULTA_Carregar("SELECT COUNT(*) AS N FROM TABELA_T");
    EXPECT_EQ((*rs)["N"].inteiro(), 2);
}

TEST_F(Ambiente, ChaveDuplicadaNoLogComOComando) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(base->local(), {}, false, true));
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    EXPECT_FALSE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    EXPECT_EQ(db.ErroNumero, erro::CHAVE_DUPLICADA);
    EXPECT_EQ(db.Func_Get_Error_DAO(), "");
    EXPECT_NE(lerLog(base->pasta()).find("SQL = INSERT INTO TABELA_T VALUES (1)"), std::string::npos);
}

// ---- PostgreSQL

class ErrosPg : public Ambiente {
protected:
    void SetUp() override {
        if (servidorPg().empty()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        Ambiente::SetUp();
        pg = std::make_unique<BaseVazia>(Motor::PostgreSQL);
        ASSERT_TRUE(pg->disponivel());
    }
    std::unique_ptr<BaseVazia> pg;
};

TEST_F(ErrosPg, SenhaErradaDizQueOServidorRecusouEEncerra) {
    Camada_BaseDados db;
    const std::string senha = "senha-errada-123";
    EXPECT_THROW(db.BASE_Definir(pg->local(), senha), FimDoPrograma);
    EXPECT_EQ(db.ErroNumero, erro::SENHA_INVALIDA);
    ASSERT_EQ(ui.registros.size(), 1u);
    // The server refused the login: nothing to do with the version of the database.
    EXPECT_TRUE(ui.registros[0].texto.starts_with("O servidor PostgreSQL recusou o usuário ou a senha ("))
        << ui.registros[0].texto;
    EXPECT_EQ(ui.registros[0].texto.find("versão 9"), std::string::npos);
    EXPECT_EQ(ui.registros[0].texto.find(senha), std::string::npos);
    EXPECT_EQ(ui.registros[0].icone, Icone::Erro);
    EXPECT_NE(lerLog(base->pasta()).find("recusou o usuário ou a senha"), std::string::npos);
    // The password never reaches the log.
    Sub_MsgErr_GravaLog("Ocorreu o erro 1 - conexão com " + senha, "Teste.Senha");
    EXPECT_EQ(lerLog(base->pasta()).find(senha), std::string::npos);

    ui.registros.clear();
    try {
        db.BASE_Definir(pg->local(), senha, true);
        FAIL() << "devia lançar";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.numero, erro::SENHA_INVALIDA);
    }
    EXPECT_TRUE(ui.registros.empty());
}

TEST_F(ErrosPg, LocalGuardadoSemSenha) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    EXPECT_EQ(db.TipoBancoDados, TipoBanco::PostgreSQL);
    std::string senha;
    conexaoSemSenha(servidorPg(), &senha);
    if (!senha.empty()) {
        EXPECT_EQ(db.BancoDados_Local.find(":" + senha + "@"), std::string::npos);
    }
}

TEST_F(ErrosPg, ChaveDuplicadaComCamposDoServidor) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    EXPECT_FALSE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    EXPECT_EQ(db.ErroNumero, erro::CHAVE_DUPLICADA);
    EXPECT_EQ(db.Func_Get_Error_DAO().rfind("\r\n(23505-", 0), 0u) << db.Func_Get_Error_DAO();
    ASSERT_EQ(ui.registros.size(), 1u);
    const std::string& t = ui.registros[0].texto;
    EXPECT_EQ(t.rfind("Ocorreu o erro 3022 na base de dados (PostgreSQL). ", 0), 0u);
    // The command's report carries the server's error fields as its detail.
    EXPECT_NE(t.find("\r\n\r\n\r\n(23505-"), std::string::npos) << t;
    // And the program's error report ends with them.
    definirBanco(&db);
    Sub_MsgErr_GravaLog(db.ErroNumero, "x", "Teste.Rotina");
    definirBanco(nullptr);
    EXPECT_NE(ui.registros.back().texto.find("(23505-"), std::string::npos);
}

TEST_F(ErrosPg, OcupadoRepeteDepoisQueOutroLibera) {
    Camada_BaseDados a, b;
    a.EsperaOcupadoMs = b.EsperaOcupadoMs = 100;
    ASSERT_TRUE(a.BASE_Definir(pg->local(), {}, true));
    ASSERT_TRUE(b.BASE_Definir(pg->local(), {}, true));
    ASSERT_TRUE(a.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER PRIMARY KEY, B INTEGER)"));
    ASSERT_TRUE(a.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1, 0)"));
    ASSERT_TRUE(a.IniciarTransacao());
    ASSERT_TRUE(a.COMANDO_Executar("UPDATE TABELA_T SET B = 1 WHERE A = 1"));
    int perguntas = 0;
    ui.aoPerguntar = [&] {
        if (++perguntas == 2) a.ConfirmarTransacao();
        return Resposta::Repetir;
    };
    EXPECT_TRUE(b.COMANDO_Executar("UPDATE TABELA_T SET B = B + 10 WHERE A = 1"));
    EXPECT_EQ(perguntas, 2);
    EXPECT_NE(ui.registros[0].texto.find("ocupada!\r\n\r\nOcorreu o erro 3008 na base de dados (PostgreSQL)."),
              std::string::npos);
    auto rs = b.CONSULTA_Carregar("SELECT B FROM TABELA_T");
    EXPECT_EQ((*rs)["B"].inteiro(), 11);
}

TEST_F(ErrosPg, ConexaoPerdidaEncerraOPrograma) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    auto rs = db.CONSULTA_Carregar("SELECT pg_backend_pid() AS PID");
    ASSERT_NE(rs, nullptr);
    PGconn* admin = PQconnectdb(servidorPg().c_str());
    std::string sql = "SELECT pg_terminate_backend(" + (*rs)["PID"].texto() + ")";
    PQclear(PQexec(admin, sql.c_str()));
    PQfinish(admin);
    EXPECT_THROW(db.COMANDO_Executar("SELECT 1"), FimDoPrograma);
    EXPECT_EQ(db.ErroNumero, erro::CONEXAO_PERDIDA);
    ASSERT_FALSE(ui.registros.empty());
    const auto& r = ui.registros.back();
    EXPECT_EQ(r.titulo, "A T E N Ç Ã O");
    EXPECT_NE(r.texto.find("Não foi possível se conectar ao PostgreSQL."), std::string::npos) << r.texto;
    EXPECT_TRUE(TerminaCom(r.texto, "\r\n\r\nO programa será encerrado!")) << r.texto;
}

TEST_F(ErrosPg, ConfirmarTransacaoComFalhaDesfazTudo) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db.IniciarTransacao());
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    EXPECT_FALSE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1)"));
    ui.registros.clear();
    EXPECT_FALSE(db.ConfirmarTransacao());
    EXPECT_FALSE(db.EmTransacao);
    EXPECT_NE(db.ErroNumero, 0);
    EXPECT_EQ(ui.registros.size(), 1u);
    auto rs = db.CONSULTA_Carregar("SELECT COUNT(*) AS N FROM TABELA_T");
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ((*rs)["N"].inteiro(), 0);
}

TEST_F(ErrosPg, LeitorComFalhaNaoDerrubaOsOutros) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_T (A INTEGER)"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_T VALUES (1), (2)"));
    auto bom = db.CONSULTA_Abrir("SELECT A FROM TABELA_T ORDER BY A");
    ASSERT_NE(bom, nullptr);
    ASSERT_TRUE(bom->proximo());
    EXPECT_EQ(db.CONSULTA_Abrir("SELECT NADA FROM TABELA_T"), nullptr);
    EXPECT_EQ(db.ErroNumero, erro::SQL_INVALIDO);
    ASSERT_TRUE(bom->proximo());
    EXPECT_EQ((*bom)["A"].inteiro(), 2);
    EXPECT_FALSE(bom->proximo());
    EXPECT_FALSE(bom->falhou());
}

TEST_F(ErrosPg, InsercaoComChaveExplicitaAvancaANumeracao) {
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pg->local(), {}, true));
    db.Est_Tabela_Criar("TABELA_T", "Codigo COUNTER,Nome Text(10)");
    ASSERT_TRUE(db.ESTRUTURA_Executar());
    db.EDITAR_CampoValor("Codigo", "5", CAMPO_NUMERO);
    db.EDITAR_CampoValor("Nome", "cinco", CAMPO_TEXTO);
    ASSERT_TRUE(db.EDITAR_Executar_INSERT("TABELA_T"));
    db.EDITAR_CampoValor("Nome", "seguinte", CAMPO_TEXTO);
    ASSERT_TRUE(db.EDITAR_Executar_INSERT("TABELA_T")) << db.ErroDescricao;
    auto rs = db.CONSULTA_Carregar("SELECT Codigo FROM TABELA_T WHERE Nome = 'seguinte'");
    EXPECT_EQ((*rs)["codigo"].inteiro(), 6);
}

}  // namespace
