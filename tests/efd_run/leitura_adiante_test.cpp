// Block C reads the next batch of documents on another connection while it writes the current
// one. The batches are made small here so that a handful of documents cross many boundaries:
// the file must not change, whether the read ahead works, fails, or the run writes meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/nota.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// Eleven documents of one unit over the month, sales and purchases, one to three items each,
// and a service whose items lack the service list the product has: loading them writes it back
// to the items (a write of the program's connection while batches are read ahead).
void empresa(DadosTeste& d) {
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({}).contabilista({}).tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1});
    d.cliente({.codigo = 7, .nome = "CLIENTE SETE", .cnpj = "11444777000161"})
        .cliente({.codigo = 8, .nome = "CLIENTE OITO", .cic = "52998224725"})
        .fornecedor({.codigo = 20, .nome = "FORNECEDOR", .cnpj = "11222333000181"});
    d.produto({.codigo = "A1", .descricao = "ARROZ"})
        .produto({.codigo = "B2", .descricao = "BISCOITO", .unidade = "PC"})
        .produto({.codigo = "S1", .descricao = "SERVICO", .tipo = 1});
    const char* codigos[] = {"A1", "B2", "S1"};
    for (long link = 1; link <= 9; ++link) {
        NotaT n{.link = link, .tipoNota = 1, .numero = link, .dia = Data::de(2024, 3, static_cast<int>(link * 3)),
                .cliente = link % 2 ? 7 : 8};
        for (long i = 0; i < 1 + link % 3; ++i)
            n.itens.push_back({.codigo = codigos[(link + i) % 3], .valor = Currency::deInteiro(10 * link + i)});
        d.nota(n);
    }
    for (long link = 10; link <= 11; ++link)
        d.nota({.link = link, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = link,
                .dia = Data::de(2024, 3, static_cast<int>(link)), .fornecedor = 20, .cfop = "1.102",
                .itens = {{.codigo = "A1", .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}});
    d.executar("UPDATE TABELA_PRO SET LISTA_SERVICO = '1401' WHERE CODIGO = 'S1'");
    d.executar("UPDATE TABELA_NOTA2 SET LISTA_SERVICO = NULL");
}

// The same company with a branch of five purchases of its own.
void empresaComFilial(DadosTeste& d) {
    empresa(d);
    d.unidade({.codigo = 2, .descricao = "FILIAL", .cnpj = "11222333000262"});
    for (long link = 12; link <= 16; ++link)
        d.nota({.link = link, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = link,
                .dia = Data::de(2024, 3, static_cast<int>(link)), .unidade = 2, .fornecedor = 20, .cfop = "1.102",
                .itens = {{.codigo = "B2", .valor = Currency::deInteiro(5 * link), .cfop = "1.102", .cstPis = 50,
                           .cstCofins = 50}}});
}

struct Lotes {
    explicit Lotes(size_t n) { Definir_Lote_Notas(n); }
    ~Lotes() {
        Definir_Lote_Notas(0);
        Definir_Falha_Leitura_Adiante({});
    }
};

std::vector<Motor> motores() {
    std::vector<Motor> m = {Motor::SQLite};
    if (!servidorPg().empty()) m.push_back(Motor::PostgreSQL);
    return m;
}

OpcoesGeracao opcoes() {
    OpcoesGeracao o;
    o.NfVenda = o.NfEntrada = o.NfCompra = true;
    return o;
}

TEST(LeituraAdiante, LotesPequenosDaoOMesmoArquivo) {
    for (Motor motor : motores()) {
        SCOPED_TRACE(motor == Motor::SQLite ? "SQLite" : "PostgreSQL");
        const ParametrosGeracao p = ParametrosMarco2024(opcoes());
        const auto inteiro = GerarArquivoEm(motor, empresa, p);   // one batch: nothing read ahead
        ASSERT_TRUE(inteiro);
        ASSERT_NE(inteiro->find("|C170|"), std::string::npos);
        for (size_t tamanho : {1u, 2u, 4u}) {
            SCOPED_TRACE("lote de " + std::to_string(tamanho));
            Lotes lotes(tamanho);
            std::atomic<int> adiante{0};
            Definir_Falha_Leitura_Adiante([&](const std::vector<long>&) { ++adiante; });
            const auto emLotes = GerarArquivoEm(motor, empresa, p);
            ASSERT_TRUE(emLotes);
            EXPECT_EQ(*emLotes, *inteiro);
            // Every batch was read ahead, the first while block 0 was written (on a machine of
            // more than one core; on the server with the batch statements prepared on the
            // other connection).
            if (leiturasSimultaneas() > 1) {
                EXPECT_EQ(adiante.load(), static_cast<int>((11 + tamanho - 1) / tamanho));
            }
        }
    }
}

