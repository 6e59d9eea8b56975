// The layer on both engines: queries, commands, the INSERT/UPDATE builder, the catalogue,
// transactions, streaming readers and prepared statements.
#include <gtest/gtest.h>

#include "base/texto.h"
#include "db/backend.h"
#include "db/leitura_paralela.h"
#include "support/banco_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// Every test starts with an empty TABELA_PRODUTO that has a unique index on CODIGO, so a repeated
// CODIGO fails with CHAVE_DUPLICADA.
class Camada : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The column types use the names TEXT(50), CURRENCY, DATE, YESNO and MEMO on both engines.
        // NOME keeps its size of 50, as CatalogoSemCaixaETamanhoDeCampo reads back.
        db.Est_Tabela_Criar("TABELA_PRODUTO",
                            "CODIGO LONG,NOME Text(50),PRECO CURRENCY,DATA_CAD DATE,ATIVO YESNO,OBS MEMO");
        db.Est_Indice_Criar("TABELA_PRODUTO", "CODIGO", "ID_PRODUTO", true, true);
        // The Est_ calls take effect only when ESTRUTURA_Executar runs, which is why its result is
        // asserted.
        ASSERT_TRUE(db.ESTRUTURA_Executar());
    }
    // Values are given in the layer's text formats: decimal comma with a thousands dot
    // ("1.234,56"), dd/mm/yyyy dates and "True" for yes. The builder's pairs are used up by
    // EDITAR_Executar_INSERT.
    void inserir(int codigo, const std::string& nome, const std::string& preco) {
        db.EDITAR_CampoValor("CODIGO", std::to_string(codigo), CAMPO_NUMERO);
        db.EDITAR_CampoValor("NOME", nome, CAMPO_TEXTO);
        db.EDITAR_CampoValor("PRECO", preco, CAMPO_DECIMAL);
        db.EDITAR_CampoValor("DATA_CAD", "05/03/2024", CAMPO_DATA);
        db.EDITAR_CampoValor("ATIVO", "True", CAMPO_BOOLEANO);
        // This ASSERT returns only from the helper; gtest still records the failure, but the
        // calling test goes on.
        ASSERT_TRUE(db.EDITAR_Executar_INSERT("TABELA_PRODUTO")) << db.ErroDescricao;
    }
    // Returns -1 when the query fails, so a failure cannot be mistaken for a count of 0.
    long contar(const std::string& onde = "1 = 1") {
        auto rs = db.CONSULTA_Carregar("SELECT COUNT(*) AS N FROM TABELA_PRODUTO WHERE " + onde);
        return rs ? static_cast<long>((*rs)["N"].inteiro()) : -1;
    }
};

// Column names match in any case. A YESNO true reads as -1, a price stored from "1.234,56" reads
// as 1234,56 (text "1234.56") and a date reads as ISO text. NULLs read as "", zero, an empty date
// and false.
TEST_P(Camada, ConsultaLeValoresNulosEColunasSemCaixa) {
    inserir(1, "Arroz", "1.234,56");
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_PRODUTO (CODIGO, NOME) VALUES (2, NULL)"));
    auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_PRODUTO ORDER BY CODIGO");
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ((*rs)["codigo"].inteiro(), 1);
    EXPECT_EQ((*rs)["Nome"].texto(), "Arroz");
    EXPECT_EQ((*rs)["PRECO"].dinheiro(), Currency::deTexto("1234,56"));
    EXPECT_EQ((*rs)["PRECO"].texto(), "1234.56");
    EXPECT_EQ((*rs)["DATA_CAD"].data(), Data::de(2024, 3, 5));
    EXPECT_EQ((*rs)["DATA_CAD"].texto(), "2024-03-05 00:00:00");
    EXPECT_EQ((*rs)["ATIVO"].inteiro(), -1);
    EXPECT_TRUE((*rs)["ATIVO"].booleano());
    rs->MoveNext();
    EXPECT_TRUE((*rs)["NOME"].nulo());
    EXPECT_EQ((*rs)["NOME"].texto(), "");
    EXPECT_TRUE((*rs)["PRECO"].nulo());
    EXPECT_TRUE((*rs)["PRECO"].dinheiro().zero());
    EXPECT_TRUE((*rs)["DATA_CAD"].data().vazia());
    EXPECT_FALSE((*rs)["ATIVO"].booleano());

    // A bare table name reads the whole table.
    auto tabela = db.CONSULTA_Carregar("TABELA_PRODUTO");
    ASSERT_NE(tabela, nullptr);
    EXPECT_EQ(tabela->RecordCount(), 2);
}

