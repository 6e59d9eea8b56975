// Structure changes queued and applied on both engines.
#include <gtest/gtest.h>

#include "support/banco_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

TEST(Estrutura, TipoDeCampoEmCadaMotor) {
    struct Caso { const char* jet; const char* sqlite; const char* pg; };
    const Caso casos[] = {
        {"Codigo COUNTER", "Codigo INTEGER PRIMARY KEY AUTOINCREMENT", "Codigo SERIAL PRIMARY KEY"},
        {"Nome Text(50)", "Nome VARCHAR(50)", "Nome VARCHAR(50)"},
        {"Email TEXT (200)", "Email VARCHAR(200)", "Email VARCHAR(200)"},
        {"Obs MEMO", "Obs TEXT", "Obs TEXT"},
        {"NumECF LONG", "NumECF INTEGER", "NumECF INTEGER"},
        {"COOReinicio INTEGER", "COOReinicio INTEGER", "COOReinicio INTEGER"},
        {"B BYTE", "B INTEGER", "B INTEGER"},
        {"Data_atualizado DATE", "Data_atualizado TEXT", "Data_atualizado TIMESTAMP"},
        {"Quando DATETIME", "Quando TEXT", "Quando TIMESTAMP"},
        {"Valor CURRENCY", "Valor REAL", "Valor NUMERIC(19,4)"},
        {"Taxa DOUBLE", "Taxa REAL", "Taxa DOUBLE PRECISION"},
        {"Ativo YESNO", "Ativo INTEGER", "Ativo INTEGER"},
        {"SPED integer", "SPED INTEGER", "SPED INTEGER"},
    };
    Camada_BaseDados sqlite, pg;
    pg.TipoBancoDados = TipoBanco::PostgreSQL;
    for (const auto& c : casos) {
        EXPECT_EQ(sqlite.Est_TrocarTipoCampo(c.jet), c.sqlite);
        EXPECT_EQ(pg.Est_TrocarTipoCampo(c.jet), c.pg);
    }
}

class EstruturaMotores : public BancoTeste {
protected:
    void enfileirarTudo() {
        // Queued out of order on purpose: tables go first, then columns, then indexes.
        db.Est_Indice_Criar("Tabela_Sped_Ecf", "Codigo", "ID_Ecf", true, true);
        db.Est_Campo_Criar("Tabela_Sped_Ecf", "Ativo INTEGER");
        db.Est_Tabela_Criar("Tabela_Sped_Ecf",
                            "Codigo COUNTER,MarcaImpressora Text(50),NumSerie Text(20),NumECF LONG,Data_atualizado DATE");
    }
};

TEST_P(EstruturaMotores, AplicaEmOrdemEToleraOQueJaExiste) {
    enfileirarTudo();
    ASSERT_TRUE(db.ESTRUTURA_Executar()) << db.ErroDescricao;
    EXPECT_TRUE(db.EstruturaTabela.empty());
    EXPECT_TRUE(db.EstruturaCampo.empty());
    EXPECT_TRUE(db.EstruturaIndice.empty());
    EXPECT_TRUE(db.Existe_Tabela("TABELA_SPED_ECF"));
    EXPECT_TRUE(db.Existe_Campo("TABELA_SPED_ECF", "ATIVO"));
    EXPECT_TRUE(db.Existe_Indice("TABELA_SPED_ECF", "ID_ECF"));
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Ecf", "NumSerie"), 20);

    // The counter numbers new rows; dates and the added column work.
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO Tabela_Sped_Ecf (NumSerie, Data_atualizado, Ativo) VALUES ('A', " +
                                    db.Con_DataHora("01/02/2024") + ", -1)"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO Tabela_Sped_Ecf (NumSerie) VALUES ('B')"));
    auto rs = db.CONSULTA_Carregar("SELECT Codigo, Data_atualizado FROM Tabela_Sped_Ecf ORDER BY Codigo");
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ((*rs)["CODIGO"].inteiro(), 1);
    EXPECT_EQ((*rs)["DATA_ATUALIZADO"].data(), Data::de(2024, 2, 1));

    // Everything again: each item finds its object there and is skipped silently.
    enfileirarTudo();
    EXPECT_TRUE(db.ESTRUTURA_Executar());
    EXPECT_EQ(db.ErroNumero, 0);
    EXPECT_TRUE(ui.registros.empty());
}

TEST_P(EstruturaMotores, AlteraTamanhoDoCampoSemPerderDados) {
    db.Est_Tabela_Criar("Tabela_Sped_Contabilista", "Codigo COUNTER,Nome Text(50),Email Text(100),Cpf Text(14)");
    ASSERT_TRUE(db.ESTRUTURA_Executar());
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO Tabela_Sped_Contabilista (Nome, Email) VALUES ('A', 'a@b.c')"));
    db.Est_Campo_AlterarTamanho("Tabela_Sped_Contabilista", "Email", 200);
    ASSERT_EQ(db.EstruturaCampo.size(), 1u);
    EXPECT_EQ(db.EstruturaCampo[0].CampoDestino, "(200)");
    EXPECT_EQ(db.EstruturaCampo[0].TipoOperacao, 4);
    ASSERT_TRUE(db.ESTRUTURA_Executar()) << db.ErroDescricao;
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Email"), 200);
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Nome"), 50);
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Cpf"), 14);
    auto rs = db.CONSULTA_Carregar("SELECT Email FROM Tabela_Sped_Contabilista");
    EXPECT_EQ((*rs)["EMAIL"].texto(), "a@b.c");
    // Still usable after the change, also by a fresh connection.
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO Tabela_Sped_Contabilista (Nome) VALUES ('B')"));
    ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true));
    EXPECT_EQ(db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Email"), 200);
    auto n = db.CONSULTA_Carregar("SELECT COUNT(*) AS N FROM Tabela_Sped_Contabilista");
    EXPECT_EQ((*n)["N"].inteiro(), 2);
}

