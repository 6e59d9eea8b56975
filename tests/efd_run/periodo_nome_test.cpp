// Period rules, the output file's name, the deletion of earlier files, the log's frame lines
// and the item helpers of block 0: nothing here needs a database.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "base/interacao.h"
#include "efd/blocks/bloco_0.h"
#include "efd/geracao.h"

using namespace zelta;
namespace fs = std::filesystem;

TEST(Periodo, RegrasPorTipo) {
    using T = TipoPeriodo;
    struct Caso {
        T tipo; int mes, ano; const char* de; const char* ate; Data hoje;
        const char* inicio; const char* fim;
    };
    const Data hoje = Data::de(2024, 3, 15);
    const Caso casos[] = {
        {T::MesCompleto, 2, 2024, "", "", hoje, "01/02/2024", "29/02/2024"},       // leap year
        {T::MesCompleto, 2, 2023, "", "", hoje, "01/02/2023", "28/02/2023"},
        {T::MesCompleto, 12, 2023, "", "", hoje, "01/12/2023", "31/12/2023"},
        {T::MesCompleto, 3, 2024, "", "", hoje, "01/03/2024", "14/03/2024"},       // current month: yesterday
        {T::MesCompleto, 3, 2024, "", "", Data::de(2024, 3, 1), "01/03/2024", "01/03/2024"},  // the 1st: itself
        {T::MesCompleto, 3, 2023, "", "", hoje, "01/03/2023", "31/03/2023"},       // same month, other year
        {T::PrimeiraQuinzena, 4, 2024, "", "", hoje, "01/04/2024", "15/04/2024"},
        {T::SegundaQuinzena, 2, 2024, "", "", hoje, "16/02/2024", "29/02/2024"},
        {T::SegundaQuinzena, 3, 2024, "", "", hoje, "16/03/2024", "31/03/2024"},   // fortnights ignore today
        {T::Intervalo, 0, 0, " 01/03/2024 ", "31/03/2024", hoje, "01/03/2024", "31/03/2024"},
        {T::Intervalo, 0, 0, "5/3/2024", "5/3/2024", hoje, "05/03/2024", "05/03/2024"},
    };
    for (const auto& c : casos) {
        std::string erro;
        auto p = Fun_Calcula_Periodo(c.tipo, c.mes, c.ano, c.de, c.ate, c.hoje, &erro);
        ASSERT_TRUE(p) << c.inicio << " " << erro;
        EXPECT_EQ(p->inicio, c.inicio);
        EXPECT_EQ(p->fim, c.fim) << c.inicio;
    }
}

TEST(Periodo, IntervaloInvalido) {
    struct Caso { const char* de; const char* ate; const char* msg; };
    const Caso casos[] = {
        {"", "31/03/2024", "Informe a data inicial do período."},
        {"32/03/2024", "31/03/2024", "A data inicial do período (32/03/2024) não é uma data válida."},
        {"31/02/2026", "28/02/2026", "A data inicial do período (31/02/2026) não é uma data válida."},
        {"01/03/2024", "abc", "A data final do período (abc) não é uma data válida."},
        {"01/03/2024", " ", "Informe a data final do período."},
        {"02/03/2024", "01/03/2024", "A data final do período não pode ser menor do que a data inicial."},
    };
    for (const auto& c : casos) {
        std::string erro;
        EXPECT_FALSE(Fun_Calcula_Periodo(TipoPeriodo::Intervalo, 0, 0, c.de, c.ate, Data::de(2024, 3, 15), &erro));
        EXPECT_EQ(erro, c.msg) << c.de << " " << c.ate;
    }
}

TEST(Periodo, MesPreSelecionado) {
    struct Caso { Data hoje; int mes, ano; };
    const Caso casos[] = {
        {Data::de(2024, 6, 10), 5, 2024}, {Data::de(2024, 6, 11), 6, 2024},
        {Data::de(2024, 1, 5), 12, 2023}, {Data::de(2024, 1, 11), 1, 2024},
    };
    for (const auto& c : casos) {
        auto m = Fun_Mes_Ano_Inicial(c.hoje);
        EXPECT_EQ(m.mes, c.mes) << c.hoje.iso();
        EXPECT_EQ(m.ano, c.ano) << c.hoje.iso();
    }
    EXPECT_EQ(Nome_Mes(3), "Março");
    EXPECT_EQ(Nome_Mes(13), "");
}

