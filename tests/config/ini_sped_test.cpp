/*
 * Tests configINIsped, which reads the SPED_FISCAL section of the INI file named by ZELTA_INI when
 * built and on Ler. Also tests SalvarSPED and GravarConfiguracaoSPED, which write that section
 * back. Each test points ZELTA_INI at a per-test folder that does not exist at first, writes raw
 * file contents with gravar, and installs a scripted interaction to inspect messages. Cases cover
 * defaults with no section, boolean parsing, keys whose default follows another key, unparsable
 * values, and a save that keeps unrelated keys and sections.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/interacao.h"
#include "config/class_ini.h"
#include "config/config_ini_sped.h"

using namespace zelta;
namespace fs = std::filesystem;

namespace {

class IniSpedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keep parallel runs and tests apart; removing first clears
        // leftovers from an earlier run.
        dir = fs::temp_directory_path() / ("zelta_sped_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // The folder does not exist yet: the settings object makes it.
        setenv("ZELTA_INI", (dir / "cfg" / "zelta.ini").c_str(), 1);
        arquivo = (dir / "cfg" / "zelta.ini").string();
        // Messages go to ui_; TearDown clears the pointer before ui_ is destroyed.
        definirUi(&ui_);
    }
    void TearDown() override {
        definirUi(nullptr);
        unsetenv("ZELTA_INI");
        fs::remove_all(dir);
    }
    void gravar(const std::string& conteudo) {
        fs::create_directories(dir / "cfg");
        // Binary mode writes "\n" as given, with no line-ending translation.
        std::ofstream(arquivo, std::ios::binary) << conteudo;
    }
    fs::path dir;
    std::string arquivo;
    InteracaoRoteirizada ui_;
};

}  // namespace

TEST_F(IniSpedTest, SemSecaoTodosOsPadroesEAPastaSoNaGravacao) {
    configINIsped c;
    // Reading creates nothing: a mistyped location must leave no folders behind.
    EXPECT_FALSE(fs::exists(dir / "cfg"));
    EXPECT_FALSE(c.SPED_NfVenda || c.SPED_NfCompra || c.SPED_NfEntrada || c.SPED_NfVendaNaoECF || c.SPED_NfCupom);
    EXPECT_FALSE(c.SPED_ValorBruto || c.SPED_Entradas_ValorCadastro || c.SPED_NFeC170 || c.SPED_CFe_CPF);
    // Among the numeric keys checked, IndTipAtvPrepod defaults to 1 and IndTipoAtvEspecial to 0,
    // the rest to -1.
    EXPECT_EQ(c.SPED_Contab, -1);
    EXPECT_EQ(c.SPED_IndNatPJ, -1);
    EXPECT_EQ(c.SPED_IndTipAtvPrepod, 1);
    EXPECT_EQ(c.SPED_Perfil, -1);
    EXPECT_EQ(c.SPED_IndTipoAtvEspecial, 0);
    EXPECT_EQ(c.SPED_MotivoInventario, -1);
    EXPECT_EQ(c.SPED_ContaContabilEstoque, "");

    // The screen's save refuses until a document kind is chosen.
    OpcoesGeracao run;
    run.NfVenda = true;
    OpcoesConfiguracaoSPED nenhuma;
    nenhuma.valorBruto = true;
    // Only the gross-value flag is set, with no document kind, so the save is refused with one
    // informational message and no file written.
    EXPECT_FALSE(GravarConfiguracaoSPED(c, nenhuma, &run));
    ASSERT_EQ(ui_.registros.size(), 1u);
    EXPECT_EQ(ui_.registros[0].texto, "É necessário ter uma opção selecionada!");
    EXPECT_EQ(ui_.registros[0].icone, Icone::Informacao);
    EXPECT_FALSE(fs::exists(arquivo));
    EXPECT_TRUE(run.NfVenda);   // the run's options are left alone

    OpcoesConfiguracaoSPED cupom;
    cupom.nfCupom = true;
    cupom.valorBruto = true;
    cupom.entradasValorCadastro = true;
    // With nfCupom chosen the save succeeds and creates the folder; run gets the kinds and gross
    // value with NfVenda cleared, while the INI also keeps entradasValorCadastro, as relido shows.
    EXPECT_TRUE(GravarConfiguracaoSPED(c, cupom, &run));
    EXPECT_TRUE(fs::is_directory(dir / "cfg"));
    EXPECT_TRUE(run.NfCupom && run.ValorBruto);
    EXPECT_FALSE(run.NfVenda);
    EXPECT_FALSE(run.Entradas_ValorCadastro);   // the screen copies only the kinds and the gross value
    configINIsped relido;
    EXPECT_TRUE(relido.SPED_NfCupom && relido.SPED_ValorBruto && relido.SPED_Entradas_ValorCadastro);
    EXPECT_FALSE(relido.SPED_NfVenda);
}

TEST_F(IniSpedTest, LeituraDosBooleanos) {
    struct Caso { const char* valor; bool esperado; };
    const Caso casos[] = {
        {"False", false}, {"F", false}, {"Falso", false}, {"0", true}, {"True", true},
        {"false", true},   // only an upper-case "F" reads false
        {"Sim", true},
    };
    // Each case rewrites the file and reads with a new object; the false cases all start with
    // upper-case F, while "0", "false" and "Sim" read true.
    for (const Caso& c : casos) {
        gravar(std::string("[SPED_FISCAL]\nNfVenda=") + c.valor + "\n");
        EXPECT_EQ(configINIsped().SPED_NfVenda, c.esperado) << c.valor;
    }
}

TEST_F(IniSpedTest, CompraPelaDataDeEntradaEEntradaSeguindoACompra) {
    // NfCompra_DtEntrada=True makes NfCompra true despite NfCompra=False, and the absent NfEntrada
    // then takes NfCompra's value.
    gravar("[SPED_FISCAL]\nNfCompra=False\nNfCompra_DtEntrada=True\n");
    configINIsped c;
    EXPECT_TRUE(c.SPED_NfCompra);
    EXPECT_TRUE(c.SPED_NfEntrada);   // missing: follows NfCompra

    // An explicit NfEntrada=False wins over NfCompra, while the absent CFe_CPF follows NFeC170.
    gravar("[SPED_FISCAL]\nNfCompra=True\nNfEntrada=False\nNFeC170=True\n");
    configINIsped d;
    EXPECT_TRUE(d.SPED_NfCompra);
    EXPECT_FALSE(d.SPED_NfEntrada);
    EXPECT_TRUE(d.SPED_CFe_CPF);     // missing: follows NFeC170
}

TEST_F(IniSpedTest, ValorInconversivelMantemOAnterior) {
    gravar("[SPED_FISCAL]\nContabilista=12\nNfVenda=True\n");
    configINIsped c;
    ASSERT_EQ(c.SPED_Contab, 12);
    // The same object rereads: "12x" fails to convert so Contab keeps 12, an empty NfVenda keeps
    // true, and an empty IndNatPJ keeps its -1 default.
    gravar("[SPED_FISCAL]\nContabilista=12x\nNfVenda=\nIndNatPJ=\n");
    c.Ler();
    EXPECT_EQ(c.SPED_Contab, 12);
    EXPECT_TRUE(c.SPED_NfVenda);
    EXPECT_EQ(c.SPED_IndNatPJ, -1);
}

TEST_F(IniSpedTest, SalvarEReler) {
    // The Operação section and the foreign key must survive the save, and NfCompra_DtEntrada must
    // stay False.
    gravar("[Operação]\nUsuario=0000000003\n[SPED_FISCAL]\nNfCompra_DtEntrada=False\nChaveDeOutroPrograma=x\n");
    configINIsped c;
    c.SPED_Contab = 12;
    c.SPED_IndNatPJ = 0;
    c.SPED_IndTipAtvPrepod = 9;
    c.SPED_MotivoInventario = 3;
    c.SPED_NfVenda = true;
    c.SPED_NfEntrada = true;
    c.SPED_GTIN_CCG = true;
    // 120 characters are saved but 99 come back.
    c.SPED_ContaContabilEstoque = std::string(120, 'c');
    ASSERT_TRUE(c.SalvarSPED());

    configINIsped r;
    EXPECT_EQ(r.SPED_Contab, 12);
    EXPECT_EQ(r.SPED_IndNatPJ, 0);
    EXPECT_EQ(r.SPED_IndTipAtvPrepod, 9);
    EXPECT_EQ(r.SPED_MotivoInventario, 3);
    EXPECT_TRUE(r.SPED_NfVenda && r.SPED_NfEntrada && r.SPED_GTIN_CCG);
    EXPECT_FALSE(r.SPED_NfCompra);
    EXPECT_EQ(r.SPED_ContaContabilEstoque, std::string(99, 'c'));
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "Contabilista", ""), "12");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfVenda", ""), "True");
    // Nao_ST was never set, yet the save writes it as False.
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "Nao_ST", ""), "False");
    // The rest of the file stays.
    EXPECT_EQ(ClassINI::GetString("Operação", "Usuario", ""), "0000000003");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "ChaveDeOutroPrograma", ""), "x");
    EXPECT_EQ(ClassINI::GetString("SPED_FISCAL", "NfCompra_DtEntrada", ""), "False");
}
