#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/interacao.h"
#include "config/class_ini.h"
#include "config/config_ini.h"

using namespace zelta;
namespace fs = std::filesystem;

namespace {

std::string lerArquivo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void gravarArquivo(const fs::path& p, const std::string& conteudo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

// Every test gets its own folder, named by $ZELTA_INI.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zelta_ini_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        setenv("ZELTA_INI", (dir.string() + "/").c_str(), 1);
        arquivo = (dir / "zelta.ini").string();
        definirUi(&ui_);
    }
    void TearDown() override {
        definirUi(nullptr);
        unsetenv("ZELTA_INI");
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string arquivo;
    InteracaoRoteirizada ui_;
};

}  // namespace

TEST_F(IniTest, SecoesEChavesSemDistinguirCaixaEValoresSemBrancosNemAspas) {
    gravarArquivo(arquivo,
                  "[Operação]\n"
                  "  Usuario =  0000000042  \n"
                  "[nfe]\n"
                  "UTILIZADA=\"SIM\"\n"
                  "Vazia=\n");
    EXPECT_EQ(ClassINI::GetLong("OPERAÇÃO", "usuario", -1, 11), 42);
    EXPECT_EQ(ClassINI::GetString("NFe", "Utilizada", "NAO"), "SIM");
    EXPECT_EQ(ClassINI::GetString("NFe", "Vazia", "padrão"), "");         // present but empty
    EXPECT_EQ(ClassINI::GetString("NFe", "Ausente", "padrão"), "padrão");
    EXPECT_EQ(ClassINI::GetString("Outra", "Utilizada", "padrão"), "padrão");
    EXPECT_TRUE(ClassINI::ExisteChave("nfe", "vazia"));
    EXPECT_FALSE(ClassINI::ExisteChave("nfe", "ausente"));
}

TEST_F(IniTest, LinhaCorrompidaEhIgnoradaSemPerderAsOutras) {
    gravarArquivo(arquivo,
                  "[SPED_FISCAL]\n"
                  "NfVenda=True\n"
                  "isto não é uma chave\n"
                  "[sem fechamento\n"
                  "=valor sem chave\n"
                  "NfCupom=False\n");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfVenda", ""), "True");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfCupom", ""), "False");
    ASSERT_TRUE(ClassINI::WriteString("SPED_FISCAL", "NfCupom", "True"));
    EXPECT_EQ(lerArquivo(arquivo),
              "[SPED_FISCAL]\n"
              "NfVenda=True\n"
              "isto não é uma chave\n"
              "[sem fechamento\n"
              "=valor sem chave\n"
              "NfCupom=True\n");
}

TEST_F(IniTest, ValorGravadoSemCrLfNaoCriaSecaoNemChave) {
    ASSERT_TRUE(ClassINI::WriteString("A", "Chave", "x\r\n[B]\r\nY=1"));
    EXPECT_EQ(ClassINI::GetString("A", "Chave", ""), "x[B]Y=1");
    EXPECT_EQ(ClassINI::GetString("B", "Y", "ausente"), "ausente");
    EXPECT_EQ(lerArquivo(arquivo), "[A]\nChave=x[B]Y=1\n");
}

TEST_F(IniTest, GravarMantemTodoOResto) {
    const std::string original =
        "; comentário do sistema\r\n"
        "[Operação]\r\n"
        "Usuario=0000000001\r\n"
        "Outra = mantida \r\n"
        "\r\n"
        "[NFe]\r\n"
        "; outro comentário\r\n"
        "Utilizada=SIM\r\n"
        "\r\n"
        "[Nota Fiscal]\r\n"
        "Serie=1\r\n";
    gravarArquivo(arquivo, original);

    // Existing key, other spelling: its line changes and keeps the file's own spelling.
    ASSERT_TRUE(ClassINI::WriteString("OPERAÇÃO", "USUARIO", "0000000007"));
    // New key in an existing section: after its last line, above the blank separator.
    ASSERT_TRUE(ClassINI::WriteString("nfe", "Modelo", "55"));
    // New section: at the end.
    ASSERT_TRUE(ClassINI::WriteString("SPED_FISCAL", "NfVenda", "True"));

    EXPECT_EQ(lerArquivo(arquivo),
              "; comentário do sistema\r\n"
              "[Operação]\r\n"
              "Usuario=0000000007\r\n"
              "Outra = mantida \r\n"
              "\r\n"
              "[NFe]\r\n"
              "; outro comentário\r\n"
              "Utilizada=SIM\r\n"
              "Modelo=55\r\n"
              "\r\n"
              "[Nota Fiscal]\r\n"
              "Serie=1\r\n"
              "\r\n"
              "[SPED_FISCAL]\r\n"
              "NfVenda=True\r\n");
}

TEST_F(IniTest, TamanhoLimitaOsCaracteres) {
    ClassINI::WriteString("S", "Conta", "ação123456789");
    EXPECT_EQ(ClassINI::GetString("S", "Conta", "", 5), "ação");      // 4 characters, not bytes
    EXPECT_EQ(ClassINI::GetString("S", "Ausente", "padrão", 3), "pa");
    EXPECT_EQ(ClassINI::GetLong("S", "Conta", -1, 1), -1);             // nothing fits: empty text
}

