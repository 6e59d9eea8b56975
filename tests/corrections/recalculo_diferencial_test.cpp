// The one-pass recalculation of the period's items and documents against the set-based
// statements, on each engine with its own arithmetic: the same data, rich in the cases the
// rules tell apart, recalculated by each on a copy, must leave every column of the documents,
// items and products the same, for several runs (units, document groups).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checks/contexto_critica.h"
#include "checks/itens_periodo.h"
#include "checks/recalculo_itens.h"
#include "checks/relatorio_validacao.h"
#include "db/esquema.h"
#include "efd/execucao.h"
#include "support/banco_teste.h"
#include "checks/recalculo_conjunto.h"

namespace zelta::teste {
namespace {

const char* const TABELAS[] = {"TABELA_NOTA1", "TABELA_NOTA2", "TABELA_PRO"};
const char* const ORDEM[] = {"LINK", "LINK, ITEM", "CODIGO"};

class RecalculoDiferencial : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(pg() ? "SET synchronous_commit = off" : "PRAGMA synchronous = OFF");
        ASSERT_TRUE(esquema::CriarEsquemaNegocio(db));
        run.reiniciar();
        run.dataInicial = "01/11/2026";
        run.dataFinal = "30/11/2026";
        run.inicio = Data::de(2026, 11, 1);
        run.fim = Data::de(2026, 11, 30);
    }
    void exec(const std::string& sql) { ASSERT_TRUE(db.COMANDO_Executar(sql, true)) << sql; }

    // Every row of the three tables, every column, doubles with all their digits.
    std::vector<std::string> conteudo() {
        std::vector<std::string> r;
        for (size_t t = 0; t < 3; ++t) {
            auto rs = db.CONSULTA_Carregar(std::string("SELECT * FROM ") + TABELAS[t] + " ORDER BY " + ORDEM[t], true);
            for (long i = 0; rs && i < rs->RecordCount(); ++i) {
                std::string linha = TABELAS[t];
                const auto& l = rs->linha(i);
                for (int c = 0; c < rs->colunas().quantidade(); ++c) {
                    const Valor& v = l[c];
                    char buf[64];
                    if (v.nulo()) linha += "|NULL";
                    else if (v.ehReal() && v.real() == 0) linha += "|0";   // -0 and 0 are one value
                    else if (v.ehReal()) std::snprintf(buf, sizeof buf, "|%.17g", v.real()), linha += buf;
                    else linha += "|" + v.texto();
                }
                r.push_back(linha);
            }
        }
        return r;
    }
    void guardar() {
        for (const char* t : TABELAS) exec(std::string("CREATE TABLE COPIA_") + t + " AS SELECT * FROM " + t);
    }
    void restaurar() {
        for (const char* t : TABELAS) {
            exec(std::string("DELETE FROM ") + t);
            exec(std::string("INSERT INTO ") + t + " SELECT * FROM COPIA_" + t);
        }
    }

