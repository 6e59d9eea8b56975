// The check run and the stand-alone recalculation through dravik-cli over the demo month, on
// both engines: the clean month passes, the dirty one fails with a section for each of its
// document and printer faults, and the repairs stay in the database.
#include <gtest/gtest.h>

#include "caminhos_teste.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/comando_teste.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "db/camada_basedados.h"
#include "demo/demo.h"
#include "fixture_docs.h"

namespace zelta::teste {
namespace {

namespace fs = std::filesystem;

using Saida = SaidaComando;
Saida executar(const std::string& comando) { return ExecutarComando(comando, true); }

struct Caso {
    Motor motor;
    bool sujo;
};

class DemoCli : public testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        base = std::make_unique<BaseVazia>(GetParam().motor);
        if (!base->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL não executada";
        pasta = base->pasta();
        std::ofstream(pasta + "/zelta.ini") << "[SPED_FISCAL]\nNfVenda=True\nNfEntrada=True\nNfCompra=True\n"
                                               "NfCupom=True\nIndTipoAtvPrepod=0\n";
        setenv("ZELTA_INI", (pasta + "/zelta.ini").c_str(), 1);
        definirDiretorioBase(pasta);
        definirUi(&ui);
        OpcoesDemo o;
        o.diretorioBase = pasta;
        o.sujo = GetParam().sujo;
        if (GetParam().motor == Motor::PostgreSQL) o.banco = base->local();
        ASSERT_TRUE(CriarDemo(o)) << (ui.registros.empty() ? std::string() : ui.registros.back().texto);
        ASSERT_TRUE(db.BASE_Definir(GetParam().motor == Motor::PostgreSQL ? base->local() : pasta + "/Zelta.db", {},
                                    true));
    }
    void TearDown() override {
        db.Fechar();
        definirUi(nullptr);
        unsetenv("ZELTA_INI");
        base.reset();
    }
    std::string cli(const std::string& comando) {
        std::string s = std::string(ZELTA_CLI) + " " + comando + " --base " + pasta;
        if (GetParam().motor == Motor::PostgreSQL) s += " --banco '" + base->local() + "'";
        return s;
    }
    long long numero(const std::string& sql) {
        auto rs = db.CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio() ? rs->linha(0)[0].inteiro() : -999;
    }

    std::unique_ptr<BaseVazia> base;
    std::string pasta;
    InteracaoRoteirizada ui;
    Camada_BaseDados db;
};

TEST_P(DemoCli, VerificacaoDoMes) {
    const bool sujo = GetParam().sujo;
    // The coupon whose items the dirty month lost.
    const long long semItens = numero("SELECT MIN(TABELA_NOTA1.LINK) FROM TABELA_NOTA1 LEFT JOIN TABELA_NOTA2 ON "
                                      "TABELA_NOTA2.LINK = TABELA_NOTA1.LINK WHERE TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
                                      "AND TABELA_NOTA2.LINK IS NULL");
    const Saida s = executar(cli("verificar --mes " + std::to_string(DEMO_MES) + " --ano " + std::to_string(DEMO_ANO)));
    const std::string relatorio = DeWin1252(lerArquivo(pasta + "/LOGs/SPED_PC_-_Erros_Validacao.txt"));
    ASSERT_EQ(s.codigo, sujo ? 1 : 0) << s.texto << relatorio;
    if (!sujo) {
        EXPECT_EQ(relatorio, "");
        return;
    }
    for (const char* titulo :
         {"++ NOTAS SEM ITENS ++", "++ VALOR ICMS NEGATIVO - COMPRAS ++", "++ IMPORTAÇÃO - CÓD. EXPORTADOR ++",
          "++ REDUÇÃO Z - CAMPOS OBRIGATÓRIOS EM BRANCO ++", "++ LANÇAMENTOS DE REDUÇÃO Z EM DUPLICIDADE ++",
          "++ CUPONS SEM LANÇAMENTOS DE REDUÇÃO Z ++", "++ REDUÇÃO Z SEM VENDAS ++", "++ DUPLICIDADE ECF's ++",
          "++ ECF - CONTADOR DE REINÍCIO ++", "++ CADASTRO DE ECF's ++", " - Nota nº: 901\r\n"})
        EXPECT_TRUE(Contem(relatorio, titulo)) << titulo << "\n" << relatorio;
    // Rebuilt from the sales movement, not reported.
    ASSERT_GT(semItens, 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM TABELA_NOTA2 WHERE LINK = " + std::to_string(semItens)), 2);
    EXPECT_FALSE(Contem(relatorio, " - Nota nº: " + std::to_string(numero("SELECT NUMERO FROM TABELA_NOTA1 WHERE LINK = " +
                                                                             std::to_string(semItens))) +
                                         "\r\n"));
}

// The stand-alone recalculation of a month puts back an amount that went stale; a month
// without documents changes nothing.
class DemoRecalculo : public DemoCli {};

TEST_P(DemoRecalculo, RecalculoDoMes) {
    const std::string itemCupom = "SELECT MIN(TABELA_NOTA2.LINK) FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON "
                                  "TABELA_NOTA1.LINK = TABELA_NOTA2.LINK WHERE TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
                                  "AND TABELA_NOTA2.VALOR_PIS > 0";
    const long long link = numero(itemCupom);
    ASSERT_GT(link, 0);
    const std::string pis = "SELECT ROUND(SUM(VALOR_PIS) * 100) FROM TABELA_NOTA2 WHERE LINK = " + std::to_string(link);
    const long long antes = numero(pis);
    ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_NOTA2 SET ALIQUOTA_PIS = 0, VALOR_PIS = 0 WHERE LINK = " +
                                        std::to_string(link),
                                    true));
    const Saida vazio = executar(cli("recalcular --mes 1 --ano 2020"));
    EXPECT_EQ(vazio.codigo, 1) << vazio.texto;
    EXPECT_TRUE(Contem(vazio.texto, "Não Existem Notas para o Período Escolhido!")) << vazio.texto;
    EXPECT_EQ(numero(pis), 0);

    const Saida s = executar(cli("recalcular --mes " + std::to_string(DEMO_MES) + " --ano " + std::to_string(DEMO_ANO)));
    EXPECT_EQ(s.codigo, 0) << s.texto;
    EXPECT_TRUE(Contem(s.texto, "Valores Atualizados com Sucesso")) << s.texto;
    EXPECT_EQ(numero(pis), antes);
}

std::string nomeCaso(const testing::TestParamInfo<Caso>& i) {
    return std::string(i.param.motor == Motor::SQLite ? "SQLite" : "PostgreSQL") + (i.param.sujo ? "Suja" : "Limpa");
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoCli,
                         testing::Values(Caso{Motor::SQLite, false}, Caso{Motor::SQLite, true},
                                         Caso{Motor::PostgreSQL, false}, Caso{Motor::PostgreSQL, true}),
                         nomeCaso);
INSTANTIATE_TEST_SUITE_P(Demo, DemoRecalculo,
                         testing::Values(Caso{Motor::SQLite, false}, Caso{Motor::PostgreSQL, false}), nomeCaso);

}  // namespace
}  // namespace zelta::teste
