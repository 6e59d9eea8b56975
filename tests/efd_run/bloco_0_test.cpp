// Block 0 on small hand-built databases: what each record says, in which order, and that bad
// data (nulls, bars, apostrophes) never breaks a line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>

#include "efd/blocks/bloco_0.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class Bloco0 : public GeracaoTeste {
protected:
    // Writes block 0 and block 9 and reads the file back.
    LeitorArquivoEfd escrever(bool esperado = true) {
        const std::string caminho = abrirArquivo();
        EXPECT_EQ(Fun_Bloco_0(), esperado);
        if (esperado) {
            EXPECT_TRUE(execucao().escritor.Fun_Bloco_9());
        }
        execucao().escritor.fechar();
        LeitorArquivoEfd l;
        l.ler(caminho);
        return l;
    }

    static std::vector<std::string> valores(const LeitorArquivoEfd& l, const std::string& reg,
                                            const std::string& campo) {
        std::vector<std::string> r;
        for (const auto* x : l.doTipo(reg)) r.push_back(x->campo(campo));
        return r;
    }

    void empresaComDuasUnidades() {
        DadosTeste& d = dados();
        d.unidade({.codigo = 1, .razao = "Empresa Teste Ltda"})
            .unidade({.codigo = 2, .razao = std::nullopt, .descricao = "Filial Centro", .cnpj = "11222333000262",
                      .ie = std::nullopt, .im = std::nullopt})
            .contabilista({})
            .tipoNota({.codigo = 1})
            .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1});
        d.cliente({.codigo = 7, .nome = "Cliente Cnpj", .cnpj = "11.444.777/0001-61", .ie = "096/0012345"})
            .cliente({.codigo = 8, .nome = "Cliente Cpf", .cic = "529.982.247-25"})
            .cliente({.codigo = 9, .nome = "Cliente Sem Documento", .cic = "123"})
            .cliente({.codigo = 10, .nome = "D'Ávila | Cia", .cic = "111.444.777-35", .logradouro = "Rua | do Porto",
                      .numero = std::nullopt, .complemento = "fundos\tloja", .bairro = std::nullopt,
                      .codigoCidade = std::nullopt, .uf = std::nullopt, .pais = std::nullopt})
            .fornecedor({.codigo = 20, .nome = "Fornecedor", .cnpj = "11444777000161"});
        d.produto({.codigo = "100", .descricao = "Arroz", .ncm = "1006"})
            .produto({.codigo = "7891000100103", .descricao = "Feijao"})
            .produto({.codigo = "7891000100104", .descricao = "Farinha"})
            .produto({.codigo = "200", .descricao = "Piso", .unidade = "m²", .ncm = "100630211", .aliqIcm = std::nullopt})
            .produto({.codigo = "300", .descricao = "Frete", .tipo = 1});
        d.nota({.link = 1, .numero = 1, .cliente = 7,
                .itens = {{.codigo = "100"}, {.codigo = "100", .unidadeNaNota = "CX"}}})
            .nota({.link = 2, .numero = 2, .cliente = 8, .itens = {{.codigo = "7891000100103"}, {.codigo = "7891000100104"}}})
            .nota({.link = 3, .numero = 3, .cliente = 9, .itens = {{.codigo = "200"}}})
            .nota({.link = 4, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 4, .fornecedor = 20,
                   .itens = {{.codigo = "300", .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}})
            .nota({.link = 5, .numero = 5, .cliente = 10, .itens = {{.codigo = "100"}}})
            .nota({.link = 6, .numero = 6, .unidade = 2, .cliente = 8, .itens = {{.codigo = "100"}}});
        d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA A"})
            .cfopConta({.cfop = "5.405", .conta = "3.1.1.01", .descricao = "RECEITA B", .referenciado = "3.01.01.01"})
            .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
    }
};

