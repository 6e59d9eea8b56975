// `dravik-cli validar ARQUIVO`: the findings and the summary on standard output; exit 0 with
// no error (warnings allowed), 1 with errors, 2 when the file cannot be read.
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "arquivo_exemplo.h"
#include "support/comando_teste.h"

using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

// Each test writes one file into a temporary folder for this process, runs the real command-line
// binary on it, and checks both the exit code and the exact standard output.
class CliValidar : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps two test processes running at once from sharing
        // or deleting each other's files.
        pasta_ = fs::temp_directory_path() / ("zelta_validar_" + std::to_string(getpid()));
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }

    // The lines are joined with CR LF and written in binary mode, so no newline translation
    // changes the bytes the validator reads.
    std::string gravar(const std::vector<std::string>& linhas) {
        const std::string caminho = (pasta_ / "SPED PC - Novembro.2026.txt").string();
        std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
        f << JuntarLinhasCrLf(linhas);
        return caminho;
    }
    static SaidaComando validar(const std::string& caminho) {
        // The path is wrapped in single quotes because the file names used here contain spaces.
        return ExecutarComando(std::string(ZELTA_CLI) + " validar '" + caminho + "'", false);
    }

    fs::path pasta_;
};

TEST_F(CliValidar, ArquivoValidoSaiComZero) {
    const SaidaComando s = validar(gravar(LinhasArquivoExemplo()));
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.texto, "Validação: 98 linhas, 0 erros, 0 avisos.\n");
}

// Index 64 is the file's 65th line, which is the line the finding reports; the 9900 count of C170
// drops from 3 to 2.
TEST_F(CliValidar, ErroSaiComUmEListaAchadoEResumo) {
    auto linhas = LinhasArquivoExemplo();
    linhas[64] = "|9900|C170|2|";
    const SaidaComando s = validar(gravar(linhas));
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.texto,
              "Linha 65 9900: QTD_REG_BLC de C170 2 diferente das 3 linhas C170 do arquivo\n"
              "Validação: 98 linhas, 1 erro, 0 avisos.\n");
}

TEST_F(CliValidar, SoAvisosSaiComZero) {
    auto linhas = LinhasArquivoExemplo();
    // Swapping the participant code of the document leaves FOR1 unreferenced, which yields only a
    // warning, and a warning alone still exits with 0.
    linhas[19].replace(linhas[19].find("|FOR1|"), 6, "|CLI1|");
    const SaidaComando s = validar(gravar(linhas));
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.texto,
              "Linha 7 0150: aviso: COD_PART FOR1 não usado por nenhum registro do estabelecimento 12345678000195\n"
              "Validação: 98 linhas, 0 erros, 1 aviso.\n");
}

TEST_F(CliValidar, ArquivoIlegivelSaiComDois) {
    // The file is never created, so reading fails; the command must exit with 2 and name the path
    // in its message.
    const std::string caminho = (pasta_ / "nao existe.txt").string();
    const SaidaComando s = validar(caminho);
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.texto, "Validação: não foi possível ler o arquivo " + caminho + ".\n");
}

}  // namespace
