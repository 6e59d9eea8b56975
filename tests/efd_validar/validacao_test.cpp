// The validator over a small file checked by hand: clean as written, each single fault found
// at its line, all the faults together one finding each, and garbage of every kind read to the
// end without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "efd/validacao_efd.h"
#include "efd/validacao_efd_interno.h"
#include "arquivo_exemplo.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// One substitution in the sample file: the first occurrence of de on the given line is replaced by
// para.
struct Troca {
    size_t linha;      // 1-based
    std::string de, para;
};

// One seeded fault: the substitutions that produce it and the finding it must yield, matched on
// line, record, severity and text all at once.
struct Falha {
    // Also used as the name of the parameterized test instance, so it may hold only letters,
    // digits and underscores.
    const char* nome;
    std::vector<Troca> trocas;
    size_t linha;              // where the finding must be reported
    std::string reg;
    Gravidade gravidade;
    std::string texto;
};

// Worked from the file's lines by hand (see arquivo_exemplo.h for its totals).
const std::vector<Falha>& falhas() {
    static const std::vector<Falha> f = {
        {"BaseDoM210UmCentavoAcima",
         {{34, "|M210|01|1000,00|1000,00|0,00|0,00|1000,00|", "|M210|01|1000,00|1000,01|0,00|0,00|1000,01|"}},
         34, "M210", Gravidade::Erro,
         "VL_BC_CONT 1000,01 à alíquota 1,6500% diferente da soma das bases dos documentos 1000,00"},
        {"CstDoItemDe01Para06",
         {{18, "|01|1000,00|7,6000|", "|06|1000,00|7,6000|"}},
         18, "C170", Gravidade::Erro, "CST_COFINS 06 sem contribuição, mas VL_COFINS 76,00"},
        {"ParticipanteSemUso",
         {{20, "|C100|0|1|FOR1|", "|C100|0|1|CLI1|"}},
         7, "0150", Gravidade::Aviso,
         "COD_PART FOR1 não usado por nenhum registro do estabelecimento 12345678000195"},
        {"ParticipanteSem0150",
         {{17, "|C100|1|0|CLI1|", "|C100|1|0|CLI9|"}},
         17, "C100", Gravidade::Erro,
         "COD_PART CLI9 sem registro 0150 no estabelecimento 12345678000195 (0140 da linha 5)"},
        {"CreditoDescontadoAcimaDaContribuicao",
         {{30, "|8,25|0,00|0,00|0,00|8,25|0|8,25|0,00|", "|8,25|10,00|0,00|0,00|18,25|0|18,25|0,00|"},
          {32, "|M200|16,50|8,25|0,00|8,25|0,00|0,00|8,25|0,00|0,00|0,00|0,00|8,25|",
           "|M200|16,50|18,25|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"},
          {33, "|M205|08|691201|8,25|", "|M205|08|691201|0,00|"}},
         32, "M200", Gravidade::Erro, "VL_TOT_CRED_DESC 18,25 maior que VL_TOT_CONT_NC_PER 16,50"},
        {"ChaveComDigitoErrado",
         {{17, "1000001017|", "1000001018|"}},
         17, "C100", Gravidade::Erro,
         "CHV_NFE 35261112345678000195550010000001011000001018: dígito verificador 8, o certo é 7"},
        {"NumeroDiferenteDoDaChave",
         {{20, "|55|00|1|5001|", "|55|00|1|5002|"}},
         20, "C100", Gravidade::Aviso, "NUM_DOC 5002 diferente do número 5001 da chave"},
        {"DebitoDoM605DiferenteDoM600",
         {{40, "|M605|08|585604|38,00|", "|M605|08|585604|37,00|"}},
         40, "M605", Gravidade::Erro, "VL_DEBITO do campo 08 soma 37,00, diferente de VL_CONT_NC_REC 38,00 do M600"},
        {"BlocoComDadosDizQueNaoTem",
         {{15, "|C001|0|", "|C001|1|"}},
         15, "C001", Gravidade::Erro, "IND_MOV 1 (sem dados) num bloco com 6 registros de dados"},
        {"EncerramentoDoBlocoComContagemErrada",
         {{22, "|C990|8|", "|C990|9|"}},
         22, "C990", Gravidade::Erro, "QTD_LIN_C 9 diferente das 8 linhas do bloco"},
        {"Contagem9900Errada",
         {{65, "|9900|C170|3|", "|9900|C170|2|"}},
         65, "9900", Gravidade::Erro, "QTD_REG_BLC de C170 2 diferente das 3 linhas C170 do arquivo"},
    };
    return f;
}

