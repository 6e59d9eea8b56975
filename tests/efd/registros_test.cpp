// Layout table, record writer, block 9 and the file reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/interacao.h"
#include "base/sessao.h"
#include "efd/escritor_registros.h"
#include "efd/layout_registros.h"
#include "efd/leitor_arquivo_efd.h"

namespace fs = std::filesystem;
using namespace zelta;

namespace {

// Fixture for writer tests. Each test gets its own directory, named from the process id and the
// test name, so concurrent runs do not share files. The library's base directory and interaction
// point there and at ui_, which collects every message the writer reports.
class Registros : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zelta_efd_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same name are removed before the directory is
        // created.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        definirDiretorioBase(dir_.string());
        // ui_ belongs to the fixture, so TearDown resets this pointer to null before the fixture
        // and ui_ go away.
        definirUi(&ui_);
        caminho_ = (dir_ / "saida.txt").string();
    }
    void TearDown() override {
        definirUi(nullptr);
        fs::remove_all(dir_);
    }
    static std::string conteudo(const std::string& caminho) {
        // The file is read in binary, so CR LF endings reach the comparisons unchanged.
        std::ifstream f(caminho, std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // A short but complete file: block 0 with one establishment, empty blocks A, D, F, M and 1,
    // a block C with one document and two items, then block 9.
    void gravarArquivoPequeno(EscritorEFD& e) {
        // The calls follow the order the writer needs: reiniciar, abrir, then for each block
        // Iniciar_Bloco, its opening, its records and its closing, then Fun_Bloco_9 last and
        // fechar. An ASSERT failing here returns only from this helper, not from the test.
        e.reiniciar();
        ASSERT_TRUE(e.abrir(caminho_));
        e.Iniciar_Bloco('0');
        // Thirteen values, the count version 6 asks of 0000. The accented name is checked later in
        // the written bytes and through the reader.
        e.Gravar("0000", {"006", "0", "", "", "01012024", "31012024", "AÇÚCAR & CIA", "12345678000195",
                          "RS", "4314902", "", "00", "1"});
        // The flag says whether the block has data. Here the 0001 goes after the 0000, and block 0
        // ends with five lines counted by its 0990.
        e.Gravar_Abertura('0', true);
        e.Gravar("0140", {"12345678000195", "AÇÚCAR & CIA", "12345678000195", "RS", "123", "4314902", "", ""});
        e.Gravar("0190", {"UN", "UN - DESC"});
        e.Gravar_Encerramento('0');
        // A block without data gets only its opening and closing, which is why A990 later declares
        // 2.
        for (char b : std::string("A")) {
            e.Iniciar_Bloco(b);
            e.Gravar_Abertura(b, false);
            e.Gravar_Encerramento(b);
        }
        e.Iniciar_Bloco('C');
        e.Gravar_Abertura('C', true);
        e.Gravar("C010", {"12345678000195", "2"});
        // Values of mixed kinds (text, Data, Currency) that the writer formats per field. Sixteen
        // plus the twelve zero amounts make the 28 values C100 takes in version 6.
        std::vector<ValorCampo> c100 = {"1", "0", "P1", "01", "00", "1", "123", "", Data::de(2024, 1, 5),
                                        Data::de(2024, 1, 5), Currency::deDouble(100), "1", Currency(), "",
                                        Currency::deDouble(100), "9"};
        for (int i = 0; i < 12; ++i) c100.push_back(Currency());
        // The same C100 is written twice so that its 9900 line must say 2.
        e.Gravar("C100", c100);
        e.Gravar("C100", c100);
        e.Gravar_Encerramento('C');
        for (char b : std::string("DFM1")) {
            e.Iniciar_Bloco(b);
            e.Gravar_Abertura(b, false);
            e.Gravar_Encerramento(b);
        }
        ASSERT_TRUE(e.Fun_Bloco_9());
        e.fechar();
    }

    fs::path dir_;
    std::string caminho_;
    InteracaoRoteirizada ui_;
};

// Checks every layout entry for consistency. The name has four characters and appears only once,
// field 0 is REG of size 4, and lookup by name returns the same entry. For each version in its
// range, the record's block belongs to that version and has its 001 and 990. Field names are
// unique per version, types are N or C, dates are exact numeric fields of size 8, and character
// fields have negative decimals.
TEST(LayoutRegistros, TabelaCoerente) {
    std::set<std::string> nomes;
    for (const auto& r : Layout_Registros()) {
        SCOPED_TRACE(r.reg);
        EXPECT_EQ(std::string(r.reg).size(), 4u);
        EXPECT_TRUE(nomes.insert(r.reg).second) << "record declared twice";
        ASSERT_FALSE(r.campos.empty());
        EXPECT_STREQ(r.campos[0].nome, "REG");
        EXPECT_EQ(r.campos[0].tamanho, 4);
        EXPECT_EQ(Layout_Registro(r.reg), &r);
        for (int v = r.versaoMin; v <= r.versaoMax; ++v) {
            // The record's block is a block of that version, and that block opens and closes.
            const std::string b(1, r.bloco());
            EXPECT_NE(Blocos_do_Leiaute(v).find(r.bloco()), std::string::npos) << "version " << v;
            EXPECT_TRUE(Layout_Registro(b + "001") && Layout_Registro(b + "001")->naVersao(v));
            EXPECT_TRUE(Layout_Registro(b + "990") && Layout_Registro(b + "990")->naVersao(v));
            std::set<std::string> campos;
            for (const auto* c : r.camposDaVersao(v)) {
                EXPECT_TRUE(campos.insert(c->nome).second) << c->nome << " twice in version " << v;
                EXPECT_TRUE(c->tipo == 'N' || c->tipo == 'C') << c->nome;
                if (c->data) {
                    EXPECT_TRUE(c->tipo == 'N' && c->exato && c->tamanho == 8) << c->nome;
                }
                if (c->tipo == 'C') {
                    EXPECT_LT(c->decimais, 0) << c->nome;
                }
            }
        }
    }
}

TEST(LayoutRegistros, QuantidadeDeCamposPorVersao) {
    struct Caso { const char* reg; int versao; size_t valores; };
    const Caso casos[] = {
        {"0000", 2, 13}, {"0000", 6, 13}, {"0100", 6, 13}, {"0110", 2, 3}, {"0110", 3, 4},
        {"0140", 6, 8},  {"0150", 6, 12}, {"0190", 6, 2},  {"0200", 6, 11}, {"0500", 6, 8},
        {"C010", 6, 2},  {"C100", 6, 28}, {"C120", 6, 5},  {"C170", 6, 36}, {"C175", 6, 17},
        {"C380", 6, 7},  {"C381", 6, 9},  {"C385", 6, 9},  {"C400", 6, 4},  {"C405", 6, 6},
        {"C481", 6, 9},  {"C485", 6, 9},  {"C500", 5, 13}, {"C500", 6, 14}, {"C501", 6, 7},
        {"D010", 6, 1},  {"D100", 6, 22}, {"D101", 6, 8},  {"D500", 6, 21}, {"D505", 6, 7},
        {"M100", 6, 14}, {"M105", 6, 9},  {"M200", 6, 12}, {"M205", 2, 3},  {"M210", 4, 12},
        {"M210", 5, 15}, {"M610", 4, 12}, {"M610", 6, 15}, {"M220", 6, 6},  {"M400", 6, 4},
        {"M410", 6, 4},  {"M810", 6, 4},  {"9900", 6, 2},  {"9999", 6, 1},
    };
    for (const auto& c : casos) {
        const auto* r = Layout_Registro(c.reg);
        ASSERT_NE(r, nullptr) << c.reg;
        EXPECT_EQ(r->quantidadeValores(c.versao), c.valores) << c.reg << " version " << c.versao;
    }
    EXPECT_EQ(Blocos_do_Leiaute(2), "0ACDFM19");
    EXPECT_EQ(Blocos_do_Leiaute(6), "0ACDFIMP19");
    EXPECT_FALSE(Layout_Registro("P001")->naVersao(2));
}

// The layout version follows the period's date: June 2012 still gives 002 and July 2012 gives 003,
// and the later changes fall in June 2018, January 2019 and January 2020. Versao_Leiaute reads
// only known three-digit codes, and anything else gives 0.
TEST(LayoutRegistros, VersaoPorPeriodo) {
    struct Caso { int ano, mes; const char* cod; };
    const Caso casos[] = {{2011, 1, "002"}, {2012, 6, "002"}, {2012, 7, "003"}, {2018, 5, "003"},
                          {2018, 6, "004"}, {2018, 12, "004"}, {2019, 1, "005"}, {2019, 12, "005"},
                          {2020, 1, "006"}, {2024, 3, "006"}};
    for (const auto& c : casos)
        EXPECT_EQ(Codigo_Versao_Leiaute(Versao_Leiaute_Periodo(Data::de(c.ano, c.mes, 15))), c.cod)
            << c.ano << "-" << c.mes;
    EXPECT_EQ(Versao_Leiaute("005"), 5);
    EXPECT_EQ(Versao_Leiaute("007"), 0);
    EXPECT_EQ(Versao_Leiaute("5"), 0);
}

TEST(FormatoCampos, ValoresTipadosSeguemOLayout) {
    const auto* c170 = Layout_Registro("C170");
    auto campo = [&](const char* nome) -> const CampoLayout& {
        for (const auto& c : c170->campos)
            if (std::string(c.nome) == nome) return c;
        throw std::out_of_range(nome);
    };
    EXPECT_EQ(ValorCampo(Currency::deDouble(1234.5)).formatar(campo("VL_ITEM")), "1234,50");
    EXPECT_EQ(ValorCampo(Currency()).formatar(campo("VL_ITEM")), "0,00");
    EXPECT_EQ(ValorCampo(Currency::deDouble(-2.005)).formatar(campo("VL_ITEM")), "-2,01");
    EXPECT_EQ(ValorCampo(Currency::deDouble(1.65)).formatar(campo("ALIQ_PIS")), "1,6500");
    EXPECT_EQ(ValorCampo(Currency::deDouble(2)).formatar(campo("QTD")), "2,00000");
    EXPECT_EQ(ValorCampo(1).formatar(campo("CST_PIS")), "01");
    EXPECT_EQ(ValorCampo(60).formatar(campo("CST_ICMS")), "060");
    EXPECT_EQ(ValorCampo(12).formatar(campo("NUM_ITEM")), "12");
    EXPECT_EQ(ValorCampo("já formatado").formatar(campo("VL_ITEM")), "já formatado");
    EXPECT_EQ(ValorCampo(Data::de(2024, 3, 5)).formatar(*Layout_Registro("C100")->camposDaVersao(6)[9]), "05032024");
    EXPECT_EQ(Fmt_Data_Efd("05/03/2024"), "05032024");
    EXPECT_EQ(Fmt_Data_Efd(Data()), "");
}

// Pipes are dropped and a CR LF pair becomes one space. Tabs at the edges vanish and a run of tabs
// inside becomes one space, as does a final newline, which is dropped. Ordinary spaces and
// accented letters stay.
TEST(FormatoCampos, CaracteresQueQuebramALinha) {
    struct Caso { const char* entrada; const char* saida; };
    const Caso casos[] = {
        {"RUA A|B", "RUA AB"},           {"SALA 2\r\nFUNDOS", "SALA 2 FUNDOS"},
        {"\tCOMPL", "COMPL"},            {"A\t\tB", "A B"},
        {"FIM\n", "FIM"},                {"|", ""},
        {"AÇÃO  ", "AÇÃO  "},            {"  SEM MUDANÇA", "  SEM MUDANÇA"},
    };
    for (const auto& c : casos) EXPECT_EQ(Neutralizar_Campo(c.entrada), c.saida) << c.entrada;
}

// With no file open, Fun_Reg still builds and counts the line. The pipe in the name is removed
// between two spaces, leaving a double space. A 0150 has 12 values plus REG, so the line holds 14
// pipes. The counter table starts with 9999 holding the total, then lists the records in the order
// they first appear.
TEST_F(Registros, ConstrutorMontaContaENeutraliza) {
    EscritorEFD e;
    e.reiniciar();
    EXPECT_EQ(e.Fun_Reg("0001", {"0"}), "|0001|0|");
    EXPECT_EQ(e.Fun_Reg("0190", {"UN", "UNIDADE"}), "|0190|UN|UNIDADE|");
    const std::string l = e.Fun_Reg("0150", {"1", "JOSÉ | FILHOS", "1058", "", "", "", "", "", "RUA\r\nX", "", "\t", ""});
    EXPECT_EQ(l, "|0150|1|JOSÉ  FILHOS|1058||||||RUA X||||");
    EXPECT_EQ(std::count(l.begin(), l.end(), '|'), 12 + 2);
    EXPECT_EQ(e.Contador_Bloco('0'), 3);
    ASSERT_EQ(e.Tabela_Contadores().size(), 4u);
    EXPECT_EQ(e.Tabela_Contadores()[0].reg, "9999");
    EXPECT_EQ(e.Tabela_Contadores()[0].qtd, 3);
    EXPECT_EQ(e.Tabela_Contadores()[1].reg, "0001");
    EXPECT_EQ(e.Tabela_Contadores()[3].reg, "0150");
    // The closing record counts in the table, not in its block.
    e.Fun_Reg("0990", {4});
    EXPECT_EQ(e.Contador_Bloco('0'), 3);
    EXPECT_EQ(e.Quantidade_Registros("0990"), 1);
    EXPECT_EQ(e.Tabela_Contadores()[0].qtd, 4);
    EXPECT_TRUE(ui_.registros.empty());
}

// A line refused for its field count or record name is neither written nor counted, and each
// refusal is one construction error and one message to ui_. The third argument is the origin,
// which appears in the message.
TEST_F(Registros, QuantidadeErradaNaoGravaNemConta) {
    EscritorEFD e;
    e.reiniciar();
    ASSERT_TRUE(e.abrir(caminho_));
    e.definirVersao(6);
    EXPECT_TRUE(e.Gravar("C010", {"12345678000195", "2"}, "Module_Bloco_C.Fun_RegC010"));
    // One field short, one too many, a record the version does not have, a record nobody knows.
    EXPECT_FALSE(e.Gravar("C010", {"12345678000195"}, "Module_Bloco_C.Fun_RegC010"));
    EXPECT_EQ(e.Fun_Reg("C405", {"01012024", "1", "2", "3", "0,00", "0,00", "x"}, "Module_Bloco_C.Fun_RegC405"), "");
    e.definirVersao(2);
    EXPECT_EQ(e.Fun_Reg("P001", {"1"}), "");
    EXPECT_EQ(e.Fun_Reg("X123", {"1"}), "");
    e.fechar();

    // Four refusals: the short C010, the seven-value C405, P001 under version 2 and the unknown
    // X123. Only the valid C010 reached the file, ended by CR LF.
    EXPECT_EQ(e.Erros_Construcao(), 4);
    EXPECT_EQ(e.Quantidade_Registros("C010"), 1);
    EXPECT_EQ(e.Quantidade_Registros("C405"), 0);
    EXPECT_EQ(e.Contador_Bloco('C'), 1);
    EXPECT_EQ(e.Tabela_Contadores()[0].qtd, 1);
    EXPECT_EQ(conteudo(caminho_), "|C010|12345678000195|2|\r\n");
    ASSERT_EQ(ui_.registros.size(), 4u);
    EXPECT_TRUE(ui_.contem("Module_Bloco_C.Fun_RegC010"));
    EXPECT_TRUE(ui_.contem("Module_Bloco_C.Fun_RegC405"));
    EXPECT_TRUE(ui_.contem("recebeu 7 campos e o leiaute 006 pede 6"));
    EXPECT_TRUE(ui_.contem("não existe no leiaute 002"));
}

TEST_F(Registros, RegistroAberturaDefineAVersao) {
    EscritorEFD e;
    e.reiniciar();
    // Writing a 0000 sets the writer's version from its first value.
    e.Fun_Reg("0000", {"002", "0", "", "", "01052012", "31052012", "X", "12345678000195", "RS", "4314902", "", "00", "1"});
    EXPECT_EQ(e.versao(), 2);
    // Under version 2 a 0110 takes three values, so four are refused. After the switch to version
    // 3, four are accepted.
    EXPECT_EQ(e.Fun_Reg("0110", {"1", "1", "1"}), "|0110|1|1|1|");
    EXPECT_EQ(e.Fun_Reg("0110", {"1", "1", "1", ""}), "");
    e.definirVersao(3);
    EXPECT_EQ(e.Fun_Reg("0110", {"2", "1", "1", "9"}), "|0110|2|1|1|9|");
}

TEST_F(Registros, Bloco9ContaExato) {
    EscritorEFD e;
    std::string log;
    // The callback gathers progress text, with a newline when the flag is set.
    e.registrarMensagem = [&](const std::string& t, bool q) { log += t + (q ? "\n" : ""); };
    gravarArquivoPequeno(e);

    const std::string bytes = conteudo(caminho_);
    std::vector<std::string> linhas;
    std::istringstream ss(bytes);
    // Every line must end in CR and none may be empty; the end of the bytes is checked separately
    // below.
    for (std::string l; std::getline(ss, l);) {
        ASSERT_FALSE(l.empty());
        ASSERT_EQ(l.back(), '\r');
        l.pop_back();
        linhas.push_back(l);
    }
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_NE(bytes.find("A\xC7\xDA" "CAR"), std::string::npos) << "written in Windows-1252";

    // Block 9 in first-appearance order, its own lines last.
    const std::vector<std::string> bloco9 = {
        "|9001|0|",      "|9900|0000|1|", "|9900|0001|1|", "|9900|0140|1|", "|9900|0190|1|",
        "|9900|0990|1|", "|9900|A001|1|", "|9900|A990|1|", "|9900|C001|1|", "|9900|C010|1|",
        "|9900|C100|2|", "|9900|C990|1|", "|9900|D001|1|", "|9900|D990|1|", "|9900|F001|1|",
        "|9900|F990|1|", "|9900|M001|1|", "|9900|M990|1|", "|9900|1001|1|", "|9900|1990|1|",
        "|9900|9001|1|", "|9900|9990|1|", "|9900|9999|1|", "|9900|9900|23|", "|9990|26|",
    };
    ASSERT_GE(linhas.size(), bloco9.size() + 1);
    // fim takes the block 9 lines before the final 9999.
    const std::vector<std::string> fim(linhas.end() - bloco9.size() - 1, linhas.end() - 1);
    EXPECT_EQ(fim, bloco9);
    // The 9999 line holds the number of lines in the file.
    EXPECT_EQ(linhas.back(), "|9999|" + std::to_string(linhas.size()) + "|");
    EXPECT_EQ(linhas[4], "|0990|5|");
    EXPECT_EQ(linhas[6], "|A990|2|");
    EXPECT_NE(log.find("Gerando o Bloco 9...OK!"), std::string::npos);

    // Reading the written file back must find no problem, version 6, two C100 and fields decoded
    // by name to the text given.
    LeitorArquivoEfd leitor;
    ASSERT_TRUE(leitor.ler(caminho_));
    EXPECT_TRUE(leitor.valido()) << leitor.resumo();
    EXPECT_EQ(leitor.versao(), 6);
    EXPECT_EQ(leitor.quantidade("C100"), 2u);
    EXPECT_EQ(leitor.primeiro("0000")->campo("NOME"), "AÇÚCAR & CIA");
    EXPECT_EQ(leitor.primeiro("C100")->campo("VL_DOC"), "100,00");
}

TEST_F(Registros, LeitorAchaContagemErradaELinhaMalFormada) {
    EscritorEFD e;
    gravarArquivoPequeno(e);
    const std::string original = conteudo(caminho_);

    // Each case replaces the first occurrence of a fragment in the written file. The reader must
    // then report a problem with that record, or an empty record for faults of a whole line, whose
    // description contains the expected text.
    struct Caso { const char* de; const char* para; const char* reg; const char* trecho; };
    const Caso casos[] = {
        {"|0990|5|", "|0990|6|", "0990", "declaradas 6 linhas no bloco, há 5"},
        {"|9900|C100|2|", "|9900|C100|3|", "9900", "C100: declarados 3, no arquivo 2"},
        {"|C010|12345678000195|2|", "|C010|12345678000195|", "C010", "1 campos; o leiaute 006 pede 2"},
        {"|C010|12345678000195|2|", "|C010|1234567800019X|2|", "C010", "CNPJ: não numérico"},
        {"|C010|12345678000195|2|", "|C010|123|2|", "C010", "CNPJ: tamanho 3, deve ser 14"},
        {"|C010|12345678000195|2|", "C010|12345678000195|2|", "", "não está entre barras"},
        {"01012024|31012024", "01012024|32012024", "0000", "DT_FIN: data inválida"},
        {"|100,00|", "|100,005|", "C100", "mais de 2 decimais"},
        {"|0190|UN|UN - DESC|\r\n", "|0190|UN|UN - DESC|\n", "", "linha terminada sem CR"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.para);
        std::string alterado = original;
        const auto p = alterado.find(c.de);
        ASSERT_NE(p, std::string::npos);
        alterado.replace(p, std::string(c.de).size(), c.para);
        LeitorArquivoEfd leitor;
        leitor.lerConteudo(alterado);
        bool achou = false;
        for (const auto& pr : leitor.problemas())
            achou = achou || (pr.reg == c.reg && pr.descricao.find(c.trecho) != std::string::npos);
        EXPECT_TRUE(achou) << leitor.resumo();
    }

    // A line taken out: its block, its 9900 and the file total no longer agree.
    std::string semLinha = original;
    const std::string c010 = "|C010|12345678000195|2|\r\n";
    semLinha.erase(semLinha.find(c010), c010.size());
    LeitorArquivoEfd leitor;
    leitor.lerConteudo(semLinha);
    const std::string r = leitor.resumo();
    EXPECT_NE(r.find("(C990): declaradas 5 linhas no bloco, há 4"), std::string::npos) << r;
    EXPECT_NE(r.find("C010: declarados 1, no arquivo 0"), std::string::npos) << r;
    EXPECT_NE(r.find("(9999): QTD_LIN"), std::string::npos) << r;
}

}  // namespace