// RegistrosAfetados follows each command: 2 for the UPDATE, 0 for a DELETE that matches nothing
// (still a success with ErroNumero 0) and 0 for DDL. Prices 10 doubled give 20 on rows 1 and 2.
TEST_P(Camada, ComandoContaRegistrosAfetados) {
    for (int i = 1; i <= 3; ++i) inserir(i, "P" + std::to_string(i), "10");
    ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_PRODUTO SET PRECO = PRECO * 2 WHERE CODIGO <= 2"));
    EXPECT_EQ(db.RegistrosAfetados, 2);
    ASSERT_TRUE(db.COMANDO_Executar("DELETE FROM TABELA_PRODUTO WHERE CODIGO = 99"));
    EXPECT_EQ(db.RegistrosAfetados, 0);
    EXPECT_EQ(db.ErroNumero, 0);
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_X (A INTEGER)"));
    EXPECT_EQ(db.RegistrosAfetados, 0);
    EXPECT_EQ(contar("PRECO = 20"), 2);
}

// An INSERT that inserts no rows is treated as a duplicate-key error. It returns false, sets
// CHAVE_DUPLICADA and shows one error message ending with "RecordsAffected = 0" and the command.
// With the second argument true it throws ErroBanco and shows nothing.
TEST_P(Camada, InsertQueNaoInsereNadaEhChaveDuplicada) {
    inserir(1, "A", "1");
    std::string sql = "INSERT INTO TABELA_PRODUTO (CODIGO, NOME) SELECT CODIGO + 10, NOME FROM TABELA_PRODUTO WHERE 1 = 0";
    EXPECT_FALSE(db.COMANDO_Executar(sql));
    EXPECT_EQ(db.ErroNumero, erro::CHAVE_DUPLICADA);
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_NE(ui.registros[0].texto.find("criariam valores duplicados no índice, chave primária ou relação.\r\n\r\n"
                                         "RecordsAffected = 0\r\nComando: " + sql),
              std::string::npos);
    EXPECT_EQ(ui.registros[0].icone, Icone::Erro);

    ui.registros.clear();
    try {
        db.COMANDO_Executar(sql, true);
        FAIL() << "devia lançar";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.numero, erro::CHAVE_DUPLICADA);
    }
    EXPECT_TRUE(ui.registros.empty());

    // The same statement that does insert a row is no error.
    ASSERT_TRUE(db.COMANDO_Executar(Substituir(sql, "1 = 0", "1 = 1")));
    EXPECT_EQ(db.RegistrosAfetados, 1);
}

