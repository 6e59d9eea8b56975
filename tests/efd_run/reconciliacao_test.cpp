// Small months worked by hand from their documents and the layout guide's field rules: the
// file must agree with itself the way the authority's validator reconciles it (participants
// of each establishment, credits used against the contribution, the nature of freight
// credits, consolidated taxes, registers nothing uses). Each month runs on both engines and
// both must give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "efd/blocks/acumuladores.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

std::vector<std::string> linhas(const std::string& bytes) {
    std::vector<std::string> r;
    size_t ini = 0;
    while (ini < bytes.size()) {
        size_t fim = bytes.find("\r\n", ini);
        if (fim == std::string::npos) fim = bytes.size();
        r.push_back(bytes.substr(ini, fim - ini));
        ini = fim + 2;
    }
    return r;
}

// Field n of a line (1 is the first after REG).
std::string campo(const std::string& linha, size_t n) {
    size_t ini = 0;
    for (size_t i = 0; i <= n; ++i) ini = linha.find('|', ini) + 1;
    return linha.substr(ini, linha.find('|', ini) - ini);
}

std::vector<std::string> doTipo(const std::vector<std::string>& l, const std::string& reg) {
    std::vector<std::string> r;
    for (const auto& x : l)
        if (x.rfind("|" + reg + "|", 0) == 0) r.push_back(x);
    return r;
}

// The lines of one establishment's part of block 0: from its 0140 to the next 0140 or 0500.
std::vector<std::string> doEstabelecimento(const std::vector<std::string>& l, const std::string& cnpj,
                                           const std::string& reg) {
    std::vector<std::string> r;
    bool dentro = false;
    for (const auto& x : l) {
        if (x.rfind("|0140|", 0) == 0) dentro = x.rfind("|0140|" + cnpj + "|", 0) == 0;
        else if (x.rfind("|0500|", 0) == 0 || x.rfind("|0990|", 0) == 0) dentro = false;
        else if (dentro && x.rfind("|" + reg + "|", 0) == 0) r.push_back(x);
    }
    return r;
}

// The file of the month on SQLite, checked by the reader, and the same bytes on the server.
std::vector<std::string> gerar(const std::function<void(DadosTeste&)>& montar, const OpcoesGeracao& o) {
    const auto bytes = GerarArquivoEm(Motor::SQLite, montar, ParametrosMarco2024(o));
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    LeitorArquivoEfd l;
    l.lerConteudo(*bytes);
    EXPECT_TRUE(l.valido()) << l.resumo();
    if (!servidorPg().empty()) {
        const auto pg = GerarArquivoEm(Motor::PostgreSQL, montar, ParametrosMarco2024(o));
        EXPECT_TRUE(pg);
        if (pg) {
            EXPECT_EQ(*pg, *bytes);
        }
    }
    return linhas(*bytes);
}

OpcoesGeracao opcoes(const std::string& letras) {
    OpcoesGeracao o;
    for (char c : letras) {
        if (c == 'V') o.NfVenda = true;
        if (c == 'E') o.NfEntrada = true;
        if (c == 'C') o.NfCompra = true;
        if (c == 'K') o.NfCupom = true;
        if (c == 'N') o.NfVendaNaoECF = true;
    }
    return o;
}

// ------------------------------------------------------------------ participants

