#pragma once
// A business database with its schema, opened as the program's database (banco()), and the
// run state set for March 2024 with one participating unit, for tests of the generation and
// of anything that reads the run's parameters (blocks, checks).
//
//   class MeuTeste : public zelta::teste::GeracaoTeste {};
//   TEST_P(MeuTeste, Algo) { dados().unidade({}).nota({...}); prepararExecucao(); ... }
//   ZELTA_MOTORES(MeuTeste);
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "efd/geracao.h"
#include "efd/leitor_arquivo_efd.h"
#include "support/banco_teste.h"
#include "support/dados_teste.h"
#include "support/linhas_arquivo.h"

namespace zelta::teste {

class GeracaoTeste : public BancoTeste {
protected:
    void SetUp() override;
    void TearDown() override;

    // The run's parameters for a period (dd/mm/yyyy) and options; the units are loaded from the
    // database (pPega_Unidade_Negocio) and the standard filter computed.
    void prepararExecucao(const std::string& de = "01/03/2024", const std::string& ate = "31/03/2024",
                          const OpcoesGeracao& opcoes = vendas(), bool usaUN = true);
    static OpcoesGeracao vendas() { OpcoesGeracao o; o.NfVenda = true; return o; }
    // Opens the run's writer on a file of the test folder, for writing blocks one by one.
    std::string abrirArquivo(const std::string& nome = "blocos.txt");
    // A whole run of March 2024 (today 20/04/2024) with the usual indicators.
    ParametrosGeracao parametros(const OpcoesGeracao& opcoes = vendas()) const;

    std::unique_ptr<DadosTeste> dadosPtr;
    DadosTeste& dados() { return *dadosPtr; }
};

// The bytes of the file a whole run writes over a fresh database of the engine, filled by
// `montar`. Answers nullopt (after GTEST_SKIP-worthy conditions) when the engine is not
// available; fails the test when the run does not write the file.
std::optional<std::string> GerarArquivoEm(Motor motor, const std::function<void(DadosTeste&)>& montar,
                                          const ParametrosGeracao& parametros);
// The parameters GeracaoTeste::parametros gives, for tests without the fixture.
ParametrosGeracao ParametrosMarco2024(const OpcoesGeracao& opcoes);
// The run's period set to March 2024 by hand (no period rules, no unit load), with these
// options and business units in use: for tests that write one block on their own.
void PeriodoMarco2024(ExecucaoSPED& r, const OpcoesGeracao& opcoes);

}  // namespace zelta::teste
