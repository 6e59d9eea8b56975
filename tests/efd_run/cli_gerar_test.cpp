// `dravik-cli gerar` as a script runs it: exit status, progress on standard error, the file's
// path last on standard output.
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "efd/leitor_arquivo_efd.h"
#include "support/banco_teste.h"
#include "support/dados_teste.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

struct Saida {
    int codigo = -1;
    std::string out, err;
};

std::string ler(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class CliGerar : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        if (GetParam() == Motor::PostgreSQL && servidorPg().empty())
            GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        base = std::make_unique<BaseVazia>(GetParam());
        ASSERT_TRUE(base->disponivel());
        setenv("ZELTA_INI", (base->pasta() + "/zelta.ini").c_str(), 1);
        Camada_BaseDados db;
        ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true, true));
        DadosTeste d(db);
        d.esquema();
        d.inserir("TABELA_CONFIG", {{"VERSAO", Celula(std::string("11.01"))}, {"MINHA_UN", Celula(1LL)}, {"UF", Celula(std::string("RS"))}});
        d.unidade({}).contabilista({}).tipoNota({.codigo = 1})
            .cliente({.codigo = 7, .nome = "Cliente", .cnpj = "11444777000161"})
            .produto({.codigo = "1"})
            .nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .cliente = 7, .itens = {{.codigo = "1"}}});
        db.Fechar();
    }
    void TearDown() override { unsetenv("ZELTA_INI"); }

    Saida executar(const std::string& argumentos) {
        const std::string out = base->pasta() + "/saida.txt", err = base->pasta() + "/erros.txt";
        const std::string banco = GetParam() == Motor::PostgreSQL ? " --banco \"" + base->local() + "\"" : std::string();
        const std::string cmd = std::string(ZELTA_CLI) + " gerar --base '" + base->pasta() + "'" + banco + " " + argumentos +
                                " >'" + out + "' 2>'" + err + "' </dev/null";
        const int st = std::system(cmd.c_str());
        Saida s;
        s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        s.out = ler(out);
        s.err = ler(err);
        return s;
    }

    std::unique_ptr<BaseVazia> base;
};

