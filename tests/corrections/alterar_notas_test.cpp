// The note item editor without its screen, on both engines: the search and its computed
// columns, several notes of one number, the entry CFOPs, the cell checks, the copy to every
// item, the totals and the save in one transaction.
#include <gtest/gtest.h>

#include "base/formato.h"
#include "corrections/alterar_notas.h"
#include "db/bases_referencia.h"
#include "registers/tabela_cfop.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;
namespace C = zelta::ColunaItem;

namespace {

TEST(AlterarNotasRegras, MunicipiosDoTransporte) {
    EXPECT_TRUE(CfopTransporte("5.351"));
    EXPECT_TRUE(CfopTransporte("6356"));
    EXPECT_TRUE(CfopTransporte("1.360"));
    EXPECT_FALSE(CfopTransporte("5.357"));
    EXPECT_FALSE(CfopTransporte("5.102"));
    EXPECT_EQ(MunicipiosTransporte("4314902-4305108"), std::make_pair(std::string("4314902"), std::string("4305108")));
    EXPECT_EQ(MunicipiosTransporte("4314902/4305108"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(MunicipiosTransporte("431490-24305108"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(MunicipiosTransporte(""), std::make_pair(std::string(), std::string()));
}

TEST(AlterarNotasRegras, CfopDeEntrada) {
    EXPECT_EQ(CfopEntrada("5.102", "000"), "1.102");
    EXPECT_EQ(CfopEntrada("6102", "000"), "2.102");
    EXPECT_EQ(CfopEntrada("5.405", "060"), "1.403");   // converted before the first digit changes
    EXPECT_EQ(CfopEntrada("1.102", "000"), "1.102");   // already an entry CFOP
}

TEST(AlterarNotasRegras, ToleranciaDeUmCentavoPorItem) {
    const Currency c = Currency::deTexto("1,65");
    EXPECT_FALSE(Fun_Tolerancia(c, Currency::deTexto("1,66"), 3));
    EXPECT_FALSE(Fun_Tolerancia(c, Currency::deTexto("1,62"), 3));
    EXPECT_TRUE(Fun_Tolerancia(c, Currency::deTexto("1,69"), 3));
    EXPECT_TRUE(Fun_Tolerancia(c, Currency::deTexto("1,67"), 1));
    EXPECT_TRUE(Fun_Tolerancia(Currency{}, Currency{}, 3));   // nothing computed: always asked
}

class AlterarNotas : public GeracaoTeste {
protected:
    void SetUp() override {
        GeracaoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(CriarBaseSped(base->pasta() + "/Sped.db"));
        ASSERT_TRUE(sped.BASE_Definir(base->pasta() + "/Sped.db", {}, true));
        dados()
            .unidade({})
            .fornecedor({.codigo = 20, .nome = "FORNECEDOR D'OESTE", .cnpj = "11.222.333/0001-81"})
            .cliente({.codigo = 7, .nome = "CLIENTE BOM", .cnpj = "04.252.011/0001-10"})
            .produto({.codigo = "100"})
            .produto({.codigo = "200"})
            .produto({.codigo = "300"});
        const struct { const char* ref; std::vector<long long> codigos; } refs[] = {
            {"SITUAÇÃO TRIBUTÁRIA", {0, 60}}, {"IPI", {50, 99}},      {"IPI-ENTRADA", {49}},
            {"PIS", {1, 4, 70, 99}},         {"COFINS", {1, 4, 70, 99}}, {"PIS-ENTRADA", {50, 70, 99}},
            {"COFINS-ENTRADA", {50, 70, 99}}};
        for (const auto& r : refs)
            for (long long c : r.codigos)
                dados().inserir("TABELA_STATUS", {{"CODIGO", Celula(c)}, {"REFERENCIA", Celula(std::string(r.ref))},
                                                  {"DESCRICAO", Celula(std::string("X"))}});
        // A purchase of three items, a sale that shares its number, a cancelled note of that
        // number, and a sale of its own number.
        const ItemT compra{.codigo = "100", .cfop = "5.102", .cstPis = 50, .cstCofins = 50};
        dados()
            .nota({.link = 1, .tipo = 5, .numero = 500, .dia = Data::de(2024, 3, 5), .fornecedor = 20,
                   .itens = {compra, compra, compra}})
            .nota({.link = 2, .tipo = 1, .numero = 500, .dia = Data::de(2024, 3, 6), .cliente = 7,
                   .itens = {{.codigo = "200"}, {.codigo = "300"}}})
            .nota({.link = 3, .tipo = 5, .numero = 500, .dia = Data::de(2024, 3, 7), .fornecedor = 20,
                   .situacao = true, .itens = {compra}})
            .nota({.link = 4, .tipo = 5, .numero = 600, .dia = Data::de(2024, 3, 8), .fornecedor = 20,
                   .itens = {compra, compra, compra}})
            .executar("UPDATE TABELA_NOTA2 SET SITUACAO_TRIBUTARIA_IPI = 49 WHERE TIPO = 5")
            .executar("UPDATE TABELA_NOTA2 SET SITUACAO_TRIBUTARIA_IPI = 99 WHERE TIPO = 1");
        ed = std::make_unique<AlteracaoNotas>(db, sped);
    }
    void TearDown() override {
        ed.reset();
        sped.Fechar();
        GeracaoTeste::TearDown();
    }
    // Loads the purchase of number 600 (the only one of its number).
    void carregarCompra() {
        ASSERT_TRUE(ed->Buscar("600"));
        ASSERT_EQ(ed->itens().size(), 3u);
        ui.registros.clear();
    }
    std::string celulaGravada(const std::string& coluna, long link, int item = 0) {
        const std::string sql = item ? "SELECT " + coluna + " FROM TABELA_NOTA2 WHERE LINK = " + std::to_string(link) +
                                           " AND ITEM = " + std::to_string(item)
                                     : "SELECT " + coluna + " FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link);
        auto rs = db.CONSULTA_Carregar(sql, true);
        return rs->linha(0)[0].texto();
    }
    Currency dinheiroGravado(const std::string& coluna, long link, int item = 0) {
        return Currency::deTexto(celulaGravada(coluna, link, item));
    }
    bool perguntou(const std::string& trecho) const {
        for (const auto& r : ui.registros)
            if (r.pergunta && r.texto.find(trecho) != std::string::npos) return true;
        return false;
    }

    Camada_BaseDados sped;
    std::unique_ptr<AlteracaoNotas> ed;
};

TEST_P(AlterarNotas, BuscaComColunasCalculadas) {
    dados().executar("UPDATE TABELA_FOR SET REGIME_TRIBUTARIO = 3").executar("UPDATE TABELA_CLI SET REGIME_TRIBUTARIO = 1");
    std::vector<NotaAlteracao> notas;
    ASSERT_TRUE(ed->Fun_Buscar_Dados(500, notas));
    ASSERT_EQ(notas.size(), 2u);   // the cancelled one is left out
    const auto& compra = notas[0];
    EXPECT_EQ(compra.link, 1);
    EXPECT_EQ(compra.participante, "FORNECEDOR D'OESTE");
    EXPECT_EQ(compra.cnpj, "11.222.333/0001-81");
    EXPECT_EQ(compra.cnpjEmitente, "11.222.333/0001-81");
    EXPECT_TRUE(compra.entrada);
    EXPECT_EQ(compra.emissao, "Terceiro");
    EXPECT_FALSE(compra.importacao);
    EXPECT_TRUE(compra.mesmaUF);
    EXPECT_FALSE(compra.csosn);   // normal regime: ICMS CST
    EXPECT_TRUE(notas[1].csosn);  // Simples Nacional: CSOSN
    EXPECT_EQ(compra.totais.valor, Currency::deInteiro(300));
    const auto& venda = notas[1];
    EXPECT_EQ(venda.link, 2);
    EXPECT_EQ(venda.participante, "CLIENTE BOM");
    EXPECT_EQ(venda.cnpjEmitente, "04.252.011/0001-10");
    EXPECT_FALSE(venda.entrada);
    EXPECT_EQ(venda.emissao, "Própria");

    ASSERT_TRUE(ed->Buscar("600"));
    EXPECT_EQ(ed->referenciaCST(C::CstIcms), "SITUAÇÃO TRIBUTÁRIA");
    EXPECT_EQ(ed->referenciaCST(C::CstPis), "PIS-ENTRADA");
    EXPECT_EQ(ed->resumo(), (std::vector<std::string>{"Nota: 600", "Emissão: Terceiro", "DEST\\REMET: FORNECEDOR D'OESTE",
                                                     "Tipo da Nota: Entrada", "CNPJ: 11.222.333/0001-81",
                                                     "Data: 08/03/2024"}));
}

TEST_P(AlterarNotas, NumeroRepetidoOfereceCadaNota) {
    struct Caso { std::vector<Resposta> respostas; long link; size_t perguntas; } casos[] = {
        {{Resposta::Sim}, 1, 1},
        {{Resposta::Nao, Resposta::Sim}, 2, 2},
        {{Resposta::Nao, Resposta::Nao}, 0, 2},
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        ui.respostas.assign(c.respostas.begin(), c.respostas.end());
        ed->Limpar();
        EXPECT_EQ(ed->Buscar("500"), c.link != 0);
        EXPECT_EQ(ed->nota().link, c.link);
        size_t perguntas = 0;
        for (const auto& r : ui.registros) perguntas += r.pergunta;
        EXPECT_EQ(perguntas, c.perguntas);
        ASSERT_FALSE(ui.registros.empty());
        EXPECT_EQ(ui.registros[0].texto,
                  "Deseja carregar a seguinte Nota?\nNúmero: 500\nDest./Remet.: FORNECEDOR D'OESTE\n"
                  "Data: 05/03/2024\nValor: 300,00");
        EXPECT_FALSE(ui.contem("Nota não encontrada!"));
    }
    ui.registros.clear();
    EXPECT_FALSE(ed->Buscar("999"));
    EXPECT_TRUE(ui.contem("Nota não encontrada!"));
    EXPECT_FALSE(ed->Buscar("99999999999999999999999"));   // too long for any number: not found, no crash
}

TEST_P(AlterarNotas, EntradaMostraEGravaCfopConvertido) {
    carregarCompra();
    EXPECT_EQ(ed->cabecalho().cfop, "1.102");
    for (const auto& it : ed->itens()) EXPECT_EQ(it[C::Cfop], "1.102");
    ui.respostas = {Resposta::Sim};   // save
    ASSERT_TRUE(ed->Gravar());
    EXPECT_TRUE(ui.contem("Nota atualizada com sucesso!"));
    EXPECT_FALSE(ed->carregada());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(celulaGravada("CFOP", 4, i), "1.102");
    EXPECT_EQ(celulaGravada("CFOP", 4), "1.102");
}

TEST_P(AlterarNotas, CelulasConferidasComSuasMensagens) {
    carregarCompra();
    struct Caso { int coluna; const char* texto; const char* erro; } casos[] = {
        {C::Cfop, "1.1a2", "CFOP inválido!"},
        {C::Cfop, "110", "Tamanho do CFOP inválido!"},
        {C::Cfop, "5.102", "CFOP inválido para operações de entrada!"},
        {C::Cfop, "1.999", "CFOP inválido!"},                       // not in the table
        {C::CstIcms, "x", "CST de ICMS inválida!"},
        {C::CstIcms, "41", "CST de ICMS inválida!"},
        {C::CstPis, "1", "CST de PIS inválida!"},                   // an outgoing CST on an entry
        {C::CstCofins, "", "CST de COFINS inválida!"},              // empty becomes 0, not listed
        {C::CstIpi, "99", "CST de IPI inválida!"},
        {C::BaseIcms, "-1", "Base de ICMS inválida!"},
        {C::AliqIpi, "abc", "Alíquota de IPI inválida!"},
        {C::ValorStRet, "1,2,3", "Valor de ICMS ST Retido  inválido!"},
        {C::AliqPis, "x", "Alíquota de PIS inválida!"},
        {C::AliqCofins, "9", "Alíquota de COFINS inválida ou incompatível com a CST escolhida!"},
        {C::ValorIcms, "5", "Valor calculado de ICMS é zero!"},
        {C::ValorPis, "-2", "Valor de PIS inválido!"},
        {C::BasePis, "999999999999999", "Base de PIS inválida!"},   // beyond any note: refused, no overflow
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        auto& linha = ed->itens()[1];
        const std::string antes = linha[static_cast<size_t>(c.coluna)];
        linha[static_cast<size_t>(c.coluna)] = c.texto;
        EXPECT_FALSE(ed->CriticarCelula(1, c.coluna)) << c.texto;
        ASSERT_EQ(ui.registros.size(), 1u) << c.texto;
        EXPECT_EQ(ui.registros[0].texto, c.erro) << c.texto;
        EXPECT_EQ(ui.registros[0].icone, Icone::Erro);
        linha[static_cast<size_t>(c.coluna)] = antes;
    }
    EXPECT_FALSE(ed->alterada());
    // a good value passes, marks the note changed and asks nothing on the second item
    ui.registros.clear();
    ed->itens()[1][C::Cfop] = "1403";
    EXPECT_TRUE(ed->CriticarCelula(1, C::Cfop));
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_TRUE(ed->alterada());
}

TEST_P(AlterarNotas, CfopDoCabecalhoConformeADirecao) {
    carregarCompra();
    std::vector<std::string> filtros;
    definirEscolhaCFOP([&](const std::string& filtro) {
        filtros.push_back(filtro);
        return std::string("1102");
    });
    struct Caso { const char* digitado; bool mensagem; const char* fica; } casos[] = {
        {"1.403", false, "1.403"},   // an entry CFOP of the table
        {"2403", false, "2403"},
        {"5.102", true, "1.102"},    // outgoing on an entry: said, picked
        {"1.100", true, "1.102"},    // a group, not a CFOP
        {"", false, "1.102"},        // nothing typed: the picker without a message
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        filtros.clear();
        std::string cfop = c.digitado;
        EXPECT_TRUE(ed->Fun_Valida_CFOP_Notas(cfop)) << c.digitado;
        EXPECT_EQ(cfop, c.fica) << c.digitado;
        EXPECT_EQ(ui.contem("O campo CFOP não é valido."), c.mensagem) << c.digitado;
        if (std::string(c.fica) == "1.102") {
            EXPECT_EQ(filtros, std::vector<std::string>{"1"}) << c.digitado;   // same state
        }
    }
    definirEscolhaCFOP(nullptr);
}

TEST_P(AlterarNotas, ValorForaDaToleranciaPergunta) {
    carregarCompra();
    struct Caso { const char* digitado; Resposta resposta; bool pergunta; const char* fica; } casos[] = {
        {"1,66", Resposta::Sim, false, "1,66"},   // one cent off, three items: silent
        {"1,62", Resposta::Sim, false, "1,62"},
        {"1,69", Resposta::Sim, true, "1,69"},    // four cents: asked, kept
        {"1,69", Resposta::Nao, true, "1,65"},    // asked, computed value put in
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        ui.respostas = {c.resposta};
        ed->itens()[1][C::ValorPis] = c.digitado;
        EXPECT_TRUE(ed->CriticarCelula(1, C::ValorPis));
        EXPECT_EQ(perguntou("Valor de PIS informado está incorreto."), c.pergunta) << c.digitado;
        if (c.pergunta) {
            EXPECT_TRUE(perguntou("Valor calculado = R$ 1,65\nValor informado = R$ 1,69\n"
                                  "Deseja utilizar o valor informado?"));
        }
        EXPECT_EQ(ed->itens()[1][C::ValorPis], c.fica);
        ui.respostas.clear();
    }
}

TEST_P(AlterarNotas, AliquotaConformeCST) {
    struct Caso { int cst; const char* aliquota; const char* tributo; bool aceita; } casos[] = {
        {70, "1,65", "PIS", false}, {70, "0", "PIS", true},      {99, "3,21", "PIS", true},
        {50, "1,65", "PIS", true},  {50, "1,7", "PIS", false},   {50, "7,6", "COFINS", true},
        {50, "7,6", "PIS", false},  {60, "0,99", "PIS", true},   {60, "1,65", "PIS", false},
        {67, "4,56", "COFINS", true}, {4, "0", "PIS", true},     {4, "1,65", "PIS", false},
        {1, "1,65", "PIS", true},   {1, "0,825", "PIS", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fun_Verifica_Aliquota_Pis_Cofins(sped, c.cst, Currency::deTexto(c.aliquota), c.tributo), c.aceita)
            << c.cst << " " << c.aliquota << " " << c.tributo;
    // through the grid: CST 70 with 1,65 is refused
    carregarCompra();
    ed->itens()[2][C::CstPis] = "70";
    ASSERT_TRUE(ed->CriticarCelula(2, C::CstPis));
    EXPECT_FALSE(ed->CriticarCelula(2, C::AliqPis));
    EXPECT_TRUE(ui.contem("Alíquota de PIS inválida ou incompatível com a CST escolhida!"));
}

TEST_P(AlterarNotas, SoOPrimeiroItemOfereceACopia) {
    carregarCompra();
    ui.respostas = {Resposta::Sim};
    ed->itens()[0][C::CstPis] = "70";
    ASSERT_TRUE(ed->CriticarCelula(0, C::CstPis));
    EXPECT_TRUE(perguntou("Você deseja preencher o restante dos itens com a mesma CST de PIS?"));
    for (const auto& it : ed->itens()) EXPECT_EQ(it[C::CstPis], "70");

    ui.registros.clear();
    ed->itens()[1][C::CstPis] = "99";
    ASSERT_TRUE(ed->CriticarCelula(1, C::CstPis));
    EXPECT_TRUE(ui.registros.empty());
    EXPECT_EQ(ed->itens()[2][C::CstPis], "70");

    // a refused copy leaves the other items; a CFOP is copied as d.ddd
    ui.registros.clear();
    ui.respostas = {Resposta::Nao};
    ed->itens()[0][C::CstCofins] = "70";
    ASSERT_TRUE(ed->CriticarCelula(0, C::CstCofins));
    EXPECT_EQ(ed->itens()[1][C::CstCofins], "50");
    ui.respostas = {Resposta::Sim};
    ed->itens()[0][C::Cfop] = "1403";
    ASSERT_TRUE(ed->CriticarCelula(0, C::Cfop));
    for (const auto& it : ed->itens()) EXPECT_EQ(it[C::Cfop], "1.403");
}

TEST_P(AlterarNotas, TotaisRecalculadosDosItens) {
    carregarCompra();
    EXPECT_EQ(ed->totais().valorPis, Currency::deTexto("4,95"));
    EXPECT_EQ(ed->totais().valorCofins, Currency::deTexto("22,80"));
    EXPECT_EQ(ed->novoTotal(), Currency::deInteiro(300));
    ed->itens()[1][C::CstIpi] = "49";
    ed->itens()[1][C::BaseIpi] = "100";
    ed->itens()[1][C::AliqIpi] = "10";
    ed->itens()[1][C::ValorIpi] = "10";
    ed->itens()[2][C::BaseIcmsSt] = "50,005";   // each cell rounded before adding
    ed->itens()[2][C::ValorIcmsSt] = "5,004";
    ed->Fun_Calcular();
    EXPECT_EQ(ed->totais().valorIpi, Currency::deInteiro(10));
    EXPECT_EQ(ed->totais().baseIcmSt, Currency::deTexto("50,01"));
    EXPECT_EQ(ed->totais().valorIcmSt, Currency::deTexto("5"));
    EXPECT_EQ(ed->novoTotal(), Currency::deInteiro(315));   // items + ST value + IPI value
}

TEST_P(AlterarNotas, NovoTotalPerguntadoAoGravar) {
    for (Resposta r : {Resposta::Nao, Resposta::Sim}) {
        ed->Limpar();
        carregarCompra();
        ed->itens()[1][C::BaseIpi] = "100";
        ed->itens()[1][C::AliqIpi] = "10";
        ed->itens()[1][C::ValorIpi] = "10";
        ed->marcarAlterada();
        ui.respostas = {Resposta::Sim, r};   // save, then the new total
        ASSERT_TRUE(ed->Gravar());
        EXPECT_TRUE(perguntou("Existe diferença entre o novo total e o total original.\nTotal Original = R$ 300,00\n"
                              "Novo Total = R$ 310,00\nDiferença = R$ -10,00\nDeseja gravar o NOVO TOTAL?"));
        EXPECT_EQ(dinheiroGravado("VALOR", 4), Currency::deInteiro(r == Resposta::Sim ? 310 : 300));
        EXPECT_EQ(dinheiroGravado("VALOR_IPI", 4), Currency::deInteiro(10));
        EXPECT_EQ(dinheiroGravado("VALOR_IPI", 4, 2), Currency::deInteiro(10));
        EXPECT_EQ(dinheiroGravado("ALIQUOTA_IPI", 4, 2), Currency::deInteiro(10));
    }
}

TEST_P(AlterarNotas, GravaCabecalhoEItensComValoresLigados) {
    carregarCompra();
    ed->cabecalho().serie = "1'--";
    ed->cabecalho().dataEmissao = "04/03/2024";
    ed->cabecalho().frete = "0";
    ed->itens()[0][C::CstPis] = "70";
    ed->itens()[0][C::AliqPis] = "0";
    ed->itens()[0][C::BasePis] = "0";
    ed->itens()[0][C::ValorPis] = "0";
    ui.respostas = {Resposta::Sim};
    ASSERT_TRUE(ed->Gravar());
    EXPECT_EQ(celulaGravada("SERIE", 4), "1'--");
    EXPECT_EQ(celulaGravada("FRETEDESTINATARIO", 4), "0");
    auto rs = db.CONSULTA_Carregar("SELECT DATA_NF_COMPRA FROM TABELA_NOTA1 WHERE LINK = 4", true);
    EXPECT_EQ(rs->linha(0)[0].data().formatar("dd/mm/yyyy"), "04/03/2024");
    EXPECT_EQ(celulaGravada("SITUACAO_TRIBUTARIA_PIS", 4, 1), "70");
    EXPECT_EQ(dinheiroGravado("VALOR_PIS", 4, 1), Currency{});
    EXPECT_EQ(dinheiroGravado("VALOR_PIS", 4), Currency::deTexto("3,30"));
    EXPECT_EQ(dinheiroGravado("BASE_PIS", 4), Currency::deInteiro(200));
    auto n = db.CONSULTA_Carregar("SELECT COUNT(*) FROM TABELA_NOTA2", true);
    EXPECT_EQ(n->linha(0)[0].inteiro(), 9);
}

TEST_P(AlterarNotas, ConferenciaCompletaParaNoPrimeiroErro) {
    carregarCompra();
    ed->itens()[1][C::CstPis] = "1";
    ed->itens()[2][C::CstCofins] = "1";
    ui.respostas = {Resposta::Sim};
    EXPECT_FALSE(ed->Gravar());
    ASSERT_EQ(ui.registros.size(), 1u);
    EXPECT_EQ(ui.registros[0].texto, "Item: 2\nColuna: CST PIS\nErro: CST de PIS inválida!\n");
    EXPECT_EQ(celulaGravada("SITUACAO_TRIBUTARIA_PIS", 4, 2), "50");

    struct Caso { const char* chave; const char* frete; const char* mensagem; } casos[] = {
        {"123", "", "Tamanho da chave de NFe inválida!"},
        {"43240111222333000181550010000006001000000010", "", "A chave de acesso informada não é valida."},
        {"", "X", "A informação do Indicador de Frete é inválida!"},
    };
    ed->itens()[1][C::CstPis] = "50";
    ed->itens()[2][C::CstCofins] = "50";
    for (const auto& c : casos) {
        ui.registros.clear();
        ed->cabecalho().chave = c.chave;
        ed->cabecalho().frete = c.frete;
        EXPECT_FALSE(ed->Fun_Critica_Todos()) << c.mensagem;
        EXPECT_TRUE(ui.contem(c.mensagem)) << c.mensagem;
    }
}

TEST_P(AlterarNotas, ErroNoMeioDaGravacaoDesfazTudo) {
    // the second item's update fails inside the database
    if (pg()) {
        dados().executar(
            "CREATE FUNCTION falha_item() RETURNS trigger AS $$ BEGIN IF NEW.ITEM = 2 THEN RAISE EXCEPTION 'falha'; "
            "END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        dados().executar("CREATE TRIGGER falha BEFORE UPDATE ON TABELA_NOTA2 FOR EACH ROW EXECUTE FUNCTION falha_item()");
    } else {
        dados().executar("CREATE TRIGGER falha BEFORE UPDATE ON TABELA_NOTA2 WHEN NEW.ITEM = 2 "
                         "BEGIN SELECT RAISE(ABORT, 'falha'); END");
    }
    carregarCompra();
    ed->cabecalho().serie = "7";
    for (auto& it : ed->itens()) {
        it[C::CstPis] = "99";
        it[C::AliqPis] = "0";
        it[C::ValorPis] = "0";
        it[C::BasePis] = "0";
    }
    ui.respostas = {Resposta::Sim};
    EXPECT_FALSE(ed->Gravar());
    EXPECT_TRUE(ui.contem("Não foi possível gravar as alterações!"));
    EXPECT_TRUE(ed->carregada());   // the edits stay on screen
    EXPECT_EQ(celulaGravada("SERIE", 4), "1");
    EXPECT_EQ(dinheiroGravado("VALOR_PIS", 4), Currency::deTexto("4,95"));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(celulaGravada("SITUACAO_TRIBUTARIA_PIS", 4, i), "50");
        EXPECT_EQ(celulaGravada("CFOP", 4, i), "5.102");
    }
    EXPECT_FALSE(db.EmTransacao);
}

ZELTA_MOTORES(AlterarNotas);

}  // namespace
