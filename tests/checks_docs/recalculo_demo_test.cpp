// The value recalculation over the demo month, on both engines: it writes only the rows whose
// values change, leaves the values (and the file) as they were on data already right, and the
// automatic form is skipped only while nothing was written since the last recalculation.
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/formato.h"
#include "base/texto.h"
#include "checks/recalculo_valores.h"
#include "demo/demo.h"
#include "efd/execucao.h"
#include "support/ambiente_sessao.h"
#include "support/comando_teste.h"

namespace zelta::teste {
namespace {

namespace fs = std::filesystem;

class RecalculoDemo : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        amb = std::make_unique<AmbienteSessao>(GetParam());
        if (!amb->disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL não executada";
        pasta = amb->dir.string();
        std::ofstream(amb->ini) << "[SPED_FISCAL]\nNfVenda=True\nNfEntrada=True\nNfCompra=True\nNfCupom=True\n"
                                   "IndTipoAtvPrepod=0\n";
        OpcoesDemo o;
        o.diretorioBase = pasta;
        if (pg()) o.banco = amb->local();
        ASSERT_TRUE(CriarDemo(o)) << (amb->ui.registros.empty() ? std::string() : amb->ui.registros.back().texto);
        amb->db.EsperaOcupadoMs = 5000;
        ASSERT_TRUE(amb->db.BASE_Definir(local(), {}, true));
        execucao().ultimoRecalculo.clear();
    }
    void TearDown() override {
        execucao().ultimoRecalculo.clear();
        amb.reset();
    }
    bool pg() const { return GetParam() == Motor::PostgreSQL; }
    std::string local() const { return pg() ? amb->local() : pasta + "/Zelta.db"; }
    Camada_BaseDados& db() { return amb->db; }

    // Every PIS/COFINS value the recalculation writes, of every item and document, one line
    // per row.
    std::string valores() {
        std::string s;
        auto ler = [&](const std::string& sql) {
            auto rs = db().CONSULTA_Carregar(sql, true);
            for (long i = 0; rs && i < rs->RecordCount(); ++i) {
                for (const Valor& v : rs->linha(i))
                    s += (v.nulo() ? std::string("NULL") : v.ehTexto() ? v.texto() : Fmt_Decimal(v.dinheiro(), 4)) + ";";
                s += "\n";
            }
        };
        ler("SELECT LINK, ITEM, CODIGO, CFOP, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, "
            "SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_PIS, ALIQUOTA_COFINS, BASE_PIS, BASE_COFINS, VALOR_PIS, VALOR_COFINS "
            "FROM TABELA_NOTA2 ORDER BY LINK, ITEM, CODIGO");
        ler("SELECT LINK, CFOP, UNIDADE_NEGOCIO, BASE_PIS, BASE_COFINS, VALOR_PIS, VALOR_COFINS FROM TABELA_NOTA1 "
            "ORDER BY LINK");
        return s;
    }
    long long numero(const std::string& sql) {
        auto rs = db().CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio() && !rs->linha(0)[0].nulo() ? rs->linha(0)[0].inteiro() : -999;
    }
    void executar(const std::string& sql) { ASSERT_TRUE(db().COMANDO_Executar(sql, true)) << sql; }

    // Rows the recalculation wrote through the layer.
    long long recalcular(bool automatico, ResultadoRecalculo esperado = ResultadoRecalculo::Concluido) {
        const long long antes = db().RegistrosGravados;
        EXPECT_EQ(Recalcular_Valores(db(), execucao(), automatico, DEMO_MES, DEMO_ANO, {}), esperado);
        return db().RegistrosGravados - antes;
    }

