#include <gtest/gtest.h>

#include "app/permissoes.h"
#include "app/senha.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using zelta::teste::AmbienteSessao;

namespace {

class PermissoesTest : public ::testing::Test {
protected:
    PermissoesTest() : amb("permissoes") { amb.criarBanco({"TABELA_HABILITA", "TABELA_FUN"}); }
    std::string habilitado(long codigo, long funcionario) {
        return amb.valor("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = " + std::to_string(codigo) +
                         " AND FUNCIONARIO = " + std::to_string(funcionario));
    }
    int linhas() { return std::stoi(amb.valor("SELECT COUNT(*) FROM TABELA_HABILITA")); }
    AmbienteSessao amb;
};

}  // namespace

TEST_F(PermissoesTest, LinhaAusenteEhCriadaComOPadrao) {
    ClassPermissoes p(&amb.db);
    EXPECT_FALSE(p.Permissoes(9999003, 5, false, false));
    EXPECT_EQ(habilitado(9999003, 5), "0");
    EXPECT_TRUE(p.Permissoes(9103, 0, false, true));
    EXPECT_EQ(habilitado(9103, 0), "-1");
    // Asked again: answered from the row, no second insert.
    EXPECT_TRUE(p.Permissoes(9103, 0, false, false));
    EXPECT_EQ(linhas(), 2);
}

TEST_F(PermissoesTest, MestreSempreTemPermissaoSemTocarNaTabela) {
    ClassPermissoes p(&amb.db);
    EXPECT_TRUE(p.Permissoes(9999003, -1, false, false));
    EXPECT_TRUE(p.Permissoes(9999003, -1, true, false));
    EXPECT_EQ(linhas(), 0);
}

TEST_F(PermissoesTest, EscritaAtualizaSoQuandoMuda) {
    amb.sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9999003, 7, 0)");
    ClassPermissoes p(&amb.db);
    EXPECT_FALSE(p.Permissoes(9999003, 7, false, true));
    EXPECT_TRUE(p.Permissoes(9999003, 7, true, true));
    EXPECT_EQ(habilitado(9999003, 7), "-1");
    EXPECT_TRUE(p.Permissoes(9999003, 7, false, false));

    // The copy in memory decides whether a write changes anything: a value changed behind
    // the store's back is not overwritten by a write of the value the store already holds.
    amb.sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 7");
    EXPECT_TRUE(p.Permissoes(9999003, 7, true, true));
    EXPECT_EQ(habilitado(9999003, 7), "0");
    EXPECT_EQ(linhas(), 1);
}

TEST_F(PermissoesTest, OutroFuncionarioRecarregaAsLinhas) {
    amb.sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9025, 0, -1)");
    amb.sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9025, 3, 0)");
    ClassPermissoes p(&amb.db);
    EXPECT_TRUE(p.Permissoes(9025, 0, false, false));
    amb.sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 0");
    EXPECT_TRUE(p.Permissoes(9025, 0, false, false));    // the same employee: the copy in memory
    EXPECT_FALSE(p.Permissoes(9025, 3, false, true));
    EXPECT_FALSE(p.Permissoes(9025, 0, false, true));    // reloaded
}

TEST_F(PermissoesTest, AcessoGlobalUsaOBancoDaSessao) {
    EXPECT_TRUE(fPermissao(9999003, 2, false, true));
    EXPECT_EQ(habilitado(9999003, 2), "-1");
}
