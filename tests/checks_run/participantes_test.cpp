// Party steps of the check run: business units, CPF/CNPJ of clients and suppliers, state
// registrations, municipality codes with their repair from Ceps.db.
#include "checks/criticas_participantes.h"

#include <unistd.h>

#include <filesystem>

#include "base/texto.h"

#include "checks/itens_periodo.h"
#include "checks/municipios_ibge.h"
#include "db/bases_referencia.h"
#include "db/leitura_paralela.h"
#include "fixture_critica.h"

namespace zelta::teste {
namespace {

// Fixture for the party steps: each helper registers a party and also writes a note of the period
// that names it, so the party takes part in the checks. Client notes get link 100 + code and
// supplier notes 200 + code, so client 1 and supplier 1 use notes 101 and 201 and never share a
// note.
class Participantes : public CriticaTeste {
protected:
    // The register row is CODIGO merged with colunas, and the note is CLIENTE merged with daNota.
    // Tests pass daNota to date the note outside the period, cancel it, give it another unit, or
    // change its TIPO or CFOP.
    void cliente(long codigo, const Colunas& colunas, const Colunas& daNota = {}) {
        inserir("TABELA_CLI", com({{"CODIGO", std::to_string(codigo)}}, colunas));
        nota(100 + codigo, com({{"CLIENTE", std::to_string(codigo)}}, daNota));
    }
    // Supplier notes start with TIPO 5, TIPO_IMPRESSAO 3 and CFOP '1102'. Tests put TIPO or
    // TIPO_IMPRESSAO in daNota when the note has to fall into another case.
    void fornecedor(long codigo, const Colunas& colunas, const Colunas& daNota = {}) {
        inserir("TABELA_FOR", com({{"CODIGO", std::to_string(codigo)}}, colunas));
        nota(200 + codigo, com({{"FORNECEDOR", std::to_string(codigo)}, {"TIPO", "5"}, {"TIPO_IMPRESSAO", "3"},
                                {"CFOP", "'1102'"}},
                               daNota));
    }
    // Reads the party's town code straight from its table. It returns "?" when the query fails or
    // finds no row, so a missing party cannot pass for an empty code "".
    std::string codigoCidade(const char* tabela, long codigo) {
        auto rs = db.CONSULTA_Carregar(std::string("SELECT CODIGO_CIDADE FROM ") + tabela +
                                           " WHERE CODIGO = " + std::to_string(codigo),
                                       true);
        return rs && !rs->vazio() ? rs->linha(0)[0].texto() : "?";
    }
};

// The expected list is built from these cases. Listed: punctuated numbers, no number at all, a bad
// number, and a name that is part of another. Left out: valid or empty numbers, the final
// consumer, and notes outside the period, of TIPO 20, cancelled or of unit 2.
TEST_P(Participantes, ClientesCpfCnpj) {
    cliente(1, {{"NOME", "'JOAO'"}, {"CIC", "'31820564762'"}});
    cliente(2, {{"NOME", "'MARIA'"}, {"CIC", "'318.205.647-62'"}});           // punctuated: length 14
    cliente(3, {{"NOME", "'PEDRO'"}});                                         // neither
    cliente(4, {{"NOME", "'VAZIO'"}, {"CIC", "''"}, {"CNPJ", "''"}});          // empty texts pass
    // Each number differs only in its last digit from the valid ones of clients 1 and 12. The
    // client is listed once, under its name.
    cliente(5, {{"NOME", "'DUPLO'"}, {"CIC", "'31820564763'"}, {"CNPJ", "'41827365000172'"}});
    // Lower case and surrounding spaces do not stop this name from being left out, even though the
    // client has no number.
    cliente(6, {{"NOME", "' consumidor final '"}});
    // This client's only note is dated outside the period, so the client is absent from the
    // report.
    cliente(7, {{"NOME", "'FORA'"}}, {{"DIA", db.Con_DataHora(Data::de(2026, 10, 31, 10, 0, 0), true)}});
    // The report has PEDRO (3) and no PEDRO (8): a second client with the same name adds no line.
    cliente(8, {{"NOME", "'PEDRO'"}});                                         // same name: listed once
    // MARIANA and ANA are both listed. Unlike an equal name, a name contained in another does not
    // merge the two entries.
    cliente(9, {{"NOME", "'MARIANA'"}});
    cliente(10, {{"NOME", "'ANA'"}});                                          // a part of another name
    // The digits here match the valid CNPJ of client 12, but the punctuated text is listed.
    cliente(11, {{"NOME", "'EMPRESA'"}, {"CNPJ", "'41.827.365/0001-71'"}});   // punctuated: length 18
    cliente(12, {{"NOME", "'CNPJOK'"}, {"CNPJ", "'41827365000171'"}});
    // Clients 13 to 15 have faults of the same kind as those listed. They stay out only because of
    // their note: TIPO 20, SITUACAO -1 and UNIDADE_NEGOCIO 2.
    cliente(13, {{"NOME", "'TRANSF'"}}, {{"TIPO", "20"}});
    cliente(14, {{"NOME", "'CANCELADA'"}}, {{"SITUACAO", "-1"}});
    cliente(15, {{"NOME", "'OUTRA UN'"}}, {{"UNIDADE_NEGOCIO", "2"}});

    // The step returns false because it listed clients, and it still ends its progress line with
    // "OK!" (checked below).
    EXPECT_FALSE(Fun_Verifica_Cli_CPF_CNPJ(c, "1"));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ CLIENTES - CPF/CNPJ ++++++++++++++++++++++",
                                 " Existem clientes com CPF/CNPJ inválidos:",
                                 " - MARIA (2)\r\n - PEDRO (3)\r\n - DUPLO (5)\r\n - MARIANA (9)\r\n - ANA (10)\r\n"
                                 " - EMPRESA (11)\r\n"));
    EXPECT_TRUE(Contem(run.log, " Verificando Clientes CPF/CNPJ...OK!\r\n"));
}

