// Bad data as a user's database can hold it, one change at a time on a small clean month: the
// run either refuses it naming what to fix (a section of the validation report, or a run error
// naming the record, the row and the field) or writes a line the layout accepts. It never
// answers success with a file the layout refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/texto.h"
#include "base/win1252.h"
#include "checks/critica.h"
#include "efd/blocks/acumuladores.h"
#include "efd/geracao.h"
#include "efd/leitor_arquivo_efd.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// Binary mode keeps the file's bytes as written, with no line-end translation, so the only text
// conversion is the explicit DeWin1252 done by the callers.
std::string lerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Access key of the clean sale, 44 characters; the key cases replace it to reach the report's key
// checks, and the letters case keeps this length so that only the kind of character is wrong.
const char* const CHAVE = "43240311222333000181550010000001011000001010";

// A month with one sale (NF-e) to a company and one purchase with credit, both clean.
void mesLimpo(DadosTeste& d) {
    // Registers the credit-generating operations as code 01 with CFOPs 1102 and 2102 in a
    // semicolon-delimited list, so the purchase below at CFOP 1.102 counts as one with credit.
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;2102;"}});
    d.unidade({.razao = "Mercado Boa Vista Ltda"})
        .contabilista({})
        .tipoNota({.codigo = 1})
        .tipoNota({.codigo = 2, .descricao = "COMPRA", .entrada = true, .terceiros = true, .remetente = 1})
        .cliente({.codigo = 7, .nome = "Padaria Pão Quente", .cnpj = "11444777000161", .ie = "9277950060"})
        .fornecedor({.codigo = 20, .nome = "Distribuidora Sul", .cnpj = "34028316000103", .codigoCidade = "4205407",
                     .uf = "SC"})
        .produto({.codigo = "10", .descricao = "Arroz 5kg", .ncm = "10063021"});
    // The sale is LINK 1 in TABELA_NOTA1 and TABELA_NOTA2: print type 4 with the access key, two
    // units totalling 200. Most cases target it by LINK = 1.
    d.nota({.link = 1, .tipoImpressao = 4, .tipoNota = 1, .numero = 101, .dia = Data::de(2024, 3, 5), .cliente = 7,
            .chave = std::string(CHAVE), .itens = {{.codigo = "10", .quantidade = 2, .valor = dinheiro("200")}}});
    // The purchase is LINK 2, with no print type, from supplier 20 at CFOP 1.102 and CST 50 on its
    // item. The date cases and the purchase-value case change this row.
    d.nota({.link = 2, .tipo = 5, .tipoImpressao = std::nullopt, .tipoNota = 2, .numero = 5501,
            .dia = Data::de(2024, 3, 12), .fornecedor = 20, .cfop = "1.102",
            .itens = {{.codigo = "10", .quantidade = 10, .valor = dinheiro("500"), .cfop = "1.102", .cstPis = 50,
                       .cstCofins = 50}}});
    // Each CFOP of the month gets an account. The account cases update every row of this table,
    // since their SQL has no WHERE.
    d.cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA DE VENDAS"})
        .cfopConta({.cfop = "1.102", .conta = "1.1.4.01", .descricao = "ESTOQUE", .natureza = "01"});
}

// Which branch of the switch in CadaMudancaRecusadaOuGravadaValida checks a case, and so what that
// case's texto is searched in.
enum class Esperado {
    Secao,      // the check run blocks the file; the report has the section and the text
    ErroLinha,  // the run fails naming record, row and field
    Linha,      // the file is written, valid, and holds the text
};

// One bad-data case: a label for SCOPED_TRACE, the SQL applied after the clean month, the expected
// outcome and the text that proves it.
struct Caso {
    const char* nome;
    std::string sql;          // the one change, on the clean month
    Esperado esperado;
    std::string titulo;       // Secao: the section's name
    std::string texto;        // what the report, the run's log or the file holds
    bool soSQLite = false;    // the server's typed and sized columns cannot hold the bad value
};