// The head office sends goods to the branch: the branch's entry names the head office.
void transferencia(DadosTeste& d) {
    d.unidade({.razao = "Mercado Boa Vista Ltda"})
        .unidade({.codigo = 2, .razao = "Mercado Boa Vista Ltda", .descricao = "FILIAL", .cnpj = "11222333000262",
                  .ie = "0960099999", .codigoCidade = "4321808"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 3, .descricao = "TRANSFERENCIA", .remetente = 2})
        .cliente({.codigo = 8, .nome = "Maria Consumidora", .cic = "529.982.247-25"})
        .produto({.codigo = "10", .descricao = "Arroz 5kg"});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 7, .cliente = 8,
            .itens = {{.codigo = "10", .valor = dinheiro("50")}}})
        .nota({.link = 2, .tipo = 20, .tipoImpressao = 1, .tipoNota = 3, .numero = 8, .cliente = 2, .cfop = "5.152",
               .itens = {{.codigo = "10", .valor = dinheiro("300"), .cfop = "5.152"}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.152", .conta = "1.1.4.02", .descricao = "MERCADORIAS EM TRANSITO", .natureza = "01"});
}

TEST(Reconciliacao, TransferenciaRecebidaNomeiaQuemEnviou) {
    const auto l = gerar(transferencia, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // The branch's C100 of the transfer names the head office, so its 0150 is the head
    // office's: CNPJ, name, IE and town of unit 1; no 0150 of the branch itself.
    EXPECT_EQ(doEstabelecimento(l, "11222333000262", "0150"),
              std::vector<std::string>{
                  "|0150|11222333000181|MERCADO BOA VISTA LTDA|1058|11222333000181||0960012345|4314902||RUA A|||CENTRO|"});
    // The head office lists its customer and the branch it sent to, never itself.
    std::set<std::string> matriz;
    for (const auto& x : doEstabelecimento(l, "11222333000181", "0150")) matriz.insert(campo(x, 1));
    EXPECT_EQ(matriz, (std::set<std::string>{"11222333000262", "52998224725"}));
    // Every C100 names a participant of its own establishment.
    std::string estab;
    for (const auto& x : l) {
        if (x.rfind("|C010|", 0) == 0) estab = x.substr(6, 14);
        if (x.rfind("|C100|", 0) != 0) continue;
        const std::string part = campo(x, 3);
        bool achou = false;
        for (const auto& p : doEstabelecimento(l, estab, "0150")) achou |= p.rfind("|0150|" + part + "|", 0) == 0;
        EXPECT_TRUE(achou) << estab << ": " << x;
        EXPECT_NE(part, estab) << x;
    }
}

// ------------------------------------------------------------------ credits

// March: a sale of 1000,00, a purchase of 400,00 with credit and a return of 100,00 of a sale
// (CFOP 1.202, CST 50): the return is a credit of nature 12.
void vendaCompraEDevolucao(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}, {"12", ";1202;2202;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .tipoNota({.codigo = 4, .descricao = "DEVOLUCAO DE VENDA", .entrada = true, .remetente = 0})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz"});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 55,
               .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
               .itens = {{.codigo = "10", .valor = dinheiro("400"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}})
        .nota({.link = 3, .tipoImpressao = 1, .tipoNota = 4, .numero = 2, .dia = Data::de(2024, 3, 20), .cliente = 7,
               .cfop = "1.202",
               .itens = {{.codigo = "10", .valor = dinheiro("100"), .cfop = "1.202", .cstPis = 50, .cstCofins = 50}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"})
        .cfopConta({.cfop = "1.202", .conta = "3.1.2.01", .descricao = "DEVOLUCOES"});
}

TEST(Reconciliacao, CreditoAbaixoDaContribuicaoEUsadoEADevolucaoReduzUmaVez) {
    const auto l = gerar(vendaCompraEDevolucao, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // PIS: contribution 1000 × 1,65% = 16,50; credits (400 + 100) × 1,65% = 8,25, all used;
    // 8,25 to pay. The return is in the credit (nature 12) and in no M220.
    const std::vector<std::string> pis = {
        "|M100|101|0|500,00|1,6500|||8,25|0|0|0|8,25|0|8,25|0,00|",
        "|M105|01|50|400,00||400,00|400,00||||",
        "|M105|12|50|100,00||100,00|100,00||||",
        "|M200|16,50|8,25|0|8,25|0,00|0,00|8,25|0|0|0|0,00|8,25|",
        "|M205|08|691201|8,25|",
        "|M210|01|1000,00|1000,00|0,00|0,00|1000,00|1,6500|||16,50|0,00|0,00|0,00|0,00|16,50|",
    };
    std::vector<std::string> m;
    for (const auto& x : l)
        if (x.rfind("|M1", 0) == 0 || x.rfind("|M2", 0) == 0) m.push_back(x);
    EXPECT_EQ(m, pis);
    // COFINS: 76,00 against 500 × 7,6% = 38,00 of credit: 38,00 to pay.
    EXPECT_EQ(doTipo(l, "M500"), std::vector<std::string>{"|M500|101|0|500,00|7,6000|||38,00|0|0|0|38,00|0|38,00|0,00|"});
    EXPECT_EQ(doTipo(l, "M600"),
              std::vector<std::string>{"|M600|76,00|38,00|0|38,00|0,00|0,00|38,00|0|0|0|0,00|38,00|"});
    EXPECT_TRUE(doTipo(l, "M620").empty());
}

// ------------------------------------------------------------------ freight

const char* const CHAVE_CTE = "43240334028316000103570020000001231000001236";

void frete(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;"}, {"14", ";1351;1352;1353;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 30, .nome = "Transportes", .cnpj = "34028316000103"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "9002", .descricao = "Frete", .unidade = "SV", .tipo = 1, .cstPis = 50, .cstCofins = 50});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 123, .serie = "2",
               .dia = Data::de(2024, 3, 8), .fornecedor = 30, .cfop = "1.353", .chave = std::string(CHAVE_CTE),
               .itens = {{.codigo = "9002", .valor = dinheiro("850"), .cfop = "1.353", .cstPis = 50, .cstCofins = 50}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.353", .conta = "4.1.1.06", .descricao = "FRETES SOBRE COMPRAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(Reconciliacao, FreteComUmaNaturezaESuaConta) {
    const auto l = gerar(frete, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    const std::string k = CHAVE_CTE;
    // Series 002 of the key; a normal CT-e; service value 850,00; the CFOP's account.
    EXPECT_EQ(doTipo(l, "D100"),
              std::vector<std::string>{"|D100|0|1|34028316000103|57|00|2||123|" + k + "|08032024|08032024|0||850,00|" +
                                       "0,00|2|850,00|0,00|0,00|||4.1.1.06|"});
    // Nature 14, the one the credit table gives 1353, in the lines and in M105/M505.
    EXPECT_EQ(doTipo(l, "D101"), std::vector<std::string>{"|D101|9|850,00|50|14|850,00|1,6500|14,03|4.1.1.06|"});
    EXPECT_EQ(doTipo(l, "D105"), std::vector<std::string>{"|D105|9|850,00|50|14|850,00|7,6000|64,60|4.1.1.06|"});
    EXPECT_EQ(doTipo(l, "M105"), std::vector<std::string>{"|M105|14|50|850,00||850,00|850,00||||"});
    EXPECT_EQ(doTipo(l, "M505"), std::vector<std::string>{"|M505|14|50|850,00||850,00|850,00||||"});
    // The freight's item and unit are referred to by no record; its account is.
    std::set<std::string> itens, contas, unidades;
    for (const auto& x : doTipo(l, "0200")) itens.insert(campo(x, 1));
    for (const auto& x : doTipo(l, "0190")) unidades.insert(campo(x, 1));
    for (const auto& x : doTipo(l, "0500")) contas.insert(campo(x, 5));
    EXPECT_EQ(itens, std::set<std::string>{"10"});
    EXPECT_EQ(unidades, std::set<std::string>{"UN"});
    EXPECT_EQ(contas, (std::set<std::string>{"3.1.1.01", "4.1.1.06"}));   // the stock account goes unused
    // Block 9 counts what is left.
    EXPECT_NE(std::find(l.begin(), l.end(), "|9900|0200|1|"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "|9900|0500|2|"), l.end());
    EXPECT_EQ(l.back(), "|9999|" + std::to_string(l.size()) + "|");
}

// ------------------------------------------------------------------ model 02 notes

// Only model 02 notes: three of 10,10 of a product sold in packs, on the 5th, 12th and 20th.
void soModelo02(DadosTeste& d) {
    d.unidade({}).contabilista({})
        .produto({.codigo = "10", .descricao = "Arroz", .unidade = "PCT"});
    for (int i = 0; i < 3; ++i)
        d.nota({.link = 10 + i, .tipoImpressao = std::nullopt, .numero = 101 + i, .serie = "D1",
                .dia = Data::de(2024, 3, i == 0 ? 5 : i == 1 ? 12 : 20),
                .itens = {{.codigo = "10", .valor = dinheiro("10,1")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(Reconciliacao, NotasModelo02ConsolidadasPelaBaseEAliquota) {
    const auto l = gerar(soModelo02, opcoes("VN"));
    ASSERT_FALSE(l.empty());
    // Dates of the first and last notes; 30,30 × 1,65% = 0,49995 -> 0,50 (the notes' own
    // 0,17 each would give 0,51); 30,30 × 7,6% = 2,3028 -> 2,30 (not 3 × 0,77).
    EXPECT_EQ(doTipo(l, "C380"), std::vector<std::string>{"|C380|02|05032024|20032024|101|103|30,30|0|"});
    EXPECT_EQ(doTipo(l, "C381"), std::vector<std::string>{"|C381|01|10|30,30|30,30|1,6500|||0,50|3.1.1.01|"});
    EXPECT_EQ(doTipo(l, "C385"), std::vector<std::string>{"|C385|01|10|30,30|30,30|7,6000|||2,30|3.1.1.01|"});
    // The item's unit has its 0190.
    EXPECT_EQ(doTipo(l, "0190"), std::vector<std::string>{"|0190|PCT|PCT - DESC|"});
    EXPECT_EQ(doTipo(l, "0200").size(), 1u);
    EXPECT_EQ(doTipo(l, "M210"),
              std::vector<std::string>{"|M210|01|30,30|30,30|0,00|0,00|30,30|1,6500|||0,50|0,00|0,00|0,00|0,00|0,50|"});
}

}  // namespace

// ------------------------------------------------------------------ differentiated rates

// A sale of 1000,00 of a product under CST 02 at 2,10 / 9,65 and one of 500,00 at the basic
// rates.
void aliquotaDiferenciada(DadosTeste& d) {
    d.unidade({}).contabilista({}).tipoNota({.codigo = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "20", .descricao = "Oleo", .cstPis = 2, .cstCofins = 2, .aliqPis = dinheiro("2,1"),
                  .aliqCofins = dinheiro("9,65")});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("500")},
                      {.codigo = "20", .valor = dinheiro("1000"), .cstPis = 2, .cstCofins = 2,
                       .aliqPis = dinheiro("2,1"), .aliqCofins = dinheiro("9,65")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(CasosFiscais, Cst02ComAliquotaDiferenciada) {
    const auto l = gerar(aliquotaDiferenciada, opcoes("V"));
    ASSERT_FALSE(l.empty());
    // The month is generated; the CST 02 sale is its own contribution line (COD_CONT 02):
    // 1000 × 2,10% = 21,00 and 1000 × 9,65% = 96,50, beside 500 × 1,65% = 8,25 and
    // 500 × 7,6% = 38,00. Due: 29,25 and 134,50.
    EXPECT_EQ(doTipo(l, "M210"),
              (std::vector<std::string>{
                  "|M210|01|500,00|500,00|0,00|0,00|500,00|1,6500|||8,25|0,00|0,00|0,00|0,00|8,25|",
                  "|M210|02|1000,00|1000,00|0,00|0,00|1000,00|2,1000|||21,00|0,00|0,00|0,00|0,00|21,00|"}));
    EXPECT_EQ(doTipo(l, "M200"),
              std::vector<std::string>{"|M200|29,25|0,00|0|29,25|0,00|0,00|29,25|0|0|0|0,00|29,25|"});
    EXPECT_EQ(doTipo(l, "M610"),
              (std::vector<std::string>{
                  "|M610|01|500,00|500,00|0,00|0,00|500,00|7,6000|||38,00|0,00|0,00|0,00|0,00|38,00|",
                  "|M610|02|1000,00|1000,00|0,00|0,00|1000,00|9,6500|||96,50|0,00|0,00|0,00|0,00|96,50|"}));
    EXPECT_EQ(doTipo(l, "M600"),
              std::vector<std::string>{"|M600|134,50|0,00|0|134,50|0,00|0,00|134,50|0|0|0|0,00|134,50|"});
}

// ------------------------------------------------------------------ CST 05 without rate

// A reseller's sale under substitution stored without rate (200,00) beside a taxed one (100,00).
void substituicaoSemAliquota(DadosTeste& d) {
    d.unidade({}).contabilista({}).tipoNota({.codigo = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "30", .descricao = "Refrigerante", .cstPis = 5, .cstCofins = 5, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("100")},
                      {.codigo = "30", .valor = dinheiro("200"), .cstPis = 5, .cstCofins = 5,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(CasosFiscais, Cst05SemAliquotaFicaCst05EmM210Codigo31) {
    const auto l = gerar(substituicaoSemAliquota, opcoes("V"));
    ASSERT_FALSE(l.empty());
    // The item stays CST 05 with base 0 at 0,65 / 3,00 and no tax.
    const auto c170 = doTipo(l, "C170");
    ASSERT_EQ(c170.size(), 2u);
    EXPECT_NE(c170[1].find("|05|0,00|0,6500|||0,00|05|0,00|3,0000|||0,00|"), std::string::npos) << c170[1];
    // Its revenue is in M210/M610 code 31 (base 0, no contribution), not in M400/M800.
    EXPECT_EQ(doTipo(l, "M210"),
              (std::vector<std::string>{
                  "|M210|01|100,00|100,00|0,00|0,00|100,00|1,6500|||1,65|0,00|0,00|0,00|0,00|1,65|",
                  "|M210|31|200,00|0,00|0,00|0,00|0,00|0,6500|||0,00|0,00|0,00|0,00|0,00|0,00|"}));
    EXPECT_EQ(doTipo(l, "M610"),
              (std::vector<std::string>{
                  "|M610|01|100,00|100,00|0,00|0,00|100,00|7,6000|||7,60|0,00|0,00|0,00|0,00|7,60|",
                  "|M610|31|200,00|0,00|0,00|0,00|0,00|3,0000|||0,00|0,00|0,00|0,00|0,00|0,00|"}));
    EXPECT_TRUE(doTipo(l, "M400").empty());
    EXPECT_TRUE(doTipo(l, "M800").empty());
    // No tax changes: 1,65 and 7,60 due.
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|1,65|0,00|0|1,65|0,00|0,00|1,65|0|0|0|0,00|1,65|"});
}

// ------------------------------------------------------------------ both regimes

// March: 1000,00 sold at the non-cumulative rates, 1000,00 at the cumulative ones, and a
// purchase of 800,00 (CST 50) for both kinds of sale.
void regimeMisto(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "40", .descricao = "Servico", .aliqPis = dinheiro("0,65"), .aliqCofins = dinheiro("3")});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")},
                      {.codigo = "40", .valor = dinheiro("1000"), .aliqPis = dinheiro("0,65"),
                       .aliqCofins = dinheiro("3")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 55,
               .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
               .itens = {{.codigo = "10", .valor = dinheiro("800"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(CasosFiscais, RegimeMistoRateiaOCreditoPelaReceita) {
    const auto l = gerar(regimeMisto, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // Apportioned by gross revenue: 1000,00 non-cumulative of 2000,00, so half of the 800,00
    // bears a credit: 400,00 × 1,65% = 6,60 and × 7,6% = 30,40 (not 13,20 and 60,80).
    EXPECT_EQ(doTipo(l, "0110"), std::vector<std::string>{"|0110|3|2|1||"});
    EXPECT_EQ(doTipo(l, "0111"), std::vector<std::string>{"|0111|1000,00|0,00|0,00|1000,00|2000,00|"});
    EXPECT_EQ(doTipo(l, "M100"), std::vector<std::string>{"|M100|101|0|400,00|1,6500|||6,60|0|0|0|6,60|0|6,60|0,00|"});
    EXPECT_EQ(doTipo(l, "M105"), std::vector<std::string>{"|M105|01|50|800,00|400,00|400,00|400,00||||"});
    // PIS: 16,50 non-cumulative less 6,60; 6,50 cumulative.
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|6,60|0|9,90|0,00|0,00|9,90|6,5|0|0|6,50|16,40|"});
    EXPECT_EQ(doTipo(l, "M500"),
              std::vector<std::string>{"|M500|101|0|400,00|7,6000|||30,40|0|0|0|30,40|0|30,40|0,00|"});
    EXPECT_EQ(doTipo(l, "M505"), std::vector<std::string>{"|M505|01|50|800,00|400,00|400,00|400,00||||"});
    // The file's counters hold the 0111 put after the 0110.
    EXPECT_NE(std::find(l.begin(), l.end(), "|9900|0111|1|"), l.end());
    EXPECT_EQ(l.back(), "|9999|" + std::to_string(l.size()) + "|");
}

// March, both regimes: 1000,00 sold at the non-cumulative rates, 1000,00 at the cumulative
// ones, 500,00 at zero rate (CST 06) and 500,00 exported (CFOP 7102, CST 08); a purchase of
// 1000,00 common to every kind of revenue (CST 56).
void regimeMistoComExportacao(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "40", .descricao = "Servico", .aliqPis = dinheiro("0,65"), .aliqCofins = dinheiro("3")})
        .produto({.codigo = "50", .descricao = "Feijao", .cstPis = 6, .cstCofins = 6, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999})
        .produto({.codigo = "60", .descricao = "Soja", .cstPis = 8, .cstCofins = 8, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")},
                      {.codigo = "40", .valor = dinheiro("1000"), .aliqPis = dinheiro("0,65"),
                       .aliqCofins = dinheiro("3")},
                      {.codigo = "50", .valor = dinheiro("500"), .cstPis = 6, .cstCofins = 6,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}})
        .nota({.link = 3, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 7, .cfop = "7.102",
               .itens = {{.codigo = "60", .valor = dinheiro("500"), .cfop = "7.102", .cstPis = 8, .cstCofins = 8,
                          .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 55,
               .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
               .itens = {{.codigo = "10", .valor = dinheiro("1000"), .cfop = "1.102", .cstPis = 56,
                          .cstCofins = 56}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "7.102", .conta = "3.1.1.02", .descricao = "RECEITA DE EXPORTACAO"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(CasosFiscais, RegimeMistoRateiaOCreditoComumEntreOsTiposDeReceita) {
    const auto l = gerar(regimeMistoComExportacao, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // Gross revenue 3000,00: 1000,00 taxed, 500,00 non-taxed and 500,00 exported under the
    // non-cumulative regime, 1000,00 cumulative.
    EXPECT_EQ(doTipo(l, "0111"), std::vector<std::string>{"|0111|1000,00|500,00|500,00|1000,00|3000,00|"});
    // The 1000,00 base: 1000 × 1000/3000 = 333,33 cumulative, 666,67 non-cumulative; that share
    // split 1000 : 500 : 500 gives 333,335 -> 333,34 (1xx), 166,6675 -> 166,67 (2xx) and the
    // 166,66 left (3xx), each under its credit type.
    // PIS 1,65%: 5,50 / 2,75 / 2,75, all used against 16,50.
    EXPECT_EQ(doTipo(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|333,34|1,6500|||5,50|0|0|0|5,50|0|5,50|0,00|",
                                        "|M100|201|0|166,67|1,6500|||2,75|0|0|0|2,75|0|2,75|0,00|",
                                        "|M100|301|0|166,66|1,6500|||2,75|0|0|0|2,75|0|2,75|0,00|"}));
    EXPECT_EQ(doTipo(l, "M105"), (std::vector<std::string>{"|M105|01|56|1000,00|333,33|666,67|333,34||||",
                                                           "|M105|01|56|1000,00|333,33|666,67|166,67||||",
                                                           "|M105|01|56|1000,00|333,33|666,67|166,66||||"}));
    // 16,50 less 11,00 non-cumulative; 6,50 cumulative.
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|11,00|0|5,50|0,00|0,00|5,50|6,5|0|0|6,50|12,00|"});
    // COFINS 7,6%: 25,33 / 12,67 / 12,67 against 76,00.
    EXPECT_EQ(doTipo(l, "M500"),
              (std::vector<std::string>{"|M500|101|0|333,34|7,6000|||25,33|0|0|0|25,33|0|25,33|0,00|",
                                        "|M500|201|0|166,67|7,6000|||12,67|0|0|0|12,67|0|12,67|0,00|",
                                        "|M500|301|0|166,66|7,6000|||12,67|0|0|0|12,67|0|12,67|0,00|"}));
    EXPECT_EQ(doTipo(l, "M600"), std::vector<std::string>{"|M600|76,00|50,67|0|25,33|0,00|0,00|25,33|30|0|0|30,00|55,33|"});
}

// ------------------------------------------------------------------ contribution by quantity

// March: a beverage taxed per unit (CST 03: 0,0950 PIS and 0,4370 COFINS a unit) beside a
// product at the basic rates. Note 1 sells 500,00 of rice and 120 cans for 360,00; note 2 sells
// 12,5 cans for 40,00, taken as 13 whole units (as the recalculation of the items counts them).
void porUnidadeDeMedida(DadosTeste& d) {
    d.unidade({}).contabilista({}).tipoNota({.codigo = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "70", .descricao = "Cerveja lata", .cstPis = 3, .cstCofins = 3,
                  .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0"), .valorPis = dinheiro("0,095"),
                  .valorCofins = dinheiro("0,437")});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("500")},
                      {.codigo = "70", .quantidade = 120, .valor = dinheiro("360"), .cstPis = 3, .cstCofins = 3,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0"), .valorPis = dinheiro("11,4"),
                       .valorCofins = dinheiro("52,44")}}})
        .nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .dia = Data::de(2024, 3, 9), .cliente = 7,
               .itens = {{.codigo = "70", .quantidade = 12.5, .valor = dinheiro("40"), .cstPis = 3, .cstCofins = 3,
                          .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0"), .valorPis = dinheiro("1,24"),
                          .valorCofins = dinheiro("5,68")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(CasosFiscais, Cst03PorUnidadeDeMedida) {
    const auto l = gerar(porUnidadeDeMedida, opcoes("V"));
    ASSERT_FALSE(l.empty());
    // Each CST 03 item states its quantity and amount per unit, no percentage base or rate, and
    // its tax is their product: 120 × 0,095 = 11,40 and 120 × 0,437 = 52,44; 13 × 0,095 =
    // 1,235 -> 1,24 and 13 × 0,437 = 5,681 -> 5,68.
    const auto c170 = doTipo(l, "C170");
    ASSERT_EQ(c170.size(), 3u);
    EXPECT_NE(c170[0].find("|01|500,00|1,6500|||8,25|01|500,00|7,6000|||38,00|3.1.1.01|"), std::string::npos)
        << c170[0];
    EXPECT_NE(c170[1].find("|120,00000|UN|360,00|"), std::string::npos) << c170[1];
    EXPECT_NE(c170[1].find("|03|||120,000|0,0950|11,40|03|||120,000|0,4370|52,44|3.1.1.01|"), std::string::npos)
        << c170[1];
    EXPECT_NE(c170[2].find("|12,50000|UN|40,00|"), std::string::npos) << c170[2];
    EXPECT_NE(c170[2].find("|03|||13,000|0,0950|1,24|03|||13,000|0,4370|5,68|3.1.1.01|"), std::string::npos)
        << c170[2];
    // The contribution by quantity is its own line (COD_CONT 03): 400,00 of revenue, no base,
    // 133 units × 0,095 = 12,635 -> 12,64 PIS and × 0,437 = 58,121 -> 58,12 COFINS.
    EXPECT_EQ(doTipo(l, "M210"),
              (std::vector<std::string>{
                  "|M210|01|500,00|500,00|0,00|0,00|500,00|1,6500|||8,25|0,00|0,00|0,00|0,00|8,25|",
                  "|M210|03|400,00|0,00|0,00|0,00|0,00||133,000|0,0950|12,64|0,00|0,00|0,00|0,00|12,64|"}));
    EXPECT_EQ(doTipo(l, "M610"),
              (std::vector<std::string>{
                  "|M610|01|500,00|500,00|0,00|0,00|500,00|7,6000|||38,00|0,00|0,00|0,00|0,00|38,00|",
                  "|M610|03|400,00|0,00|0,00|0,00|0,00||133,000|0,4370|58,12|0,00|0,00|0,00|0,00|58,12|"}));
    // Both in the amount due: 8,25 + 12,64 and 38,00 + 58,12.
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|20,89|0,00|0|20,89|0,00|0,00|20,89|0|0|0|0,00|20,89|"});
    EXPECT_EQ(doTipo(l, "M205"), std::vector<std::string>{"|M205|08|691201|20,89|"});
    EXPECT_EQ(doTipo(l, "M600"), std::vector<std::string>{"|M600|96,12|0,00|0|96,12|0,00|0,00|96,12|0|0|0|0,00|96,12|"});
    EXPECT_EQ(doTipo(l, "M605"), std::vector<std::string>{"|M605|08|585601|96,12|"});
    EXPECT_TRUE(doTipo(l, "M400").empty());
}

// March, both regimes: 1000,00 sold at the non-cumulative rates, 500,00 at zero rate (CST 06),
// 1000,00 at the cumulative rates; a purchase of 600,00 of farm produce with a presumed credit
// (CST 63, 0,99 / 4,56) common to taxed and non-taxed revenue.
void regimeMistoComCreditoPresumido(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Cooperativa", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "40", .descricao = "Servico", .aliqPis = dinheiro("0,65"), .aliqCofins = dinheiro("3")})
        .produto({.codigo = "50", .descricao = "Feijao", .cstPis = 6, .cstCofins = 6, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")},
                      {.codigo = "40", .valor = dinheiro("1000"), .aliqPis = dinheiro("0,65"),
                       .aliqCofins = dinheiro("3")},
                      {.codigo = "50", .valor = dinheiro("500"), .cstPis = 6, .cstCofins = 6,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 55,
               .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
               .itens = {{.codigo = "10", .valor = dinheiro("600"), .cfop = "1.102", .cstPis = 63, .cstCofins = 63,
                          .aliqPis = dinheiro("0,99"), .aliqCofins = dinheiro("4,56")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(CasosFiscais, RegimeMistoRateiaOCreditoPresumidoEntreOsTiposDeReceita) {
    const auto l = gerar(regimeMistoComCreditoPresumido, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(doTipo(l, "0111"), std::vector<std::string>{"|0111|1000,00|500,00|0,00|1000,00|2500,00|"});
    // 600,00 × 1500/2500 = 360,00 non-cumulative (240,00 cumulative), split 1000 : 500 between
    // taxed (106) and non-taxed (206) revenue: 240,00 and 120,00.
    // PIS 0,99%: 2,376 -> 2,38 and 1,188 -> 1,19, both used against 16,50.
    EXPECT_EQ(doTipo(l, "M100"),
              (std::vector<std::string>{"|M100|106|0|240,00|0,9900|||2,38|0|0|0|2,38|0|2,38|0,00|",
                                        "|M100|206|0|120,00|0,9900|||1,19|0|0|0|1,19|0|1,19|0,00|"}));
    EXPECT_EQ(doTipo(l, "M105"), (std::vector<std::string>{"|M105|01|63|600,00|240,00|360,00|240,00||||",
                                                           "|M105|01|63|600,00|240,00|360,00|120,00||||"}));
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|3,57|0|12,93|0,00|0,00|12,93|6,5|0|0|6,50|19,43|"});
    // COFINS 4,56%: 10,944 -> 10,94 and 5,472 -> 5,47 against 76,00.
    EXPECT_EQ(doTipo(l, "M500"),
              (std::vector<std::string>{"|M500|106|0|240,00|4,5600|||10,94|0|0|0|10,94|0|10,94|0,00|",
                                        "|M500|206|0|120,00|4,5600|||5,47|0|0|0|5,47|0|5,47|0,00|"}));
    EXPECT_EQ(doTipo(l, "M600"), std::vector<std::string>{"|M600|76,00|16,41|0|59,59|0,00|0,00|59,59|30|0|0|30,00|89,59|"});
}

// March, both regimes: 1000,00 sold at the non-cumulative rates and 1000,00 at the cumulative
// ones; an import of 1000,00 (CFOP 3.102, CST 50, 2,10 / 9,65) and a domestic purchase of
// 200,00 (CST 50, basic rates).
void regimeMistoComImportacao(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;3102;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .fornecedor({.codigo = 30, .nome = "Importadora", .cnpj = "11444777000242"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "40", .descricao = "Servico", .aliqPis = dinheiro("0,65"), .aliqCofins = dinheiro("3")});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")},
                      {.codigo = "40", .valor = dinheiro("1000"), .aliqPis = dinheiro("0,65"),
                       .aliqCofins = dinheiro("3")}}})
        .nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 55,
               .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
               .itens = {{.codigo = "10", .valor = dinheiro("200"), .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}})
        .nota({.link = 3, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 56,
               .dia = Data::de(2024, 3, 14), .fornecedor = 30, .cfop = "3.102",
               .itens = {{.codigo = "10", .valor = dinheiro("1000"), .cfop = "3.102", .cstPis = 50, .cstCofins = 50,
                          .aliqPis = dinheiro("2,1"), .aliqCofins = dinheiro("9,65")}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"})
        .cfopConta({.cfop = "3.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(CasosFiscais, RegimeMistoMantemOCodigoDeImportacao) {
    const auto l = gerar(regimeMistoComImportacao, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // Half of each base is non-cumulative (1000 of 2000): 100,00 of the domestic purchase under
    // 101 and 500,00 of the import under its own type 108, each with its own M105.
    // PIS: 1,65 + 10,50 = 12,15 against 16,50.
    EXPECT_EQ(doTipo(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|100,00|1,6500|||1,65|0|0|0|1,65|0|1,65|0,00|",
                                        "|M100|108|0|500,00|2,1000|||10,50|0|0|0|10,50|0|10,50|0,00|"}));
    EXPECT_EQ(doTipo(l, "M105"), (std::vector<std::string>{"|M105|01|50|200,00|100,00|100,00|100,00||||",
                                                           "|M105|01|50|1000,00|500,00|500,00|500,00||||"}));
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|12,15|0|4,35|0,00|0,00|4,35|6,5|0|0|6,50|10,85|"});
    // COFINS: 7,60 + 48,25 = 55,85 against 76,00.
    EXPECT_EQ(doTipo(l, "M500"),
              (std::vector<std::string>{"|M500|101|0|100,00|7,6000|||7,60|0|0|0|7,60|0|7,60|0,00|",
                                        "|M500|108|0|500,00|9,6500|||48,25|0|0|0|48,25|0|48,25|0,00|"}));
    EXPECT_EQ(doTipo(l, "M600"), std::vector<std::string>{"|M600|76,00|55,85|0|20,15|0,00|0,00|20,15|30|0|0|30,00|50,15|"});
}

// ------------------------------------------------------------------ credits by kind of revenue

// March, non-cumulative regime only: 1000,00 sold at the basic rates, 500,00 at zero rate (CST
// 06) and 500,00 exported (CFOP 7.102, CST 08). Four purchases: 600,00 common to taxed and
// non-taxed revenue (CST 53), 200,00 linked only to non-taxed revenue (CST 51), 400,00 of farm
// produce with a presumed credit linked only to exports (CST 62) and 300,00 with a presumed
// credit common to all three kinds (CST 66), these two at 0,99 / 4,56.
void creditosPorTipoDeReceita(DadosTeste& d, bool comuns) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({}).contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Cooperativa", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz"})
        .produto({.codigo = "50", .descricao = "Feijao", .cstPis = 6, .cstCofins = 6, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999})
        .produto({.codigo = "60", .descricao = "Soja", .cstPis = 8, .cstCofins = 8, .aliqPis = dinheiro("0"),
                  .aliqCofins = dinheiro("0"), .naturezaReceita = 999});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "10", .valor = dinheiro("1000")},
                      {.codigo = "50", .valor = dinheiro("500"), .cstPis = 6, .cstCofins = 6,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}})
        .nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 7, .cfop = "7.102",
               .itens = {{.codigo = "60", .valor = dinheiro("500"), .cfop = "7.102", .cstPis = 8, .cstCofins = 8,
                          .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}});
    struct Compra { long link; int dia; int cst; const char* valor; const char* pis; const char* cofins; };
    const Compra compras[] = {{3, 11, 53, "600", "1,65", "7,6"}, {4, 12, 51, "200", "1,65", "7,6"},
                              {5, 13, 62, "400", "0,99", "4,56"}, {6, 14, 66, "300", "0,99", "4,56"}};
    for (const Compra& c : compras) {
        if (!comuns && (c.cst == 53 || c.cst == 66)) continue;
        d.nota({.link = c.link, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 50 + c.link,
                .dia = Data::de(2024, 3, c.dia), .fornecedor = 20, .cfop = "1.102",
                .itens = {{.codigo = "10", .valor = dinheiro(c.valor), .cfop = "1.102", .cstPis = c.cst,
                           .cstCofins = c.cst, .aliqPis = dinheiro(c.pis), .aliqCofins = dinheiro(c.cofins)}}});
    }
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "7.102", .conta = "3.1.1.02", .descricao = "RECEITA DE EXPORTACAO"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(CasosFiscais, CreditoVinculadoAoTipoDeReceitaForaDoRegimeMisto) {
    const auto l = gerar([](DadosTeste& d) { creditosPorTipoDeReceita(d, true); }, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    // The common credits are apportioned by the gross revenue: declared in the 0110 and stated in
    // the 0111 (1000,00 taxed, 500,00 non-taxed, 500,00 exported, nothing cumulative).
    EXPECT_EQ(doTipo(l, "0110"), std::vector<std::string>{"|0110|1|2|1||"});
    EXPECT_EQ(doTipo(l, "0111"), std::vector<std::string>{"|0111|1000,00|500,00|500,00|0,00|2000,00|"});
    // CST 53, 600,00 split 1000 : 500 -> 400,00 (101) and 200,00 (201); CST 51 whole under 201
    // (400,00 in all); CST 62 whole under 306; CST 66, 300,00 split 1000 : 500 : 500 -> 150,00
    // (106), 75,00 (206) and 75,00 (306, 475,00 in all).
    // PIS against 1000 × 1,65% = 16,50, in the order of the types: 6,60 (16,50 left 9,90);
    // 150 × 0,99% = 1,485 -> 1,49 (8,41); 6,60 (1,81); 75 × 0,99% = 0,7425 -> 0,74 (1,07);
    // 475 × 0,99% = 4,7025 -> 4,70, of which 1,07 used and 3,63 carried.
    EXPECT_EQ(doTipo(l, "M100"),
              (std::vector<std::string>{"|M100|101|0|400,00|1,6500|||6,60|0|0|0|6,60|0|6,60|0,00|",
                                        "|M100|106|0|150,00|0,9900|||1,49|0|0|0|1,49|0|1,49|0,00|",
                                        "|M100|201|0|400,00|1,6500|||6,60|0|0|0|6,60|0|6,60|0,00|",
                                        "|M100|206|0|75,00|0,9900|||0,74|0|0|0|0,74|0|0,74|0,00|",
                                        "|M100|306|0|475,00|0,9900|||4,70|0|0|0|4,70|1|1,07|3,63|"}));
    // Each M105 states its document base whole (no cumulative part) and, in VL_BC_PIS, the share
    // of its M100's type.
    EXPECT_EQ(doTipo(l, "M105"), (std::vector<std::string>{"|M105|01|53|600,00||600,00|400,00||||",
                                                           "|M105|01|66|300,00||300,00|150,00||||",
                                                           "|M105|01|53|600,00||600,00|200,00||||",
                                                           "|M105|01|51|200,00||200,00|200,00||||",
                                                           "|M105|01|66|300,00||300,00|75,00||||",
                                                           "|M105|01|62|400,00||400,00|400,00||||",
                                                           "|M105|01|66|300,00||300,00|75,00||||"}));
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|16,50|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|"});
    EXPECT_TRUE(doTipo(l, "M205").empty());
    // COFINS against 76,00: 30,40 (45,60 left); 6,84 (38,76); 30,40 (8,36); 3,42 (4,94);
    // 475 × 4,56% = 21,66, of which 4,94 used and 16,72 carried.
    EXPECT_EQ(doTipo(l, "M500"),
              (std::vector<std::string>{"|M500|101|0|400,00|7,6000|||30,40|0|0|0|30,40|0|30,40|0,00|",
                                        "|M500|106|0|150,00|4,5600|||6,84|0|0|0|6,84|0|6,84|0,00|",
                                        "|M500|201|0|400,00|7,6000|||30,40|0|0|0|30,40|0|30,40|0,00|",
                                        "|M500|206|0|75,00|4,5600|||3,42|0|0|0|3,42|0|3,42|0,00|",
                                        "|M500|306|0|475,00|4,5600|||21,66|0|0|0|21,66|1|4,94|16,72|"}));
    EXPECT_EQ(doTipo(l, "M505").size(), 7u);
    EXPECT_EQ(doTipo(l, "M600"), std::vector<std::string>{"|M600|76,00|76,00|0|0,00|0,00|0,00|0,00|0|0|0|0,00|0,00|"});
}

// The same month without the common purchases: nothing is apportioned, so the 0110 keeps direct
// appropriation and there is no 0111; CST 51 goes to 201 and CST 62 to 306.
TEST(CasosFiscais, CreditoExclusivoDeUmTipoDeReceitaSemRateio) {
    const auto l = gerar([](DadosTeste& d) { creditosPorTipoDeReceita(d, false); }, opcoes("VEC"));
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(doTipo(l, "0110"), std::vector<std::string>{"|0110|1|1|1||"});
    EXPECT_TRUE(doTipo(l, "0111").empty());
    // 200 × 1,65% = 3,30 and 400 × 0,99% = 3,96, both used against 16,50.
    EXPECT_EQ(doTipo(l, "M100"),
              (std::vector<std::string>{"|M100|201|0|200,00|1,6500|||3,30|0|0|0|3,30|0|3,30|0,00|",
                                        "|M100|306|0|400,00|0,9900|||3,96|0|0|0|3,96|0|3,96|0,00|"}));
    EXPECT_EQ(doTipo(l, "M105"), (std::vector<std::string>{"|M105|01|51|200,00||200,00|200,00||||",
                                                           "|M105|01|62|400,00||400,00|400,00||||"}));
    EXPECT_EQ(doTipo(l, "M200"), std::vector<std::string>{"|M200|16,50|7,26|0|9,24|0,00|0,00|9,24|0|0|0|0,00|9,24|"});
}
