// The whole run without its screen: the stops with their messages, the file in file order
// with the empty blocks, cancelling between blocks, and the business-unit choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "checks/critica.h"
#include "efd/blocks/bloco_0.h"
#include "efd/blocks/blocos_vazios.h"
#include "efd/selecao_unidades.h"
#include "support/geracao_teste.h"
#include "support/linhas_arquivo.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

class Geracao : public GeracaoTeste {
protected:
    void empresaSimples() {
        dados()
            .unidade({})
            .contabilista({})
            .tipoNota({.codigo = 1})
            .cliente({.codigo = 7, .nome = "O'Brien | Filhos", .cnpj = "11444777000161", .bairro = std::nullopt})
            .produto({.codigo = "1", .descricao = "Produto 'especial' | A"})
            .nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .cliente = 7, .itens = {{.codigo = "1"}}});
    }

    RetornoGeracao gerar(const ParametrosGeracao& p) { return Gerar_Arquivo_EFD(p); }
};

TEST_P(Geracao, ArquivoCompletoNaOrdemDosBlocos) {
    empresaSimples();
    const RetornoGeracao r = gerar(parametros());
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_EQ(r.caminho, Pasta_Saida_SPED() + "SPED PC - Março.2024 - Saídas.txt");
    EXPECT_TRUE(fs::exists(r.caminho));

    LeitorArquivoEfd l;
    ASSERT_TRUE(l.ler(r.caminho));
    EXPECT_TRUE(l.valido()) << l.resumo();

    // Empty blocks: opening with IND_MOV 1, closing with 2, once each; I and P (layout 006).
    for (const char* b : {"A", "F", "I", "P", "1"}) {
        ASSERT_EQ(l.quantidade(std::string(b) + "001"), 1u) << b;
        EXPECT_EQ(l.primeiro(std::string(b) + "001")->campo("IND_MOV"), "1") << b;
        EXPECT_EQ(l.primeiro(std::string(b) + "990")->valores, std::vector<std::string>{"2"}) << b;
    }
    std::string blocos;
    for (const auto& reg : l.registros())
        if (reg.reg.ends_with("001")) blocos += reg.reg[0];
    EXPECT_EQ(blocos, "0ACDFIMP19");
    // 1001 and 1990 stand just before block 9.
    const auto& regs = l.registros();
    const auto it9001 = std::find_if(regs.begin(), regs.end(), [](const RegistroLido& x) { return x.reg == "9001"; });
    ASSERT_NE(it9001, regs.end());
    EXPECT_EQ((it9001 - 1)->reg, "1990");
    EXPECT_EQ((it9001 - 2)->reg, "1001");

    // The log: frame lines, the blocks' progress, the success line.
    const std::string& log = execucao().log;
    EXPECT_NE(log.find(" ===================== Início - "), std::string::npos);
    EXPECT_NE(log.find(" Gerando Bloco A...OK!\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Gerando Bloco 0\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Arquivo Gerado com Sucesso!\r\n ======================= Fim - "), std::string::npos);
    EXPECT_TRUE(ui.contem("Arquivo gerado com sucesso!"));

    // Windows-1252 on disk: the accented month stays in the name, not in the file; a name
    // with a bar and an apostrophe keeps the line's field count.
    const auto linhas = linhasDoArquivo(r.caminho);
    for (const auto& x : linhas) EXPECT_TRUE(x.front() == '|' && x.back() == '|') << x;
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), std::string("|0001|0|")), linhas.end());
    EXPECT_EQ(l.quantidade("C100"), 1u);
}

TEST_P(Geracao, LeiauteAntigoSemBlocosIeP) {
    empresaSimples();
    dados().nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .dia = Data::de(2012, 5, 10), .cliente = 7,
                  .itens = {{.codigo = "1"}}});
    ParametrosGeracao p = parametros();
    p.mes = 5;
    p.ano = 2012;
    const RetornoGeracao r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    LeitorArquivoEfd l;
    ASSERT_TRUE(l.ler(r.caminho));
    EXPECT_TRUE(l.valido()) << l.resumo();
    EXPECT_EQ(l.quantidade("I001"), 0u);
    EXPECT_EQ(l.quantidade("P001"), 0u);
    EXPECT_EQ(l.primeiro("0000")->campo("COD_VER"), "002");
}

