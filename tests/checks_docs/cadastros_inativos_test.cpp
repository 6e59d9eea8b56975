// The check run over the demo month with and without a large register of clients, suppliers
// and products that do not move in the month: every step's work (the engine's own count of
// virtual-machine steps) follows the month's documents, not the size of the registers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "checks/critica.h"
#include "demo/demo.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "support/ambiente_sessao.h"

namespace zelta::teste {
namespace {

struct Medida {
    bool ok = false;
    std::vector<std::pair<std::string, long long>> passos;   // step, work in thousands of steps
    long long total = 0;
};

// The demo (with `cadastros` idle clients, half as many suppliers and twice as many products),
// then the whole check run with the engine counting its work step by step.
Medida medir(long long cadastros) {
    Medida m;
    AmbienteSessao amb(Motor::SQLite);
    const std::string pasta = amb.dir.string();
    std::ofstream(amb.ini) << "[SPED_FISCAL]\nNfVenda=True\nNfEntrada=True\nNfCompra=True\nNfCupom=True\n"
                              "IndTipoAtvPrepod=0\n";
    OpcoesDemo o;
    o.diretorioBase = pasta;
    o.cadastros = cadastros;
    if (!CriarDemo(o)) return m;
    amb.db.EsperaOcupadoMs = 5000;
    if (!amb.db.BASE_Definir(pasta + "/Zelta.db", {}, true)) return m;

    ExecucaoSPED& r = execucao();
    r.reiniciar();
    r.inicio = Data::de(DEMO_ANO, DEMO_MES, 1);
    r.fim = r.inicio.ultimoDiaDoMes();
    r.dataInicial = r.inicio.ddmmyyyy_barras();
    r.dataFinal = r.fim.ddmmyyyy_barras();
    r.mes = DEMO_MES;
    r.ano = DEMO_ANO;
    r.opcoes = OpcoesGeracao{};
    r.opcoes.NfVenda = r.opcoes.NfEntrada = r.opcoes.NfCompra = r.opcoes.NfCupom = r.opcoes.NfVendaNaoECF = true;
    r.indAtividade = "0";
    r.ultimoRecalculo.clear();
    r.caminhoRelatorioValidacao.clear();
    if (!pPega_Unidade_Negocio()) return m;
    r.filtroPadrao = Fun_Monta_Where_Padrao();

    std::vector<long long> marcas;
    ganchosCritica() = {};
    ganchosCritica().aoPasso = [&](int, int) { marcas.push_back(amb.db.PassosContados()); };
    amb.db.ContarPassos(true);
    m.ok = Critica_esta_OK(amb.db, r);
    marcas.push_back(amb.db.PassosContados());
    amb.db.ContarPassos(false);
    const auto& nomes = ganchosCritica().passosExecutados;
    for (size_t i = 0; i + 1 < marcas.size() && i < nomes.size(); ++i)
        m.passos.push_back({nomes[i], marcas[i + 1] - marcas[i]});
    m.total = marcas.back();
    ganchosCritica() = {};
    r.ultimoRecalculo.clear();
    return m;
}

TEST(CadastrosInativos, CriticaNaoCresceComOsCadastros) {
    const Medida sem = medir(0);
    ASSERT_TRUE(sem.ok);
    ASSERT_GT(sem.total, 0) << "o motor não contou seus passos";
    // 20,000 clients, 10,000 suppliers and 40,000 products, none of them in the month.
    const Medida com = medir(20000);
    ASSERT_TRUE(com.ok);
    ASSERT_EQ(com.passos.size(), sem.passos.size());
    for (size_t i = 0; i < sem.passos.size(); ++i) {
        ASSERT_EQ(com.passos[i].first, sem.passos[i].first);
        // A few thousand steps of slack for the small steps (a lookup in a larger index).
        EXPECT_LE(com.passos[i].second, sem.passos[i].second * 11 / 10 + 20)
            << com.passos[i].first << ": " << sem.passos[i].second << " mil passos sem os cadastros, "
            << com.passos[i].second << " mil com eles";
    }
    EXPECT_LE(com.total, sem.total * 11 / 10) << sem.total << " mil passos sem os cadastros, " << com.total << " com eles";
}

}  // namespace
}  // namespace zelta::teste
