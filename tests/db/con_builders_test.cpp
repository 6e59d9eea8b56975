// Every fragment builder: the text it writes for each engine, and what that text gives when
// the engine runs it (the same answer on both).
#include <gtest/gtest.h>

#include <functional>
#include "support/banco_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

struct Caso {
    const char* nome;
    std::function<std::string(const Camada_BaseDados&)> fragmento;
    const char* sqlite;    // nullptr: not checked as text
    const char* postgres;
    const char* resultado;   // Valor::texto() of the fragment run on the row of ID 1; nullptr: not run
};

std::string tx(const Camada_BaseDados& c, const std::string& cond) { return c.Con_IIf(cond, "1", "0"); }

const std::vector<Caso>& casos() {
    static const std::vector<Caso> v = {
        {"Texto", [](auto& c) { return c.Con_Texto("O'Brien"); }, " 'O''Brien' ", " 'O''Brien' ", "O'Brien"},
        {"TextoVazio", [](auto& c) { return c.Con_Texto(""); }, " '' ", " '' ", ""},
        {"BooleanoVerdadeiro", [](auto& c) { return c.Con_Boolean(true); }, " -1 ", " -1 ", "-1"},
        {"BooleanoFalso", [](auto& c) { return c.Con_Boolean(false); }, " 0 ", " 0 ", "0"},
        {"DataSemHora", [](auto& c) { return c.Con_DataHora("05/03/2024"); }, " '2024-03-05 00:00:00' ",
         " '2024-03-05 00:00:00' ", "2024-03-05 00:00:00"},
        {"DataComHora", [](auto& c) { return c.Con_DataHora("05/03/2024 23:59:59", true); },
         " '2024-03-05 23:59:59' ", " '2024-03-05 23:59:59' ", "2024-03-05 23:59:59"},
        {"DataHoraDescartada", [](auto& c) { return c.Con_DataHora("05/03/2024 23:59:59", false); },
         " '2024-03-05 00:00:00' ", " '2024-03-05 00:00:00' ", nullptr},
        {"DataDoTipoData", [](auto& c) { return c.Con_DataHora(Data::de(2024, 12, 31, 8, 0, 1), true); },
         " '2024-12-31 08:00:01' ", " '2024-12-31 08:00:01' ", nullptr},
        {"DataSoHora", [](auto& c) { return c.Con_DataHora("23:59:59", true, true, true, true); }, " '23:59:59' ",
         " '23:59:59' ", nullptr},
        {"DataInvalidaViraTexto", [](auto& c) { return c.Con_DataHora("x'y"); }, " 'x''y' ", " 'x''y' ", nullptr},
        {"PeriodoCompara",
         [](auto& c) {
             return tx(c, "DATA BETWEEN " + c.Con_DataHora("05/03/2024") + " AND " +
                              c.Con_DataHora("05/03/2024 23:59:59", true));
         },
         nullptr, nullptr, "1"},
        {"PeriodoExcluiDiaSeguinte",
         [](auto& c) { return tx(c, "DATA >= " + c.Con_DataHora("06/03/2024")); }, nullptr, nullptr, "0"},
        {"ValorMilhar", [](auto& c) { return c.Con_Valor("1.234,56"); }, "(1234.56)", "(1234.56)", "1234.56"},
        {"ValorVirgula", [](auto& c) { return c.Con_Valor("12,5"); }, "(12.5)", "(12.5)", "12.5"},
        {"ValorNegativo", [](auto& c) { return "10 -" + c.Con_Valor("-2,5"); }, "10 -(-2.5)", "10 -(-2.5)", "12.5"},
        {"ValorCurrency", [](auto& c) { return c.Con_Valor(Currency::deTexto("1234,5")); }, "(1234.5)", "(1234.5)",
         "1234.5"},
        {"IsNull", [](auto& c) { return c.Con_IsNull("X"); }, " X IS  NULL ", " X IS  NULL ", nullptr},
        {"IsNotNull", [](auto& c) { return c.Con_IsNull("X", true); }, " X IS  NOT  NULL ", " X IS  NOT  NULL ",
         nullptr},
        {"IsNullExecutado", [](auto& c) { return tx(c, c.Con_IsNull("NULO")); }, nullptr, nullptr, "1"},
        {"IsNotNullExecutado", [](auto& c) { return tx(c, c.Con_IsNull("NOME", true)); }, nullptr, nullptr, "1"},
        {"IIf", [](auto& c) { return c.Con_IIf("VALOR > 2", "'a'", "'b'"); }, " (CASE WHEN VALOR > 2 THEN 'a' ELSE 'b' END) ",
         " (CASE WHEN VALOR > 2 THEN 'a' ELSE 'b' END) ", "a"},
        {"IIfAberto", [](auto& c) { return c.Con_IIf("A", "1", "2", true); }, " (CASE WHEN A THEN 1 ELSE 2",
         " (CASE WHEN A THEN 1 ELSE 2", nullptr},
        {"Trim", [](auto& c) { return c.Con_Trim("'  x  '"); }, " TRIM('  x  ') ", " TRIM('  x  ') ", "x"},
        {"Ucase", [](auto& c) { return c.Con_Ucase("NOME"); }, " UPPER(NOME) ", " UPPER(NOME) ", "AÇÃO O'BRIEN"},
        {"Mid", [](auto& c) { return c.Con_Mid("NOME", 2, 3); }, " SUBSTR(NOME,2,3) ", " SUBSTR(NOME,2,3) ", "ção"},
        {"Left", [](auto& c) { return c.Con_Left("NOME", 4); }, " SUBSTR(NOME,1,4) ", " SUBSTR(NOME,1,4) ", "Ação"},
        {"Right", [](auto& c) { return c.Con_Right("NOME", 6); }, " SUBSTR(NOME,-6) ", " RIGHT(NOME,6) ", "'Brien"},
        {"RightMaiorQueTexto", [](auto& c) { return c.Con_Right("'ab'", 5); }, nullptr, nullptr, "ab"},
        {"Len", [](auto& c) { return c.Con_Len("NOME"); }, " LENGTH(NOME) ", " LENGTH(NOME) ", "12"},
        {"InStr", [](auto& c) { return c.Con_InStr("NOME", "Brien"); }, " INSTR(NOME,'Brien') ",
         " STRPOS(NOME,'Brien') ", "8"},
        {"InStrApostrofeRemovido", [](auto& c) { return c.Con_InStr("NOME", "O'B"); }, " INSTR(NOME,'OB') ",
         " STRPOS(NOME,'OB') ", "0"},
        {"InStrComInicio", [](auto& c) { return c.Con_InStr("'abcabc'", "b", 3); }, nullptr, nullptr, "5"},
        {"InStrComInicioSemAchar", [](auto& c) { return c.Con_InStr("'abcabc'", "a", 5); }, nullptr, nullptr, "0"},
        {"CaracterEspecial", [](auto& c) { return c.Con_CaracterEspecial("A*B?"); }, "A%B_", "A%B_", nullptr},
        {"LikeComCuringas", [](auto& c) { return tx(c, "NOME LIKE " + c.Con_Texto(c.Con_CaracterEspecial("A*O'B?ien"))); },
         nullptr, nullptr, "1"},
        {"LikeDiferenciaCaixa", [](auto& c) { return tx(c, "NOME LIKE 'a%'"); }, nullptr, nullptr, "0"},
        {"FormatData", [](auto& c) { return c.Con_Format("DATA", 16); }, " STRFTIME('%d/%m/%Y', DATA) ",
         " TO_CHAR(CAST(DATA AS TIMESTAMP), 'DD/MM/YYYY') ", "05/03/2024"},
        {"FormatDinheiro", [](auto& c) { return c.Con_Format("VALOR", 23); }, " ARREDONDA_DINHEIRO(VALOR) ",
         " ROUND(CAST(VALOR AS NUMERIC),2) ", "2.68"},
        {"FormatDinheiroNegativo", [](auto& c) { return c.Con_ArredondaDinheiro("-VALOR"); }, nullptr, nullptr, "-2.68"},
        {"FormatDinheiroMeioCentavo", [](auto& c) { return c.Con_ArredondaDinheiro("N"); }, nullptr, nullptr, "1.01"},
        {"FormatDinheiroNulo", [](auto& c) { return c.Con_ArredondaDinheiro("NULL"); }, nullptr, nullptr, ""},
        {"FormatDesconhecido", [](auto& c) { return c.Con_Format("X", 99); }, "", "", nullptr},
        {"Concat", [](auto& c) { return c.Con_Concat({"NOME", "'-'", "ID"}); }, " (NOME || '-' || ID) ",
         " (NOME || '-' || ID) ", "Ação O'Brien-1"},
        {"ComoTexto", [](auto& c) { return c.Con_ComoTexto("ID"); }, " CAST(ID AS TEXT) ", " CAST(ID AS VARCHAR) ", "1"},
        {"ComoInteiroTrunca", [](auto& c) { return c.Con_ComoInteiro("M"); }, " CAST(M AS INTEGER) ",
         " CAST(TRUNC(CAST(M AS NUMERIC)) AS BIGINT) ", "12"},
        {"ComoInteiroDeTexto", [](auto& c) { return c.Con_ComoInteiro("'42'"); }, nullptr, nullptr, "42"},
        {"Idioma", [](auto& c) { return c.Con_Idioma(); }, "", "", nullptr},
    };
    return v;
}

}  // namespace