TEST_P(CliGerar, GeraOArquivoEImprimeOCaminho) {
    const Saida s = executar("--mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.err.find("Gerando Bloco 0"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("Arquivo Gerado com Sucesso!"), std::string::npos) << s.err;
    ASSERT_FALSE(s.out.empty());
    std::string caminho = s.out.substr(0, s.out.find_last_not_of('\n') + 1);
    caminho = caminho.substr(caminho.rfind('\n') == std::string::npos ? 0 : caminho.rfind('\n') + 1);
    EXPECT_TRUE(caminho.ends_with("SPED Pis-Cofins/SPED PC - Março.2024 - Saídas.txt")) << caminho;
    LeitorArquivoEfd l;
    ASSERT_TRUE(l.ler(caminho));
    EXPECT_TRUE(l.valido()) << l.resumo();
    EXPECT_EQ(l.primeiro("0000")->campo("IND_ATIV"), "2");
}

// A script that has just run `verificar` skips the check run: the same file, and no check ran
// (the validation report, written by every check run, is not made again).
TEST_P(CliGerar, SemVerificacaoGeraOMesmoArquivo) {
    const std::string argumentos = "--mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2";
    Saida s = executar(argumentos);
    ASSERT_EQ(s.codigo, 0) << s.err;
    const std::string caminho = base->pasta() + "/SPED Pis-Cofins/SPED PC - Março.2024 - Saídas.txt";
    const std::string relatorio = base->pasta() + "/LOGs/SPED_PC_-_Erros_Validacao.txt";
    const std::string comVerificacao = ler(caminho);
    ASSERT_FALSE(comVerificacao.empty());
    ASSERT_TRUE(fs::exists(relatorio));
    fs::remove(relatorio);
    fs::remove(caminho);

    s = executar(argumentos + " --sem-verificacao");
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(ler(caminho), comVerificacao);
    EXPECT_FALSE(fs::exists(relatorio));
    EXPECT_EQ(s.err.find("Verificando"), std::string::npos) << s.err;
}

TEST_P(CliGerar, FalhasSaemComCodigoEMensagem) {
    Saida s = executar("--mes 3 --ano 2024 --opcoes VX");
    EXPECT_NE(s.codigo, 0);
    EXPECT_NE(s.err.find("--opcoes"), std::string::npos) << s.err;
    EXPECT_TRUE(s.out.empty());

    s = executar("--mes 2 --ano 2024 --opcoes V");
    EXPECT_NE(s.codigo, 0);
    EXPECT_NE(s.err.find("Não Existem Notas para o Período Escolhido"), std::string::npos) << s.err;

    s = executar("--periodo intervalo --de 31/03/2024 --ate 01/03/2024 --opcoes V");
    EXPECT_NE(s.codigo, 0);
    EXPECT_NE(s.err.find("A data final do período não pode ser menor"), std::string::npos) << s.err;
}

// The whole run (check run with the recalculation, then the file) of a month that sold a beer
// taxed by quantity (CST 03, 0,095 and 0,437 a unit): 24 cans for 72,00 beside the 100,00 of
// product 1. The recalculation stores 24 × 0,095 = 2,28 and 24 × 0,437 = 10,488 -> 10,49 on the
// item, and the file states the same from its own fields.
TEST_P(CliGerar, VendaPorUnidadeDeMedidaPassaPelaVerificacaoEVaiAoArquivo) {
    {
        Camada_BaseDados db;
        ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true, true));
        DadosTeste d(db);
        d.produto({.codigo = "70", .descricao = "Cerveja lata", .ncm = "22030000", .cstPis = 3, .cstCofins = 3,
                   .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0"), .valorPis = dinheiro("0,095"),
                   .valorCofins = dinheiro("0,437")});
        d.nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 7,
                .itens = {{.codigo = "70", .quantidade = 24, .valor = dinheiro("72"), .cstPis = 3, .cstCofins = 3,
                           .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}});
        db.Fechar();
    }
    const Saida s = executar("--mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2");
    ASSERT_EQ(s.codigo, 0) << s.err;
    const std::string arquivo = ler(base->pasta() + "/SPED Pis-Cofins/SPED PC - Março.2024 - Saídas.txt");
    EXPECT_NE(arquivo.find("|03|||24,000|0,0950|2,28|03|||24,000|0,4370|10,49|"), std::string::npos) << arquivo;
    // The note's totals are the recalculated items'.
    EXPECT_NE(arquivo.find("|2,28|10,49|0,00|0,00|\r\n|C170|"), std::string::npos) << arquivo;
    EXPECT_NE(arquivo.find("|M210|03|72,00|0,00|0,00|0,00|0,00||24,000|0,0950|2,28|0,00|0,00|0,00|0,00|2,28|"),
              std::string::npos)
        << arquivo;
    // 100,00 × 1,65% = 1,65 and 100,00 × 7,6% = 7,60 of product 1 besides.
    EXPECT_NE(arquivo.find("|M200|3,93|0,00|0|3,93|"), std::string::npos) << arquivo;
    EXPECT_NE(arquivo.find("|M600|18,09|0,00|0|18,09|"), std::string::npos) << arquivo;
}

// Without its amount per unit the product is named in the validation report and no file is
// written.
TEST_P(CliGerar, VendaPorUnidadeSemValorNoCadastroRecusada) {
    {
        Camada_BaseDados db;
        ASSERT_TRUE(db.BASE_Definir(base->local(), {}, true, true));
        DadosTeste d(db);
        d.produto({.codigo = "71", .descricao = "Cerveja sem valor", .ncm = "22030000", .cstPis = 3, .cstCofins = 3,
                   .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")});
        d.nota({.link = 2, .tipoImpressao = 1, .tipoNota = 1, .numero = 2, .cliente = 7,
                .itens = {{.codigo = "71", .quantidade = 24, .valor = dinheiro("72"), .cstPis = 3, .cstCofins = 3,
                           .aliqPis = dinheiro("0"), .aliqCofins = dinheiro("0")}}});
        db.Fechar();
    }
    const Saida s = executar("--mes 3 --ano 2024 --opcoes V --ind-nat-pj 00 --ind-ativ 2");
    EXPECT_EQ(s.codigo, 1) << s.err;
    EXPECT_FALSE(fs::exists(base->pasta() + "/SPED Pis-Cofins/SPED PC - Março.2024 - Saídas.txt"));
    const std::string relatorio = ler(base->pasta() + "/LOGs/SPED_PC_-_Erros_Validacao.txt");
    EXPECT_NE(relatorio.find("PRODUTOS - CST = 3 (AL"), std::string::npos) << relatorio;
    EXPECT_NE(relatorio.find(" - Cerveja sem valor (71)"), std::string::npos) << relatorio;
}

ZELTA_MOTORES(CliGerar);

}  // namespace