TEST_P(Participantes, ClientesDeOutraUnidadeContamSemUnidadesEmUso) {
    // With units not in use, a note of unit 2 counts like any other, so the client is listed. In
    // the test above the same case was left out.
    run.usaUN = false;
    cliente(1, {{"NOME", "'OUTRA UN'"}}, {{"UNIDADE_NEGOCIO", "2"}});
    EXPECT_FALSE(Fun_Verifica_Cli_CPF_CNPJ(c, "1"));
    EXPECT_TRUE(Contem(relatorio(), " - OUTRA UN (1)"));
}

// Suppliers are judged by CNPJ alone. An 11-digit valid CPF in that column passes, and a foreign
// supplier with UF 'EX' and no number passes. A 13-digit number, a missing number and a bad CPF
// are listed. A note of TIPO 45 keeps supplier 7 out.
TEST_P(Participantes, FornecedoresCpfCnpj) {
    fornecedor(1, {{"NOME", "'EXTERIOR'"}, {"UF", "'EX'"}});
    fornecedor(2, {{"NOME", "'CPFOK'"}, {"CNPJ", "'31820564762'"}});
    fornecedor(3, {{"NOME", "'CNPJOK'"}, {"CNPJ", "'41827365000171'"}});
    fornecedor(4, {{"NOME", "'CURTO'"}, {"CNPJ", "'4182736500017'"}});
    fornecedor(5, {{"NOME", "'NULO'"}});
    fornecedor(6, {{"NOME", "'CPFRUIM'"}, {"CNPJ", "'31820564763'"}});
    fornecedor(7, {{"NOME", "'VENDA'"}}, {{"TIPO", "45"}});

    // False because three suppliers are listed. The section title and wording differ from the
    // clients' section.
    EXPECT_FALSE(Fun_Verifica_For_CPF_CNPJ(c, "1"));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++++ FORNECEDORES - CNPJ +++++++++++++++++++++++",
                                 " Os seguintes fornecedores com CNPJ inválidos:",
                                 " - CURTO (4)\r\n - NULO (5)\r\n - CPFRUIM (6)\r\n"));
}