    // Operation types, products and suppliers that cover the rules' distinctions, then
    // documents and items drawn from a fixed seed.
    void dados(unsigned semente, int documentos) {
        const char* tipos[] = {
            // CODIGO, ENTRADA, NOTA_TERCEIROS, PIS, COFINS, CST_PIS, CST_COFINS
            "1, 0, 0, -1, -1, NULL, NULL",  "2, 0, 0, 0, 0, NULL, NULL",    "3, 0, 0, 0, 0, 1, 1",
            "4, 0, 0, -1, 0, NULL, NULL",   "5, -1, 0, 0, 0, NULL, NULL",   "6, -1, -1, 0, 0, NULL, NULL",
            "7, NULL, NULL, NULL, NULL, NULL, NULL", "8, 0, 0, NULL, -1, NULL, 1"};
        for (const char* t : tipos)
            exec(std::string("INSERT INTO TABELA_NOTAS (CODIGO, ENTRADA, NOTA_TERCEIROS, PIS, COFINS, CST_PIS, CST_COFINS) "
                             "VALUES (") + t + ")");
        const char* produtos[] = {
            // CODIGO, CST PIS, ALIQ PIS, VALOR PIS, CST COFINS, ALIQ COFINS, VALOR COFINS
            "'P1', 1, 1.65, 0, 1, 7.6, 0",          "'P2', 2, 0.65, 0, 2, 3, 0",
            "'P3', 3, 0, 0.1234, 3, 0, 0.5678",     "'P4', 4, 0, 0, 4, 0, 0",
            "'P5', 5, 1.65, 0, 5, 7.6, 0",          "'P6', 6, 0, 0, 6, 0, 0",
            "'P7', 7, 0, 0, 7, 0, 0",               "'P8', 49, NULL, NULL, 49, NULL, NULL",
            "'P9', NULL, 1.65, NULL, NULL, 7.6, NULL", "'P10', 3, 0, NULL, 3, 0, 0.05",
            "'P11', 5, 0, 0, 5, 0, 0",              "'P12', 1, 0.65, 0, 2, 3, 0",
            "'P13', 3, 0.65, 0.0333, 1, 3, 0"};
        for (const char* p : produtos)
            exec(std::string("INSERT INTO TABELA_PRO (CODIGO, SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PIS, VALOR_PIS, "
                             "SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_COFINS, VALOR_COFINS) VALUES (") + p + ")");
        // An individual (11 characters), a company and a supplier without CNPJ.
        exec("INSERT INTO TABELA_FOR (CODIGO, CNPJ) VALUES (1, '12345678901')");
        exec("INSERT INTO TABELA_FOR (CODIGO, CNPJ) VALUES (2, '12345678000195')");
        exec("INSERT INTO TABELA_FOR (CODIGO, CNPJ) VALUES (3, NULL)");

        std::mt19937 g(semente);
        auto um = [&](std::initializer_list<const char*> l) {
            std::uniform_int_distribution<size_t> d(0, l.size() - 1);
            return std::string(*(l.begin() + d(g)));
        };
        auto dinheiro = [&](bool podeNulo, bool podeNegativo) {
            std::uniform_int_distribution<int> d(0, 9);
            const int k = d(g);
            if (podeNulo && k == 0) return std::string("NULL");
            if (podeNegativo && k == 1) return std::string("-3.21");
            if (k == 2) return std::string("0");
            if (k == 3) return std::string("10.005");   // half a cent
            std::uniform_int_distribution<int> c(1, 2000000);
            const int v = c(g);
            return std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") + std::to_string(v % 100);
        };
        const char* const csts = "1,2,3,4,5,6,7,8,9,49,50,53,56,60,64,67,70,73,98,99";
        std::vector<std::string> listaCst;
        for (std::string s = csts; !s.empty();) {
            const size_t v = s.find(',');
            listaCst.push_back(s.substr(0, v));
            s = v == std::string::npos ? "" : s.substr(v + 1);
        }
        auto cst = [&] {
            std::uniform_int_distribution<size_t> d(0, listaCst.size());
            const size_t k = d(g);
            return k == listaCst.size() ? std::string("NULL") : listaCst[k];
        };
        for (int link = 1; link <= documentos; ++link) {
            // Days on both sides of where the month is cut into parts, a date without its time
            // and a time with a fraction of a second among them.
            const std::string dia = um({"'2026-11-05 00:00:00'", "'2026-11-30 18:00:00'", "'2026-11-15 00:00:00'",
                                        "'2026-10-31 00:00:00'", "'2026-11-11'", "'2026-11-10 23:59:59.5'",
                                        "'2026-11-21 00:00:00'"});
            const std::string base = dinheiro(true, false);
            exec("INSERT INTO TABELA_NOTA1 (LINK, NUMERO, TIPO, TIPO_IMPRESSAO, TIPO_NOTA, DIA, UNIDADE_NEGOCIO, "
                 "FORNECEDOR, SITUACAO, SITUACAOECF, FLAG, VALOR_PIS, VALOR_COFINS, BASE_PIS, BASE_COFINS) VALUES (" +
                 std::to_string(link) + ", " + std::to_string(link) + ", " +
                 um({"1", "1", "2", "5", "5", "6", "36", "37", "45", "20", "NULL"}) + ", " +
                 um({"1", "2", "2", "4", "4", "6", "NULL"}) + ", " +
                 um({"1", "2", "3", "4", "5", "6", "7", "8", "99", "NULL"}) + ", " + dia + ", " +
                 um({"1", "1", "2", "3", "NULL"}) + ", " + um({"1", "2", "3", "NULL"}) + ", " +
                 um({"0", "0", "0", "-1", "NULL"}) + ", " + um({"0", "0", "-1"}) + ", " + um({"-1", "-1", "-1", "0"}) +
                 ", " + dinheiro(true, true) + ", " + dinheiro(true, true) + ", " + base + ", " +
                 um({"NULL", "0", "1.5"}) + ")");
            std::uniform_int_distribution<int> n(0, 5);
            const int itens = n(g);
            for (int item = 1; item <= itens; ++item) {
                const std::string basePis = dinheiro(true, true);
                exec("INSERT INTO TABELA_NOTA2 (LINK, ITEM, TIPO, DIA, UNIDADE_NEGOCIO, CODIGO, QUANTIDADE, VALOR, "
                     "VALOR_IPI, RATEIO_FRETE, RATEIO_DESPACESS, SITUACAO, SITUACAOECF, SITUACAO_TRIBUTARIA_PIS, "
                     "BASE_PIS, ALIQUOTA_PIS, VALOR_PIS, SITUACAO_TRIBUTARIA_COFINS, BASE_COFINS, ALIQUOTA_COFINS, "
                     "VALOR_COFINS, SITUACAO_TRIBUTARIA_IPI) VALUES (" +
                     std::to_string(link) + ", " + std::to_string(item) + ", " + um({"1", "5", "6", "37", "NULL"}) +
                     ", " + dia + ", 1, " +
                     um({"'P1'", "'P2'", "'P3'", "'P4'", "'P5'", "'P6'", "'P7'", "'P8'", "'P9'", "'P10'", "'P11'",
                         "'P12'", "'P13'", "'X'", "NULL"}) +
                     ", " + um({"1", "2.5", "0.3", "NULL", "3", "-1.5", "1.000001"}) + ", " + dinheiro(true, true) + ", " +
                     um({"NULL", "0", "1.11"}) + ", " + um({"NULL", "0.01", "2.349"}) + ", " + um({"NULL", "0", "0.7"}) +
                     ", " + um({"0", "0", "0", "-1", "NULL"}) + ", " + um({"0", "0", "-1"}) + ", " + cst() + ", " +
                     basePis + ", " + um({"1.65", "0.65", "0", "NULL", "2.5"}) + ", " + dinheiro(true, true) + ", " +
                     cst() + ", " + um({basePis.c_str(), "NULL", "0", "100.004"}) + ", " +
                     um({"7.6", "3", "0", "NULL", "1.333333"}) + ", " + dinheiro(true, true) + ", " +
                     um({"0", "49", "50", "53", "99", "NULL"}) + ")");
            }
        }
    }

