// The exported files read back: the .xlsx (a zip of XML, opened with unzip) and the HTML page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "reports/apuracao_cst.h"
#include "reports/exportacao.h"

namespace zelta {
namespace {

namespace fs = std::filesystem;

class Exportacao : public testing::Test {
protected:
    void SetUp() override {
        pasta = fs::temp_directory_path() / ("zelta_exp_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta);
        ResultadoApuracaoCST r;
        r.inicio = Data::de(2024, 3, 1);
        r.fim = Data::de(2024, 3, 31);
        r.linhas = {{true, "50", Currency::deTexto("1234,5"), Currency::deTexto("20,37"), Currency::deTexto("1234,5"),
                     Currency::deTexto("93,82")},
                    {false, "1", Currency::deTexto("100"), Currency::deTexto("1,65"), Currency::deTexto("100"),
                     Currency::deTexto("7,6")}};
        for (const auto& l : r.linhas) (l.entrada ? r.entradas : r.saidas).somar(l);
        grade = Montar_Grade_CST(r, " 1 - MATRIZ & CIA");
        cab = {"EMPRESA <TESTE>", "11.01.001", Data::de(2024, 4, 2, 9, 5)};
    }
    void TearDown() override { fs::remove_all(pasta); }

    static std::string ler(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // One member of the zip.
    std::string membro(const fs::path& zip, const std::string& nome) {
        const fs::path saida = pasta / "membro.xml";
        const std::string cmd = "unzip -p '" + zip.string() + "' " + nome + " > '" + saida.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ler(saida);
    }

    fs::path pasta;
    GradeRelatorio grade;
    CabecalhoRelatorio cab;
};

// libxlsxwriter writes a width of 12 characters as 12.7109375 (the cell padding added).
std::string largura12(int coluna) {
    const std::string n = std::to_string(coluna);
    return "<col min=\"" + n + "\" max=\"" + n + "\" width=\"12.7109375\"";
}

int contar(const std::string& s, const std::string& x) {
    int n = 0;
    for (size_t p = s.find(x); p != std::string::npos; p = s.find(x, p + 1)) ++n;
    return n;
}

TEST_F(Exportacao, PaginaHtmlTemTabelaResumoETagsFechadas) {
    const fs::path arq = pasta / "Apuração por CST.htm";
    std::string erro;
    ASSERT_TRUE(Exportar_Html(grade, cab, arq.string(), erro)) << erro;
    EXPECT_FALSE(fs::exists(arq.string() + ".tmp"));
    const std::string p = ler(arq);
    EXPECT_NE(p.find("EMPRESA &lt;TESTE&gt;  - Zelta - Gestão Comercial Versão 11.01.001 - 02/04/2024 - 09:05<BR>"),
              std::string::npos);
    EXPECT_NE(p.find("Apuração por CST de 01/03/2024 até 31/03/2024 [ 1 - MATRIZ &amp; CIA]<BR>"), std::string::npos);
    // Column heads, "Entradas", one entry row, "Saídas", one exit row; the hidden column left out.
    EXPECT_EQ(contar(p, "<TR>"), 5);
    EXPECT_EQ(contar(p, "<TH"), 5);
    EXPECT_NE(p.find(">1.234,50<"), std::string::npos);
    EXPECT_EQ(p.find("ENTRADA<"), std::string::npos);
    EXPECT_NE(p.find("<BR>Base Pis: R$ 1.234,50\n"), std::string::npos);
    EXPECT_NE(p.find("<BR>Valor Cofins: R$ 7,60\n"), std::string::npos);
    EXPECT_EQ(contar(p, "<BR>Entradas"), 1);
    // Every opened element is closed, in order (BR and META have no end).
    std::regex tag(R"(<(/?)([A-Za-z]+)[^>]*>)");
    std::vector<std::string> pilha;
    for (std::sregex_iterator it(p.begin(), p.end(), tag), fim; it != fim; ++it) {
        const std::string nome = (*it)[2];
        if (nome == "BR" || nome == "META") continue;
        if ((*it)[1] == "") {
            pilha.push_back(nome);
        } else {
            ASSERT_FALSE(pilha.empty()) << "</" << nome << "> sem abertura";
            ASSERT_EQ(pilha.back(), nome);
            pilha.pop_back();
        }
    }
    EXPECT_TRUE(pilha.empty());
}

TEST_F(Exportacao, PaginaSemResumoTerminaNaTabela) {
    grade.resumo.clear();
    const std::string p = Montar_Pagina_Html(grade, cab);
    EXPECT_EQ(p.find("Base Pis"), std::string::npos);
    EXPECT_NE(p.find("</TABLE>\n</FONT></FONT>\n</BODY>\n</HTML>\n"), std::string::npos);
}

TEST_F(Exportacao, PlanilhaComFormatosLargurasETabelaNaLinha4) {
    if (!Xlsx_Disponivel()) GTEST_SKIP() << "compilado sem libxlsxwriter";
    const fs::path arq = pasta / "Apuração por CST.xlsx";
    std::string erro;
    ASSERT_TRUE(Exportar_Xlsx(grade, cab, arq.string(), erro)) << erro;
    const std::string folha = membro(arq, "xl/worksheets/sheet1.xml");
    const std::string estilos = membro(arq, "xl/styles.xml");
    const std::string textos = membro(arq, "xl/sharedStrings.xml");
    // Five visible columns (A to E); the money ones (B to E) 12 wide.
    for (int k = 2; k <= 5; ++k)
        EXPECT_NE(folha.find(largura12(k)), std::string::npos) << k << folha.substr(0, 800);
    EXPECT_EQ(folha.find(largura12(1)), std::string::npos);
    EXPECT_NE(estilos.find(R"x(formatCode="#,##0.00_);(#,##0.00)")x"), std::string::npos);
    EXPECT_NE(estilos.find(R"(formatCode="@")"), std::string::npos);
    // Rows 1 and 2 hold the header, row 3 is empty, the column heads are on row 4.
    EXPECT_NE(folha.find(R"(<c r="A1")"), std::string::npos);
    EXPECT_EQ(folha.find(R"(<row r="3")"), std::string::npos);
    EXPECT_NE(folha.find(R"(<row r="4")"), std::string::npos);
    EXPECT_NE(textos.find("<t>Base PIS</t>"), std::string::npos);
    // Row 5 "Entradas", row 6 the CST 50 amounts as numbers, row 8 the exit row.
    EXPECT_TRUE(std::regex_search(folha, std::regex(R"(<c r="B6" s="\d+"><v>1234.5</v></c>)"))) << folha;
    EXPECT_TRUE(std::regex_search(folha, std::regex(R"(<c r="E8" s="\d+"><v>7.6</v></c>)")));
    EXPECT_EQ(folha.find(R"(r="F)"), std::string::npos);   // the hidden column stays out
    // Borders on the table; the summary starts after an empty row (10) on row 10 + 1.
    EXPECT_NE(estilos.find("<left style=\"thin\">"), std::string::npos);
    EXPECT_NE(folha.find(R"(<row r="10")"), std::string::npos);
    EXPECT_NE(textos.find("Base Pis: R$ 1.234,50"), std::string::npos);
    EXPECT_FALSE(fs::exists(arq.string() + ".tmp.xlsx"));
}

TEST_F(Exportacao, TrintaColunasVisiveisVaoAteAD) {
    if (!Xlsx_Disponivel()) GTEST_SKIP() << "compilado sem libxlsxwriter";
    GradeRelatorio g;
    g.titulo = "T";
    for (int i = 0; i < 31; ++i) g.colunas.push_back({"C" + std::to_string(i), 1000, Alinhamento::Direita, "CURRENCY", i != 3});
    LinhaGrade l;
    for (int i = 0; i < 31; ++i) l.celulas.push_back({"1", Currency::deInteiro(i)});
    g.linhas.push_back(l);
    const fs::path arq = pasta / "largo.xlsx";
    std::string erro;
    ASSERT_TRUE(Exportar_Xlsx(g, cab, arq.string(), erro)) << erro;
    const std::string folha = membro(arq, "xl/worksheets/sheet1.xml");
    EXPECT_NE(folha.find(R"(<dimension ref="A1:AD5"/>)"), std::string::npos) << folha.substr(0, 400);
    EXPECT_NE(folha.find(largura12(30)), std::string::npos);
    EXPECT_EQ(folha.find(R"(<col min="31")"), std::string::npos);
}

TEST_F(Exportacao, CsvComPontoEVirgula) {
    const fs::path arq = pasta / "cst.csv";
    std::string erro;
    ASSERT_TRUE(Exportar_Csv(grade, arq.string(), erro)) << erro;
    EXPECT_EQ(ler(arq), "CST;Base PIS;Valor PIS;Base COFINS;Valor COFINS\n"
                        "Entradas;;;;\n50;1234,50;20,37;1234,50;93,82\nSaídas;;;;\n01;100,00;1,65;100,00;7,60\n");
}

TEST_F(Exportacao, PastaInexistenteFalhaSemDeixarArquivo) {
    std::string erro;
    EXPECT_FALSE(Exportar_Html(grade, cab, (pasta / "nao" / "existe.htm").string(), erro));
    EXPECT_FALSE(erro.empty());
}

}  // namespace
}  // namespace zelta