TEST_P(Geracao, ParadasComSuasMensagens) {
    empresaSimples();
    struct Caso {
        const char* nome;
        std::function<void(ParametrosGeracao&)> ajuste;
        ResultadoGeracao resultado;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"sem opção", [](ParametrosGeracao& p) { p.opcoes = {}; }, ResultadoGeracao::SemOpcao,
         "É necessário ter alguma opção selecionada na configuração!"},
        {"ano", [](ParametrosGeracao& p) { p.ano = 2010; }, ResultadoGeracao::AnoInvalido,
         "O ANO da Apuração tem que ser Maior ou Igual a 2011!"},
        {"sem notas", [](ParametrosGeracao& p) { p.mes = 2; }, ResultadoGeracao::SemNotas,
         "Não Existem Notas para o Período Escolhido e/ou não existem notas para a(s) unidade(s) escolhida(s)."},
        {"contabilista", [](ParametrosGeracao& p) { p.contabilista = -1; }, ResultadoGeracao::SemIndicador,
         "O Contabilista precisa ser definido!"},
        {"natureza", [](ParametrosGeracao& p) { p.indNaturezaPJ = ""; }, ResultadoGeracao::SemIndicador,
         "O Indicador da Natureza precisa ser definido!"},
        {"especial", [](ParametrosGeracao& p) { p.indSituacaoEspecial.reset(); }, ResultadoGeracao::SemIndicador,
         "O Indicador de Tipo de Atividade Especial precisa ser definido!"},
        {"atividade", [](ParametrosGeracao& p) { p.indAtividade = " "; }, ResultadoGeracao::SemIndicador,
         "O Indicador de Tipo de Atividade precisa ser definido!"},
        {"intervalo", [](ParametrosGeracao& p) { p.tipo = TipoPeriodo::Intervalo; p.dataIni = "31/03/2024"; p.dataFim = "01/03/2024"; },
         ResultadoGeracao::PeriodoInvalido, "A data final do período não pode ser menor do que a data inicial."},
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        ParametrosGeracao p = parametros();
        c.ajuste(p);
        const RetornoGeracao r = gerar(p);
        EXPECT_EQ(r.resultado, c.resultado) << c.nome;
        EXPECT_TRUE(ui.contem(c.mensagem)) << c.nome;
        EXPECT_FALSE(fs::exists(Pasta_Saida_SPED() + "SPED PC - Março.2024 - Saídas.txt")) << c.nome;
    }

    // No unit marked for the file: the log says so and ends with the end line.
    dados().executar("UPDATE TABELA_UNIDADE_NEGOCIO SET SPED = 0");
    EXPECT_EQ(gerar(parametros()).resultado, ResultadoGeracao::SemUnidades);
    EXPECT_NE(execucao().log.find("Não Foi Possível Carregar as Unidades de Negócio!\r\n ======================= Fim"),
              std::string::npos);
}

TEST_P(Geracao, PeriodoLivreAvisaQueNaoValidaNoPva) {
    empresaSimples();
    ParametrosGeracao p = parametros();
    p.tipo = TipoPeriodo::Intervalo;
    p.dataIni = "01/03/2024";
    p.dataFim = "31/03/2024";
    const RetornoGeracao r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado);
    EXPECT_EQ(fs::path(r.caminho).filename().string(), "SPED PC - 01032024 - 31032024.txt");
    EXPECT_TRUE(ui.contem("Esse arquivo NÃO PODERÁ ser validado no PVA."));
}

TEST_P(Geracao, ChecagemQueBloqueiaAbreORelatorio) {
    empresaSimples();
    ganchosGeracao().criticaEstaOK = [] { return false; };
    const RetornoGeracao r = gerar(parametros());
    EXPECT_EQ(r.resultado, ResultadoGeracao::Bloqueado);
    EXPECT_NE(execucao().log.find(" Não foi possível gerar o arquivo!\r\n"), std::string::npos);
    EXPECT_TRUE(ui.contem("Existem Inconsistências nas informações dos cadastros"));
    ASSERT_EQ(ui.abertos.size(), 1u);
    EXPECT_TRUE(ui.abertos[0].ends_with("LOGs/SPED_PC_-_Erros_Validacao.txt"));
    EXPECT_FALSE(fs::exists(Pasta_Saida_SPED() + "SPED PC - Março.2024 - Saídas.txt"));
}

