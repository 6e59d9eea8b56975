/*
 * Builds a business database on SQLite or the test server and fills it with two units, the config,
 * the accountant, CFOP-to-account rows, products and suppliers, then adds helpers that turn maps
 * of SQL literals into INSERTs for printers, Z closings, coupons and documents. gerar() runs the
 * whole month's generation and reads the file back into raw lines and a parsed reader.
 * prepararExecucao() instead sets the run state by hand so one block C writer can be called alone,
 * writing to a separate file that linhasEscritas() reads. The constructor installs the database,
 * UI, end handler and generation hooks as process-wide settings, and the destructor undoes each
 * one before closing the database.
 */
#include "base_ecf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/currency.h"
#include "base/data.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "db/esquema.h"
#include "efd/blocks/acumuladores.h"
#include "errors/tratamento_erro.h"
#include "support/geracao_teste.h"

namespace zelta::teste {

namespace {

// Opens in binary so a CR LF ending keeps its CR, which is then stripped; each line is converted
// from Windows-1252. A missing file makes the first getline fail, so the result is empty.
std::vector<std::string> lerLinhas(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        r.push_back(DeWin1252(l));
    }
    return r;
}

std::string sql(Currency c) { return c.paraSql(); }

}  // namespace

// Plain prefix match on the raw text, so "|C4" takes C400, C405, C481 and C485 alike, in file
// order.
std::vector<std::string> ArquivoGerado::doBloco(const std::string& prefixo) const {
    std::vector<std::string> r;
    for (const auto& l : linhas)
        if (ComecaCom(l, prefixo)) r.push_back(l);
    return r;
}

// One entry per record the reader returns for the type, in that order; no records gives an empty
// vector.
std::vector<std::string> ArquivoGerado::campos(const std::string& reg, const std::string& campo) const {
    std::vector<std::string> r;
    for (const RegistroLido* x : leitor.doTipo(reg)) r.push_back(x->campo(campo));
    return r;
}

// Each flag comes from its own letter test, so letters other than these five set nothing.
OpcoesGeracao Opcoes(const std::string& letras) {
    OpcoesGeracao o;
    o.NfVenda = Contem(letras, "V");
    o.NfEntrada = Contem(letras, "E");
    o.NfCompra = Contem(letras, "C");
    o.NfCupom = Contem(letras, "K");
    o.NfVendaNaoECF = Contem(letras, "N");
    return o;
}