// With entries or purchases the suppliers' steps follow the clients': their read runs beside the
// clients' (when the machine reads two at once) and serves them while nothing is written; a
// repair in between makes them read again.
TEST_P(Participantes, FornecedoresLidosComOsClientes) {
    // Turning purchases on is what makes the clients' step start the suppliers' read beside its
    // own.
    run.opcoes.NfCompra = true;
    cliente(1, {{"NOME", "'PEDRO'"}});
    fornecedor(4, {{"NOME", "'CURTO'"}, {"CNPJ", "'4182736500017'"}});
    fornecedor(5, {{"NOME", "'NULO'"}});
    // The first round writes nothing between the two steps. The second round validates supplier
    // 4's CNPJ in between, and the report then drops CURTO.
    for (bool reparo : {false, true}) {
        SCOPED_TRACE(reparo);
        // Both cached reads are dropped, so each round starts without a read of the parties.
        c.clientesDoPeriodo.reset();
        c.fornecedoresDoPeriodo.reset();
        // The report is reopened so that relatorio() holds only this round's sections, which are
        // compared whole below.
        ASSERT_TRUE(rel.abrir(caminhoRelatorio));
        EXPECT_FALSE(Fun_Verifica_Cli_CPF_CNPJ(c, "1"));
        const PartesDoPeriodo* lidos = c.fornecedoresDoPeriodo.get();
        // The suppliers' read is only expected to exist after the clients' step on a machine where
        // more than one read can run at once.
        if (leiturasSimultaneas() > 1) {
            EXPECT_NE(lidos, nullptr);
        }
        // The write lands after the suppliers' read, so the suppliers' step can only report the
        // repair if it reads again.
        if (reparo) exec("UPDATE TABELA_FOR SET CNPJ = '41827365000171' WHERE CODIGO = 4");
        EXPECT_FALSE(Fun_Verifica_For_CPF_CNPJ(c, "1"));
        // On a server shared with other sessions any write anywhere renews the read.
        if (!pg() && !reparo) {
            // With no write in between, the same object means the suppliers' step used the read
            // started beside the clients'.
            EXPECT_EQ(c.fornecedoresDoPeriodo.get(), lidos);
        }
        EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ CLIENTES - CPF/CNPJ ++++++++++++++++++++++",
                                     " Existem clientes com CPF/CNPJ inválidos:", " - PEDRO (1)\r\n") +
                                   secao("++++++++++++++++++++++ FORNECEDORES - CNPJ +++++++++++++++++++++++",
                                         " Os seguintes fornecedores com CNPJ inválidos:",
                                         std::string(reparo ? "" : " - CURTO (4)\r\n") + " - NULO (5)\r\n"));
    }
}