namespace {

// Valid lines of the records the writer checks, to change one field at a time.
const std::map<std::string, std::vector<std::string>>& linhasValidas() {
    // One valid value list per record, without REG, sized for VERSAO_LEIAUTE_MAX (the size is
    // checked below). The dates fall in November 2026, the period the 0000 below opens.
    static const std::map<std::string, std::vector<std::string>> m = {
        {"0140", {"2", "FILIAL", "12345678000276", "RS", "123", "4314902", "", ""}},
        {"0150", {"P1", "CLIENTE", "1058", "", "12345678909", "", "4314902", "", "RUA", "1", "", "CENTRO"}},
        {"0190", {"UN", "UNIDADE"}},
        {"0200", {"1001", "BISCOITO", "", "", "UN", "00", "19053100", "", "", "", "17,00"}},
        {"0500", {"01012026", "01", "A", "5", "1.1.4.01", "ESTOQUE", "1.01", "12345678000195"}},
        {"C405", {"05112026", "1", "851", "10003", "254385,95", "1000,00"}},
        {"C100", {"1", "0", "P1", "55", "00", "1", "123", "43261112345678000195550010000001231000001230", "05112026",
                  "05112026", "100,00", "1", "0,00", "", "100,00", "9", "0,00", "0,00", "0,00", "0,00", "0,00",
                  "0,00", "0,00", "0,00", "1,65", "7,60", "0,00", "0,00"}},
        {"C170", {"1", "1001", "", "1,00000", "UN", "100,00", "0,00", "0", "000", "5102", "", "0,00", "0,00",
                  "0,00", "0,00", "0,00", "0,00", "", "", "", "0,00", "0,00", "0,00", "01", "100,00", "1,6500", "",
                  "", "1,65", "01", "100,00", "7,6000", "", "", "7,60", "3.1.1.01"}},
    };
    return m;
}

// Builds the values of reg for the latest version, skipping REG at index 0 and putting valor in
// the field named campo. at() throws if reg has no list or the list is shorter than the layout.
std::vector<ValorCampo> comCampo(const std::string& reg, const std::string& campo, const std::string& valor) {
    const auto campos = Layout_Registro(reg)->camposDaVersao(VERSAO_LEIAUTE_MAX);
    std::vector<ValorCampo> v;
    for (size_t i = 1; i < campos.size(); ++i)
        v.emplace_back(campo == campos[i]->nome ? valor : linhasValidas().at(reg).at(i - 1));
    return v;
}

}  // namespace