// An unavailable base returns before anything global is set; the destructor checks the same flag,
// and BASE_ECF skips the test.
BaseEcf::BaseEcf(Motor motor) : base_(motor) {
    if (!base_.disponivel()) return;
    definirDiretorioBase(base_.pasta() + "/");
    definirUi(&ui);
    // Code that would end the program throws instead, so the test unwinds rather than the process
    // exiting.
    definirTratadorFim([](int codigo) { throw FimDoPrograma{codigo}; });
    db.EsperaOcupadoMs = 200;
    // Opening the database and creating the schema both throw on failure, so a half-built fixture
    // never reaches a test.
    if (!db.BASE_Definir(base_.local(), {}, true, true)) throw std::runtime_error("banco de teste");
    if (base_.motor() == Motor::SQLite) {
        // A throw-away file: no waiting for the disk on every statement.
        db.COMANDO_Executar("PRAGMA synchronous = OFF", true);
        db.COMANDO_Executar("PRAGMA journal_mode = MEMORY", true);
    }
    if (!esquema::CriarEsquemaNegocio(db)) throw std::runtime_error("esquema de teste");
    definirBanco(&db);

    // Both units share the CNPJ root 11222333; unit 1 is MINHA_UN in TABELA_CONFIG.
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "1"}, {"RAZAO_SOCIAL", txt("Zelta Comércio Ltda")},
                                       {"CNPJ", txt("11222333000181")}, {"IE", txt("096/0000001")},
                                       {"UF", txt("RS")}, {"CODIGO_CIDADE", txt("4314902")}, {"SPED", "-1"}});
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "2"}, {"RAZAO_SOCIAL", txt("Zelta Comércio Ltda")},
                                       {"DESCRICAO", txt("Filial")}, {"CNPJ", txt("11222333000262")},
                                       {"UF", txt("RS")}, {"CODIGO_CIDADE", txt("4305108")}, {"SPED", "-1"}});
    inserir("TABELA_CONFIG", {{"MINHA_UN", "1"}, {"ALIQUOTA_PIS", "1.65"}, {"ALIQUOTA_COFINS", "7.6"}});
    inserir("Tabela_Sped_Contabilista", {{"Codigo", "1"}, {"Nome", txt("Ana Contadora")},
                                         {"Cpf", txt("123.456.789-09")}, {"CRC", txt("RS012345O1")},
                                         {"Codigo_Cidade", txt("4314902")}});
    inserir("TABELA_SPED_CFOP_CONTA", {{"CFOP", txt("5.102")}, {"CODIGO_CONTA", txt("3.1.1.01")},
                                       {"DESCRICAO", txt("Vendas")}, {"NATUREZA", txt("04")}, {"INDICADOR", txt("A")},
                                       {"NIVEL_CONTA", "5"}, {"DATA_ATUALIZADO", data(1)}});
    // A CFOP mapped twice: its bills must not count their items twice.
    inserir("TABELA_SPED_CFOP_CONTA", {{"CFOP", txt("1.253")}, {"CODIGO_CONTA", txt("1.1.9.01")},
                                       {"DESCRICAO", txt("Energia")}, {"NATUREZA", txt("01")}, {"INDICADOR", txt("A")},
                                       {"NIVEL_CONTA", "5"}, {"DATA_ATUALIZADO", data(1)}});
    inserir("TABELA_SPED_CFOP_CONTA", {{"CFOP", txt("1.253")}, {"CODIGO_CONTA", txt("1.1.9.02")},
                                       {"DESCRICAO", txt("Energia")}, {"NATUREZA", txt("01")}, {"INDICADOR", txt("A")},
                                       {"NIVEL_CONTA", "5"}, {"DATA_ATUALIZADO", data(1)}});
    // P1 and P2 are CST 01 at 1.65/7.6, P3 is CST 04 with revenue nature 101, and P4 is CST 06 at
    // zero rates.
    produto("P1", 1, "1.65", "7.6", "NULL");
    produto("P2", 1, "1.65", "7.6", "NULL");
    produto("P3", 4, "0", "0", "101");
    produto("P4", 6, "0", "0", "NULL");
    inserir("TABELA_FOR", {{"CODIGO", "20"}, {"NOME", txt("Companhia de Energia")},
                           {"CNPJ", txt("33.000.167/0001-01")}, {"UF", txt("RS")}});
    inserir("TABELA_FOR", {{"CODIGO", "21"}, {"NOME", txt("Serviço Municipal de Água")}, {"CNPJ", "NULL"},
                           {"UF", txt("RS")}});

    // Credits: the goods CFOPs and electricity (1253) generate credit.
    Definir_Base_Sped_Credito(nullptr);
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;1403;2102;"}, {"04", ";1253;"}});
    // Nothing blocks the file and the product report is not asked for: these tests are
    // about block C.
    ganchosGeracao().criticaEstaOK = [] { return true; };
    ganchosGeracao().verificarProdutosC175 = [] { return false; };
}

// The writer is closed before the run state is reset, and the global pointers to db and ui are
// cleared before db.Fechar(), so nothing global is left pointing at a closed database.
BaseEcf::~BaseEcf() {
    if (!base_.disponivel()) return;
    execucao().escritor.fechar();
    execucao().reiniciar();
    ganchosGeracao() = GanchosGeracao{};
    definirBanco(nullptr);
    definirUi(nullptr);
    definirTratadorFim(nullptr);
    db.Fechar();
}

// Defaults to March 2024 at 00:00, so data(4) is 04/03/2024; Con_DataHora renders it as a literal
// for the current engine.
std::string BaseEcf::data(int dia, int mes, int ano, int h, int mi) const {
    return db.Con_DataHora(Data::de(ano, mes, dia, h, mi, 0), true);
}

// Columns and values come from the same pass over the map, so they always line up, in sorted key
// order. Values go in unquoted and must already be SQL literals (txt() for text, "NULL" for null).
void BaseEcf::inserir(const std::string& tabela, const Campos& campos) {
    std::string cols, vals;
    for (const auto& [c, v] : campos) {
        cols += (cols.empty() ? "" : ", ") + c;
        vals += (vals.empty() ? "" : ", ") + v;
    }
    executar("INSERT INTO " + tabela + " (" + cols + ") VALUES (" + vals + ")");
}

// The statement itself becomes the exception message, so a failing insert shows its SQL.
void BaseEcf::executar(const std::string& s) {
    if (!db.COMANDO_Executar(s, true)) throw std::runtime_error(s);
}

// "<nenhum>" means no row or a failed query, and "<nulo>" means the first column of the first row
// is NULL.
std::string BaseEcf::valor(const std::string& s) {
    auto rs = db.CONSULTA_Carregar(s, true);
    if (!rs || rs->vazio()) return "<nenhum>";
    return rs->linha(0)[0].nulo() ? "<nulo>" : rs->linha(0)[0].texto();
}

