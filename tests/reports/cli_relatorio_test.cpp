// `dravik-cli relatorio` on the demo month, in every format: the same figures in each file.
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/camada_basedados.h"
#include "support/comando_teste.h"

namespace zelta {
namespace {

namespace fs = std::filesystem;
using teste::ExecutarComando;

std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class CliRelatorio : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pasta = fs::temp_directory_path() / ("zelta_cli_rel_" + std::to_string(::getpid()));
        fs::create_directories(pasta);
        setenv("ZELTA_INI", (pasta / "zelta.ini").c_str(), 1);
        const auto s = ExecutarComando(std::string(ZELTA_CLI) + " demo --base '" + pasta.string() + "'", true);
        ASSERT_EQ(s.codigo, 0) << s.texto;
        Camada_BaseDados db;
        ASSERT_TRUE(db.BASE_Definir((pasta / "Zelta.db").string(), {}, true));
        auto rs = db.CONSULTA_Carregar("SELECT MIN(DIA) AS DIA FROM TABELA_NOTA2");
        const Data d = (*rs)["DIA"].data();
        mes = d.mes;
        ano = d.ano;
    }
    // A build without Qt has no PDF; the program says so.
    static bool semPdf(const teste::SaidaComando& s) {
        return s.codigo == 2 && s.texto.find("o formato pdf não está disponível") != std::string::npos;
    }
    static void TearDownTestSuite() {
        fs::remove_all(pasta);
        unsetenv("ZELTA_INI");
    }

    teste::SaidaComando relatorio(const std::string& tipo, const std::string& formato, bool comErros = false) {
        return ExecutarComando(std::string(ZELTA_CLI) + " relatorio " + tipo + " --base '" + pasta.string() + "' --mes " +
                                   std::to_string(mes) + " --ano " + std::to_string(ano) + " --formato " + formato +
                                   " --saida '" + (pasta / (tipo + "." + formato)).string() + "'",
                               comErros);
    }

    static fs::path pasta;
    static int mes, ano;
};
fs::path CliRelatorio::pasta;
int CliRelatorio::mes = 0, CliRelatorio::ano = 0;

TEST_F(CliRelatorio, CadaFormatoTrazOsMesmosTotais) {
    for (const char* f : {"csv", "html", "xlsx"}) {
        const auto s = relatorio("cst", f);
        ASSERT_EQ(s.codigo, 0) << f;
        EXPECT_EQ(s.texto, (pasta / (std::string("cst.") + f)).string() + "\n");
    }
    const bool comPdf = !semPdf(relatorio("cst", "pdf", true));
    // The CSV's rows are the grid's; each amount appears in the HTML page with thousands separator.
    const std::string csv = ler(pasta / "cst.csv");
    ASSERT_EQ(csv.rfind("CST;Base PIS;Valor PIS;Base COFINS;Valor COFINS\n", 0), 0u) << csv;
    EXPECT_NE(csv.find("Saídas;;;;\n"), std::string::npos);
    const std::string html = ler(pasta / "cst.html");
    const auto xml = ExecutarComando("unzip -p '" + (pasta / "cst.xlsx").string() + "' xl/worksheets/sheet1.xml", false);
    ASSERT_EQ(xml.codigo, 0);
    const auto pdf = comPdf ? ExecutarComando("pdftotext -layout '" + (pasta / "cst.pdf").string() + "' -", false)
                            : teste::SaidaComando{};
    if (comPdf) {
        ASSERT_EQ(pdf.codigo, 0);
    }
    std::istringstream linhas(csv);
    std::string linha;
    std::getline(linhas, linha);
    int valores = 0;
    while (std::getline(linhas, linha)) {
        std::istringstream campos(linha);
        std::string cst, v;
        std::getline(campos, cst, ';');
        while (std::getline(campos, v, ';')) {
            if (v.empty()) continue;
            ++valores;
            // "12342,50" -> "12.342,50" on the page and the paper, "12342.5" in the sheet.
            std::string milhar = v;
            for (int p = static_cast<int>(milhar.find(',')) - 3; p > 0; p -= 3) milhar.insert(p, ".");
            EXPECT_NE(html.find(">" + milhar + "<"), std::string::npos) << milhar;
            if (comPdf) {
                EXPECT_NE(pdf.texto.find(milhar), std::string::npos) << milhar;
            }
            std::string ponto = v;
            ponto[ponto.find(',')] = '.';
            while (ponto.back() == '0') ponto.pop_back();
            if (ponto.back() == '.') ponto.pop_back();
            EXPECT_NE(xml.texto.find("<v>" + ponto + "</v>"), std::string::npos) << ponto;
        }
    }
    EXPECT_GT(valores, 0);
}

TEST_F(CliRelatorio, ProdutoEmPdfComResumoEGrafico) {
    const auto s = relatorio("produto", "pdf", true);
    if (semPdf(s)) GTEST_SKIP() << "compilado sem Qt: sem PDF";
    ASSERT_EQ(s.codigo, 0) << s.texto;
    const auto info = ExecutarComando("pdfinfo '" + (pasta / "produto.pdf").string() + "'", false);
    EXPECT_NE(info.texto.find("842 x 595 pts (A4)"), std::string::npos) << info.texto;   // landscape
    const auto txt = ExecutarComando("pdftotext '" + (pasta / "produto.pdf").string() + "' -", false);
    EXPECT_NE(txt.texto.find("Apuração por Produto de "), std::string::npos);
    EXPECT_NE(txt.texto.find("Total Créditos: R$ "), std::string::npos);
    EXPECT_NE(txt.texto.find("Crédito PIS"), std::string::npos);   // the chart's legend
}

TEST_F(CliRelatorio, EntradasInvalidasNaoGravamArquivo) {
    struct Caso { std::string args; int codigo; };
    const std::string base = std::string(ZELTA_CLI) + " relatorio cst --base '" + pasta.string() + "' --formato csv --saida '" +
                             (pasta / "x.csv").string() + "'";
    const Caso casos[] = {
        {" --de 31/03/2024 --ate 01/03/2024", 2},   // start after end
        {" --de 05/03/2024 --ate 31/03/2024", 2},   // not a whole month
        {" --mes 3 --ano 2024 --unidades 1,x", 2},
        {" --mes 3 --ano 1990", 1},                  // no document
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ExecutarComando(base + c.args, false).codigo, c.codigo) << c.args;
        EXPECT_FALSE(fs::exists(pasta / "x.csv")) << c.args;
    }
}

}  // namespace
}  // namespace zelta
