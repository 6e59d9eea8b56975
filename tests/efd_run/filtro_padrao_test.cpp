// The standard document filter: every option combination gives a statement both engines run,
// and selects exactly the documents of the kinds chosen.
#include <gtest/gtest.h>

#include <set>

#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class FiltroPadrao : public GeracaoTeste {
protected:
    void SetUp() override {
        GeracaoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DadosTeste& d = dados();
        d.unidade({.codigo = 1}).unidade({.codigo = 2, .descricao = "FILIAL", .cnpj = "11222333000262"});
        d.tipoNota({.codigo = 1, .descricao = "VENDA"})
            .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
            .tipoNota({.codigo = 3, .descricao = "DEVOLUCAO DE CLIENTE", .entrada = true, .remetente = 0})
            .tipoNota({.codigo = 4, .descricao = "TRANSFERENCIA", .remetente = 2});
        const ItemT item{};
        const ItemT cancelado{.situacao = true};
        auto nota = [&](long link, int tipo, std::optional<int> impressao, std::optional<int> tipoNota) {
            return NotaT{.link = link, .tipo = tipo, .tipoImpressao = impressao, .tipoNota = tipoNota,
                         .numero = link, .itens = {item}};
        };
        d.nota(nota(1, 1, 4, 1));                                   // sale NF-e
        NotaT cupom = nota(2, 1, 2, std::nullopt);                  // coupon: its items' SITUACAO is not read
        cupom.itens = {ItemT{.situacao = true, .situacaoEcf = false}};
        d.nota(cupom);
        d.nota(nota(3, 5, std::nullopt, 2));                       // purchase
        d.nota(nota(4, 14, 4, 3));                                  // customer return (own entry)
        NotaT produtor = nota(5, 5, std::nullopt, 2);               // rural producer's note
        produtor.justificativa = "PRODUTOR";
        d.nota(produtor);
        d.nota(nota(6, 45, 4, 1));                                  // never taken
        NotaT cancelada = nota(7, 1, 4, 1);
        cancelada.situacao = true;
        cancelada.itens = {cancelado};
        d.nota(cancelada);
        NotaT abril = nota(8, 1, 4, 1);
        abril.dia = Data::de(2024, 4, 1);
        d.nota(abril);
        NotaT filial = nota(9, 1, 4, 1);
        filial.unidade = 2;
        d.nota(filial);
        NotaT transferencia = nota(10, 20, 4, 4);                   // from unit 2 to unit 1
        transferencia.unidade = 2;
        transferencia.cliente = 1;
        d.nota(transferencia);
        NotaT cupomCancelado = nota(11, 1, 2, std::nullopt);
        cupomCancelado.itens = {ItemT{.situacaoEcf = true}};
        d.nota(cupomCancelado);
        NotaT semFlag = nota(12, 1, 4, 1);
        semFlag.flag = false;
        d.nota(semFlag);
        d.nota(nota(13, 1, 4, std::nullopt));                      // sale without operation type
        d.executar("UPDATE TABELA_UNIDADE_NEGOCIO SET SPED = 0 WHERE CODIGO = 2");
    }

    static OpcoesGeracao opcoes(const std::string& letras) {
        OpcoesGeracao o;
        o.NfVenda = letras.find('V') != std::string::npos;
        o.NfEntrada = letras.find('E') != std::string::npos;
        o.NfCompra = letras.find('C') != std::string::npos;
        o.NfCupom = letras.find('K') != std::string::npos;
        o.NfVendaNaoECF = letras.find('N') != std::string::npos;
        return o;
    }

    std::set<long> selecionados(const std::string& unidade = {}) {
        const std::string filtro = Fun_Monta_Where_Padrao(unidade);
        EXPECT_FALSE(filtro.empty());
        auto rs = db.CONSULTA_Carregar(
            "SELECT DISTINCT TABELA_NOTA1.LINK FROM TABELA_NOTA1 "
            "LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
            "LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK " + filtro,
            true);
        std::set<long> r;
        if (!rs) {
            ADD_FAILURE() << "filtro inválido: " << filtro << " — " << db.ErroDescricao;
            return r;
        }
        for (; !rs->EOF_(); rs->MoveNext()) r.insert(static_cast<long>((*rs)["LINK"].inteiro()));
        return r;
    }
};

TEST_P(FiltroPadrao, SelecionaOsDocumentosDosTiposEscolhidos) {
    struct Caso { const char* opcoes; std::set<long> links; };
    // Never: 5 (producer, when entries count), 6 (TIPO 45), 7 (cancelled), 8 (April),
    // 9 (unit not in the run), 11 (cancelled coupon), 12 (FLAG false).
    const Caso casos[] = {
        {"V", {1, 13}},
        {"K", {2}},
        {"VK", {1, 2, 13}},
        {"ECVK", {1, 2, 3, 4, 10, 13}},
        {"ECV", {1, 3, 4, 10, 13}},
        {"ECK", {2, 3, 4}},
        {"EC", {3, 4}},
        {"CVK", {1, 2, 3, 10}},     // own notes need an operation type that is neither entry nor third party
        {"CV", {1, 3, 10}},
        {"C", {3}},
        // Combinations composed from the kinds chosen.
        {"E", {3, 4}},
        {"EV", {1, 3, 4, 10, 13}},
        {"EK", {2, 3, 4}},
        {"EVK", {1, 2, 3, 4, 10, 13}},
        {"CK", {2, 3}},
        {"N", {}},
        {"VN", {1, 13}},
    };
    for (const auto& c : casos) {
        prepararExecucao("01/03/2024", "31/03/2024", opcoes(c.opcoes));
        EXPECT_EQ(selecionados(), c.links) << c.opcoes;
    }
}

TEST_P(FiltroPadrao, UnidadesDeNegocio) {
    // Without business units the filter has no unit condition: the branch's sale counts too.
    prepararExecucao("01/03/2024", "31/03/2024", opcoes("V"), false);
    EXPECT_EQ(Fun_Monta_Where_Padrao().find("UNIDADE_NEGOCIO"), std::string::npos);
    EXPECT_EQ(selecionados(), (std::set<long>{1, 9, 10, 13}));

    // One unit given: that unit alone; transfers it received count with entries.
    prepararExecucao("01/03/2024", "31/03/2024", opcoes("V"));
    EXPECT_EQ(selecionados("2"), (std::set<long>{9, 10}));
    EXPECT_EQ(selecionados("1"), (std::set<long>{1, 13}));
    prepararExecucao("01/03/2024", "31/03/2024", opcoes("ECV"));
    EXPECT_EQ(selecionados("1"), (std::set<long>{1, 3, 4, 10, 13}));
    EXPECT_EQ(selecionados("2"), (std::set<long>{9, 10}));

    // A unit code that is not a number never reaches the statement.
    EXPECT_EQ(Fun_Monta_Where_Padrao("1) OR (1=1"), "");
}

TEST_P(FiltroPadrao, TodasAsCombinacoesSaoValidas) {
    for (int m = 0; m < 32; ++m) {
        OpcoesGeracao o;
        o.NfVenda = m & 1;
        o.NfEntrada = m & 2;
        o.NfCompra = m & 4;
        o.NfCupom = m & 8;
        o.NfVendaNaoECF = m & 16;
        for (bool usaUN : {true, false}) {
            prepararExecucao("01/03/2024", "31/03/2024", o, usaUN);
            const auto links = selecionados();
            for (long nunca : {5L, 6L, 7L, 8L, 11L, 12L}) EXPECT_EQ(links.count(nunca), 0u) << m << " " << nunca;
        }
    }
}

ZELTA_MOTORES(FiltroPadrao);

}  // namespace
