// Moving coupons to a printer by serial, and enabling or disabling a printer's documents of
// one day, on both engines.
#include <gtest/gtest.h>

#include <memory>

#include "corrections/atualizar_ecf.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

using namespace zelta;
using namespace zelta::teste;

TEST(SeriaisCompativeis, ParteComparadaPelaMarca) {
    struct Caso {
        const char* marca;
        const char* impressora;
        const char* cupons;
        bool compativel;
    } casos[] = {
        {"BEMATECH", "BE0910101000112233", "BE0910101000112", true},        // first 15 alike
        {"bematech", "BE0910101000112233", "BE0910101000112999", true},
        {"BEMATECH", "BE0910101000112233", "XE0910101000112233", false},
        {"DARUMA", "DR0811BR000000123456", "000000123456", true},          // last 12 alike
        {"DARUMA", "DR0811BR000000123456", "DR0811BR000000123457", false},
        {"ELGIN", "EL01000000012345678", "XX12345678", true},               // last 8 alike
        {"ELGIN", "EL01000000012345678", "EL01000000012345679", false},
        {"ELGIN", "EL01000000012345678", "", true},                         // no serial yet
        {"ELGIN", "EL01000000012345678", "   ", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SeriaisCompativeis(c.marca, c.impressora, c.cupons), c.compativel)
            << c.marca << " " << c.impressora << " / " << c.cupons;
    EXPECT_EQ(MensagemAtualizacao("3", "BE01"), "Atualizar os dados da máquina 3 com o Nº de série BE01?");
}

namespace {

class CorrecaoEcf : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        if (GetParam() == Motor::PostgreSQL && servidorPg().empty())
            GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        amb = std::make_unique<AmbienteSessao>(GetParam());
        amb->criarBanco();
        DadosTeste(amb->db).unidade({}).produto({});
    }
    void TearDown() override { amb.reset(); }

    void cupom(long link, int maquina, std::optional<std::string> serie, Data dia, std::optional<int> tipoImpressao = 2,
               bool flag = true, int unidade = 1) {
        NotaT n;
        n.link = link;
        n.numero = link;
        n.tipoImpressao = tipoImpressao;
        n.numMaquina = maquina;
        n.numeroEcf = std::move(serie);
        n.dia = dia;
        n.flag = flag;
        n.unidade = unidade;
        n.itens = {ItemT{}};
        DadosTeste(amb->db).nota(n);
    }
    std::string coluna(const char* col, long link) {
        return amb->valor(std::string("SELECT ") + col + " FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link));
    }
    std::unique_ptr<AmbienteSessao> amb;
};

}  // namespace

TEST_P(CorrecaoEcf, CuponsSemSerieDaMaquinaRecebemOSerial) {
    const Data dia = Data::de(2024, 3, 5, 10);
    cupom(1, 1, std::nullopt, dia);
    cupom(2, 1, std::string(""), dia);
    cupom(3, 1, std::string("OUTRA"), dia);     // carries another serial
    cupom(4, 2, std::nullopt, dia);             // another till
    cupom(5, 1, std::nullopt, dia, 2, true, 2); // another unit
    cupom(6, 1, std::nullopt, dia, 4);          // not a coupon

    std::vector<GrupoCupons> grupos;
    ASSERT_TRUE(BuscarGruposCupons(amb->db, grupos));
    EXPECT_EQ(grupos.size(), 5u);   // null, '', OUTRA on till 1 unit 1; till 2; unit 2

    ImpressoraReducao imp{"ELGIN", "1", "EL01000000012345678", "1", "1"};
    amb->ui.respostas = {Resposta::Sim};
    long alterados = 0;
    ASSERT_TRUE(AtualizarSerieCupons(amb->db, imp, GrupoCupons{"", "1", "1"}, &alterados));
    EXPECT_EQ(alterados, 2);
    EXPECT_TRUE(amb->ui.contem("Dados alterados com sucesso!"));
    EXPECT_EQ(coluna("NUMERO_ECF", 1), imp.numSerie);
    EXPECT_EQ(coluna("NUMERO_ECF", 2), imp.numSerie);
    for (long outro : {3L, 4L, 5L, 6L}) EXPECT_NE(coluna("NUMERO_ECF", outro), imp.numSerie) << outro;
}

TEST_P(CorrecaoEcf, SerialIncompativelOuRecusaNaoMudaNada) {
    const Data dia = Data::de(2024, 3, 5, 10);
    cupom(1, 1, std::string("BE0910101000112233"), dia);
    ImpressoraReducao bema{"BEMATECH", "1", "BE0910101000999999", "1", "1"};
    amb->ui.respostas = {Resposta::Sim};
    EXPECT_FALSE(AtualizarSerieCupons(amb->db, bema, GrupoCupons{"BE0910101000112233", "1", "1"}));
    EXPECT_TRUE(amb->ui.contem("Não será realizada a atualização. Os seriais não são compatíveis!"));
    EXPECT_EQ(coluna("NUMERO_ECF", 1), "BE0910101000112233");

    amb->ui.respostas = {Resposta::Nao};
    ImpressoraReducao compativel{"BEMATECH", "1", "BE0910101000112299", "1", "1"};
    EXPECT_FALSE(AtualizarSerieCupons(amb->db, compativel, GrupoCupons{"BE0910101000112233", "1", "1"}));
    EXPECT_EQ(coluna("NUMERO_ECF", 1), "BE0910101000112233");

    amb->ui.respostas = {Resposta::Sim};
    EXPECT_TRUE(AtualizarSerieCupons(amb->db, compativel, GrupoCupons{"BE0910101000112233", "1", "1"}));
    EXPECT_EQ(coluna("NUMERO_ECF", 1), "BE0910101000112299");
}

