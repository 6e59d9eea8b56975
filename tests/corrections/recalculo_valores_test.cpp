// The value recalculation without its screen: the stand-alone period, refusals that change
// nothing, the five document groups it sets and the items and documents it rewrites, the
// automatic form on the run's period and options.
#include <gtest/gtest.h>

#include "checks/recalculo_valores.h"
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
    // A coupon of 05/03/2024 whose item carries a PIS rate the product no longer has.
    void notaEmMarco() {
        NotaT n;
        n.dia = Data::de(2024, 3, 5);
        n.cliente = 1;
        n.tipoImpressao = 2;
        ItemT i;
        i.aliqPis = dinheiro("0,65");
        n.itens = {i};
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

TEST_F(RecalculoTeste, AvulsoMarcaOsCincoGruposERecalculaOMes) {
    notaEmMarco();
    EXPECT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::Concluido);
    EXPECT_DOUBLE_EQ(amb.numero("SELECT ALIQUOTA_PIS FROM TABELA_NOTA2 WHERE LINK = 1"), 1.65);
    EXPECT_DOUBLE_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA2 WHERE LINK = 1"), 1.65);
    EXPECT_DOUBLE_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA1 WHERE LINK = 1"), 1.65);
    const OpcoesGeracao& o = execucao().opcoes;
    EXPECT_TRUE(o.NfVenda && o.NfEntrada && o.NfCompra && o.NfCupom && o.NfVendaNaoECF);
    EXPECT_EQ(execucao().dataInicial, "01/03/2024");
    EXPECT_EQ(execucao().dataFinal, "31/03/2024");
    EXPECT_EQ(controles, (std::vector<bool>{false, true}));
    EXPECT_EQ(rotulos, (std::vector<std::string>{"Atualizando os Valores...Por Favor, Aguarde!", "Atualizando Produtos...",
                                                 "Atualizando Itens...", "Atualizando Notas...",
                                                 "Valores Atualizados com Sucesso!"}));
    EXPECT_TRUE(amb.ui.contem("Valores Atualizados com Sucesso"));
}

TEST_F(RecalculoTeste, AutomaticoUsaOPeriodoEAsOpcoesDaGeracaoSemMensagemFinal) {
    notaEmMarco();
    ExecucaoSPED& r = execucao();
    r.dataInicial = "01/03/2024";
    r.dataFinal = "31/03/2024";
    r.inicio = Data::de(2024, 3, 1);
    r.fim = Data::de(2024, 3, 31);
    r.unidades = "1";
    EXPECT_EQ(Recalcular_Valores(true, 1, 1999, a), ResultadoRecalculo::Concluido);
    EXPECT_FALSE(r.opcoes.NfCupom);   // the options stay as the run had them: coupons untouched
    EXPECT_DOUBLE_EQ(amb.numero("SELECT ALIQUOTA_PIS FROM TABELA_NOTA2 WHERE LINK = 1"), 0.65);
    r.opcoes.NfCupom = true;
    EXPECT_EQ(Recalcular_Valores(true, 1, 1999, a), ResultadoRecalculo::Concluido);
    EXPECT_DOUBLE_EQ(amb.numero("SELECT ALIQUOTA_PIS FROM TABELA_NOTA2 WHERE LINK = 1"), 1.65);
    EXPECT_FALSE(amb.ui.contem("Valores Atualizados com Sucesso"));
    EXPECT_TRUE(controles.empty());
}

