// Reads on other connections: they see what the program's connection committed, never what it
// has only written in an open transaction, and a failure reaches the thread that asked.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "db/leitura_paralela.h"
#include "support/banco_teste.h"

namespace zelta {
namespace {

class LeituraParalela : public teste::BancoTeste {};

TEST_P(LeituraParalela, OutrasConexoesLeemOQueFoiConfirmado) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER, V VARCHAR(10))"));
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K, V) VALUES (" + std::to_string(i) + ", 'v" +
                                        std::to_string(i) + "')"));
    auto cons = ConexaoLeitura::abrir(db, 2);
    ASSERT_EQ(cons.size(), 2u);
    EXPECT_EQ(cons[0]->tipo(), db.TipoBancoDados);
    // Each half of the table read at once; the sums and the texts as the program's connection has them.
    long long soma[2] = {0, 0};
    int linhas[2] = {0, 0};
    emParalelo(2, [&](int i) {
        auto l = cons[static_cast<size_t>(i)]->consultar(std::string("SELECT K, V FROM T_PAR WHERE K ") +
                                                         (i == 0 ? "<= 150" : "> 150") + " ORDER BY K");
        while (l->proximo()) {
            EXPECT_EQ((*l)[1].texto(), "v" + std::to_string((*l)[0].inteiro()));
            soma[i] += (*l)[0].inteiro();
            ++linhas[i];
        }
        EXPECT_FALSE(l->falhou());
    });
    EXPECT_EQ(linhas[0], 150);
    EXPECT_EQ(linhas[1], 150);
    EXPECT_EQ(soma[0] + soma[1], 300LL * 301 / 2);
}

TEST_P(LeituraParalela, NadaDeOutraConexaoComEscritaPorConfirmar) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
    ASSERT_TRUE(db.IniciarTransacao());
    // A transaction that has not written yet reads the same data from anywhere.
    EXPECT_TRUE(ConexaoLeitura::possivel(db));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (1)"));
    EXPECT_FALSE(ConexaoLeitura::possivel(db));
    EXPECT_TRUE(ConexaoLeitura::abrir(db, 2).empty());
    ASSERT_TRUE(db.ConfirmarTransacao());
    auto cons = ConexaoLeitura::abrir(db, 1);
    ASSERT_EQ(cons.size(), 1u);
    auto l = cons[0]->consultar("SELECT COUNT(*) FROM T_PAR");
    ASSERT_TRUE(l->proximo());
    EXPECT_EQ((*l)[0].inteiro(), 1);
}

TEST_P(LeituraParalela, FalhaChegaAQuemPediu) {
    auto cons = ConexaoLeitura::abrir(db, 1);
    ASSERT_EQ(cons.size(), 1u);
    EXPECT_THROW(emParalelo(2,
                            [&](int i) {
                                if (i == 0) cons[0]->consultar("SELECT * FROM TABELA_QUE_NAO_EXISTE")->proximo();
                            }),
                 ErroBanco);
    // Every task ends before the first failure is passed on.
    std::atomic<int> fim{0};
    EXPECT_THROW(emParalelo(3,
                            [&](int i) {
                                if (i == 2) throw std::runtime_error("falhou");
                                ++fim;
                            }),
                 std::runtime_error);
    EXPECT_EQ(fim.load(), 2);
}

