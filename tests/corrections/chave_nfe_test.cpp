// The NF-e key correction without its screen, on both engines: the notes of the period (and of
// a product), the key checked against its note, saved and cleared with bound parameters.
#include <gtest/gtest.h>

#include "base/numeros_documentos.h"
#include "corrections/alterar_chave_nfe.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

TEST(ChaveNFe, DigitoModulo11) {
    const std::string zeros(42, '0');
    struct Caso { std::string digitos; const char* dv; } casos[] = {
        {zeros + "1", "9"},                          // 1 x 2 = 2, 11 - 2
        {zeros + "6", "0"},                          // 6 x 2 = 12, remainder 1 gives 0, not 10
        {zeros + "0", "0"},                          // remainder 0
        {std::string(34, '0') + "100000000", "9"},   // weight back to 2 after 9
        {std::string(35, '0') + "10000000", "2"},    // weight 9: 11 - 9
    };
    for (const auto& c : casos) EXPECT_EQ(Func_Calcula_DV_Modulo11(c.digitos), c.dv) << c.digitos;
}

TEST(ChaveNFe, TeclasDoCampo) {
    EXPECT_TRUE(AceitaTeclaChave("", '4'));
    EXPECT_FALSE(AceitaTeclaChave("", 'a'));
    EXPECT_FALSE(AceitaTeclaChave("", '.'));
    EXPECT_TRUE(AceitaTeclaChave(std::string(43, '1'), '9'));
    EXPECT_FALSE(AceitaTeclaChave(std::string(44, '1'), '9'));
}

class ChaveNFeBanco : public GeracaoTeste {
protected:
    void SetUp() override {
        GeracaoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dados()
            .unidade({})
            .fornecedor({.codigo = 20, .nome = "FORNECEDOR D'OESTE", .cnpj = "11.222.333/0001-81"})
            .produto({.codigo = "100"})
            .produto({.codigo = "200"});
        dados()
            .nota({.link = 1, .tipo = 5, .numero = 123, .dia = Data::de(2024, 3, 5), .fornecedor = 20,
                   .itens = {{.codigo = "100"}}})
            .nota({.link = 2, .tipo = 5, .numero = 124, .dia = Data::de(2024, 3, 20), .fornecedor = 20,
                   .chave = chave("2403", 124), .itens = {{.codigo = "200"}}})
            .nota({.link = 3, .tipo = 1, .numero = 125, .dia = Data::de(2024, 3, 21), .cliente = 20,
                   .itens = {{.codigo = "100"}}})
            .nota({.link = 4, .tipo = 5, .numero = 126, .dia = Data::de(2024, 4, 1), .fornecedor = 20,
                   .itens = {{.codigo = "100"}}});
    }
    // A key of this supplier for the note number, with its check digit.
    static std::string chave(const std::string& aamm, long numero, const std::string& cnpj = "11222333000181") {
        char n[16];
        std::snprintf(n, sizeof n, "%09ld", numero);
        std::string corpo = "43" + aamm + cnpj + "55" + "001" + n + "100000001";
        return corpo + Func_Calcula_DV_Modulo11(corpo);
    }
    std::vector<NotaChaveNFe> carregar(const std::string& produto = {}) {
        std::vector<NotaChaveNFe> notas;
        Fun_Carrega_Grid(db, Data::de(2024, 3, 1), Data::de(2024, 3, 31), produto, notas);
        return notas;
    }
    std::string chaveGravada(long link) {
        auto rs = db.CONSULTA_Carregar("SELECT CHAVENFE FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link), true);
        return rs->linha(0)[0].nulo() ? "<null>" : rs->linha(0)[0].texto();
    }
};

TEST_P(ChaveNFeBanco, NotasDoPeriodoEDoProduto) {
    auto notas = carregar();
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0].link, 1);
    EXPECT_EQ(notas[0].numero, 123);
    EXPECT_EQ(notas[0].fornecedor, "FORNECEDOR D'OESTE");
    EXPECT_EQ(notas[0].chave, "");
    EXPECT_EQ(notas[1].chave, chave("2403", 124));

    notas = carregar("200");
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].link, 2);
    // A product code with an apostrophe is only a value.
    EXPECT_TRUE(carregar("1' OR '1'='1").empty());
    EXPECT_TRUE(ui.contem("Não existem notas de compra no período selecionado!"));
}