TEST_P(Geracao, ApagaArquivosAnterioresDoPeriodo) {
    empresaSimples();
    fs::create_directories(Pasta_Saida_SPED());
    for (const char* n : {"SPED PC - Março.2024 - Cupons.txt", "NFe_com_Pendencias.txt", "SPED PC - Abril.2024.txt"})
        std::ofstream(Pasta_Saida_SPED() + n) << "antigo";
    ASSERT_EQ(gerar(parametros()).resultado, ResultadoGeracao::Gerado);
    EXPECT_FALSE(fs::exists(Pasta_Saida_SPED() + "SPED PC - Março.2024 - Cupons.txt"));
    EXPECT_NE(linhasDoArquivo(Pasta_Saida_SPED() + "NFe_com_Pendencias.txt"), std::vector<std::string>{"antigo"});
    EXPECT_TRUE(fs::exists(Pasta_Saida_SPED() + "SPED PC - Abril.2024.txt"));
}

TEST_P(Geracao, CancelarDuranteOBlocoCFechaOArquivoDepoisDele) {
    empresaSimples();
    // Cancel is pressed once block C is under way: the first pending-events call after block
    // A was written (the driver's call before block C, or one inside block C's loops).
    ui.aoProcessarEventos = [] {
        if (execucao().escritor.Quantidade_Registros("A990") == 1) execucao().cancelar = true;
    };
    const RetornoGeracao r = gerar(parametros());
    ui.aoProcessarEventos = nullptr;
    EXPECT_EQ(r.resultado, ResultadoGeracao::Cancelado);
    EXPECT_FALSE(execucao().escritor.aberto());
    // Nothing after block C was built, and a cancelled run hands in no file at all.
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("D001"), 0);
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("9900"), 0);
    EXPECT_FALSE(std::filesystem::exists(r.caminho)) << r.caminho;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(r.caminho).parent_path()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    const std::string& log = execucao().log;
    const auto pos = log.rfind("\r\n Operação Cancelada!\r\n =====================");
    ASSERT_NE(pos, std::string::npos) << log;
    EXPECT_NE(log.find(" Fim - ", pos), std::string::npos);
    EXPECT_TRUE(log.ends_with(" =====================\r\n"));
}

TEST_P(Geracao, BlocoSemDados) {
    empresaSimples();
    prepararExecucao();
    const std::string caminho = abrirArquivo();
    EXPECT_TRUE(Fun_Bloco_A());
    EXPECT_TRUE(Fun_Bloco_F());
    EXPECT_TRUE(Fun_Bloco_1());
    execucao().escritor.fechar();
    EXPECT_EQ(linhasDoArquivo(caminho),
              (std::vector<std::string>{"|A001|1|", "|A990|2|", "|F001|1|", "|F990|2|", "|1001|1|", "|1990|2|"}));
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("F990"), 1);
    // A block whose file cannot take its lines fails and reports it.
    EXPECT_FALSE(Fun_Bloco_A());
}

// Block 0 takes the products of the period from the check run's read of the period when nothing
// was written after it: the same file as when it reads the period itself. A write after that read
// (here an item moved to another product) makes it read the period again.
TEST_P(Geracao, ProdutosDoBloco0VemDaLeituraDaVerificacao) {
    empresaSimples();
    dados()
        .produto({.codigo = "2", .descricao = "SEGUNDO", .unidade = "CX"})
        .produto({.codigo = "3", .descricao = "SEM VENDA", .unidade = "KG"})
        .nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 7,
               .itens = {{.codigo = "2", .unidadeNaNota = "PC"}, {.codigo = "1"}}});
    bool escrever = false;
    ganchosGeracao().criticaEstaOK = [&] {
        const bool ok = Critica_esta_OK(db, execucao());
        if (escrever) {
            EXPECT_TRUE(db.COMANDO_Executar("UPDATE TABELA_NOTA2 SET CODIGO = " + db.Con_Texto("3") +
                                            " WHERE LINK = 2 AND ITEM = 2", true));
        }
        return ok;
    };
    auto produtos = [](const std::string& caminho) {
        std::string r;
        for (const std::string& l : linhasDoArquivo(caminho))
            if (l.starts_with("|0190|") || l.starts_with("|0200|")) r += l.substr(0, 20) + "\n";
        return r;
    };
    ParametrosGeracao p = parametros();
    RetornoGeracao r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    // On the server other tests' writes move the mark too, and block 0 then reads on its own.
    if (!pg()) {
        EXPECT_TRUE(Fun_Produtos_Do_Periodo_Aproveitados());
    }
    const std::vector<std::string> comVerificacao = linhasDoArquivo(r.caminho);
    EXPECT_NE(produtos(r.caminho).find("|0200|2PC|SEGUNDO|"), std::string::npos) << produtos(r.caminho);
    EXPECT_EQ(produtos(r.caminho).find("|0200|3|"), std::string::npos) << produtos(r.caminho);

    p.semVerificacao = true;
    r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_FALSE(Fun_Produtos_Do_Periodo_Aproveitados());
    EXPECT_EQ(linhasDoArquivo(r.caminho), comVerificacao);

    escrever = true;
    p.semVerificacao = false;
    r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_FALSE(Fun_Produtos_Do_Periodo_Aproveitados());
    EXPECT_NE(produtos(r.caminho).find("|0200|3|SEM VENDA|"), std::string::npos) << produtos(r.caminho);
}