TEST_P(Bloco0, EmpresaComMatrizEFilial) {
    empresaComDuasUnidades();
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = true;
    prepararExecucao("01/03/2024", "31/03/2024", o);
    const LeitorArquivoEfd l = escrever();
    ASSERT_TRUE(l.valido()) << l.resumo();

    // The order of block 0: 0000, 0001, 0100, 0110, then each establishment with its lists,
    // then the accounts and 0990.
    std::vector<std::string> ordem;
    for (const auto& r : l.registros())
        if (r.reg[0] == '0' && (ordem.empty() || ordem.back() != r.reg)) ordem.push_back(r.reg);
    EXPECT_EQ(ordem, (std::vector<std::string>{"0000", "0001", "0100", "0110", "0140", "0150", "0190", "0200", "0140",
                                               "0150", "0190", "0200", "0500", "0990"}));

    const RegistroLido* r0000 = l.primeiro("0000");
    ASSERT_TRUE(r0000);
    EXPECT_EQ(l.quantidade("0000"), 1u);
    EXPECT_EQ(r0000->campo("COD_VER"), "006");
    EXPECT_EQ(r0000->campo("DT_INI"), "01032024");
    EXPECT_EQ(r0000->campo("DT_FIN"), "31032024");
    EXPECT_EQ(r0000->campo("NOME"), "EMPRESA TESTE LTDA");
    EXPECT_EQ(r0000->campo("CNPJ"), "11222333000181");
    EXPECT_EQ(r0000->campo("COD_MUN"), "4314902");
    EXPECT_EQ(r0000->campo("IND_NAT_PJ"), "00");
    EXPECT_EQ(r0000->campo("IND_SIT_ESP"), "");

    const RegistroLido* r0100 = l.primeiro("0100");
    ASSERT_TRUE(r0100);
    EXPECT_EQ(r0100->campo("CPF"), "52998224725");
    EXPECT_EQ(r0100->campo("CEP"), "90010000");
    EXPECT_EQ(r0100->campo("FONE"), "5133334444");
    EXPECT_EQ(r0100->campo("EMAIL"), "CONTADOR@EXEMPLO.COM.BR");

    EXPECT_EQ(l.primeiro("0110")->valores, (std::vector<std::string>{"1", "1", "1", ""}));
    EXPECT_EQ(valores(l, "0140", "NOME"), (std::vector<std::string>{"EMPRESA TESTE LTDA", "FILIAL CENTRO"}));
    EXPECT_EQ(valores(l, "0140", "COD_EST"), (std::vector<std::string>{"11222333000181", "11222333000262"}));

    // Participants of the head office: the customer and the supplier with the same CNPJ are
    // one; CNPJ or CPF by the number of digits; nothing for other counts.
    std::map<std::string, const RegistroLido*> part;
    for (const auto* p : l.doTipo("0150"))
        if (p->linha < l.doTipo("0140")[1]->linha) part[p->campo("COD_PART")] = p;
    ASSERT_EQ(part.size(), 4u);
    ASSERT_TRUE(part.count("11444777000161"));
    EXPECT_EQ(part["11444777000161"]->campo("CNPJ"), "11444777000161");
    EXPECT_EQ(part["11444777000161"]->campo("CPF"), "");
    EXPECT_EQ(part["11444777000161"]->campo("IE"), "0960012345");
    EXPECT_EQ(part["11444777000161"]->campo("COD_PAIS"), "1058");
    ASSERT_TRUE(part.count("52998224725"));
    EXPECT_EQ(part["52998224725"]->campo("CPF"), "52998224725");
    EXPECT_EQ(part["52998224725"]->campo("CNPJ"), "");
    ASSERT_TRUE(part.count("123"));
    EXPECT_EQ(part["123"]->campo("CNPJ"), "");
    EXPECT_EQ(part["123"]->campo("CPF"), "");
    ASSERT_TRUE(part.count("11144477735"));
    const RegistroLido* avila = part["11144477735"];
    EXPECT_EQ(avila->campo("NOME"), "D'ÁVILA  CIA");
    EXPECT_EQ(avila->campo("END"), "RUA  DO PORTO");
    EXPECT_EQ(avila->campo("COMPL"), "FUNDOSLOJA");
    EXPECT_EQ(avila->campo("BAIRRO"), "");
    EXPECT_EQ(avila->campo("COD_PAIS"), "1058");   // a null state is not abroad

    // Units: the document's own unit beside the product's, "m²" as M2, one line each.
    const auto todas0190 = valores(l, "0190", "UNID");
    EXPECT_EQ(std::vector<std::string>(todas0190.begin(), todas0190.begin() + 3),
              (std::vector<std::string>{"CX", "M2", "UN"}));
    EXPECT_EQ(valores(l, "0190", "DESCR")[1], "M2 - DESC");

    std::map<std::string, const RegistroLido*> itens;
    for (const auto* p : l.doTipo("0200"))
        if (p->linha < l.doTipo("0140")[1]->linha) itens[p->campo("COD_ITEM")] = p;
    ASSERT_EQ(itens.size(), 6u);
    EXPECT_EQ(itens["100"]->campo("UNID_INV"), "UN");
    EXPECT_EQ(itens["100"]->campo("COD_NCM"), "00001006");
    EXPECT_EQ(itens["100"]->campo("ALIQ_ICMS"), "17,00");
    EXPECT_EQ(itens["100"]->campo("DESCR_ITEM"), "ARROZ");
    EXPECT_EQ(itens["100CX"]->campo("UNID_INV"), "CX");
    EXPECT_EQ(itens["7891000100103"]->campo("COD_BARRA"), "7891000100103");
    EXPECT_EQ(itens["7891000100104"]->campo("COD_BARRA"), "");
    EXPECT_EQ(itens["200"]->campo("UNID_INV"), "M2");
    EXPECT_EQ(itens["200"]->campo("COD_NCM"), "10063021");
    EXPECT_EQ(itens["200"]->campo("ALIQ_ICMS"), "");
    EXPECT_EQ(itens["300"]->campo("TIPO_ITEM"), "09");
    EXPECT_EQ(itens["100"]->campo("TIPO_ITEM"), "00");
    // Ordered by description.
    std::vector<std::string> descricoes;
    for (const auto* p : l.doTipo("0200"))
        if (p->linha < l.doTipo("0140")[1]->linha) descricoes.push_back(p->campo("DESCR_ITEM"));
    EXPECT_TRUE(std::is_sorted(descricoes.begin(), descricoes.end()));

    // The branch lists only its own documents.
    std::vector<std::string> partFilial, itensFilial;
    for (const auto* p : l.doTipo("0150"))
        if (p->linha > l.doTipo("0140")[1]->linha) partFilial.push_back(p->campo("COD_PART"));
    for (const auto* p : l.doTipo("0200"))
        if (p->linha > l.doTipo("0140")[1]->linha) itensFilial.push_back(p->campo("COD_ITEM"));
    EXPECT_EQ(partFilial, (std::vector<std::string>{"52998224725"}));
    EXPECT_EQ(itensFilial, (std::vector<std::string>{"100"}));

    // Accounts: one 0500 per account, the greatest description, the first unit's CNPJ.
    EXPECT_EQ(valores(l, "0500", "COD_CTA"), (std::vector<std::string>{"1.1.4.01", "3.1.1.01"}));
    EXPECT_EQ(valores(l, "0500", "NOME_CTA"), (std::vector<std::string>{"ESTOQUE", "RECEITA B"}));
    EXPECT_EQ(valores(l, "0500", "COD_CTA_REF"), (std::vector<std::string>{"", "3.01.01.01"}));
    EXPECT_EQ(valores(l, "0500", "DT_ALT"), (std::vector<std::string>{"01012024", "01012024"}));
    EXPECT_EQ(valores(l, "0500", "CNPJ_EST"), (std::vector<std::string>{"11222333000181", "11222333000181"}));

    // The values the later blocks read.
    const ExecucaoSPED& r = execucao();
    EXPECT_EQ(r.versaoLayout, "006");
    EXPECT_EQ(r.codIncTrib, "1");
    EXPECT_EQ(r.contaVendas, "3.1.1.01");
    ASSERT_EQ(r.cfopConta.size(), 4u);
    EXPECT_EQ(r.cfopConta[0], "");
    EXPECT_EQ(r.contaDoCfop("5.405"), "3.1.1.01");
    EXPECT_EQ(r.contaDoCfop("1.102"), "1.1.4.01");
    EXPECT_EQ(r.contaDoCfop("5.949"), "");
}