// The builder trims " 7 " and "  D'Ávila  ", doubles the apostrophe, keeps four decimals from
// "1.234,5678", reads a date with time and "0" as false, and EDITAR_CampoNulo writes NULL.
TEST_P(Camada, ConstrutorInsereCadaTipoDeValor) {
    db.EDITAR_CampoValor("CODIGO", " 7 ", CAMPO_NUMERO);
    db.EDITAR_CampoValor("NOME", "  D'Ávila  ", CAMPO_TEXTO);
    db.EDITAR_CampoValor("PRECO", "1.234,5678", CAMPO_DECIMAL);
    db.EDITAR_CampoValor("DATA_CAD", "31/12/2023 18:30:00", CAMPO_DATAHORA);
    db.EDITAR_CampoValor("ATIVO", "0", CAMPO_BOOLEANO);
    db.EDITAR_CampoNulo("OBS");
    ASSERT_TRUE(db.EDITAR_Executar_INSERT("TABELA_PRODUTO"));
    auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_PRODUTO");
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ((*rs)["CODIGO"].inteiro(), 7);
    EXPECT_EQ((*rs)["NOME"].texto(), "D'Ávila");
    EXPECT_EQ((*rs)["PRECO"].dinheiro(), Currency::deTexto("1234,5678"));
    EXPECT_EQ((*rs)["DATA_CAD"].data(), Data::de(2023, 12, 31, 18, 30, 0));
    EXPECT_EQ((*rs)["ATIVO"].inteiro(), 0);
    EXPECT_TRUE((*rs)["OBS"].nulo());

    // An expression with an operator goes as it is.
    db.EDITAR_CampoValor("PRECO", "PRECO * 2", CAMPO_DECIMAL);
    ASSERT_TRUE(db.EDITAR_Executar_UPDATE("TABELA_PRODUTO", "CODIGO = 7"));
    EXPECT_EQ(db.RegistrosAfetados, 1);
    rs = db.CONSULTA_Carregar("SELECT PRECO FROM TABELA_PRODUTO");
    EXPECT_EQ((*rs)["PRECO"].dinheiro(), Currency::deTexto("2469,1356"));
}

// An UPDATE whose condition is blank (spaces included) is refused with a message unless the table
// is TABELA_CONFIG, whatever its case. Then every row is updated, here the one row.
TEST_P(Camada, UpdateSemCondicaoSoEmTabelaConfig) {
    inserir(1, "A", "1");
    inserir(2, "B", "2");
    db.EDITAR_CampoValor("NOME", "TODOS", CAMPO_TEXTO);
    EXPECT_FALSE(db.EDITAR_Executar_UPDATE("TABELA_PRODUTO", "   "));
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_EQ(ui.registros[0].texto, "Erro catastrófico: UPDATE SEM TABELA!\r\nO comando não foi executado!");
    EXPECT_EQ(ui.registros[0].titulo, "ATENÇÃO!");
    EXPECT_EQ(ui.registros[0].icone, Icone::Erro);
    EXPECT_EQ(contar("NOME = 'TODOS'"), 0);
    // The refused pairs were dropped: they do not leak into the next statement.
    db.EDITAR_CampoValor("NOME", "X", CAMPO_TEXTO);
    ASSERT_TRUE(db.EDITAR_Executar_UPDATE("TABELA_PRODUTO", "CODIGO = 1"));
    EXPECT_EQ(contar("NOME = 'X'"), 1);

    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO VARCHAR(10))"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_CONFIG (MINHA_UN, VERSAO) VALUES (1, '9.02')"));
    db.EDITAR_CampoValor("VERSAO", "11.20", CAMPO_TEXTO);
    EXPECT_TRUE(db.EDITAR_Executar_UPDATE("tabela_config", ""));
    EXPECT_EQ(db.RegistrosAfetados, 1);
}

// BASE_Definir reloads TABELA_CONFIG: MinhaUN is MINHA_UN, VersaoCompletaBase is VERSAO and
// VersaoBase is its part before the dot ("9.02" gives "9", "11.20" gives "11"). When both are
// NULL, MinhaUN falls back to 1 and the versions are empty.
TEST_P(Camada, DadosDeConfiguracaoAoAbrir) {
    struct Caso { const char* versao; const char* base; };
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO VARCHAR(10))"));
    for (auto c : {Caso{"9.02", "9"}, Caso{"11.20", "11"}}) {
        ASSERT_TRUE(db.COMANDO_Executar("DELETE FROM TABELA_CONFIG"));
        ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_CONFIG VALUES (3, " + db.Con_Texto(c.versao) + ")"));
        ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true));
        EXPECT_EQ(db.MinhaUN, 3);
        EXPECT_EQ(db.VersaoBase, c.base);
        EXPECT_EQ(db.VersaoCompletaBase, c.versao);
    }
    ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_CONFIG SET MINHA_UN = NULL, VERSAO = NULL"));
    ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true));
    EXPECT_EQ(db.MinhaUN, 1);
    EXPECT_EQ(db.VersaoBase, "");
    EXPECT_EQ(db.VersaoCompletaBase, "");
}