// The party steps give the same report whether they read the parties of the period themselves
// or take those the check run's read of the period met (then the suppliers are not read beside
// the clients: nothing is left to read but their registers).
TEST_P(Participantes, PartesDaLeituraDoPeriodoDaoOMesmoRelatorio) {
    // Here one party is seen from two sides. The CPF/CNPJ, town code and state registration steps
    // run over clients and suppliers, once on their own reads and once on what itensDoPeriodo met.
    run.opcoes.NfCompra = true;
    // Invalid CIC and an invalid RS state registration (the same IE is refused in
    // InscricaoEstadual). Client 1 must therefore appear in both sections.
    cliente(1, {{"NOME", "'JOAO'"}, {"CIC", "'31820564763'"}, {"IE", "'9277950061'"}, {"UF", "'RS'"}});
    cliente(2, {{"NOME", "' consumidor final '"}});
    cliente(3, {{"NOME", "'TRANSF'"}}, {{"TIPO", "20"}});
    // A CFOP 3102 note puts this client out of the state registration check even with IE '1', as
    // InscricaoEstadual also shows.
    cliente(4, {{"NOME", "'IMPORTACAO'"}, {"IE", "'1'"}, {"UF", "'RS'"}}, {{"CFOP", "'3102'"}});
    cliente(5, {{"NOME", "'CANCELADA'"}}, {{"SITUACAO", "-1"}});
    cliente(6, {{"NOME", "'OUTRA UN'"}}, {{"UNIDADE_NEGOCIO", "2"}});
    // A two-digit town code is expected to make the town code step list this client.
    cliente(7, {{"NOME", "'CIDADE CURTA'"}, {"CIC", "'31820564762'"}, {"CODIGO_CIDADE", "'43'"}});
    fornecedor(1, {{"NOME", "'CURTO'"}, {"CNPJ", "'4182736500017'"}, {"IE", "'9277950061'"}, {"UF", "'RS'"}});
    fornecedor(2, {{"NOME", "'VENDA'"}}, {{"TIPO", "45"}});
    fornecedor(3, {{"NOME", "'TRANSFERIDO'"}}, {{"TIPO", "20"}});
    fornecedor(4, {{"NOME", "'IMPORTADO'"}, {"CNPJ", "'41827365000171'"}}, {{"CFOP", "'3102'"}});
    // A transfer note names its supplier for the suppliers' CPF/CNPJ step, not the clients'.
    fornecedor(5, {{"NOME", "'REMETENTE'"}, {"CNPJ", "'123'"}}, {{"TIPO", "20"}, {"TIPO_IMPRESSAO", "1"}});
    // Index 0 holds the report when the steps read the parties themselves, index 1 the report when
    // they take the parties from the period read.
    std::string relatorios[2];
    for (const int daLeitura : {0, 1}) {
        SCOPED_TRACE(daLeitura);
        c.clientesDoPeriodo.reset();
        c.fornecedoresDoPeriodo.reset();
        c.itensDoPeriodo.reset();
        ASSERT_TRUE(rel.abrir(caminhoRelatorio));
        if (daLeitura) {
            // Reading the items first fills clientesDoc and fornecedoresDoc. comPartes must be
            // set, or the steps would have nothing to take from this read.
            const ItensDoPeriodo& lido = itensDoPeriodo(c, "1");
            ASSERT_TRUE(lido.comPartes);
            // 1, 2, 4 and 7, and 3 for its state registration: 5 and 6's documents are not looked at.
            EXPECT_EQ(lido.clientesDoc.size(), 5u);
            EXPECT_EQ(lido.fornecedoresDoc.size(), 3u);   // 1, 4 and 5
        }
        EXPECT_FALSE(Fun_Verifica_Cli_CPF_CNPJ(c, "1"));
        // On a server shared with other sessions any write anywhere renews the read.
        if (daLeitura && !pg()) {
            // When the parties come from the period read, the clients' step leaves the suppliers'
            // read unstarted.
            EXPECT_EQ(c.fornecedoresDoPeriodo, nullptr);
        }
        // All six steps run in the same order in both rounds, so any difference between the two
        // reports comes from where the parties were read.
        Fun_Verifica_IBGE(c, "1", "TABELA_CLI");
        Fun_Verifica_IE(c, "1", "TABELA_CLI");
        EXPECT_FALSE(Fun_Verifica_For_CPF_CNPJ(c, "1"));
        Fun_Verifica_IBGE(c, "1", "TABELA_FOR");
        Fun_Verifica_IE(c, "1", "TABELA_FOR");
        relatorios[daLeitura] = relatorio();
    }
    // The two reports must be equal, line for line.
    EXPECT_EQ(relatorios[1], relatorios[0]);
    // These are parties that the checks above are expected to list. The next loop lists those that
    // none of the steps may name.
    for (const char* nome : {"JOAO (1)", "CIDADE CURTA (7)", "CURTO (1)", "REMETENTE (5)"}) EXPECT_TRUE(Contem(relatorios[0], nome)) << nome;
    for (const char* nome : {"TRANSF", "CANCELADA", "OUTRA UN", "VENDA", "consumidor"})
        EXPECT_FALSE(Contem(relatorios[0], nome)) << nome;
}