TEST_P(Bloco0, SoCuponsNaoListaParticipantes) {
    dados().unidade({}).contabilista({}).cliente({.codigo = 7, .cnpj = "11444777000161"}).produto({.codigo = "1"});
    dados().nota({.link = 1, .tipoImpressao = 2, .cliente = 7, .itens = {{.codigo = "1"}}});
    OpcoesGeracao o;
    o.NfCupom = true;
    prepararExecucao("01/03/2024", "31/03/2024", o);
    const LeitorArquivoEfd l = escrever();
    EXPECT_TRUE(l.valido()) << l.resumo();
    EXPECT_EQ(l.quantidade("0150"), 0u);
    EXPECT_EQ(l.quantidade("0200"), 1u);
}

TEST_P(Bloco0, VersaoDoLeiautePeloPeriodo) {
    struct Caso { const char* de; const char* ate; const char* codVer; size_t campos0110; };
    const Caso casos[] = {
        {"01/05/2012", "31/05/2012", "002", 3}, {"01/07/2012", "31/07/2012", "003", 4},
        {"01/06/2018", "30/06/2018", "004", 4}, {"01/12/2019", "31/12/2019", "005", 4},
        {"01/01/2020", "31/01/2020", "006", 4},
    };
    dados().unidade({}).contabilista({}).produto({.codigo = "1"});
    long link = 0;
    for (const auto& c : casos) {
        dados().nota({.link = ++link, .dia = Data::analisar(c.de).value(), .itens = {{.codigo = "1"}}});
        prepararExecucao(c.de, c.ate);
        const LeitorArquivoEfd l = escrever();
        EXPECT_TRUE(l.valido()) << c.de << "\n" << l.resumo();
        ASSERT_TRUE(l.primeiro("0000"));
        EXPECT_EQ(l.primeiro("0000")->campo("COD_VER"), c.codVer);
        ASSERT_TRUE(l.primeiro("0110"));
        EXPECT_EQ(l.primeiro("0110")->valores.size(), c.campos0110) << c.de;
    }
}