// Catalogue lookups ignore case. CONSULTA_TamanhoCampo gives the declared size of a text column
// (50) and -1 for a numeric or missing column, without messages. A layer never opened answers
// false, -1 or nullptr.
TEST_P(Camada, CatalogoSemCaixaETamanhoDeCampo) {
    EXPECT_TRUE(db.Existe_Tabela("TABELA_PRODUTO"));
    EXPECT_TRUE(db.Existe_Tabela("tabela_produto"));
    EXPECT_FALSE(db.Existe_Tabela("TABELA_OUTRA"));
    EXPECT_TRUE(db.Existe_Campo("Tabela_Produto", "nome"));
    EXPECT_FALSE(db.Existe_Campo("TABELA_PRODUTO", "SOBRENOME"));
    EXPECT_FALSE(db.Existe_Campo("TABELA_OUTRA", "NOME"));
    EXPECT_TRUE(db.Existe_Indice("TABELA_PRODUTO", "id_produto"));
    EXPECT_FALSE(db.Existe_Indice("TABELA_PRODUTO", "ID_OUTRO"));
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("tabela_produto", "Nome"), 50);
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("TABELA_PRODUTO", "CODIGO"), -1);
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("TABELA_PRODUTO", "NADA"), -1);
    EXPECT_TRUE(ui.registros.empty());

    Camada_BaseDados fechada;
    EXPECT_FALSE(fechada.Existe_Tabela("TABELA_PRODUTO"));
    EXPECT_EQ(fechada.CONSULTA_TamanhoCampo("TABELA_PRODUTO", "NOME"), -1);
    EXPECT_EQ(fechada.CONSULTA_Carregar("SELECT 1"), nullptr);
    EXPECT_FALSE(fechada.COMANDO_Executar("DELETE FROM TABELA_PRODUTO"));
}

TEST_P(Camada, TransacaoDesfeitaEConfirmada) {
    ASSERT_TRUE(db.IniciarTransacao());
    EXPECT_TRUE(db.EmTransacao);
    inserir(1, "A", "1");
    // Inside the transaction its own rows are seen, by a query and by a reader.
    EXPECT_EQ(contar(), 1);
    // A reader opened inside the transaction sees its uncommitted row. It is released before the
    // rollback, and the rollback removes the row.
    auto l = db.CONSULTA_Abrir("SELECT CODIGO FROM TABELA_PRODUTO");
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->proximo());
    l.reset();
    ASSERT_TRUE(db.DesfazerTransacao());
    EXPECT_FALSE(db.EmTransacao);
    EXPECT_EQ(contar(), 0);

    ASSERT_TRUE(db.IniciarTransacao());
    inserir(2, "B", "1");
    ASSERT_TRUE(db.ConfirmarTransacao());
    EXPECT_FALSE(db.EmTransacao);
    EXPECT_EQ(contar(), 1);
}

// After a failed command the rollback also drops row 2, inserted earlier in the same transaction.
// Row 1, inserted before the transaction began, stays, so the count is 1.
TEST_P(Camada, TransacaoComFalhaNaoGuardaNada) {
    inserir(1, "A", "1");
    ASSERT_TRUE(db.IniciarTransacao());
    inserir(2, "B", "1");
    EXPECT_FALSE(db.COMANDO_Executar("INSERT INTO TABELA_PRODUTO (CODIGO) VALUES (1)"));
    EXPECT_EQ(db.ErroNumero, erro::CHAVE_DUPLICADA);
    // The caller gives the group up, as callers do after a failure.
    db.DesfazerTransacao();
    EXPECT_FALSE(db.EmTransacao);
    EXPECT_EQ(contar(), 1);
}

