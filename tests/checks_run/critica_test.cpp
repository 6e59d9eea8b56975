// The check run: order and gating of its steps, outcome, configuration block, cancel points,
// the installation questions; the validation report's format and the NF-e pendencies report.
#include "checks/critica.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_ini.h"
#include "efd/perguntas_geracao.h"
#include "fixture_critica.h"

namespace zelta::teste {
namespace {

namespace fs = std::filesystem;
using Passos = std::vector<std::string>;

// The product steps in the order the run calls them; every case in EtapasPelasOpcoes includes this
// block, and the expected lists are compared position by position.
const Passos PRODUTOS = {"fVerifica_ProCad", "Fun_Verifica_Diff_CST_Produtos", "fVerifica_Pro_CST3",
                         "Fun_Verifica_Codigo_Natureza_Receita_PIS", "Fun_Verifica_NCM_CST4"};
// The coupon-terminal steps, which only the coupon case expects, placed between the NCM step and
// the data steps.
const Passos ECF = {"Fun_Verifica_Campos_Nulos_ReducaoZ", "Fun_Verifica_ReducaoZ_Duplicidade",
                    "Fun_Verifica_Contadores_ReducaoZ",   "Fun_Verifica_Vendas_sem_RecucaoZ",
                    "Fun_Verifica_ReducaoZ_Sem_Vendas",   "Fun_Verifica_ECF_Duplicidade",
                    "Fun_Verifica_ECF_CRO",               "Fun_Verifica_ECF_Cadastro"};

// Concatenates the groups in the order given, so juntar({{"a"}, {"b", "c"}}) yields a, b, c; the
// order matters because whole vectors are compared with EXPECT_EQ.
Passos juntar(std::initializer_list<Passos> partes) {
    Passos r;
    for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

class Critica : public CriticaTeste {
protected:
    // The fixture opens the report and leaves other fields set; this resets what these tests
    // depend on before each one.
    void SetUp() override {
        CriticaTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        rel.fechar();   // the check run writes the report itself
        run.indAtividade = "0";
        // Clears any hook left by an earlier test, so a step runs for real unless the test calls
        // simular.
        ganchosCritica() = {};
    }
    void TearDown() override {
        // Hooks are cleared before the base teardown because later lambdas capture locals and run
        // by reference, and a stale hook would outlive them.
        ganchosCritica() = {};
        CriticaTeste::TearDown();
    }
    // Every step answers passed (or the answer given for it) without touching the database.
    void simular(std::map<std::string, bool> respostas = {}) {
        // The answers are captured by value so the hook stays valid after simular returns; an
        // unknown step passes, except Fun_Verifica_Importacao.
        ganchosCritica().simularPasso = [respostas](const std::string& passo) -> std::optional<bool> {
            auto it = respostas.find(passo);
            if (it != respostas.end()) return it->second;
            return passo != "Fun_Verifica_Importacao";   // no import notes
        };
    }
    // The names the run recorded, in call order; the tests compare them whole or look at the last
    // one to see where the run stopped.
    const Passos& passos() { return ganchosCritica().passosExecutados; }
    // The run writes Windows-1252; converting to UTF-8 lets the tests compare with the accented
    // literals in this source.
    std::string relatorioDaCritica() { return DeWin1252(lerArquivo(caminhoRelatorio)); }
};

// No hook is installed here, so every step reads the real rows, and consistent configuration,
// unit, client and product data must leave the report empty.
TEST_P(Critica, PeriodoSemProblemasDeixaORelatorioVazio) {
    run.opcoes.NfVenda = true;
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.FLAG = -1 AND TABELA_NOTA1.SITUACAO = 0 ";
    inserir("TABELA_CONFIG", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "1.65"},
                              {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"ALIQUOTA_COFINS", "7.6"}});
    inserir("TABELA_UNIDADE_NEGOCIO",
            {{"CODIGO", "1"}, {"SPED", "-1"}, {"RAZAO_SOCIAL", "'MATRIZ'"}, {"CNPJ", "'41827365000171'"},
             {"ENDERECO_LOGRADOURO", "'RUA'"}, {"BAIRRO", "'CENTRO'"}, {"UF", "'RS'"}, {"CEP", "'90000000'"},
             {"CODIGO_CIDADE", "'4314902'"}, {"IE", "'9277950060'"}});
    inserir("TABELA_CLI", {{"CODIGO", "1"}, {"NOME", "'CLIENTE'"}, {"CNPJ", "'07915236000105'"}, {"UF", "'RS'"},
                           {"IE", "'9277950060'"}, {"CIDADE", "'PORTO ALEGRE'"}, {"CODIGO_CIDADE", "'4314902'"}});
    produto("P1", {{"NCM", "'22021000'"}, {"SITUACAO_TRIBUTARIA_PIS", "1"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"},
                   {"ALIQUOTA_PIS", "1.65"}, {"ALIQUOTA_COFINS", "7.6"}, {"BASE_PIS", "100"}, {"BASE_COFINS", "100"}});
    nota(1, {{"CLIENTE", "1"}});
    item(1, 1, "P1");

    // The report file must exist even when empty, and the run keeps its path.
    EXPECT_TRUE(Critica_esta_OK(db, run));
    EXPECT_TRUE(fs::exists(caminhoRelatorio));
    EXPECT_EQ(lerArquivo(caminhoRelatorio), "");
    EXPECT_EQ(run.caminhoRelatorioValidacao, caminhoRelatorio);
    EXPECT_TRUE(Contem(run.log, " Verificando Configurações...OK!\r\n"));
    EXPECT_TRUE(Contem(run.log, " Verificando Notas...OK!\r\n"));
    EXPECT_TRUE(Contem(run.log, " Atualizando Notas...OK!\r\n"));
    EXPECT_TRUE(Contem(run.log, " Verificando Clientes IE's...OK!\r\n"));
}

// Real steps again: one bad configuration rate, a client with only a name and a product with CST
// 0/0 and no NCM each produce their own section.
TEST_P(Critica, ProblemasDeVariasEtapasNoMesmoRelatorio) {
    run.opcoes.NfVenda = true;
    run.filtroPadrao = " WHERE TABELA_NOTA1.TIPO <> 45 ";
    inserir("TABELA_CONFIG", {{"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "1.6"},
                              {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"ALIQUOTA_COFINS", "7.6"}});
    inserir("TABELA_CLI", {{"CODIGO", "1"}, {"NOME", "'SEM DOCUMENTO'"}});
    produto("P1", {{"SITUACAO_TRIBUTARIA_PIS", "0"}, {"SITUACAO_TRIBUTARIA_COFINS", "0"}});
    nota(1, {{"CLIENTE", "1"}});
    item(1, 1, "P1", {{"ALIQUOTA_PIS", "9"}});

    EXPECT_FALSE(Critica_esta_OK(db, run));
    const std::string r = relatorioDaCritica();
    // A broken configuration skips the recalculation (the product stays 0/0) and the sales
    // rate check; the other steps still report.
    for (const char* titulo : {"CONFIGURAÇÕES DO ZELTA", "UNIDADE DE NEGÓCIO", "PRODUTOS SEM NCM", "CLIENTES - CPF/CNPJ",
                               "CLIENTE - CÓD. MUNICÍPIO", " ********************* Configuração do SPED  "})
        EXPECT_TRUE(Contem(r, titulo)) << titulo;
    EXPECT_FALSE(Contem(r, "ALÍQUOTA PIS INVÁLIDA"));
    // The product row still holds 0, which shows the recalculation did not run after the
    // configuration failed.
    auto rs = db.CONSULTA_Carregar("SELECT SITUACAO_TRIBUTARIA_PIS FROM TABELA_PRO", true);
    EXPECT_EQ(rs->linha(0)[0].inteiro(), 0);
    // The note-update log line appears in the clean run but not here, which is a second sign the
    // recalculation was skipped.
    EXPECT_FALSE(Contem(run.log, "Atualizando Notas"));
}

TEST_P(Critica, EtapasPelasOpcoes) {
    const Passos inicio = {"fVerifica_Config", "fVerifica_UnidadeNegocio", "Fun_Verifica_Notas",
                           "Fun_Verifica_Itens_das_Notas"};
    const Passos taxasVenda = {"Fun_Verifica_Aliquota_PIS_Saida", "Fun_Verifica_Aliquota_COFINS_Saida",
                               "Fun_Verifica_Cod_Nat_CST5"};
    const Passos taxasEntrada = {"Fun_Verifica_Aliquota_Cofins_Entrada", "Fun_Verifica_Aliquota_Cofins_Entrada(Créd.Pres)",
                                 "Fun_Verifica_Aliquota_PIS_Entrada", "Fun_Verifica_Aliquota_PIS_Entrada(Créd.Pres)"};
    const Passos clientes = {"Fun_Verifica_Unidade_Negocio", "Fun_Verifica_Cli_CPF_CNPJ", "Fun_Verifica_IBGE(TABELA_CLI)",
                             "Fun_Verifica_IE(TABELA_CLI)"};
    Passos fornecedores = {"Fun_Verifica_For_CPF_CNPJ", "Fun_Verifica_IBGE(TABELA_FOR)", "Fun_Verifica_IE(TABELA_FOR)"};
    // Fun_Verifica_Valores_Negativos_ICM runs once per column, and its name carries the column, in
    // this fixed order.
    for (const char* col : {"VALOR_ICM", "BASE_ICM", "VALOR_IPI", "VALOR_ICM_ST", "BASE_ICM_ST", "VALOR_PIS",
                            "VALOR_COFINS", "DESCONTO"})
        fornecedores.push_back(std::string("Fun_Verifica_Valores_Negativos_ICM(") + col + ")");
    const Passos entradas = {"Fun_Verifica_Notas_Valores_Negativos", "Fun_Verifica_Compras_CFOP"};
    const Passos ncm = {"Fun_Verifica_Produto_NCM"};
    const Passos importacao = {"Fun_Verifica_Importacao"};
    const Passos dados = {"Fun_Verifica_Datas_Notas", "Fun_Verifica_Dados_Notas", "Fun_Verifica_Dados_Cadastros"};
    const Passos reducaoZ = {"Fun_Verifica_Valores_ReducaoZ"};

    const struct {
        const char* nome;
        OpcoesGeracao opcoes;
        const char* atividade;
        Passos esperados;
    } casos[] = {
        {"cupons", {.NfCupom = true}, "0",
         juntar({inicio, taxasVenda, {"Fun_Arruma_CFOP_ECF"}, PRODUTOS, ncm, ECF, dados, reducaoZ})},
        {"vendas", {.NfVenda = true}, "1", juntar({inicio, taxasVenda, PRODUTOS, clientes, importacao, dados})},
        {"entradas", {.NfEntrada = true}, "0",
         juntar({inicio, taxasEntrada, PRODUTOS, ncm, clientes, fornecedores, importacao, entradas, dados})},
        {"compras e D1", {.NfCompra = true, .NfVendaNaoECF = true}, "0",
         juntar({inicio, taxasVenda, taxasEntrada, PRODUTOS, ncm, clientes, fornecedores, importacao, entradas,
                 dados})},
    };
    // One run object serves all cases, so each case replaces the options and activity indicator
    // and installs a fresh hook, which restarts the recorded step list.
    for (const auto& k : casos) {
        run.opcoes = k.opcoes;
        run.indAtividade = k.atividade;
        simular();
        EXPECT_TRUE(Critica_esta_OK(db, run)) << k.nome;
        EXPECT_EQ(passos(), k.esperados) << k.nome;
    }
}

// Coupons plus purchases runs both rate groups and the coupon block. Failures in entry rates, ECF
// registration or NCM/CST4 leave the result OK. A failure in purchase CFOPs, the business unit or
// the exporter code makes it fail.
TEST_P(Critica, RegraDoResultado) {
    run.opcoes = {.NfEntrada = true, .NfCupom = true};
    const struct {
        std::map<std::string, bool> respostas;
        bool ok;
        bool exportador;
    } casos[] = {
        {{}, true, false},
        {{{"Fun_Verifica_Aliquota_Cofins_Entrada", false}, {"Fun_Verifica_Aliquota_PIS_Entrada(Créd.Pres)", false}},
         true, false},
        {{{"Fun_Verifica_ECF_Cadastro", false}}, true, false},
        {{{"Fun_Verifica_NCM_CST4", false}}, true, false},
        {{{"Fun_Verifica_Importacao", true}}, true, true},
        {{{"Fun_Verifica_Importacao", true}, {"Fun_Verifica_CodExportador", false}}, false, true},
        {{{"Fun_Verifica_Compras_CFOP", false}}, false, false},
        {{{"fVerifica_UnidadeNegocio", false}}, false, false},
    };
    // Each case reinstalls the hook with only its own overrides, so a failure set in one case does
    // not carry into the next.
    for (const auto& k : casos) {
        simular(k.respostas);
        EXPECT_EQ(Critica_esta_OK(db, run), k.ok) << k.respostas.begin()->first;
        // Fun_Verifica_CodExportador runs only when the import check answers true.
        const bool exportador = std::find(passos().begin(), passos().end(), "Fun_Verifica_CodExportador") != passos().end();
        EXPECT_EQ(exportador, k.exportador);
        // Every step ran although some failed: the report lists all problems at once.
        EXPECT_EQ(passos().back(), "Fun_Verifica_Valores_ReducaoZ");
    }
}

// The configuration step fails while all three options are chosen: the note checks, recalculation
// and rate steps are absent, and the report holds only the SPED block.
TEST_P(Critica, ConfiguracaoFalhaPulaORecalculoEListaAsOpcoes) {
    run.opcoes = {.NfVenda = true, .NfEntrada = true, .NfCupom = true};
    simular({{"fVerifica_Config", false}});
    EXPECT_FALSE(Critica_esta_OK(db, run));
    for (const char* p : {"Fun_Verifica_Notas", "Fun_Verifica_Itens_das_Notas", "Fun_Verifica_Aliquota_PIS_Saida",
                          "Fun_Arruma_CFOP_ECF", "Fun_Verifica_Aliquota_PIS_Entrada"})
        EXPECT_EQ(std::count(passos().begin(), passos().end(), p), 0) << p;
    // One arrow line per chosen option, in this order, followed by the version line from the
    // session.
    EXPECT_EQ(relatorioDaCritica(),
              "\r\n ********************* Configuração do SPED  ********************* \r\n\r\n"
              " -> Notas de saída com destaque de PIS/COFINS \r\n"
              " -> Cupons fiscais\r\n"
              " -> Notas de entrada - com destaque de PIS/COFINS\r\n\r\n"
              " *************** Versão do SPED - Pis/Cofins: " +
                  sessao().versao() + " *************** \r\n");
}

// Pass one sets cancelar and pass two sets janelaFechada at the same step. Both stop the run right
// after that step, but only cancelling logs the message and re-enables the controls.
TEST_P(Critica, CancelarEFecharAJanela) {
    run.opcoes = {.NfCupom = true};
    bool reabilitou = false;
    for (bool fechar : {false, true}) {
        run.log.clear();
        // Both flags are reset so the first pass's cancel does not stop the second pass before its
        // first step.
        run.cancelar = run.janelaFechada = false;
        simular();
        ganchosCritica().reabilitarControles = [&] { reabilitou = true; };
        // This replaces the hook simular just installed; it captures fechar by value and run by
        // reference, so the flag it sets is the one the run polls.
        ganchosCritica().simularPasso = [&, fechar](const std::string& p) -> std::optional<bool> {
            if (p == "Fun_Verifica_Contadores_ReducaoZ") (fechar ? run.janelaFechada : run.cancelar) = true;
            return true;
        };
        EXPECT_FALSE(Critica_esta_OK(db, run));
        EXPECT_EQ(passos().back(), "Fun_Verifica_Contadores_ReducaoZ");
        EXPECT_EQ(TerminaCom(run.log, " Operação Cancelada!\r\n"), !fechar);
        EXPECT_EQ(reabilitou, !fechar);
        // Reset so the second pass starts from false and detects its own call, if any.
        reabilitou = false;
    }
}

// The report's folder path passes through a plain file, so creating the report fails: the run
// returns false before any step and shows a message naming its routine.
TEST_P(Critica, RelatorioQueNaoPodeSerCriado) {
    run.caminhoRelatorioValidacao = base->pasta() + "/arquivo/LOGs/relatorio.txt";
    std::ofstream(base->pasta() + "/arquivo") << "x";   // a file where the folder should be
    simular();
    EXPECT_FALSE(Critica_esta_OK(db, run));
    EXPECT_TRUE(passos().empty());
    EXPECT_TRUE(ui.contem("frm_Ope_Gerar_Arquivo.Critica_esta_OK"));
}

// The installation questions, driven by zelta.ini.
class PerguntasDaInstalacao : public Critica {
protected:
    // ZELTA_INI is overwritten (third argument 1) to point at a file in this test's folder, so
    // tests do not read each other's settings.
    void SetUp() override {
        Critica::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ini = base->pasta() + "/zelta.ini";
        setenv("ZELTA_INI", ini.c_str(), 1);
    }
    void TearDown() override {
        // Unsetting the variable and releasing the loaded settings keeps this test's lists out of
        // later tests.
        unsetenv("ZELTA_INI");
        liberarCfgINI();
        Critica::TearDown();
    }
    void configurar(const std::string& texto) {
        // Every file names client 77, and the lists below are tested against that number; the
        // settings are released after each write so the next call reads the new text.
        std::ofstream(ini) << "[Instalacao]\nCliente=77\n" << texto;
        liberarCfgINI();
    }
    std::string ini;
};

TEST_P(PerguntasDaInstalacao, ValidarEGerar) {
    run.opcoes = {.NfVenda = true};
    simular();

    // With no list, neither function asks anything and both proceed.
    configurar("");
    EXPECT_TRUE(Critica_esta_OK(db, run));
    EXPECT_TRUE(Fun_Pergunta_Gerar_Arquivo());
    EXPECT_TRUE(ui.registros.empty());

    // The validation list contains 77 after a semicolon and a space, while the generation list
    // holds only 12.
    configurar("ListaPerguntaValidar=12; 77\nListaPerguntaGerar=12\n");
    // Answering no to validation makes the run return true with no step run.
    ui.respostas = {Resposta::Nao};
    EXPECT_TRUE(Critica_esta_OK(db, run));   // the file goes out without checks or repairs
    EXPECT_TRUE(passos().empty());
    EXPECT_TRUE(ui.contem("Você deseja validar as informações?"));
    EXPECT_TRUE(Fun_Pergunta_Gerar_Arquivo());   // 77 is not in that list
    // Only the validation question was recorded, because 77 is not in the generation list.
    EXPECT_EQ(ui.registros.size(), 1u);

    // The same list with a yes answer runs the steps as usual.
    ui.respostas = {Resposta::Sim};
    EXPECT_TRUE(Critica_esta_OK(db, run));
    EXPECT_FALSE(passos().empty());

    // Now 77 is in the generation list, so the question is asked and a no answer stops generation.
    configurar("ListaPerguntaGerar=77\n");
    ui.respostas = {Resposta::Nao};
    EXPECT_FALSE(Fun_Pergunta_Gerar_Arquivo());
    EXPECT_TRUE(ui.contem("Você deseja gerar o arquivo?"));
}

ZELTA_MOTORES(Critica);
ZELTA_MOTORES(PerguntasDaInstalacao);

// ---------------------------------------------------------------- report format

TEST(RelatorioValidacao, SecoesEmWindows1252) {
    // A process-specific folder keeps parallel test processes from sharing the file; it is removed
    // first so abrir must create LOGs itself.
    const std::string pasta = testing::TempDir() + "/zelta_rel_" + std::to_string(::getpid());
    const std::string caminho = pasta + "/LOGs/" + NOME_RELATORIO_VALIDACAO;
    fs::remove_all(pasta);
    RelatorioValidacao r;
    ASSERT_TRUE(r.abrir(caminho));   // the folder is made
    // A non-empty intro gets its own CRLF line before the body, and an empty intro adds nothing.
    r.secao(TituloSecao("CONFIGURAÇÕES"), " Intro: ", " - um\r\n - dois\r\n");
    r.secao(TituloSecao("SEM INTRO"), "", " - três\r\n\r\n");
    r.fechar();
    const std::string mais(66, '+');
    // Padding counts characters, not bytes: 25 + 1 + 13 letters of CONFIGURAÇÕES + 1 + 26 = 66,
    // and 27 + 1 + 9 + 1 + 28 = 66. When the padding is odd, the right side gets the extra plus.
    // The accented letters are written as single Windows-1252 bytes.
    EXPECT_EQ(lerArquivo(caminho), mais + "\r\n" + std::string(25, '+') + " CONFIGURA\xC7\xD5" "ES " +
                                       std::string(26, '+') + "\r\n" + mais +
                                       "\r\n\r\n Intro: \r\n - um\r\n - dois\r\n\r\n" + mais + "\r\n" +
                                       std::string(27, '+') + " SEM INTRO " + std::string(28, '+') + "\r\n" + mais +
                                       "\r\n\r\n - tr\xEAs\r\n\r\n\r\n");
    // A new run starts from an empty file.
    ASSERT_TRUE(r.abrir(caminho));
    // Opening the report again truncates it, so the earlier sections are gone.
    r.fechar();
    EXPECT_EQ(lerArquivo(caminho), "");
    fs::remove_all(pasta);
}

// The length is measured in UTF-8 characters, so an accented letter counts once toward the 66.
TEST(RelatorioValidacao, TitulosCentradosCom66Caracteres) {
    for (const char* nome : {"CONFIGURAÇÕES DO ZELTA", "X", "PRODUTOS CST 4 - NCM FORA DA LISTA MONOFÁSICA"}) {
        const std::string t = TituloSecao(nome);
        EXPECT_EQ(TamanhoUtf8(t), 66u) << t;
        // esquerda is the number of pluses before the first space and direita the number after the
        // last space; the right side may be at most one longer.
        const size_t esquerda = t.find(' '), direita = t.size() - t.rfind(' ') - 1;
        EXPECT_TRUE(direita == esquerda || direita == esquerda + 1) << t;
    }
    // A name too long to fit 66 still gets one plus and one space on each side.
    EXPECT_EQ(TituloSecao(std::string(70, 'A')), "+ " + std::string(70, 'A') + " +");
}

}  // namespace
}  // namespace zelta::teste