    ExecucaoSPED& run = execucao();
};

struct Rodada {
    const char* nome;
    bool usaUN;
    const char* unidades;
    bool venda, entrada, cupom, naoEcf;
};

const Rodada RODADAS[] = {
    {"todos os grupos, unidades 1 e 2", true, "1,2", true, true, true, true},
    {"sem unidades", false, "", true, true, true, true},
    {"so cupons", true, "1,2,3", false, false, true, false},
    {"so entradas", false, "", false, true, false, false},
    {"so vendas e modelo 02", true, "1", true, false, false, true},
};

TEST_P(RecalculoDiferencial, UmaPassagemIgualAosComandosDeConjunto) {
    dados(20261113, 400);
    guardar();
    for (const Rodada& r : RODADAS) {
        SCOPED_TRACE(r.nome);
        run.usaUN = r.usaUN;
        run.unidades = r.unidades;
        run.opcoes = {};
        run.opcoes.NfVenda = run.opcoes.NfCompra = r.venda;
        run.opcoes.NfEntrada = r.entrada;
        run.opcoes.NfCupom = r.cupom;
        run.opcoes.NfVendaNaoECF = r.naoEcf;

        // Twice each: the rules are not all idempotent on such data (a later rule can undo
        // what makes an earlier one apply), so the second pass has its own result to match.
        restaurar();
        const auto antes = conteudo();
        std::vector<std::string> esperado[2], obtido[2];
        for (auto& e : esperado) {
            ASSERT_TRUE(conjunto::RecalcularPeriodo(db, run, run.unidades));
            ASSERT_TRUE(Fun_Notas_Sem_Unidade(db, run));
            e = conteudo();
        }
        // One read that writes as it goes; the month read in parts at once on other
        // connections (as many as the machine reads at once, and three); three parts that may
        // keep too few changes, so that the single read does the work; three parts of the
        // check run's read of the period's items, the recalculation's columns added to it.
        RelatorioValidacao rel;
        ContextoCritica c{db, run, rel, nullptr, {}};
        const auto itens = itensDoPeriodoNoRecalculo(c, run.unidades);
        // On the server the single read is the set-based statements' work (they then match
        // themselves); the parts must do theirs.
        bool emPartes = false;
        const PartesRecalculo FORMAS[] = {{1, 20000}, {0, 20000}, {3, 20000, nullptr, &emPartes}, {3, 2},
                                          {3, 20000, itens.get(), &emPartes}};
        for (const PartesRecalculo& forma : FORMAS) {
            SCOPED_TRACE("partes " + std::to_string(forma.partes) + ", limite " + std::to_string(forma.limiteGravacoes) +
                         (forma.conjunta ? ", com a leitura dos itens" : ""));
            restaurar();
            c.itensDoPeriodo.reset();
            for (auto& o : obtido) {
                ASSERT_TRUE(Fun_Recalcular_Itens_Notas(db, run, run.unidades, forma));
                ASSERT_TRUE(Fun_Notas_Sem_Unidade(db, run));
                o = conteudo();
            }
            if (forma.conjunta) {
                EXPECT_NE(c.itensDoPeriodo, nullptr);   // the parts read that statement
            }
            if (forma.emPartes) {
                EXPECT_TRUE(emPartes);
            }
            for (int passagem = 0; passagem < 2; ++passagem) {
                ASSERT_EQ(esperado[passagem].size(), obtido[passagem].size());
                int diferentes = 0;
                for (size_t i = 0; i < esperado[passagem].size(); ++i)
                    if (esperado[passagem][i] != obtido[passagem][i] && ++diferentes <= 10)
                        ADD_FAILURE() << "passagem " << passagem + 1 << "\nesperado " << esperado[passagem][i]
                                      << "\nobtido   " << obtido[passagem][i];
                EXPECT_EQ(diferentes, 0) << "passagem " << passagem + 1;
            }
        }
        int mudaram = 0;
        for (size_t i = 0; i < antes.size(); ++i) mudaram += antes[i] != esperado[0][i];
        EXPECT_GT(mudaram, 50);   // the data do exercise the rules
    }
}

