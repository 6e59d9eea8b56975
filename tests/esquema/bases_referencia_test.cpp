// Sped.db and Ceps.db built from the shipped reference data.
#include <gtest/gtest.h>

#include "base/sessao.h"

#include <cstdlib>
#include <filesystem>
#include "base/diretorio_dados.h"
#include "db/bases_referencia.h"
#include "esquema/base_com_sped.h"

namespace zelta {
namespace {

using teste::contar;

class BasesReferencia : public testing::Test {
protected:
    void SetUp() override {
        base = std::make_unique<teste::BaseVazia>(teste::Motor::SQLite);
        definirDiretorioBase(base->pasta());
        definirUi(&ui);
    }
    void TearDown() override { definirUi(nullptr); }
    std::unique_ptr<teste::BaseVazia> base;
    InteracaoRoteirizada ui;
};

TEST_F(BasesReferencia, SpedComVersaoListasETabelasDeValores) {
    const std::string arq = base->pasta() + "/Sped.db";
    ASSERT_TRUE(CriarBaseSped(arq));
    Camada_BaseDados sped;
    ASSERT_TRUE(sped.BASE_Definir(arq, {}, true));
    auto v = sped.CONSULTA_Carregar("SELECT Versao FROM Tabela_Config", true);
    ASSERT_EQ(v->RecordCount(), 1);
    EXPECT_EQ((*v)["Versao"].texto(), "9.02");
    struct Caso { const char* tabela; long linhas; };
    for (const Caso& c : {Caso{"TABELA_OPER_GER_CRED", 3}, {"TABELA_ALIQUOTAS_VALIDAS_COMPRAS", 3},
                          {"TABELA_ALIQUOTAS_CREDITO_PRESUMIDO", 6}, {"Tabela_NCM_CST4", 161},
                          {"Tabela_Ind_Nat_PJ", 6}, {"Tabela_Ind_Tip_Atv_Prepo", 6}, {"Tabela_Ind_Especial", 5}})
        EXPECT_EQ(contar(sped, std::string("SELECT COUNT(*) FROM ") + c.tabela), c.linhas) << c.tabela;
    // a rate is found by its value, as the item editor asks
    EXPECT_EQ(contar(sped, "SELECT CODIGO FROM TABELA_ALIQUOTAS_CREDITO_PRESUMIDO WHERE PIS = 0.5775"), 3);
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM TABELA_ALIQUOTAS_VALIDAS_COMPRAS WHERE COFINS = 7.6"), 1);
    // a prefix entry covers every NCM that starts with it
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM Tabela_NCM_CST4 WHERE ESCOPO = 'prefixo' "
                           "AND '33051000' LIKE NCM || '%'"),
              1);
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM TABELA_OPER_GER_CRED WHERE COD_OPER_GER_CRED = '01' "
                           "AND CFOP LIKE '%;1102;%' AND CFOP LIKE ';%;'"),
              1);
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM Tabela_Ind_Especial WHERE Descricao = 'Nenhuma'"), 0);
    // a second build replaces the file
    sped.Fechar();
    ASSERT_TRUE(CriarBaseSped(arq));
    ASSERT_TRUE(sped.BASE_Definir(arq, {}, true));
    EXPECT_EQ(contar(sped, "SELECT COUNT(*) FROM Tabela_Config"), 1);
}

TEST_F(BasesReferencia, CepsComMunicipiosEApostrofos) {
    const std::string arq = base->pasta() + "/Ceps.db";
    ASSERT_TRUE(CriarBaseCeps(arq));
    Camada_BaseDados ceps;
    ASSERT_TRUE(ceps.BASE_Definir(arq, {}, true));
    EXPECT_EQ(contar(ceps, "SELECT COUNT(*) FROM TABELA_MUNICIPIOS_IBGE"), 5571);
    auto cmd = ceps.Preparar("SELECT COD_UF, COD_MUNICIPIO FROM TABELA_MUNICIPIOS_IBGE "
                             "WHERE UF = ? AND (NOMEMUNICIPIO = ? OR NOMESEMACENTO = ?)",
                             true);
    struct Caso { const char* uf; const char* nome; const char* codigo; };
    for (const Caso& c : {Caso{"RS", "PORTO ALEGRE", "4314902"}, {"SP", "SANTA BARBARA D'OESTE", "3545803"},
                          {"SP", "SÃO PAULO", "3550308"}, {"RO", "ESPIGÃO D'OESTE", "1100098"}}) {
        cmd->bind(1, c.uf).bind(2, c.nome).bind(3, c.nome);
        auto rs = cmd->consultar();
        ASSERT_TRUE(rs && !rs->vazio()) << c.nome;
        EXPECT_EQ((*rs)["COD_UF"].texto() + (*rs)["COD_MUNICIPIO"].texto(), c.codigo) << c.nome;
    }
    for (const char* t : {"TABELA_CIDADE", "TABELA_RUAS", "TABELA_TIPO_LOG"}) {
        EXPECT_TRUE(ceps.Existe_Tabela(t)) << t;
        EXPECT_EQ(contar(ceps, std::string("SELECT COUNT(*) FROM ") + t), 0);
    }
}

TEST_F(BasesReferencia, GarantirNaoRefazArquivoExistente) {
    const std::string arq = base->pasta() + "/Sped.db";
    ASSERT_TRUE(GarantirBaseSped(arq));
    {
        Camada_BaseDados sped;
        ASSERT_TRUE(sped.BASE_Definir(arq, {}, true));
        ASSERT_TRUE(sped.COMANDO_Executar("UPDATE Tabela_Config SET Versao = '9.05'", true));
    }
    ASSERT_TRUE(GarantirBaseSped(arq));
    Camada_BaseDados sped;
    ASSERT_TRUE(sped.BASE_Definir(arq, {}, true));
    auto rs = sped.CONSULTA_Carregar("SELECT Versao FROM Tabela_Config", true);
    EXPECT_EQ((*rs)[0].texto(), "9.05");
}

TEST_F(BasesReferencia, PastaDeDadosAusenteFalhaSemCriarArquivo) {
    const std::string vazia = base->pasta() + "/sem_dados";
    std::filesystem::create_directories(vazia);
    std::filesystem::copy_file(diretorioDados() + "municipios_ibge.csv", vazia + "/municipios_ibge.csv");
    struct Variavel {
        explicit Variavel(const std::string& v) { setenv("ZELTA_DIR_DADOS", v.c_str(), 1); }
        ~Variavel() { unsetenv("ZELTA_DIR_DADOS"); }
    } variavel(vazia);
    EXPECT_EQ(diretorioDados(), vazia + "/");
    const std::string arq = base->pasta() + "/Sped.db";
    EXPECT_FALSE(CriarBaseSped(arq));
    EXPECT_FALSE(std::filesystem::exists(arq));
    EXPECT_TRUE(ui.contem("oper_ger_cred.csv"));
}

}  // namespace
}  // namespace zelta