// Cases by expectation. Passing: a valid RS number, ISENTO, an empty IE, UF 'ex' in lower case, a
// number with a slash whose digits are the valid one, and an import note with CFOP 3102. Listed: a
// wrong last digit, and an IE without UF.
TEST_P(Participantes, InscricaoEstadual) {
    cliente(1, {{"NOME", "'VALIDA'"}, {"IE", "'9277950060'"}, {"UF", "'RS'"}});
    cliente(2, {{"NOME", "'INVALIDA'"}, {"IE", "'9277950061'"}, {"UF", "'RS'"}});
    cliente(3, {{"NOME", "'ISENTA'"}, {"IE", "'ISENTO'"}, {"UF", "'RS'"}});
    cliente(4, {{"NOME", "'EXTERIOR'"}, {"IE", "'123'"}, {"UF", "'ex'"}});
    cliente(5, {{"NOME", "'SEM IE'"}, {"IE", "''"}, {"UF", "'RS'"}});
    // The slash is dropped before the check, so the digits equal client 1's valid number and the
    // client is not listed.
    cliente(6, {{"NOME", "'PONTUADA'"}, {"IE", "'927/7950060'"}, {"UF", "'RS'"}});
    cliente(7, {{"NOME", "'IMPORTACAO'"}, {"IE", "'1'"}, {"UF", "'RS'"}}, {{"CFOP", "'3102'"}});
    // The IE is the valid one of client 1, yet with no UF the client is listed.
    cliente(8, {{"NOME", "'SEM UF'"}, {"IE", "'9277950060'"}});

    EXPECT_FALSE(Fun_Verifica_IE(c, "1", "TABELA_CLI"));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++++++ CLIENTE - I.E ++++++++++++++++++++++++",
                                 " Os seguintes clientes estão com a inscrição estadual inválida: ",
                                 " - INVALIDA (2)\r\n - SEM UF (8)\r\n"));
    EXPECT_TRUE(Contem(run.log, " Verificando Clientes IE's...OK!\r\n"));
}

// Ceps.db is in place, so names can be looked up. Clients 1, 2 and 6 get their code written,
// client 5 keeps its own, and clients 3 and 4 are listed. Clients 7 (CFOP 3102 note) and 8 (final
// consumer) are neither listed nor changed.
TEST_P(Participantes, CodigoMunicipioReparadoPeloCeps) {
    ASSERT_TRUE(CriarBaseCeps(c.caminhoCeps));
    // The doubled quote is SQL escaping, so the stored city is santa bárbara d'oeste, with accent,
    // apostrophe, lower case and a lower case UF. It still resolves to 3545803.
    cliente(1, {{"NOME", "'APOSTROFO'"}, {"CIDADE", "'santa bárbara d''oeste'"}, {"UF", "'sp'"}});
    // A three-digit code is replaced through the name: Porto Alegre/RS gives 4314902.
    cliente(2, {{"NOME", "'CURTO'"}, {"CIDADE", "'Porto Alegre'"}, {"UF", "'RS'"}, {"CODIGO_CIDADE", "'431'"}});
    cliente(3, {{"NOME", "'INEXISTENTE'"}, {"CIDADE", "'CIDADE QUE NAO HA'"}, {"UF", "'RS'"}});
    cliente(4, {{"NOME", "'SEM CIDADE'"}, {"UF", "'RS'"}});
    // A seven-digit code is kept even though the city name 'X' would not be found.
    cliente(5, {{"NOME", "'COMPLETO'"}, {"CIDADE", "'X'"}, {"UF", "'SP'"}, {"CODIGO_CIDADE", "'3550308'"}});
    // Without accent or apostrophe the name still resolves to the same code as client 1.
    cliente(6, {{"NOME", "'SEM APOSTROFO'"}, {"CIDADE", "'SANTA BARBARA DOESTE'"}, {"UF", "'SP'"}});
    cliente(7, {{"NOME", "'IMPORTACAO'"}, {"UF", "'RS'"}}, {{"CFOP", "'3102'"}});
    cliente(8, {{"NOME", "'CONSUMIDOR FINAL'"}, {"UF", "'RS'"}});

    // The table name is given in lower case and still selects the clients' section. The step
    // returns false because two clients remain listed.
    EXPECT_FALSE(Fun_Verifica_IBGE(c, "1", "tabela_cli"));
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++ CLIENTE - CÓD. MUNICÍPIO ++++++++++++++++++++",
                                 " Os seguintes clientes estão com o código de município inválido:",
                                 " - INEXISTENTE (3)\r\n - SEM CIDADE (4)\r\n"));
    // The expected code per client after the step. "" means the code stayed empty, and "?" would
    // mean the row was not found.
    const struct { long codigo; const char* esperado; } casos[] = {
        {1, "3545803"}, {2, "4314902"}, {3, ""}, {4, ""}, {5, "3550308"}, {6, "3545803"}, {7, ""}, {8, ""}};
    for (const auto& k : casos) EXPECT_EQ(codigoCidade("TABELA_CLI", k.codigo), k.esperado) << k.codigo;
    EXPECT_TRUE(Contem(run.log, " Verificando Clientes Códigos de Municípios...OK!\r\n"));
}

