#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/interacao.h"
#include "base/sessao.h"
#include "errors/tratamento_erro.h"

using namespace zelta;
namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zelta_log_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        definirDiretorioBase(dir.string());
        definirUi(&ui_);
        reiniciarVerificacaoTamanhoLog();
    }
    void TearDown() override {
        definirUi(nullptr);
        limparSegredos();
        fs::remove_all(dir);
    }
    std::string lerLog() {
        std::ifstream in(dir / "LOGs" / "Log_Err.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path dir;
    InteracaoRoteirizada ui_;
};

TEST_F(LogTest, RelatoMostraERegistraComCarimbo) {
    Sub_MsgErr_GravaLog(3022, "duplicado", "Module_Bloco_0.Fun_Reg0450");
    ASSERT_EQ(ui_.registros.size(), 1u);
    EXPECT_EQ(ui_.registros[0].texto, "Ocorreu o erro 3022 - duplicado!\r\n(Module_Bloco_0.Fun_Reg0450)");
    EXPECT_EQ(ui_.registros[0].icone, Icone::Erro);
    std::string log = lerLog();
    // CR LF, "yyyy/mm/dd hh:mm:ss", blank, text, CR LF
    ASSERT_GE(log.size(), 22u);
    EXPECT_EQ(log.substr(0, 2), "\r\n");
    EXPECT_EQ(log[6], '/');
    EXPECT_EQ(log[21], ' ');
    EXPECT_NE(log.find("Ocorreu o erro 3022 - duplicado! (Dravik:Module_Bloco_0.Fun_Reg0450)\r\n"), std::string::npos);
}

TEST_F(LogTest, SegredoSaiDoLogMasNaoDaMensagem) {
    registrarSegredo("vitrinel");
    Sub_MsgErr_GravaLog("falhou ao abrir Zelta.db;pwd=vitrinel e senha vitrinel", "X.Y");
    EXPECT_NE(ui_.registros[0].texto.find(";pwd=vitrinel"), std::string::npos);
    std::string log = lerLog();
    EXPECT_EQ(log.find("vitrinel"), std::string::npos);
    EXPECT_NE(log.find("falhou ao abrir Zelta.db e senha ***"), std::string::npos);
}

TEST_F(LogTest, ArquivoGrandeApagadoUmaVezPorExecucao) {
    fs::create_directories(dir / "LOGs");
    {
        std::ofstream f(dir / "LOGs" / "Log_Err.txt", std::ios::binary);
        f.seekp(80LL * 1024 * 1024 - 1);
        f.put('x');
    }
    sub_Grava_Log("Err", "primeira", true, true);
    EXPECT_LT(fs::file_size(dir / "LOGs" / "Log_Err.txt"), 1000u);
    // A second entry in the same run does not look at the size again.
    {
        std::fstream f(dir / "LOGs" / "Log_Err.txt", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(80LL * 1024 * 1024);
        f.put('y');
    }
    sub_Grava_Log("Err", "segunda", true, true);
    EXPECT_GT(fs::file_size(dir / "LOGs" / "Log_Err.txt"), 75u * 1024 * 1024);
}

TEST_F(LogTest, SemHoraNaoLevaCarimbo) {
    sub_Grava_Log("Err", "texto puro", false, false);
    EXPECT_EQ(lerLog(), "\r\ntexto puro\r\n");
}
