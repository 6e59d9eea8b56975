// Rules of the main window that need no window: themes after a login, status-bar date,
// "Sobre o Programa", the command-line login and the server connection's parts.
#include <gtest/gtest.h>

#include "app/acesso.h"
#include "app/janela_principal.h"

using namespace zelta;

TEST(Temas, EstiloAusenteEPreviaEAposLogin) {
    auto nenhum = [](const std::string&) { return false; };
    auto todos = [](const std::string&) { return true; };
    auto so2013 = [](const std::string& a) { return a == "Office2013White.qss"; };
    EXPECT_EQ(TemaInicial(todos), 2899);
    EXPECT_EQ(TemaInicial(nenhum), 2902);
    EXPECT_EQ(TemaEfetivo(2895, so2013), 2902);   // Office2010 style missing: built-in, no message
    EXPECT_EQ(TemaEfetivo(2891, todos), 2891);
    EXPECT_EQ(TemaEfetivo(2901, nenhum), 2901);   // built-in styles need no file
    EXPECT_EQ(TemaEfetivo(12345, todos), 2902);   // unknown number

    EXPECT_EQ(TemaPrevia(0), 2892);
    EXPECT_EQ(TemaPrevia(2891), 2891);

    struct Caso { int doUsuario, emUso, esperado; } casos[] = {
        {0, 2899, 0},       // login from the command line by a user without theme: it stays
        {2891, 2899, 2891},
        {2891, 2891, 0},
        {0, 0, 2899},       // nothing in use at all
    };
    for (const auto& c : casos) EXPECT_EQ(TemaAposLogin(c.doUsuario, c.emUso), c.esperado) << c.doUsuario;

    EXPECT_EQ(DadosTema(2892).r, 229);
    EXPECT_EQ(DadosTema(2890).b, 252);
}

TEST(BarraStatus, DataPorExtensoComMaiusculaEBrancoNoFim) {
    EXPECT_EQ(DataStatus(Data::de(2025, 5, 5)), "Segunda-feira, 05 de maio de 2025. ");
    EXPECT_EQ(DataStatus(Data::de(2024, 3, 9)), "Sábado, 09 de março de 2024. ");
    EXPECT_EQ(DataStatus(Data::de(2024, 12, 1)), "Domingo, 01 de dezembro de 2024. ");
    EXPECT_EQ(DicaVersao("07", 3), "Máquina: 07\r\nFilial: 03");
    EXPECT_EQ(LegendaUsuario("ANA"), "Usuário: ANA");
}

TEST(SobreOPrograma, TamanhosDeArquivo) {
    struct Caso { long long bytes; const char* texto; } casos[] = {
        {999, "999 Bytes"},
        {1000, "0 KB"},
        {2048, "2 KB"},
        {999999, "976 KB"},
        {1000000, "0,95 MB"},
        {5242880, "5,00 MB"},
        {1073741824LL * 3 / 2, "1,50 GB"},
        {1073741824LL * 2000, "2.000,00 GB"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatarTamanhoArquivo(c.bytes), c.texto) << c.bytes;
}

TEST(SobreOPrograma, BlocosPorTipoDeBase) {
    DadosPaginaSobre d;
    d.titulo = "Zelta SPED - Pis/Cofins";
    d.versao = "11.01.001";
    d.arquivoBase = "/dados/Zelta.db";
    d.tamanhoArquivo = 2048;
    d.estacao = "99";
    std::string h = HtmlSobrePrograma(d);
    EXPECT_NE(h.find("Zelta SPED - Pis/Cofins versão 11.01.001"), std::string::npos);
    EXPECT_NE(h.find("/dados/Zelta.db<br>(2 KB)"), std::string::npos);
    EXPECT_EQ(h.find("Filial"), std::string::npos);
    EXPECT_NE(h.find("<b>Máquina</b><br>99"), std::string::npos);

    d.servidor = true;
    d.servidorNome = "db.local";
    d.baseNome = "zelta";
    d.usuarioNome = "ana";
    d.usaUN = true;
    d.minhaUN = 3;
    h = HtmlSobrePrograma(d);
    EXPECT_NE(h.find("Base de Dados (PostgreSQL)"), std::string::npos);
    EXPECT_NE(h.find("Servidor: db.local<br>Base de Dados: zelta<br>Usuário: ana"), std::string::npos);
    EXPECT_NE(h.find("<b>Filial</b><br>03"), std::string::npos);
}

TEST(SobreOPrograma, PartesDaConexaoSemSenha) {
    struct Caso { const char* conexao; const char* servidor; const char* base; const char* usuario; } casos[] = {
        {"postgresql://ana:segredo@db.local:5432/zelta?sslmode=disable", "db.local:5432", "zelta", "ana"},
        {"postgresql://db.local/zelta", "db.local", "zelta", ""},
        {"host=10.0.0.1 dbname=zelta user=ana password=segredo", "10.0.0.1", "zelta", "ana"},
    };
    for (const auto& c : casos) {
        PartesConexao p = LerPartesConexao(c.conexao);
        EXPECT_EQ(p.servidor, c.servidor) << c.conexao;
        EXPECT_EQ(p.base, c.base) << c.conexao;
        EXPECT_EQ(p.usuario, c.usuario) << c.conexao;
    }
}

TEST(Login, LinhaDeComando) {
    auto l = LerLoginLinhaComando("-x LOGIN:USUARIO=12;SENHA= Pão-  ");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->codigo, 12);
    EXPECT_EQ(l->senha, "Pão-");
    l = LerLoginLinhaComando("login:usuario=3;senha=abc");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->codigo, 3);
    EXPECT_EQ(l->senha, "abc");
    EXPECT_FALSE(LerLoginLinhaComando("USUARIO=3;SENHA=abc"));
    EXPECT_TRUE(PedeBiometria("x biometria"));
    EXPECT_FALSE(PedeBiometria("LOGIN:USUARIO=1;SENHA=2"));
}

TEST(Login, SenhaMestreDoDiaMudaComADataENaoPassaDeSeteDigitos) {
    const std::string a = SenhaMestreDoDia(Data::de(2025, 5, 5));
    EXPECT_LE(a.size(), 7u);
    EXPECT_NE(a, SenhaMestreDoDia(Data::de(2025, 5, 6)));
}