// Troca lines are 1-based, hence the minus one; at() throws on a line past the end. ASSERT_NE
// returns only from aplicar, so the calling test goes on with that line unchanged but already
// marked as failed.
void aplicar(std::vector<std::string>& linhas, const Troca& t) {
    std::string& l = linhas.at(t.linha - 1);
    const size_t p = l.find(t.de);
    ASSERT_NE(p, std::string::npos) << "linha " << t.linha << ": " << l;
    l.replace(p, t.de.size(), t.para);
}

// Prints every finding in its printed form, followed by the summary; used as the failure message,
// so a mismatch shows everything that was found.
std::string listar(const ResultadoValidacao& r) {
    std::string s;
    for (const auto& a : r.achados) s += a.formatar() + "\n";
    return s + r.resumo();
}

// Counts the findings equal to the expected one on all four fields. Callers expect exactly 1, so a
// missing finding fails, and so does a repeated one.
size_t ocorrencias(const ResultadoValidacao& r, const Falha& f) {
    return static_cast<size_t>(std::count_if(r.achados.begin(), r.achados.end(), [&](const AchadoValidacao& a) {
        return a.linha == f.linha && a.reg == f.reg && a.gravidade == f.gravidade && a.texto == f.texto;
    }));
}

// The unchanged sample must be read, have 98 lines and give no finding. Every other test changes
// only a few lines of this file.
TEST(ValidacaoEfd, ArquivoConferidoAMaoNaoTemAchados) {
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(LinhasArquivoExemplo()));
    EXPECT_TRUE(r.lido);
    EXPECT_EQ(r.linhas, 98u);
    EXPECT_TRUE(r.achados.empty()) << listar(r);
    EXPECT_EQ(r.resumo(), "Validação: 98 linhas, 0 erros, 0 avisos.");
}

class FalhaUnica : public testing::TestWithParam<Falha> {};

// Beyond being found once, semErros must be true exactly when the expected finding is a warning:
// one warning does not make the file erroneous.
TEST_P(FalhaUnica, AchadaNaSuaLinha) {
    const Falha& f = GetParam();
    auto linhas = LinhasArquivoExemplo();
    for (const auto& t : f.trocas) aplicar(linhas, t);
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
    EXPECT_EQ(ocorrencias(r, f), 1u) << listar(r);
    EXPECT_EQ(r.semErros(), f.gravidade == Gravidade::Aviso) << listar(r);
}

// The name generator gives each instance the name in Falha::nome.
INSTANTIATE_TEST_SUITE_P(Arquivo, FalhaUnica, testing::ValuesIn(falhas()),
                         [](const testing::TestParamInfo<Falha>& i) { return std::string(i.param.nome); });

// With all faults in one file, each expected finding still appears once. No fault hides another or
// makes another appear twice.
TEST(ValidacaoEfd, TodasAsFalhasJuntasUmaLinhaCada) {
    auto linhas = LinhasArquivoExemplo();
    for (const auto& f : falhas())
        for (const auto& t : f.trocas) aplicar(linhas, t);
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
    for (const auto& f : falhas()) EXPECT_EQ(ocorrencias(r, f), 1u) << f.nome << "\n" << listar(r);
    // No finding is said twice.
    std::set<std::string> vistos;
    // insert returns false in second when the same text is already in the set, which flags a
    // repeated finding.
    for (const auto& a : r.achados) EXPECT_TRUE(vistos.insert(a.formatar()).second) << a.formatar();
    // This equality holds only if nothing goes unlisted in this file.
    EXPECT_EQ(r.erros + r.avisos, r.achados.size());
}