TEST_P(EstruturaMotores, FalhaParaEMostraOProgresso) {
    db.Est_Tabela_Criar("TABELA_A", "Codigo LONG");
    db.Est_Campo_Criar("TABELA_INEXISTENTE", "Nome Text(10)");
    db.Est_Campo_Criar("TABELA_A", "Nome Text(10)");
    db.Est_Indice_Criar("TABELA_A", "Codigo", "ID_A", true, false);
    EXPECT_FALSE(db.ESTRUTURA_Executar(true));
    EXPECT_NE(db.ErroNumero, 0);
    // The applied table queue is gone; the failed column and everything after it stay.
    EXPECT_TRUE(db.EstruturaTabela.empty());
    ASSERT_EQ(db.EstruturaCampo.size(), 2u);
    EXPECT_EQ(db.EstruturaCampo[0].Tabela, "TABELA_INEXISTENTE");
    EXPECT_EQ(db.EstruturaIndice.size(), 1u);
    ASSERT_EQ(ui.registros.size(), 1u);
    const std::string& t = ui.registros[0].texto;
    EXPECT_NE(t.find(" na ATUALIZAÇÃO da base de dados "), std::string::npos) << t;
    EXPECT_NE(t.find("\r\n\r\n\r\nCriando Campo\r\n\tTabela: TABELA_INEXISTENTE\r\n\tCampo: Nome Text(10)"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("A movimentação não foi efetuada."), std::string::npos);
    EXPECT_NE(t.find("(Camada_BaseDados.ESTRUTURA_Executar)"), std::string::npos);

    // Without showing, and with the failing item marked to be ignored, the rest is applied.
    ui.registros.clear();
    db.EstruturaCampo[0].IgnorarErro = true;
    EXPECT_TRUE(db.ESTRUTURA_Executar(false));
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_TRUE(db.Existe_Campo("TABELA_A", "NOME"));
    EXPECT_TRUE(db.Existe_Indice("TABELA_A", "ID_A"));
}

TEST_P(EstruturaMotores, FalhaSemMostrarNaoAparece) {
    db.Est_Indice_Criar("TABELA_NADA", "X", "ID_NADA");
    EXPECT_FALSE(db.ESTRUTURA_Executar(false));
    EXPECT_NE(db.ErroNumero, 0);
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_NE(db.ErroDescricao.find("Criando Índice\r\n\tTabela: TABELA_NADA\r\n\tÍndice: ID_NADA\r\n\tCampos: X\r\n\t"
                                    "Índice Único: Não\r\n\tÍndice Primário: Não"),
              std::string::npos)
        << db.ErroDescricao;
}

ZELTA_MOTORES(EstruturaMotores);

}  // namespace