TEST_P(Bloco0, CodigoDeIncidenciaPelasAliquotas) {
    struct Caso { std::vector<std::pair<const char*, const char*>> aliquotas; const char* codigo; const char* regCum; };
    const Caso casos[] = {
        {{{"1,65", "7,6"}}, "1", ""},
        {{{"0,65", "3"}}, "2", "9"},
        {{{"1,65", "7,6"}, {"0,65", "3"}}, "3", ""},
        {{{"2,1", "9,65"}}, "1", ""},   // neither regime's rates
        {{}, "1", ""},                   // no taxed items
    };
    dados().unidade({}).contabilista({});
    long link = 0;
    for (const auto& c : casos) {
        dados().executar("DELETE FROM TABELA_NOTA2").executar("DELETE FROM TABELA_NOTA1").executar("DELETE FROM TABELA_PRO");
        int n = 0;
        NotaT nota{.link = ++link};
        for (const auto& [pis, cofins] : c.aliquotas) {
            const std::string cod = std::to_string(++n);
            dados().produto({.codigo = cod, .aliqPis = dinheiro(pis), .aliqCofins = dinheiro(cofins)});
            nota.itens.push_back({.codigo = cod});
        }
        if (nota.itens.empty()) nota.itens.push_back({.codigo = "X"});   // an item without product
        dados().nota(nota);
        prepararExecucao();
        EXPECT_EQ(Fun_Verifica_Incidencia_Tributaria(), c.codigo) << c.codigo;
        const LeitorArquivoEfd l = escrever();
        ASSERT_TRUE(l.primeiro("0110"));
        EXPECT_EQ(l.primeiro("0110")->campo("COD_INC_TRIB"), c.codigo);
        EXPECT_EQ(l.primeiro("0110")->campo("IND_REG_CUM"), c.regCum);
    }
    // Items that cannot be read give no regime, and block 0 stops rather than state one.
    dados().executar("DROP TABLE TABELA_PRO");
    prepararExecucao();
    EXPECT_EQ(Fun_Verifica_Incidencia_Tributaria(), "");
    abrirArquivo();
    EXPECT_FALSE(Fun_Bloco_0());
}