// Block 0's participants come from the check run's read of the period in the same way: sales
// to customers, entries from suppliers, a supplier named by a sale's operation and a transfer
// from the other unit list the same 0150 lines as when block 0 lists the documents itself; a
// write after that read (a sale moved to another customer) makes it list them again.
TEST_P(Geracao, ParticipantesDoBloco0VemDaLeituraDaVerificacao) {
    empresaSimples();
    dados()
        .unidade({.codigo = 2, .cnpj = "11222333000262"})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true})
        .tipoNota({.codigo = 3, .descricao = "REMESSA", .remetente = 1})
        .tipoNota({.codigo = 4, .descricao = "TRANSFERENCIA", .remetente = 2})
        .cliente({.codigo = 8, .nome = "SEGUNDO CLIENTE", .cnpj = "11444777000242"})
        .cliente({.codigo = 9, .nome = "SEM COMPRA", .cnpj = "11444777000323"})
        .fornecedor({.codigo = 30, .nome = "FORNECEDOR", .cnpj = "33000167000101"})
        .fornecedor({.codigo = 31, .nome = "REMETENTE", .cnpj = "33000167000292"})
        .nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 8, .itens = {{.codigo = "1"}}})
        .nota({.link = 3, .tipo = 5, .tipoImpressao = 1, .tipoNota = 2, .numero = 3, .fornecedor = 30,
               .cfop = "1.102", .itens = {{.codigo = "1", .cfop = "1.102", .cstPis = 70, .cstCofins = 70}}})
        .nota({.link = 4, .tipoImpressao = 1, .tipoNota = 3, .numero = 4, .fornecedor = 31, .itens = {{.codigo = "1"}}})
        .nota({.link = 5, .tipo = 20, .tipoImpressao = 1, .tipoNota = 4, .numero = 5, .unidade = 2, .cliente = 1,
               .cfop = "5.152", .itens = {{.codigo = "1", .cfop = "5.152"}}})
        .nota({.link = 6, .tipoImpressao = 1, .tipoNota = 1, .numero = 6, .cliente = 7, .situacao = true,
               .itens = {{.codigo = "1"}}});
    bool escrever = false;
    ganchosGeracao().criticaEstaOK = [&] {
        const bool ok = Critica_esta_OK(db, execucao());
        if (escrever) {
            EXPECT_TRUE(db.COMANDO_Executar("UPDATE TABELA_NOTA1 SET CLIENTE = 9 WHERE LINK = 2", true));
        }
        return ok;
    };
    auto participantes = [](const std::string& caminho) {
        std::string r;
        for (const std::string& l : linhasDoArquivo(caminho))
            if (l.starts_with("|0150|")) r += l.substr(0, 40) + "\n";
        return r;
    };
    OpcoesGeracao o = vendas();
    o.NfEntrada = true;
    ParametrosGeracao p = parametros(o);
    RetornoGeracao r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    // On the server other tests' writes move the mark too, and block 0 then lists them itself.
    if (!pg()) {
        EXPECT_TRUE(Fun_Documentos_Com_Parte_Aproveitados());
    }
    const std::vector<std::string> comVerificacao = linhasDoArquivo(r.caminho);
    const std::string lista = participantes(r.caminho);
    for (const char* nome : {"O'BRIEN", "SEGUNDO CLIENTE", "|FORNECEDOR|", "REMETENTE"})
        EXPECT_NE(lista.find(nome), std::string::npos) << nome << "\n" << lista;
    EXPECT_EQ(lista.find("SEM COMPRA"), std::string::npos) << lista;

    p.semVerificacao = true;
    r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_FALSE(Fun_Documentos_Com_Parte_Aproveitados());
    EXPECT_EQ(linhasDoArquivo(r.caminho), comVerificacao);

    escrever = true;
    p.semVerificacao = false;
    r = gerar(p);
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_FALSE(Fun_Documentos_Com_Parte_Aproveitados());
    EXPECT_NE(participantes(r.caminho).find("SEM COMPRA"), std::string::npos) << participantes(r.caminho);
}