// A product rate the checks refuse is never spread into the month: the recalculation stops
// before writing anything and names the product and the rate.
TEST_F(RecalculoTeste, AliquotaInvalidaDoProdutoRecusadaAntesDeGravar) {
    const struct {
        const char* coluna;
        const char* valor;
        const char* esperado;   // nullptr: accepted
    } casos[] = {
        {"ALIQUOTA_PIS", "-1.65", "ALIQUOTA_PIS -1,6500 (fora de 0 a 100)"},
        {"ALIQUOTA_COFINS", "760", "ALIQUOTA_COFINS 760,0000 (fora de 0 a 100)"},
        {"ALIQUOTA_PIS", "2", "ALIQUOTA_PIS 2,0000 (deve ser 0,65 ou 1,65)"},
        {"ALIQUOTA_COFINS_ENTRADA", "-7.6", "ALIQUOTA_COFINS_ENTRADA -7,6000"},
        {"ALIQUOTA_PIS", "0.65", nullptr},
    };
    notaEmMarco();
    for (const auto& k : casos) {
        SCOPED_TRACE(std::string(k.coluna) + " = " + k.valor);
        amb.sql("UPDATE TABELA_PRO SET ALIQUOTA_PIS = 1.65, ALIQUOTA_COFINS = 7.6, ALIQUOTA_PIS_ENTRADA = 1.65, "
                "ALIQUOTA_COFINS_ENTRADA = 7.6");
        amb.sql(std::string("UPDATE TABELA_PRO SET ") + k.coluna + " = " + k.valor);
        amb.sql("UPDATE TABELA_NOTA2 SET ALIQUOTA_PIS = 0.65, VALOR_PIS = 0.65");
        amb.ui.registros.clear();
        const ResultadoRecalculo r = Recalcular_Valores(false, 3, 2024, a);
        if (k.esperado) {
            EXPECT_EQ(r, ResultadoRecalculo::AliquotasInvalidas);
            EXPECT_TRUE(amb.ui.contem(std::string("1 - PRODUTO: ") + k.esperado));
            EXPECT_FALSE(amb.ui.contem("Valores Atualizados com Sucesso"));
            // Neither the product register nor the item changed.
            EXPECT_DOUBLE_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA2 WHERE LINK = 1"), 0.65);
            EXPECT_DOUBLE_EQ(amb.numero(std::string("SELECT ") + k.coluna + " FROM TABELA_PRO"), std::stod(k.valor));
        } else {
            EXPECT_EQ(r, ResultadoRecalculo::Concluido);
        }
    }
}

// Sums of amounts stored as binary reals are rounded to cents again: 0,30 + 0,37 is stored as
// 0,67, not 0.6699999999999999.
TEST_F(RecalculoTeste, SomaDosItensGravadaEmCentavos) {
    NotaT n;
    n.dia = Data::de(2024, 3, 5);
    n.cliente = 1;
    n.tipoImpressao = 2;
    ItemT a1, a2;
    a1.valor = dinheiro("18,18");   // PIS 1,65% = 0,29997 -> 0,30
    a2.valor = dinheiro("22,42");   // PIS 1,65% = 0,36993 -> 0,37
    n.itens = {a1, a2};
    DadosTeste(amb.db).unidade({}).produto({}).cliente({}).nota(n);
    ASSERT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::Concluido);
    EXPECT_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = 1"), 0.30);
    EXPECT_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = 2"), 0.37);
    // Exact comparison on purpose: the stored double must be the one nearest 0,67.
    EXPECT_EQ(amb.numero("SELECT VALOR_PIS FROM TABELA_NOTA1 WHERE LINK = 1"), 0.67);
}

// The month's products are gathered from every day of it, its first and last moments included
// (the month is read in parts at once where the database allows), and from no other month.
TEST_F(RecalculoTeste, ProdutosDeTodosOsDiasDoMes) {
    DadosTeste d(amb.db);
    d.unidade({}).cliente({});
    const struct {
        const char* codigo;
        Data dia;
    } vendas[] = {
        {"10", Data::de(2024, 3, 1)},
        {"20", Data::de(2024, 3, 16, 12, 0, 0)},
        {"30", Data::de(2024, 3, 31, 23, 59, 59)},
        {"40", Data::de(2024, 2, 29, 23, 59, 59)},   // February: not of the month
        {"50", Data::de(2024, 4, 1)},                // April
    };
    long link = 0;
    for (const auto& v : vendas) {
        ProdutoT p;
        p.codigo = v.codigo;
        p.aliqPis = dinheiro("2");
        d.produto(p);
        NotaT n;
        n.link = n.numero = ++link;
        n.dia = v.dia;
        n.cliente = 1;
        ItemT i;
        i.codigo = v.codigo;
        n.itens = {i};
        d.nota(n);
    }
    EXPECT_EQ(Recalcular_Valores(false, 3, 2024, a), ResultadoRecalculo::AliquotasInvalidas);
    for (const char* codigo : {"10", "20", "30"})
        EXPECT_TRUE(amb.ui.contem(std::string(codigo) + " - PRODUTO: ALIQUOTA_PIS 2,0000")) << codigo;
    for (const char* codigo : {"40", "50"}) EXPECT_FALSE(amb.ui.contem(std::string(codigo) + " - PRODUTO")) << codigo;
}
