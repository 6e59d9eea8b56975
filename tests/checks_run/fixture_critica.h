#pragma once
// A business database with the schema, a run over November 2026 for unit 1, an open
// validation report and a check context over them; small builders for the rows the checks
// read. Values given to the builders are SQL literals ("'texto'", "1.65", "NULL").
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/win1252.h"
#include "checks/contexto_critica.h"
#include "checks/relatorio_validacao.h"
#include "db/esquema.h"
#include "efd/execucao.h"
#include "support/banco_teste.h"

namespace zelta::teste {

using Colunas = std::map<std::string, std::string>;

inline std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A section of the validation report as the checks write it.
inline std::string secao(const std::string& titulo, const std::string& intro, const std::string& corpo) {
    const std::string mais(66, '+');
    return mais + "\r\n" + titulo + "\r\n" + mais + "\r\n\r\n" + (intro.empty() ? "" : intro + "\r\n") + corpo + "\r\n";
}

class CriticaTeste : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Test databases need no durability; every statement would wait for the disk otherwise.
        exec(pg() ? "SET synchronous_commit = off" : "PRAGMA synchronous = OFF");
        ASSERT_TRUE(esquema::CriarEsquemaNegocio(db));
        // The program's run (block C's document selection reads it), from a clean state.
        run.reiniciar();
        run.opcoes = {};
        run.filtroPadrao.clear();
        run.caminhoRelatorioValidacao.clear();
        run.indAtividade.clear();
        run.dataInicial = "01/11/2026";
        run.dataFinal = "30/11/2026";
        run.inicio = Data::de(2026, 11, 1);
        run.fim = Data::de(2026, 11, 30);
        run.unidades = "1";
        run.usaUN = true;
        caminhoRelatorio = base->pasta() + "/LOGs/" + NOME_RELATORIO_VALIDACAO;
        ASSERT_TRUE(rel.abrir(caminhoRelatorio));
        c.caminhoCeps = base->pasta() + "/Ceps.db";
    }

    void exec(const std::string& sql) { ASSERT_TRUE(db.COMANDO_Executar(sql, true)) << sql; }

    void inserir(const std::string& tabela, const Colunas& colunas) {
        std::string nomes, valores;
        for (const auto& [k, v] : colunas) {
            nomes += (nomes.empty() ? "" : ", ") + k;
            valores += (valores.empty() ? "" : ", ") + v;
        }
        exec("INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + valores + ")");
    }

    static Colunas com(Colunas base, const Colunas& extra) {
        for (const auto& [k, v] : extra) base[k] = v;
        return base;
    }

    std::string dia(int d) const { return db.Con_DataHora(Data::de(2026, 11, d, 10, 0, 0), true); }
    std::string texto(const std::string& t) const { return db.Con_Texto(t); }

    // A confirmed, not cancelled sales note of unit 1 on 10/11/2026.
    void nota(long link, const Colunas& extra = {}) {
        inserir("TABELA_NOTA1", com({{"LINK", std::to_string(link)}, {"NUMERO", std::to_string(link)}, {"TIPO", "1"},
                                     {"TIPO_IMPRESSAO", "1"}, {"DIA", dia(10)}, {"UNIDADE_NEGOCIO", "1"},
                                     {"SITUACAO", "0"}, {"FLAG", "-1"}, {"CFOP", "'5102'"}},
                                    extra));
    }
    // An item of the note with sales CST 1/1 and the basic rates.
    void item(long link, int n, const std::string& codigo, const Colunas& extra = {}) {
        inserir("TABELA_NOTA2",
                com({{"LINK", std::to_string(link)}, {"ITEM", std::to_string(n)}, {"NUMERO", std::to_string(link)},
                     {"CODIGO", texto(codigo)}, {"DIA", dia(10)}, {"UNIDADE_NEGOCIO", "1"}, {"SITUACAO", "0"},
                     {"VALOR", "100"}, {"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "1.65"},
                     {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"ALIQUOTA_COFINS", "7.6"}},
                    extra));
    }
    void produto(const std::string& codigo, const Colunas& extra = {}) {
        inserir("TABELA_PRO", com({{"CODIGO", texto(codigo)}, {"DESCRICAO", texto("PRODUTO " + codigo)}, {"UNIDADE", texto("UN")}}, extra));
    }

    // The report closed and read back as UTF-8.
    std::string relatorio() {
        rel.fechar();
        return DeWin1252(lerArquivo(caminhoRelatorio));
    }

    ExecucaoSPED& run = execucao();
    RelatorioValidacao rel;
    ContextoCritica c{db, run, rel, nullptr, {}};
    std::string caminhoRelatorio;
};

}  // namespace zelta::teste