TEST(NomeArquivo, SufixoPelasOpcoes) {
    struct Caso { const char* opcoes; const char* nome; };
    // V sales, E entries, C purchases, K coupons, N model D1.
    const Caso casos[] = {
        {"VK", "SPED PC - Março.2024 - Saídas e Cupons.txt"},
        {"CVK", "SPED PC - Março.2024 - Saídas e Cupons.txt"},
        {"EK", "SPED PC - Março.2024 - Entradas e Cupons.txt"},
        {"CK", "SPED PC - Março.2024 - Entradas e Cupons.txt"},
        {"EV", "SPED PC - Março.2024 - Saídas e Entradas.txt"},
        {"CV", "SPED PC - Março.2024 - Saídas e Entradas.txt"},
        {"E", "SPED PC - Março.2024 - Entradas.txt"},
        {"CN", "SPED PC - Março.2024 - Entradas.txt"},
        {"V", "SPED PC - Março.2024 - Saídas.txt"},
        {"VN", "SPED PC - Março.2024 - Saídas.txt"},
        {"K", "SPED PC - Março.2024 - Cupons.txt"},
        {"N", "SPED PC - Março.2024 - Cupons Não ECF.txt"},
        {"EVK", "SPED PC - Março.2024 - Saídas, Entradas e Cupons.txt"},
        {"EVKN", "SPED PC - Março.2024.txt"},
        {"", "SPED PC - Março.2024.txt"},
    };
    ExecucaoSPED& r = execucao();
    r.tipoPeriodo = TipoPeriodo::MesCompleto;
    for (const auto& c : casos) {
        const std::string o = c.opcoes;
        r.opcoes = {};
        r.opcoes.NfVenda = o.find('V') != std::string::npos;
        r.opcoes.NfEntrada = o.find('E') != std::string::npos;
        r.opcoes.NfCompra = o.find('C') != std::string::npos;
        r.opcoes.NfCupom = o.find('K') != std::string::npos;
        r.opcoes.NfVendaNaoECF = o.find('N') != std::string::npos;
        EXPECT_EQ(Fun_Nome_Arquivo("PC", "Março", "2024"), c.nome) << c.opcoes;
    }
    r.tipoPeriodo = TipoPeriodo::Intervalo;
    r.dataInicial = "01/03/2024";
    r.dataFinal = "31/03/2024";
    EXPECT_EQ(Fun_Nome_Arquivo("PC", "Março", "2024"), "SPED PC - 01032024 - 31032024.txt");
    r.tipoPeriodo = TipoPeriodo::MesCompleto;
}