// 12001 rows are inserted through one prepared statement in one transaction. The outer reader then
// streams them in CODIGO order while codes 4000, 8000 and 12000 each open a nested reader, run a
// count and run an UPDATE. This gives three 'X' names and a sum of 12001 × 0,50 = 6000,50.
TEST_P(Camada, LeitorComConsultasEComandosAninhados) {
    {
        ASSERT_TRUE(db.IniciarTransacao());
        auto ins = db.Preparar("INSERT INTO TABELA_PRODUTO (CODIGO, NOME, PRECO) VALUES (?, ?, ?)");
        ASSERT_NE(ins, nullptr);
        // More rows than one batch of the server's cursor.
        for (int i = 1; i <= 12001; ++i) {
            ins->bind(1, i).bind(2, "P" + std::to_string(i)).bind(3, Currency::deTexto("0,5"));
            ASSERT_TRUE(ins->executar()) << db.ErroDescricao;
            ASSERT_EQ(db.RegistrosAfetados, 1);
        }
        ASSERT_TRUE(db.ConfirmarTransacao());
    }
    auto externo = db.CONSULTA_Abrir("SELECT CODIGO, PRECO FROM TABELA_PRODUTO ORDER BY CODIGO");
    ASSERT_NE(externo, nullptr);
    long linhas = 0;
    Currency soma;
    while (externo->proximo()) {
        ++linhas;
        soma += (*externo)["preco"].dinheiro();
        long codigo = static_cast<long>((*externo)["CODIGO"].inteiro());
        // Rows must arrive in order with none skipped, so the n-th row read has CODIGO n.
        ASSERT_EQ(codigo, linhas);
        if (codigo % 4000 == 0) {
            // Another reader, a query and a command while the outer reader is open.
            auto interno = db.CONSULTA_Abrir("SELECT NOME FROM TABELA_PRODUTO WHERE CODIGO = " + std::to_string(codigo));
            ASSERT_NE(interno, nullptr);
            ASSERT_TRUE(interno->proximo());
            EXPECT_EQ((*interno)["NOME"].texto(), "P" + std::to_string(codigo));
            EXPECT_FALSE(interno->proximo());
            EXPECT_EQ(contar("CODIGO <= " + std::to_string(codigo)), codigo);
            ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_PRODUTO SET NOME = 'X' WHERE CODIGO = " + std::to_string(codigo)));
            EXPECT_EQ(db.RegistrosAfetados, 1);
        }
    }
    // The loop ended at the last row and not on a read error.
    EXPECT_FALSE(externo->falhou());
    EXPECT_EQ(linhas, 12001);
    EXPECT_EQ(soma, Currency::deTexto("6000,5"));
    EXPECT_EQ(contar("NOME = 'X'"), 3);
}

// A statement may end in a line comment: the readers of the program's connection and of
// another connection still read its rows.
TEST_P(Camada, LeitorDeComandoTerminadoEmComentario) {
    inserir(1, "A", "1");
    // Opens one extra reading connection, so the same SQL is read by the program's connection and
    // by another one.
    auto outras = ConexaoLeitura::abrir(db, 1);
    ASSERT_EQ(outras.size(), 1u);
    // The second statement has ';' and a newline after its comment text; both forms must still
    // return the one row.
    for (const char* sql : {"SELECT NOME FROM TABELA_PRODUTO -- só o nome", "SELECT NOME FROM TABELA_PRODUTO -- fim;\n"}) {
        std::vector<std::unique_ptr<Leitor>> leitores;
        leitores.push_back(db.CONSULTA_Abrir(sql));
        leitores.push_back(outras.front()->consultar(sql));
        for (auto& l : leitores) {
            ASSERT_NE(l, nullptr) << sql;
            ASSERT_TRUE(l->proximo()) << sql;
            EXPECT_EQ((*l)["NOME"].texto(), "A");
            EXPECT_FALSE(l->proximo());
        }
    }
}