// Builds the over-long values of the size cases, such as 2000 letters for a name or 61 nines for a
// product code.
std::string repetir(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Built once, on the first call, and shared by every engine's run. The section titles are matched
// with a space on each side, so a title must appear in the report as a whole word group.
const std::vector<Caso>& casos() {
    static const std::string notas = "NOTAS - DADOS INVÁLIDOS", datas = "NOTAS - DATAS INVÁLIDAS",
                             cadastros = "CADASTROS - DADOS INVÁLIDOS";
    // Secao cases expect the run blocked with the named section; the one ErroLinha case expects
    // the writer to fail on a 70-digit account code, showing its first 60 and "..."; Linha cases
    // expect the value cut to the field in the written line (100 N in 0150, 255 D in 0200, 60 C
    // for the account name) or its characters composed. Cases marked true are skipped on the
    // server.
    static const std::vector<Caso> c = {
        // Parties.
        {"cliente sem nome", "UPDATE TABELA_CLI SET NOME = '' WHERE CODIGO = 7", Esperado::Secao, notas,
         "Cliente 7 sem nome (NOME)"},
        {"fornecedor sem nome", "UPDATE TABELA_FOR SET NOME = NULL WHERE CODIGO = 20", Esperado::Secao, notas,
         "Fornecedor 20 sem nome (NOME)"},
        {"cliente inexistente", "UPDATE TABELA_NOTA1 SET CLIENTE = 999 WHERE LINK = 1", Esperado::Secao, notas,
         "CLIENTE 999: cliente não cadastrado"},
        {"cliente apagado", "DELETE FROM TABELA_CLI WHERE CODIGO = 7", Esperado::Secao, notas,
         "CLIENTE 7: cliente não cadastrado"},
        {"compra sem fornecedor", "UPDATE TABELA_NOTA1 SET FORNECEDOR = NULL WHERE LINK = 2", Esperado::Secao, notas,
         "FORNECEDOR em branco"},
        {"unidade sem nome", "UPDATE TABELA_UNIDADE_NEGOCIO SET RAZAO_SOCIAL = '', DESCRICAO = ''", Esperado::Secao,
         cadastros, "RAZAO_SOCIAL e DESCRICAO em branco"},
        {"contabilista sem nome", "UPDATE Tabela_Sped_Contabilista SET Nome = ''", Esperado::Secao, cadastros,
         " Contabilista: 1"},
        // Keys, series, numbers, operation types.
        {"NF-e sem chave", "UPDATE TABELA_NOTA1 SET CHAVENFE = NULL WHERE LINK = 1", Esperado::Secao, notas,
         "CHAVENFE em branco"},
        {"chave curta", "UPDATE TABELA_NOTA1 SET CHAVENFE = '123' WHERE LINK = 1", Esperado::Secao, notas,
         "CHAVENFE \"123\""},
        {"chave de letras", "UPDATE TABELA_NOTA1 SET CHAVENFE = '" + repetir('A', 44) + "' WHERE LINK = 1",
         Esperado::Secao, notas, "a chave de acesso tem 44 dígitos"},
        {"série longa", "UPDATE TABELA_NOTA1 SET SERIE = 'ABCDE' WHERE LINK = 1", Esperado::Secao, notas,
         "SERIE \"ABCDE\""},
        {"número de 11 dígitos", "UPDATE TABELA_NOTA1 SET NUMERO = 12345678901 WHERE LINK = 1", Esperado::Secao, notas,
         "NUMERO 12345678901", true},
        {"devolução sem tipo", "UPDATE TABELA_NOTA1 SET TIPO = 14, TIPO_NOTA = NULL WHERE LINK = 1", Esperado::Secao,
         notas, "TIPO_NOTA em branco"},
        {"CST PIS nulo", "UPDATE TABELA_NOTA2 SET SITUACAO_TRIBUTARIA_PIS = NULL WHERE LINK = 1", Esperado::Secao, notas,
         "SITUACAO_TRIBUTARIA_PIS em branco"},
        // CFOPs.
        {"CFOP 9.999", "UPDATE TABELA_NOTA2 SET CFOP = '9.999' WHERE LINK = 1", Esperado::Secao, notas,
         "CFOP \"9.999\" inválido"},
        {"CFOP 5.1020", "UPDATE TABELA_NOTA1 SET CFOP = '5.1020' WHERE LINK = 1", Esperado::Secao, notas,
         "CFOP \"5.1020\" inválido", true},
        // Negative values.
        {"quantidade negativa", "UPDATE TABELA_NOTA2 SET QUANTIDADE = -3 WHERE LINK = 1", Esperado::Secao, notas,
         "QUANTIDADE negativo (-3)"},
        {"valor de item negativo", "UPDATE TABELA_NOTA2 SET VALOR = -10.5 WHERE LINK = 1", Esperado::Secao, notas,
         "VALOR negativo (-10.5)"},
        {"valor de compra negativo", "UPDATE TABELA_NOTA1 SET VALOR = -86.09 WHERE LINK = 2", Esperado::Secao, notas,
         "VALOR negativo: -86.09"},
        {"IPI negativo", "UPDATE TABELA_NOTA1 SET VALOR_IPI = -1 WHERE LINK = 1", Esperado::Secao, notas,
         "VALOR_IPI negativo: -1"},
        // Dates.
        {"emissão em 1899", "UPDATE TABELA_NOTA1 SET DATA_NF_COMPRA = '1899-12-30 00:00:00' WHERE LINK = 2",
         Esperado::Secao, datas, "DATA_NF_COMPRA 30/12/1899"},
        {"emissão em 9999", "UPDATE TABELA_NOTA1 SET DATA_NF_COMPRA = '9999-12-31 00:00:00' WHERE LINK = 2",
         Esperado::Secao, datas, "emissão depois do fim do período"},
        {"emissão ilegível", "UPDATE TABELA_NOTA1 SET DATA_NF_COMPRA = 'abc' WHERE LINK = 2", Esperado::Secao, datas,
         "DATA_NF_COMPRA \"abc\": não é uma data", true},
        {"dia em texto", "UPDATE TABELA_NOTA1 SET DIA = '15/03/2024' WHERE LINK = 1", Esperado::Secao, datas,
         "DIA \"15/03/2024\"", true},
        // Products and accounts.
        {"produto sem descrição", "UPDATE TABELA_PRO SET DESCRICAO = ''", Esperado::Secao, cadastros,
         "DESCRICAO em branco"},
        {"produto sem unidade", "UPDATE TABELA_PRO SET UNIDADE = NULL", Esperado::Secao, cadastros, "UNIDADE em branco"},
        {"NCM com barra", "UPDATE TABELA_PRO SET NCM = '1006|302'", Esperado::Secao, cadastros, "NCM \"1006|302\""},
        {"natureza da receita 12345", "UPDATE TABELA_PRO SET CODIGO_NATUREZA_RECEITA_PIS_COFINS = 12345",
         Esperado::Secao, cadastros, "CODIGO_NATUREZA_RECEITA_PIS_COFINS 12345"},
        {"código de produto longo",
         "UPDATE TABELA_NOTA2 SET CODIGO = '" + repetir('9', 61) + "'; UPDATE TABELA_PRO SET CODIGO = '" +
             repetir('9', 61) + "'",
         Esperado::Secao, cadastros, "CODIGO com mais de 60 caracteres", true},
        {"conta sem código", "UPDATE Tabela_Sped_Cfop_Conta SET Codigo_Conta = ''", Esperado::Secao, cadastros,
         "Codigo_Conta em branco"},
        {"natureza da conta 99", "UPDATE Tabela_Sped_Cfop_Conta SET Natureza = '99'", Esperado::Secao, cadastros,
         "Natureza \"99\""},
        {"indicador da conta X", "UPDATE Tabela_Sped_Cfop_Conta SET Indicador = 'X'", Esperado::Secao, cadastros,
         "Indicador \"X\""},
        {"nível da conta -1", "UPDATE Tabela_Sped_Cfop_Conta SET Nivel_Conta = -1", Esperado::Secao, cadastros,
         "Nivel_Conta -1"},
        {"conta atualizada em 9999", "UPDATE Tabela_Sped_Cfop_Conta SET Data_atualizado = '9999-12-31 00:00:00'",
         Esperado::Secao, cadastros, "Data_atualizado \"9999-12-31"},
        // Units and foreign suppliers.
        {"UF XX", "UPDATE TABELA_UNIDADE_NEGOCIO SET UF = 'XX'", Esperado::Secao, cadastros, "UF \"XX\" inválida"},
        {"município abc", "UPDATE TABELA_UNIDADE_NEGOCIO SET CODIGO_CIDADE = 'abc'", Esperado::Secao, cadastros,
         "CODIGO_CIDADE \"abc\""},
        {"CNPJ repetido",
         "INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, RAZAO_SOCIAL, DESCRICAO, CNPJ, IE, UF, CODIGO_CIDADE, SPED, "
         "ENDERECO_LOGRADOURO, BAIRRO, CEP) SELECT 3, RAZAO_SOCIAL, 'TERCEIRA', CNPJ, IE, UF, CODIGO_CIDADE, -1, "
         "ENDERECO_LOGRADOURO, BAIRRO, CEP FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = 1",
         Esperado::Secao, cadastros, "CNPJ 11222333000181 repetido: é o da unidade 1"},
        {"país desconhecido", "UPDATE TABELA_FOR SET UF = 'EX', PAIS = 'ATLANTIDA', CNPJ = NULL", Esperado::Secao,
         cadastros, "PAIS \"ATLANTIDA\""},
        // What only the writer sees: a code longer than its field.
        {"código de conta longo", "UPDATE Tabela_Sped_Cfop_Conta SET Codigo_Conta = '" + repetir('1', 70) + "'",
         Esperado::ErroLinha, "", "Registro 0500 (conta " + repetir('1', 60) + "...): COD_CTA"},
        // Sizes and characters: cut or composed, and the file is good.
        // The month's purchase names the supplier (an unused client has no 0150 at all).
        {"nome de 2000 caracteres", "UPDATE TABELA_FOR SET NOME = '" + repetir('N', 2000) + "'", Esperado::Linha, "",
         "|0150|34028316000103|" + repetir('N', 100) + "|", true},
        {"descrição de 2000 caracteres", "UPDATE TABELA_PRO SET DESCRICAO = '" + repetir('D', 2000) + "'",
         Esperado::Linha, "", "|0200|10|" + repetir('D', 255) + "|", true},
        {"nome de conta longo", "UPDATE Tabela_Sped_Cfop_Conta SET Descricao = '" + repetir('C', 2000) + "'",
         Esperado::Linha, "", "|" + repetir('C', 60) + "|", true},
        {"acento combinado", "UPDATE TABELA_PRO SET DESCRICAO = 'CAFE\xCC\x81'", Esperado::Linha, "", "|0200|10|CAFÉ|"},
        {"unidade com ligadura", "UPDATE TABELA_PRO SET UNIDADE = '\xEF\xAC\x81xxxxx'", Esperado::Linha, "",
         "|0190|fiXXXX|"},
    };
    // Returned by reference to the static, so the vector outlives every caller.
    return c;
}

class DadosInvalidos : public GeracaoTeste {
protected:
    // The base SetUp may skip the test or fail fatally; the check is registered only when it did
    // neither.
    void SetUp() override {
        GeracaoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Registers the check run with the generation, which is what lets Gerar_Arquivo_EFD return
        // Bloqueado with a validation report in the Secao cases.
        Registrar_Critica_Na_Geracao();
    }

    // Only sales, entries and purchases are generated; the other groups keep the defaults of a
    // fresh OpcoesGeracao.
    OpcoesGeracao opcoes() const {
        OpcoesGeracao o;
        o.NfVenda = o.NfEntrada = o.NfCompra = true;
        return o;
    }
};

// Baseline for every case: without any change the month must generate and pass the layout reader.
// On failure the message carries the run's log and the report.
TEST_P(DadosInvalidos, MesLimpoGeraArquivoValido) {
    mesLimpo(dados());
    const RetornoGeracao ret = Gerar_Arquivo_EFD(parametros(opcoes()));
    ASSERT_EQ(ret.resultado, ResultadoGeracao::Gerado)
        << execucao().log << DeWin1252(lerArquivo(execucao().caminhoRelatorioValidacao));
    // The reader parses the written file again and judges it against the layout; resumo() explains
    // a refusal.
    LeitorArquivoEfd l;
    l.lerConteudo(lerArquivo(ret.caminho));
    EXPECT_TRUE(l.valido()) << l.resumo();
}

// Each change alone on a fresh copy of the clean month (the database is rebuilt per case).
TEST_P(DadosInvalidos, CadaMudancaRecusadaOuGravadaValida) {
    for (const Caso& k : casos()) {
        // On the server these values cannot be stored at all, so the case is skipped instead of
        // failing in its SQL.
        if (k.soSQLite && pg()) continue;
        SCOPED_TRACE(k.nome);
        // A fresh schema and month for the case.
        TearDown();
        SetUp();
        mesLimpo(dados());
        // A case may hold several statements separated by ';' (the long product code changes both
        // the item and the product), so a case value may not itself contain ';'.
        for (const std::string& sql : Dividir(k.sql, ';')) dados().executar(sql);

        const RetornoGeracao ret = Gerar_Arquivo_EFD(parametros(opcoes()));
        // Both the report and the log are read before the switch, so any branch can print them
        // when its check fails.
        const std::string relatorio = DeWin1252(lerArquivo(execucao().caminhoRelatorioValidacao));
        const std::string log = execucao().log;
        switch (k.esperado) {
            case Esperado::Secao:
                // A blocked run must name the section with a space on each side, and must also
                // hold the case's text.
                EXPECT_EQ(ret.resultado, ResultadoGeracao::Bloqueado) << log;
                EXPECT_TRUE(Contem(relatorio, " " + k.titulo + " ")) << relatorio;
                EXPECT_TRUE(Contem(relatorio, k.texto)) << relatorio;
                break;
            case Esperado::ErroLinha:
                // A write failure is reported in the run's log, not in the validation report, so
                // the text is searched in the log.
                EXPECT_EQ(ret.resultado, ResultadoGeracao::FalhaEscrita) << relatorio;
                EXPECT_TRUE(Contem(log, k.texto)) << log;
                break;
            case Esperado::Linha: {
                // ASSERT leaves the whole test, not just this case, because the file checked next
                // would not exist.
                ASSERT_EQ(ret.resultado, ResultadoGeracao::Gerado) << log << relatorio;
                // Converted from Windows-1252 so that it can be compared with the UTF-8 expected
                // texts, such as the composed accent.
                const std::string arquivo = DeWin1252(lerArquivo(ret.caminho));
                EXPECT_TRUE(Contem(arquivo, k.texto)) << arquivo;
                break;
            }
        }
        // Whatever the outcome, a file left where the run writes it is one the layout accepts.
        if (ret.resultado == ResultadoGeracao::Gerado) {
            LeitorArquivoEfd l;
            l.lerConteudo(lerArquivo(ret.caminho));
            EXPECT_TRUE(l.valido()) << l.resumo();
        } else if (!ret.caminho.empty()) {
            EXPECT_FALSE(std::ifstream(ret.caminho).good()) << "arquivo inválido deixado em " << ret.caminho;
        }
    }
}

// Instantiates the parameterised tests; the parameter is the engine, which pg() reads.
ZELTA_MOTORES(DadosInvalidos);

}  // namespace
