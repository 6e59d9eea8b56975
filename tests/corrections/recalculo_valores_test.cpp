// The value recalculation without its screen: the stand-alone period, refusals that change
// nothing, the five document groups it sets, the automatic form on the run's period, and the
// steps of items and documents that this version does not have yet.
#include <gtest/gtest.h>

#include "corrections/recalculo_valores.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

using namespace zelta;
using namespace zelta::teste;

TEST(RecalculoPeriodo, MesInteiro) {
    struct Caso { int mes, ano; const char* inicio; const char* fim; } casos[] = {
        {2, 2024, "01/02/2024", "29/02/2024"},
        {2, 2025, "01/02/2025", "28/02/2025"},
        {12, 2024, "01/12/2024", "31/12/2024"},
    };
    for (const auto& c : casos) {
        Periodo p = PeriodoDoMes(c.mes, c.ano);
        EXPECT_EQ(p.inicio, c.inicio);
        EXPECT_EQ(p.fim, c.fim);
    }
}

namespace {

class RecalculoTeste : public testing::Test {
protected:
    void SetUp() override {
        amb.criarBanco();
        amb.sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
        execucao().opcoes = OpcoesGeracao{};
        a.rotulo = [this](const std::string& t) { rotulos.push_back(t); };
        a.controles = [this](bool h) { controles.push_back(h); };
    }
    void TearDown() override { ganchosRecalculo() = GanchosRecalculo{}; }
    void notaEmMarco() {
        NotaT n;
        n.dia = Data::de(2024, 3, 5);
        n.cliente = 1;
        n.itens = {ItemT{}};
        DadosTeste(amb.db).unidade({}).produto({}).cliente({}).nota(n);
    }
    AmbienteSessao amb;
    AcompanhamentoRecalculo a;
    std::vector<std::string> rotulos;
    std::vector<bool> controles;
};

}  // namespace

TEST_F(RecalculoTeste, SemUnidadeOuSemNotasNadaMuda) {
    EXPECT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::SemUnidade);
    EXPECT_TRUE(amb.ui.contem("É necessário ter uma Unidade de Negocio selecionada!"));
    EXPECT_EQ(rotulos.back(), "Não existe Unidade de Negocio...");

    notaEmMarco();
    EXPECT_EQ(Recalcular_Valores(false, 4, 2024, a), ResultadoRecalculo::SemNotas);
    EXPECT_TRUE(amb.ui.contem("Não Existem Notas para o Período Escolhido!"));
    EXPECT_EQ(rotulos.back(), "Não Existem Notas para o Período Escolhido...");
    EXPECT_TRUE(controles.empty());   // never disabled
}

TEST_F(RecalculoTeste, AvulsoMarcaOsCincoGruposERodaOsPassos) {
    notaEmMarco();
    std::vector<std::string> passos;
    ganchosRecalculo().atualizarItens = [&](const std::string& u) {
        passos.push_back("itens " + u);
        return true;
    };
    ganchosRecalculo().valoresNegativosCofins = [&] { passos.push_back("negativos"); };
    ganchosRecalculo().atualizarNotas = [&](const std::string& u) {
        passos.push_back("notas " + u);
        return true;
    };
    EXPECT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::Concluido);
    EXPECT_EQ(passos, (std::vector<std::string>{"itens 1", "negativos", "notas 1"}));
    const OpcoesGeracao& o = execucao().opcoes;
    EXPECT_TRUE(o.NfVenda && o.NfEntrada && o.NfCompra && o.NfCupom && o.NfVendaNaoECF);
    EXPECT_EQ(execucao().dataInicial, "01/03/2024");
    EXPECT_EQ(execucao().dataFinal, "31/03/2024");
    EXPECT_EQ(controles, (std::vector<bool>{false, true}));
    EXPECT_EQ(rotulos.back(), "Valores Atualizados com Sucesso!");
    EXPECT_TRUE(amb.ui.contem("Valores Atualizados com Sucesso"));
}

TEST_F(RecalculoTeste, AutomaticoUsaOPeriodoDaGeracaoSemMensagemFinal) {
    notaEmMarco();
    ExecucaoSPED& r = execucao();
    r.dataInicial = "01/03/2024";
    r.dataFinal = "31/03/2024";
    r.inicio = Data::de(2024, 3, 1);
    r.fim = Data::de(2024, 3, 31);
    r.unidades = "1";
    bool itens = false;
    ganchosRecalculo().atualizarItens = [&](const std::string&) { return itens = true; };
    ganchosRecalculo().atualizarNotas = [&](const std::string&) { return true; };
    EXPECT_EQ(Recalcular_Valores(true, 1, 1999, a), ResultadoRecalculo::Concluido);
    EXPECT_TRUE(itens);
    EXPECT_FALSE(r.opcoes.NfCupom);   // the options stay as the run had them
    EXPECT_FALSE(amb.ui.contem("Valores Atualizados com Sucesso"));
    EXPECT_TRUE(controles.empty());
}

TEST_F(RecalculoTeste, SemORecalculoDeItensDizQueNaoEstaDisponivel) {
    notaEmMarco();
    EXPECT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::Indisponivel);
    EXPECT_TRUE(amb.ui.contem(MSG_RECALCULO_ITENS_INDISPONIVEL));
    EXPECT_FALSE(amb.ui.contem("Valores Atualizados com Sucesso"));
    EXPECT_EQ(controles, (std::vector<bool>{false, true}));
}
