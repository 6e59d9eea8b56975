// Block D on a small hand-built business database.
#include <gtest/gtest.h>

#include <unistd.h>


#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_d.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "support/banco_teste.h"
#include "support/linhas_arquivo.h"

using namespace zelta;

namespace {

Currency M(const char* t) { return Currency::deTexto(t); }

const char* const CHAVE = "43240111222333000181570010000000101000000107";

// Runs on SQLite and, when ZELTA_TEST_PG names a server, on PostgreSQL: the statements of the
// block must give the same lines on both.
class BlocoD : public teste::BancoTeste {
protected:
    void SetUp() override {
        teste::BancoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        definirBanco(&db);
        criarTabelas();

        auto& ex = execucao();
        ex.reiniciar();
        ex.opcoes = OpcoesGeracao{};
        ex.opcoes.NfEntrada = true;
        ex.inicio = Data::de(2024, 1, 1);
        ex.fim = Data::de(2024, 1, 31);
        ex.unidades = "1,2";
        ex.tabelaUnidades.assign(2, UnidadeNegocioRun{});
        ex.tabelaUnidades[0].Codigo = "1";
        ex.tabelaUnidades[0].CNPJ = "11111111000191";
        ex.tabelaUnidades[1].Codigo = "2";
        ex.tabelaUnidades[1].CNPJ = "22222222000191";
        Definir_Operacoes_Geradoras_Credito({{"14", ";1351;1352;1353;1354;1355;1356;1360;"},
                                             {"13", ";1301;1302;1303;1304;1305;1306;"}});
    }
    void TearDown() override {
        definirBanco(nullptr);
        teste::BancoTeste::TearDown();
    }

    void sql(const std::string& s) { ASSERT_TRUE(db.COMANDO_Executar(s, true)) << s; }

    void criarTabelas() {
        sql("CREATE TABLE TABELA_NOTA1 (LINK INTEGER, TIPO INTEGER, TIPO_NOTA INTEGER, NUMERO INTEGER, DIA TIMESTAMP, "
            "DATA_NF_COMPRA TIMESTAMP, UNIDADE_NEGOCIO INTEGER, FORNECEDOR INTEGER, CFOP TEXT, CHAVENFE TEXT, "
            "STATUSNFE INTEGER, SITUACAO INTEGER, FLAG INTEGER, VALOR NUMERIC(19,4), DESCONTO NUMERIC(19,4), BASE_ICM NUMERIC(19,4), "
            "VALOR_ICM NUMERIC(19,4), VALOR_PIS NUMERIC(19,4), VALOR_COFINS NUMERIC(19,4))");
        sql("CREATE TABLE TABELA_NOTA2 (LINK INTEGER, ITEM INTEGER, VALOR NUMERIC(19,4), SITUACAO_TRIBUTARIA_PIS INTEGER, "
            "BASE_PIS NUMERIC(19,4), ALIQUOTA_PIS NUMERIC(19,4), VALOR_PIS NUMERIC(19,4), SITUACAO_TRIBUTARIA_COFINS INTEGER, "
            "BASE_COFINS NUMERIC(19,4), ALIQUOTA_COFINS NUMERIC(19,4), VALOR_COFINS NUMERIC(19,4))");
        sql("CREATE TABLE TABELA_NOTAS (CODIGO INTEGER, ENTRADA INTEGER, NOTA_TERCEIROS INTEGER)");
        sql("CREATE TABLE TABELA_FOR (CODIGO INTEGER, CNPJ TEXT)");
        sql("INSERT INTO TABELA_NOTAS VALUES (1, 0, 0)");   // a sale
        sql("INSERT INTO TABELA_NOTAS VALUES (2, -1, 0)");  // an entry operation
        sql("INSERT INTO TABELA_FOR VALUES (1, '11222333000181')");
        sql("INSERT INTO TABELA_FOR VALUES (2, '33.000.167/0001-01')");   // typed with its punctuation
    }