TEST(ValidacaoEfd, ItemAntesDoSeuDocumento) {
    auto linhas = LinhasArquivoExemplo();
    std::swap(linhas[16], linhas[17]);   // the sale's first C170 (line 18) before its C100 (line 17)
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
    ASSERT_EQ(r.achados.size(), 1u) << listar(r);
    EXPECT_EQ(r.achados[0].formatar(), "Linha 17 C170: C170 fora de um registro C100 (está sob C010)");
}

TEST(ValidacaoEfd, FormatoDaLinhaEDoResumo) {
    // Aggregate order is linha, reg, gravidade, texto. A warning gets "aviso:" after the record,
    // and linha 0 prints as "Arquivo:" instead of a line and a record.
    AchadoValidacao a{1132, "M200", Gravidade::Erro, "VL_TOT_CRED_DESC 84,59 maior que VL_TOT_CONT_NC_PER 81,60"};
    EXPECT_EQ(a.formatar(), "Linha 1132 M200: VL_TOT_CRED_DESC 84,59 maior que VL_TOT_CONT_NC_PER 81,60");
    a.gravidade = Gravidade::Aviso;
    EXPECT_EQ(a.formatar(), "Linha 1132 M200: aviso: VL_TOT_CRED_DESC 84,59 maior que VL_TOT_CONT_NC_PER 81,60");
    EXPECT_EQ((AchadoValidacao{0, "", Gravidade::Erro, "bloco M ausente"}).formatar(), "Arquivo: bloco M ausente");

    ResultadoValidacao r;
    r.lido = true;
    r.linhas = 1;
    r.erros = 1;
    r.avisos = 2;
    // A count of 1 takes the singular ("linha", "erro"), and 2 takes the plural.
    EXPECT_EQ(r.resumo(), "Validação: 1 linha, 1 erro, 2 avisos.");
    // The value is in hundredths by default, so -299 prints as -2,99; the second argument sets the
    // number of decimals, so 5 at 4 gives 0,0005.
    EXPECT_EQ(Formatar_Decimal(-299), "-2,99");
    EXPECT_EQ(Formatar_Decimal(5, 4), "0,0005");
}

TEST(ValidacaoEfd, NumerosEArredondamento) {
    using namespace zelta::validacao;
    struct Caso {
        const char* texto;
        int escala;
        bool ok;
        Valor valor;
    } casos[] = {
        {"1234,5", 2, true, 123450}, {"0,005", 2, true, 1},     {"-2,99", 2, true, -299},
        {"1,65", 4, true, 16500},    {"7", 2, true, 700},       {"", 2, false, 0},
        {"1.234,00", 2, false, 0},   {"12,3a", 2, false, 0},    {",5", 2, false, 0},
        {"-", 2, false, 0},          {"12,", 2, false, 0},      {"1,2,3", 2, false, 0},
        {"0,125", 2, true, 13},      {"1,994", 2, true, 199},   {"-0,005", 2, true, -1},
        {"9", 0, true, 9},           {"9,5", 0, true, 10},      {"+1", 2, false, 0},
        {"999999999999999,99", 2, true, 99999999999999999}, {"1234567890123456", 2, false, 0},
        {"123456789012345", 4, false, 0},
    };
    // Ler_Numero reads a comma decimal into an integer scaled by 10^escala, rounding half away
    // from zero. For example, "0,125" at 2 gives 13, "-0,005" gives -1 and "9,5" at 0 gives 10. It
    // refuses empty text, thousand dots, a leading plus, a side of the comma without digits, a
    // second comma and letters. Fifteen integer digits at scale 2 are accepted, while sixteen at
    // 2, or fifteen at 4, are refused. v is compared only when reading succeeds.
    for (const auto& c : casos) {
        Valor v = 0;
        EXPECT_EQ(Ler_Numero(c.texto, c.escala, v), c.ok) << c.texto;
        if (c.ok) {
            EXPECT_EQ(v, c.valor) << c.texto;
        }
    }
    // 9,58 × 7,6% = 0,72808 -> 0,73; 50,00 × 1,65% = 0,825 -> 0,83 (half away from zero).
    EXPECT_EQ(Imposto_Por_Aliquota(958, 76000), 73);
    // The rate comes at scale 4 as Ler_Numero reads it, so 1,65% is 16500, and the base of 5000 is
    // 50,00.
    EXPECT_EQ(Imposto_Por_Aliquota(5000, 16500), 83);
    // Rounding is symmetric: -0,825 gives -0,83, not -0,82.
    EXPECT_EQ(Imposto_Por_Aliquota(-5000, 16500), -83);
    // 10,000 units × 0,8600 per unit = 8,60.
    EXPECT_EQ(Imposto_Por_Quantidade(10000, 8600), 860);
}

