// The generation run validates the file it has just written: a file the validator refuses
// ends the run without the success message, with the file kept under the error name; a file
// with warnings only is generated, its warnings listed in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "efd/validacao_geracao.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void gravarArquivo(const std::string& caminho, const std::string& bytes) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Spoils the file between "closed" and "validated", and always unhooks itself.
struct Estragar {
    explicit Estragar(std::function<void(std::string&)> troca) {
        ganchosGeracao().arquivoFechado = [troca](const std::string& caminho) {
            std::string bytes = lerArquivo(caminho);
            troca(bytes);
            gravarArquivo(caminho, bytes);
        };
    }
    ~Estragar() { ganchosGeracao().arquivoFechado = nullptr; }
};

class GeracaoValidada : public GeracaoTeste {
protected:
    void empresaSimples() {
        dados()
            .unidade({})
            .contabilista({})
            .tipoNota({.codigo = 1})
            .cliente({.codigo = 7, .nome = "CLIENTE SETE", .cnpj = "11444777000161"})
            .produto({.codigo = "1", .descricao = "PRODUTO UM"})
            .nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .cliente = 7, .itens = {{.codigo = "1"}}});
    }
    const std::string nomeNormal = "SPED PC - Março.2024 - Saídas.txt";
    const std::string nomeComErros = "SPED PC - Março.2024 - Saídas - COM ERROS.txt";
};

TEST_P(GeracaoValidada, ArquivoSemErroEGeradoComOResumoNoLog) {
    empresaSimples();
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_EQ(r.caminho, Pasta_Saida_SPED() + nomeNormal);
    const std::string& log = execucao().log;
    EXPECT_NE(log.find(" Validando o arquivo...OK!\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" Validação: "), std::string::npos) << log;
    EXPECT_NE(log.find(" Arquivo Gerado com Sucesso!"), std::string::npos);
}

TEST_P(GeracaoValidada, ErroDeValidacaoTerminaSemSucessoEGuardaOArquivoComErros) {
    empresaSimples();
    // Block 0 says it has no data: the validator refuses it.
    Estragar e([](std::string& b) { b.replace(b.find("|0001|0|"), 8, "|0001|1|"); });
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());

    EXPECT_EQ(r.resultado, ResultadoGeracao::ComErros) << execucao().log;
    EXPECT_EQ(r.caminho, Pasta_Saida_SPED() + nomeComErros);
    EXPECT_TRUE(fs::exists(r.caminho));
    EXPECT_FALSE(fs::exists(Pasta_Saida_SPED() + nomeNormal));
    EXPECT_NE(lerArquivo(r.caminho).find("|0001|1|"), std::string::npos);

    const std::string& log = execucao().log;
    EXPECT_EQ(log.find("Arquivo Gerado com Sucesso"), std::string::npos) << log;
    EXPECT_FALSE(ui.contem("Arquivo gerado com sucesso!"));
    EXPECT_TRUE(ui.contem("O arquivo gerado tem erros"));
    EXPECT_NE(log.find("   Linha 2 0001: IND_MOV 1 (sem dados) num bloco com "), std::string::npos) << log;
    EXPECT_NE(log.find(" Validação: "), std::string::npos);
    EXPECT_NE(log.find(" 1 erro,"), std::string::npos) << log;
}

TEST_P(GeracaoValidada, AvisosSaoListadosEAGeracaoSegue) {
    empresaSimples();
    // The customer given the establishment's own CNPJ: doubtful, not refused.
    Estragar e([](std::string& b) {
        // The n-th value of the line of `reg` (1 = the first after REG): its offset in b.
        auto campo = [&b](const std::string& reg, int n) {
            size_t p = b.find("\n|" + reg + "|") + 1;
            for (int i = 0; i < n; ++i) p = b.find('|', p + 1);
            return p + 1;
        };
        const std::string cnpjEstabelecimento = b.substr(campo("0140", 3), 14);
        b.replace(campo("0150", 4), 14, cnpjEstabelecimento);
    });
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());

    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_EQ(r.caminho, Pasta_Saida_SPED() + nomeNormal);
    const std::string& log = execucao().log;
    EXPECT_NE(log.find("0150: aviso: COD_PART "), std::string::npos) << log;
    EXPECT_NE(log.find(" 0 erros, "), std::string::npos) << log;
    EXPECT_NE(log.find(" Arquivo Gerado com Sucesso!"), std::string::npos);
    EXPECT_TRUE(ui.contem("Arquivo gerado com sucesso!"));
}

TEST(NomeComErros, AntesDaExtensao) {
    EXPECT_EQ(Nome_Arquivo_Com_Erros("/a/b/SPED PC - Novembro.2026.txt"), "/a/b/SPED PC - Novembro.2026 - COM ERROS.txt");
    EXPECT_EQ(Nome_Arquivo_Com_Erros("/a/SPED PC - 01032024 - 31032024.txt"),
              "/a/SPED PC - 01032024 - 31032024 - COM ERROS.txt");
}

ZELTA_MOTORES(GeracaoValidada);

}  // namespace