// The same CST goes to PIS and COFINS; the rates and natRec are SQL literals, so "NULL" leaves the
// nature empty.
void BaseEcf::produto(const std::string& codigo, int cst, const char* pis, const char* cofins, const char* natRec) {
    inserir("TABELA_PRO", {{"CODIGO", txt(codigo)}, {"DESCRICAO", txt("Produto " + codigo)}, {"UNIDADE", txt("UN")},
                           {"NCM", txt("22021000")}, {"TIPO_DO_PRODUTO", "0"}, {"SITUACAO", "-1"},
                           {"SITUACAO_TRIBUTARIA_PIS", std::to_string(cst)}, {"ALIQUOTA_PIS", pis},
                           {"SITUACAO_TRIBUTARIA_COFINS", std::to_string(cst)}, {"ALIQUOTA_COFINS", cofins},
                           {"CODIGO_NATUREZA_RECEITA_PIS_COFINS", natRec}});
}

void BaseEcf::impressora(const std::string& serie, const std::string& modelo, const std::string& cooReinicio) {
    inserir("TABELA_SPED_ECF", {{"MarcaImpressora", txt("BEMATECH")}, {"ModeloImpressora", txt(modelo)},
                                {"NumSerie", txt(serie)}, {"NumECF", "1"}, {"NumLoja", "1"},
                                {"COOReinicio", cooReinicio}});
}

// Keys are case-sensitive map keys, so an override must spell the column exactly as the defaults
// do, or it adds a second column instead of replacing one.
void BaseEcf::reducao(const std::string& serie, int dia, Campos campos) {
    Campos c = {{"NUMSERIE", txt(serie)}, {"NUMECF", "1"}, {"NUMLOJA", "1"}, {"MARCAIMPRESSORA", txt("BEMATECH")},
                {"MODELOIMPRESSORA", "NULL"}, {"VERSAOIMPRESSORA", txt("01.00.00")}, {"DATAMOVIMENTO", data(dia)},
                {"NUMEROREDUCAO", "1"}, {"COOINICIAL", "1"}, {"COOFINAL", "2"}, {"COOREDZ", "3"},
                {"GRANDETOTAL", "0"}, {"TOTALIZADORESTRIBUTADOS", txt("0,00")}, {"ALIQUOTAS", txt("T1700")},
                {"SUBSTITUICAO", "0"}, {"ISENTOS", "0"}, {"NAOTRIBUTADOS", "0"}, {"CANCELAMENTOICMS", "0"},
                {"DESCONTOICMS", "0"}, {"ACRESCIMOICMS", "0"}, {"UNIDADE_NEGOCIO", "1"}};
    for (const auto& [k, v] : campos) c[k] = v;
    inserir("TABELA_REDUCAOZ", c);
}

// cab must hold TIPO, CFOP, DIA and UNIDADE_NEGOCIO, or at() throws std::out_of_range; items are
// numbered from 1 in the given order.
void BaseEcf::documento(long link, Campos cab, const std::vector<ItemTeste>& itens) {
    cab["LINK"] = std::to_string(link);
    inserir("TABELA_NOTA1", cab);
    long n = 0;
    for (const ItemTeste& it : itens) {
        const Currency valor = Currency::deTexto(it.valor);
        // Only CST 01, 02 and 50 to 56 get their value as the default base; any other CST defaults
        // to a zero base.
        const bool tributado = it.cst == 1 || it.cst == 2 || (it.cst >= 50 && it.cst <= 56);
        auto base = [&](const std::string& b) { return !b.empty() ? b : sql(tributado ? valor : Currency()); };
        // A given value wins; otherwise the tax is the rounded percentage of the base, e.g. base
        // 10 at 1.65 gives 0.165, stored as 0.17, the per-item rounding the model 02 scenario
        // relies on.
        auto imposto = [&](const std::string& v, const std::string& b, const std::string& aliq) {
            if (!v.empty()) return v;
            return sql(percentual(Currency::deTexto(b), Currency::deTexto(aliq)).arredondar(2));
        };
        // Each base is computed once and used both for its column and its tax, so the stored tax
        // always matches the stored base.
        const std::string bPis = base(it.basePis), bCofins = base(it.baseCofins);
        Campos i = {{"LINK", std::to_string(link)}, {"ITEM", std::to_string(++n)}, {"TIPO", cab.at("TIPO")},
                    {"CODIGO", txt(it.codigo)}, {"QUANTIDADE", "1"}, {"VALOR", it.valor}, {"DESCONTO", "0"},
                    {"RATEIO_FRETE", "0"}, {"RATEIO_DESPACESS", "0"}, {"CFOP", cab.at("CFOP")}, {"SITUACAO", "0"},
                    {"SITUACAOECF", "0"}, {"DIA", cab.at("DIA")}, {"UNIDADE_NEGOCIO", cab.at("UNIDADE_NEGOCIO")},
                    {"SITUACAO_TRIBUTARIA_PIS", std::to_string(it.cst)}, {"BASE_PIS", bPis},
                    {"ALIQUOTA_PIS", it.aliqPis}, {"VALOR_PIS", imposto(it.valorPis, bPis, it.aliqPis)},
                    {"SITUACAO_TRIBUTARIA_COFINS", std::to_string(it.cst)}, {"BASE_COFINS", bCofins},
                    {"ALIQUOTA_COFINS", it.aliqCofins},
                    {"VALOR_COFINS", imposto(it.valorCofins, bCofins, it.aliqCofins)}};
        // Extra columns override everything computed above, e.g. SITUACAOECF "-1" for a cancelled
        // item or RATEIO_FRETE for a freight share.
        for (const auto& [k, v] : it.extra) i[k] = v;
        inserir("TABELA_NOTA2", i);
    }
}

