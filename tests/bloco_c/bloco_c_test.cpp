// Block C over small hand-built databases, checked line by line, with the accumulators it
// feeds and the two pendency reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "banco_notas.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_c.h"
#include "efd/blocks/nota.h"
#include "efd/execucao.h"
#include "efd/leitor_arquivo_efd.h"
#include "efd/pendencias_nfe.h"
#include "support/geracao_teste.h"

namespace zelta {
namespace {

using teste::BancoNotas;
using teste::Campos;
using teste::DocumentoTeste;

const char* const CHAVE = "43240311222333000181550010000000011000000010";

Currency C(const char* v) { return Currency::deTexto(v); }

std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return DeWin1252(ss.str());
}

// A run of March 2024 for unit 1 (and 2 when asked), its file in the temporary folder.
struct Ambiente {
    BancoNotas b;
    std::string arquivo;

    explicit Ambiente(teste::Motor motor, OpcoesGeracao op = {true, true, true, false, false, false, false},
                      bool duasUnidades = false)
        : b(motor) {
        if (!b.disponivel()) return;
        ExecucaoSPED& r = execucao();
        r.reiniciar();
        teste::PeriodoMarco2024(r, op);
        r.tabelaUnidades = {{"1", "11222333000181", "Zelta Matriz Ltda", "", "RS", "", "", "", true}};
        r.unidades = "1";
        if (duasUnidades) {
            r.tabelaUnidades.push_back({"2", "11222333000262", "", "Filial", "RS", "", "", "", false});
            r.unidades = "1,2";
        }
        r.versaoLayout = "006";
        r.cfopConta = {"", "5.102,3.1.1.01", "1.403,1.1.3.01", "1.403,1.1.3.02"};
        arquivo = b.pasta + "/bloco_c.txt";
        r.escritor.reiniciar();
        r.escritor.definirVersao(6);
        r.escritor.abrir(arquivo);
        Sub_Zera_Ajustes();
        Definir_Operacoes_Geradoras_Credito({{"01", ";1102;1403;2102;"}});
        b.inserir("TABELA_CLI", b.cliente(10));
        b.inserir("TABELA_FOR", b.fornecedor(20));
        b.inserir("TABELA_PRO", b.produto("P1"));
        b.inserir("TABELA_SPED_CFOP_CONTA", {{"CODIGO", "1"}, {"CFOP", b.txt("5.102")}, {"CODIGO_CONTA", b.txt("3.1.1.01")}});
    }
    ~Ambiente() {
        if (!b.disponivel()) return;
        execucao().escritor.fechar();
        execucao().reiniciar();
    }

