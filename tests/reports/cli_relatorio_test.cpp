// `dravik-cli relatorio` on the demo month, in every format: the same figures in each file.
#include <gtest/gtest.h>

#include "caminhos_teste.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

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
    // A build without Qt has no PDF; the program says so. Built with it, PDF must be there.
    static bool semPdf(const teste::SaidaComando& s) {
        const bool sem = s.codigo == 2 && s.texto.find("o formato pdf não está disponível") != std::string::npos;
#ifdef ZELTA_CLI_COM_PDF
        EXPECT_FALSE(sem) << "o módulo de PDF não foi carregado";
#endif
        return sem;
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

// ---------------------------------------------------------------- the report against the file

namespace {

// Amounts in cents, as the file and the CSV write them ("12342,50").
long long centavos(const std::string& t) {
    if (t.empty()) return 0;
    const size_t v = t.find(',');
    const std::string inteiro = t.substr(0, v), fracao = v == std::string::npos ? "00" : (t.substr(v + 1) + "00").substr(0, 2);
    const bool negativo = !inteiro.empty() && inteiro[0] == '-';
    const long long c = std::stoll(negativo ? inteiro.substr(1) : inteiro) * 100 + std::stoll(fracao);
    return negativo ? -c : c;
}

std::vector<std::string> campos(const std::string& linha, char sep) {
    std::vector<std::string> r;
    std::string c;
    std::istringstream s(linha);
    while (std::getline(s, c, sep)) r.push_back(c);
    return r;
}

// Base PIS, Valor PIS, Base COFINS, Valor COFINS of one side ('E' entries, 'S' exits) and CST.
struct Somas {
    long long v[4] = {0, 0, 0, 0};
    int linhasConsolidadas = 0;   // file lines that stand for several items
    bool temBase() const { return v[0] != 0 || v[2] != 0; }
};
using PorCst = std::map<std::pair<char, std::string>, Somas>;

// Where the PIS and COFINS amounts of each record of the file are (positions as the layout guide
// numbers the fields, the record name being 1) and which side it is on: the header's IND_OPER
// (C100, D100), or a side of its own (model 02 notes and coupons are sales, utility bills are
// purchases). A COFINS twin record (C385, C485, C505, D105) fills the COFINS pair of its CST.
struct LeiauteRegistro {
    const char* registro;
    char lado;   // 'E', 'S', or 'C'/'D': the last C100/D100's IND_OPER
    int cst, basePis, valorPis, baseCofins, valorCofins;
    bool consolidado;
};
const LeiauteRegistro REGISTROS[] = {
    {"C170", 'C', 25, 26, 30, 32, 36, false}, {"C175", 'C', 5, 6, 10, 12, 16, true},
    {"C381", 'S', 2, 5, 9, 0, 0, true},       {"C385", 'S', 2, 0, 0, 5, 9, true},
    {"C481", 'S', 2, 4, 8, 0, 0, true},       {"C485", 'S', 2, 0, 0, 4, 8, true},
    {"C501", 'E', 2, 5, 7, 0, 0, true},       {"C505", 'E', 2, 0, 0, 5, 7, true},
    {"D101", 'D', 4, 6, 8, 0, 0, false},      {"D105", 'D', 4, 0, 0, 6, 8, false},
};

PorCst somasDoArquivo(const std::string& texto) {
    PorCst r;
    char ladoC = '?', ladoD = '?';
    std::istringstream linhas(texto);
    std::string linha;
    while (std::getline(linhas, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const auto f = campos(linha, '|');
        if (f.size() < 3) continue;
        if (f[1] == "C100") ladoC = f[2] == "0" ? 'E' : 'S';
        if (f[1] == "D100") ladoD = f[2] == "0" ? 'E' : 'S';
        for (const LeiauteRegistro& l : REGISTROS) {
            if (f[1] != l.registro) continue;
            const char lado = l.lado == 'C' ? ladoC : l.lado == 'D' ? ladoD : l.lado;
            Somas& s = r[{lado, f.at(l.cst)}];
            const int pos[4] = {l.basePis, l.valorPis, l.baseCofins, l.valorCofins};
            for (int i = 0; i < 4; ++i)
                if (pos[i]) s.v[i] += centavos(f.at(pos[i]));
            if (l.consolidado) ++s.linhasConsolidadas;
        }
    }
    return r;
}

// The rows of the CSV under "Entradas" and "Saídas".
PorCst somasDoRelatorio(const std::string& csv) {
    PorCst r;
    char lado = '?';
    std::istringstream linhas(csv);
    std::string linha;
    std::getline(linhas, linha);
    while (std::getline(linhas, linha)) {
        const auto f = campos(linha, ';');
        if (f.empty()) continue;
        if (f[0] == "Entradas") lado = 'E';
        else if (f[0] == "Saídas") lado = 'S';
        else if (f.size() == 5)
            for (int i = 0; i < 4; ++i) r[{lado, f[0]}].v[i] = centavos(f[i + 1]);
    }
    return r;
}

}  // namespace

// The report sums the stored items of every document of the month; the file carries the same
// items spread over C170/C175 (notes), C381/C385 (model 02 notes), C481/C485 (coupons),
// C501/C505 (utility bills) and D101/D105 (transport), and leaves out the NF-e with
// pendencies, which NFe_com_Pendencias.txt lists. So, by side and CST: report = file + those
// notes. Bases add up to the cent; a consolidated line carries its own base times its rate,
// rounded once, where the report adds the items' rounded values: a cent per such line at most.
TEST_F(CliRelatorio, TotaisPorCstSaoOArquivoMaisAsNotasQueEleDeixaDeFora) {
    const auto g = ExecutarComando(std::string(ZELTA_CLI) + " gerar --base '" + pasta.string() + "' --mes " +
                                       std::to_string(mes) + " --ano " + std::to_string(ano) + " --opcoes VECKN",
                                   false);
    ASSERT_EQ(g.codigo, 0) << g.texto;
    const std::string caminho = g.texto.substr(0, g.texto.find_last_not_of('\n') + 1);
    const PorCst arquivo = somasDoArquivo(ler(caminho.substr(caminho.rfind('\n') + 1)));
    // The report after the run, over the values the run's repairs left.
    ASSERT_EQ(relatorio("cst", "csv").codigo, 0);
    const PorCst rel = somasDoRelatorio(ler(pasta / "cst.csv"));

    // The demo's one NF-e with pendencies: sale 1026 of 10/11, left out of the file.
    const std::string pendencias = ler(pasta / "SPED Pis-Cofins" / "NFe_com_Pendencias.txt");
    std::vector<std::string> deFora;
    for (std::string l : campos(pendencias, '\n')) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.find(" Nota: ") != std::string::npos && l.rfind(" - N", 0) == 0)
            deFora.push_back(l.substr(l.find(" Nota: ") + 7));
    }
    ASSERT_EQ(deFora, (std::vector<std::string>{"1026"})) << pendencias;
    EXPECT_NE(pendencias.find("Tipo Nota: Vendas"), std::string::npos);
    PorCst foraDoArquivo;
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir((pasta / "Zelta.db").string(), {}, true));
    auto rs = db.CONSULTA_Carregar(
        "SELECT I.SITUACAO_TRIBUTARIA_PIS AS CST, SUM(I.BASE_PIS) AS BP, SUM(I.VALOR_PIS) AS VP, "
        "SUM(I.BASE_COFINS) AS BC, SUM(I.VALOR_COFINS) AS VC FROM TABELA_NOTA2 I "
        "INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK WHERE N.NUMERO = 1026 AND N.TIPO_IMPRESSAO = 4 "
        "AND I.SITUACAO = 0 GROUP BY I.SITUACAO_TRIBUTARIA_PIS",
        true);
    ASSERT_TRUE(rs && !rs->vazio());
    for (long i = 0; i < rs->RecordCount(); ++i) {
        rs->Mover(i);
        const long long cst = (*rs)["CST"].inteiro();
        Somas& s = foraDoArquivo[{'S', std::string(cst < 10 ? "0" : "") + std::to_string(cst)}];
        const char* col[4] = {"BP", "VP", "BC", "VC"};
        for (int k = 0; k < 4; ++k) s.v[k] = (*rs)[col[k]].dinheiro().arredondar(2).bruto() / 100;
    }

    std::set<std::pair<char, std::string>> chaves;
    for (const PorCst* m : {&arquivo, &rel, static_cast<const PorCst*>(&foraDoArquivo)})
        for (const auto& [k, s] : *m)
            if (s.temBase()) chaves.insert(k);
    ASSERT_TRUE(chaves.count({'E', "50"}) && chaves.count({'S', "01"}));
    const char* nomes[4] = {"Base PIS", "Valor PIS", "Base COFINS", "Valor COFINS"};
    for (const auto& k : chaves) {
        const Somas a = arquivo.count(k) ? arquivo.at(k) : Somas{};
        const Somas r = rel.count(k) ? rel.at(k) : Somas{};
        const Somas f = foraDoArquivo.count(k) ? foraDoArquivo.at(k) : Somas{};
        for (int i = 0; i < 4; ++i) {
            const long long diferenca = r.v[i] - (a.v[i] + f.v[i]);
            const long long tolerancia = i % 2 ? a.linhasConsolidadas : 0;
            EXPECT_LE(std::llabs(diferenca), tolerancia)
                << k.first << " CST " << k.second << " " << nomes[i] << ": relatório " << r.v[i] << ", arquivo "
                << a.v[i] << ", fora do arquivo " << f.v[i];
        }
    }
}

}  // namespace
}  // namespace zelta