TEST(ValidacaoEfd, EstabelecimentoSemDocumentosNoBloco) {
    auto linhas = LinhasArquivoExemplo();
    // Block D identifies the establishment with nothing under it: D001 0, D010, D990 3.
    linhas[22] = "|D001|0|";
    linhas.insert(linhas.begin() + 23, "|D010|12345678000195|");
    linhas[24] = "|D990|3|";
    linhas.insert(linhas.begin() + 70, "|9900|D010|1|");   // among the 9900 lines
    linhas[97] = "|9900|9900|48|";
    linhas[98] = "|9990|51|";
    linhas[99] = "|9999|100|";
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
    ASSERT_EQ(r.achados.size(), 1u) << listar(r);
    EXPECT_EQ(r.achados[0].formatar(),
              "Linha 24 D010: aviso: estabelecimento sem documentos no bloco D: não deve ser identificado nele");
}

// Block F of another program: an F100 of 100,00 taxed at the basic rates that block M left out.
std::vector<std::string> comF100(bool comF120) {
    auto linhas = LinhasArquivoExemplo();
    // The F990 counts its own line, hence size()+1: 4 without the F120 and 5 with it.
    std::vector<std::string> blocoF = {
        "|F001|0|", "|F010|12345678000195|",
        "|F100|1|CLI1|P1|10112026|100,00|01|100,00|1,6500|1,65|01|100,00|7,6000|7,60|||3.01|||"};
    std::vector<std::string> nove = {"|9900|F010|1|", "|9900|F100|1|"};
    if (comF120) {
        // A record this validator does not total (depreciation credits).
        blocoF.push_back("|F120|01|01|0|1000,00|0,00|0,00|1000,00|0|50|1000,00|1,6500|16,50|50|1000,00|7,6000|76,00||||");
        nove.push_back("|9900|F120|1|");
    }
    // Taken before F990 is pushed, this is the net number of lines the block adds. It replaces
    // F001 and F990, so without the F120 it is 2.
    const size_t extras = blocoF.size() - 1;
    blocoF.push_back("|F990|" + std::to_string(blocoF.size() + 1) + "|");
    linhas.erase(linhas.begin() + 24, linhas.begin() + 26);   // F001 and F990 (lines 25 and 26)
    linhas.insert(linhas.begin() + 24, blocoF.begin(), blocoF.end());
    const size_t nove9900 = 47 + nove.size();
    // end()-3 is the 9900 of 9900, so the new lines go before it. Afterwards the last three
    // indices are again the 9900 of 9900, the 9990 and the 9999.
    linhas.insert(linhas.end() - 3, nove.begin(), nove.end());   // before the 9900 of 9900
    linhas[linhas.size() - 3] = "|9900|9900|" + std::to_string(nove9900) + "|";
    linhas[linhas.size() - 2] = "|9990|" + std::to_string(50 + nove.size()) + "|";
    // Without the F120, 98 + 2 + 2 gives 102.
    linhas[linhas.size() - 1] = "|9999|" + std::to_string(98 + extras + nove.size()) + "|";
    return linhas;
}

