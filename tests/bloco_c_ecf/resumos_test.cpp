// Model 02 consolidations (C380, C381, C385) and utility bills (C500, C501, C505) in whole
// generations of March 2024, and the same file from both engines.
#include <gtest/gtest.h>

#include "base/texto.h"
#include "cenarios.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_c_resumos.h"

namespace zelta {
namespace {

using teste::ArquivoGerado;
using teste::Opcoes;
using V = std::vector<std::string>;

class ResumosBlocoC : public ::testing::TestWithParam<teste::Motor> {};
ZELTA_MOTORES(ResumosBlocoC);

using teste::conferirGerado;
using teste::mensagens;

TEST_P(ResumosBlocoC, NotasModelo02De101A150) {
    BASE_ECF(b);
    teste::Cenario_Modelo02(b);
    const ArquivoGerado a = b.gerar(Opcoes("VN"));
    conferirGerado(b, a);
    EXPECT_EQ(a.doBloco("|C"), teste::BLOCO_C_MODELO02);
    // These sales pay PIS as they pay COFINS: at the item's own rate.
    EXPECT_EQ(a.campos("M210", "COD_CONT"), V{"01"});
    EXPECT_EQ(a.campos("M210", "VL_REC_BRT"), V{"400,00"});
    EXPECT_EQ(a.campos("M210", "VL_CONT_APUR"), V{"6,60"});
    EXPECT_EQ(a.campos("M610", "VL_CONT_APUR"), V{"30,40"});
    EXPECT_EQ(a.campos("M400", "CST_PIS"), V{"06"});
    EXPECT_EQ(a.campos("M400", "VL_TOT_REC"), V{"100,00"});
    EXPECT_EQ(a.campos("M410", "NAT_REC"), V{"999"});
    EXPECT_TRUE(Contem(execucao().log, " - Gravando Notas Fiscais Não Emitidas por ECF...OK!\r\n")) << execucao().log;
}

// The sums read in the background serve only when nothing was written after their read began:
// a note sold on after it (its value changed) is written as it now stands.
TEST_P(ResumosBlocoC, Modelo02LidoAdianteSoValeSemEscritaDepois) {
    for (const bool alterados : {false, true}) {
        SCOPED_TRACE(alterados);
        BASE_ECF(b);
        teste::Cenario_Modelo02(b);
        b.prepararExecucao(Opcoes("VN"));
        LeiturasEmFundo lidos = Fun_Ler_Modelo02_Adiante("1");
        lidos.esperar();
        if (alterados) {
            b.executar("UPDATE TABELA_NOTA2 SET VALOR = 30 WHERE LINK = 150");
            b.executar("UPDATE TABELA_NOTA1 SET VALOR = 30 WHERE LINK = 150");
        }
        ASSERT_TRUE(Fun_Notas_Nao_ECF("1", std::move(lidos))) << mensagens(b);
        V c380, c381;
        for (const std::string& l : b.linhasEscritas()) {
            if (l.rfind("|C380|", 0) == 0) c380.push_back(Dividir(l, '|')[7]);
            if (l.rfind("|C381|", 0) == 0) c381.push_back(Dividir(l, '|')[4]);
        }
        EXPECT_EQ(c380, V{alterados ? "520,00" : "500,00"});
        EXPECT_EQ(c381, (V{"400,00", alterados ? "120,00" : "100,00"}));
    }
}

TEST_P(ResumosBlocoC, ContasDeEnergiaEAgua) {
    BASE_ECF(b);
    teste::Cenario_Contas(b);
    const ArquivoGerado a = b.gerar(Opcoes("EC"));
    conferirGerado(b, a);
    EXPECT_EQ(a.doBloco("|C"), teste::BLOCO_C_CONTAS);
    // The electricity credit, nature 04, in M100/M105 and M500/M505.
    EXPECT_EQ(a.campos("M100", "COD_CRED"), V{"101"});
    EXPECT_EQ(a.campos("M100", "VL_BC_PIS"), V{"500,00"});
    EXPECT_EQ(a.campos("M100", "VL_CRED"), V{"8,25"});
    EXPECT_EQ(a.campos("M105", "NAT_BC_CRED"), V{"04"});
    EXPECT_EQ(a.campos("M105", "CST_PIS"), V{"50"});
    EXPECT_EQ(a.campos("M105", "VL_BC_PIS_TOT"), V{"500,00"});
    EXPECT_EQ(a.campos("M500", "VL_CRED"), V{"38,00"});
    EXPECT_EQ(a.campos("M505", "NAT_BC_CRED"), V{"04"});
    EXPECT_EQ(a.campos("M505", "VL_BC_COFINS_TOT"), V{"500,00"});
}

// The bill is written whatever its CFOP; the credit only when the CFOP generates one.
TEST_P(ResumosBlocoC, ContaSemCfopGeradorDeCredito) {
    BASE_ECF(b);
    teste::Cenario_Contas(b);
    b.prepararExecucao(Opcoes("EC"));
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;1403;"}});
    ASSERT_TRUE(Fun_Notas_Contas_De_Energia("1"));
    const V linhas = b.linhasEscritas();
    EXPECT_EQ(linhas, V(teste::BLOCO_C_CONTAS.begin() + 2, teste::BLOCO_C_CONTAS.end() - 1));
    EXPECT_TRUE(acumuladores().creditoPis.empty());
    EXPECT_TRUE(acumuladores().creditoCofins.empty());
}

// The same database gives the same file, byte for byte, on the file database and the server.
TEST(ArquivoNosDoisMotores, MesmoArquivo) {
    if (teste::servidorPg().empty()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: comparação omitida";
    std::vector<std::string> arquivos[2];
    int i = 0;
    for (teste::Motor m : {teste::Motor::SQLite, teste::Motor::PostgreSQL}) {
        teste::BaseEcf b(m);
        ASSERT_TRUE(b.disponivel());
        teste::Cenario_Cupons(b);
        teste::Cenario_Modelo02(b);
        teste::Cenario_Contas(b);
        const ArquivoGerado a = b.gerar(Opcoes("VECKN"));
        conferirGerado(b, a);
        arquivos[i++] = a.linhas;
    }
    EXPECT_GT(arquivos[0].size(), 60u);
    EXPECT_EQ(arquivos[0], arquivos[1]);
}

}  // namespace
}  // namespace zelta