    std::vector<std::string> linhas() {
        execucao().escritor.fechar();
        std::string s = lerArquivo(arquivo);
        std::vector<std::string> r;
        size_t ini = 0, p;
        while ((p = s.find("\r\n", ini)) != std::string::npos) {
            r.push_back(s.substr(ini, p - ini));
            ini = p + 2;
        }
        EXPECT_EQ(ini, s.size()) << "última linha sem CR LF";
        return r;
    }
    // Only the lines of these records, in file order.
    std::vector<std::string> registros(const std::string& reg) {
        std::vector<std::string> r;
        for (const auto& l : linhas())
            if (ComecaCom(l, "|" + reg + "|")) r.push_back(l);
        return r;
    }
};

class BlocoC : public ::testing::TestWithParam<teste::Motor> {};
ZELTA_MOTORES(BlocoC);

#define AMBIENTE(...)                      \
    Ambiente a(GetParam(), ##__VA_ARGS__); \
    if (!a.b.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida"
#define BANCO(b)                    \
    BancoNotas b(GetParam());       \
    if (!b.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida"

// The authorised NF-e sale of the examples: P1, quantity 2, 90,00 net of a 10,00 discount.
DocumentoTeste venda(BancoNotas& b, long link) {
    DocumentoTeste d{b.nota(link), {b.item(1, "P1")}};
    d.cab["VALOR"] = "90";
    d.cab["DESCONTO"] = "10";
    d.cab["BASE_ICM"] = "90";
    d.cab["VALOR_ICM"] = "15.3";
    d.cab["VALOR_PIS"] = "1.49";
    d.cab["VALOR_COFINS"] = "6.84";
    Campos& i = d.itens[0];
    i["QUANTIDADE"] = "2";
    i["VALOR"] = "90";
    i["DESCONTO"] = "10";
    i["BASE_ICM"] = "90";
    i["ALIQUOTA_ICM"] = "17";
    i["VALOR_ICM"] = "15.3";
    i["BASE_PIS"] = "90";
    i["VALOR_PIS"] = "1.49";
    i["BASE_COFINS"] = "90";
    i["VALOR_COFINS"] = "6.84";
    return d;
}

TEST_P(BlocoC, VendaAutorizadaLinhaALinha) {
    AMBIENTE();
    a.b.gravar(venda(a.b, 1));
    ASSERT_TRUE(Fun_Bloco_C());
    std::vector<std::string> esperado = {
        "|C001|0|",
        "|C010|11222333000181|2|",
        "|C100|1|0|04252011000110|55|00|1|1|" + std::string(CHAVE) +
            "|05032024|05032024|90,00|1|10,00||90,00|1|0,00|0,00|0,00|90,00|15,30|0,00|0,00|0,00|1,49|6,84|0,00|0,00|",
        "|C170|1|P1|PRODUTO P1|2,00000|UN|90,00|10,00|0|000|5102||90,00|17,00|15,30|0,00|0,00|0,00||53||0,00|0,00|"
        "0,00|01|90,00|1,6500|||1,49|01|90,00|7,6000|||6,84|3.1.1.01|",
        "|C990|5|",
    };
    EXPECT_EQ(a.linhas(), esperado);
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("C170"), 1);
    // A taxed sale: contribution totals and the taxed gross revenue.
    const auto& ac = acumuladores();
    ASSERT_EQ(ac.contribuicaoPis.size(), 1u);
    EXPECT_EQ(ac.contribuicaoPis[0].codCont, "01");
    EXPECT_EQ(ac.contribuicaoPis[0].receita, C("90"));
    EXPECT_EQ(ac.receitaBrutaTributadaPis, C("90"));
    EXPECT_TRUE(ac.creditoPis.empty());
}

TEST_P(BlocoC, ValorBrutoSomaODescontoAoItem) {
    AMBIENTE({true, true, true, false, false, true, false});
    a.b.gravar(venda(a.b, 1));
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    auto c170 = a.registros("C170");
    ASSERT_EQ(c100.size(), 1u);
    ASSERT_EQ(c170.size(), 1u);
    EXPECT_NE(c100[0].find("|10,00||100,00|1|"), std::string::npos) << c100[0];   // VL_DESC, VL_MERC
    EXPECT_NE(c170[0].find("|UN|100,00|10,00|0|"), std::string::npos) << c170[0];
}

TEST_P(BlocoC, CompraConverteCfopEAcumulaCredito) {
    AMBIENTE();
    DocumentoTeste d{a.b.nota(2), {a.b.item(1, "P1"), a.b.item(2, "P1")}};
    d.cab["TIPO"] = "5";
    d.cab["TIPO_IMPRESSAO"] = "NULL";
    d.cab["STATUSNFE"] = "NULL";
    d.cab["CLIENTE"] = "NULL";
    d.cab["FORNECEDOR"] = "20";
    d.cab["CFOP"] = a.b.txt("5.405");
    d.cab["DATA_NF_COMPRA"] = a.b.data(2024, 3, 1);
    d.cab["DIA"] = a.b.data(2024, 3, 4);
    for (Campos& i : d.itens) {
        i["SITUACAO_TRIBUTARIA_PIS"] = "50";
        i["SITUACAO_TRIBUTARIA_COFINS"] = "50";
        i["BASE_PIS"] = "100";
        i["BASE_COFINS"] = "100";
    }
    d.itens[0]["CFOP"] = a.b.txt("5.405");
    d.itens[0]["SITUACAO_TRIBUTARIA_ICM"] = "60";
    d.itens[1]["CFOP"] = a.b.txt("6.102");
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_TRUE(ComecaCom(c100[0], "|C100|0|1|33000167000101|55|00|1|2|" + std::string(CHAVE) + "|01032024|04032024|"))
        << c100[0];
    auto c170 = a.registros("C170");
    ASSERT_EQ(c170.size(), 2u);
    EXPECT_NE(c170[0].find("|060|1403||"), std::string::npos) << c170[0];
    EXPECT_TRUE(TerminaCom(c170[0], "|1.1.3.02|")) << "the last account of the CFOP: " << c170[0];
    EXPECT_NE(c170[1].find("|000|2102||"), std::string::npos) << c170[1];
    EXPECT_NE(c170[1].find("|50|100,00|1,6500|||1,65|50|"), std::string::npos) << c170[1];
    const auto& ac = acumuladores();
    ASSERT_EQ(ac.creditoPis.size(), 1u);
    EXPECT_EQ(ac.creditoPis[0].codCred, "101");
    EXPECT_EQ(ac.creditoPis[0].base, C("200"));
    EXPECT_EQ(ac.creditoPis[0].valor, C("3,3"));
    EXPECT_EQ(ac.receitaBrutaTributadaPis, C("0"));
}

TEST_P(BlocoC, NfeCanceladaSoComAIdentificacao) {
    AMBIENTE();
    DocumentoTeste d = venda(a.b, 3);
    d.cab["STATUSNFE"] = "10";
    d.cab["CFOP"] = a.b.txt("1.202");   // a cancelled return adjusts nothing
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    std::vector<std::string> esperado = {
        "|C001|0|",
        "|C010|11222333000181|2|",
        "|C100|1|0||55|02|1|3|" + std::string(CHAVE) + "|||||||||||||||||||||",
        "|C990|4|",
    };
    EXPECT_EQ(a.linhas(), esperado);
    EXPECT_TRUE(acumuladores().contribuicaoPis.empty());
    EXPECT_TRUE(acumuladores().ajustesPis.empty());
}

TEST_P(BlocoC, CanceladasDaEmpresaSoComStatus10OsDemaisVaoParaAsPendencias) {
    // Status 5 and 6 of the company's own NF-e are not among the statuses that go into the
    // file: they are pending notes. A third party's note with status 5 is its cancellation.
    AMBIENTE();
    a.b.inserir("TABELA_NOTAS", {{"CODIGO", "700"}, {"ENTRADA", "-1"}, {"NOTA_TERCEIROS", "-1"}});
    DocumentoTeste propria = venda(a.b, 1);
    propria.cab["STATUSNFE"] = "5";
    a.b.gravar(propria);
    DocumentoTeste terceiros = venda(a.b, 2);
    terceiros.cab["STATUSNFE"] = "6";
    terceiros.cab["TIPO_NOTA"] = "700";
    a.b.gravar(terceiros);
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_TRUE(ComecaCom(c100[0], "|C100|0|0||55|02|1|2|")) << c100[0];   // IND_EMIT "0" as every cancelled one
    EXPECT_TRUE(a.registros("C170").empty());
    EXPECT_TRUE(execucao().nfeDeixadaDeFora);
    EXPECT_NE(lerArquivo(Caminho_NFe_Pendencias()).find(" - Nº Nota: 1\r\n"), std::string::npos);
}

TEST_P(BlocoC, SituacaoPelaSerieDaNfe) {
    struct Caso { const char* serie; const char* ser; } casos[] = {
        {"890", "08"}, {"799", "00"}, {"", "00"}, {"800", "08"}, {"A899", "08"}, {"S1", "00"}};
    for (const auto& c : casos) {
        AMBIENTE();
        DocumentoTeste d = venda(a.b, 4);
        d.cab["SERIE"] = a.b.txt(c.serie);
        a.b.gravar(d);
        ASSERT_TRUE(Fun_Bloco_C());
        auto c100 = a.registros("C100");
        // A series longer than the field's 3 characters cannot be written: the line is refused.
        if (std::string(c.serie).size() > 3) {
            EXPECT_TRUE(c100.empty());
            ASSERT_FALSE(execucao().escritor.Mensagens_Erro().empty());
            EXPECT_TRUE(Contem(execucao().escritor.Mensagens_Erro().back(), "SER \"A899\" tem 4 caracteres"));
            continue;
        }
        ASSERT_EQ(c100.size(), 1u);
        std::string serieEscrita = std::string(c.serie).empty() ? "0" : c.serie;
        EXPECT_NE(c100[0].find("|55|" + std::string(c.ser) + "|" + serieEscrita + "|4|"), std::string::npos)
            << c.serie << ": " << c100[0];
    }
}

TEST_P(BlocoC, NfePendenteVaiParaORelatorio) {
    AMBIENTE();
    for (long link : {5L, 6L}) {
        DocumentoTeste d = venda(a.b, link);
        d.cab["STATUSNFE"] = link == 5 ? "0" : "9";
        d.cab["ERRONFE"] = a.b.txt("Rejeicao: duplicidade");
        a.b.gravar(d);
    }
    std::filesystem::remove(Caminho_NFe_Pendencias());
    ASSERT_TRUE(Fun_Bloco_C());
    EXPECT_TRUE(a.registros("C100").empty());
    EXPECT_TRUE(execucao().nfeDeixadaDeFora);
    std::string rel = lerArquivo(Caminho_NFe_Pendencias());
    std::string cab = std::string(66, '+') + "\r\n++++++++++++++++++++++ NFe COM PENDÊNCIAS ++++++++++++++++++++++++\r\n" +
                      std::string(66, '+') + "\r\nExistem NFe's com pendências. Essas NFe's NÃO foram inclusas no arquivo! \r\n";
    std::string esperado = cab +
                           " - Nº Nota: 5\r\n   Tipo Nota: Vendas\r\n   Data Nota: 05/03/2024\r\n   Valor: R$ 90,00\r\n"
                           "   Status NFe: 0\r\n   Erro NFe: Rejeicao: duplicidade\r\n   UN de origem: 1\r\n\r\n"
                           " - Nº Nota: 6\r\n   Tipo Nota: Vendas\r\n   Data Nota: 05/03/2024\r\n   Valor: R$ 90,00\r\n"
                           "   Status NFe: 9\r\n   Erro NFe: Nota em contingência.\r\n   UN de origem: 1\r\n\r\n";
    EXPECT_EQ(rel, esperado);
    ASSERT_TRUE(fNFE_Invalida("", 0, "", "", {}, "", "", "", true));
    EXPECT_TRUE(TerminaCom(lerArquivo(Caminho_NFe_Pendencias()), "\r\n *************** Zelta SPED - Pis/Cofins - v." +
                                                                      sessao().versao() + " *************** \r\n"));
}

TEST_P(BlocoC, TiposDoRelatorioDePendencias) {
    BANCO(b);
    execucao().reiniciar();
    b.inserir("TABELA_NOTAS", {{"CODIGO", "600"}, {"NATUREZA", b.txt("Remessa para conserto")}});
    ASSERT_TRUE(fNFE_Invalida("Entrada", 5, "1", "", {}, "0", "", ""));
    ASSERT_TRUE(fNFE_Invalida("Saída", 20, "2", "", {}, "0", "", ""));
    ASSERT_TRUE(fNFE_Invalida("Entrada", 14, "3", "", {}, "0", "", ""));
    ASSERT_TRUE(fNFE_Invalida("Saída", 600, "4", "", {}, "0", "", ""));
    std::string rel = lerArquivo(Caminho_NFe_Pendencias());
    EXPECT_NE(rel.find("Nota: 1\r\n   Tipo Nota: Compra\r\n"), std::string::npos);
    EXPECT_NE(rel.find("Nota: 2\r\n   Tipo Nota: Saída\r\n"), std::string::npos);
    EXPECT_NE(rel.find("Nota: 3\r\n   Tipo Nota: Devolução\r\n"), std::string::npos);
    EXPECT_NE(rel.find("Nota: 4\r\n   Tipo Nota: Remessa para conserto\r\n"), std::string::npos);
    EXPECT_EQ(rel.find("Erro NFe"), std::string::npos);
    execucao().reiniciar();
}

TEST_P(BlocoC, NfceConsolidadaEmC175) {
    AMBIENTE();
    DocumentoTeste d{a.b.nota(7), {a.b.item(1, "P1"), a.b.item(2, "P1"), a.b.item(3, "P1")}};
    d.cab["TIPO_IMPRESSAO"] = "6";
    d.cab["FRETEDESTINATARIO"] = "-1";
    const char* valores[][4] = {{"10", "0.17", "0.76", "7.6"}, {"20.5", "0.34", "1.56", "7.6"}, {"5", "0.08", "0.15", "3"}};
    for (int k = 0; k < 3; ++k) {
        Campos& i = d.itens[k];
        i["VALOR"] = i["BASE_PIS"] = i["BASE_COFINS"] = valores[k][0];
        i["VALOR_PIS"] = valores[k][1];
        i["VALOR_COFINS"] = valores[k][2];
        i["ALIQUOTA_COFINS"] = valores[k][3];
    }
    d.itens[1]["DESCONTO"] = "0.5";
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    EXPECT_TRUE(a.registros("C170").empty());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_NE(c100[0].find("|65|00|"), std::string::npos);
    EXPECT_NE(c100[0].find("||35,50|9|"), std::string::npos) << c100[0];   // VL_MERC and IND_FRT
    // Each line's tax is its base times its rate: 30,5 × 1,65% = 0,50325 -> 0,50, not the
    // items' 0,17 + 0,34.
    std::vector<std::string> esperado = {
        "|C175|5102|30,5|0,5|01|30,5|1,65|||0,5|01|30,5|7,6|||2,32|3.1.1.01||",
        "|C175|5102|5|0|01|5|1,65|||0,08|01|5|3|||0,15|3.1.1.01||",
    };
    EXPECT_EQ(a.registros("C175"), esperado);
}

TEST_P(BlocoC, NfcePorUnidadeEmC175) {
    AMBIENTE();
    // A beer taxed by quantity (CST 03, 0,095 and 0,437 a unit): 6 cans and 2,5 cans, the
    // second counted as 3 whole units as the recalculation counts it.
    Campos p = a.b.produto("P9");
    p["SITUACAO_TRIBUTARIA_PIS"] = p["SITUACAO_TRIBUTARIA_COFINS"] = "3";
    p["VALOR_PIS"] = "0.095";
    p["VALOR_COFINS"] = "0.437";
    a.b.inserir("TABELA_PRO", p);
    DocumentoTeste d{a.b.nota(7), {a.b.item(1, "P9"), a.b.item(2, "P9")}};
    d.cab["TIPO_IMPRESSAO"] = "6";
    const char* valores[][4] = {{"6", "30", "0.57", "2.62"}, {"2.5", "12.5", "0.29", "1.31"}};
    for (int k = 0; k < 2; ++k) {
        Campos& i = d.itens[k];
        i["QUANTIDADE"] = valores[k][0];
        i["VALOR"] = valores[k][1];
        i["SITUACAO_TRIBUTARIA_PIS"] = i["SITUACAO_TRIBUTARIA_COFINS"] = "3";
        i["BASE_PIS"] = i["BASE_COFINS"] = i["ALIQUOTA_PIS"] = i["ALIQUOTA_COFINS"] = "0";
        i["VALOR_PIS"] = valores[k][2];
        i["VALOR_COFINS"] = valores[k][3];
    }
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    // One line: 9 units, no percentage base or rate; 9 × 0,095 = 0,855 -> 0,86 and
    // 9 × 0,437 = 3,933 -> 3,93.
    EXPECT_EQ(a.registros("C175"),
              std::vector<std::string>{"|C175|5102|42,5|0|03|||9|0,095|0,86|03|||9|0,437|3,93|3.1.1.01||"});
    // Block M gets the contribution by quantity.
    const auto& pis = acumuladores().contribuicaoPis;
    ASSERT_EQ(pis.size(), 1u);
    EXPECT_EQ(pis[0].codCont, "03");
    EXPECT_TRUE(pis[0].porQuantidade);
    EXPECT_EQ(Fmt_Geral(pis[0].quantidade), "9");
    EXPECT_EQ(Fmt_Geral(pis[0].receita), "42,5");
}

TEST_P(BlocoC, DevolucaoDeVendaGeraAjuste) {
    AMBIENTE();
    a.b.inserir("TABELA_NOTAS", {{"CODIGO", "600"}, {"DESCRICAO", a.b.txt("Devolução")}, {"ENTRADA", "-1"},
                                 {"NOTA_TERCEIROS", "0"}});
    DocumentoTeste d{a.b.nota(8), {a.b.item(1, "P1"), a.b.item(2, "P1")}};
    d.cab["TIPO_NOTA"] = "600";
    d.cab["CFOP"] = a.b.txt("1.202");
    d.cab["DATA_INCLUSAO"] = a.b.data(2024, 3, 6);
    for (Campos& i : d.itens) {
        i["CFOP"] = a.b.txt("1.202");
        i["SITUACAO_TRIBUTARIA_PIS"] = i["SITUACAO_TRIBUTARIA_COFINS"] = "98";
    }
    d.itens[0]["VALOR_PIS"] = "1";
    d.itens[1]["VALOR_PIS"] = "2.5";
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_TRUE(ComecaCom(c100[0], "|C100|0|0|04252011000110|55|00|")) << c100[0];
    const auto& ac = acumuladores();
    ASSERT_EQ(ac.ajustesPis.size(), 1u);
    ASSERT_EQ(ac.ajustesCofins.size(), 1u);
    EXPECT_EQ(ac.ajustesPis[0].vlAj, C("3,5"));
    EXPECT_EQ(ac.ajustesPis[0].numDoc, "8");
    EXPECT_EQ(ac.ajustesPis[0].dtRef, "06032024");
    EXPECT_EQ(ac.ajustesCofins[0].vlAj, C("15,2"));
}

TEST_P(BlocoC, DevolucaoComCreditoNaoReduzDuasVezes) {
    // A return whose items are credits (CST 50, CFOP 1202 of nature 12) reduces the tax through
    // that credit in the non-cumulative regime, and through the adjustment in the cumulative one.
    struct Caso { const char* regime; size_t ajustes; } casos[] = {{"1", 0}, {"3", 0}, {"2", 1}};
    for (const auto& c : casos) {
        AMBIENTE();
        execucao().codIncTrib = c.regime;
        Definir_Operacoes_Geradoras_Credito({{"01", ";1102;"}, {"12", ";1202;"}});
        a.b.inserir("TABELA_NOTAS", {{"CODIGO", "600"}, {"DESCRICAO", a.b.txt("Devolução")}, {"ENTRADA", "-1"},
                                     {"NOTA_TERCEIROS", "0"}});
        DocumentoTeste d{a.b.nota(8), {a.b.item(1, "P1")}};
        d.cab["TIPO_NOTA"] = "600";
        d.cab["CFOP"] = a.b.txt("1.202");
        Campos& i = d.itens[0];
        i["CFOP"] = a.b.txt("1.202");
        i["SITUACAO_TRIBUTARIA_PIS"] = i["SITUACAO_TRIBUTARIA_COFINS"] = "50";
        i["VALOR"] = i["BASE_PIS"] = i["BASE_COFINS"] = "100";
        i["ALIQUOTA_PIS"] = "1.65";
        i["ALIQUOTA_COFINS"] = "7.6";
        i["VALOR_PIS"] = "1.65";
        i["VALOR_COFINS"] = "7.6";
        a.b.gravar(d);
        ASSERT_TRUE(Fun_Bloco_C()) << c.regime;
        const auto& ac = acumuladores();
        EXPECT_EQ(ac.ajustesPis.size(), c.ajustes) << c.regime;
        EXPECT_EQ(ac.ajustesCofins.size(), c.ajustes) << c.regime;
        ASSERT_EQ(ac.baseCreditoPis.size(), 1u) << c.regime;
        EXPECT_EQ(ac.baseCreditoPis[0].natBcCred, "12");
        EXPECT_EQ(ac.baseCreditoPis[0].base, C("100"));
    }
}

TEST_P(BlocoC, ReceitaSemContribuicao) {
    AMBIENTE();
    DocumentoTeste d = venda(a.b, 9);
    d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = d.itens[0]["SITUACAO_TRIBUTARIA_COFINS"] = "6";
    d.itens[0]["ALIQUOTA_PIS"] = d.itens[0]["ALIQUOTA_COFINS"] = "0";
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    const auto& ac = acumuladores();
    ASSERT_EQ(ac.receitaNaoTributada.size(), 1u);
    EXPECT_EQ(ac.receitaNaoTributada[0].cstPis, 6);
    EXPECT_EQ(ac.receitaNaoTributada[0].receitaPis, C("90"));
    ASSERT_EQ(ac.receitaNaoTributadaDetalhe.size(), 1u);
    EXPECT_EQ(ac.receitaNaoTributadaDetalhe[0].natRec, "999");
    EXPECT_TRUE(ac.contribuicaoPis.empty());
}

TEST_P(BlocoC, UnidadeSemNotasTemSoC010) {
    AMBIENTE(OpcoesGeracao{true, false, false, false, false, false, false}, true);
    a.b.gravar(venda(a.b, 1));
    ASSERT_TRUE(Fun_Bloco_C());
    auto l = a.linhas();
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "|C001|0|");
    EXPECT_EQ(l[4], "|C010|11222333000262|2|");
    EXPECT_EQ(l[5], "|C990|6|");
}

TEST_P(BlocoC, SemNotasAindaAbreComIndicador0) {
    AMBIENTE();
    ASSERT_TRUE(Fun_Bloco_C());
    EXPECT_EQ(a.linhas(), (std::vector<std::string>{"|C001|0|", "|C010|11222333000181|2|", "|C990|3|"}));
}

TEST_P(BlocoC, CancelarParaSemC990) {
    AMBIENTE();
    for (long link = 1; link <= 3; ++link) a.b.gravar(venda(a.b, link));
    execucao().cancelar = true;
    EXPECT_FALSE(Fun_Bloco_C());
    auto l = a.linhas();
    EXPECT_EQ(a.registros("C990").size(), 0u);
    EXPECT_EQ(a.registros("C100").size(), 1u);   // stopped after the first document
}

TEST_P(BlocoC, SelecaoDasNotasPelasOpcoes) {
    // A sale, a purchase, an entry of the company, a type 45, one of another unit, one out of
    // the period, one not flagged, one of a producer, a utility bill: which come out per option.
    struct Caso { OpcoesGeracao op; std::vector<long> esperados; } casos[] = {
        {{true, false, false, false, false, false, false}, {1}},
        {{false, false, true, false, false, false, false}, {2}},
        {{false, true, false, false, false, false, false}, {3, 10}},
        {{true, true, true, false, false, false, false}, {1, 2, 3, 10}},
    };
    for (const auto& caso : casos) {
        AMBIENTE(caso.op);
        a.b.inserir("TABELA_NOTAS", {{"CODIGO", "600"}, {"ENTRADA", "-1"}, {"NOTA_TERCEIROS", "0"}});
        auto doc = [&](long link, std::initializer_list<std::pair<const char*, std::string>> mud) {
            DocumentoTeste d = venda(a.b, link);
            d.cab["DIA"] = a.b.data(2024, 3, static_cast<int>(link));
            for (const auto& [k, v] : mud) d.cab[k] = v;
            a.b.gravar(d);
        };
        doc(1, {});
        doc(2, {{"TIPO", "5"}, {"FORNECEDOR", "20"}, {"TIPO_IMPRESSAO", "NULL"}});
        doc(3, {{"TIPO_NOTA", "600"}});
        doc(4, {{"TIPO", "45"}});
        doc(5, {{"UNIDADE_NEGOCIO", "2"}});
        doc(6, {{"DIA", a.b.data(2024, 4, 1)}});
        doc(7, {{"FLAG", "0"}});
        doc(8, {{"TIPO_NOTA", "600"}, {"JUSTIFICATIVA", a.b.txt("PRODUTOR")}});
        doc(9, {{"TIPO", "5"}, {"FORNECEDOR", "20"}, {"TIPO_IMPRESSAO", "NULL"}, {"CFOP", a.b.txt("1.253")}});
        doc(10, {{"TIPO", "20"}, {"UNIDADE_NEGOCIO", "2"}, {"CLIENTE", "1"}, {"TIPO_NOTA", "600"}});
        ASSERT_TRUE(Fun_Bloco_C());
        std::vector<long> achados;
        for (const auto& l : a.registros("C100")) achados.push_back(std::stol(Dividir(l, '|')[8]));
        EXPECT_EQ(achados, caso.esperados) << "opções V" << caso.op.NfVenda << " E" << caso.op.NfEntrada << " C"
                                           << caso.op.NfCompra;
    }
}

TEST_P(BlocoC, TransferenciaRecebidaEntraComoEntrada) {
    AMBIENTE({false, true, false, false, false, false, false});
    a.b.inserir("TABELA_NOTAS", {{"CODIGO", "1"}, {"NOTA_TERCEIROS", "-1"}});
    DocumentoTeste d = venda(a.b, 11);
    d.cab["TIPO"] = "20";
    d.cab["UNIDADE_NEGOCIO"] = "2";
    d.cab["CLIENTE"] = "1";
    d.cab["TIPO_NOTA"] = "1";
    d.itens[0]["CFOP"] = a.b.txt("5.152");
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_TRUE(ComecaCom(c100[0], "|C100|0|1|11222333000262|")) << c100[0];
    auto c170 = a.registros("C170");
    ASSERT_EQ(c170.size(), 1u);
    EXPECT_NE(c170[0].find("|1152||"), std::string::npos) << c170[0];
    EXPECT_NE(c170[0].find("|98|90,00|1,6500|||1,49|98|"), std::string::npos) << c170[0];
}

TEST_P(BlocoC, ImportacaoComC120) {
    AMBIENTE();
    a.b.inserir("TABELA_NOTA2_DI", {{"LINK", "12"}, {"NUM_DI_DSI_DA", a.b.txt("2400012345")}});
    DocumentoTeste d = venda(a.b, 12);
    d.cab["TIPO"] = "5";
    d.cab["CLIENTE"] = "NULL";
    d.cab["FORNECEDOR"] = "30";   // a foreign supplier: no CNPJ, no CPF
    d.cab["CFOP"] = a.b.txt("3.102");
    d.cab["CHAVENFE"] = "NULL";
    d.cab["TIPO_IMPRESSAO"] = "NULL";
    d.itens[0]["CFOP"] = a.b.txt("3.102");
    a.b.inserir("TABELA_FOR", {{"CODIGO", "30"}, {"NOME", a.b.txt("Exporter Inc.")}});
    a.b.gravar(d);
    ASSERT_TRUE(Fun_Bloco_C());
    auto c100 = a.registros("C100");
    ASSERT_EQ(c100.size(), 1u);
    EXPECT_TRUE(ComecaCom(c100[0], "|C100|0|1|30|01|00|1|12||")) << c100[0];
    EXPECT_EQ(a.registros("C120"), std::vector<std::string>{"|C120|0|2400012345|1,49|6,84||"});
}

TEST(ConverteCfop, DeSaidaDoFornecedorParaEntrada) {
    struct Caso { const char* de; bool st; const char* cst; const char* para; } casos[] = {
        {"1114", false, "", "1403"}, {"5114", false, "", "1403"}, {"5401", false, "", "1403"},
        {"5402", false, "", "1403"}, {"5405", false, "", "1403"}, {"5101", false, "", "1102"},
        {"5106", false, "", "1102"}, {"5110", false, "", "1102"}, {"5929", false, "", "1102"},
        {"5103", true, "", "1403"}, {"5103", false, "", "1102"}, {"5104", false, "060", "1403"},
        {"5104", false, "010", "1403"}, {"5104", false, "070", "1403"}, {"5104", false, "500", "1403"},
        {"5104", true, "", "1102"}, {"5105", false, "060", "1403"}, {"5105", false, "070", "1403"},
        {"5105", false, "500", "1102"}, {"5655", false, "", "1652"}, {"5656", false, "", "1653"},
        {"6101", false, "", "2102"}, {"6102", false, "", "2102"}, {"6104", false, "", "2102"},
        {"6105", false, "", "2102"}, {"6106", false, "", "2102"}, {"6108", false, "", "2102"},
        {"6929", false, "", "2102"}, {"6103", true, "", "2403"}, {"6103", false, "", "2102"},
        {"6114", false, "", "2403"}, {"6401", false, "", "2403"}, {"6402", false, "", "2403"},
        {"6404", false, "", "2403"}, {"6405", false, "", "2403"}, {"6116", false, "", "2116"},
        {"6117", false, "", "2117"}, {"5102", true, "060", "5102"}, {"1202", false, "", "1202"},
        {"", false, "", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(Fun_Converte_CFOP(c.de, c.st, c.cst), c.para) << c.de << " " << c.cst;
}

TEST_P(BlocoC, RelatorioDeProdutosComCst05SemAliquota) {
    BANCO(b);
    execucao().reiniciar();
    execucao().dataInicial = "01/03/2024";
    auto p = [&](const char* cod, const char* cstPis, const char* aliqPis, const char* cstCof, const char* aliqCof,
                 const char* situacao) {
        Campos c = b.produto(cod);
        c["SITUACAO_TRIBUTARIA_PIS"] = cstPis;
        c["ALIQUOTA_PIS"] = aliqPis;
        c["SITUACAO_TRIBUTARIA_COFINS"] = cstCof;
        c["ALIQUOTA_COFINS"] = aliqCof;
        c["SITUACAO"] = situacao;
        b.inserir("TABELA_PRO", c);
    };
    p("A1", "5", "0", "5", "0", "-1");
    p("A2", "1", "1.65", "5", "0", "-1");
    p("A3", "5", "0", "5", "0", "0");       // inactive
    p("A4", "5", "1.65", "5", "7.6", "-1");
    const std::string caminho = b.pasta + "/SPED Pis-Cofins/Produtos_com_Pendencias.txt";
    ProdutosCSTSubstituidos() = ",A1,A2";
    ASSERT_TRUE(Fun_Verifica_PIS_COFINS_C175());
    std::string esperado = std::string(112, '+') + "\r\n" +
                           "++++++++++++++++++++++++++++++++++++++++++++++ PIS/COFINS PRODUTOS "
                           "+++++++++++++++++++++++++++++++++++++++++++++\r\n" +
                           std::string(112, '+') + "\r\n" +
                           "Foram encontrados 2 produtos com CST de PIS/COFINS [05] e sem alíquota cadastrada.\r\n"
                           "O cadastro desses produtos precisa ser corrigido!\r\n"
                           "Ou deve ser informada a alíquota, ou o CST precisa ser trocado para [06].\r\n"
                           "\r\n"
                           "Segue a lista de produtos para correção do cadastro: \r\n"
                           "A1, A2\r\n"
                           "\r\n"
                           "Para a geração correta do arquivo foram substituídos os CSTs ([05] sem alíquota por [06]) "
                           "em (2) registros .\r\n";
    EXPECT_EQ(lerArquivo(caminho), esperado);
    // A second run replaces the report; a period before 2020 only deletes it.
    ASSERT_TRUE(Fun_Verifica_PIS_COFINS_C175());
    EXPECT_EQ(lerArquivo(caminho), esperado);
    execucao().dataInicial = "01/12/2019";
    EXPECT_FALSE(Fun_Verifica_PIS_COFINS_C175());
    EXPECT_FALSE(std::filesystem::exists(caminho));
    ProdutosCSTSubstituidos().clear();
    execucao().reiniciar();
}

// Bad data never crashes the block nor breaks a line: every line keeps its field count and
// numeric fields stay numeric.
TEST_P(BlocoC, DadosRuinsNaoQuebramAsLinhas) {
    AMBIENTE();
    // Nulls everywhere but the keys.
    DocumentoTeste d1{a.b.nota(1), {a.b.item(1, "P1")}};
    for (const char* c : {"SERIE", "NUMERO", "CHAVENFE", "VALOR", "DESCONTO", "FRETE", "BASE_ICM", "VALOR_ICM",
                          "BASE_PIS", "VALOR_PIS", "BASE_COFINS", "VALOR_COFINS", "STATUSNFE", "CLIENTE",
                          "DATA_INCLUSAO", "FRETEDESTINATARIO"})
        d1.cab[c] = "NULL";
    d1.cab["TIPO_IMPRESSAO"] = "1";
    for (auto& [k, v] : d1.itens[0])
        if (k != "ITEM" && k != "SITUACAO") v = "NULL";
    a.b.gravar(d1);
    // A product missing from the register, a customer without CNPJ or CPF, "|" and line
    // breaks in texts, twelve-digit and negative amounts.
    a.b.inserir("TABELA_CLI", {{"CODIGO", "50"}, {"NOME", a.b.txt("Sem | documento")}});
    DocumentoTeste d2 = venda(a.b, 2);
    d2.cab["CLIENTE"] = "50";
    d2.cab["SERIE"] = a.b.txt("1|2");
    d2.cab["VALOR"] = "999999999999.99";
    d2.cab["DESCONTO"] = "-15.5";
    d2.itens[0]["CODIGO"] = a.b.txt("X|9");
    d2.itens[0]["UNIDADENANOTA"] = a.b.txt("C|X\r\n");
    d2.itens[0]["VALOR"] = "999999999999.99";
    d2.itens[0]["BASE_PIS"] = "999999999999.99";
    d2.itens[0]["VALOR_PIS"] = "16499999999.99";
    d2.itens[0]["DESCONTO"] = "-3";
    d2.itens.push_back(a.b.item(2, "P1"));
    d2.itens[1]["VALOR"] = "-40";
    d2.itens[1]["QUANTIDADE"] = "-2.5";
    a.b.gravar(d2);
    auto cmd = a.b.db.Preparar("UPDATE TABELA_PRO SET DESCRICAO = ? WHERE CODIGO = 'P1'", true);
    cmd->bind(1, "Linha 1\r\na|b").executar();
    ASSERT_TRUE(Fun_Bloco_C());

    LeitorArquivoEfd leitor;
    execucao().escritor.fechar();
    ASSERT_TRUE(leitor.ler(a.arquivo));
    // The block is read alone: problems of the whole file (no 0000, no block 9) do not count.
    std::vector<std::string> problemas;
    for (const auto& p : leitor.problemas()) {
        if (p.linha == 0 || p.reg.empty() || Contem(p.descricao, "bloco") || Contem(p.descricao, "nível") ||
            Contem(p.descricao, "declarad") || Contem(p.descricao, "valor negativo"))
            continue;
        problemas.push_back(std::to_string(p.linha) + " " + p.reg + ": " + p.descricao);
    }
    EXPECT_TRUE(problemas.empty()) << Juntar(problemas, "\n");
    // Lines that cannot be valid (no party, negative amounts, an item without code or CFOP) are
    // refused by the writer, naming the document and the field; the rest is written whole.
    EXPECT_TRUE(leitor.doTipo("C100").empty());
    std::string erros;
    for (const std::string& m : execucao().escritor.Mensagens_Erro()) erros += m + "\n";
    for (const char* esperado : {"documento nº 0 série 0 de 05032024, participante ): COD_PART vazio",
                                 "documento nº 2 série 12 de 05032024, participante ): VL_DESC valor negativo",
                                 "item 1 ()): COD_ITEM vazio", "item 2 (P1)): QTD valor negativo \"-2,50000\""})
        EXPECT_TRUE(Contem(erros, esperado)) << esperado << "\n" << erros;
    auto c170 = leitor.doTipo("C170");
    ASSERT_EQ(c170.size(), 1u);
    EXPECT_EQ(c170[0]->campo("COD_ITEM"), "X9CX");
    EXPECT_EQ(c170[0]->campo("UNID"), "CX");
    EXPECT_EQ(c170[0]->campo("VL_ITEM"), "999999999999,99");
    EXPECT_EQ(c170[0]->campo("VL_DESC"), "3,00");
}

}  // namespace
}  // namespace zelta
