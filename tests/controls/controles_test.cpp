// The shared selection rules: the unit selector's marking, its permission-limited list on both
// engines, the quick dates, the product filter's supplier entries and the quote check.
#include <gtest/gtest.h>

#include "controls/selecao_produto.h"
#include "controls/selecao_unidades_un.h"
#include "db/permissoes.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

ComboCheckUN duasUnidades(bool semTodas = false) {
    ComboCheckUN c;
    c.definirUnidades({{1, "MATRIZ"}, {2, "FILIAL"}}, semTodas, false, 1, -1);
    return c;
}

TEST(ComboCheckUNMarcacao, DuasUnidadesETodas) {
    ComboCheckUN c = duasUnidades();
    // Initially everything (the default unit is "all").
    EXPECT_EQ(c.Text(), " Todas ");
    EXPECT_EQ(c.UNsMarcadas(), "1,2");
    EXPECT_TRUE(c.TodasMarcadas());
    EXPECT_EQ(c.value(), -1);
    EXPECT_TRUE(c.entradas()[0].marcada);

    // Unticking unit 1 leaves unit 2 and unticks "(Todas)".
    c.Marcar(1, false);
    EXPECT_EQ(c.UNsMarcadas(), "2");
    EXPECT_EQ(c.Text(), " 2 - FILIAL");
    EXPECT_FALSE(c.entradas()[0].marcada);
    // With two units, ticking one unticks the other.
    c.Marcar(1, true);
    EXPECT_EQ(c.UNsMarcadas(), "1");
    EXPECT_EQ(c.QuantasMarcadas(), 1);
    EXPECT_EQ(c.value(), 1);
    // The last marked unit cannot be unticked.
    c.Marcar(1, false);
    EXPECT_EQ(c.UNsMarcadas(), "1");
    // "(Todas)" ticks both.
    c.Marcar(0, true);
    EXPECT_EQ(c.UNsMarcadas(), "1,2");
    EXPECT_EQ(c.Text(), " Todas ");
    // Unticking "(Todas)" would leave nothing: it stays.
    c.Marcar(0, false);
    EXPECT_EQ(c.UNsMarcadas(), "1,2");
}

TEST(ComboCheckUNMarcacao, MarcacaoInicialEDefinicao) {
    struct Caso { bool multipla, semTodas, propria; long minhaUN, padrao; const char* marcadas; } casos[] = {
        {true, false, false, 2, -1, "1,2,3"},   // default "all"
        {true, true, false, 2, -1, "1"},        // without "all": the first unit
        {true, false, false, 2, 3, "3"},        // the default unit
        {true, false, true, 2, 3, "2"},         // the own unit wins
        {false, false, false, 2, -1, "2"},      // a plain list takes the own unit
        {true, false, false, 2, 9, "1,2,3"},    // a default unit that is not listed
    };
    for (const auto& k : casos) {
        ComboCheckUN c;
        c.MultiplaSelecao = k.multipla;
        c.definirUnidades({{1, "A"}, {2, "B"}, {3, "C"}}, k.semTodas, k.propria, k.minhaUN, k.padrao);
        EXPECT_EQ(c.UNsMarcadas(), k.marcadas) << k.multipla << k.semTodas << k.propria << k.padrao;
        EXPECT_EQ(c.entradas().size(), k.multipla ? 4u : 3u);
    }
    ComboCheckUN c;
    c.definirUnidades({{1, "A"}, {2, "B"}, {3, "C"}}, false, false, 1, -1);
    c.definirUNsMarcadas("3,1");
    EXPECT_EQ(c.UNsMarcadas(), "1,3");
    EXPECT_EQ(c.Text(), " 1 - A, 3 - C");
    c.definirUNsMarcadas("");
    EXPECT_EQ(c.Text(), " Todas ");
    c.MultiplaSelecao = false;
    c.definirUnidades({{1, "A"}, {2, "B"}}, false, false, 1, -1);
    c.Marcar(1, true);
    EXPECT_EQ(c.UNsMarcadas(), "2");
    EXPECT_EQ(c.value(), 2);
}

class ComboCheckUNBanco : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        amb = std::make_unique<AmbienteSessao>(GetParam());
        if (!amb->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        amb->criarBanco({"TABELA_UNIDADE_NEGOCIO", "TABELA_HABILITA"});
        amb->sql("INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, DESCRICAO) VALUES (1, 'MATRIZ')");
        amb->sql("INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, DESCRICAO) VALUES (2, 'FILIAL')");
    }
    std::unique_ptr<AmbienteSessao> amb;
};