TEST_P(ChaveNFeBanco, ChaveConfereComANota) {
    auto notas = carregar();
    ASSERT_EQ(notas.size(), 2u);
    NotaChaveNFe& n = notas[0];   // 123 of 05/03/2024
    const std::string boa = chave("2403", 123);
    std::string digitoErrado = boa;
    digitoErrado[43] = digitoErrado[43] == '9' ? '0' : static_cast<char>(digitoErrado[43] + 1);
    struct Caso { std::string chave; bool aceita; const char* mensagem; } casos[] = {
        {boa.substr(0, 43), false, "A Chave de Acesso da NF-e deve ter o tamanho de 44 caracteres."},
        {digitoErrado, false, "A chave de acesso informada não é valida."},
        {chave("2403", 124), false, "A chave de acesso informada não é valida."},   // another note's number
        {chave("2402", 123), false, "A chave de acesso informada não é valida."},   // February
        {chave("2403", 123, "11222333000262"), false, "A chave de acesso informada não é valida."},
        {boa, true, ""},
    };
    for (const auto& c : casos) {
        ui.registros.clear();
        EXPECT_EQ(Fun_Valida_ChaveNFe(c.chave, n), c.aceita) << c.chave;
        if (!c.aceita) {
            EXPECT_TRUE(ui.contem(c.mensagem)) << c.chave;
        }
    }
}

TEST_P(ChaveNFeBanco, GravaLimpaERecusa) {
    auto notas = carregar();
    NotaChaveNFe& n = notas[0];
    EXPECT_EQ(Sub_Atualiza_Nota(db, n, "4324abc"), ResultadoAtualizacao::Recusada);
    EXPECT_TRUE(ui.contem("A chave de acesso possuí caracteres inválidos!"));
    EXPECT_EQ(Sub_Atualiza_Nota(db, n, chave("2403", 124)), ResultadoAtualizacao::Recusada);
    EXPECT_EQ(chaveGravada(1), "<null>");

    EXPECT_EQ(Sub_Atualiza_Nota(db, n, chave("2403", 123)), ResultadoAtualizacao::Gravada);
    EXPECT_TRUE(ui.contem("Nota Atualizada com Sucesso!"));
    EXPECT_EQ(chaveGravada(1), chave("2403", 123));
    EXPECT_EQ(chaveGravada(2), chave("2403", 124));   // only that note

    NotaChaveNFe& m = notas[1];
    ui.respostas = {Resposta::Nao};
    EXPECT_EQ(Sub_Atualiza_Nota(db, m, ""), ResultadoAtualizacao::Recusada);
    EXPECT_TRUE(ui.contem("Você deseja deixar em branco o campo da chave?"));
    EXPECT_EQ(chaveGravada(2), chave("2403", 124));
    ui.respostas = {Resposta::Sim};
    EXPECT_EQ(Sub_Atualiza_Nota(db, m, "  "), ResultadoAtualizacao::Limpa);
    EXPECT_EQ(chaveGravada(2), "<null>");
}

TEST_P(ChaveNFeBanco, SaidaDaLinha) {
    auto notas = carregar();
    NotaChaveNFe& n = notas[0];
    EXPECT_TRUE(PodeSairDaLinha(db, n, "", true));
    EXPECT_FALSE(PodeSairDaLinha(db, n, "123", true));
    EXPECT_TRUE(ui.contem("Chave da NFe inválida!"));
    EXPECT_FALSE(PodeSairDaLinha(db, n, chave("2403", 124), true));
    ui.respostas = {Resposta::Nao};
    EXPECT_TRUE(PodeSairDaLinha(db, n, chave("2403", 123), true));
    EXPECT_EQ(chaveGravada(1), "<null>");
    ui.respostas = {Resposta::Sim};
    EXPECT_TRUE(PodeSairDaLinha(db, n, chave("2403", 123), true));
    EXPECT_EQ(chaveGravada(1), chave("2403", 123));
}

TEST(ChaveNFe, ConferenciaDoPeriodo) {
    InteracaoRoteirizada roteiro;
    definirUi(&roteiro);
    struct Caso { const char* ini; const char* fim; const char* foco; const char* mensagem; } casos[] = {
        {"1/3/2024", "31/03/2024", "DataIni", "Data inicial inválida!"},
        {"01/03/1900", "31/03/2024", "DataIni", "Data inicial inválida!"},
        {"01/03/2024", "32/03/2024", "Datafim", "Data final inválida!"},
        {"01/04/2024", "31/03/2024", "DataIni", "Período inválido! A data inicial é maior do que a data final."},
        {"01/03/2024", "01/03/2024", "", ""},
    };
    for (const auto& c : casos) {
        roteiro.registros.clear();
        EXPECT_EQ(ConferirPeriodo(c.ini, c.fim), c.foco) << c.ini << " " << c.fim;
        if (*c.mensagem) {
            EXPECT_TRUE(roteiro.contem(c.mensagem));
        }
    }
    definirUi(nullptr);
}

ZELTA_MOTORES(ChaveNFeBanco);

}  // namespace