// A recalculation of data it already recalculated changes nothing and, in one pass, writes
// nothing: where two rules take turns on an item (a type 36 coupon of a product taxed per
// unit: zeroed, then priced by quantity), the pass writes only the net change, none. The
// set-based statements write such an item twice and back, so on PostgreSQL only the values
// are compared.
TEST_P(RecalculoDiferencial, SegundaPassagemNaoGrava) {
    dados(7, 300);
    run.usaUN = false;
    run.opcoes = {};
    run.opcoes.NfVenda = run.opcoes.NfEntrada = run.opcoes.NfCupom = run.opcoes.NfVendaNaoECF = true;
    // On the server the pass needs parts (a single read there is the statements' work).
    bool emPartes = false;
    const PartesRecalculo forma = pg() ? PartesRecalculo{3, 20000, nullptr, &emPartes} : PartesRecalculo{};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Fun_Recalcular_Itens_Notas(db, run, run.unidades, forma));
    const auto depois = conteudo();
    const long long gravados = db.RegistrosGravados;
    ASSERT_TRUE(Fun_Recalcular_Itens_Notas(db, run, run.unidades, forma));
    if (pg()) {
        EXPECT_TRUE(emPartes);
    }
    EXPECT_EQ(db.RegistrosGravados, gravados);
    EXPECT_EQ(conteudo(), depois);
}

// On the server, columns whose values the pass cannot reproduce to the digit (a product rate
// stored as a binary double, or an item rate keeping fewer decimals than its product's) leave
// the work to the set-based statements: the parts do not write, and the values are the
// statements' own.
TEST_P(RecalculoDiferencial, ColunasQueOServidorNaoGuardaComoDecimaisFicamComOsComandos) {
    if (!pg()) GTEST_SKIP() << "só o servidor tem colunas NUMERIC";
    const char* const ALTERACOES[] = {"ALTER TABLE TABELA_PRO ALTER COLUMN ALIQUOTA_PIS TYPE DOUBLE PRECISION",
                                      "ALTER TABLE TABELA_NOTA2 ALTER COLUMN ALIQUOTA_COFINS TYPE NUMERIC(19,2)"};
    run.usaUN = false;
    run.opcoes = {};
    run.opcoes.NfVenda = run.opcoes.NfEntrada = run.opcoes.NfCupom = run.opcoes.NfVendaNaoECF = true;
    dados(11, 150);
    guardar();
    for (const char* alteracao : ALTERACOES) {
        SCOPED_TRACE(alteracao);
        exec(alteracao);
        restaurar();
        ASSERT_TRUE(conjunto::RecalcularPeriodo(db, run, run.unidades));
        const auto esperado = conteudo();
        restaurar();
        bool emPartes = true;
        ASSERT_TRUE(Fun_Recalcular_Itens_Notas(db, run, run.unidades, PartesRecalculo{3, 20000, nullptr, &emPartes}));
        EXPECT_FALSE(emPartes);
        EXPECT_EQ(conteudo(), esperado);
    }
}

ZELTA_MOTORES(RecalculoDiferencial);

}  // namespace
}  // namespace zelta::teste
