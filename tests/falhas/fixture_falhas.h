#pragma once
// A small company with one sale in March 2024 whose items the recalculation rewrites, an
// earlier generated file of the month, and the helpers the fault tests share: the state of
// the rows the repairs touch (read through a connection of its own), the bytes of a file,
// the temporaries left in the output folder, and the error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/sessao.h"
#include "checks/critica.h"
#include "checks/recalculo_valores.h"
#include "support/geracao_teste.h"

namespace zelta::teste {

inline std::string lerBytes(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class FalhasTeste : public GeracaoTeste {
protected:
    void SetUp() override {
        GeracaoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ganchosCritica().simularPasso = nullptr;
        formaAutomaticaRecalculo() = nullptr;
        dados()
            .inserir("TABELA_CONFIG", {{"VERSAO", Celula(std::string("11.01"))},
                                       {"MINHA_UN", Celula(1LL)},
                                       {"UF", Celula(std::string("RS"))}})
            .unidade({})
            .contabilista({})
            .tipoNota({.codigo = 1})
            .cliente({.codigo = 7, .nome = "CLIENTE", .cnpj = "11444777000161"})
            .produto({.codigo = "1"})
            // The item's rates are not the product's: the recalculation rewrites them.
            .nota({.link = 1, .tipoImpressao = 1, .tipoNota = 1, .cliente = 7,
                   .itens = {{.codigo = "1", .cstPis = 1, .cstCofins = 1, .aliqPis = dinheiro("0,65"),
                              .aliqCofins = dinheiro("3")}}});
    }

    void TearDown() override {
        ganchosCritica().simularPasso = nullptr;
        formaAutomaticaRecalculo() = nullptr;
        ui.aoProcessarEventos = nullptr;
        GeracaoTeste::TearDown();
    }

    // Every column of the rows the check run and the recalculation write, read through a
    // connection of its own (the run's may be gone).
    std::string estado(const std::vector<std::string>& tabelas = {"TABELA_PRO ORDER BY CODIGO",
                                                                    "TABELA_NOTA1 ORDER BY LINK",
                                                                    "TABELA_NOTA2 ORDER BY LINK, ITEM"}) {
        Camada_BaseDados outra;
        outra.BASE_Definir(base->local(), {}, true, false);
        std::string s;
        for (const std::string& t : tabelas) {
            auto rs = outra.CONSULTA_Carregar("SELECT * FROM " + t, true);
            s += t + "\n";
            for (long i = 0; rs && i < rs->RecordCount(); ++i) {
                for (const Valor& v : rs->linha(i)) s += v.texto() + "|";
                s += "\n";
            }
        }
        return s;
    }

    // A generation of March 2024 that succeeds (no check run): the month's earlier file.
    std::string gerarArquivoAnterior() {
        ganchosGeracao().criticaEstaOK = nullptr;
        const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
        EXPECT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
        ui.registros.clear();
        return r.caminho;
    }

    std::string pastaSaida() const { return base->pasta() + "/SPED Pis-Cofins"; }

    // Files of the output folder whose names start with a dot (temporaries).
    std::vector<std::string> temporarios() const {
        std::vector<std::string> r;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pastaSaida(), ec))
            if (e.path().filename().string().front() == '.') r.push_back(e.path().string());
        return r;
    }

    std::string logErros() const { return lerBytes(base->pasta() + "/LOGs/Log_Err.txt"); }

    // The message texts the run showed, joined.
    std::string mensagens() const {
        std::string s;
        for (const auto& m : ui.registros) s += m.texto + "\n";
        return s;
    }
};

}  // namespace zelta::teste