    // The month's file, written by the command line without the check run (so without a
    // recalculation of its own).
    std::string arquivo() {
        std::string c = std::string(ZELTA_CLI) + " gerar --base " + pasta + " --mes " + std::to_string(DEMO_MES) +
                        " --ano " + std::to_string(DEMO_ANO) + " --opcoes VECKN --sem-verificacao --sim";
        if (pg()) c += " --banco '" + amb->local() + "'";
        const SaidaComando s = ExecutarComando(c, false);
        EXPECT_EQ(s.codigo, 0) << s.texto;
        const std::string caminho = Trim(s.texto.substr(s.texto.find_last_of('\n', s.texto.size() - 2) + 1));
        std::ifstream f(caminho, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::unique_ptr<AmbienteSessao> amb;
    std::string pasta;
};

TEST_P(RecalculoDemo, GravaSoOQueMudaEDeixaValoresEArquivoComoEram) {
    const std::string original = valores();
    const std::string arquivoOriginal = arquivo();
    ASSERT_FALSE(arquivoOriginal.empty());

    // The demo's values are already right: the stand-alone recalculation writes nothing.
    EXPECT_EQ(recalcular(false), 0);
    EXPECT_EQ(valores(), original);

    // A stale row of each kind: a coupon item with a rate the product does not have, a sales
    // item without its COFINS, an entry item whose two bases disagree, a document total.
    struct Estrago {
        const char* linha;   // selects the LINK of the row to spoil
        const char* sql;     // %L: that LINK
    } estragos[] = {
        {"SELECT MIN(I.LINK) FROM TABELA_NOTA2 I INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK "
         "WHERE N.TIPO_IMPRESSAO = 2 AND I.ITEM = 1 AND I.VALOR_PIS > 0",
         "UPDATE TABELA_NOTA2 SET ALIQUOTA_PIS = 0, VALOR_PIS = 0 WHERE ITEM = 1 AND LINK = %L"},
        {"SELECT MIN(I.LINK) FROM TABELA_NOTA2 I INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK "
         "WHERE N.TIPO = 1 AND N.TIPO_IMPRESSAO = 4 AND I.ITEM = 1 AND I.VALOR_COFINS > 0",
         "UPDATE TABELA_NOTA2 SET VALOR_COFINS = NULL WHERE ITEM = 1 AND LINK = %L"},
        {"SELECT MIN(I.LINK) FROM TABELA_NOTA2 I INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK "
         "WHERE N.TIPO = 5 AND I.ITEM = 1 AND I.BASE_PIS > 0 AND I.BASE_PIS = I.BASE_COFINS",
         "UPDATE TABELA_NOTA2 SET BASE_PIS = BASE_PIS - 1 WHERE ITEM = 1 AND LINK = %L"},
        {"SELECT MAX(LINK) FROM TABELA_NOTA1 WHERE TIPO_IMPRESSAO = 2 AND VALOR_PIS > 0",
         "UPDATE TABELA_NOTA1 SET VALOR_PIS = 0, VALOR_COFINS = 0 WHERE LINK = %L"},
    };
    for (const Estrago& e : estragos) {
        const long long link = numero(e.linha);
        ASSERT_GT(link, 0) << e.linha;
        executar(Substituir(e.sql, "%L", std::to_string(link)));
        ASSERT_EQ(db().RegistrosAfetados, 1) << e.sql;
    }
    ASSERT_NE(valores(), original);

    // Each spoilt row is written once, nothing else: the entry's document, whose base is the
    // sum its repaired item gives back, is not written.
    EXPECT_EQ(recalcular(false), 4);
    EXPECT_EQ(valores(), original);
    EXPECT_EQ(arquivo(), arquivoOriginal);

    // Nothing written since: the automatic form is skipped, and when run anyway (another
    // process, a new connection) it writes nothing either.
    EXPECT_EQ(recalcular(true), 0);
    execucao().ultimoRecalculo.clear();
    EXPECT_EQ(recalcular(true), 0);
    EXPECT_EQ(valores(), original);
}

TEST_P(RecalculoDemo, AutomaticoRefeitoQuandoAlgoFoiGravadoDesde) {
    const std::string original = valores();
    ASSERT_EQ(recalcular(false), 0);
    const std::string estraga =
        "UPDATE TABELA_NOTA1 SET VALOR_PIS = 0 WHERE LINK = (SELECT MAX(LINK) FROM TABELA_NOTA1 WHERE VALOR_PIS > 0)";

    // Written through the same connection.
    executar(estraga);
    EXPECT_EQ(recalcular(true), 1);
    EXPECT_EQ(valores(), original);

    // Written by another connection (another workstation, another program).
    EXPECT_EQ(recalcular(true), 0);
    {
        Camada_BaseDados outra;
        ASSERT_TRUE(outra.BASE_Definir(local(), {}, true));
        ASSERT_TRUE(outra.COMANDO_Executar(estraga, true));
    }
    EXPECT_EQ(recalcular(true), 1);
    EXPECT_EQ(valores(), original);

    // A recalculation inside a job's transaction that is then undone (a cancelled check run):
    // the data are back as they were before it, so the next one runs.
    executar(estraga);
    ASSERT_TRUE(db().IniciarTransacao());
    EXPECT_EQ(recalcular(true), 1);
    ASSERT_TRUE(db().DesfazerTransacao());
    ASSERT_NE(valores(), original);
    EXPECT_EQ(recalcular(true), 1);
    EXPECT_EQ(valores(), original);
}

// The automatic form normalises the products of the month's items only (its cost follows the
// month); the stand-alone form the whole register.
TEST_P(RecalculoDemo, AutomaticoNormalizaSoOsProdutosDoMes) {
    executar("INSERT INTO TABELA_PRO (CODIGO, DESCRICAO, UNIDADE, ALIQUOTA_PIS) VALUES ('PARADO', 'SEM MOVIMENTO', 'UN', NULL)");
    executar("UPDATE TABELA_PRO SET ALIQUOTA_COFINS = NULL WHERE CODIGO = (SELECT MIN(CODIGO) FROM TABELA_NOTA2 "
             "WHERE DIA BETWEEN '" + std::to_string(DEMO_ANO) + "-" + std::to_string(DEMO_MES) + "-01' AND '" +
             std::to_string(DEMO_ANO) + "-" + std::to_string(DEMO_MES) + "-30 23:59:59')");
    const std::string nulos = "SELECT COUNT(*) FROM TABELA_PRO WHERE ALIQUOTA_PIS IS NULL OR ALIQUOTA_COFINS IS NULL";
    ASSERT_EQ(numero(nulos), 2);
    execucao().opcoes = OpcoesGeracao{};
    execucao().opcoes.NfVenda = execucao().opcoes.NfCupom = execucao().opcoes.NfEntrada = true;
    execucao().inicio = Data::de(DEMO_ANO, DEMO_MES, 1);
    execucao().fim = execucao().inicio.ultimoDiaDoMes();
    execucao().unidades = "1,2";
    recalcular(true);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM TABELA_PRO WHERE ALIQUOTA_PIS IS NULL AND CODIGO = 'PARADO'"), 1);
    EXPECT_EQ(numero(nulos), 1);
    recalcular(false);
    EXPECT_EQ(numero(nulos), 0);
}

ZELTA_MOTORES(RecalculoDemo);

}  // namespace
}  // namespace zelta::teste