void BaseEcf::cupom(long link, const std::string& numeroEcf, int dia, const std::vector<ItemTeste>& itens,
                    Campos cab) {
    Currency total;
    // The header total sums every item, including items that extra marks as cancelled.
    for (const ItemTeste& it : itens) total += Currency::deTexto(it.valor);
    Campos c = {{"TIPO", "1"}, {"TIPO_IMPRESSAO", "2"}, {"NUMERO", std::to_string(link)}, {"DIA", data(dia, 3, 2024, 10)},
                {"UNIDADE_NEGOCIO", "1"}, {"NUMERO_ECF", txt(numeroEcf)}, {"CFOP", txt("5.102")}, {"FLAG", "-1"},
                {"SITUACAO", "0"}, {"SITUACAOECF", "0"}, {"VALOR", sql(total)}};
    // cab overrides come last, so a test can change the day, the type or the total.
    for (const auto& [k, v] : cab) c[k] = v;
    documento(link, c, itens);
}

ArquivoGerado BaseEcf::gerar(const OpcoesGeracao& opcoes) {
    // The run date is fixed at 15/04/2024, so the output does not depend on the clock.
    ParametrosGeracao p = ParametrosMarco2024(opcoes);
    p.hoje = Data::de(2024, 4, 15);
    ArquivoGerado a;
    a.retorno = Gerar_Arquivo_EFD(p);
    // Closed before reading so the file is complete on disk. Without a path or file, linhas and
    // leitor stay empty, and conferirGerado catches that through the result.
    execucao().escritor.fechar();
    if (!a.retorno.caminho.empty() && std::filesystem::exists(a.retorno.caminho)) {
        a.linhas = lerLinhas(a.retorno.caminho);
        a.leitor.ler(a.retorno.caminho);
    }
    return a;
}

void BaseEcf::prepararExecucao(const OpcoesGeracao& opcoes) {
    ExecucaoSPED& r = execucao();
    // The state is reset first, so period, units and account are set by hand only for what a lone
    // writer needs.
    r.reiniciar();
    PeriodoMarco2024(r, opcoes);
    r.unidades = "1";
    r.tabelaUnidades = {{"1", "11222333000181", "Zelta Comércio Ltda", "", "RS", "0960000001", "4314902", "", true}};
    r.contaVendas = "3.1.1.01";
    r.escritor.definirVersao(6);
    arquivoAvulso_ = base_.pasta() + "/bloco_c.txt";
    // Each call reopens the same bloco_c.txt in the base's folder.
    r.escritor.abrir(arquivoAvulso_);
    Sub_Zera_Acumuladores();
    // Re-registers the same credit lists as the constructor, for writers called right after the
    // reset above.
    Definir_Operacoes_Geradoras_Credito({{"01", ";1102;1403;2102;"}, {"04", ";1253;"}});
}

std::vector<std::string> BaseEcf::linhasEscritas() {
    // Closes the writer first so everything written is on disk before it is read.
    execucao().escritor.fechar();
    return lerLinhas(arquivoAvulso_);
}

std::string mensagens(const BaseEcf& b) {
    std::string r;
    for (const auto& m : b.ui.registros) r += m.texto + "\n";
    return r;
}

// An ASSERT failure returns only from this function, skipping the reader check; the calling test
// goes on unless it checks for fatal failures.
void conferirGerado(const BaseEcf& b, const ArquivoGerado& a) {
    ASSERT_EQ(a.retorno.resultado, ResultadoGeracao::Gerado) << mensagens(b) << execucao().log;
    EXPECT_TRUE(a.leitor.valido()) << a.leitor.resumo();
}

}  // namespace zelta::teste