TEST_P(Bloco0, ContabilistaAusenteFechaOArquivo) {
    dados().unidade({}).produto({.codigo = "1"}).nota({.itens = {{.codigo = "1"}}});
    prepararExecucao();
    const LeitorArquivoEfd l = escrever(false);
    EXPECT_FALSE(execucao().escritor.aberto());
    EXPECT_EQ(l.quantidade("0000"), 1u);
    EXPECT_EQ(l.quantidade("0001"), 1u);
    EXPECT_EQ(l.quantidade("0100"), 0u);
}

TEST_P(Bloco0, SemMatrizNaoHaRegistro0000) {
    dados().unidade({.cnpj = "11222333000262"}).contabilista({}).produto({.codigo = "1"}).nota({.itens = {{.codigo = "1"}}});
    prepararExecucao();
    const LeitorArquivoEfd l = escrever();
    EXPECT_EQ(l.quantidade("0000"), 0u);
    EXPECT_EQ(l.quantidade("0140"), 1u);
}

ZELTA_MOTORES(Bloco0);

}  // namespace

namespace {

// A record's fields (joined by a blank) split by establishment: the head office's lines come
// before the second 0140, the branch's after it.
std::pair<std::vector<std::string>, std::vector<std::string>> porEstabelecimento(
    const LeitorArquivoEfd& l, const char* reg, std::initializer_list<const char*> campos) {
    std::pair<std::vector<std::string>, std::vector<std::string>> r;
    const auto filial = l.doTipo("0140").at(1)->linha;
    for (const auto* p : l.doTipo(reg)) {
        std::string v;
        for (const char* c : campos) v += (v.empty() ? "" : " ") + p->campo(c);
        (p->linha < filial ? r.first : r.second).push_back(v);
    }
    return r;
}

// The units (0190) and items (0200) of a unit come from one read of its items; a write made
// between the two is not missed.
TEST_P(Bloco0, UnidadesEProdutosDeUmaLeituraSemPerderOQueMudou) {
    dados().unidade({}).contabilista({}).cliente({.codigo = 7, .cnpj = "11444777000161"});
    dados().produto({.codigo = "1", .descricao = "Arroz"}).produto({.codigo = "2", .descricao = "Feijao", .unidade = "KG"});
    dados().nota({.link = 1, .cliente = 7, .itens = {{.codigo = "1"}, {.codigo = "2"}}});
    OpcoesGeracao o;
    o.NfVenda = true;
    prepararExecucao("01/03/2024", "31/03/2024", o);
    const std::string caminho = abrirArquivo();
    ASSERT_TRUE(Fun_Imprimir_Unidade_Medidas("1"));
    ASSERT_TRUE(banco().COMANDO_Executar("UPDATE TABELA_PRO SET DESCRICAO = 'Arroz Tipo 1' WHERE CODIGO = '1'", true));
    ASSERT_TRUE(Fun_Imprimir_Produtos("1"));
    // Read again with nothing written in between: the same items.
    ASSERT_TRUE(Fun_Imprimir_Unidade_Medidas("1"));
    ASSERT_TRUE(Fun_Imprimir_Produtos("1"));
    execucao().escritor.fechar();
    LeitorArquivoEfd l;
    l.ler(caminho);
    EXPECT_EQ(valores(l, "0190", "UNID"), (std::vector<std::string>{"KG", "UN", "KG", "UN"}));
    EXPECT_EQ(valores(l, "0200", "DESCR_ITEM"),
              (std::vector<std::string>{"ARROZ TIPO 1", "FEIJAO", "ARROZ TIPO 1", "FEIJAO"}));
}

// The participants of every establishment come from one read of the period's documents: each
// unit keeps its own parties, a unit named as the other party of a sale or as the sender of a
// transfer it received is listed with its CNPJ, and a customer missing from the register gives
// no line.
TEST_P(Bloco0, ParticipantesDeCadaUnidadeDeUmaLeitura) {
    dados()
        .unidade({})
        .unidade({.codigo = 2, .razao = std::nullopt, .descricao = "FILIAL", .cnpj = "11222333000262"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .tipoNota({.codigo = 3, .descricao = "TRANSFERENCIA", .remetente = 2})
        .cliente({.codigo = 7, .nome = "Cliente", .cnpj = "11444777000161"})
        .fornecedor({.codigo = 20, .nome = "Fornecedor", .cnpj = "22333444000181"})
        .produto({.codigo = "1"});
    dados()
        .nota({.link = 1, .tipoNota = 1, .numero = 1, .cliente = 7, .itens = {{.codigo = "1"}}})
        .nota({.link = 2, .tipo = 20, .tipoNota = 3, .numero = 2, .cliente = 2, .cfop = "5.152",
               .itens = {{.codigo = "1", .cfop = "5.152"}}})
        .nota({.link = 3, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 3, .unidade = 2,
               .fornecedor = 20, .cfop = "1.102", .itens = {{.codigo = "1", .cfop = "1.102"}}})
        .nota({.link = 4, .tipoNota = 1, .numero = 4, .unidade = 2, .cliente = 99, .itens = {{.codigo = "1"}}});
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = true;
    prepararExecucao("01/03/2024", "31/03/2024", o);
    const LeitorArquivoEfd l = escrever();
    ASSERT_EQ(l.doTipo("0140").size(), 2u);
    const auto [matriz, daFilial] = porEstabelecimento(l, "0150", {"COD_PART", "NOME"});
    EXPECT_EQ(matriz, (std::vector<std::string>{"11222333000262 FILIAL", "11444777000161 CLIENTE"}));
    EXPECT_EQ(daFilial, (std::vector<std::string>{"11222333000181 EMPRESA TESTE LTDA", "22333444000181 FORNECEDOR"}));
}

// The items of a transfer count for the unit that sent it and for the unit that received it,
// from the same read of the period's items as every other unit's.
TEST_P(Bloco0, ItensDaTransferenciaNasDuasUnidades) {
    dados()
        .unidade({})
        .unidade({.codigo = 2, .descricao = "FILIAL", .cnpj = "11222333000262"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 3, .descricao = "TRANSFERENCIA", .remetente = 2})
        .cliente({.codigo = 7, .cnpj = "11444777000161"})
        .produto({.codigo = "1", .descricao = "Arroz"})
        .produto({.codigo = "5", .descricao = "Transferido"});
    dados()
        .nota({.link = 1, .tipoNota = 1, .numero = 1, .cliente = 7, .itens = {{.codigo = "1"}}})
        .nota({.link = 2, .tipo = 20, .tipoNota = 3, .numero = 2, .cliente = 2, .cfop = "5.152",
               .itens = {{.codigo = "5", .cfop = "5.152"}}});
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = true;
    prepararExecucao("01/03/2024", "31/03/2024", o);
    const LeitorArquivoEfd l = escrever();
    ASSERT_EQ(l.doTipo("0140").size(), 2u);
    const auto [matriz, daFilial] = porEstabelecimento(l, "0200", {"COD_ITEM"});
    EXPECT_EQ(matriz, (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(daFilial, (std::vector<std::string>{"5"}));
}

}  // namespace