// The same step over suppliers. With no Ceps.db the supplier is listed and keeps an empty code.
// Once the base exists, a second run fills 4305108, reports nothing and returns true.
TEST_P(Participantes, CodigoMunicipioDeFornecedoresESemCeps) {
    fornecedor(1, {{"NOME", "'CAXIAS'"}, {"CIDADE", "'CAXIAS DO SUL'"}, {"UF", "'RS'"}});
    // Without Ceps.db every party without a code is listed and nothing changes.
    EXPECT_FALSE(Fun_Verifica_IBGE(c, "1", "TABELA_FOR"));
    EXPECT_EQ(codigoCidade("TABELA_FOR", 1), "");
    EXPECT_EQ(relatorio(), secao("++++++++++++++++++++ FORNECEDOR - CÓD. MUNICÍPIO ++++++++++++++++++++",
                                 " Os seguintes fornecedores estão com o código de município inválido:",
                                 " - CAXIAS (1)\r\n"));

    // The base is created at the path the step reads, and the report is reopened so that the
    // second run's output is checked alone.
    ASSERT_TRUE(CriarBaseCeps(c.caminhoCeps));
    ASSERT_TRUE(rel.abrir(caminhoRelatorio));
    EXPECT_TRUE(Fun_Verifica_IBGE(c, "1", "TABELA_FOR"));
    EXPECT_EQ(codigoCidade("TABELA_FOR", 1), "4305108");
    EXPECT_EQ(relatorio(), "");
}