// Column indexes start at 0 and ignore case (NOME is 1 after CODIGO). Past the last row, proximo
// keeps returning false, and an unknown column throws out_of_range.
TEST_P(Camada, LeitorNaoSobreviveAoFimSemEfeito) {
    inserir(1, "A", "1");
    auto l = db.CONSULTA_Abrir("SELECT * FROM TABELA_PRODUTO");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->colunas().indice("nome"), 1);
    EXPECT_TRUE(l->proximo());
    EXPECT_FALSE(l->proximo());
    EXPECT_FALSE(l->proximo());
    EXPECT_THROW((*l)["NADA"], std::out_of_range);
    // A reader left open does not keep the layer from closing.
    auto aberto = db.CONSULTA_Abrir("SELECT * FROM TABELA_PRODUTO");
    // The layer is closed while a reader is still open; releasing the reader afterwards must go
    // through.
    db.Fechar();
    aberto.reset();
}

// The '?' inside quotes is not a placeholder, so there are three parameters and bind(4) throws.
// Executing again with CODIGO still 2 fails as a duplicate; after binding 3 the same statement
// succeeds and ErroNumero returns to 0.
TEST_P(Camada, ComandoPreparadoReutilizado) {
    auto ins = db.Preparar("INSERT INTO TABELA_PRODUTO (CODIGO, NOME, OBS, DATA_CAD) VALUES (?, ?, 'pergunta?', ?)");
    ASSERT_NE(ins, nullptr);
    ins->bind(1, 1).bind(2, "um").bind(3, Data::de(2024, 1, 31, 12, 0, 0));
    ASSERT_TRUE(ins->executar());
    ins->bind(1, 2).bind(2, std::string("dois")).bindNulo(3);
    ASSERT_TRUE(ins->executar());
    // A repeated key fails like any command and the statement stays usable.
    EXPECT_FALSE(ins->executar());
    EXPECT_EQ(db.ErroNumero, erro::CHAVE_DUPLICADA);
    ins->bind(1, 3);
    ASSERT_TRUE(ins->executar());
    EXPECT_EQ(db.ErroNumero, 0);
    EXPECT_THROW(ins->bind(4, 1), std::out_of_range);

    auto sel = db.Preparar("SELECT NOME, OBS, DATA_CAD FROM TABELA_PRODUTO WHERE CODIGO = ?");
    ASSERT_NE(sel, nullptr);
    sel->bind(1, 1);
    // consultar gives a loaded result already on its first row. abrir, below, gives a streaming
    // reader that needs proximo first.
    auto rs = sel->consultar();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ((*rs)["NOME"].texto(), "um");
    EXPECT_EQ((*rs)["OBS"].texto(), "pergunta?");
    EXPECT_EQ((*rs)["DATA_CAD"].data(), Data::de(2024, 1, 31, 12, 0, 0));
    sel->bind(1, 2);
    auto l = sel->abrir();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->proximo());
    EXPECT_TRUE((*l)["DATA_CAD"].nulo());
    EXPECT_EQ((*l)["NOME"].texto(), "dois");
}

// Quotes in a value stay data on every path: Con_Texto, prepared binds and the builder. All 4 rows
// remain, the UPDATE hits the two rows named with malicioso, and the LIKE pattern built from x'*
// matches those same two.
TEST_P(Camada, ApostrofoNaoMudaOComando) {
    const std::string malicioso = "x'); DELETE FROM TABELA_PRODUTO; --";
    const std::string aspas = "O'Brien \"o\" ''dois'' ?";
    inserir(1, "A", "1");
    inserir(2, malicioso, "1");
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_PRODUTO (CODIGO, NOME) VALUES (3, " + db.Con_Texto(aspas) + ")"));
    auto p = db.Preparar("INSERT INTO TABELA_PRODUTO (CODIGO, NOME) VALUES (?, ?)");
    ASSERT_NE(p, nullptr);
    p->bind(1, 4).bind(2, malicioso);
    ASSERT_TRUE(p->executar());
    db.EDITAR_CampoValor("OBS", malicioso, CAMPO_TEXTO);
    ASSERT_TRUE(db.EDITAR_Executar_UPDATE("TABELA_PRODUTO", "NOME = " + db.Con_Texto(malicioso)));
    EXPECT_EQ(db.RegistrosAfetados, 2);
    EXPECT_EQ(contar(), 4);
    EXPECT_EQ(contar("NOME = " + db.Con_Texto(aspas)), 1);
    EXPECT_EQ(contar("OBS = " + db.Con_Texto(malicioso)), 2);
    EXPECT_EQ(contar("NOME LIKE " + db.Con_Texto(db.Con_CaracterEspecial("x'*"))), 2);
    EXPECT_TRUE(ui.registros.empty());
}

