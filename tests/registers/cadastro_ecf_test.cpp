// The printer register: filled from the closings on first use, the locks of a stored
// printer, the checks of a save in their order, and the delete that keeps printers in use.
#include "fixture_registros.h"

#include "registers/cadastro_ecf.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

Ecf completa(const std::string& serie = "BE091010100011223344") {
    Ecf e;
    e.numEcf = "3";
    e.numSerie = serie;
    e.marca = "BEMATECH";
    e.modelo = "MP-4000 TH FI";
    e.numLoja = "1";
    e.versao = "01.00.01";
    e.cooReinicio = "2";
    return e;
}

}  // namespace

TEST(TravasEcf, SoCamposVaziosESerialBematechCurto) {
    struct Caso {
        const char* marca;
        std::string serie;
        bool serieLiberada;
    } casos[] = {
        {"BEMATECH", std::string(19, '1'), true},
        {"bematech", std::string(19, '1'), true},
        {"BEMATECH", std::string(20, '1'), false},
        {"DARUMA", std::string(19, '1'), false},
        {"", std::string(19, '1'), false},
    };
    for (const Caso& c : casos) {
        Ecf e = completa(c.serie);
        e.marca = c.marca;
        EXPECT_EQ(TravasDoRegistro(e).numSerie, c.serieLiberada) << c.marca << " " << c.serie.size();
    }
    Ecf e = completa();
    e.modelo.clear();
    e.versao.clear();
    TravasEcf t = TravasDoRegistro(e);
    EXPECT_FALSE(t.marca);
    EXPECT_TRUE(t.modelo);
    EXPECT_FALSE(t.numLoja);
    EXPECT_TRUE(t.versao);
    EXPECT_TRUE(t.cooReinicio);
}

class CadastroEcf : public RegistrosTeste {};

TEST_P(CadastroEcf, RegistroVazioPreenchidoDasReducoesAoAbrir) {
    reducao("SERIE-B", 5, "1000");
    reducao("SERIE-A", 5, "2000");
    reducao("SERIE-A", 6, "2100");
    std::vector<Ecf> lista;
    ASSERT_TRUE(CarregarEcfs(db(), lista));
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].numSerie, "SERIE-A");
    EXPECT_EQ(lista[1].numSerie, "SERIE-B");
    EXPECT_EQ(lista[0].marca, "BEMATECH");
    // Once the register holds a printer it is not filled again.
    reducao("SERIE-C", 7, "10");
    ASSERT_TRUE(CarregarEcfs(db(), lista));
    EXPECT_EQ(lista.size(), 2u);
}

TEST_P(CadastroEcf, ValidacaoNaOrdemComSuasMensagens) {
    impressora("JA-CADASTRADA");
    struct Caso {
        const char* nome;
        void (*mudar)(Ecf&);
        CampoEcf campo;
        const char* mensagem;
    } casos[] = {
        {"sem número", [](Ecf& e) { e.numEcf = ""; e.numSerie = ""; }, CampoEcf::NumEcf,
         "Defina um valor válido para o número de ECF!"},
        {"número 0", [](Ecf& e) { e.numEcf = "0"; }, CampoEcf::NumEcf, "Defina um valor válido para o número de ECF!"},
        {"sem série", [](Ecf& e) { e.numSerie = " "; e.marca = ""; }, CampoEcf::NumSerie,
         "O Nº de série deve ser definido!"},
        {"série repetida", [](Ecf& e) { e.numSerie = "JA-CADASTRADA"; e.marca = ""; }, CampoEcf::NumSerie,
         "Este número de série já está cadastrado!"},
        {"sem marca", [](Ecf& e) { e.marca = ""; e.modelo = ""; }, CampoEcf::Marca, "A marca da ECF deve ser definida!"},
        {"sem modelo", [](Ecf& e) { e.modelo = ""; }, CampoEcf::Modelo, "O modelo de ECF deve ser definido!"},
        {"sem loja", [](Ecf& e) { e.numLoja = ""; }, CampoEcf::NumLoja, "O nº da loja deve ser definido!"},
        {"sem versão", [](Ecf& e) { e.versao = ""; }, CampoEcf::Versao, "A versão da ECF deve ser definido!"},
        {"reinício 0", [](Ecf& e) { e.cooReinicio = "0"; }, CampoEcf::COOReinicio,
         "O contador de Reinicio tem que ser maior que zero!"},
    };
    for (const Caso& c : casos) {
        ui().registros.clear();
        Ecf e = completa();
        c.mudar(e);
        CampoEcf campo = CampoEcf::Nenhum;
        EXPECT_FALSE(GravarEcf(db(), e, true, &campo)) << c.nome;
        EXPECT_EQ(campo, c.campo) << c.nome;
        ASSERT_EQ(ui().registros.size(), 1u) << c.nome;
        EXPECT_EQ(ui().registros[0].texto, c.mensagem) << c.nome;
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_SPED_ECF"), 1);
}

TEST_P(CadastroEcf, IncluiEAlteraComValoresLigados) {
    Ecf e = completa("O'BRIEN-01");
    ASSERT_TRUE(GravarEcf(db(), e, true));
    EXPECT_GT(e.codigo, 0);
    EXPECT_EQ(amb->valor("SELECT NUMSERIE FROM TABELA_SPED_ECF"), "O'BRIEN-01");
    EXPECT_EQ(amb->valor("SELECT COOREINICIO FROM TABELA_SPED_ECF"), "2");
    // The same serial is refused as a new printer but saves as the printer it is.
    Ecf outra = completa("O'BRIEN-01");
    EXPECT_FALSE(GravarEcf(db(), outra, true));
    e.cooReinicio = "5";
    ASSERT_TRUE(GravarEcf(db(), e, false));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_SPED_ECF"), 1);
    EXPECT_EQ(amb->valor("SELECT COOREINICIO FROM TABELA_SPED_ECF"), "5");
}

TEST_P(CadastroEcf, ImpressoraComReducoesNaoEApagada) {
    impressora("COM-REDUCAO");
    impressora("SEM-REDUCAO");
    reducao("COM-REDUCAO", 5, "10");
    std::vector<Ecf> lista;
    ASSERT_TRUE(CarregarEcfs(db(), lista));
    ASSERT_EQ(lista.size(), 2u);

    ui().respostas = {Resposta::Sim};
    EXPECT_FALSE(DeletarEcf(db(), lista[0]));
    EXPECT_TRUE(ui().contem("Este registro não pode ser apagado pois existem vinculações a ele."));
    ui().respostas = {Resposta::Nao};
    EXPECT_FALSE(DeletarEcf(db(), lista[1]));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_SPED_ECF"), 2);
    ui().respostas = {Resposta::Sim};
    EXPECT_TRUE(DeletarEcf(db(), lista[1]));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_SPED_ECF"), 1);

    // A serial registered twice: one of the two may go.
    impressora("COM-REDUCAO");
    ASSERT_TRUE(CarregarEcfs(db(), lista));
    ui().respostas = {Resposta::Sim};
    EXPECT_TRUE(DeletarEcf(db(), lista[1]));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_SPED_ECF WHERE NUMSERIE = 'COM-REDUCAO'"), 1);
}

ZELTA_MOTORES(CadastroEcf);
