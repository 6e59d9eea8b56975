// The fiscal-printer steps of the check run on both engines: Redução Z closings and the ECF
// register, with the repairs they leave in the database.
#include "checks/criticas_documentos.h"

#include "checks/criticas_dados.h"

#include "base/texto.h"
#include "fixture_docs.h"

namespace zelta::teste {
namespace {

const std::string CABECALHO = " Data         Máquina    Série ECF";

class ReducaoZ : public DocsTeste {
protected:
    // A closing of printer `serie` on the day (of November 2026), every field filled.
    void reducao(const std::string& serie, int diaMes, const Colunas& extra = {}) {
        inserir("TABELA_REDUCAOZ",
                com({{"NUMSERIE", texto(serie)}, {"NUMECF", "1"}, {"NUMLOJA", "1"}, {"MARCAIMPRESSORA", "'BEMATECH'"},
                     {"MODELOIMPRESSORA", "'MP-4000'"}, {"VERSAOIMPRESSORA", "'01.00.01'"},
                     {"DATAMOVIMENTO", db.Con_DataHora(Data::de(2026, 11, diaMes))}, {"NUMEROREDUCAO", "10"},
                     {"COOINICIAL", "1"}, {"COOFINAL", "2"}, {"COOREDZ", "3"}, {"GRANDETOTAL", "1000"},
                     {"TOTALIZADORESTRIBUTADOS", "'100,00;'"}, {"ALIQUOTAS", "'17;'"}, {"ISENTOS", "0"},
                     {"NAOTRIBUTADOS", "0"}, {"SUBSTITUICAO", "0"}, {"CANCELAMENTOICMS", "0"},
                     {"UNIDADE_NEGOCIO", "1"}},
                    extra));
    }
    void ecf(const std::string& serie, const std::string& cro, const std::string& marca = "'BEMATECH'") {
        inserir("TABELA_SPED_ECF", {{"NUMSERIE", texto(serie)}, {"MARCAIMPRESSORA", marca},
                                    {"MODELOIMPRESSORA", "'MP-4000'"}, {"NUMECF", "1"}, {"NUMLOJA", "1"},
                                    {"VERSAOIMPRESSORA", "'01.00.01'"}, {"COOREINICIO", cro}});
    }
    void cupomDe(long link, const std::string& serie, int diaMes, long numero, int maquina = 1) {
        cupom(link, diaMes, {{"NUMERO_ECF", texto(serie)}, {"NUMERO", std::to_string(numero)},
                             {"NUM_MAQUINA", std::to_string(maquina)}});
    }
    std::string coo(const std::string& serie, int diaMes) {
        const std::string onde = " FROM TABELA_REDUCAOZ WHERE NUMSERIE = " + texto(serie) +
                                 " AND DATAMOVIMENTO = " + db.Con_DataHora(Data::de(2026, 11, diaMes));
        return valor("SELECT COOINICIAL" + onde) + "-" + valor("SELECT COOFINAL" + onde);
    }
};

TEST_P(ReducaoZ, CamposEmBrancoEDuplicidade) {
    reducao("S1", 3, {{"ALIQUOTAS", "NULL"}, {"VERSAOIMPRESSORA", "NULL"}});
    reducao("S1", 4, {{"ALIQUOTAS", "NULL"}, {"UNIDADE_NEGOCIO", "2"}});   // another unit
    reducao("S1", 11);
    reducao("S1", 11);
    reducao("S2", 11);
    EXPECT_FALSE(Fun_Verifica_Campos_Nulos_ReducaoZ(c, "1"));
    EXPECT_FALSE(Fun_Verifica_ReducaoZ_Duplicidade(c));
    EXPECT_EQ(relatorio(),
              secao("+++++++++++ REDUÇÃO Z - CAMPOS OBRIGATÓRIOS EM BRANCO ++++++++++++", "",
                    " Data Redução Z: 03/11/2026\r\n Nº Série: S1\r\n - Alíquotas\r\n - Versão Impressora\r\n\r\n") +
                  secao("++++++++++++ LANÇAMENTOS DE REDUÇÃO Z EM DUPLICIDADE +++++++++++++",
                        " Existem lançamentos de redução Z em duplicidade: \r\n" + CABECALHO,
                        " 11/11/2026   01         S1\r\n"));
}

// Closings without counters get the first and last coupon of their printer and day, or the
// counter before their own when the day has no coupon.
TEST_P(ReducaoZ, ContadoresPreenchidosPelosCupons) {
    cupomDe(1, "S1", 3, 150);
    cupomDe(2, "S1", 3, 120);
    cupomDe(3, "S1", 3, 185);
    cupomDe(4, "S2", 3, 999);
    reducao("S1", 3, {{"COOINICIAL", "0"}, {"COOFINAL", "0"}, {"COOREDZ", "186"}});
    reducao("S1", 4, {{"COOINICIAL", "NULL"}, {"COOFINAL", "NULL"}, {"COOREDZ", "200"}});
    reducao("S1", 5, {{"COOINICIAL", "10"}, {"COOFINAL", "20"}});
    EXPECT_TRUE(Fun_Verifica_Contadores_ReducaoZ(c, "1"));
    EXPECT_EQ(coo("S1", 3), "120,00-185,00");
    EXPECT_EQ(coo("S1", 4), "199,00-199,00");
    EXPECT_EQ(coo("S1", 5), "10,00-20,00");
    EXPECT_TRUE(Contem(run.log, " Verificando Redução Z...OK!"));
    EXPECT_TRUE(Contem(run.log, " Atualizando Redução Z...OK!"));
    EXPECT_EQ(relatorio(), "");

    // A closing without serial cannot be repaired: the step fails without a section.
    reducao("", 6, {{"NUMSERIE", "NULL"}, {"COOINICIAL", "0"}, {"COOFINAL", "0"}});
    EXPECT_FALSE(Fun_Verifica_Contadores_ReducaoZ(c, "1"));
}

// Days of coupons without closing, and closings without coupons whose totals are not their
// cancellations.
TEST_P(ReducaoZ, CuponsSemReducaoEReducaoSemVendas) {
    cupomDe(1, "S1", 3, 10);
    cupomDe(2, "S2", 6, 20, 2);
    cupomDe(3, "S2", 6, 21, 2);
    cupomDe(4, "S3", 6, 30);
    exec("UPDATE TABELA_NOTA1 SET SITUACAOECF = -1 WHERE LINK = 4");   // cancelled coupon
    reducao("S1", 3);
    reducao("S1", 8, {{"TOTALIZADORESTRIBUTADOS", "'100,00;50,50;'"}, {"NUMECF", "4"}});
    reducao("S1", 9, {{"TOTALIZADORESTRIBUTADOS", "'50,00;'"}, {"ISENTOS", "10"}, {"CANCELAMENTOICMS", "60"}});
    reducao("S1", 12, {{"TOTALIZADORESTRIBUTADOS", "NULL"}});
    EXPECT_FALSE(Fun_Verifica_Vendas_sem_RecucaoZ(c, "1"));
    EXPECT_FALSE(Fun_Verifica_ReducaoZ_Sem_Vendas(c, "1"));
    EXPECT_EQ(relatorio(), secao("+++++++++++++ CUPONS SEM LANÇAMENTOS DE REDUÇÃO Z ++++++++++++++++",
                                 " Existem cupons fiscais sem lançamentos de redução Z: \r\n" + CABECALHO,
                                 " 06/11/2026   02         S2\r\n") +
                               secao("+++++++++++++++++++++ REDUÇÃO Z SEM VENDAS +++++++++++++++++++++++",
                                     " Existem lançamentos de redução Z sem vendas: \r\n Data         Nº ECF     Série ECF",
                                     " 08/11/2026   04         S1\r\n"));
}

// The register: duplicated serials, zero restart counters; a closing's unregistered serial
// takes the register entry of a twin printer, or is reported (without blocking).
TEST_P(ReducaoZ, CadastroDeEcfs) {
    ecf("S1", "5");
    ecf("S1", "5");
    ecf("S2", "0");
    ecf("S3", "7", "'DARUMA'");
    reducao("S8", 3, {{"MARCAIMPRESSORA", "'DARUMA'"}});   // twin of S3
    cupomDe(1, "S8", 3, 40);
    reducao("S9", 3, {{"MARCAIMPRESSORA", "'ELGIN'"}, {"NUMECF", "3"}});
    EXPECT_FALSE(Fun_Verifica_ECF_Duplicidade(c));
    EXPECT_FALSE(Fun_Verifica_ECF_CRO(c, "1"));
    EXPECT_EQ(valor("SELECT MARCAIMPRESSORA FROM TABELA_SPED_ECF WHERE NUMSERIE = 'S8'"), "DARUMA");
    EXPECT_EQ(valor("SELECT MARCAIMPRESSORA FROM TABELA_SPED_ECF WHERE NUMSERIE = 'S9'"), "sem linha");
    db.MinhaUN = 1;
    EXPECT_TRUE(Fun_Verifica_ECF_Cadastro(c));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ DUPLICIDADE ECF's ++++++++++++++++++++++++",
                                 " Existem impressoras duplicadas no cadastro de ECF's: ", " - S1\r\n") +
                               secao("++++++++++++++++++ ECF - CONTADOR DE REINÍCIO ++++++++++++++++++++",
                                     " As Seguintes ECF's estão com os contadores de reinício zerados: ",
                                     " - Número de Série: S2\r\n   Marca: BEMATECH\r\n   Modelo: MP-4000\r\n\r\n"
                                     // registered now, without counter, and it sold for the unit
                                     " - Número de Série: S8\r\n   Marca: DARUMA\r\n   Modelo: MP-4000\r\n\r\n") +
                               secao("+++++++++++++++++++++++ CADASTRO DE ECF's ++++++++++++++++++++++++",
                                     " Não foi possível encontrar o cadastro das seguintes ECF's: ",
                                     " - Nº da ECF: 3\r\n   Marca: ELGIN\r\n   Nº de Série: S9\r\n\r\n"));
}