// A read started ahead hands its rows over only when nothing was written since it started and
// it read the statement asked for; a failure there leaves the read to the caller.
TEST_P(LeituraParalela, LeituraAdianteSoValeParaOsMesmosDados) {
    if (leiturasSimultaneas() < 2) GTEST_SKIP() << "um só núcleo: nada é lido adiante";
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (" + std::to_string(i) + ")"));
    const std::string sql = "SELECT K FROM T_PAR ORDER BY K";

    // The server's mark moves with a write of anyone on it (the other tests run beside this
    // one): a read ahead that finds it moved is only read again, so a few tries are allowed.
    std::unique_ptr<RowSet> rs;
    for (int tentativa = 0; tentativa < 20 && !rs; ++tentativa) {
        LeituraAdiante intacta(db, sql);
        rs = intacta.tomar(db, sql);
        if (rs) {
            EXPECT_FALSE(intacta.tomar(db, sql)) << "taken once";
        }
    }
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->linha(2)[0].inteiro(), 3);

    LeituraAdiante escritaDepois(db, sql);
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (4)"));
    EXPECT_FALSE(escritaDepois.tomar(db, sql));

    LeituraAdiante outra(db, sql);
    EXPECT_FALSE(outra.tomar(db, sql + " DESC"));

    LeituraAdiante falha(db, "SELECT * FROM TABELA_QUE_NAO_EXISTE");
    EXPECT_FALSE(falha.tomar(db, "SELECT * FROM TABELA_QUE_NAO_EXISTE"));

    // The parts of one statement come back in their order, as one set.
    auto partes = carregarEmPartes(db, {"SELECT K FROM T_PAR WHERE K > 2 ORDER BY K", "SELECT K FROM T_PAR WHERE K <= 2 ORDER BY K"});
    ASSERT_TRUE(partes);
    ASSERT_EQ(partes->RecordCount(), 4);
    std::vector<long long> ks;
    for (long i = 0; i < partes->RecordCount(); ++i) ks.push_back(partes->linha(i)[0].inteiro());
    EXPECT_EQ(ks, (std::vector<long long>{3, 4, 1, 2}));
}

// Statements read in the background, one after another on one connection: each handed over once,
// in any order asked, while nothing was written since they started; a failed one, or one never
// asked for, costs nothing more; let go before the end, the rest is not read.
TEST_P(LeituraParalela, LeiturasEmFundoUmaAposOutra) {
    if (leiturasSimultaneas() < 2) GTEST_SKIP() << "um só núcleo: nada é lido em fundo";
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (" + std::to_string(i) + ")"));
    const std::vector<std::string> sql = {"SELECT K FROM T_PAR WHERE K = 1", "SELECT * FROM TABELA_QUE_NAO_EXISTE",
                                          "SELECT K FROM T_PAR WHERE K > 1 ORDER BY K", "SELECT COUNT(*) FROM T_PAR"};
    // The server's mark moves with a write of anyone on it: a few tries are allowed.
    bool lidas = false;
    for (int tentativa = 0; tentativa < 20 && !lidas; ++tentativa) {
        LeiturasEmFundo l(db, sql);
        auto terceira = l.tomar(db, sql[2]);
        auto primeira = l.tomar(db, sql[0]);
        if (!terceira || !primeira) continue;
        lidas = true;
        ASSERT_EQ(terceira->RecordCount(), 2);
        EXPECT_EQ(terceira->linha(1)[0].inteiro(), 3);
        EXPECT_EQ(primeira->RecordCount(), 1);
        EXPECT_FALSE(l.tomar(db, sql[0])) << "taken once";
        EXPECT_FALSE(l.tomar(db, sql[1])) << "the failed one";
        EXPECT_FALSE(l.tomar(db, "SELECT 1")) << "never asked to read";
    }
    EXPECT_TRUE(lidas);

    LeiturasEmFundo escritaDepois(db, sql);
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (4)"));
    EXPECT_FALSE(escritaDepois.tomar(db, sql[3]));

    for (int i = 0; i < 3; ++i) LeiturasEmFundo deixada(db, sql);   // let go at once, no wait
}

