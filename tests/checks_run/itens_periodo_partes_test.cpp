// The period's shared item read cut into runs of days read at once on other connections: the
// findings, their order and the report's text are those of one read of the whole period, with
// findings on the first and last days and on both sides of the cut.
#include <memory>
#include <sstream>

#include "base/texto.h"
#include "checks/criticas_dados.h"
#include "checks/criticas_documentos.h"
#include "checks/criticas_produtos.h"
#include "checks/itens_periodo.h"
#include "checks/recalculo_itens.h"
#include "fixture_critica.h"

namespace zelta::teste {
namespace {

// Every finding of a read, as text (the values with their kinds, the maps in their order).
std::string descrever(const ItensDoPeriodo& r) {
    std::ostringstream s;
    auto valor = [&](const Valor& v) {
        s << (v.nulo() ? "n" : v.ehInteiro() ? "i" : v.ehReal() ? "r" : "t") << ":" << v.texto() << ";";
    };
    auto chave = [&](const ChaveValores& k) {
        s << "(";
        for (const Valor& v : k.v) valor(v);
        s << ")";
    };
    s << "vendas ";
    for (const auto& [k, v] : r.vendas) {
        chave(k);
        valor(v.descricao);
        valor(v.ncm);
        s << v.pis << v.cofins << v.cst5 << v.cst4 << "\n";
    }
    for (const auto* conjunto : {&r.semCadastro, &r.stsDiferentes, &r.cst3Formula, &r.cst4SemNatureza}) {
        s << "conjunto ";
        for (const auto& k : *conjunto) chave(k);
        s << "\n";
    }
    s << "cst3SemValor ";
    for (const auto& [k, d] : r.cst3SemValor) {
        chave(k);
        for (const auto& x : d) chave(x);
    }
    s << "\nnegativos " << r.comNegativos;
    for (const auto& [coluna, notas] : r.negativos) {
        s << " " << coluna << ":";
        for (const auto& [nota, nomes] : notas) {
            chave(nota);
            for (const auto& n : nomes) chave(n);
        }
    }
    s << "\nprodutos ";
    for (const auto& [k, linha] : r.produtosDoPeriodo) {
        chave(k);
        for (const Valor& v : linha) valor(v);
    }
    s << "\nsondas " << r.sondas << "\n" << r.dadosNotas;
    return s.str();
}

class ItensEmPartes : public CriticaTeste {
protected:
    void SetUp() override {
        CriticaTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        run.opcoes.NfVenda = true;
        run.opcoes.NfCompra = true;
        inserir("TABELA_CLI", {{"CODIGO", "1"}, {"NOME", "'CLIENTE'"}});
        inserir("TABELA_FOR", {{"CODIGO", "20"}, {"NOME", "'Distribuidora Sul'"}});
        produto("P1", {{"NCM", "'10063021'"}});
        produto("P2", {{"NCM", "'10063021'"}});
        produto("P3", {{"NCM", "'123'"}});   // a register row the file cannot take

        // Sales to client 1 on the first day, on both sides of the cut between the 15th and the
        // 16th, and in the period's last hour.
        venda(101, 1, 8, {{"CFOP", "'59'"}});
        item(101, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
        item(101, 2, "P2", {{"QUANTIDADE", "-3"}});
        venda(102, 15, 23);
        item(102, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
        item(102, 2, "P3");
        venda(103, 16, 0, {{"NUMERO", "0"}});
        item(103, 1, "P3", {{"ALIQUOTA_COFINS", "3.5"}});
        venda(104, 30, 23);
        item(104, 1, "P1", {{"ALIQUOTA_COFINS", "3.5"}});
        item(104, 2, "P2", {{"VALOR", "-10.5"}, {"ALIQUOTA_PIS", "1"}});
        // Just outside the period: nothing of these is found.
        venda(100, 0, 0, {{"DIA", db.Con_DataHora(Data::de(2026, 10, 31, 23, 59, 59), true)}, {"CFOP", "'59'"}});
        item(100, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
        venda(105, 0, 0, {{"DIA", db.Con_DataHora(Data::de(2026, 12, 1), true)}, {"CFOP", "'59'"}});
        item(105, 1, "P1", {{"ALIQUOTA_PIS", "1"}});
        // Purchases with a negative ICMS on the first and last days.
        compra(201, 1);
        item(201, 1, "P1", {{"TIPO", "5"}, {"VALOR_ICM", "-1"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"}});
        compra(202, 30);
        item(202, 1, "P2", {{"TIPO", "5"}, {"VALOR_ICM", "-2"}, {"SITUACAO_TRIBUTARIA_PIS", "50"}, {"SITUACAO_TRIBUTARIA_COFINS", "50"}});
    }

    void venda(long link, int d, int hora, const Colunas& extra = {}) {
        nota(link, com({{"CLIENTE", "1"}, {"DIA", d ? db.Con_DataHora(Data::de(2026, 11, d, hora, 0, 0), true) : "NULL"}},
                       extra));
    }
    void compra(long link, int d) {
        nota(link, {{"TIPO", "5"}, {"TIPO_IMPRESSAO", "NULL"}, {"FORNECEDOR", "20"}, {"CFOP", "'1102'"},
                    {"DIA", db.Con_DataHora(Data::de(2026, 11, d, 9, 0, 0), true)}});
    }

    // The period read in `partes` parts; a copy, and how many parts it took.
    std::pair<ItensDoPeriodo, int> ler(int partes) {
        c.itensDoPeriodo.reset();
        const ItensDoPeriodo& r = itensDoPeriodo(c, "1", partes);
        return {r, r.partes};
    }

    // The report of the steps that list what the read found, with that read kept for them.
    std::string relatorioDosPassos(const ItensDoPeriodo& lido) {
        EXPECT_TRUE(rel.abrir(caminhoRelatorio));
        c.itensDoPeriodo = std::make_shared<ItensDoPeriodo>(lido);
        EXPECT_FALSE(Fun_Verifica_Dados_Notas(c, "1"));
        EXPECT_FALSE(Fun_Verifica_Aliquota_PIS_Saida(c, "1"));
        EXPECT_FALSE(Fun_Verifica_Aliquota_COFINS_Saida(c, "1"));
        EXPECT_FALSE(Fun_Verifica_Dados_Cadastros(c, "1"));
        const auto negativos = Fun_Busca_Negativos_Compras(c, {"VALOR_ICM"}, "1");
        EXPECT_FALSE(Fun_Verifica_Valores_Negativos_ICM(c, "VALOR_ICM", "1", &negativos));
        // Each step used the read given to it.
        EXPECT_EQ(descrever(*c.itensDoPeriodo), descrever(lido));
        return relatorio();
    }
};

TEST_P(ItensEmPartes, DuasPartesDaoOMesmoQueUmaLeitura) {
    const auto [uma, partesUma] = ler(1);
    const auto [duas, partesDuas] = ler(2);
    EXPECT_EQ(partesUma, 1);
    ASSERT_EQ(partesDuas, 2);   // the test base is a file or a server: other connections can read it
    EXPECT_EQ(descrever(duas), descrever(uma));

    // The documents in the period's order, the first part's followed by the second's.
    EXPECT_EQ(duas.dadosNotas,
              " Nº Nota: 101   Data: 01/11/2026   (Link 101)\r\n"
              "   - CFOP \"59\" inválido\r\n"
              "   - Item 2 (produto P2): QUANTIDADE negativo (-3)\r\n\r\n"
              " Nº Nota: 0   Data: 16/11/2026   (Link 103)\r\n"
              "   - NUMERO 0: de 1 a 999999999\r\n\r\n"
              " Nº Nota: 104   Data: 30/11/2026   (Link 104)\r\n"
              "   - Item 2 (produto P2): VALOR negativo (-10.5)\r\n\r\n");
    // P3 moved in both parts and is listed once.
    ASSERT_EQ(duas.produtosDoPeriodo.size(), 1u);
    EXPECT_EQ(duas.produtosDoPeriodo.begin()->second[0].texto(), "P3");

    const std::string texto = relatorioDosPassos(duas);
    EXPECT_EQ(texto, relatorioDosPassos(uma));
    EXPECT_TRUE(Contem(texto, secao("++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++",
                                    " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                                    " - Nota nº: 101   Produto: PRODUTO P1 (P1)\r\n\r\n"
                                    " - Nota nº: 102   Produto: PRODUTO P1 (P1)\r\n\r\n"
                                    " - Nota nº: 104   Produto: PRODUTO P2 (P2)\r\n\r\n")))
        << texto;
    EXPECT_TRUE(Contem(texto, secao("+++++++++ PRODUTOS - ALÍQUOTA COFINS INVÁLIDA (VENDAS) +++++++++++",
                                    " Os seguintes produtos estão com a alíquota de saída inválida: ",
                                    " - Nota nº 104\r\n - Produto: PRODUTO P1 (P1)\r\n\r\n"
                                    " - Nota nº 103\r\n - Produto: PRODUTO P3 (P3)\r\n\r\n")))
        << texto;
    EXPECT_TRUE(Contem(texto, " Produto: P3\r\n   - NCM \"123\": 8 dígitos\r\n")) << texto;
    EXPECT_TRUE(Contem(texto, " - Nota nº: 201\r\n   Data: 01/11/2026\r\n   Fornecedor: DISTRIBUIDORA SUL\r\n\r\n"
                              " - Nota nº: 202\r\n   Data: 30/11/2026\r\n   Fornecedor: DISTRIBUIDORA SUL\r\n\r\n"))
        << texto;
}

// One part per day at most: three days in at most three parts, one day in one.
TEST_P(ItensEmPartes, NaoMaisPartesQueDias) {
    run.dataInicial = "14/11/2026";
    run.dataFinal = "16/11/2026";
    const auto [tres, partesTres] = ler(5);
    EXPECT_EQ(partesTres, 3);
    EXPECT_EQ(descrever(tres), descrever(ler(1).first));
    EXPECT_EQ(tres.dadosNotas, " Nº Nota: 0   Data: 16/11/2026   (Link 103)\r\n   - NUMERO 0: de 1 a 999999999\r\n\r\n");
    EXPECT_EQ(tres.vendas.size(), 2u);   // P1 in note 102, P3 in note 103
    run.dataInicial = run.dataFinal = "30/11/2026";
    const auto [dia, partesDia] = ler(2);
    EXPECT_EQ(partesDia, 1);
    EXPECT_TRUE(Contem(dia.dadosNotas, "(Link 104)"));
    EXPECT_FALSE(Contem(dia.dadosNotas, "(Link 101)"));
}

// A write not yet committed is seen by this connection alone: the period is then read here.
TEST_P(ItensEmPartes, EscritaPorConfirmarLeNestaConexao) {
    ASSERT_TRUE(db.IniciarTransacao());
    exec("UPDATE TABELA_NOTA1 SET CFOP = '5102' WHERE LINK = 101");
    const auto [lido, partes] = ler(2);
    EXPECT_EQ(partes, 1);
    EXPECT_FALSE(Contem(lido.dadosNotas, "CFOP \"59\""));
    ASSERT_TRUE(db.DesfazerTransacao());
}

// A statement the engine refuses fails as the one read fails: the same error thrown here, and
// in a watched job the same failure kept and logged with the whole period's statement.
TEST_P(ItensEmPartes, FalhaDeUmaParteComoADaLeituraUnica) {
    exec("DROP TABLE TABELA_PRO");
    const std::string sql = Sql_Itens_Do_Periodo(c, "1");
    const std::string caminhoLog = base->pasta() + "/LOGs/Log_Err.txt";
    auto falha = [&](int partes) {
        c.itensDoPeriodo.reset();
        db.VigiaIniciar();
        std::string r = "sem erro";
        try {
            itensDoPeriodo(c, "1", partes);
        } catch (const ErroBanco& e) {
            EXPECT_EQ(db.ErroNumero, e.numero);
            EXPECT_EQ(db.FalhaDaVigia().numero, e.numero);
            r = std::to_string(e.numero) + " " + e.what() + " " + db.FalhaDaVigia().rotina;
        }
        db.VigiaEncerrar();
        EXPECT_EQ(c.itensDoPeriodo, nullptr);
        return r;
    };
    const std::string uma = falha(1);
    EXPECT_NE(uma, "sem erro");
    EXPECT_EQ(falha(2), uma);
    const std::string log = lerArquivo(caminhoLog);
    size_t vezes = 0;
    for (size_t p = log.find(" SQL = " + sql); p != std::string::npos; p = log.find(" SQL = " + sql, p + 1)) ++vezes;
    EXPECT_EQ(vezes, 2u) << log;
}

// The rows of two later steps' statements come with the read: the same rows in the same order
// as the statements give, whether read in one part or two; none once something is written.
TEST_P(ItensEmPartes, LinhasDosPassosSeguintes) {
    inserir("TABELA_FOR", {{"CODIGO", "21"}, {"NOME", "'Importadora'"}, {"UF", "'ex'"}, {"PAIS", "'CHINA'"}});
    inserir("TABELA_FOR", {{"CODIGO", "7"}, {"NOME", "'Exterior'"}, {"UF", "'EX'"}, {"PAIS", "'ALEMANHA'"}});
    inserir("TABELA_FOR", {{"CODIGO", "30"}, {"NOME", "'Sem notas'"}, {"UF", "'EX'"}, {"PAIS", "'JAPAO'"}});
    exec("UPDATE TABELA_NOTA1 SET DATA_NF_COMPRA = " + db.Con_DataHora(Data::de(2026, 12, 2), true) + " WHERE LINK = 202");
    exec("UPDATE TABELA_NOTA1 SET DATA_NF_COMPRA = " + db.Con_DataHora(Data::de(2026, 10, 30), true) + " WHERE LINK IN (101, 201)");
    compra(203, 16);
    exec("UPDATE TABELA_NOTA1 SET FORNECEDOR = 21, DATA_NF_COMPRA = " + dia(3) + " WHERE LINK = 203");
    compra(204, 29);
    exec("UPDATE TABELA_NOTA1 SET FORNECEDOR = 7 WHERE LINK = 204");
    compra(205, 2);
    exec("UPDATE TABELA_NOTA1 SET FORNECEDOR = 21, SITUACAO = -1 WHERE LINK = 205");   // cancelled: not listed
    auto texto = [](const RowSet& rs) {
        std::string t;
        for (long i = 0; i < rs.RecordCount(); ++i) {
            for (const Valor& v : rs.linha(i)) t += (v.nulo() ? "n" : v.ehInteiro() ? "i" : v.ehReal() ? "r" : "t") + v.texto() + ";";
            t += "\n";
        }
        return t;
    };
    for (const std::string& sql : {Sql_Datas_Compra(c, "1"), Sql_Fornecedores_Exterior(c, "1")}) {
        auto proprias = db.CONSULTA_Carregar(sql);
        ASSERT_TRUE(proprias);
        EXPECT_GE(proprias->RecordCount(), 2);
        for (int partes : {1, 2}) {
            SCOPED_TRACE(std::to_string(partes) + " partes: " + sql);
            ler(partes);
            ASSERT_TRUE(c.itensDoPeriodo);
            const auto lidas = c.itensDoPeriodo->linhas.find(sql);
            ASSERT_NE(lidas, c.itensDoPeriodo->linhas.end());
            EXPECT_EQ(texto(*lidas->second), texto(*proprias));
            // Taken by the step while current (on the server other tests' writes move the mark
            // as well, and the step then reads on its own: the same rows).
            if (!pg()) {
                EXPECT_NE(linhasDoPeriodo(c, sql), nullptr);
            }
            EXPECT_EQ(texto(*c.carregar(sql)), texto(*proprias));
        }
        exec("UPDATE TABELA_NOTA1 SET CFOP = CFOP WHERE LINK = 101");
        EXPECT_EQ(linhasDoPeriodo(c, sql), nullptr);
    }
}

// The recalculation's read of the period makes this read too: kept when the recalculation
// writes nothing (what a read of its own finds), read again after it writes. The documents of
// other units are read for the steps and left alone by the recalculation.
TEST_P(ItensEmPartes, LeituraDoRecalculoServeQuandoNadaGrava) {
    nota(300, {{"UNIDADE_NEGOCIO", "2"}, {"CLIENTE", "1"}, {"VALOR_COFINS", "-5"}});
    item(300, 1, "P1", {{"UNIDADE_NEGOCIO", "2"}, {"ALIQUOTA_PIS", "1"}});
    auto recalcular = [&] {
        c.itensDoPeriodo.reset();
        const auto itens = itensDoPeriodoNoRecalculo(c, "1");
        PartesRecalculo p;
        p.partes = 2;
        p.conjunta = itens.get();
        const auto antes = db.RegistrosGravados;
        EXPECT_TRUE(Fun_Recalcular_Itens_Notas(db, run, "1", p));
        return db.RegistrosGravados != antes;
    };
    auto cofins = [&](long link) {
        auto rs = db.CONSULTA_Carregar("SELECT VALOR_COFINS FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link));
        return rs && !rs->vazio() ? rs->linha(0)[0].real() : 999.0;
    };
    recalcular();
    EXPECT_FALSE(recalcular());   // nothing left to change
    const ItensDoPeriodo* servido = itensDoPeriodoSeAtual(c, "1");
    const std::string texto = servido ? descrever(*servido) : std::string();
    const int partes = servido ? servido->partes : 0;
    const std::string proprio = descrever(ler(1).first);
    if (db.TipoBancoDados == TipoBanco::SQLite) {
        EXPECT_EQ(partes, 2);
        EXPECT_EQ(texto, proprio);
    } else if (servido) {
        // The server's mark moves with the other tests' writes: what it serves is checked.
        EXPECT_EQ(partes, 2);
        EXPECT_EQ(texto, proprio);
    }

    exec("UPDATE TABELA_NOTA1 SET VALOR_COFINS = -5 WHERE LINK = 102");
    EXPECT_TRUE(recalcular());
    EXPECT_EQ(itensDoPeriodoSeAtual(c, "1"), nullptr);
    EXPECT_EQ(cofins(102), 0.0);
    EXPECT_EQ(cofins(300), -5.0);
}

ZELTA_MOTORES(ItensEmPartes);

}  // namespace
}  // namespace zelta::teste