// The F100 adds 100,00 to the document bases at both basic rates. On each of M210 and M610 this
// gives an error on the base and a warning on the revenue, and esperado also fixes their order.
TEST(ValidacaoEfd, F100DeOutroProgramaEntraNaConciliacao) {
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(comF100(false)));
    // M210 at line 36 and M610 at line 43 after the two lines of block F: 1.000,00 + 100,00.
    std::vector<std::string> esperado = {
        "Linha 36 M210: VL_BC_CONT 1000,00 à alíquota 1,6500% diferente da soma das bases dos documentos 1100,00",
        "Linha 36 M210: aviso: VL_REC_BRT 1000,00 à alíquota 1,6500% diferente da receita dos documentos 1100,00",
        "Linha 43 M610: VL_BC_CONT 1000,00 à alíquota 7,6000% diferente da soma das bases dos documentos 1100,00",
        "Linha 43 M610: aviso: VL_REC_BRT 1000,00 à alíquota 7,6000% diferente da receita dos documentos 1100,00",
    };
    std::vector<std::string> achados;
    for (const auto& a : r.achados) achados.push_back(a.formatar());
    EXPECT_EQ(achados, esperado) << listar(r);
}

TEST(ValidacaoEfd, RegistroNaoSomadoTornaAConciliacaoAviso) {
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(comF100(true)));
    EXPECT_EQ(r.erros, 0u) << listar(r);
    const std::string texto = listar(r);
    EXPECT_NE(texto.find("Linha 28 F120: aviso: registro fora da tabela de leiaute (1 linha)"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Linha 37 M210: aviso: VL_BC_CONT 1000,00 à alíquota 1,6500% diferente da soma das bases "
                         "dos documentos 1100,00 (o arquivo tem registros F120 que esta validação não soma)"),
              std::string::npos)
        << texto;
}

// The sale of P1 taxed by quantity (CST 03): 10 units at 1,65 and 7,60 a unit give the same
// 16,50 and 76,00, stated as quantity and amount per unit in C170 and M210/M610 (COD_CONT 03).
std::vector<std::string> porQuantidade() {
    auto linhas = LinhasArquivoExemplo();
    aplicar(linhas, {18, "|01|1000,00|1,6500|||16,50|01|1000,00|7,6000|||76,00|",
                     "|03|||10,000|1,6500|16,50|03|||10,000|7,6000|76,00|"});
    aplicar(linhas, {34, "|M210|01|1000,00|1000,00|0,00|0,00|1000,00|1,6500|||16,50|",
                     "|M210|03|1000,00|0,00|0,00|0,00|0,00||10,000|1,6500|16,50|"});
    aplicar(linhas, {41, "|M610|01|1000,00|1000,00|0,00|0,00|1000,00|7,6000|||76,00|",
                     "|M610|03|1000,00|0,00|0,00|0,00|0,00||10,000|7,6000|76,00|"});
    return linhas;
}