TEST_F(IniTest, NumerosInteirosELongos) {
    gravarArquivo(arquivo, "[N]\nA=12abc\nB=abc\nC=\nD=-7\nE= 0000000042\n");
    struct Caso { const char* chave; int esperadoInt; long esperadoLong; };
    const Caso casos[] = {
        {"A", 12, 12}, {"B", 0, 0}, {"C", 99, 99}, {"D", -7, -7}, {"E", 42, 42}, {"Ausente", 99, 99},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ClassINI::GetInt("N", c.chave, 99), c.esperadoInt) << c.chave;
        EXPECT_EQ(ClassINI::GetLong("N", c.chave, 99, 11), c.esperadoLong) << c.chave;
    }
}

TEST_F(IniTest, ArquivoDoWindowsEmWindows1252) {
    gravarArquivo(arquivo, "[Opera\xE7\xE3o]\r\nUsuario=0000000005\r\nNome=Jo\xE3o\r\n");
    EXPECT_EQ(ClassINI::GetLong("Operação", "Usuario", -1, 11), 5);
    EXPECT_EQ(ClassINI::GetString("Operação", "Nome", ""), "João");
}

TEST_F(IniTest, LocalDoArquivo) {
    // A folder (trailing "/") and any spelling of the name.
    EXPECT_EQ(ClassINI::GetIniFileName("Zelta.ini"), arquivo);
    gravarArquivo(dir / "ZELTA.INI", "[X]\nY=1\n");
    EXPECT_EQ(ClassINI::GetIniFileName("zelta.ini"), (dir / "ZELTA.INI").string());
    EXPECT_EQ(ClassINI::GetString("X", "Y", ""), "1");

    // An existing folder without "/".
    setenv("ZELTA_INI", dir.c_str(), 1);
    EXPECT_EQ(ClassINI::GetIniFileName(), (dir / "ZELTA.INI").string());

    // A file path.
    const std::string proprio = (dir / "outro" / "meu.ini").string();
    setenv("ZELTA_INI", proprio.c_str(), 1);
    EXPECT_EQ(ClassINI::GetIniFileName(), proprio);
    ASSERT_TRUE(ClassINI::WriteString("X", "Y", "2"));   // creates the folder
    EXPECT_TRUE(fs::exists(proprio));

    // No variable: XDG, then ~/.config.
    unsetenv("ZELTA_INI");
    const char* xdgAntes = std::getenv("XDG_CONFIG_HOME");
    std::string xdgGuardado = xdgAntes ? xdgAntes : "";
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(ClassINI::GetIniFileName(), (dir / "xdg" / "zelta" / "zelta.ini").string());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ClassINI::GetIniFileName(), std::string(std::getenv("HOME")) + "/.config/zelta/zelta.ini");
    if (xdgAntes) setenv("XDG_CONFIG_HOME", xdgGuardado.c_str(), 1);
}

TEST_F(IniTest, ConfigIniLeUltimoUsuarioNFeEInstalacao) {
    gravarArquivo(arquivo, "[NFe]\nUtilizada=SIM\n[Instalacao]\nCodigo=LJ7\nCliente=C1\n");
    configINI c;
    EXPECT_TRUE(c.NFE_Utilizada);
    EXPECT_EQ(c.CodigoInstalacao, "LJ7");
    EXPECT_EQ(c.CodigoCliente, "C1");
    EXPECT_EQ(c.NumeroEstacao, "99");
    EXPECT_EQ(c.UltimoUsuario(), -1);
    ASSERT_TRUE(c.SalvarUltimoUsuario(42));
    EXPECT_EQ(ClassINI::GetString("Operação", "Usuario", ""), "0000000042");
    EXPECT_EQ(c.UltimoUsuario(), 42);
    EXPECT_TRUE(ui_.registros.empty());

    gravarArquivo(arquivo, "[NFe]\nUtilizada=NAO\n[Instalacao]\nEstacao=03\n");
    configINI d;
    EXPECT_FALSE(d.NFE_Utilizada);
    EXPECT_EQ(d.NumeroEstacao, "03");
    fs::remove(arquivo);
    EXPECT_FALSE(configINI().NFE_Utilizada);   // default "NAO"
}

TEST_F(IniTest, ListasDeInstalacao) {
    const char* homeAntes = std::getenv("HOME");
    std::string home = homeAntes ? homeAntes : "";
    setenv("HOME", (dir / "casa").c_str(), 1);

    gravarArquivo(arquivo, "[Instalacao]\nCodigo=LJ7\nListaPastaPerfil=AB1; lj7\nListaAvisoArquivo=LJ7\n");
    configINI c;
    const std::string perfil = (dir / "casa" / "Temp" / "zelta.ini").string();
    EXPECT_EQ(c.arquivo(), perfil);
    EXPECT_TRUE(fs::is_directory(dir / "casa" / "Temp"));
    ASSERT_EQ(ui_.registros.size(), 1u);
    EXPECT_EQ(ui_.registros[0].texto, "Arquivo " + perfil + " não foi encontrado!");
    EXPECT_EQ(ui_.registros[0].icone, Icone::Erro);
    c.SalvarUltimoUsuario(3);
    EXPECT_EQ(ClassINI::GetLong("Operação", "Usuario", -1, 11, perfil), 3);
    EXPECT_EQ(ClassINI::GetLong("Operação", "Usuario", -1, 11), -1);   // the standard file is untouched

    // Not in the lists: the standard file and no message.
    ui_.registros.clear();
    gravarArquivo(arquivo, "[Instalacao]\nCodigo=LJ8\nListaPastaPerfil=LJ7\nListaAvisoArquivo=LJ7\n");
    configINI d;
    EXPECT_EQ(d.arquivo(), arquivo);
    EXPECT_TRUE(ui_.registros.empty());

    setenv("HOME", home.c_str(), 1);
}