TEST_F(Registros, LinhasValidasDeReferencia) {
    for (const auto& [reg, valores] : linhasValidas())
        EXPECT_EQ(valores.size(), Layout_Registro(reg)->quantidadeValores(VERSAO_LEIAUTE_MAX)) << reg;
}

// Every value is checked against its field where the line is built: a value that cannot be
// valid refuses the line naming the record, the rows it belongs to and the field; a free text
// too long is cut at a character of the file.
TEST_F(Registros, ValorInvalidoRecusaALinhaNomeandoRegistroLinhaECampo) {
    // Each case writes one record with one field changed. A refusal must give an empty line, one
    // more error and a last message containing the expected text, with context such as
    // participant, document, item or ECF. An accepted value must show in the line, cut to its
    // maximum length: 101 letters of NOME keep 100 and 2000 of DESCR_ITEM keep 255. The ligature
    // becomes "fi" before UNID is cut to six characters.
    const struct {
        const char* reg;
        const char* campo;
        std::string valor;
        std::string esperado;   // in the refusal, or in the line when it is accepted
        bool recusa;
    } casos[] = {
        {"0150", "NOME", "", "participante P1 ()): NOME vazio (campo obrigatório)", true},
        {"0150", "COD_PAIS", "", "COD_PAIS vazio", true},
        {"0150", "NOME", std::string(101, 'N'), "|P1|" + std::string(100, 'N') + "|1058|", false},
        {"0190", "UNID", "", "UNID vazio", true},
        {"0190", "UNID", "\xEF\xAC\x81XXXXX", "|0190|fiXXXX|", false},   // the ligature becomes two letters
        {"0200", "DESCR_ITEM", std::string(2000, 'D'), "|1001|" + std::string(255, 'D') + "|", false},
        {"0200", "DESCR_ITEM", "CAF\xC3\x89", "|1001|CAFÉ|", false},
        {"0200", "COD_ITEM", std::string(61, '9'), "COD_ITEM \"" + std::string(60, '9') + "...\" tem 61 caracteres, o máximo é 60", true},
        {"0200", "COD_NCM", "1006302", "COD_NCM \"1006302\" não tem 8 dígitos", true},
        {"0200", "TIPO_ITEM", "77", "TIPO_ITEM código \"77\" fora da tabela do leiaute", true},
        {"0500", "COD_NAT_CC", "99", "COD_NAT_CC código \"99\"", true},
        {"0500", "IND_CTA", "X", "IND_CTA código \"X\"", true},
        {"0500", "NIVEL", "-1", "NIVEL valor negativo \"-1\"", true},
        {"0500", "DT_ALT", "31129999", "DT_ALT data inválida \"31129999\"", true},
        {"0500", "NOME_CTA", std::string(70, 'C'), "|" + std::string(60, 'C') + "|", false},
        {"0140", "UF", "XX", "UF código \"XX\"", true},
        {"0140", "COD_MUN", "abc", "COD_MUN valor não numérico \"abc\"", true},
        {"0140", "CNPJ", "12345678000195", "CNPJ 12345678000195 de um segundo estabelecimento", true},
        {"C405", "CRO", "-5", "ECF BE09, redução Z 851 de 05112026): CRO valor negativo", true},
        {"C100", "COD_PART", "", "documento nº 123 série 1 de 05112026, participante ): COD_PART vazio", true},
        {"C100", "CHV_NFE", "123", "CHV_NFE \"123\" deve ter 44 caracteres", true},
        {"C100", "CHV_NFE", "", "CHV_NFE vazio num documento eletrônico", true},
        {"C100", "SER", "ABCDE", "SER \"ABCDE\" tem 5 caracteres, o máximo é 3", true},
        {"C100", "NUM_DOC", "12345678901", "NUM_DOC \"12345678901\" tem 11 caracteres, o máximo é 9", true},
        {"C100", "VL_DOC", "-86,09", "VL_DOC valor negativo \"-86,09\"", true},
        {"C100", "DT_DOC", "30121899", "DT_DOC data inválida \"30121899\"", true},
        {"C100", "DT_DOC", "01122026", "DT_DOC 01122026 depois do fim do período", true},
        {"C100", "IND_OPER", "2", "IND_OPER código \"2\"", true},
        {"C170", "CFOP", "9999", "CFOP \"9999\" inválido", true},
        {"C170", "CFOP", "51020", "CFOP \"51020\" deve ter 4 caracteres", true},
        {"C170", "CFOP", "1202", "item 1 (1001)): CFOP 1202 de entrada num documento de saída", true},
        {"C170", "CST_PIS", "00", "documento nº 123 série 1 de 05112026, participante P1, item 1 (1001)): CST_PIS código \"00\"",
         true},
        {"C170", "QTD", "-3,00000", "QTD valor negativo", true},
        {"C170", "VL_ITEM", "10,505", "VL_ITEM valor não numérico \"10,505\"", true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.reg) + " " + k.campo + " = " + k.valor);
        EscritorEFD e;
        e.reiniciar();
        // A fresh writer each case, with a 0000 for November 2026 and one establishment of CNPJ
        // 12345678000195. So a 0140 with that CNPJ is a second establishment, which is refused,
        // and a DT_DOC of 01122026 falls after the period.
        ASSERT_FALSE(e.Fun_Reg("0000", {"006", "0", "", "", "01112026", "30112026", "EMPRESA", "12345678000195", "RS",
                                        "4314902", "", "00", "1"}).empty());
        ASSERT_FALSE(e.Fun_Reg("0140", {"1", "EMPRESA", "12345678000195", "RS", "123", "4314902", "", ""}).empty());
        // Block C records need the context they belong to: a C010 first, a valid C100 before a
        // C170, and the C400 whose ECF BE09 the C405 message names.
        if (k.reg[0] == 'C') {
            ASSERT_FALSE(e.Fun_Reg("C010", {"12345678000195", "2"}).empty());
            if (std::string(k.reg) == "C170") {
                ASSERT_FALSE(e.Fun_Reg("C100", comCampo("C100", "", "")).empty());
            }
            if (std::string(k.reg) == "C405") {
                ASSERT_FALSE(e.Fun_Reg("C400", {"2D", "MP-4200", "BE09", "1"}).empty());
            }
        }
        const int errosAntes = e.Erros_Construcao();
        const std::string linha = e.Fun_Reg(k.reg, comCampo(k.reg, k.campo, k.valor));
        if (k.recusa) {
            EXPECT_EQ(linha, "");
            ASSERT_EQ(e.Erros_Construcao(), errosAntes + 1);
            EXPECT_NE(e.Mensagens_Erro().back().find(k.esperado), std::string::npos) << e.Mensagens_Erro().back();
            // The 0140 count stays at 1, the one written in the setup.
            EXPECT_EQ(e.Quantidade_Registros(k.reg), k.reg == std::string("0140") ? 1 : 0);
        } else {
            EXPECT_EQ(e.Erros_Construcao(), errosAntes);
            EXPECT_NE(linha.find(k.esperado), std::string::npos) << linha;
        }
    }
}

// A cancelled document carries only its identification: no party, no date.
TEST_F(Registros, DocumentoCanceladoSemParticipanteNemData) {
    EscritorEFD e;
    e.reiniciar();
    // COD_SIT 02 with empty participant. The rest is padded with empty values up to the 28 a C100
    // takes, dates included, and the line must still be built without error.
    std::vector<ValorCampo> v = {"1", "0", "", "55", "02", "1", "124", "43261112345678000195550010000001241000001240"};
    v.resize(28, ValorCampo(""));
    EXPECT_EQ(e.Fun_Reg("C100", v).substr(0, 20), "|C100|1|0||55|02|1|1");
    EXPECT_EQ(e.Erros_Construcao(), 0);
}