TEST_P(CorrecaoEcf, HabilitarSoMudaSemTipoDeImpressao) {
    const std::string serie = "EL01";
    cupom(1, 1, serie, Data::de(2024, 3, 5, 0, 0, 0), std::nullopt);
    cupom(2, 1, serie, Data::de(2024, 3, 5, 23, 59, 59), std::nullopt);
    cupom(3, 1, serie, Data::de(2024, 3, 5, 12), 4);                // an NF-e stays an NF-e
    cupom(4, 1, serie, Data::de(2024, 3, 6, 0), std::nullopt);      // the next day
    cupom(5, 1, serie, Data::de(2024, 3, 5, 12), std::nullopt, false);   // not confirmed
    EXPECT_EQ(CriticarDesabilitarEcf("05/03/2024", serie, true, false), CampoDesabilitar::Nenhum);
    EXPECT_EQ(HabilitarDesabilitarEcf(amb->db, "05/03/2024", serie, true), 2);
    EXPECT_TRUE(amb->ui.contem("Nº de notas alteradas: 2"));
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 1), "2");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 2), "2");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 3), "4");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 4), "");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 5), "");
}

TEST_P(CorrecaoEcf, DesabilitarTiraDoCupomEApagaAReducaoDoDia) {
    const std::string serie = "EL01";
    cupom(1, 1, serie, Data::de(2024, 3, 5, 10));
    cupom(2, 1, serie, Data::de(2024, 3, 5, 11), 4);
    cupom(3, 1, serie, Data::de(2024, 3, 6, 10));
    cupom(4, 1, std::string("OUTRA"), Data::de(2024, 3, 5, 10));
    for (int dia : {5, 6})
        DadosTeste(amb->db).inserir("TABELA_REDUCAOZ", {{"NUMSERIE", Celula(serie)},
                                                        {"DATAMOVIMENTO", Celula(Data::de(2024, 3, dia))}});
    DadosTeste(amb->db).inserir("TABELA_REDUCAOZ", {{"NUMSERIE", Celula(std::string("OUTRA"))},
                                                    {"DATAMOVIMENTO", Celula(Data::de(2024, 3, 5))}});
    EXPECT_EQ(HabilitarDesabilitarEcf(amb->db, "05/03/2024", "el01", false), 2);
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 1), "");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 2), "");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 3), "2");
    EXPECT_EQ(coluna("TIPO_IMPRESSAO", 4), "2");
    EXPECT_EQ(amb->numero("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 2);
    EXPECT_EQ(amb->numero("SELECT COUNT(*) FROM TABELA_REDUCAOZ WHERE NUMSERIE = 'EL01'"), 1);
}

TEST_P(CorrecaoEcf, CriticasDoGravarNaOrdem) {
    struct Caso {
        const char* dia;
        const char* serie;
        bool hab, des;
        CampoDesabilitar campo;
        const char* mensagem;
    } casos[] = {
        {"31/02/2024", "EL01", true, false, CampoDesabilitar::Data, "Data inválida!"},
        {"__/__/____", "", false, false, CampoDesabilitar::Data, "Data inválida!"},
        {"05/03/2024", "", true, false, CampoDesabilitar::Serie, "Uma ECF deve ser definida!"},
        {"05/03/2024", "EL01", false, false, CampoDesabilitar::Opcao, "Escolha uma das opções!"},
    };
    for (const Caso& c : casos) {
        amb->ui.registros.clear();
        EXPECT_EQ(CriticarDesabilitarEcf(c.dia, c.serie, c.hab, c.des), c.campo) << c.dia;
        ASSERT_EQ(amb->ui.registros.size(), 1u);
        EXPECT_EQ(amb->ui.registros[0].texto, c.mensagem);
        EXPECT_EQ(amb->ui.registros[0].icone, Icone::Erro);
    }
    DadosTeste(amb->db).inserir("TABELA_SPED_ECF", {{"NUMSERIE", Celula(std::string("el01"))}});
    DadosTeste(amb->db).inserir("TABELA_SPED_ECF", {{"NUMSERIE", Celula(std::string("BE02"))}});
    EXPECT_EQ(SeriesEcfRegistradas(amb->db), (std::vector<std::string>{"BE02", "EL01"}));
}

INSTANTIATE_TEST_SUITE_P(Motores, CorrecaoEcf, testing::Values(Motor::SQLite, Motor::PostgreSQL), nomeMotor);
