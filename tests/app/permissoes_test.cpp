#include <gtest/gtest.h>

#include "app/senha.h"
#include "db/permissoes.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using zelta::teste::AmbienteSessao;

namespace {

class PermissoesTest : public ::testing::TestWithParam<teste::Motor> {
protected:
    void SetUp() override {
        ambiente = std::make_unique<AmbienteSessao>(GetParam());
        if (!ambiente->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        ambiente->criarBanco({"TABELA_HABILITA", "TABELA_FUN"});
    }
    // HABILITADO of the row, 1 when there is no row.
    int habilitado(long codigo, long funcionario) {
        auto rs = amb().db.CONSULTA_Carregar("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = " +
                                             std::to_string(codigo) + " AND FUNCIONARIO = " + std::to_string(funcionario));
        return rs && !rs->vazio() ? static_cast<int>(rs->linha(0)[0].inteiro()) : 1;
    }
    int linhas() { return static_cast<int>(amb().numero("SELECT COUNT(*) FROM TABELA_HABILITA")); }
    AmbienteSessao& amb() { return *ambiente; }
    std::unique_ptr<AmbienteSessao> ambiente;
};

}  // namespace

TEST_P(PermissoesTest, LinhaAusenteEhCriadaComOPadrao) {
    ClassPermissoes p(&amb().db);
    EXPECT_FALSE(p.Permissoes(9999003, 5, false, false));
    EXPECT_EQ(habilitado(9999003, 5), 0);
    EXPECT_TRUE(p.Permissoes(9103, 0, false, true));
    EXPECT_EQ(habilitado(9103, 0), -1);
    // Asked again: answered from the row, no second insert.
    EXPECT_TRUE(p.Permissoes(9103, 0, false, false));
    EXPECT_EQ(linhas(), 2);
}

TEST_P(PermissoesTest, MestreSempreTemPermissaoSemTocarNaTabela) {
    ClassPermissoes p(&amb().db);
    EXPECT_TRUE(p.Permissoes(9999003, -1, false, false));
    EXPECT_TRUE(p.Permissoes(9999003, -1, true, false));
    EXPECT_EQ(linhas(), 0);
}

TEST_P(PermissoesTest, EscritaAtualizaSoQuandoMuda) {
    amb().sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9999003, 7, 0)");
    ClassPermissoes p(&amb().db);
    EXPECT_FALSE(p.Permissoes(9999003, 7, false, true));
    EXPECT_TRUE(p.Permissoes(9999003, 7, true, true));
    EXPECT_EQ(habilitado(9999003, 7), -1);
    EXPECT_TRUE(p.Permissoes(9999003, 7, false, false));

    // The copy in memory decides whether a write changes anything: a value changed behind
    // the store's back is not overwritten by a write of the value the store already holds.
    amb().sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 7");
    EXPECT_TRUE(p.Permissoes(9999003, 7, true, true));
    EXPECT_EQ(habilitado(9999003, 7), 0);
    EXPECT_EQ(linhas(), 1);
}

TEST_P(PermissoesTest, OutroFuncionarioRecarregaAsLinhas) {
    amb().sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9025, 0, -1)");
    amb().sql("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9025, 3, 0)");
    ClassPermissoes p(&amb().db);
    EXPECT_TRUE(p.Permissoes(9025, 0, false, false));
    amb().sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 0");
    EXPECT_TRUE(p.Permissoes(9025, 0, false, false));    // the same employee: the copy in memory
    EXPECT_FALSE(p.Permissoes(9025, 3, false, true));
    EXPECT_FALSE(p.Permissoes(9025, 0, false, true));    // reloaded
}

TEST_P(PermissoesTest, AcessoGlobalUsaOBancoDaSessao) {
    EXPECT_TRUE(fPermissao(9999003, 2, false, true));
    EXPECT_EQ(habilitado(9999003, 2), -1);
}

ZELTA_MOTORES(PermissoesTest);