TEST(ValidacaoEfd, ContribuicaoPorQuantidade) {
    {
        const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(porQuantidade()));
        EXPECT_TRUE(r.achados.empty()) << listar(r);
    }
    // Each case gets a fresh copy of the quantity file. An item ten cents off the quantity product
    // (16,60 against 16,50) is an error, while one cent off (76,01 against 76,00) is only a
    // warning. An M210 at 1,6600 per unit matches no document taxed at that amount.
    const std::vector<Falha> casos = {
        {"ImpostoDoItemForaDaQuantidade",
         {{18, "|10,000|1,6500|16,50|", "|10,000|1,6500|16,60|"}},
         18, "C170", Gravidade::Erro, "VL_PIS 16,60 diferente de quantidade 10,000 × 1,6500 = 16,50"},
        {"ImpostoDoItemUmCentavoFora",
         {{18, "|10,000|7,6000|76,00|", "|10,000|7,6000|76,01|"}},
         18, "C170", Gravidade::Aviso, "VL_COFINS 76,01 diferente de quantidade 10,000 × 7,6000 = 76,00"},
        {"QuantidadeDoM210DiferenteDosDocumentos",
         {{34, "||10,000|1,6500|16,50|0,00|0,00|0,00|0,00|16,50|", "||11,000|1,6500|18,15|0,00|0,00|0,00|0,00|18,15|"}},
         34, "M210", Gravidade::Erro,
         "QUANT_BC 11,000 a 1,6500 por unidade diferente da soma das quantidades dos documentos 10,000"},
        {"ContribuicaoDoM610ForaDaQuantidade",
         {{41, "||10,000|7,6000|76,00|", "||10,000|7,6000|75,00|"}},
         41, "M610", Gravidade::Erro, "VL_CONT_APUR 75,00 diferente da quantidade 10,000 × 7,6000 = 76,00"},
        {"M210PorQuantidadeSemDocumento",
         {{34, "||10,000|1,6500|", "||10,000|1,6600|"}, {34, "|16,50|0,00|0,00|0,00|0,00|16,50|", "|16,60|0,00|0,00|0,00|0,00|16,60|"}},
         34, "M210", Gravidade::Erro, "QUANT_BC 10,000 a 1,6600 por unidade sem documento tributado por quantidade"},
    };
    for (const Falha& f : casos) {
        auto linhas = porQuantidade();
        for (const auto& t : f.trocas) aplicar(linhas, t);
        const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
        EXPECT_EQ(ocorrencias(r, f), 1u) << f.nome << "\n" << listar(r);
    }
}

TEST(ValidacaoEfd, CteComSerieTipoEReferenciaEmBranco) {
    const std::string chave = "35261144555666000172570010000000771000000773";   // series 1, number 77
    auto linhas = LinhasArquivoExemplo();
    // Block D with one freight CT-e: D001 0, D010, D100, D990 4 (lines 23 to 26).
    linhas[22] = "|D001|0|";
    linhas[23] = "|D990|4|";
    // The D100 leaves SER and TP_CT-e empty, repeats its own key as the referenced key and has
    // VL_SERV 0,00 against VL_DOC 850,00. Each of these gives its own warning, in the order of
    // esperado.
    linhas.insert(linhas.begin() + 23, {"|D010|12345678000195|", "|D100|0|1|FOR1|57|00|||77|" + chave +
                                                                     "|02112026|03112026||" + chave +
                                                                     "|850,00|0,00|1|0,00|0,00|0,00|0,00|||"});
    linhas.insert(linhas.end() - 3, {"|9900|D010|1|", "|9900|D100|1|"});
    linhas[linhas.size() - 3] = "|9900|9900|49|";
    linhas[linhas.size() - 2] = "|9990|52|";
    linhas[linhas.size() - 1] = "|9999|102|";
    const ResultadoValidacao r = Validar_Conteudo_EFD(JuntarLinhasCrLf(linhas));
    std::vector<std::string> achados;
    for (const auto& a : r.achados) achados.push_back(a.formatar());
    const std::vector<std::string> esperado = {
        "Linha 25 D100: aviso: SER vazio; a chave traz a série 1",
        "Linha 25 D100: aviso: TP_CT-e vazio num CT-e com chave (0 para um CT-e normal)",
        "Linha 25 D100: aviso: CHV_CTE_REF repete a chave do próprio CT-e (deve ser a de outro CT-e)",
        "Linha 25 D100: aviso: VL_SERV 0,00 num CT-e de VL_DOC 850,00",
    };
    EXPECT_EQ(achados, esperado) << listar(r);
}

// Files that are not what they should be: every one is read to its end, every fault is a
// line of its own and the counts add up.
struct Lixo {
    // nome names the instance; temErro says whether at least one error must be found, and only the
    // UTF-8 file expects none.
    const char* nome;
    std::string bytes;
    bool temErro;
};