// The server does not compile the expressions of our statements (each runs once) unless the
// connection text asks for its own setting.
TEST_P(Camada, ServidorSemCompilacaoDeExpressoes) {
    // Only the server has the jit setting. Its connection turns it off by default, and an option
    // in the connection text ("-cjit=on", percent-encoded) overrides that.
    if (!pg()) GTEST_SKIP() << "só o servidor compila expressões";
    auto jit = [](Camada_BaseDados& b) {
        auto rs = b.CONSULTA_Carregar("SHOW jit");
        return rs && !rs->vazio() ? rs->linha(0)[0].texto() : std::string("?");
    };
    EXPECT_EQ(jit(db), "off");
    Camada_BaseDados outra;
    ASSERT_TRUE(outra.BASE_Definir(base->local() + "%20-cjit%3Don", {}, true, false));
    EXPECT_EQ(jit(outra), "on");
    outra.Fechar();
}

ZELTA_MOTORES(Camada);

TEST(CamadaGlobal, BancoSemDefinicaoNaoAbre) {
    // With no layer defined, banco() is a closed layer whose queries return nullptr. It is reset
    // to nullptr at the end so that no later test reaches the local b after it is gone.
    definirBanco(nullptr);
    EXPECT_FALSE(banco().aberto());
    EXPECT_EQ(banco().CONSULTA_Carregar("SELECT 1"), nullptr);
    Camada_BaseDados b;
    definirBanco(&b);
    EXPECT_EQ(&banco(), &b);
    definirBanco(nullptr);
}

TEST(CamadaTextos, MarcadoresForaDeTextoEntreAspas) {
    int n = 0;
    // '?' becomes $1, $2… only outside single-quoted text (with '' inside it), double-quoted names
    // and -- comments, and n counts the markers replaced.
    EXPECT_EQ(converterMarcadores("SELECT ? , '?''?' , \"a?\" -- x?\n, ?", &n), "SELECT $1 , '?''?' , \"a?\" -- x?\n, $2");
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(ehConexaoPostgres("postgresql://u@h/db"));
    EXPECT_TRUE(ehConexaoPostgres("postgres://u@h/db"));
    EXPECT_TRUE(ehConexaoPostgres("host=h dbname=d"));
    EXPECT_FALSE(ehConexaoPostgres("/dados/Zelta.db"));
    EXPECT_FALSE(ehConexaoPostgres("C:\\Zelta\\Zelta.db"));
    std::string senha;
    // The password is removed from the user part (percent-decoded, %40 gives @), from a password=
    // parameter, or from a quoted key=value pair, and returned through the pointer.
    EXPECT_EQ(conexaoSemSenha("postgresql://u:s%40gredo@h:5432/db?sslmode=disable", &senha),
              "postgresql://u@h:5432/db?sslmode=disable");
    EXPECT_EQ(senha, "s@gredo");
    EXPECT_EQ(conexaoSemSenha("postgresql://u@h/db?password=abc&sslmode=disable", &senha),
              "postgresql://u@h/db?sslmode=disable");
    EXPECT_EQ(senha, "abc");
    EXPECT_EQ(conexaoSemSenha("host=h password='a b' dbname=d", &senha), "host=h dbname=d");
    EXPECT_EQ(senha, "a b");
}

}  // namespace