// Connections are kept for later reads; one let go in the middle of a read must not hand an
// older view of the data to the next reader.
TEST_P(LeituraParalela, ConexaoDeixadaNoMeioDaLeituraNaoVeDadosAntigos) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (" + std::to_string(i) + ")"));
    for (int vez = 0; vez < 2; ++vez) {
        auto cons = ConexaoLeitura::abrir(db, 2);
        ASSERT_EQ(cons.size(), 2u);
        EXPECT_EQ(cons[0]->carregar("SELECT K FROM T_PAR")->RecordCount(), 3 + vez);
        auto l = cons[1]->consultar("SELECT K FROM T_PAR ORDER BY K");
        ASSERT_TRUE(l->proximo());
        l.reset();
        cons.clear();
        if (vez == 0) {
            ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (4)"));
        }
    }
    auto cons = ConexaoLeitura::abrir(db, 4);
    ASSERT_EQ(cons.size(), 4u);
    for (auto& c : cons) EXPECT_EQ(c->carregar("SELECT COUNT(*) FROM T_PAR")->linha(0)[0].inteiro(), 4);
}

// A long read streams all its rows; one let go half way, or that failed half way, leaves the
// connection ready for the next statement.
TEST_P(LeituraParalela, LeituraLongaInterrompidaOuComFalhaDeixaAConexaoPronta) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) WITH RECURSIVE S(K) AS (SELECT 1 UNION ALL "
                                    "SELECT K + 1 FROM S WHERE K < 12000) SELECT K FROM S"));
    auto cons = ConexaoLeitura::abrir(db, 1);
    ASSERT_EQ(cons.size(), 1u);
    ConexaoLeitura& c = *cons[0];
    const std::string todas = "SELECT K, 'v' || K FROM T_PAR ORDER BY K";
    for (int vez = 0; vez < 2; ++vez) {
        auto l = c.consultar(todas);
        long long n = 0, soma = 0;
        while (l->proximo()) {
            ++n;
            soma += (*l)[0].inteiro();
            EXPECT_EQ((*l)[1].texto(), "v" + std::to_string((*l)[0].inteiro()));
        }
        EXPECT_FALSE(l->falhou());
        EXPECT_EQ(n, 12000);
        EXPECT_EQ(soma, 12000LL * 12001 / 2);
    }
    {
        auto l = c.consultar(todas);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(l->proximo());
    }
    EXPECT_EQ(c.carregar("SELECT COUNT(*) FROM T_PAR")->linha(0)[0].inteiro(), 12000);

    // Row 7000 overflows the engine's integer: both engines refuse it while the rows before it
    // are already on their way (no ORDER BY, which would compute every row first).
    long long lidas = 0;
    EXPECT_THROW(
        {
            auto l = c.consultar("SELECT K, CASE WHEN K = 7000 THEN ABS(K * 0 - 9223372036854775807 - 1) ELSE K END "
                                 "FROM T_PAR");
            while (l->proximo()) ++lidas;
        },
        ErroBanco);
    EXPECT_GT(lidas, 0);
    EXPECT_LT(lidas, 7000);
    EXPECT_EQ(c.carregar("SELECT MAX(K) FROM T_PAR")->linha(0)[0].inteiro(), 12000);
}

