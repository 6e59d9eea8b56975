// The business schema on both engines: every table and column of the description is created,
// the SPED registers come from the start-up maintenance, and the column kinds hold what the
// program stores in them.
#include <gtest/gtest.h>

#include "base/texto.h"
#include "db/esquema.h"
#include "support/banco_teste.h"

namespace zelta {
namespace {

using teste::BancoTeste;

class Esquema : public BancoTeste {};

TEST_P(Esquema, CriaTodasAsTabelasEColunas) {
    ASSERT_TRUE(esquema::CriarEsquemaNegocio(db));
    for (const auto& t : esquema::tabelasNegocio()) {
        ASSERT_TRUE(db.Existe_Tabela(t.nome)) << t.nome;
        for (const auto& c : t.colunas) EXPECT_TRUE(db.Existe_Campo(t.nome, c.nome)) << t.nome << "." << c.nome;
        for (const auto& i : t.indices) EXPECT_TRUE(db.Existe_Indice(t.nome, i.nome)) << i.nome;
    }
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Email"), 200);
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("TABELA_NOTA1", "CHAVENFE"), 44);
}

TEST_P(Esquema, BaseAntigaNaoTemOsRegistrosSped) {
    ASSERT_TRUE(esquema::CriarEsquemaNegocio(db, {.comTabelasSped = false, .comIndices = false}));
    EXPECT_TRUE(db.Existe_Tabela("TABELA_NOTA1"));
    EXPECT_FALSE(db.Existe_Campo("TABELA_UNIDADE_NEGOCIO", "SPED"));
    for (const char* t : {"Tabela_Sped_Contabilista", "Tabela_Sped_Ecf", "Tabela_Sped_Cfop_Conta"})
        EXPECT_FALSE(db.Existe_Tabela(t)) << t;
    EXPECT_FALSE(db.Existe_Indice("TABELA_NOTA1", "IX_NOTA1_DIA"));
    ASSERT_TRUE(esquema::CriarIndicesNegocio(db));
    EXPECT_TRUE(db.Existe_Indice("TABELA_NOTA1", "IX_NOTA1_DIA"));
}

// Money keeps four decimals, rates six, dates their time, booleans -1, and the (LINK, ITEM)
// key refuses a second row for the same item.
TEST_P(Esquema, ColunasGuardamOsValoresDoPrograma) {
    ASSERT_TRUE(esquema::CriarEsquemaNegocio(db));
    auto cmd = db.Preparar("INSERT INTO TABELA_NOTA2 (LINK, ITEM, VALOR, ALIQUOTA_PIS, DIA, SITUACAO, CODIGO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           true);
    cmd->bind(1, 7).bind(2, 1).bind(3, Currency::deTexto("1234,5678")).bind(4, 0.5775);
    cmd->bind(5, Data::de(2026, 11, 30, 23, 59, 58)).bind(6, -1).bind(7, "D'ÁGUA");
    ASSERT_TRUE(cmd->executar());
    auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_NOTA2 WHERE CODIGO = " + db.Con_Texto("D'ÁGUA"), true);
    ASSERT_TRUE(rs && !rs->vazio());
    EXPECT_EQ((*rs)["VALOR"].dinheiro(), Currency::deTexto("1234,5678"));
    EXPECT_DOUBLE_EQ((*rs)["ALIQUOTA_PIS"].real(), 0.5775);
    EXPECT_EQ((*rs)["DIA"].data(), Data::de(2026, 11, 30, 23, 59, 58));
    EXPECT_TRUE((*rs)["SITUACAO"].booleano());
    EXPECT_THROW(db.COMANDO_Executar("INSERT INTO TABELA_NOTA2 (LINK, ITEM) VALUES (7, 1)", true), ErroBanco);
}

ZELTA_MOTORES(Esquema);

// The registers' definitions are the ones the start-up maintenance has always queued.
TEST(EsquemaDefinicoes, RegistrosSpedNaFormaDaFila) {
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"Tabela_Sped_Contabilista",
         "Codigo COUNTER,Nome Text(50),Endereco_Logradouro Text(50),Endereco_Numero Text(10),"
         "Endereco_Complemento Text(20),Bairro Text(30),Cidade Text(30),Codigo_Cidade Text(7),Cep Text(9),"
         "Uf Text(2),Telefone Text(14),Fax Text(14),Email Text(200),Cpf Text(14),Cnpj Text(18),CRC Text(15)"},
        {"Tabela_Sped_Ecf",
         "Codigo COUNTER,MarcaImpressora Text(50),ModeloImpressora Text(50),NumSerie Text(20),NumECF LONG,"
         "NumLoja LONG,VersaoImpressora Text(10),COOReinicio INTEGER"},
        {"Tabela_Sped_Cfop_Conta",
         "Codigo COUNTER,Cfop Text(10),Data_atualizado DATE,Natureza Text(2),Indicador Text(1),"
         "Nivel_Conta INTEGER,Codigo_Conta Text(100),Descricao Text(60),Codigo_Referenciado Text(60)"},
    };
    for (const auto& [nome, defs] : esperado) {
        const esquema::Tabela* t = esquema::tabela(nome);
        ASSERT_NE(t, nullptr) << nome;
        EXPECT_TRUE(t->criadaPelaManutencao);
        EXPECT_EQ(Juntar(esquema::definicoesJet(*t), ","), defs);
    }
    EXPECT_EQ(esquema::definicaoJet(*esquema::tabela("TABELA_UNIDADE_NEGOCIO")->coluna("SPED")), "SPED INTEGER");
}

TEST(EsquemaDefinicoes, TiposPorMotor) {
    struct Caso { esquema::Coluna c; const char* sqlite; const char* pg; };
    const Caso casos[] = {
        {{"V", esquema::Tipo::Dinheiro}, "REAL", "NUMERIC(19,4)"},
        {{"A", esquema::Tipo::Decimal}, "REAL", "NUMERIC(19,6)"},
        {{"D", esquema::Tipo::Data}, "TEXT", "TIMESTAMP"},
        {{"B", esquema::Tipo::Booleano}, "INTEGER", "INTEGER"},
        {{"T", esquema::Tipo::Texto, 44}, "VARCHAR(44)", "VARCHAR(44)"},
        {{"M", esquema::Tipo::Memo}, "TEXT", "TEXT"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(esquema::tipoSql(c.c, TipoBanco::SQLite), c.sqlite) << c.c.nome;
        EXPECT_EQ(esquema::tipoSql(c.c, TipoBanco::PostgreSQL), c.pg) << c.c.nome;
    }
}

}  // namespace
}  // namespace zelta