TEST_P(ComboCheckUNBanco, PermissoesLimitamALista) {
    ClassPermissoes perm(&amb->db);
    // No stored permission: the unit is shown and the permission row is created as true.
    ComboCheckUN c;
    ASSERT_TRUE(c.pCarregaCboUnidadeNegocio(amb->db, perm, 5, 3, false, false, 1, -1));
    EXPECT_EQ(c.entradas().size(), 3u);
    EXPECT_EQ(c.entradas()[1].texto, "2 - FILIAL");   // by description
    EXPECT_EQ(amb->numero("SELECT HABILITADO FROM TABELA_HABILITA WHERE FUNCIONARIO = 5 AND CODIGO = 7030002"), -1);

    amb->sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 5 AND CODIGO = 7030001");
    perm.Esquecer();
    ASSERT_TRUE(c.pCarregaCboUnidadeNegocio(amb->db, perm, 5, 3, false, false, 1, -1));
    EXPECT_EQ(c.UNsMarcadas(), "2");

    amb->sql("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE FUNCIONARIO = 5");
    perm.Esquecer();
    ASSERT_TRUE(c.pCarregaCboUnidadeNegocio(amb->db, perm, 5, 3, false, false, 1, -1));
    EXPECT_TRUE(c.entradas().empty());
    EXPECT_FALSE(c.Enabled());
    EXPECT_EQ(c.UNsMarcadas(), "-1");

    // Kind 2 lists every unit whatever the permissions.
    ASSERT_TRUE(c.pCarregaCboUnidadeNegocio(amb->db, perm, 5, 2, false, false, 1, -1));
    EXPECT_EQ(c.UNsMarcadas(), "2,1");   // in list order, by description
}

ZELTA_MOTORES(ComboCheckUNBanco);

TEST(DataRapida, HojeETrintaDias) {
    EXPECT_EQ(DataRapida30Dias(Data::de(2025, 1, 31)), "02/01/2025");
    EXPECT_EQ(DataRapida30Dias(Data::de(2024, 3, 1)), "01/02/2024");   // leap year
    EXPECT_EQ(DataRapidaHoje(Data::de(2024, 3, 1)), "01/03/2024");
}

TEST(SelecaoProduto, FornecedoresEOpcoes) {
    ListasSelecao l;
    l.grupos = {"BEBIDAS", "LIMPEZA"};
    l.categorias = {{"REFRIGERANTE", "7", "BEBIDAS", "GASOSAS"}};
    l.subgrupos = {"GASOSAS"};
    l.fornecedores = {{" (Todos)", -1}, {" (Nenhum)", -2}, {"ACME", 20}};
    CbSelecao s(l);
    EXPECT_EQ(s.FORNECEDOR, -1);
    s.escolherFornecedor(1);
    EXPECT_EQ(s.FORNECEDOR, -2);
    s.escolherFornecedor(2);
    EXPECT_EQ(s.FORNECEDOR, 20);
    EXPECT_EQ(s.NomeFornecedor, "ACME");

    s.escolherOpcao(CbSelecao::Grupo);
    EXPECT_EQ(s.NomeGrupo, "BEBIDAS");
    s.escolherOpcao(CbSelecao::Categoria);
    EXPECT_EQ(s.NomeCategoria, "REFRIGERANTE");
    EXPECT_EQ(s.Categoria_, "7");
    EXPECT_EQ(s.NomeSubGrupo, "GASOSAS");
    s.escolherOpcao(CbSelecao::Geral);
    EXPECT_EQ(s.Categoria_, "0");
    EXPECT_EQ(s.NomeGrupo, "");

    CbSelecao vazio(ListasSelecao{});
    EXPECT_FALSE(vazio.opcaoHabilitada(CbSelecao::Grupo));
    vazio.escolherOpcao(CbSelecao::Grupo);
    EXPECT_EQ(vazio.Opcao, CbSelecao::Geral);
}

TEST(SelecaoProduto, ListasDoBanco) {
    AmbienteSessao amb;
    amb.criarBanco({"TABELA_CATEG", "TABELA_FOR", "TABELA_PRO"});
    amb.sql("INSERT INTO TABELA_FOR (CODIGO, NOME, FANTASIA, INATIVO) VALUES (1, 'RAZAO B', 'FANT', 0)");
    amb.sql("INSERT INTO TABELA_FOR (CODIGO, NOME, FANTASIA, INATIVO) VALUES (2, 'RAZAO A', '', 0)");
    amb.sql("INSERT INTO TABELA_FOR (CODIGO, NOME, INATIVO) VALUES (3, 'INATIVO', -1)");
    amb.sql("INSERT INTO TABELA_CATEG (CODIGO, NOME, GRUPO, SUB_GRUPO, TIPO) VALUES (7, 'REFRI', 'BEBIDAS', '', 1)");
    ListasSelecao l = CarregarListasSelecao(amb.db, true);
    ASSERT_EQ(l.fornecedores.size(), 4u);
    EXPECT_EQ(l.fornecedores[2].nome, "FANT");
    EXPECT_EQ(l.fornecedores[3].nome, "RAZAO A");
    EXPECT_EQ(l.grupos, (std::vector<std::string>{"BEBIDAS"}));
    EXPECT_TRUE(l.subgrupos.empty());   // blanks are left out
}

TEST(SelecaoComAspas, RecusaAspas) {
    InteracaoRoteirizada r;
    definirUi(&r);
    EXPECT_FALSE(SelecaoComAspas({"ARROZ", ""}));
    EXPECT_TRUE(SelecaoComAspas({"ARROZ", "D'AVILA"}));
    EXPECT_TRUE(r.contem("O caracter ' não pode ser utilizado nas consultas!"));
    definirUi(nullptr);
}

}  // namespace
