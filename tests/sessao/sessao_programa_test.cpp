// The session and the run the fronts create: while one lives the accessors answer its members,
// nested ones give way to the one before, and an entry point that receives a session works on
// that one even when another is current.
#include <gtest/gtest.h>

#include "app/programa.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "config/configuracao_sessao.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/nota.h"
#include "efd/geracao.h"

namespace zelta {
namespace {

// Where every accessor points, to compare with a program's members.
struct Enderecos {
    const void* valores;
    const void* banco;
    const void* sped;
    const void* permissoes;
    const void* ini;
    const void* execucao;
    const void* acumuladores;
    const void* ganchosGeracao;
    const void* ganchosCritica;
    const void* cstSubstituidos;
    const void* recalculoAutomatico;
    bool operator==(const Enderecos& o) const {
        return valores == o.valores && banco == o.banco && sped == o.sped && permissoes == o.permissoes &&
               ini == o.ini && execucao == o.execucao && acumuladores == o.acumuladores &&
               ganchosGeracao == o.ganchosGeracao && ganchosCritica == o.ganchosCritica &&
               cstSubstituidos == o.cstSubstituidos && recalculoAutomatico == o.recalculoAutomatico;
    }
};

Enderecos dosAcessos() {
    return {&sessao(), &banco(), &bancoSped(), &permissoes(), &cfgINI(), &execucao(), &acumuladores(),
            &ganchosGeracao(), &ganchosCritica(), &ProdutosCSTSubstituidos(), &RecalculoAutomatico()};
}

Enderecos doPrograma(Programa& p) {
    cfgINI();   // built at first use
    return {&p.sessao.valores, &p.sessao.banco, &p.sessao.bancoSped, &p.sessao.permissoes,
            p.sessao.configuracao.ini.get(), &p.execucao, &p.execucao.acumuladores, &p.execucao.ganchos,
            &p.ganchosCritica, &p.execucao.produtosCSTSubstituidos, &p.execucao.recalculoAutomatico};
}

TEST(SessaoPrograma, AcessosRespondemOProgramaAtualEVoltamAoAnterior) {
    const Enderecos semPrograma = dosAcessos();
    {
        Programa a;
        EXPECT_TRUE(dosAcessos() == doPrograma(a));
        EXPECT_EQ(SessaoPrograma::atual(), &a.sessao);
        definirDiretorioBase("/tmp/a");
        {
            Programa b;
            EXPECT_TRUE(dosAcessos() == doPrograma(b));
            EXPECT_NE(sessao().diretorioBase, "/tmp/a/") << "a new session starts with its own values";
            acumuladores().receitaExportacao = Currency::deTexto("10");
        }
        EXPECT_TRUE(dosAcessos() == doPrograma(a));
        EXPECT_EQ(sessao().diretorioBase, "/tmp/a/");
        EXPECT_EQ(acumuladores().receitaExportacao, Currency{}) << "each run keeps its own totals";
    }
    EXPECT_TRUE(dosAcessos() == semPrograma);
    EXPECT_EQ(SessaoPrograma::atual(), nullptr);
}

TEST(SessaoPrograma, EmUsoTornaASessaoDadaAtualSoEnquantoDura) {
    Programa a, b;   // b is current
    {
        SessaoPrograma::EmUso uso(a.sessao);
        ExecucaoEmUso usoRun(a.execucao);
        EXPECT_EQ(&banco(), &a.sessao.banco);
        EXPECT_EQ(&execucao(), &a.execucao);
        {
            SessaoPrograma::EmUso deNovo(a.sessao);   // already current: nothing changes at its end
        }
        EXPECT_EQ(&banco(), &a.sessao.banco);
    }
    EXPECT_EQ(&banco(), &b.sessao.banco);
    EXPECT_EQ(&execucao(), &b.execucao);
}

// The front's UI port stays the front's: a session without one leaves it, a session with one
// puts the front's back when it ends.
TEST(SessaoPrograma, PortaDaTelaDaFrenteVoltaQuandoASessaoTermina) {
    InteracaoRoteirizada frente, daSessao;
    definirUi(&frente);
    {
        Programa p;
        EXPECT_EQ(&ui(), &frente);
        p.sessao.definirInteracao(&daSessao);
        EXPECT_EQ(&ui(), &daSessao);
    }
    EXPECT_EQ(&ui(), &frente);
    definirUi(nullptr);
}

// The session handed to the generation shows its messages, not the current one's.
TEST(SessaoPrograma, GeracaoFalaPelaSessaoQueRecebeu) {
    InteracaoRoteirizada telaA, telaB;
    Programa a;
    a.sessao.definirInteracao(&telaA);
    Programa b;   // current
    b.sessao.definirInteracao(&telaB);

    ParametrosGeracao p;   // no document kind chosen: the run stops at once with its message
    p.mes = 3;
    p.ano = 2024;
    const RetornoGeracao r = Gerar_Arquivo_EFD(a.sessao, a.execucao, p);
    EXPECT_EQ(r.resultado, ResultadoGeracao::SemOpcao);
    EXPECT_FALSE(telaA.registros.empty());
    EXPECT_TRUE(telaB.registros.empty());
    EXPECT_EQ(&ui(), &telaB);
    EXPECT_EQ(&execucao(), &b.execucao);
}

}  // namespace
}  // namespace zelta
