// The print layout on a recording surface: every character 100 twips wide, every line 200
// twips high, a page of 10000 x 10440 twips, so 45 rows fit a page ((10440 - 1440) / 200).
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/impressao.h"

namespace zelta {
namespace {

struct Gravador : SuperficieImpressao {
    struct Texto { int pagina, x, y; std::string t; };
    struct Linha { int pagina, y; };
    int W = 10000, H = 10440, altura = 200;
    int pagina = 1;
    std::vector<Texto> textos;
    std::vector<Linha> linhas;
    std::vector<int> tamanhos;
    bool finalizado = false, abandonado = false;

    static int caracteres(const std::string& s) {
        return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    int larguraPagina() const override { return W; }
    int alturaPagina() const override { return H; }
    void orientacao(int) override {}
    void fonte(const std::string&, int tamanho, bool) override { tamanhos.push_back(tamanho); }
    int larguraTexto(const std::string& t) const override { return 100 * caracteres(t); }
    int alturaTexto(const std::string&) const override { return altura; }
    void texto(int x, int y, const std::string& t, unsigned) override { textos.push_back({pagina, x, y, t}); }
    void linha(int, int y1, int, int, unsigned) override { linhas.push_back({pagina, y1}); }
    void fundo(int, int, int, int, unsigned) override {}
    void novaPagina() override { ++pagina; }
    bool finalizar() override { return finalizado = true; }
    void abandonar() override { abandonado = true; }

    const Texto* achar(const std::string& t) const {
        for (const Texto& x : textos)
            if (x.t == t) return &x;
        return nullptr;
    }
};

GradeRelatorio gradeCom(int linhas, int resumo = 0) {
    GradeRelatorio g;
    g.titulo = "Apuração por CST de 01/03/2024 até 31/03/2024";
    g.legenda = "Todas as operações";
    g.colunas = {{"CST", 1200, Alinhamento::Centro, "", true},
                 {"Valor", 2100, Alinhamento::Direita, "STANDARD", true},
                 {"oculta", 2100, Alinhamento::Esquerda, "", false}};
    for (int i = 1; i <= linhas; ++i)
        g.linhas.push_back({{{"L" + std::to_string(i), {}}, {"", Currency::deInteiro(i * 1000)}, {"x", {}}}});
    for (int i = 1; i <= resumo; ++i) g.resumo.push_back({"Resumo " + std::to_string(i) + ": ", "1"});
    return g;
}

const CabecalhoPagina CAB{"EMPRESA TESTE", "11.01.001", Data::de(2024, 4, 2, 9, 5)};

TEST(ImpressaoGrade, CemLinhasEmTresPaginasDe45) {
    Gravador s;
    std::vector<std::string> progresso;
    AcompanhamentoImpressao a;
    a.progresso = [&](double, const std::string& t) { progresso.push_back(t); };
    const TrabalhoImpressao t = ImprimirGrade(gradeCom(100), s, {}, CAB, a);
    EXPECT_EQ(t.resultado, ResultadoImpressao::Impresso);
    EXPECT_EQ(t.linhasPorPagina, 45);
    EXPECT_EQ(t.paginas, 3);
    EXPECT_TRUE(s.finalizado);
    struct Caso { const char* linha; int pagina; };
    for (const Caso& c : {Caso{"L1", 1}, Caso{"L45", 1}, Caso{"L46", 2}, Caso{"L90", 2}, Caso{"L91", 3}, Caso{"L100", 3}}) {
        ASSERT_NE(s.achar(c.linha), nullptr) << c.linha;
        EXPECT_EQ(s.achar(c.linha)->pagina, c.pagina) << c.linha;
    }
    for (int p = 1; p <= 3; ++p) {
        const std::string direita = "Zelta SPED - Pis/Cofins 11.01.001 - 02/04/24 - 09:05 - Pág. " + std::to_string(p);
        const auto* x = s.achar(direita);
        ASSERT_NE(x, nullptr) << direita;
        EXPECT_EQ(x->pagina, p);
        EXPECT_EQ(x->x + Gravador::caracteres(direita) * 100, s.W);   // ends at the right margin
    }
    EXPECT_NE(s.achar("Apuração por CST de 01/03/2024 até 31/03/2024 [Todas as operações]"), nullptr);
    EXPECT_EQ(progresso.back(), "Imprimindo 3/3");
    EXPECT_EQ(s.achar("x"), nullptr);   // the hidden column is not printed
}

TEST(ImpressaoGrade, SeparadorACadaCincoMenosNoFimDaPagina) {
    Gravador s;
    ConfigImpressao cfg;
    cfg.intervaloSeparador = 5;
    ImprimirGrade(gradeCom(100), s, cfg, CAB);
    // Rows a separator follows: the line stands at the top of the row after it.
    std::vector<int> depoisDe;
    for (const auto& l : s.linhas) {
        for (int r = 1; r <= 100; ++r) {
            const auto* prox = s.achar("L" + std::to_string(r + 1));
            if (prox && prox->pagina == l.pagina && prox->y == l.y) depoisDe.push_back(r);
        }
    }
    const std::vector<int> esperado = {5, 10, 15, 20, 25, 30, 35, 40, 50, 55, 60, 65, 70, 75, 80, 85, 95};
    EXPECT_EQ(depoisDe, esperado);
    EXPECT_EQ(s.linhas.size(), esperado.size() + 3);   // plus one under each page header
}

TEST(ImpressaoGrade, ResumoMudaDePaginaQuandoNaoCabe) {
    struct Caso { int linhas; int paginas; };
    // 45 per page: 40 rows leave 5 lines (too few for 10 + 1), 34 rows leave 11.
    for (const Caso& c : {Caso{40, 2}, Caso{34, 1}}) {
        Gravador s;
        const TrabalhoImpressao t = ImprimirGrade(gradeCom(c.linhas, 10), s, {}, CAB);
        EXPECT_EQ(t.paginas, c.paginas) << c.linhas;
        ASSERT_NE(s.achar("Resumo 1: 1"), nullptr);
        EXPECT_EQ(s.achar("Resumo 1: 1")->pagina, c.paginas);
        EXPECT_EQ(s.achar("Resumo 10: 1")->pagina, c.paginas);
        // An empty line between the last row (or the column titles) and the summary.
        const auto* ultima = s.achar("L" + std::to_string(c.linhas));
        if (c.paginas == 1) {
            EXPECT_EQ(s.achar("Resumo 1: 1")->y, ultima->y + 400);
        }
    }
}

TEST(ImpressaoGrade, FonteAbaixoDe4ImprimeComo10) {
    Gravador s;
    ConfigImpressao cfg;
    cfg.tamanhoFonte = 3;
    const TrabalhoImpressao t = ImprimirGrade(gradeCom(3), s, cfg, CAB);
    EXPECT_EQ(t.tamanhoFonte, 10);
    EXPECT_TRUE(std::all_of(s.tamanhos.begin(), s.tamanhos.end(), [](int x) { return x == 10; }));
}

TEST(ImpressaoGrade, CancelarNaoEnviaNada) {
    Gravador s;
    int linhas = 0;
    AcompanhamentoImpressao a;
    a.cancelado = [&] { return ++linhas >= 3; };
    const TrabalhoImpressao t = ImprimirGrade(gradeCom(100), s, {}, CAB, a);
    EXPECT_EQ(t.resultado, ResultadoImpressao::Cancelado);
    EXPECT_TRUE(s.abandonado);
    EXPECT_FALSE(s.finalizado);
    EXPECT_NE(s.achar("L3"), nullptr);      // stops after the current row
    EXPECT_EQ(s.achar("L4"), nullptr);
}

TEST(ImpressaoGrade, SemColunaImprimivelOuSemLinhas) {
    std::vector<std::string> msgs;
    AcompanhamentoImpressao a;
    a.mensagem = [&](const std::string& m, bool) { msgs.push_back(m); };
    GradeRelatorio g = gradeCom(3);
    g.colunas[0].largura = 180;
    g.colunas[1].visivel = false;
    Gravador s;
    EXPECT_EQ(ImprimirGrade(g, s, {}, CAB, a).resultado, ResultadoImpressao::SemColunas);
    EXPECT_TRUE(s.textos.empty());
    Gravador s2;
    EXPECT_EQ(ImprimirGrade(gradeCom(0), s2, {}, CAB, a).resultado, ResultadoImpressao::SemDados);
    EXPECT_FALSE(s2.finalizado);
    EXPECT_EQ(msgs, (std::vector<std::string>{"Nenhuma Coluna está Visível para Impressão",
                                              "Não existem dados para impressão do relatório."}));
}

TEST(ImpressaoGrade, TextosCortadosNaLarguraDaColuna) {
    GradeRelatorio g = gradeCom(1);
    g.linhas[0].celulas[0].texto = "ÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚÁÉÍÓÚ";
    Gravador s;
    ImprimirGrade(g, s, {}, CAB);
    // CST takes 1200 / 3300 of the width: 36,36 % -> 3636 twips; the text gets (36,36 - 1) %
    // = 3536 twips: 35 characters.
    const auto it = std::find_if(s.textos.begin(), s.textos.end(), [](const auto& t) { return t.t.rfind("ÁÉ", 0) == 0; });
    ASSERT_NE(it, s.textos.end());
    EXPECT_EQ(Gravador::caracteres(it->t), 35);
    // The money column ends at the page's right edge.
    const auto* v = s.achar("1.000,00");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x + 800, 3636 + 6364);
}

}  // namespace
}  // namespace zelta