// A read ahead that fails is read again on the program's connection: the run goes on with the
// same rows, and only a failure there would stop it, reported as any failed read.
TEST(LeituraAdiante, FalhaDaLeituraAdianteReleNaConexaoDoPrograma) {
    for (Motor motor : motores()) {
        SCOPED_TRACE(motor == Motor::SQLite ? "SQLite" : "PostgreSQL");
        const ParametrosGeracao p = ParametrosMarco2024(opcoes());
        const auto esperado = GerarArquivoEm(motor, empresa, p);
        ASSERT_TRUE(esperado);
        Lotes lotes(2);
        std::atomic<int> tentativas{0};
        // The second batch (the documents by day: 1 and 2, then 3 and 10) fails, whichever
        // thread gets there first.
        Definir_Falha_Leitura_Adiante([&](const std::vector<long>& links) {
            ++tentativas;
            if (links.front() == 3) throw ErroBanco(erro::CONEXAO_PERDIDA, "conexão perdida");
        });
        const auto comFalha = GerarArquivoEm(motor, empresa, p);
        ASSERT_TRUE(comFalha);
        EXPECT_EQ(*comFalha, *esperado);
        // After a failure the rest is read as it always was. On the server two batches are on
        // their way at once: the one asked after the failing one had already started.
        if (leiturasSimultaneas() > 1) {
            EXPECT_EQ(tentativas.load(), motor == Motor::PostgreSQL ? 3 : 2);
        }
    }
}

// With two units one loader serves both: the branch's first batch is read ahead while the
// head office's last one is written, and a failure there costs only the read ahead.
TEST(LeituraAdiante, PrimeiroLoteDaProximaUnidadeLidoAdiante) {
    for (Motor motor : motores()) {
        SCOPED_TRACE(motor == Motor::SQLite ? "SQLite" : "PostgreSQL");
        const ParametrosGeracao p = ParametrosMarco2024(opcoes());
        const auto inteiro = GerarArquivoEm(motor, empresaComFilial, p);
        ASSERT_TRUE(inteiro);
        ASSERT_NE(inteiro->find("|C010|11222333000262|"), std::string::npos);
        Lotes lotes(4);
        std::vector<std::vector<long>> pedidos;
        std::mutex m;
        Definir_Falha_Leitura_Adiante([&](const std::vector<long>& links) {
            std::lock_guard<std::mutex> g(m);
            pedidos.push_back(links);
        });
        const auto emLotes = GerarArquivoEm(motor, empresaComFilial, p);
        ASSERT_TRUE(emLotes);
        EXPECT_EQ(*emLotes, *inteiro);
        if (leiturasSimultaneas() > 1) {
            // Head office: 11 documents in 3 batches, the branch's 5 in 2: all read ahead, the
            // branch's first among them.
            EXPECT_EQ(pedidos.size(), 5u);
            EXPECT_NE(std::find(pedidos.begin(), pedidos.end(), std::vector<long>{12, 13, 14, 15}), pedidos.end());
        }

        std::atomic<bool> falhou{false};
        Definir_Falha_Leitura_Adiante([&](const std::vector<long>& links) {
            if (!links.empty() && links.front() == 12) {
                falhou = true;
                throw ErroBanco(erro::CONEXAO_PERDIDA, "conexão perdida");
            }
        });
        const auto comFalha = GerarArquivoEm(motor, empresaComFilial, p);
        ASSERT_TRUE(comFalha);
        EXPECT_EQ(*comFalha, *inteiro);
        if (leiturasSimultaneas() > 1) {
            EXPECT_TRUE(falhou.load());
        }
    }
}

// The head office's list of documents is read in runs of the month at once (the first half and
// the second). A transfer the branch sent it on the 4th is the branch's document: it comes after
// all of the head office's own, those of the second half too, as the single statement puts it
// (by unit, day, link). Its sales are electronic notes not authorised: listed, not written.
TEST(LeituraAdiante, ListaDaUnidadeLidaEmPartesNaOrdemDoArquivo) {
    auto comTransferencia = [](DadosTeste& d) {
        empresaComFilial(d);
        d.tipoNota({.codigo = 4, .descricao = "TRANSFERENCIA", .remetente = 2});
        d.nota({.link = 17, .tipo = 20, .tipoNota = 4, .numero = 17, .dia = Data::de(2024, 3, 4), .unidade = 2,
                .cliente = 1, .cfop = "5.152", .itens = {{.codigo = "A1", .cfop = "5.152"}}});
        for (long link : {18, 19})
            d.nota({.link = link, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = link,
                    .dia = Data::de(2024, 3, static_cast<int>(link + 2)), .fornecedor = 20, .cfop = "1.102",
                    .itens = {{.codigo = "A1", .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}});
    };
    for (Motor motor : motores()) {
        SCOPED_TRACE(motor == Motor::SQLite ? "SQLite" : "PostgreSQL");
        const auto arquivo = GerarArquivoEm(motor, comTransferencia, ParametrosMarco2024(opcoes()));
        ASSERT_TRUE(arquivo);
        // NUM_DOC of each C100, by establishment.
        std::vector<std::vector<std::string>> porUnidade;
        std::istringstream linhas(*arquivo);
        for (std::string l; std::getline(linhas, l);) {
            std::vector<std::string> f;
            std::istringstream campos(l);
            for (std::string c; std::getline(campos, c, '|');) f.push_back(c);
            if (f.size() > 1 && f[1] == "C010") porUnidade.emplace_back();
            if (f.size() > 8 && f[1] == "C100" && !porUnidade.empty()) porUnidade.back().push_back(f[8]);
        }
        ASSERT_EQ(porUnidade.size(), 2u);
        EXPECT_EQ(porUnidade[0], (std::vector<std::string>{"10", "11", "18", "19", "17"}));
        EXPECT_EQ(porUnidade[1], (std::vector<std::string>{"12", "13", "14", "15", "16"}));
    }
}

}  // namespace
