// The document loader: every rule that changes a value, over a small database, read both
// one document at a time and in a batch.
#include <gtest/gtest.h>

#include <functional>

#include "banco_notas.h"
#include "efd/blocks/nota.h"

namespace zelta {
namespace {

using teste::BancoNotas;
using teste::DocumentoTeste;

// Parses a decimal text into Currency; the expected values here use a comma as the decimal mark
// ("0,60"), while values written to the database columns use a dot ("0.65").
Currency C(const char* v) { return Currency::deTexto(v); }

// One load rule under test: a name, a step that changes the database, document or parameters
// before anything is written, and a check on the loaded note.
struct CasoCarga {
    const char* nome;
    // Runs after the customer and supplier are inserted but before P1 and the document are
    // written, so it can replace P1, edit header (cab) or item columns, add items, or set loader
    // parameters.
    std::function<void(BancoNotas&, DocumentoTeste&, ParametrosCarga&)> preparar;
    // Receives the loaded note and the database, so a check can also query what the loader wrote
    // back to the tables.
    std::function<void(const ClassNota&, BancoNotas&)> conferir;
};

// Lets gtest print a parameter tuple by the case's name instead of dumping the std::function
// members.
std::ostream& operator<<(std::ostream& o, const CasoCarga& c) { return o << c.nome; }

// The case's document is LINK 1, written for unit 1, with product P1 (unless the case drops
// it), customer 10 and supplier 20.
void executar(const CasoCarga& caso, bool emLote, teste::Motor motor) {
    // A fresh database per run; the motor picks SQLite or PostgreSQL.
    BancoNotas b(motor);
    // The PostgreSQL variant needs an external server; without it the test is skipped, not failed.
    if (!b.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
    b.inserir("TABELA_CLI", b.cliente(10));
    b.inserir("TABELA_FOR", b.fornecedor(20));
    DocumentoTeste d{b.nota(1), {b.item(1, "P1")}};
    ParametrosCarga p;
    // ProdutosCSTSubstituidos is shared state that outlives a single load, so it is emptied first;
    // otherwise the cases that expect it empty would see entries left by earlier cases.
    ProdutosCSTSubstituidos().clear();
    bool comProduto = true;
    // The default P1 row is built before the case runs but written only afterwards, so a case that
    // writes its own P1 through produtoP1 is not followed by a second insert of the same code.
    auto produto = b.produto("P1");
    // A case may change the product through the document's "produto" pseudo-columns: kept
    // simple by letting it write the product itself when it needs another one.
    caso.preparar(b, d, p);
    // __SEM_PRODUTO is a marker, not a real column: it is removed before gravar so it never
    // reaches the table, and it stops the default P1 from being written.
    if (d.cab.count("__SEM_PRODUTO")) { comProduto = false; d.cab.erase("__SEM_PRODUTO"); }
    // P1 is inserted only when the case did not already write it; the count query is how that is
    // detected.
    if (comProduto && b.valor("SELECT COUNT(*) FROM TABELA_PRO WHERE CODIGO = 'P1'") == "0")
        b.inserir("TABELA_PRO", produto);
    // Writes the header and its items after every change is in place.
    b.gravar(d);

    // The loader works from the same connection and the parameters the case may have changed.
    CarregadorNotas c(b.db, p);
    if (emLote) {
        // The batch variant reads LINK 1 ahead of time; every case runs both ways, so a rule that
        // behaves differently in the batch path fails only in the _Lote names.
        ASSERT_TRUE(c.Antecipar({1}));
    }
    ClassNota n;
    // Loads LINK 1 for unit "1"; a false return aborts before the case's check runs.
    ASSERT_TRUE(c.Carregar(n, 1, "1", "Item"));
    caso.conferir(n, b);
}

// Writes P1 with changes.
void produtoP1(BancoNotas& b, const teste::Campos& mudancas) {
    // Starts from the standard P1 row so only the listed columns differ; text values must already
    // be quoted through b.txt, numbers are passed raw.
    auto p = b.produto("P1");
    for (const auto& [k, v] : mudancas) p[k] = v;
    // Once this insert is done, executar finds P1 present and skips its own default row.
    b.inserir("TABELA_PRO", p);
}

// Each entry is crossed with the single or batch read and both database engines, giving four tests
// per case.
const CasoCarga CASOS[] = {
    {"QuantidadeZeroViraUm",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) { d.itens[0]["QUANTIDADE"] = "0"; },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).Quantidade, 1.0); }},
    {"NcmCurtoCompletadoComZeros",
     [](BancoNotas& b, DocumentoTeste&, ParametrosCarga&) { produtoP1(b, {{"NCM", b.txt("1234")}}); },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).NCM, "00001234"); }},
    {"NcmLongoFicaComOitoDigitos",
     [](BancoNotas& b, DocumentoTeste&, ParametrosCarga&) { produtoP1(b, {{"NCM", b.txt("1234567890")}}); },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).NCM, "12345678"); }},
    {"UnidadeDaNotaDiferenteEntraNoCodigo",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // TIPO 5 with supplier 20 makes the document an entry, as the CstIpiNuloNaEntrada case
         // checks through Entrada.
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
         d.itens[0]["UNIDADENANOTA"] = b.txt("CX");
     },
     [](const ClassNota& n, BancoNotas&) {
         // A note unit different from the product's registered unit is appended to the product
         // code, so the same product in two units yields two codes.
         EXPECT_EQ(n.itens.Item(1).Codigo, "P1CX");
         EXPECT_EQ(n.itens.Item(1).Unidade, "CX");
         EXPECT_TRUE(n.itens.Item(1).UN_Nota);
     }},
    {"UnidadeDaNotaIgualAoCadastroSemContarCaixa",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) { d.itens[0]["UNIDADENANOTA"] = b.txt(" un "); },
     [](const ClassNota& n, BancoNotas&) {
         // " un " is trimmed and upper-cased before comparing, so it matches the registered UN and
         // the code keeps no suffix.
         EXPECT_EQ(n.itens.Item(1).Codigo, "P1");
         EXPECT_EQ(n.itens.Item(1).Unidade, "UN");
     }},
    {"InstalacaoQueUsaAUnidadeDoCadastro",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga& p) {
         d.itens[0]["UNIDADENANOTA"] = b.txt("CX");
         // With unidadeDoCadastro set, the note's CX is ignored and the registered unit and plain
         // code are kept.
         p.unidadeDoCadastro = true;
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Codigo, "P1");
         EXPECT_EQ(n.itens.Item(1).Unidade, "UN");
     }},
    {"MetroQuadradoEUnidadeLonga",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // m² is written as M2, and the second item's CAIXA12X is cut to six characters, CAIXA1,
         // before being appended to the code.
         produtoP1(b, {{"UNIDADE", b.txt("m²")}});
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["UNIDADENANOTA"] = b.txt("CAIXA12X");
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Unidade, "M2");
         EXPECT_EQ(n.itens.Item(1).Codigo, "P1");
         EXPECT_EQ(n.itens.Item(2).Unidade, "CAIXA1");
         EXPECT_EQ(n.itens.Item(2).Codigo, "P1CAIXA1");
     }},
    {"Cfop3102FazImportacao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) { d.itens[0]["CFOP"] = b.txt("3.102"); },
     [](const ClassNota& n, BancoNotas&) { EXPECT_TRUE(n.bNota_Importacao); }},
    {"Cfop3201NaoFazImportacao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) { d.itens[0]["CFOP"] = b.txt("3.201"); },
     [](const ClassNota& n, BancoNotas&) { EXPECT_FALSE(n.bNota_Importacao); }},
    {"IcmsStSoComCstDeSubstituicao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // Only the item with ICMS CST 60 keeps its 18 of ICMS ST; the item with CST 0 has the
         // same 18 cleared to zero.
         d.itens[0]["SITUACAO_TRIBUTARIA_ICM"] = "60";
         d.itens[0]["VALOR_ICM_ST"] = "18";
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["SITUACAO_TRIBUTARIA_ICM"] = "0";
         d.itens[1]["VALOR_ICM_ST"] = "18";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Valor_ICM_ST, C("18"));
         EXPECT_EQ(n.itens.Item(2).Valor_ICM_ST, C("0"));
     }},
    {"CstIpiNuloNaSaida",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) { d.itens[0]["SITUACAO_TRIBUTARIA_IPI"] = "NULL"; },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).Situacao_Tributaria_IPI, 53); }},
    {"CstIpiNuloNaEntrada",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) {
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
         d.itens[0]["SITUACAO_TRIBUTARIA_IPI"] = "NULL";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_TRUE(n.Entrada);
         EXPECT_EQ(n.itens.Item(1).Situacao_Tributaria_IPI, 3);
     }},
    {"EntradaComValoresDoCadastroSemIcms",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga& p) {
         // The PIS and COFINS CSTs and rates come from the product's entry columns only because
         // entradasValorCadastro is set; the next cases cover the option being off.
         produtoP1(b, {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"ALIQUOTA_PIS_ENTRADA", "0.65"},
                       {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "50"}, {"ALIQUOTA_COFINS_ENTRADA", "3"}});
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
         d.itens[0]["RATEIO_FRETE"] = "10";
         d.itens[0]["VALOR_ICM"] = "18";
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "98";
         p.entradasValorCadastro = true;
         p.retiraICMS = true;
     },
     [](const ClassNota& n, BancoNotas&) {
         const ClassItem& i = n.itens.Item(1);
         EXPECT_EQ(i.Situacao_Tributaria_PIS, 50);
         // The expected 92 agrees with the default item value of 100 plus the 10 of freight less
         // the 18 of ICMS (retiraICMS); 0,65% of 92 is 0,598, giving 0,60, and 3% of 92 is 2,76.
         EXPECT_EQ(i.Base_PIS, C("92"));
         EXPECT_EQ(i.Valor_PIS, C("0,60"));        // 0,598
         EXPECT_EQ(i.Aliquota_Cofins, C("3"));
         EXPECT_EQ(i.Valor_Cofins, C("2,76"));
         EXPECT_EQ(n.Valor_PIS, C("0,60"));        // the document's total follows its items
         EXPECT_EQ(n.Valor_Cofins, C("2,76"));
     }},
    {"EntradaComValoresDoCadastroArredondaParaPar",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga& p) {
         produtoP1(b, {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"ALIQUOTA_PIS_ENTRADA", "0.65"},
                       {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", "70"}});
         // TIPO 6 is also read as an entry here; the item value is lowered to 50 so that 0,65%
         // gives exactly 0,325.
         d.cab["TIPO"] = "6";
         d.cab["FORNECEDOR"] = "20";
         d.itens[0]["VALOR"] = "50";
         p.entradasValorCadastro = true;
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Valor_PIS, C("0,32"));   // 0,325 to the even cent
         EXPECT_EQ(n.itens.Item(1).Base_Cofins, C("0"));    // CST 70 gives no credit base
         EXPECT_EQ(n.itens.Item(1).Valor_Cofins, C("0"));
     }},
    {"EntradaSemAOpcaoMantemOsValores",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // Without entradasValorCadastro the item keeps CST 1 and 1,65% of the base of 100, which
         // gives 1,65, although the product has other entry values.
         produtoP1(b, {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"ALIQUOTA_PIS_ENTRADA", "0.65"}});
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Situacao_Tributaria_PIS, 1);
         EXPECT_EQ(n.itens.Item(1).Valor_PIS, C("1,65"));
     }},
    {"DocumentoDe2019SemIcmsNaBase",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // For a date in 2019 the ICMS is taken out of the PIS and COFINS base: 100 less 18 is 82,
         // 1,65% is 1,353 (1,35) and 7,6% is 6,232 (6,23). The header's 999 and 99 are replaced by
         // the totals of the items.
         d.cab["DIA"] = b.data(2019, 12, 31);
         d.cab["VALOR_ICM"] = "18";
         d.cab["BASE_PIS"] = "999";
         d.cab["VALOR_PIS"] = "99";
         d.itens[0]["VALOR_ICM"] = "18";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Base_PIS, C("82"));
         EXPECT_EQ(n.itens.Item(1).Valor_PIS, C("1,35"));
         EXPECT_EQ(n.itens.Item(1).Valor_Cofins, C("6,23"));
         EXPECT_EQ(n.Base_PIS, C("82"));
         EXPECT_EQ(n.Valor_PIS, C("1,35"));
         EXPECT_EQ(n.Valor_Cofins, C("6,23"));
     }},
    {"DocumentoDe2020MantemABase",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // From the first day of 2020 the base keeps the ICMS, so it stays at 100 and PIS at 1,65.
         d.cab["DIA"] = b.data(2020, 1, 1);
         d.cab["VALOR_ICM"] = "18";
         d.itens[0]["VALOR_ICM"] = "18";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Base_PIS, C("100"));
         EXPECT_EQ(n.Valor_PIS, C("1,65"));
     }},
    {"DocumentoAntigoArredondaParaPar",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // An older document with a base of 150 and ICMS of 100 leaves 50; 0,65% is 0,325, rounded
         // to the even 0,32.
         d.cab["DIA"] = b.data(2018, 6, 1);
         d.cab["VALOR_ICM"] = "100";
         d.itens[0]["VALOR_ICM"] = "100";
         d.itens[0]["BASE_PIS"] = "150";
         d.itens[0]["ALIQUOTA_PIS"] = "0.65";
     },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).Valor_PIS, C("0,32")); }},
    {"DocumentoAntigoComValoresDoCadastroTiraOIcmsUmaVez",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga& p) {
         // With both retiraICMS and a 2019 date, the 18 is removed only once: the base is 82, not
         // 64.
         produtoP1(b, {{"SITUACAO_TRIBUTARIA_PIS_ENTRADA", "50"}, {"ALIQUOTA_PIS_ENTRADA", "1.65"}});
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
         d.cab["DIA"] = b.data(2019, 5, 2);
         d.cab["VALOR_ICM"] = "18";
         d.itens[0]["VALOR_ICM"] = "18";
         p.entradasValorCadastro = true;
         p.retiraICMS = true;
     },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Item(1).Base_PIS, C("82")); }},
    {"Cst05SemAliquotaFicaCst05ComBaseZeroNaAliquotaCumulativa",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga& p) {
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "5";
         d.itens[0]["ALIQUOTA_PIS"] = "0";
         // In layout 006 a CST 05 PIS with a zero rate keeps CST 05 but takes the cumulative 0,65%
         // with a zero base, and nothing is recorded in ProdutosCSTSubstituidos; COFINS keeps its
         // own CST 1 and 7,6%.
         p.versaoLayout = "006";
     },
     [](const ClassNota& n, BancoNotas&) {
         const ClassItem& i = n.itens.Item(1);
         EXPECT_EQ(i.Situacao_Tributaria_PIS, 5);
         EXPECT_EQ(i.Aliquota_PIS, C("0,65"));
         EXPECT_EQ(i.Base_PIS, C("0"));
         EXPECT_EQ(i.Valor_PIS, C("0"));
         EXPECT_EQ(i.Situacao_Tributaria_Cofins, 1);   // the other tax keeps its own
         EXPECT_EQ(i.Aliquota_Cofins, C("7,6"));
         EXPECT_EQ(ProdutosCSTSubstituidos(), "");
     }},
    {"Cst05SemAliquotaFicaNoLeiaute005",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga& p) {
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "5";
         d.itens[0]["ALIQUOTA_PIS"] = "0";
         // Layout 005 also keeps CST 05 and records nothing.
         p.versaoLayout = "005";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Situacao_Tributaria_PIS, 5);
         EXPECT_EQ(ProdutosCSTSubstituidos(), "");
     }},
    {"Cst01SemAliquotaTomaAAliquotaBasica",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) {
         // A zero rate on CST 1 is filled with the basic 1,65% and 7,6%, while the explicit
         // VALOR_PIS of zero is kept and the base stays at 100.
         d.itens[0]["ALIQUOTA_PIS"] = "0";
         d.itens[0]["VALOR_PIS"] = "0";
         d.itens[0]["ALIQUOTA_COFINS"] = "0";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Aliquota_PIS, C("1,65"));
         EXPECT_EQ(n.itens.Item(1).Aliquota_Cofins, C("7,6"));
         EXPECT_EQ(n.itens.Item(1).Valor_PIS, C("0"));
         EXPECT_EQ(n.itens.Item(1).Base_PIS, C("100"));
     }},
    {"TotaisDeSubstituicao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // The ST totals add up item 1 (CST 5, its default 1,65 of PIS and 7,6 of COFINS) and item
         // 2's PIS of 2 under CST 75: 1,65 + 2 = 3,65. Item 3 keeps the default CST and adds
         // nothing.
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "5";
         d.itens[0]["SITUACAO_TRIBUTARIA_COFINS"] = "5";
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["SITUACAO_TRIBUTARIA_PIS"] = "75";
         d.itens[1]["VALOR_PIS"] = "2";
         d.itens.push_back(b.item(3, "P1"));
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.Valor_PIS_ST, C("3,65"));
         EXPECT_EQ(n.Valor_Cofins_ST, C("7,6"));
     }},
    {"ListaDeServicoVemDoProdutoEFicaGravada",
     [](BancoNotas& b, DocumentoTeste&, ParametrosCarga&) { produtoP1(b, {{"LISTA_SERVICO", b.txt("1401")}}); },
     [](const ClassNota& n, BancoNotas& b) {
         // The product's service code fills the empty item and is also written back to
         // TABELA_NOTA2, which the second check reads.
         EXPECT_EQ(n.itens.Item(1).Lista_Servico, 1401);
         EXPECT_EQ(b.valor("SELECT LISTA_SERVICO FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = 1"), "1401");
     }},
    {"ListaDeServicoDaNotaPrevalece",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         produtoP1(b, {{"LISTA_SERVICO", b.txt("1401")}});
         // A service code already on the item wins over the product's and is the one left in the
         // table.
         d.itens[0]["LISTA_SERVICO"] = b.txt("702");
     },
     [](const ClassNota& n, BancoNotas& b) {
         EXPECT_EQ(n.itens.Item(1).Lista_Servico, 702);
         EXPECT_EQ(b.valor("SELECT LISTA_SERVICO FROM TABELA_NOTA2 WHERE LINK = 1 AND ITEM = 1"), "702");
     }},
    {"NaturezaDaReceitaPadrao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // With no code on the product, the expected group is 900 for both items; the code is 4
         // for CST 4 and 999 for CST 6.
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "4";
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["SITUACAO_TRIBUTARIA_PIS"] = "6";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Cod_Nat_Receita, 4);
         EXPECT_EQ(n.itens.Item(1).Grp_Nat_Receita, 900);
         EXPECT_EQ(n.itens.Item(2).Cod_Nat_Receita, 999);
         EXPECT_EQ(n.itens.Item(2).Grp_Nat_Receita, 900);
     }},
    {"NaturezaDaReceitaDoProduto",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // Codes on the product override those defaults.
         produtoP1(b, {{"CODIGO_NATUREZA_RECEITA_PIS_COFINS", "101"}, {"GRUPO_NATUREZA_RECEITA_PIS_COFINS", "2"}});
         d.itens[0]["SITUACAO_TRIBUTARIA_PIS"] = "6";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.itens.Item(1).Cod_Nat_Receita, 101);
         EXPECT_EQ(n.itens.Item(1).Grp_Nat_Receita, 2);
     }},
    {"RateioDoImpostoDeImportacao",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // An import entry (CFOP 3.102) moves the header's IR of 1 into Valor_II and leaves
         // Valor_IR at zero; split by item value, 1/3 of 1 gives 0,33 for the first two items and
         // the last takes the remaining 0,34, so the parts add up to the header.
         d.cab["TIPO"] = "5";
         d.cab["FORNECEDOR"] = "20";
         d.cab["CFOP"] = b.txt("3.102");
         d.cab["VALOR"] = "3";
         d.cab["IR"] = "1";
         d.itens[0]["VALOR"] = "1";
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["VALOR"] = "1";
         d.itens.push_back(b.item(3, "P1"));
         d.itens[2]["VALOR"] = "1";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.Valor_II, C("1"));
         EXPECT_EQ(n.Valor_IR, C("0"));
         EXPECT_EQ(n.itens.Item(1).Valor_II, C("0,33"));
         EXPECT_EQ(n.itens.Item(2).Valor_II, C("0,33"));
         EXPECT_EQ(n.itens.Item(3).Valor_II, C("0,34"));
     }},
    {"ImpostoDeRendaForaDaImportacao",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) { d.cab["IR"] = "5"; },
     [](const ClassNota& n, BancoNotas&) {
         // Outside an import, IR stays IR and nothing is split as import tax.
         EXPECT_EQ(n.Valor_IR, C("5"));
         EXPECT_EQ(n.Valor_II, C("0"));
         EXPECT_EQ(n.itens.Item(1).Valor_II, C("0"));
     }},
    {"ContaDoCfopDoItem",
     [](BancoNotas& b, DocumentoTeste&, ParametrosCarga&) {
         // Two register rows for the same CFOP check that a join on the account does not duplicate
         // the item.
         b.inserir("TABELA_SPED_CFOP_CONTA", {{"CODIGO", "1"}, {"CFOP", b.txt("5.102")}, {"CODIGO_CONTA", b.txt("3.1.1")}});
         // The same CFOP twice in the register does not repeat the item.
         b.inserir("TABELA_SPED_CFOP_CONTA", {{"CODIGO", "2"}, {"CFOP", b.txt("5.102")}, {"CODIGO_CONTA", b.txt("3.1.1")}});
     },
     [](const ClassNota& n, BancoNotas&) {
         ASSERT_EQ(n.itens.Count(), 1);
         EXPECT_EQ(n.itens.Item(1).Codigo_Conta, "3.1.1");
     }},
    {"CfopsDaNota",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // The note's CFOP list is built from its items without repeats, separated by a comma and
         // a space.
         d.itens.push_back(b.item(2, "P1"));
         d.itens[1]["CFOP"] = b.txt("5.405");
         d.itens.push_back(b.item(3, "P1"));
         d.itens[2]["CFOP"] = b.txt("5.405");
     },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.CFOPs, "5.102, 5.405"); }},
    {"ItensCanceladosEDeOutroTipoFicamFora",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         d.itens.push_back(b.item(2, "P1"));
         // An item with SITUACAO -1 and one with TIPO 35 are both left out of the note.
         d.itens[1]["SITUACAO"] = "-1";
         d.itens.push_back(b.item(3, "P1"));
         d.itens[2]["TIPO"] = "35";
     },
     [](const ClassNota& n, BancoNotas&) { EXPECT_EQ(n.itens.Count(), 1); }},
    {"MercadoriasEServicosPeloValorBruto",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         // S1 is a second product with TIPO_DO_PRODUTO 1, which is counted under services.
         b.inserir("TABELA_PRO", [&] { auto p = b.produto("S1"); p["TIPO_DO_PRODUTO"] = "1"; return p; }());
         d.itens[0]["DESCONTO"] = "10";
         d.itens.push_back(b.item(2, "S1"));
         d.itens[1]["VALOR"] = "40";
     },
     [](const ClassNota& n, BancoNotas&) {
         // The gross value adds back the 10 of discount to the item's 100, and goods are totalled
         // by that gross value, 110, while the service item adds its 40 to Valor_Servicos.
         EXPECT_EQ(n.itens.Item(1).Valor_Bruto, C("110"));
         EXPECT_EQ(n.Valor_Mercadorias, C("110"));
         EXPECT_EQ(n.Valor_Servicos, C("40"));
     }},
    {"ClienteComCnpjPontuado",
     [](BancoNotas&, DocumentoTeste&, ParametrosCarga&) {},
     [](const ClassNota& n, BancoNotas&) {
         // The fixture's customer CNPJ is stored with punctuation; only its digits reach CNPJDest,
         // and CPFDest stays empty.
         EXPECT_EQ(n.CNPJDest, "04252011000110");
         EXPECT_EQ(n.CPFDest, "");
         EXPECT_EQ(n.NomeDest, "Cliente 10");
     }},
    {"CpfDigitadoComoCnpj",
     [](BancoNotas& b, DocumentoTeste& d, ParametrosCarga&) {
         auto c = b.cliente(11);
         // An 11-digit number typed in the CNPJ column is loaded as a CPF, not as a CNPJ.
         c["CNPJ"] = b.txt("529.982.247-25");
         b.inserir("TABELA_CLI", c);
         d.cab["CLIENTE"] = "11";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.CNPJDest, "");
         EXPECT_EQ(n.CPFDest, "52998224725");
     }},
    {"TransferenciaRecebidaTemAUnidadeDeOrigem",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga& p) {
         // Customer 1 is never inserted in TABELA_CLI here, so the expected name and CNPJ come
         // from data BancoNotas provides; with nfEntrada this TIPO 20 note from unit 2 is read as
         // an entry.
         d.cab["TIPO"] = "20";
         d.cab["UNIDADE_NEGOCIO"] = "2";
         d.cab["CLIENTE"] = "1";
         p.nfEntrada = true;
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_TRUE(n.Entrada);
         EXPECT_EQ(n.CNPJDest, "11222333000262");
         EXPECT_EQ(n.NomeDest, "Filial");
         EXPECT_EQ(n.PaisDest, "Brasil");
     }},
    {"TransferenciaSemOpcaoDeEntradaSegueOTipoDeNota",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) {
         d.cab["TIPO"] = "20";
         d.cab["UNIDADE_NEGOCIO"] = "2";
         d.cab["CLIENTE"] = "1";
     },
     [](const ClassNota& n, BancoNotas&) { EXPECT_FALSE(n.Entrada); }},
    {"CompraTemOFornecedor",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) {
         d.cab["TIPO"] = "5";
         // With no customer, the supplier's register supplies the counterpart fields.
         d.cab["CLIENTE"] = "NULL";
         d.cab["FORNECEDOR"] = "20";
     },
     [](const ClassNota& n, BancoNotas&) {
         EXPECT_EQ(n.CNPJDest, "33000167000101");
         EXPECT_EQ(n.NomeDest, "Fornecedor 20");
     }},
    {"SemDestinatarioAvisaESegue",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) { d.cab["CLIENTE"] = "NULL"; },
     [](const ClassNota& n, BancoNotas& b) {
         // A note with no counterpart is still loaded with its item; the loader only shows this
         // message through the test interface.
         EXPECT_TRUE(b.ui.contem("Erro, não foi localizado o Destinatario da Nota Fiscal n°:1"));
         EXPECT_EQ(n.CNPJDest, "");
         EXPECT_EQ(n.itens.Count(), 1);
     }},
    {"ProdutoForaDoCadastro",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) { d.cab["__SEM_PRODUTO"] = "1"; },
     [](const ClassNota& n, BancoNotas&) {
         // With P1 missing from the register, the item stays, marked as not registered, with the
         // code from the document and empty description and unit.
         ASSERT_EQ(n.itens.Count(), 1);
         EXPECT_FALSE(n.itens.Item(1).ProdutoCadastrado);
         EXPECT_EQ(n.itens.Item(1).Codigo, "P1");
         EXPECT_EQ(n.itens.Item(1).Descricao, "");
         EXPECT_EQ(n.itens.Item(1).Unidade, "");
     }},
    {"ColunasNulasFicamNoValorInicial",
     [](BancoNotas&, DocumentoTeste& d, ParametrosCarga&) {
         // Every item column except ITEM and SITUACAO is set to NULL, so the item still exists and
         // is not filtered out as cancelled.
         for (auto& [k, v] : d.itens[0])
             if (k != "ITEM" && k != "SITUACAO") v = "NULL";
         for (const char* c : {"SERIE", "DATA_INCLUSAO", "CHAVENFE", "STATUSNFE", "VALOR", "CFOP", "BASE_PIS",
                               "VALOR_PIS", "TIPO_IMPRESSAO"})
             d.cab[c] = "NULL";
     },
     [](const ClassNota& n, BancoNotas&) {
         ASSERT_EQ(n.itens.Count(), 1);
         const ClassItem& i = n.itens.Item(1);
         EXPECT_EQ(i.Codigo, "");
         // A null quantity becomes 1 through the same rule as a zero quantity, and a null ICMS CST
         // reads as -1.
         EXPECT_EQ(i.Quantidade, 1.0);
         EXPECT_EQ(i.Situacao_Tributaria_ICM, -1);
         EXPECT_EQ(i.Valor, C("0"));
         EXPECT_EQ(n.Serie, "");
         EXPECT_EQ(n.Tipo_Impressao, 0);
     }},
};

