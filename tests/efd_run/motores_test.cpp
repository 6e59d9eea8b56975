// The same data gives the same file, byte for byte, on the file database and on the server.
#include <gtest/gtest.h>

#include "efd/blocks/acumuladores.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// Two establishments, parties whose identifiers differ only in punctuation, units in two
// spellings, texts with accents, apostrophes and bars, entries, coupons and a transfer.
void empresaVariada(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({.codigo = 1, .razao = "Comércio São João Ltda"})
        .unidade({.codigo = 2, .razao = std::nullopt, .descricao = "Filial d'Oeste", .cnpj = "11222333000262"})
        .contabilista({.nome = "Conceição Apóstolo"})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .tipoNota({.codigo = 4, .descricao = "TRANSFERENCIA", .remetente = 2});
    d.cliente({.codigo = 7, .nome = "Ângela | Cia", .cnpj = "11.444.777/0001-61"})
        .cliente({.codigo = 8, .nome = "joão d'ávila", .cic = "52998224725", .bairro = std::nullopt})
        .cliente({.codigo = 9, .nome = "Zé", .cic = "111.444.777-35"})
        .fornecedor({.codigo = 20, .nome = "Atacado Ébano", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 21, .nome = "Fornecedor Sem Cnpj", .cnpj = std::nullopt});
    d.produto({.codigo = "A1", .descricao = "Água mineral"})
        .produto({.codigo = "a1", .descricao = "água com gás"})
        .produto({.codigo = "B'2", .descricao = "Biscoito \"fino\"", .unidade = "pc"})
        .produto({.codigo = "7891000100103", .descricao = "Óleo", .unidade = "m³"})
        .produto({.codigo = "Z9", .descricao = "Zinco", .aliqPis = dinheiro("0,65"), .aliqCofins = dinheiro("3")});
    d.nota({.link = 1, .tipoNota = 1, .numero = 1, .cliente = 7,
            .itens = {{.codigo = "A1"}, {.codigo = "A1", .unidadeNaNota = "CX"}, {.codigo = "a1"}}})
        .nota({.link = 2, .tipoNota = 1, .numero = 2, .cliente = 8, .itens = {{.codigo = "B'2", .unidadeNaNota = "PC"}}})
        .nota({.link = 3, .tipoImpressao = 2, .numero = 3, .cliente = 9, .numeroEcf = "BE0512345678901234",
               .itens = {{.codigo = "7891000100103"}, {.codigo = "Z9"}}})
        .nota({.link = 4, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 4, .fornecedor = 20,
               .cfop = "1.102", .itens = {{.codigo = "A1", .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}})
        .nota({.link = 5, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 5, .fornecedor = 21,
               .cfop = "1.102", .itens = {{.codigo = "Z9", .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}})
        .nota({.link = 6, .tipo = 20, .tipoNota = 4, .numero = 6, .unidade = 2, .cliente = 1,
               .itens = {{.codigo = "a1", .cfop = "5.152"}}})
        .nota({.link = 7, .tipoNota = 1, .numero = 7, .unidade = 2, .cliente = 8, .itens = {{.codigo = "B'2"}}});
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "Receita de Vendas"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "Estoque"})
        .cfopConta({.cfop = "5.152", .conta = "1.1.4.10", .descricao = "Transferências"});
}

TEST(Motores, MesmoArquivoNosDoisMotores) {
    if (servidorPg().empty()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: comparação com o PostgreSQL omitida";
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = o.NfCupom = true;
    const ParametrosGeracao p = ParametrosMarco2024(o);
    const auto sqlite = GerarArquivoEm(Motor::SQLite, empresaVariada, p);
    const auto pg = GerarArquivoEm(Motor::PostgreSQL, empresaVariada, p);
    ASSERT_TRUE(sqlite && pg);
    ASSERT_FALSE(sqlite->empty());
    EXPECT_EQ(*sqlite, *pg);

    LeitorArquivoEfd l;
    l.lerConteudo(*sqlite);
    EXPECT_TRUE(l.valido()) << l.resumo();
}

}  // namespace