TEST_P(Geracao, EscolhaDasUnidades) {
    dados()
        .unidade({.codigo = 1, .sped = 0})
        .unidade({.codigo = 2, .razao = std::nullopt, .descricao = "FILIAL", .cnpj = "11222333000262", .sped = std::nullopt})
        .unidade({.codigo = 3, .razao = "OUTRA EMPRESA", .cnpj = "99888777000100", .sped = 0})
        .unidade({.codigo = 4, .razao = "SEM DOCUMENTO", .cnpj = std::nullopt, .sped = -1});
    SelecaoUnidadesNegocio s;
    ASSERT_TRUE(s.pCarregarUN(db));
    ASSERT_EQ(s.linhas().size(), 4u);
    EXPECT_EQ(s.linhas()[0].texto, "SEM DOCUMENTO (SEM CNPJ)");
    EXPECT_EQ(s.linhas()[1].texto, "EMPRESA TESTE LTDA (11222333000181)");
    EXPECT_EQ(s.linhas()[2].texto, "FILIAL (11222333000262)");
    EXPECT_TRUE(s.linhas()[0].marcada);
    EXPECT_FALSE(s.okHabilitado());
    EXPECT_FALSE(SelecaoUnidadesNegocio::Matriz(s.linhas()[0].texto));

    // Saving without a head office is refused.
    EXPECT_FALSE(s.Botao_Ok_Click(db));
    EXPECT_TRUE(ui.contem("Uma Matriz deve ser Selecionada!"));

    s.TreeView1_NodeCheck(0, false);
    s.TreeView1_NodeCheck(2, true);          // a branch first: taken back at once
    EXPECT_FALSE(s.linhas()[2].marcada);
    s.TreeView1_NodeCheck(1, true);          // the head office
    s.TreeView1_NodeCheck(2, true);          // now its branch
    EXPECT_TRUE(s.linhas()[2].marcada);
    EXPECT_TRUE(s.okHabilitado());
    s.TreeView1_NodeCheck(3, true);          // another company: OK disabled
    EXPECT_FALSE(s.okHabilitado());
    s.TreeView1_NodeCheck(3, false);
    ASSERT_TRUE(s.Botao_Ok_Click(db));
    EXPECT_TRUE(ui.contem("Alterações efetuadas com sucesso!"));
    auto rs = db.CONSULTA_Carregar("SELECT CODIGO, SPED FROM TABELA_UNIDADE_NEGOCIO ORDER BY CODIGO", true);
    ASSERT_TRUE(rs);
    std::vector<long long> sped;
    for (; !rs->EOF_(); rs->MoveNext()) sped.push_back((*rs)["SPED"].inteiro());
    EXPECT_EQ(sped, (std::vector<long long>{-1, -1, 0, 0}));

    // All or nothing: when the update of the last unit fails, the ones before it are undone.
    if (pg()) {
        dados().executar("CREATE FUNCTION recusa_un() RETURNS trigger AS $$ BEGIN IF NEW.CODIGO = 3 THEN "
                         "RAISE EXCEPTION 'recusada'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        dados().executar("CREATE TRIGGER recusa_un BEFORE UPDATE ON TABELA_UNIDADE_NEGOCIO FOR EACH ROW "
                         "EXECUTE FUNCTION recusa_un()");
    } else {
        dados().executar("CREATE TRIGGER recusa_un BEFORE UPDATE ON TABELA_UNIDADE_NEGOCIO WHEN NEW.CODIGO = 3 "
                         "BEGIN SELECT RAISE(ABORT, 'recusada'); END");
    }
    s.TreeView1_NodeCheck(2, false);
    EXPECT_FALSE(s.Botao_Ok_Click(db));
    EXPECT_TRUE(ui.contem("na gravação das permissões e a operação não será concluida!"));
    rs = db.CONSULTA_Carregar("SELECT CODIGO, SPED FROM TABELA_UNIDADE_NEGOCIO ORDER BY CODIGO", true);
    ASSERT_TRUE(rs);
    sped.clear();
    for (; !rs->EOF_(); rs->MoveNext()) sped.push_back((*rs)["SPED"].inteiro());
    EXPECT_EQ(sped, (std::vector<long long>{-1, -1, 0, 0}));
}

ZELTA_MOTORES(Geracao);

}  // namespace