    // A header of unit 1, entry (purchase) in January 2024, unless the caller says otherwise.
    void nota(int link, const std::string& cfop, const std::string& resto = {}) {
        sql("INSERT INTO TABELA_NOTA1 (LINK, TIPO, NUMERO, DIA, DATA_NF_COMPRA, UNIDADE_NEGOCIO, FORNECEDOR, CFOP, "
            "SITUACAO, FLAG, VALOR, DESCONTO) VALUES (" + std::to_string(link) + ", 5, " + std::to_string(link) +
            ", '2024-01-15 10:00:00', '2024-01-14 00:00:00', 1, 1, '" + cfop + "', 0, -1, 10, 0)");
        if (!resto.empty()) sql("UPDATE TABELA_NOTA1 SET " + resto + " WHERE LINK = " + std::to_string(link));
    }
    void item(int link, int cst, double valor, double aliqPis, double vlPis, double aliqCof, double vlCof) {
        const double base = (cst >= 50 && cst <= 67) ? valor : 0;
        sql("INSERT INTO TABELA_NOTA2 VALUES (" + std::to_string(link) + ", 1, " + std::to_string(valor) + ", " +
            std::to_string(cst) + ", " + std::to_string(base) + ", " + std::to_string(aliqPis) + ", " +
            std::to_string(vlPis) + ", " + std::to_string(cst) + ", " + std::to_string(base) + ", " +
            std::to_string(aliqCof) + ", " + std::to_string(vlCof) + ")");
    }

