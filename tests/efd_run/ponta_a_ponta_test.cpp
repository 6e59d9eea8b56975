// End-to-end scenarios: a whole run over a small hand-checked database gives exactly the file
// kept in tests/golden/efd_run. With ZELTA_GRAVAR_GOLDEN=1 the files are written anew (check
// them by hand before committing).
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "efd/blocks/acumuladores.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

std::string caminhoGolden(const std::string& nome) { return std::string(ZELTA_DIR_TESTES) + "/golden/efd_run/" + nome; }

void compararComGolden(const std::string& nome, const std::string& bytes) {
    const std::string caminho = caminhoGolden(nome);
    if (std::getenv("ZELTA_GRAVAR_GOLDEN")) {
        std::ofstream(caminho, std::ios::binary) << bytes;
        GTEST_SKIP() << "arquivo de referência gravado: " << caminho;
    }
    std::ifstream f(caminho, std::ios::binary);
    ASSERT_TRUE(f) << "falta o arquivo de referência " << caminho;
    std::stringstream ss;
    ss << f.rdbuf();
    const auto esperadas = [&] {
        std::vector<std::string> r;
        std::istringstream in(ss.str());
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }();
    std::vector<std::string> obtidas;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) obtidas.push_back(l);
    // Line by line first, so a difference names its line.
    for (size_t i = 0; i < std::min(esperadas.size(), obtidas.size()); ++i)
        ASSERT_EQ(obtidas[i], esperadas[i]) << nome << ", linha " << i + 1;
    ASSERT_EQ(obtidas.size(), esperadas.size()) << nome;
    EXPECT_EQ(bytes, ss.str()) << nome;
}

// Head office with one sale (a taxed item and a zero-rate one) and one purchase with credit.
void vendasECompras(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({.razao = "Mercado Boa Vista Ltda"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria Pão Quente", .cnpj = "11444777000161", .ie = "0960054321"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora Sul", .cnpj = "34028316000103",
                     .codigoCidade = "4205407", .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz 5kg", .ncm = "10063021"})
        .produto({.codigo = "20", .descricao = "Feijão 1kg", .ncm = "07133319", .cstPis = 6, .cstCofins = 6,
                  .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0"), .naturezaReceita = 999});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 101, .dia = Data::de(2024, 3, 5), .cliente = 7,
            .itens = {{.codigo = "10", .quantidade = 2, .valor = dinheiro("200")},
                      {.codigo = "20", .quantidade = 10, .valor = dinheiro("80"), .cstPis = 6, .cstCofins = 6,
                       .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}});
    d.nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 5501,
            .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
            .itens = {{.codigo = "10", .quantidade = 10, .valor = dinheiro("500"), .cfop = "1.102", .cstPis = 50,
                       .cstCofins = 50}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

TEST(PontaAPonta, VendasECompras) {
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = true;
    const auto bytes = GerarArquivoEm(Motor::SQLite, vendasECompras, ParametrosMarco2024(o));
    ASSERT_TRUE(bytes);
    LeitorArquivoEfd l;
    l.lerConteudo(*bytes);
    EXPECT_TRUE(l.valido()) << l.resumo();
    compararComGolden("vendas_e_compras.txt", *bytes);

    // The server writes the same bytes.
    if (!servidorPg().empty()) {
        const auto pg = GerarArquivoEm(Motor::PostgreSQL, vendasECompras, ParametrosMarco2024(o));
        ASSERT_TRUE(pg);
        EXPECT_EQ(*pg, *bytes);
    }
}

// A first fortnight of 2018 (layout 004) with a branch: two establishments, one 0000.
void matrizEFilial2018(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({.razao = "Mercado Boa Vista Ltda"})
        .unidade({.codigo = 2, .razao = "Mercado Boa Vista Ltda", .descricao = "FILIAL PRAIA", .cnpj = "11222333000262",
                  .ie = "0960099999", .codigoCidade = "4321808"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .cliente({.codigo = 8, .nome = "Maria Consumidora", .cic = "529.982.247-25"})
        .produto({.codigo = "10", .descricao = "Arroz 5kg", .ncm = "10063021"});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 7, .dia = Data::de(2018, 6, 4), .cliente = 8,
            .itens = {{.codigo = "10", .valor = dinheiro("50")}}})
        .nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 8, .dia = Data::de(2018, 6, 14), .unidade = 2,
               .cliente = 8, .itens = {{.codigo = "10", .valor = dinheiro("150"), .unidadeNaNota = "FD"}}})
        .nota({.link = 3, .tipoImpressao = 1, .tipoNota = 1, .numero = 9, .dia = Data::de(2018, 6, 20), .cliente = 8,
               .itens = {{.codigo = "10", .valor = dinheiro("999")}}});   // second fortnight: left out
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(PontaAPonta, PrimeiraQuinzenaComFilial2018) {
    OpcoesGeracao o;
    o.NfVenda = true;
    ParametrosGeracao p = ParametrosMarco2024(o);
    p.tipo = TipoPeriodo::PrimeiraQuinzena;
    p.mes = 6;
    p.ano = 2018;
    const auto bytes = GerarArquivoEm(Motor::SQLite, matrizEFilial2018, p);
    ASSERT_TRUE(bytes);
    LeitorArquivoEfd l;
    l.lerConteudo(*bytes);
    EXPECT_TRUE(l.valido()) << l.resumo();
    compararComGolden("primeira_quinzena_filial_2018.txt", *bytes);
}

// Units typed in any case: the product's "kg" and a note's "KG" are one unit, a note's "cx"
// another; every unit a 0200 or C170 names has its 0190 and every C170 item its 0200.
void unidadesEmMinusculas(DadosTeste& d) {
    d.unidade({}).contabilista({}).tipoNota({.codigo = 1}).cliente({.codigo = 8, .cic = "529.982.247-25"})
        .produto({.codigo = "30", .descricao = "Farinha", .unidade = "kg", .ncm = "11010010"});
    d.nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .numero = 1, .dia = Data::de(2024, 3, 5), .cliente = 8,
            .itens = {{.codigo = "30"}, {.codigo = "30", .unidadeNaNota = "KG"}, {.codigo = "30", .unidadeNaNota = "cx"}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"});
}

TEST(PontaAPonta, UnidadesEmQualquerCaixaCasamComO0190) {
    OpcoesGeracao o;
    o.NfVenda = true;
    const auto bytes = GerarArquivoEm(Motor::SQLite, unidadesEmMinusculas, ParametrosMarco2024(o));
    ASSERT_TRUE(bytes);
    LeitorArquivoEfd l;
    l.lerConteudo(*bytes);
    EXPECT_TRUE(l.valido()) << l.resumo();
    std::set<std::string> unidades, itens;
    for (const auto* r : l.doTipo("0190")) unidades.insert(r->campo("UNID"));
    EXPECT_EQ(unidades, (std::set<std::string>{"CX", "KG"}));
    for (const auto* r : l.doTipo("0200")) {
        itens.insert(r->campo("COD_ITEM"));
        EXPECT_TRUE(unidades.count(r->campo("UNID_INV"))) << r->campo("COD_ITEM") << " " << r->campo("UNID_INV");
    }
    EXPECT_EQ(itens.size(), 2u);
    ASSERT_EQ(l.doTipo("C170").size(), 3u);
    for (const auto* r : l.doTipo("C170")) {
        EXPECT_TRUE(itens.count(r->campo("COD_ITEM"))) << r->campo("COD_ITEM");
        EXPECT_TRUE(unidades.count(r->campo("UNID"))) << r->campo("UNID");
    }
}

}  // namespace