TEST(ConBuilders, TextoDeCadaMotor) {
    Camada_BaseDados sqlite, pg;
    pg.TipoBancoDados = TipoBanco::PostgreSQL;
    for (const auto& c : casos()) {
        SCOPED_TRACE(c.nome);
        if (c.sqlite) {
            EXPECT_EQ(c.fragmento(sqlite), c.sqlite);
        }
        if (c.postgres) {
            EXPECT_EQ(c.fragmento(pg), c.postgres);
        }
    }
}

class ConBuildersExecutados : public BancoTeste {};

TEST_P(ConBuildersExecutados, MesmoResultadoNosDoisMotores) {
    db.Est_Tabela_Criar("TABELA_T", "ID LONG,NOME Text(50),VALOR CURRENCY,DATA DATE,NULO Text(10),N DOUBLE,M DOUBLE");
    ASSERT_TRUE(db.ESTRUTURA_Executar());
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO TABELA_T (ID, NOME, VALOR, DATA, NULO, N, M) VALUES (1, " +
                                    db.Con_Texto("Ação O'Brien") + ", 2.675, " +
                                    db.Con_DataHora("05/03/2024 10:20:30", true) + ", NULL, 1.005, 12.7)"));
    for (const auto& c : casos()) {
        if (!c.resultado) continue;
        SCOPED_TRACE(c.nome);
        auto rs = db.CONSULTA_Carregar("SELECT " + c.fragmento(db) + " AS R FROM TABELA_T WHERE ID = 1");
        ASSERT_NE(rs, nullptr) << db.ErroDescricao;
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ((*rs)["R"].texto(), c.resultado);
    }
    EXPECT_TRUE(ui.registros.empty());
}

ZELTA_MOTORES(ConBuildersExecutados);