std::vector<Lixo> lixos() {
    const std::string valido = JuntarLinhasCrLf(LinhasArquivoExemplo());
    std::string binario;
    // A fixed byte pattern, the same on every run.
    for (int i = 0; i < 20000; ++i) binario += static_cast<char>((i * 7919 + 13) % 256);
    std::string soLf = valido;
    soLf.erase(std::remove(soLf.begin(), soLf.end(), '\r'), soLf.end());
    std::string utf8 = valido;
    // The replacement is longer than the 15 bytes it removes but adds no line, so the file differs
    // from the sample only in the encoding of that text.
    utf8.replace(utf8.find("EMPRESA EXEMPLO"), 15, "EMPRESA A\xC3\x87\xC3\x83O LT");   // "AÇÃO" in UTF-8
    std::string semBarras;
    // Each line loses its leading pipe.
    for (const auto& l : LinhasArquivoExemplo()) semBarras += l.substr(1) + "\r\n";
    // Amounts at the layout's limit, summed over many lines.
    auto enormes = LinhasArquivoExemplo();
    // The item line carries the largest amounts the layout allows, and 300 copies are inserted
    // after it. Their sum far exceeds one field, and the file must still be read to the end and
    // report errors.
    enormes[17] = "|C170|1|P1||10|UN|999999999999999,99|0,00|0|000|5102||0,00|0,00|0,00|0,00|0,00|0,00||||0,00|0,00|0,00|"
                  "01|999999999999999,99|7,6000|||75999999999999,99|01|999999999999999,99|7,6000|||75999999999999,99|3.01|";
    enormes.insert(enormes.begin() + 18, 300, enormes[17]);
    return {
        {"Vazio", "", true},
        {"ValoresEnormes", JuntarLinhasCrLf(enormes), true},
        {"Binario", binario, true},
        {"CortadoNoMeio", valido.substr(0, valido.size() / 2), true},
        {"SoLf", soLf, true},
        {"LinhaEnorme", std::string(200000, 'x') + "\r\n" + valido, true},
        {"SemBarraInicial", semBarras, true},
        {"Utf8", utf8, false},
        {"SoCabecalho", "|0000|006|\r\n", true},
    };
}

class ArquivoRuim : public testing::TestWithParam<Lixo> {};

// Every malformed input must be read, give errors exactly when temErro says so and give no empty
// finding text. Its counts must add up: erros plus avisos equal the listed findings plus
// naoListados.
TEST_P(ArquivoRuim, LidoAteOFimSemQueda) {
    const Lixo& x = GetParam();
    const ResultadoValidacao r = Validar_Conteudo_EFD(x.bytes);
    EXPECT_TRUE(r.lido);
    EXPECT_EQ(r.erros > 0, x.temErro) << listar(r);
    EXPECT_EQ(r.erros + r.avisos, r.achados.size() + r.naoListados);
    for (const auto& a : r.achados) EXPECT_FALSE(a.texto.empty());
}

INSTANTIATE_TEST_SUITE_P(Arquivos, ArquivoRuim, testing::ValuesIn(lixos()),
                         [](const testing::TestParamInfo<Lixo>& i) { return std::string(i.param.nome); });

TEST(ValidacaoEfd, ArquivoUtf8EAvisado) {
    std::string utf8 = JuntarLinhasCrLf(LinhasArquivoExemplo());
    utf8.replace(utf8.find("EMPRESA EXEMPLO"), 15, "EMPRESA A\xC3\x87\xC3\x83O LT");
    const ResultadoValidacao r = Validar_Conteudo_EFD(utf8);
    ASSERT_EQ(r.achados.size(), 1u) << listar(r);
    EXPECT_EQ(r.achados[0].linha, 1u);
    EXPECT_EQ(r.achados[0].gravidade, Gravidade::Aviso);
}

TEST(ValidacaoEfd, AchadosAlemDoLimiteSoSaoContados) {
    std::string soLf = JuntarLinhasCrLf(LinhasArquivoExemplo());
    soLf.erase(std::remove(soLf.begin(), soLf.end(), '\r'), soLf.end());
    // The second argument caps the listed findings at 10. With LF-only line ends each of the 98
    // lines gives one error, so 98 are counted and 88 are left out of the list.
    const ResultadoValidacao r = Validar_Conteudo_EFD(soLf, 10);
    EXPECT_EQ(r.achados.size(), 10u);
    EXPECT_EQ(r.erros, 98u);   // one per line
    EXPECT_EQ(r.naoListados, 88u);
}

