// The finished file loses the registers no record refers to, and its counters follow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "db/leitura_paralela.h"
#include "efd/blocks/cadastros_usados.h"

namespace fs = std::filesystem;
using namespace zelta;

namespace {

std::string juntar(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l) s += x + "\r\n";
    return s;
}

class CadastrosUsados : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zelta_cadastros_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The file rewritten, read from the disk twice; then again with what it refers to gathered
    // from its bytes as a writer hands them over (in pieces that cut lines anywhere), which
    // must give the same file.
    std::string depurar(const std::string& conteudo, long removidosEsperados, const std::string& linha0111 = {}) {
        const std::string lido = depurarUmaVez(conteudo, removidosEsperados, linha0111, 0);
        for (size_t pedaco : {size_t{7}, size_t{1} << 20})
            EXPECT_EQ(depurarUmaVez(conteudo, removidosEsperados, linha0111, pedaco), lido) << pedaco;
        return lido;
    }
    std::string depurarUmaVez(const std::string& conteudo, long removidosEsperados, const std::string& linha0111,
                              size_t pedaco) {
        const std::string caminho = (dir_ / "f.txt").string();
        std::ofstream(caminho, std::ios::binary) << conteudo;
        CadastrosUsadosEmParalelo usados;
        for (size_t i = 0; pedaco && i < conteudo.size(); i += pedaco)
            usados.escrever(std::string_view(conteudo).substr(i, pedaco));
        const auto r = Fun_Depurar_Cadastros(caminho, linha0111, 0, pedaco ? &usados : nullptr);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.removidos, removidosEsperados);
        if (leiturasSimultaneas() > 1) {
            EXPECT_EQ(r.lidoUmaVez, pedaco > 0);
        }
        EXPECT_FALSE(fs::exists(caminho + ".depurando"));
        std::ifstream f(caminho, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

// Two establishments. The head office sells item 1 (UN) to A and buys nothing; its list also
// holds B, item 2 (KG) and the energy item 9001 (KWH) of a bill that names no item. The
// branch holds A too but has no document: its lists go, and so do its C010 and D010 (a block
// with no establishment left has no data). Account 1.1 is used by C170, 9.9 by nothing.
const std::vector<std::string> ANTES = {
    "|0000|006|0|||01032024|31032024|EMPRESA|11222333000181|RS|4314902||00|0|",
    "|0001|0|",
    "|0140|11222333000181|EMPRESA|11222333000181|RS||4314902|||",
    "|0150|A|CLIENTE A|1058||||||||||",
    "|0150|B|CLIENTE B|1058||||||||||",
    "|0190|KG|KG - DESC|",
    "|0190|KWH|KWH - DESC|",
    "|0190|UN|UN - DESC|",
    "|0200|1|ARROZ|||UN|00|||||17,00|",
    "|0200|2|FARINHA|||KG|00|||||17,00|",
    "|0200|9001|ENERGIA|||KWH|09|||||17,00|",
    "|0140|11222333000262|FILIAL|11222333000262|RS||4314902|||",
    "|0150|A|CLIENTE A|1058||||||||||",
    "|0190|UN|UN - DESC|",
    "|0200|1|ARROZ|||UN|00|||||17,00|",
    "|0500|01012024|04|A|4|1.1|RECEITA||11222333000181|",
    "|0500|01012024|04|A|4|9.9|OUTRA||11222333000181|",
    "|0990|18|",
    "|C001|0|",
    "|C010|11222333000181|2|",
    "|C100|1|0|A|01|00|1|1||05032024|05032024|10,00|1|0,00||10,00|1|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,17|0,76|0,00|0,00|",
    "|C170|1|1||1,00000|UN|10,00|0,00|0|000|5102||0,00|0,00|0,00|0,00|0,00|0,00||||0,00|0,00|0,00|01|10,00|1,6500|||0,17|01|10,00|7,6000|||0,76|1.1|",
    "|C010|11222333000262|2|",
    "|C990|6|",
    "|D001|0|",
    "|D010|11222333000262|",
    "|D990|3|",
    "|9001|0|",
    "|9900|0000|1|",
    "|9900|0001|1|",
    "|9900|0140|2|",
    "|9900|0150|3|",
    "|9900|0190|4|",
    "|9900|0200|4|",
    "|9900|0500|2|",
    "|9900|0990|1|",
    "|9900|C001|1|",
    "|9900|C010|2|",
    "|9900|C100|1|",
    "|9900|C170|1|",
    "|9900|C990|1|",
    "|9900|D001|1|",
    "|9900|D010|1|",
    "|9900|D990|1|",
    "|9900|9001|1|",
    "|9900|9900|20|",
    "|9900|9990|1|",
    "|9900|9999|1|",
    "|9990|23|",
    "|9999|50|",
};

TEST_F(CadastrosUsados, RetiraOsNaoUsadosECorrigeOsContadores) {
    // By hand: block 0 loses B, KG, KWH, 2, 9001 (head office), A, UN, 1 (branch) and 9.9:
    // 9 lines, 18 -> 9. Block C loses the branch's C010 (6 -> 5); block D its only D010
    // (3 -> 2, no data left). Block 9 loses the 9900 of D010 (its count is now 0): 20 -> 19
    // 9900 lines, 23 -> 22 in block 9. The file: 50 − 9 − 1 − 1 − 1 = 38 lines.
    const std::vector<std::string> depois = {
        "|0000|006|0|||01032024|31032024|EMPRESA|11222333000181|RS|4314902||00|0|",
        "|0001|0|",
        "|0140|11222333000181|EMPRESA|11222333000181|RS||4314902|||",
        "|0150|A|CLIENTE A|1058||||||||||",
        "|0190|UN|UN - DESC|",
        "|0200|1|ARROZ|||UN|00|||||17,00|",
        "|0140|11222333000262|FILIAL|11222333000262|RS||4314902|||",
        "|0500|01012024|04|A|4|1.1|RECEITA||11222333000181|",
        "|0990|9|",
        "|C001|0|",
        "|C010|11222333000181|2|",
        ANTES[20],
        ANTES[21],
        "|C990|5|",
        "|D001|1|",
        "|D990|2|",
        "|9001|0|",
        "|9900|0000|1|",
        "|9900|0001|1|",
        "|9900|0140|2|",
        "|9900|0150|1|",
        "|9900|0190|1|",
        "|9900|0200|1|",
        "|9900|0500|1|",
        "|9900|0990|1|",
        "|9900|C001|1|",
        "|9900|C010|1|",
        "|9900|C100|1|",
        "|9900|C170|1|",
        "|9900|C990|1|",
        "|9900|D001|1|",
        "|9900|D990|1|",
        "|9900|9001|1|",
        "|9900|9900|19|",
        "|9900|9990|1|",
        "|9900|9999|1|",
        "|9990|22|",
        "|9999|38|",
    };
    EXPECT_EQ(depurar(juntar(ANTES), 12), juntar(depois));
}

TEST_F(CadastrosUsados, O0111EntraDepoisDo0110EContaNosTotais) {
    // Both regimes (the 0110 already says 2), or the non-cumulative one with a common credit:
    // the 0110 then declares the apportionment by gross revenue.
    const std::pair<const char*, const char*> casos[] = {{"|0110|3|2|1||", "|0110|3|2|1||"},
                                                         {"|0110|1|1|1||", "|0110|1|2|1||"}};
    for (const auto& [de, para] : casos) {
        const std::vector<std::string> antes = {
            "|0000|006|0|||01032024|31032024|EMPRESA|11222333000181|RS|4314902||00|0|",
            "|0001|0|",
            de,
            "|0990|4|",
            "|9001|0|",
            "|9900|0000|1|",
            "|9900|0001|1|",
            "|9900|0110|1|",
            "|9900|0990|1|",
            "|9900|9001|1|",
            "|9900|9900|8|",
            "|9900|9990|1|",
            "|9900|9999|1|",
            "|9990|11|",
            "|9999|15|",
        };
        // One line more in block 0 (4 -> 5), one 9900 more (8 -> 9, block 9 11 -> 12), 17 lines.
        const std::vector<std::string> depois = {
            antes[0], antes[1], para, "|0111|1000,00|0,00|0,00|1000,00|2000,00|", "|0990|5|",
            antes[4], antes[5], antes[6], antes[7], "|9900|0111|1|", antes[8], antes[9], "|9900|9900|9|",
            antes[11], antes[12], "|9990|12|", "|9999|17|",
        };
        EXPECT_EQ(depurar(juntar(antes), 0, "|0111|1000,00|0,00|0,00|1000,00|2000,00|"), juntar(depois)) << de;
    }
}

TEST_F(CadastrosUsados, ArquivoSemSobrasFicaComoEsta) {
    const std::vector<std::string> l = {
        "|0000|006|0|||01032024|31032024|EMPRESA|11222333000181|RS|4314902||00|0|",
        "|0140|11222333000181|EMPRESA|11222333000181|RS||4314902|||",
        "|0150|A|CLIENTE A|1058||||||||||",
        "|C010|11222333000181|2|",
        "|C100|1|0|A|01|00|1|1||05032024|05032024|10,00|1|0,00||10,00|1|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,17|0,76|0,00|0,00|",
    };
    EXPECT_EQ(depurar(juntar(l), 0), juntar(l));
}

// The lines kept pass byte for byte whatever ends them (CR LF, LF alone, nothing on the last
// one) and however long they are (here one longer than the blocks the file is read in).
TEST_F(CadastrosUsados, LinhasMantidasComoEstavam) {
    std::vector<std::string> l = ANTES;
    l[9] = "|0200|2|" + std::string(3 << 20, 'X') + "|||KG|00|||||17,00|";   // an unused register, taken out
    l[20] += std::string(1 << 20, ' ');   // a kept line, long
    const std::string esperado = depurar(juntar(l), 12);
    // The same lines with other ends.
    std::string antes;
    for (size_t i = 0; i < l.size(); ++i) antes += l[i] + (i == l.size() - 1 ? "" : i % 3 == 0 ? "\n" : "\r\n");
    const std::string obtido = depurar(antes, 12);
    auto semCr = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        return t;
    };
    EXPECT_EQ(semCr(obtido) + "\n", semCr(esperado));
    EXPECT_EQ(obtido.rfind(l[0] + "\n|0001|", 0), 0u);
    EXPECT_NE(obtido.find("\r\n" + l[20] + "\r\n"), std::string::npos);
    EXPECT_EQ(obtido.substr(obtido.size() - 10), "\n|9999|38|");
}