    std::vector<std::string> gerar(bool esperado = true) {
        const std::string caminho = base->pasta() + "/d.txt";
        EscritorEFD e;
        e.reiniciar();
        EXPECT_TRUE(e.abrir(caminho));
        EXPECT_EQ(Fun_Bloco_D(e), esperado);
        EXPECT_EQ(e.Erros_Construcao(), 0) << "a line does not fit its layout";
        e.fechar();
        return teste::linhasDoArquivo(caminho);
    }

};

TEST_P(BlocoD, SemEntradasNemComprasSoAbreEFecha) {
    nota(1, "1.353");
    item(1, 50, 100, 1.65, 1.65, 7.6, 7.6);
    execucao().opcoes.NfEntrada = false;
    execucao().opcoes.NfVenda = true;
    EXPECT_EQ(gerar(), (std::vector<std::string>{"|D001|1|", "|D990|2|"}));
    EXPECT_TRUE(acumuladores().creditoPis.empty());
}

TEST_P(BlocoD, SemDocumentosDeServicoNoPeriodo) {
    nota(1, "1.102");                                                  // goods, block C's
    nota(2, "1.353", "DIA = '2024-02-01 00:00:00'");                   // next period
    nota(3, "1.353", "FLAG = 0");                                      // left out of the file
    EXPECT_FALSE(Fun_Verifica_Notas());
    EXPECT_EQ(gerar(), (std::vector<std::string>{"|D001|1|", "|D990|2|"}));
}

TEST_P(BlocoD, TransporteEComunicacaoComCreditos) {
    // CT-e with two PIS CSTs: only the CST 50 line is a credit.
    nota(1, "1.353", "CHAVENFE = '" + std::string(CHAVE) + "', STATUSNFE = 4, VALOR = 170, BASE_ICM = 150, "
                     "VALOR_ICM = 18, DATA_NF_COMPRA = '2024-01-05 00:00:00'");
    item(1, 50, 100, 1.65, 1.65, 7.6, 7.6);
    item(1, 50, 50, 1.65, 0.83, 7.6, 3.8);
    item(1, 70, 20, 0, 0, 0, 0);
    // The supplier's outgoing CFOP on an entry, without a key: model 08, credit under 1353.
    nota(2, "5.353", "VALOR = 80, DATA_NF_COMPRA = '2024-01-10 00:00:00'");
    item(2, 50, 80, 1.65, 1.32, 7.6, 6.08);
    // Communication service of an entry operation; the CST 98 item is no credit.
    nota(3, "1.303", "TIPO = 1, TIPO_NOTA = 2, FORNECEDOR = 2, NUMERO = 500, VALOR = 200, BASE_ICM = 200, "
                     "VALOR_ICM = 50, VALOR_PIS = 3.3, VALOR_COFINS = 15.2, "
                     "DATA_NF_COMPRA = '2024-01-08 00:00:00', DIA = '2024-01-09 08:00:00'");
    item(3, 50, 200, 1.65, 3.3, 7.6, 15.2);
    item(3, 98, 10, 0, 0, 0, 0);
    // Not taken: cancelled, another unit, a sale's operation type, left out of the file.
    nota(4, "1.353", "SITUACAO = -1");
    nota(5, "1.303", "UNIDADE_NEGOCIO = 3");
    nota(6, "1.353", "TIPO = 1, TIPO_NOTA = 1");
    nota(7, "1.303", "FLAG = 0");
    for (int l = 4; l <= 7; ++l) item(l, 50, 999, 1.65, 16.48, 7.6, 75.92);

    // Accounts of the CFOPs, as block 0 leaves them for the run.
    execucao().cfopConta = {"", "1.353,4.1.1.06.001", "1.303,4.1.1.07.001"};

    // By hand: the CT-e key holds series 001 and it is a normal CT-e (TP_CT-e 0) that
    // complements no other (CHV_CTE_REF empty); the service value is the document's. The
    // detail lines take the nature the credit table gives CFOP 1353 (14), which is the nature
    // block M totals them under, and the CFOP's account; each tax is its base times its rate
    // (150 × 1,65% = 2,475 -> 2,48). The CST 70 line is no credit and states no nature.
    const std::string k = CHAVE;
    const std::string ctaFrete = "4.1.1.06.001", ctaCom = "4.1.1.07.001";
    const std::vector<std::string> esperado = {
        "|D001|0|",
        "|D010|11111111000191|",
        "|D100|0|1|11222333000181|57|00|1||1|" + k + "|05012024|05012024|0||170,00|0,00|2|170,00|150,00|18,00|||" +
            ctaFrete + "|",
        "|D101|9|150,00|50|14|150,00|1,6500|2,48|" + ctaFrete + "|",
        "|D101|9|20,00|70||0,00|0,0000|0,00|" + ctaFrete + "|",
        "|D105|9|150,00|50|14|150,00|7,6000|11,40|" + ctaFrete + "|",
        "|D105|9|20,00|70||0,00|0,0000|0,00|" + ctaFrete + "|",
        // Model 08 has no key: no series from it, no CT-e type.
        "|D100|0|1|11222333000181|08|00|||2||10012024|10012024|||80,00|0,00|2|80,00|0,00|0,00|||" + ctaFrete + "|",
        "|D101|9|80,00|50|14|80,00|1,6500|1,32|" + ctaFrete + "|",
        "|D105|9|80,00|50|14|80,00|7,6000|6,08|" + ctaFrete + "|",
        "|D500|0|1|33000167000101|21|00|||500|08012024|09012024|200,00|0,00|200,00||||200,00|50,00||3,30|15,20|",
        "|D501|50|200,00|13|200,00|1,65|3,30|" + ctaCom + "|",
        "|D505|50|200,00|13|200,00|7,60|15,20|" + ctaCom + "|",
        "|D010|22222222000191|",   // a unit without documents gets its D010 here; the finished file drops it
        "|D990|15|",
    };
    EXPECT_EQ(gerar(), esperado);

    const auto& a = acumuladores();
    ASSERT_FALSE(a.creditoPis.empty());
    EXPECT_EQ(a.creditoPis[0].codCred, "101");
    EXPECT_EQ(a.creditoPis[0].base, M("430"));
    EXPECT_EQ(a.creditoPis[0].valor, M("7,1"));
    ASSERT_FALSE(a.creditoCofins.empty());
    Currency cofins;
    for (const auto& t : a.creditoCofins) cofins += t.valor;
    EXPECT_EQ(cofins, M("32,68"));
    auto baseDetalhe = [&](const char* nat) {
        Currency b;
        for (const auto& d : a.baseCreditoPis)
            if (d.natBcCred == nat && d.aliquota == M("1,65")) b += d.base;
        return b;
    };
    EXPECT_EQ(baseDetalhe("14"), M("230"));
    EXPECT_EQ(baseDetalhe("13"), M("200"));
}

TEST_P(BlocoD, CfopSemCreditoEscreveSemAcumular) {
    Definir_Operacoes_Geradoras_Credito({{"13", ";1301;"}});
    nota(1, "1.353");
    item(1, 50, 100, 1.65, 1.65, 7.6, 7.6);
    const auto l = gerar();
    EXPECT_EQ(l.size(), 7u);   // D001, D010, D100, D101, D105, D010, D990
    EXPECT_TRUE(acumuladores().creditoPis.empty());
}

TEST_P(BlocoD, FalhaNoDetalheParaOBlocoSemD990) {
    nota(1, "1.353");
    sql("DROP TABLE TABELA_NOTA2");
    const auto l = gerar(false);
    EXPECT_EQ(l, (std::vector<std::string>{"|D001|0|", "|D010|11111111000191|",
                                           "|D100|0|1|11222333000181|08|00|||1||14012024|14012024|||10,00|0,00|2|10,00|0,00|0,00||||"}));
    EXPECT_TRUE(ui.contem("Module_Bloco_D.Fun_Transportes_Pis_Cofins"));
}

// The documents read in the background from the start of block C serve only when nothing was
// written after their read began.
TEST_P(BlocoD, DocumentosLidosAdianteSoValemSemEscritaDepois) {
    for (const bool alterados : {false, true}) {
        SCOPED_TRACE(alterados);
        sql("DELETE FROM TABELA_NOTA1");
        sql("DELETE FROM TABELA_NOTA2");
        nota(2, "5.353", "VALOR = 80, DATA_NF_COMPRA = '2024-01-10 00:00:00'");
        item(2, 50, 80, 1.65, 1.32, 7.6, 6.08);
        Fun_Ler_Bloco_D_Adiante();
        if (alterados) sql("UPDATE TABELA_NOTA1 SET VALOR = 90 WHERE LINK = 2");
        std::vector<std::string> vlDoc;
        for (const std::string& l : gerar())
            if (l.rfind("|D100|", 0) == 0) vlDoc.push_back(Dividir(l, '|')[15]);
        EXPECT_EQ(vlDoc, std::vector<std::string>{alterados ? "90,00" : "80,00"});
    }
}

ZELTA_MOTORES(BlocoD);

TEST(ModeloSituacaoD100, PelaChaveEPelaSituacao) {
    struct Caso { const char* chave; bool nula; int status; bool situacao; const char* mod; const char* sit; } casos[] = {
        {CHAVE, false, 6, false, "57", "02"}, {CHAVE, false, 5, false, "57", "02"}, {CHAVE, false, 4, true, "57", "00"},
        {"", true, 0, true, "08", "02"},       {"", false, 6, false, "08", "00"},
    };
    for (const auto& c : casos) {
        const auto r = Fun_Modelo_Situacao_D100(c.chave, c.nula, c.status, c.situacao);
        EXPECT_EQ(r.codMod, c.mod) << c.chave << c.status;
        EXPECT_EQ(r.codSit, c.sit) << c.chave << c.status;
    }
    EXPECT_EQ(Fun_CFOP_Entrada("5.353"), "1.353");
    EXPECT_EQ(Fun_CFOP_Entrada("6.303"), "2.303");
    EXPECT_EQ(Fun_CFOP_Entrada("1.353"), "1.353");
}

}  // namespace