TEST(NomeArquivo, ApagaOsDoMesmoPeriodoPelosPrimeiros19Caracteres) {
    const fs::path pasta = fs::temp_directory_path() / ("zelta_apagar_" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    const std::vector<std::string> arquivos = {
        "SPED PC - Maio.2024 - Saídas.txt",      // same month and year, other suffix: goes
        "SPED PC - Maio.2024.txt",               // goes
        "SPED PC - Maio.2023 - Saídas.txt",      // other year: stays
        "SPED PC - Março.2021 - Saídas.txt",     // "Março" and "Maio" differ: stays
        "SPED PC - 01052024 - 31052024.txt",     // stays
        "outro.txt",
    };
    for (const auto& a : arquivos) std::ofstream(pasta / a) << "x";
    Sub_Apagar_Arquivos_do_Mes("SPED PC - Maio.2024 - Saídas e Cupons.txt", pasta.string() + "/");
    std::set<std::string> restantes;
    for (const auto& e : fs::directory_iterator(pasta)) restantes.insert(e.path().filename().string());
    EXPECT_EQ(restantes, (std::set<std::string>{"SPED PC - Maio.2023 - Saídas.txt", "SPED PC - Março.2021 - Saídas.txt",
                                                "SPED PC - 01052024 - 31052024.txt", "outro.txt"}));

    // "Março" is one character longer: the 19 characters cover the same decade.
    for (const auto& a : {"SPED PC - Março.2021.txt", "SPED PC - Março.2029 - Cupons.txt", "SPED PC - Março.2031.txt"})
        std::ofstream(pasta / a) << "x";
    Sub_Apagar_Arquivos_do_Mes("SPED PC - Março.2024.txt", pasta.string() + "/");
    EXPECT_FALSE(fs::exists(pasta / "SPED PC - Março.2029 - Cupons.txt"));
    EXPECT_FALSE(fs::exists(pasta / "SPED PC - Março.2021.txt"));
    EXPECT_TRUE(fs::exists(pasta / "SPED PC - Março.2031.txt"));
    fs::remove_all(pasta);
}

TEST(LogDaGeracao, LinhasDeMolduraComMesmaLargura) {
    ExecucaoSPED& r = execucao();
    std::string acrescimos;
    r.aoMudarLog = [&](const std::string&, const std::string& a) { acrescimos += a; };
    r.reiniciar();
    r.linhaInicio();
    r.mensagem("meio", false);
    r.mensagem("", true);
    r.linhaFim();
    r.aoMudarLog = nullptr;
    ASSERT_EQ(acrescimos, r.log);
    std::vector<std::string> linhas;
    for (size_t i = 0, p; (p = r.log.find("\r\n", i)) != std::string::npos; i = p + 2) linhas.push_back(r.log.substr(i, p - i));
    ASSERT_EQ(linhas.size(), 3u) << r.log;
    EXPECT_TRUE(r.log.ends_with("\r\n"));
    EXPECT_TRUE(linhas[0].starts_with(" ===================== Início - ")) << linhas[0];
    EXPECT_TRUE(linhas[0].ends_with(" ====================")) << linhas[0];
    EXPECT_EQ(linhas[1], "meio");
    EXPECT_TRUE(linhas[2].starts_with(" ======================= Fim - ")) << linhas[2];
    EXPECT_TRUE(linhas[2].ends_with(" =====================")) << linhas[2];
    // Both lines the same width on screen (characters, not bytes: "Início" has an accent).
    auto caracteres = [](const std::string& t) {
        return std::count_if(t.begin(), t.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
    };
    EXPECT_EQ(caracteres(linhas[0]), caracteres(linhas[2]));
}

TEST(ItensBloco0, CodigoDeBarrasNcmEUnidade) {
    EXPECT_EQ(Calcular_EAN_13("789100010010"), "7891000100103");
    EXPECT_EQ(Calcular_EAN_13(" 789100010010 "), "7891000100103");
    EXPECT_EQ(Calcular_EAN_13("78910001001"), "");
    EXPECT_EQ(Calcular_EAN_13("78910001001a"), "");

    struct Caso { const char* cod; const char* barra; };
    const Caso barras[] = {
        {"7891000100103", "7891000100103"}, {"7891000100104", ""},   // wrong check digit
        {"7801000100106", ""},                                       // not 789/790
        {"78935761", ""},                                            // 8 digits failing the check
        {"78900000", "78900000"},                                    // 8 digits passing it
        {"7891000100103UN", ""}, {"", ""},
    };
    for (const auto& c : barras) EXPECT_EQ(Fun_Codigo_Barras_Item(c.cod), c.barra) << c.cod;

    EXPECT_EQ(Fun_NCM_Item("1006"), "00001006");
    EXPECT_EQ(Fun_NCM_Item("100630211"), "10063021");
    EXPECT_EQ(Fun_NCM_Item(" 10063021 "), "10063021");
    EXPECT_EQ(Fun_NCM_Item(""), "");

    EXPECT_EQ(Fun_Normaliza_Unidade("m²"), "M2");
    EXPECT_EQ(Fun_Normaliza_Unidade("M³"), "M3");
    EXPECT_EQ(Fun_Normaliza_Unidade("CAIXA12X"), "CAIXA1");
    EXPECT_EQ(Fun_Normaliza_Unidade("un"), "un");
}