// Bytes handed over that are not the whole file (a writer stopped short, a copy missed) are
// not trusted: the file is read from the disk, and the rewrite is the one it calls for.
TEST_F(CadastrosUsados, BytesQueNaoSaoOArquivoFazemLerOArquivo) {
    const std::string caminho = (dir_ / "f.txt").string();
    const std::string conteudo = juntar(ANTES);
    const std::string esperado = depurar(conteudo, 12);
    std::ofstream(caminho, std::ios::binary) << conteudo;
    CadastrosUsadosEmParalelo usados;
    usados.escrever(std::string_view(conteudo).substr(0, conteudo.size() / 2));
    const auto r = Fun_Depurar_Cadastros(caminho, {}, 0, &usados);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.lidoUmaVez);
    EXPECT_EQ(r.removidos, 12);
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), esperado);
}

// The validation made while the file is rewritten says what the validation of the new file
// says, findings and all (the rewritten sample has some: it is no whole file); a file left as it
// was is not rewritten, so nothing was validated.
TEST_F(CadastrosUsados, ValidacaoFeitaAoReescreverIgualADoArquivo) {
    const std::string caminho = (dir_ / "v.txt").string();
    std::ofstream(caminho, std::ios::binary) << juntar(ANTES);
    const auto r = Fun_Depurar_Cadastros(caminho, {}, 50);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.validacao);
    const ResultadoValidacao doArquivo = Validar_Arquivo_EFD(caminho, 50);
    EXPECT_GT(doArquivo.achados.size(), 0u);
    EXPECT_EQ(r.validacao->caminho, caminho);
    EXPECT_EQ(r.validacao->resumo(), doArquivo.resumo());
    ASSERT_EQ(r.validacao->achados.size(), doArquivo.achados.size());
    for (size_t i = 0; i < doArquivo.achados.size(); ++i)
        EXPECT_EQ(r.validacao->achados[i].formatar(), doArquivo.achados[i].formatar());

    const auto deNovo = Fun_Depurar_Cadastros(caminho, {}, 50);
    EXPECT_TRUE(deNovo.ok);
    EXPECT_FALSE(deNovo.validacao);
}

// Bytes handed over in pieces of any size, split anywhere, give the validation of the whole.
TEST(ValidacaoEmParalelo, PedacosDeQualquerTamanhoDaoOMesmoResultado) {
    std::string conteudo;
    for (int i = 0; i < 40000; ++i) conteudo += ANTES[static_cast<size_t>(i) % ANTES.size()] + "\r\n";
    const ResultadoValidacao inteiro = Validar_Conteudo_EFD(conteudo, 30);
    for (size_t pedaco : {size_t{1} << 20, size_t{7}, size_t{4096 + 3}}) {
        ValidacaoEmParalelo v(30);
        for (size_t i = 0; i < conteudo.size(); i += pedaco) v.escrever(std::string_view(conteudo).substr(i, pedaco));
        const auto r = v.concluir("x.txt");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->resumo(), inteiro.resumo()) << pedaco;
        ASSERT_EQ(r->achados.size(), inteiro.achados.size());
        EXPECT_EQ(r->achados.back().formatar(), inteiro.achados.back().formatar());
    }
    ValidacaoEmParalelo abandonada(30);
    abandonada.escrever(conteudo);   // its destructor ends the thread
}

}  // namespace
