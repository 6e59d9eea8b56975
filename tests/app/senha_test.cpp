#include <gtest/gtest.h>

#include "app/senha.h"
#include "base/texto.h"
#include "db/permissoes.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using zelta::teste::AmbienteSessao;

TEST(EmbaralharSenha, ReversivelEDependenteDaPosicao) {
    const std::string casos[] = {"segredo", "ABC123", "o'k", "çãoÉ", "  x y ", "~}|{", "-", ""};
    for (const std::string& s : casos) {
        std::string e = EmbaralharSenha(s);
        EXPECT_EQ(DesembaralharSenha(e), Maiusculas(s)) << s;
        EXPECT_EQ(TamanhoUtf8(e), TamanhoUtf8(s)) << s;
        if (!s.empty()) {
            EXPECT_NE(e, Maiusculas(s)) << s;
        }
    }
    EXPECT_EQ(EmbaralharSenha("segredo"), EmbaralharSenha("SEGREDO"));
    std::string aa = EmbaralharSenha("AA");
    EXPECT_NE(aa[0], aa[1]);
}

TEST(EmbaralharSenha, NuncaProduzBrancoQueUmArmazenamentoCortaria) {
    // Every printable character at an odd and at an even position.
    for (int c = 0x21; c <= 0x7E; ++c) {
        std::string s(2, static_cast<char>(c));
        std::string e = EmbaralharSenha(s);
        EXPECT_EQ(e.find(' '), std::string::npos) << static_cast<char>(c);
    }
}

namespace {

class LoginTest : public ::testing::TestWithParam<teste::Motor> {
protected:
    void SetUp() override {
        ambiente = std::make_unique<AmbienteSessao>(GetParam());
        if (!ambiente->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        AmbienteSessao& a = *ambiente;
        a.criarBanco({"TABELA_FUN", "TABELA_HABILITA"});
        funcionario(1, "Gerente", "segredo", "", true, false, 4);
        // The password of employee 2 is split between SENHA and SENHA_AUXILIAR.
        std::string inteira = EmbaralharSenha("abcdef");
        a.sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, SENHA_AUXILIAR, GERENTE, ADMINISTRATIVO) VALUES (2, "
              "'Adm', " + a.db.Con_Texto(inteira.substr(0, 3)) + ", " + a.db.Con_Texto(inteira.substr(3)) + ", 0, -1)");
        funcionario(3, "Vendedor", "segredo", "", false, false, 0);
        funcionario(4, "Sem linha", "o'k", "", true, false, 0);
        permitir(1, true);
        permitir(2, true);
        permitir(3, true);
    }
    AmbienteSessao& amb() { return *ambiente; }
    void funcionario(long codigo, const std::string& nome, const std::string& senha, const std::string& aux,
                     bool gerente, bool adm, int tema) {
        amb().sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, SENHA_AUXILIAR, GERENTE, ADMINISTRATIVO, TemaZelta) "
                  "VALUES (" + std::to_string(codigo) + ", " + amb().db.Con_Texto(nome) + ", " +
                  amb().db.Con_Texto(EmbaralharSenha(senha)) + ", " + amb().db.Con_Texto(aux) + ", " +
                  (gerente ? "-1" : "0") + ", " + (adm ? "-1" : "0") + ", " + std::to_string(tema) + ")");
    }
    void permitir(long codigo, bool sim) {
        amb().sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9999003, " +
                  std::to_string(codigo) + ", " + (sim ? "-1" : "0") + ")");
    }
    ResultadoLogin validar(long codigo, const std::string& senha) {
        ClassPermissoes p(&amb().db);
        return ValidarSenhaFuncionario(codigo, senha, amb().db, p).resultado;
    }
    std::unique_ptr<AmbienteSessao> ambiente;
};

}  // namespace

TEST_P(LoginTest, Casos) {
    struct Caso { long codigo; const char* senha; ResultadoLogin esperado; };
    const Caso casos[] = {
        {1, "segredo", ResultadoLogin::Aceito},
        {1, "SeGrEdO", ResultadoLogin::Aceito},          // compared upper-cased
        {1, "segredo-", ResultadoLogin::Aceito},         // a trailing "-" is dropped once
        {1, "segredo--", ResultadoLogin::SenhaInvalida},
        {1, "errada", ResultadoLogin::SenhaInvalida},
        {2, "ABCDEF", ResultadoLogin::Aceito},           // SENHA followed by SENHA_AUXILIAR
        {2, "ABC", ResultadoLogin::Aceito},              // SENHA alone is accepted too
        {2, "ABCDE", ResultadoLogin::SenhaInvalida},
        {3, "segredo", ResultadoLogin::SenhaInvalida},   // neither manager nor administrative
        {1, "", ResultadoLogin::SemSenha},
        {0, "segredo", ResultadoLogin::SemUsuario},
        {1, "' OR '1'='1", ResultadoLogin::SenhaInvalida},
    };
    for (const Caso& c : casos) EXPECT_EQ(validar(c.codigo, c.senha), c.esperado) << c.codigo << " " << c.senha;
}

TEST_P(LoginTest, GerenteSemLinhaDePermissaoEhRecusadoEALinhaFicaFalsa) {
    EXPECT_EQ(validar(4, "o'k"), ResultadoLogin::SemPermissao);
    EXPECT_EQ(amb().numero("SELECT COUNT(*) FROM TABELA_HABILITA WHERE CODIGO = 9999003 AND FUNCIONARIO = 4"), 1);
    EXPECT_EQ(amb().numero("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9999003 AND FUNCIONARIO = 4"), 0);
}

TEST_P(LoginTest, LoginDaTelaMostraAsMensagensEDefineOUsuario) {
    EXPECT_EQ(EfetuarLoginSenha(1, "errada"), ResultadoLogin::SenhaInvalida);
    EXPECT_EQ(EfetuarLoginSenha(4, "o'k"), ResultadoLogin::SemPermissao);
    EXPECT_EQ(EfetuarLoginSenha(0, "x"), ResultadoLogin::SemUsuario);
    EXPECT_EQ(EfetuarLoginSenha(1, ""), ResultadoLogin::SemSenha);
    ASSERT_EQ(amb().ui.registros.size(), 4u);
    EXPECT_EQ(amb().ui.registros[0].texto, "Senha Inválida");
    EXPECT_EQ(amb().ui.registros[0].icone, Icone::Erro);
    EXPECT_EQ(amb().ui.registros[1].texto, "Você não tem permissão para acessar esta customização.");
    EXPECT_EQ(amb().ui.registros[2].texto, "Selecione o Funcionário!");
    EXPECT_EQ(amb().ui.registros[2].icone, Icone::Aviso);
    EXPECT_EQ(amb().ui.registros[3].texto, "Informe a Senha!");
    EXPECT_EQ(sessao().usuario.codigo, 0);

    EXPECT_EQ(EfetuarLoginSenha(1, "segredo-"), ResultadoLogin::Aceito);
    EXPECT_EQ(sessao().usuario.codigo, 1);
    EXPECT_EQ(sessao().usuario.nome, "Gerente");
    EXPECT_EQ(sessao().usuario.tema, 4);
    EXPECT_EQ(amb().ui.registros.size(), 4u);
}

ZELTA_MOTORES(LoginTest);