// The two halves run at once (each field against the layout; the rest) list what one pass
// lists, in its order, also when the limit cuts the list: faults of every kind on the same
// lines, some found only at the end of the file.
TEST(ValidacaoEfd, DuasMetadesIguaisAUmaPassagem) {
    auto todas = LinhasArquivoExemplo();
    for (const auto& f : falhas())
        for (const auto& t : f.trocas) aplicar(todas, t);
    // A line with a field fault, a wrong field count and an unknown record in its neighbourhood.
    todas[17].replace(todas[17].find("|1000,00|"), 9, "|1x00,00|");
    todas.insert(todas.begin() + 20, "|C171|A|B|");
    todas.insert(todas.begin() + 8, "|0190|UN|");
    std::string soLf = JuntarLinhasCrLf(LinhasArquivoExemplo());
    soLf.erase(std::remove(soLf.begin(), soLf.end(), '\r'), soLf.end());
    std::vector<std::pair<std::string, std::string>> arquivos = {{"TodasAsFalhas", JuntarLinhasCrLf(todas)},
                                                                 {"SoLf", soLf}};
    for (const Lixo& x : lixos()) arquivos.emplace_back(x.nome, x.bytes);
    for (const auto& [nome, bytes] : arquivos) {
        // Limits range from 0 (nothing listed) up to LIMITE_ACHADOS_LISTADOS. For each limit, the
        // split run must equal the single pass in every count and in the order, text and severity
        // of the findings.
        for (size_t limite : {size_t{0}, size_t{1}, size_t{3}, size_t{17}, LIMITE_ACHADOS_LISTADOS}) {
            SCOPED_TRACE(nome + ", limite " + std::to_string(limite));
            // Validar_Conteudo_Num_So is the single-pass reference that the split run is compared
            // with.
            const ResultadoValidacao um = validacao::Validar_Conteudo_Num_So(bytes, limite);
            const ResultadoValidacao dois = Validar_Conteudo_EFD(bytes, limite);
            EXPECT_EQ(dois.linhas, um.linhas);
            EXPECT_EQ(dois.erros, um.erros);
            EXPECT_EQ(dois.avisos, um.avisos);
            EXPECT_EQ(dois.naoListados, um.naoListados);
            // ASSERT stops this iteration when the sizes differ, so the loop below never indexes
            // past the shorter list.
            ASSERT_EQ(dois.achados.size(), um.achados.size()) << listar(dois) << "\n---\n" << listar(um);
            for (size_t i = 0; i < um.achados.size(); ++i) {
                EXPECT_EQ(dois.achados[i].formatar(), um.achados[i].formatar()) << i;
                EXPECT_EQ(dois.achados[i].gravidade, um.achados[i].gravidade) << i;
            }
        }
    }
    // The file of every fault has findings of both halves, some on the same line.
    const ResultadoValidacao r = Validar_Conteudo_EFD(arquivos[0].second);
    auto tem = [&](size_t linha, const std::string& trecho) {
        return std::any_of(r.achados.begin(), r.achados.end(), [&](const AchadoValidacao& a) {
            return a.linha == linha && a.texto.find(trecho) != std::string::npos;
        });
    };
    EXPECT_TRUE(tem(19, "VL_ITEM: não numérico")) << listar(r);
    EXPECT_TRUE(tem(19, "CST_COFINS 06")) << listar(r);
    EXPECT_TRUE(tem(13, "QTD_LIN_0")) << listar(r);
}

TEST(ValidacaoEfd, ArquivoInexistenteNaoELido) {
    const ResultadoValidacao r = Validar_Arquivo_EFD("/nao/existe/arquivo.txt");
    // A path that cannot be opened leaves lido false, and semErros is false as well, so an unread
    // file is not reported as free of errors.
    EXPECT_FALSE(r.lido);
    EXPECT_FALSE(r.semErros());
    EXPECT_EQ(r.resumo(), "Validação: não foi possível ler o arquivo /nao/existe/arquivo.txt.");
}

}  // namespace
