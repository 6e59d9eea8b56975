#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/biblioteca_sistema.h"
#include "base/currency.h"
#include "base/data.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"

using namespace zelta;

TEST(Currency, AnalisaFormatosDeEntrada) {
    struct Caso { const char* texto; long long bruto; };
    const Caso casos[] = {
        {"1.234,56", 12345600}, {"1234,56", 12345600}, {"12.5", 125000}, {"-3", -30000},
        {" 7,25 ", 72500}, {"0,00005", 1}, {"0,00004", 0}, {"1.234.567", 12345670000},
        {"-0,5", -5000}, {"+2", 20000}, {"999999999999,9999", 9999999999999999},
    };
    for (const auto& c : casos) {
        auto v = Currency::analisar(c.texto);
        ASSERT_TRUE(v) << c.texto;
        EXPECT_EQ(v->bruto(), c.bruto) << c.texto;
    }
    for (const char* ruim : {"", "abc", "1,2,3", "1,2.3", "-", "12a"}) EXPECT_FALSE(Currency::analisar(ruim)) << ruim;
}

TEST(Currency, ArredondamentosEOperacoes) {
    struct Caso { const char* v; const char* longe; const char* par; };
    const Caso casos[] = {
        {"1,005", "1,01", "1,00"}, {"1,015", "1,02", "1,02"}, {"1,025", "1,03", "1,02"},
        {"-1,005", "-1,01", "-1,00"}, {"2,675", "2,68", "2,68"}, {"1,0049", "1,00", "1,00"},
    };
    for (const auto& c : casos) {
        Currency v = Currency::deTexto(c.v);
        EXPECT_EQ(Fmt_Decimal(v.arredondar(2), 2), c.longe) << c.v;
        EXPECT_EQ(Fmt_Decimal(v.arredondarPar(2), 2), c.par) << c.v;
    }
    // 105,00 at 1,65% is 1,7325: two decimals half away from zero give 1,73.
    EXPECT_EQ(Fmt_Decimal(percentual(Currency::deTexto("105"), Currency::deTexto("1,65")), 2), "1,73");
    EXPECT_EQ(percentual(Currency::deTexto("105"), Currency::deTexto("1,65")).bruto(), 17325);
    EXPECT_EQ((Currency::deTexto("0,1") + Currency::deTexto("0,2")), Currency::deTexto("0,3"));
    EXPECT_EQ((Currency::deTexto("3") / Currency::deTexto("0")), Currency{});
    EXPECT_EQ(Currency::deDouble(0.1 + 0.2), Currency::deTexto("0,3"));
    EXPECT_EQ(Currency::deDouble(1.00005).bruto(), 10001);
    EXPECT_EQ(Currency::deDouble(-2.5).paraSql(), "-2.5000");
}

TEST(Formato, FormatosDoArquivo) {
    Currency v = Currency::deTexto("1234,5");
    EXPECT_EQ(Fmt_Decimal(v, 2), "1234,50");
    EXPECT_EQ(Fmt_Decimal(v, 4), "1234,5000");
    EXPECT_EQ(Fmt_Decimal(v, 5), "1234,50000");
    EXPECT_EQ(Fmt_Decimal(v, 0), "1235");
    EXPECT_EQ(Fmt_Decimal(Currency::deTexto("-0,001"), 2), "0,00");
    EXPECT_EQ(Fmt_Geral(Currency::deTexto("12,50")), "12,5");
    EXPECT_EQ(Fmt_Geral(Currency::deTexto("3,0000")), "3");
    EXPECT_EQ(Fmt_Geral(Currency::deTexto("0,0375")), "0,0375");
    EXPECT_EQ(Fmt_Geral(0.65, 6), "0,65");
    EXPECT_EQ(Fmt_Decimal(2.675, 2), "2,68");
    EXPECT_EQ(Fmt_Decimal(-0.001, 2), "0,00");
    EXPECT_EQ(Fmt_Milhar(Currency::deTexto("-1234567,891")), "-1.234.567,89");
    EXPECT_EQ(Fmt_Zeros(7, 3), "007");
    EXPECT_EQ(Fmt_Zeros(12, 10), "0000000012");
}

