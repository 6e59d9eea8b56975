// dravik-cli verificar over the demo databases: the clean month passes, the dirty one fails
// with the report naming its faults, and the repairs stay in the database.
#include <gtest/gtest.h>

#include "caminhos_teste.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/comando_teste.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "db/camada_basedados.h"
#include "demo/demo.h"
#include "fixture_critica.h"

namespace zelta::teste {
namespace {

namespace fs = std::filesystem;

using Saida = SaidaComando;
Saida executar(const std::string& comando) { return ExecutarComando(comando, false); }

class Verificar : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        pasta = (fs::temp_directory_path() / ("zelta_verificar_" + std::to_string(::getpid()))).string();
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        std::ofstream(pasta + "/zelta.ini") << "[SPED_FISCAL]\nNfVenda=True\nNfEntrada=True\nNfCompra=True\n"
                                               "NfCupom=True\nIndTipoAtvPrepod=0\n";
        setenv("ZELTA_INI", (pasta + "/zelta.ini").c_str(), 1);
        definirDiretorioBase(pasta);
        definirUi(&ui);
    }
    void TearDown() override {
        definirUi(nullptr);
        unsetenv("ZELTA_INI");
        fs::remove_all(pasta);
    }
    std::string pasta;
    InteracaoRoteirizada ui;
};

TEST_P(Verificar, DemoLimpaPassaEDemoSujaFalha) {
    const bool sujo = GetParam();
    OpcoesDemo o;
    o.diretorioBase = pasta;
    o.sujo = sujo;
    ASSERT_TRUE(CriarDemo(o)) << (ui.registros.empty() ? std::string() : ui.registros.back().texto);

    const std::string arquivoErros = pasta + "/stderr.txt";
    const Saida s = executar("( " + std::string(ZELTA_CLI) + " verificar --base " + pasta + " --mes " +
                             std::to_string(DEMO_MES) + " --ano " + std::to_string(DEMO_ANO) + " 2>" + arquivoErros +
                             " )");
    const std::string erros = lerArquivo(arquivoErros);
    const std::string caminho = pasta + "/LOGs/SPED_PC_-_Erros_Validacao.txt";
    EXPECT_EQ(Trim(s.texto), caminho);
    const std::string relatorio = DeWin1252(lerArquivo(caminho));
    EXPECT_EQ(s.codigo, sujo ? 1 : 0) << relatorio;
    if (!sujo) {
        EXPECT_EQ(relatorio, "");
        EXPECT_FALSE(Contem(erros, "PENDENTE")) << erros;
        return;
    }
    // Standard error names the failing checks, each with what it found, and the report; the
    // progress line of a failing check never claims "OK!".
    const size_t lista = erros.find("Verificações com pendências:");
    ASSERT_NE(lista, std::string::npos) << erros;
    const std::string falhas = erros.substr(lista);
    EXPECT_TRUE(Contem(falhas, "Relatório: " + caminho)) << erros;
    for (const char* linha : {"Verificando Clientes CPF/CNPJ...", "Verificando Unidade de Negócio..."}) {
        const size_t p = falhas.find(linha);
        ASSERT_NE(p, std::string::npos) << linha << "\n" << erros;
        const std::string resto = falhas.substr(p, falhas.find('\n', p) - p);
        EXPECT_TRUE(Contem(resto, "PENDENTE")) << resto;
    }
    // In the progress above, no line of a failing check claims "OK!".
    for (const char* linha : {"Verificando Clientes CPF/CNPJ...OK!", "Verificando Fornecedores CPF/CNPJ...OK!"})
        EXPECT_FALSE(Contem(erros, linha)) << erros;
    for (const char* titulo :
         {"CLIENTES - CPF/CNPJ", "FORNECEDORES - CNPJ", "UNIDADE DE NEGÓCIO", "CLIENTE - I.E", "FORNECEDOR - CÓD. MUNICÍPIO",
          "PRODUTOS - NÃO CADASTRADOS", "PRODUTO - DIF. ST PIS/COFINS", "SEM CÓD. DA NATUREZA DE RECEITA",
          "PRODUTOS SEM NCM", "Configuração do SPED"})
        EXPECT_TRUE(Contem(relatorio, titulo)) << titulo;
    // The town of client 3 is in Ceps.db: repaired, not reported.
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(pasta + "/Zelta.db", {}, true));
    auto rs = db.CONSULTA_Carregar("SELECT CODIGO_CIDADE FROM TABELA_CLI WHERE CODIGO = 3", true);
    ASSERT_TRUE(rs && !rs->vazio());
    EXPECT_EQ(rs->linha(0)[0].texto().size(), 7u);
    EXPECT_FALSE(Contem(relatorio, "CLIENTE - CÓD. MUNICÍPIO"));
}

INSTANTIATE_TEST_SUITE_P(Demo, Verificar, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Suja" : "Limpa"; });

}  // namespace
}  // namespace zelta::teste