// A real company registers far more parties than move in a month. Parties of the register
// with every fault but no document of the period (none at all, or only outside the month,
// cancelled, of another unit) change nothing in what the party checks report.
TEST_P(Participantes, CadastrosSemMovimentoNaoMudamORelatorio) {
    // These four parties move in the period and each has a fault that one of the checks reports.
    // They fill `antes`, the report every later run must reproduce.
    cliente(1, {{"NOME", "'CPF RUIM'"}, {"CIC", "'31820564763'"}, {"UF", "'RS'"}});
    cliente(2, {{"NOME", "'IE RUIM'"}, {"CIC", "'31820564762'"}, {"IE", "'9277950061'"}, {"UF", "'RS'"},
                {"CODIGO_CIDADE", "'4314902'"}});
    fornecedor(1, {{"NOME", "'CNPJ RUIM'"}, {"CNPJ", "'4182736500017'"}, {"UF", "'RS'"}});
    fornecedor(2, {{"NOME", "'SEM CIDADE'"}, {"CNPJ", "'41827365000171'"}, {"IE", "'123'"}, {"UF", "'RS'"}},
               {{"TIPO_IMPRESSAO", "4"}});
    // Reopens the report and runs all six party steps, each expected to return false, then returns
    // the report text.
    auto verificar = [&] {
        EXPECT_TRUE(rel.abrir(caminhoRelatorio));
        EXPECT_FALSE(Fun_Verifica_Cli_CPF_CNPJ(c, "1"));
        EXPECT_FALSE(Fun_Verifica_For_CPF_CNPJ(c, "1"));
        EXPECT_FALSE(Fun_Verifica_IBGE(c, "1", "TABELA_CLI"));
        EXPECT_FALSE(Fun_Verifica_IBGE(c, "1", "TABELA_FOR"));
        EXPECT_FALSE(Fun_Verifica_IE(c, "1", "TABELA_CLI"));
        EXPECT_FALSE(Fun_Verifica_IE(c, "1", "TABELA_FOR"));
        return relatorio();
    };
    const std::string antes = verificar();
    for (const char* nome : {"CPF RUIM (1)", "IE RUIM (2)", "CNPJ RUIM (1)", "SEM CIDADE (2)"})
        EXPECT_TRUE(Contem(antes, nome)) << nome;

    // invalid numbers, no town code, invalid registration: each check would list them
    const char* const serie = "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2000) ";
    // The recursive series yields 1 to 2000, so this adds 2000 clients with codes 1001 to 3000.
    // Each has an invalid number and IE and no town code, and none has a note in the period.
    exec(std::string("INSERT INTO TABELA_CLI (CODIGO, NOME, CIC, IE, UF) ") + serie +
         "SELECT 1000 + I, 'INATIVO', '123', '123', 'RS' FROM N");
    // Only the first 1000 rows of the series are used here, giving suppliers 1001 to 2000 with the
    // same faults.
    exec(std::string("INSERT INTO TABELA_FOR (CODIGO, NOME, CNPJ, IE, UF) ") + serie +
         "SELECT 1000 + I, 'INATIVO', '123', '123', 'RS' FROM N WHERE I <= 1000");
    // Notes for registered parties that still must not count: client 1001 outside the period, 1002
    // cancelled, 1003 of unit 2.
    nota(900, {{"CLIENTE", "1001"}, {"DIA", db.Con_DataHora(Data::de(2026, 10, 31, 10, 0, 0), true)}});
    nota(901, {{"CLIENTE", "1002"}, {"SITUACAO", "-1"}});
    nota(902, {{"CLIENTE", "1003"}, {"UNIDADE_NEGOCIO", "2"}});
    // Supplier 1001 gets a purchase note dated outside the period, so it stays out as well.
    nota(903, {{"FORNECEDOR", "1001"}, {"TIPO", "5"}, {"TIPO_IMPRESSAO", "4"}, {"CFOP", "'1102'"},
               {"DIA", db.Con_DataHora(Data::de(2026, 12, 1, 0, 0, 0), true)}});
    // 3000 faulty registers later, the report is still exactly the one from before.
    EXPECT_EQ(verificar(), antes);
}

// An empty unit table gives a single message about the missing head unit.
TEST_P(Participantes, UnidadesMarcadasParaOSped) {
    // The section has an empty intro. The body holds the message alone.
    EXPECT_FALSE(fVerifica_UnidadeNegocio(c));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ UNIDADE DE NEGÓCIO +++++++++++++++++++++++", "",
                                 " - Não existe unidade de negócio matriz cadastrada.\r\n"));

    ASSERT_TRUE(rel.abrir(caminhoRelatorio));
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "1"}, {"SPED", "-1"}, {"RAZAO_SOCIAL", "'MATRIZ'"},
                                       {"CNPJ", "'41.827.365/0001-71'"}, {"UF", "'RS'"}, {"CODIGO_CIDADE", "'4314902'"}});
    // Unit 2 is marked for SPED and has only a CNPJ, whose last digit differs from unit 1's. The
    // report lists it for name, CNPJ, UF and city code.
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "2"}, {"SPED", "-1"}, {"CNPJ", "'41827365000172'"}});
    // Unit 3 lacks every field but has SPED 0, and it is not listed.
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "3"}, {"SPED", "0"}});
    // Unit 4 has a DESCRICAO and no RAZAO_SOCIAL, and it passes: either one satisfies the name
    // rule.
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "4"}, {"SPED", "-1"}, {"DESCRICAO", "'FILIAL'"}, {"UF", "'RS'"},
                                       {"CODIGO_CIDADE", "'4314902'"}, {"CNPJ", "'07915236000105'"}});
    EXPECT_FALSE(fVerifica_UnidadeNegocio(c));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ UNIDADE DE NEGÓCIO +++++++++++++++++++++++", "",
                                 " Código Unidade de Negócio: 2\r\n - Um nome ou descrição precisa ser definido.\r\n"
                                 " - CNPJ Inválido.\r\n - UF Inválida.\r\n - Código da Cidade Inválido.\r\n"));
}