// Whole quantities and dates are written digit by digit; what they give must be what printf
// gives, the fractions and the values out of range still going through it.
TEST(Formato, NumerosInteirosEDatasComoPrintf) {
    for (double v : {0.0, -0.0, 1.0, -1.0, 7.0, 10.0, 123456789.0, -987654321.0, 999999999.0, 1e9, 5e12, 2.5, -0.1,
                     1.000005, 12345.678901}) {
        for (int casas : {0, 2, 3, 5, 6, 7}) {
            char b[64];
            std::snprintf(b, sizeof b, "%.*f", casas, v == 0 ? 0.0 : v);
            std::string esperado(b);
            for (char& c : esperado)
                if (c == '.') c = ',';
            if (v != std::trunc(v)) continue;   // fractions: the rounding rules have their own cases above
            EXPECT_EQ(Fmt_Decimal(v, casas), esperado) << v << " " << casas;
        }
    }
    EXPECT_EQ(Fmt_Decimal(2.5, 0), "3");
    EXPECT_EQ(Fmt_Decimal(-0.1, 2), "-0,10");
    struct Caso {
        int dia, mes, ano;
        const char *barras, *junto;
    };
    const Caso datas[] = {{5, 3, 2026, "05/03/2026", "05032026"}, {31, 12, 999, "31/12/0999", "31120999"},
                          {0, 0, 0, "00/00/0000", "00000000"},     {-1, 13, 12345, "-1/13/12345", "-11312345"},
                          {100, 1, 2026, "100/01/2026", "100012026"}};
    for (const Caso& c : datas) {
        Data d;
        d.dia = c.dia;
        d.mes = c.mes;
        d.ano = c.ano;
        EXPECT_EQ(d.ddmmyyyy_barras(), c.barras);
        EXPECT_EQ(d.ddmmyyyy(), c.junto);
    }
}

TEST(DataTest, AnaliseFormatacaoEAritmetica) {
    auto d = Data::analisar("05/03/2024");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ddmmyyyy(), "05032024");
    EXPECT_EQ(d->iso(), "2024-03-05 00:00:00");
    EXPECT_EQ(Data::analisar("2024-03-05 23:59:59")->iso(), "2024-03-05 23:59:59");
    EXPECT_EQ(Data::analisar("05032024")->ddmmyyyy_barras(), "05/03/2024");
    EXPECT_EQ(Data::analisar("2024-03-05 10:11:12.250")->segundo, 12);
    for (const char* ruim : {"31/02/2024", "2024-13-01", "", "5/3", "aa/bb/cccc", "29/02/2023"})
        EXPECT_FALSE(Data::analisar(ruim)) << ruim;
    EXPECT_TRUE(Data::analisar("29/02/2024"));
    EXPECT_EQ(Data::de(2024, 1, 31).somarMeses(1), Data::de(2024, 2, 29));
    EXPECT_EQ(Data::de(2026, 12, 15).somarMeses(2), Data::de(2027, 2, 15));
    EXPECT_EQ(Data::de(2026, 3, 1).somarDias(-1), Data::de(2026, 2, 28));
    EXPECT_EQ(Data::de(2026, 11, 10).ultimoDiaDoMes(), Data::de(2026, 11, 30));
    EXPECT_EQ(Data::de(2026, 12, 12).diaDaSemana(), 7);   // a Saturday
    EXPECT_EQ(Data::de(2026, 12, 12).somarDias(400).somarDias(-400), Data::de(2026, 12, 12));
    EXPECT_EQ(Data::de(2026, 2, 3, 4, 5, 6).formatar("yyyy/mm/dd hh:nn:ss"), "2026/02/03 04:05:06");
}