// Totalizer texts block C cannot read, and negative totals and counters, are named with the
// closing and the field before the file is written; a well-formed closing passes.
TEST_P(ReducaoZ, ValoresInvalidosNomeadosPorLancamentoECampo) {
    const struct {
        Colunas mudanca;
        std::string esperado;   // "" = nothing to report
    } casos[] = {
        {{}, ""},
        {{{"TOTALIZADORESTRIBUTADOS", "'53,30;12,00;'"}}, ""},
        {{{"TOTALIZADORESTRIBUTADOS", "'abc;'"}}, "   - TOTALIZADORESTRIBUTADOS \"abc;\""},
        {{{"GRANDETOTAL", "-1000"}}, "   - GRANDETOTAL negativo: -1000"},
        {{{"COOFINAL", "-2"}}, "   - COOFINAL negativo: -2"},
        {{{"CANCELAMENTOICMS", "-0.5"}}, "   - CANCELAMENTOICMS negativo: -0.5"},
    };
    for (const auto& k : casos) {
        exec("DELETE FROM TABELA_REDUCAOZ");
        ASSERT_TRUE(rel.abrir(caminhoRelatorio));
        reducao("S1", 3, k.mudanca);
        const bool ok = Fun_Verifica_Valores_ReducaoZ(c, "1");
        const std::string r = relatorio();
        EXPECT_EQ(ok, k.esperado.empty()) << k.esperado;
        if (k.esperado.empty()) {
            EXPECT_EQ(r, "");
        } else {
            EXPECT_TRUE(Contem(r, "+++ REDUÇÃO Z - VALORES INVÁLIDOS +++")) << r;
            EXPECT_TRUE(Contem(r, " Redução Z ")) << r;
            EXPECT_TRUE(Contem(r, "da ECF S1 de 03/11/2026\r\n" + k.esperado)) << r;
        }
    }
    // The restart counter of a printer.
    exec("DELETE FROM TABELA_REDUCAOZ");
    ASSERT_TRUE(rel.abrir(caminhoRelatorio));
    ecf("S9", "-5");
    EXPECT_FALSE(Fun_Verifica_Valores_ReducaoZ(c, "1"));
    const std::string r = relatorio();
    EXPECT_TRUE(Contem(r, " ECF S9 (código ")) << r;
    EXPECT_TRUE(Contem(r, ")\r\n   - COOReinicio negativo: -5")) << r;
}

ZELTA_MOTORES(ReducaoZ);

}  // namespace
}  // namespace zelta::teste