// A value read on another connection is the one the program's connection reads: its kind and
// its text, NULL apart from the empty text, and texts with the characters a line of values
// could be cut at.
TEST_P(LeituraParalela, ValoresComoOsDaConexaoDoPrograma) {
    ASSERT_TRUE(db.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER, V VARCHAR(40), D DECIMAL(15, 4), DT DATE)"));
    const std::vector<std::string> textos = {"simples", "", "com\ttab", "linha\nnova\r\n", "barra \\ e \\N",
                                             "\\N", "aspas ' e \"", "acentuação ÇÃO", "fim\\"};
    auto ins = db.Preparar("INSERT INTO T_PAR (K, V, D, DT) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(ins);
    for (size_t i = 0; i < textos.size(); ++i) {
        ins->bind(1, static_cast<long long>(i)).bind(2, textos[i]).bind(3, i % 2 ? -1234.5678 : 0.1);
        ins->bind(4, std::string("2026-11-0") + char('1' + i % 9));
        ASSERT_TRUE(ins->executar());
    }
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K, V, D, DT) VALUES (99, NULL, NULL, NULL)"));
    const std::string sql = "SELECT K, V, D, DT, D * 2, K = 3, K + 9000000000, COUNT(*) OVER () FROM T_PAR ORDER BY K";
    auto esperado = db.CONSULTA_Carregar(sql);
    ASSERT_TRUE(esperado);
    auto cons = ConexaoLeitura::abrir(db, 1);
    ASSERT_EQ(cons.size(), 1u);
    auto l = cons[0]->consultar(sql);
    ASSERT_EQ(l->colunas().quantidade(), 8);
    int linha = 0;
    while (l->proximo()) {
        ASSERT_LT(linha, esperado->RecordCount());
        const auto& e = esperado->linha(linha);
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE("linha " + std::to_string(linha) + ", coluna " + std::to_string(c));
            const Valor& v = (*l)[c];
            EXPECT_EQ(v.nulo(), e[c].nulo());
            EXPECT_EQ(v.ehInteiro(), e[c].ehInteiro());
            EXPECT_EQ(v.ehReal(), e[c].ehReal());
            EXPECT_EQ(v.texto(), e[c].texto());
        }
        if (linha < static_cast<int>(textos.size())) {
            EXPECT_EQ((*l)[1].texto(), textos[static_cast<size_t>(linha)]);
        }
        ++linha;
    }
    EXPECT_FALSE(l->falhou());
    EXPECT_EQ(linha, static_cast<int>(textos.size()) + 1);
    EXPECT_TRUE((*l)[1].nulo());
}

ZELTA_MOTORES(LeituraParalela);

// A file's reading connection is kept once let go; a file put back at the same path (a backup
// restored) is another file, read through a connection of its own.
TEST(LeituraParalelaArquivo, ArquivoPostoNoLugarNaoELidoPelaConexaoGuardada) {
    namespace fs = std::filesystem;
    const fs::path pasta = fs::temp_directory_path() / ("zelta_guardada_" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    const std::string banco = (pasta / "Zelta.db").string(), copia = (pasta / "Copia.db").string();
    auto criar = [](const std::string& arquivo, int linhas) {
        Camada_BaseDados b;
        ASSERT_TRUE(b.BASE_Definir(arquivo, {}, true, true));
        ASSERT_TRUE(b.COMANDO_Executar("CREATE TABLE T_PAR (K INTEGER)"));
        for (int i = 0; i < linhas; ++i) ASSERT_TRUE(b.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (1)"));
    };
    criar(banco, 2);
    criar(copia, 5);
    Camada_BaseDados db;
    ASSERT_TRUE(db.BASE_Definir(banco, {}, true));
    auto contar = [&] {
        auto cons = ConexaoLeitura::abrir(db, 1);
        EXPECT_EQ(cons.size(), 1u);
        return cons.empty() ? -1 : cons[0]->carregar("SELECT COUNT(*) FROM T_PAR")->linha(0)[0].inteiro();
    };
    EXPECT_EQ(contar(), 2);
    // Written through the program's connection: the kept connection sees it.
    ASSERT_TRUE(db.COMANDO_Executar("INSERT INTO T_PAR (K) VALUES (1)"));
    EXPECT_EQ(contar(), 3);
    fs::rename(copia, banco);
    EXPECT_EQ(contar(), 5);
    db.Fechar();
    fs::remove_all(pasta);
}

TEST(LeituraParalelaMemoria, BaseEmMemoriaNaoTemOutraConexao) {
    Camada_BaseDados mem;
    ASSERT_TRUE(mem.BASE_Definir(":memory:", {}, true, true));
    EXPECT_FALSE(ConexaoLeitura::possivel(mem));
    EXPECT_TRUE(ConexaoLeitura::abrir(mem, 1).empty());
    Camada_BaseDados fechada;
    EXPECT_FALSE(ConexaoLeitura::possivel(fechada));
}

}  // namespace
}  // namespace zelta