// The step takes a list of unit codes. Unit 1 has every field filled and passes on its own, with
// code 2 still absent from the table.
TEST_P(Participantes, PrimeiraUnidadeDoArquivoPorCnpj) {
    inserir("TABELA_UNIDADE_NEGOCIO",
            {{"CODIGO", "1"}, {"RAZAO_SOCIAL", "'MATRIZ'"}, {"CNPJ", "'41827365000171'"}, {"ENDERECO_LOGRADOURO", "'RUA'"},
             {"BAIRRO", "'CENTRO'"}, {"UF", "'RS'"}, {"CEP", "'90000000'"}, {"CODIGO_CIDADE", "'4314902'"},
             {"IE", "'9277950060'"}});
    EXPECT_TRUE(Fun_Verifica_Unidade_Negocio(c, "1,2"));
    // Unit 2 has an empty BAIRRO and no IE. The report names it by code and gives one line per
    // fault.
    inserir("TABELA_UNIDADE_NEGOCIO",
            {{"CODIGO", "2"}, {"DESCRICAO", "'FILIAL'"}, {"CNPJ", "'07915236000105'"}, {"ENDERECO_LOGRADOURO", "'RUA'"},
             {"BAIRRO", "''"}, {"UF", "'RS'"}, {"CEP", "'90000000'"}, {"CODIGO_CIDADE", "'4314902'"}});
    EXPECT_FALSE(Fun_Verifica_Unidade_Negocio(c, "1,2"));
    EXPECT_EQ(relatorio(), secao("+++++++++++++++++++++++ UNIDADE DE NEGÓCIO +++++++++++++++++++++++",
                                 " Existem inconsistências no cadastro da unidade de negócio (Código 2) : ",
                                 " - Bairro inválido.\r\n - Inscrição estadual inválida.\r\n"));
}

// Instantiates the TEST_P cases of Participantes; GetParam() inside them yields a Motor.
ZELTA_MOTORES(Participantes);

// The municipality lookup by itself: names with accents, apostrophes, case, and the country
// table when no town is given.
TEST(MunicipiosIBGE, BuscaPorNome) {
    // The folder name carries the process id, so test processes that run at the same time do not
    // share a Ceps.db.
    const std::string pasta = testing::TempDir() + "/zelta_ceps_" + std::to_string(::getpid());
    std::filesystem::create_directories(pasta);
    ASSERT_TRUE(CriarBaseCeps(pasta + "/Ceps.db"));
    MunicipiosIBGE ceps;
    ASSERT_TRUE(ceps.abrir(pasta + "/Ceps.db"));
    // Matching ignores case, accents, surrounding spaces and the kind of apostrophe, or its
    // absence. A wrong UF, an empty UF and a name holding quotes and OR all give "".
    const struct { const char* uf; const char* cidade; const char* codigo; } casos[] = {
        {"SP", "SANTA BÁRBARA D'OESTE", "3545803"}, {"sp", "santa barbara d'oeste", "3545803"},
        {"SP", "Santa Barbara D´Oeste", "3545803"}, {"SP", "SANTA BARBARA DOESTE", "3545803"},
        {"RS", " porto alegre ", "4314902"},         {"SP", "PORTO ALEGRE", ""},
        {"SP", "X' OR '1'='1", ""},                  {"", "PORTO ALEGRE", ""},
    };
    for (const auto& k : casos) EXPECT_EQ(ceps.codigo(k.uf, k.cidade), k.codigo) << k.uf << " " << k.cidade;
    // Opening a file that does not exist fails instead of creating an empty base.
    EXPECT_FALSE(MunicipiosIBGE().abrir(pasta + "/naoexiste.db"));
    std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace zelta::teste