TEST(Texto, AjudantesDeTexto) {
    EXPECT_EQ(Fun_Somente_Numeros("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(Fun_Somente_Alfanumericos("12.ABC/34-x"), "12ABC34x");
    EXPECT_EQ(Maiusculas("ação são joão"), "AÇÃO SÃO JOÃO");
    EXPECT_EQ(Minusculas("AÇÃO"), "ação");
    EXPECT_EQ(RemoverAcentos("Ação Ênfase Ü ñ"), "Acao Enfase U n");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TamanhoUtf8("ação"), 4u);
    EXPECT_EQ(EsquerdaUtf8("ação", 2), "aç");
    EXPECT_EQ(DireitaUtf8("ação", 2), "ão");
    EXPECT_EQ(MeioUtf8("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Substituir("a'b'c", "'", "''"), "a''b''c");
    EXPECT_EQ(Dividir("a;b;;c", ';').size(), 4u);
    EXPECT_TRUE(ComecaCom("Tabela_X", "TABELA_", true));
    EXPECT_TRUE(Contem("Caxias do Sul", "DO SUL", true));
}

// Letters typed as a base letter and a combining accent convert as the composed letter.
TEST(Win1252, AcentosCombinadosViramLetraComposta) {
    const struct {
        const char* utf8;
        const char* win1252;
    } casos[] = {
        {"CAFE\xCC\x81", "CAF\xC9"},                  // E + acute
        {"ac\xCC\xA7" "a\xCC\x83" "o", "a\xE7\xE3o"},   // c + cedilla, a + tilde
        {"U\xCC\x88" "ber", "\xDC" "ber"},             // U + diaeresis
        {"\xC3\x89 j\xC3\xA1", "\xC9 j\xE1"},          // already composed: unchanged
    };
    for (const auto& k : casos) EXPECT_EQ(ParaWin1252(k.utf8), k.win1252) << k.utf8;
    // A mark no Windows-1252 letter carries stays for the converter, after its letter.
    EXPECT_EQ(ComporAcentos("q\xCC\x81"), "q\xCC\x81");
    // A mark at the very end, or a lone lead byte, does not read past the text.
    EXPECT_EQ(ComporAcentos("E\xCC"), "E\xCC");
}

// The letters of U+00A0..U+00FF are the Windows-1252 byte of the same value, alone or beside
// ASCII and beside letters only the full conversion knows.
TEST(Win1252, LetrasLatinasPeloValor) {
    for (unsigned cp = 0xA0; cp <= 0xFF; ++cp) {
        const std::string utf8{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        EXPECT_EQ(ParaWin1252("x" + utf8 + "y"), "x" + std::string(1, static_cast<char>(cp)) + "y") << cp;
    }
    EXPECT_EQ(ParaWin1252("Ação €"), std::string("A\xe7\xe3o \x80"));
    EXPECT_EQ(ParaWin1252("ç\xC2\x85"), std::string("\xe7?"));   // U+0085: no Windows-1252 letter
    EXPECT_EQ(ParaWin1252("pão\xC3"), std::string("p\xe3o?"));    // cut after a lead byte
}

TEST(Win1252, ConverteSemPerderNemQuebrar) {
    EXPECT_EQ(ParaWin1252("Ação"), std::string("A\xe7\xe3o"));
    EXPECT_EQ(ParaWin1252("€ 5"), std::string("\x80 5"));
    // Outside Windows-1252: transliterated or replaced, never dropped with what follows.
    std::string r = ParaWin1252("a\xe2\x86\x92" "b\xf0\x9f\x98\x80" "c");   // arrow, emoji
    EXPECT_EQ(r.front(), 'a');
    EXPECT_EQ(r.back(), 'c');
    EXPECT_NE(r.find('b'), std::string::npos);
    EXPECT_EQ(ParaWin1252("x\xff\xfey"), "x??y");   // invalid UTF-8 bytes
    EXPECT_EQ(DeWin1252("A\xe7\xe3o"), "Ação");

    auto dir = std::filesystem::temp_directory_path() / "zelta_win1252_teste";
    std::filesystem::create_directories(dir);
    auto p = (dir / "f.txt").string();
    {
        ArquivoTexto f;
        ASSERT_TRUE(f.abrir(p));
        EXPECT_TRUE(f.linha("|0000|Ação|"));
        EXPECT_TRUE(f.linha("|9999|2|"));
        EXPECT_TRUE(f.fechar());
    }
    std::ifstream in(p, std::ios::binary);
    std::string conteudo((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(conteudo, std::string("|0000|A\xe7\xe3o|\r\n|9999|2|\r\n"));
    std::filesystem::remove_all(dir);
}

TEST(InteracaoTest, RoteirizadaRegistraEResponde) {
    InteracaoRoteirizada r;
    definirUi(&r);
    r.respostas.push_back(Resposta::Nao);
    EXPECT_EQ(ui().pergunta("Continuar?", Botoes::SimNao, Resposta::Sim), Resposta::Nao);
    EXPECT_EQ(ui().pergunta("De novo?", Botoes::SimNao, Resposta::Sim), Resposta::Sim);   // queue empty: default
    ui().mensagem("feito", Icone::Informacao);
    int chamadas = 0;
    r.aoProcessarEventos = [&] { ++chamadas; };
    ui().processarEventos();
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(r.contem("feito"));
    EXPECT_EQ(r.registros.size(), 3u);
    definirUi(nullptr);
}

TEST(SessaoTest, VersaoEDiretorio) {
    EXPECT_EQ(sessao().versao(), "11.01.001");
    definirDiretorioBase("/tmp/x");
    EXPECT_EQ(sessao().caminho("LOGs"), "/tmp/x/LOGs");
}

// A library loaded on first use says why it is not there, whether the file or one function is
// missing, and hands out what it has.
TEST(BibliotecaDoSistema, DizOQueFaltaEEntregaOQueTem) {
    BibliotecaDoSistema ausente("libzelta-nao-existe.so.9", "libteste");
    double (*f)(double) = nullptr;
    EXPECT_FALSE(ausente.aberta());
    EXPECT_FALSE(ausente.tomar(f, "cos"));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(ausente.erro().rfind("libteste não foi carregada: ", 0), 0u) << ausente.erro();

    BibliotecaDoSistema m("libm.so.6", "libm");
    ASSERT_TRUE(m.aberta()) << m.erro();
    ASSERT_TRUE(m.tomar(f, "cos"));
    EXPECT_DOUBLE_EQ(f(0.0), 1.0);
    EXPECT_TRUE(m.erro().empty());
    EXPECT_FALSE(m.tomar(f, "zelta_funcao_que_nao_existe"));
    EXPECT_EQ(m.erro(), "libm incompleta: falta zelta_funcao_que_nao_existe");
}