// The parameter is the case, whether to read in batch, and the database engine.
class Carga : public ::testing::TestWithParam<std::tuple<CasoCarga, bool, teste::Motor>> {};

TEST_P(Carga, Regra) {
    const auto& [caso, emLote, motor] = GetParam();
    executar(caso, emLote, motor);
}

// The test name joins the case name, _Lote or _Avulsa, and the engine, so a failure shows which
// path and database broke it.
INSTANTIATE_TEST_SUITE_P(Nota, Carga,
                         ::testing::Combine(::testing::ValuesIn(CASOS), ::testing::Bool(),
                                            ::testing::Values(teste::Motor::SQLite, teste::Motor::PostgreSQL)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).nome) +
                                    (std::get<1>(info.param) ? "_Lote" : "_Avulsa") +
                                    (std::get<2>(info.param) == teste::Motor::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

class NotaMotor : public ::testing::TestWithParam<teste::Motor> {};
// Only usable inside NotaMotor tests, since it calls GetParam; GTEST_SKIP returns from the test
// body when PostgreSQL is not available.
#define BANCO(b)                    \
    BancoNotas b(GetParam());       \
    if (!b.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida"

TEST_P(NotaMotor, LoteLeVariasNotasComOsItensCertos) {
    BANCO(b);
    b.inserir("TABELA_CLI", b.cliente(10));
    b.inserir("TABELA_PRO", b.produto("P1"));
    // Document LINK n gets n items, so the item count and the last item number both identify which
    // document was loaded.
    for (long link = 1; link <= 5; ++link) {
        DocumentoTeste d{b.nota(link), {}};
        for (long i = 1; i <= link; ++i) d.itens.push_back(b.item(i, "P1"));
        b.gravar(d);
    }
    CarregadorNotas c(b.db, ParametrosCarga{});
    // The batch includes 99, which does not exist, and still succeeds.
    ASSERT_TRUE(c.Antecipar({5, 3, 1, 99}));
    // The order differs from the batch order, and 2 is outside the batch, so both the cached path
    // and the single read are checked on one loader.
    for (long link : {5L, 3L, 1L, 2L}) {   // 2 was not in the batch: read alone
        ClassNota n;
        ASSERT_TRUE(c.Carregar(n, link, "1")) << link;
        EXPECT_EQ(n.Link, link);
        EXPECT_EQ(n.itens.Count(), link);
        EXPECT_EQ(n.itens.Item(n.itens.Count()).Item, link);
    }
    ClassNota n;
    // A link with no document makes Carregar return false even after it was requested in the
    // batch.
    EXPECT_FALSE(c.Carregar(n, 99, "1"));   // no such document
}

TEST_P(NotaMotor, ClienteLidoUmaVezPorCarregador) {
    BANCO(b);
    b.inserir("TABELA_CLI", b.cliente(10));
    b.inserir("TABELA_PRO", b.produto("P1"));
    b.gravar({b.nota(1), {b.item(1, "P1")}});
    b.gravar({b.nota(2), {b.item(1, "P1")}});
    CarregadorNotas c(b.db, ParametrosCarga{});
    ClassNota n;
    // The first load reads customer 10 and keeps it in this loader.
    ASSERT_TRUE(c.Carregar(n, 1, "1"));
    // A changed register is not seen by the same loader: counterparts are read once per run.
    b.db.COMANDO_Executar("UPDATE TABELA_CLI SET NOME = 'Outro' WHERE CODIGO = 10", true);
    // The second document shares customer 10, so the expected name is the one read before the
    // UPDATE.
    ASSERT_TRUE(c.Carregar(n, 2, "1"));
    EXPECT_EQ(n.NomeDest, "Cliente 10");
}

ZELTA_MOTORES(NotaMotor);

TEST(Nota, RateioEArredondamentos) {
    // fFazerRateio multiplies the part by the value and divides by the total, treating a zero
    // total as 1: 2 × 3 / 1 = 6.
    EXPECT_EQ(fFazerRateio(C("0"), C("2"), C("3")), C("6"));          // a total of 0 counts as 1
    EXPECT_EQ(fFazerRateio(C("3"), C("1"), C("1")), C("0,33"));
    // 1 × 0,2 / 8 is 0,025, rounded away from zero to 0,03; the negative part mirrors it to -0,03.
    EXPECT_EQ(fFazerRateio(C("8"), C("1"), C("0,2")), C("0,03"));     // 0,025 away from zero
    EXPECT_EQ(fFazerRateio(C("8"), C("-1"), C("0,2")), C("-0,03"));
    // percentualPar rounds half to even: 0,65% of 50 is 0,325, giving 0,32, and of 150 is 0,975,
    // giving 0,98; the sign is kept for -50.
    EXPECT_EQ(percentualPar(C("50"), C("0,65")), C("0,32"));
    EXPECT_EQ(percentualPar(C("150"), C("0,65")), C("0,98"));          // 0,975 to the even 0,98
    EXPECT_EQ(percentualPar(C("-50"), C("0,65")), C("-0,32"));
    // 7,6% of 999999999999,99 is 75999999999,99924, which rounds to 76000000000 with no loss in a
    // large amount.
    EXPECT_EQ(percentualPar(C("999999999999,99"), C("7,6")), C("76000000000"));
}

}  // namespace
}  // namespace zelta
