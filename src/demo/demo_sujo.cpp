// Demo generator, "dirty" variant: one fault of each kind the pre-generation checks look for,
// planted on top of the clean month. The list below is the one place that says which faults
// exist; each entry names the check (and report section) that finds it.
#include <functional>
#include "demo/gerador_demo.h"
#include "demo/numeros_demo.h"

namespace zelta::demo {

namespace {

// The same number with its last check digit changed.
std::string digitoErrado(std::string s) {
    s.back() = static_cast<char>('0' + (s.back() - '0' + 1) % 10);
    return s;
}

long primeiroLink(Gerador& g, const std::string& condicao) {
    auto rs = g.db.CONSULTA_Carregar("SELECT MIN(LINK) AS L FROM TABELA_NOTA1 WHERE " + condicao, true);
    return rs && !rs->vazio() ? static_cast<long>((*rs)["L"].inteiro()) : 0;
}

long reducaoDe(Gerador& g, const Impressora& imp, int diaDoMes) {
    auto cmd = g.db.Preparar("SELECT IDREDUCAO FROM TABELA_REDUCAOZ WHERE NUMSERIE = ? AND DATAMOVIMENTO = ?", true);
    cmd->bind(1, g.t(imp.serie)).bind(2, dia(diaDoMes));
    auto rs = cmd->consultar();
    return rs && !rs->vazio() ? static_cast<long>((*rs)["IDREDUCAO"].inteiro()) : 0;
}

// Products that exist only in the dirty variant.
Produto produtoSujo(const std::string& codigo, const std::string& descricao, int cst, long natureza, bool semNcm) {
    Produto p;
    p.codigo = codigo;
    p.descricao = descricao;
    p.unidade = "UN";
    p.ncm = cst == 4 ? "33049910" : "96032100";
    p.cstPis = p.cstCofins = cst;
    p.aliqPis = cst == 1 ? 1.65 : 0;
    p.aliqCofins = cst == 1 ? 7.6 : 0;
    p.cstEntrada = cst == 1 ? 50 : 70;
    p.natureza = natureza;
    p.cstIcm = 0;
    p.preco = Currency::deDouble(9.90);
    p.custo = Currency::deDouble(5.10);
    p.semNcm = semNcm;
    return p;
}

struct Falha {
    const char* nome;
    std::function<void(Gerador&)> plantar;
};

const std::vector<Falha>& falhas() {
    static const std::vector<Falha> lista = {
        // CLIENTES - CPF/CNPJ: a client whose CPF fails its check digits.
        {"CPF inválido",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_CLI SET CIC = ? WHERE CODIGO = 2", {digitoErrado(g.clientes[1].cpf)});
         }},
        // FORNECEDORES - CNPJ: a supplier whose CNPJ fails its check digits.
        {"CNPJ inválido",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_FOR SET CNPJ = ? WHERE CODIGO = 3", {digitoErrado(g.fornecedores[2].cnpj)});
         }},
        // UNIDADE DE NEGÓCIO: the head office (the first unit by CNPJ) without state registration.
        {"IE ausente", [](Gerador& g) { g.executar("UPDATE TABELA_UNIDADE_NEGOCIO SET IE = NULL WHERE CODIGO = 1", {}); }},
        // CLIENTE - I.E: a client whose RS registration fails its check digit.
        {"IE inválida",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_CLI SET IE = ? WHERE CODIGO = 4", {digitoErrado(g.clientes[3].ie)});
         }},
        // CLIENTE - CÓD. MUNICÍPIO, repaired: the town (CANOAS, RS) is in Ceps.db.
        {"município reparável",
         [](Gerador& g) { g.executar("UPDATE TABELA_CLI SET CODIGO_CIDADE = NULL WHERE CODIGO = 3", {}); }},
        // FORNECEDOR - CÓD. MUNICÍPIO, reported: the town is in no municipality list.
        {"município irreparável",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_FOR SET CODIGO_CIDADE = NULL, CIDADE = ? WHERE CODIGO = 1",
                        {g.t("VILA DOS SONHOS PERDIDOS")});
         }},
        // Product faults, on one NF-e sale of the head office, one item each:
        // PRODUTOS - NÃO CADASTRADOS (item 1), PRODUTO - DIF. ST PIS/COFINS (item 2),
        // PRODUTOS - CST = 3 (item 3), PRODUTOS CST PIS 4, SEM CÓD. DA NATUREZA DE RECEITA (item 4),
        // PRODUTOS SEM NCM (item 5).
        {"produtos",
         [](Gerador& g) {
             const Produto p3 = produtoSujo("7001", "ÁGUA MINERAL POR UNIDADE DE MEDIDA", 3, 0, false);
             const Produto p4 = produtoSujo("7002", "CREME HIDRATANTE SEM NATUREZA", 4, 0, false);
             const Produto pn = produtoSujo("7003", "ESCOVA DE CABELO SEM NCM", 1, 0, true);
             for (const Produto* p : {&p3, &p4, &pn}) g.inserirProduto(*p, 4);
             Documento d;
             d.link = g.novoLink(1);
             d.tipo = 1;
             d.tipoImpressao = 4;
             d.tipoNota = 1;
             d.numero = g.unidades[0].proximaNfe++;
             d.serie = "1";
             d.dia = dia(24, 10, 45);
             d.cliente = 2;
             d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, g.unidades[0].cnpj, 55, 1, d.numero);
             d.status = 4;
             ItemDoc semCadastro = g.item(g.produto("1001"), 1, "5.102", Regra::Venda);
             semCadastro.codigo = g.t("99999");
             d.itens.push_back(semCadastro);
             ItemDoc diferente = g.item(g.produto("1002"), 1, "5.102", Regra::Venda);
             diferente.cstCofins = 6;
             d.itens.push_back(diferente);
             d.itens.push_back(g.item(p3, 2, "5.102", Regra::Venda));
             d.itens.push_back(g.item(p4, 1, "5.102", Regra::Venda));
             d.itens.push_back(g.item(pn, 1, "5.102", Regra::Venda));
             d.cfop = "5.102";
             g.escrever(d);
             ++g.resumo.nfeVendas;
         }},
        // VALOR ICMS NEGATIVO - COMPRAS: a purchase item with a negative ICMS amount.
        {"compra com valor negativo",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_NOTA2 SET VALOR_ICM = -5 WHERE LINK = ? AND ITEM = 1",
                        {primeiroLink(g, "TIPO = 5 AND TIPO_NOTA = 3")});
         }},
        // IMPORTAÇÃO - CÓD. EXPORTADOR: the import's declaration row without its number.
        {"importação sem DI",
         [](Gerador& g) { g.executar("UPDATE TABELA_NOTA2_DI SET NUM_DI_DSI_DA = NULL", {}); }},
        // NOTAS - CFOP'S INVÁLIDOS: a purchase with PIS/COFINS CST 01 and a CFOP (1.910, bonus
        // goods) in no credit list. Seen when entry notes are not recalculated first (purchases
        // only), since the recalculation turns entry CST 01 into 50.
        {"CFOP de compra sem crédito",
         [](Gerador& g) {
             Documento d;
             d.link = g.novoLink(1);
             d.tipo = 5;
             d.tipoNota = 3;
             d.numero = 99001;
             d.serie = "1";
             d.dia = dia(26, 15, 0);
             d.dataCompra = dia(25);
             d.fornecedor = 1;
             d.funcionario = 1;
             d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, g.fornecedores[0].cnpj, 55, 1, d.numero);
             d.itens.push_back(g.item(g.produto("1001"), 24, "1.910", Regra::Venda));
             d.cfop = "1.910";
             g.escrever(d);
             ++g.resumo.compras;
         }},
        // REDUÇÃO Z - CAMPOS OBRIGATÓRIOS EM BRANCO: a closing without rates and version.
        {"Redução Z com campos nulos",
         [](Gerador& g) {
             g.executar("UPDATE TABELA_REDUCAOZ SET ALIQUOTAS = NULL, VERSAOIMPRESSORA = NULL WHERE IDREDUCAO = ?",
                        {reducaoDe(g, g.impressoras[0], 4)});
         }},
        // LANÇAMENTOS DE REDUÇÃO Z EM DUPLICIDADE: the same closing typed twice.
        {"Redução Z duplicada",
         [](Gerador& g) {
             g.executar("INSERT INTO TABELA_REDUCAOZ (NUMSERIE, NUMECF, NUMLOJA, MARCAIMPRESSORA, MODELOIMPRESSORA, "
                        "VERSAOIMPRESSORA, DATAMOVIMENTO, DATAHORAREDUCAO, NUMEROREDUCAO, COOINICIAL, COOFINAL, "
                        "COOREDZ, GRANDETOTAL, TOTALIZADORESTRIBUTADOS, ALIQUOTAS, ISENTOS, NAOTRIBUTADOS, "
                        "SUBSTITUICAO, CANCELAMENTOICMS, DESCONTOICMS, ACRESCIMOICMS, NUM_MAQUINA, UNIDADE_NEGOCIO, "
                        "DATA_INCLUSAO) SELECT NUMSERIE, NUMECF, NUMLOJA, MARCAIMPRESSORA, MODELOIMPRESSORA, "
                        "VERSAOIMPRESSORA, DATAMOVIMENTO, DATAHORAREDUCAO, NUMEROREDUCAO, COOINICIAL, COOFINAL, "
                        "COOREDZ, GRANDETOTAL, TOTALIZADORESTRIBUTADOS, ALIQUOTAS, ISENTOS, NAOTRIBUTADOS, "
                        "SUBSTITUICAO, CANCELAMENTOICMS, DESCONTOICMS, ACRESCIMOICMS, NUM_MAQUINA, UNIDADE_NEGOCIO, "
                        "DATA_INCLUSAO FROM TABELA_REDUCAOZ WHERE IDREDUCAO = ?",
                        {reducaoDe(g, g.impressoras[0], 11)});
             ++g.resumo.reducoesZ;
         }},
        // CUPONS SEM LANÇAMENTOS DE REDUÇÃO Z: a day whose closing is missing.
        {"cupons sem redução Z",
         [](Gerador& g) {
             g.executar("DELETE FROM TABELA_REDUCAOZ WHERE IDREDUCAO = ?", {reducaoDe(g, g.impressoras[1], 3)});
             --g.resumo.reducoesZ;
         }},
        // REDUÇÃO Z SEM VENDAS: a closing on a Sunday, when nothing was sold.
        {"Redução Z sem vendas",
         [](Gerador& g) {
             Impressora& imp = g.impressoras[0];
             g.escreverReducao(imp, dia(8), Currency::deInteiro(150), Currency(), Currency(), imp.coo + 1, imp.coo + 1);
         }},
        // DUPLICIDADE ECF's: the first printer registered twice.
        {"ECF duplicada",
         [](Gerador& g) {
             const Impressora& i = g.impressoras[0];
             g.executar("INSERT INTO Tabela_Sped_Ecf (MarcaImpressora, ModeloImpressora, NumSerie, NumECF, NumLoja, "
                        "VersaoImpressora, COOReinicio) VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {i.marca, i.modelo, g.t(i.serie), i.numEcf, i.loja, i.versao, i.cro});
         }},
        // ECF - CONTADOR DE REINÍCIO: a printer registered with restart counter 0.
        {"ECF com CRO zero",
         [](Gerador& g) {
             g.executar("UPDATE Tabela_Sped_Ecf SET COOReinicio = 0 WHERE NumSerie = ?", {g.t(g.impressoras[1].serie)});
         }},
        // CADASTRO DE ECF's (informs only): a printer that sold for two days and was never registered.
        {"ECF não cadastrada",
         [](Gerador& g) {
             g.impressoras.push_back({"EL0202000000000777", "ELGIN", "FIT II", "01.00.05", 1, 3, 1, 3, 1, 40000, 15,
                                      Currency::deDouble(1520.30), 2, false});
             for (int d : {19, 20}) g.cuponsDoDia(g.impressoras.back(), 5, dia(d), 2);
         }},
        // NOTAS SEM ITENS, rebuilt: a coupon that lost its items; its sale is in TABELA_MOV.
        {"nota sem itens reconstruível",
         [](Gerador& g) {
             g.executar("DELETE FROM TABELA_NOTA2 WHERE LINK = ?", {primeiroLink(g, "TIPO_IMPRESSAO = 2")});
             g.resumo.itens -= 2;   // coupons have two items
         }},
        // NOTAS SEM ITENS, reported: a printed note (not a coupon) without items.
        {"nota sem itens",
         [](Gerador& g) {
             Documento d;
             d.link = g.novoLink(1);
             d.tipo = 1;
             d.tipoImpressao = 1;
             d.tipoNota = 1;
             d.numero = 901;
             d.serie = "2";
             d.dia = dia(27, 11, 0);
             d.cliente = 4;
             d.cfop = "5.102";
             d.valorForcado = Currency::deInteiro(100);
             g.escrever(d);
         }},
    };
    return lista;
}

}  // namespace

void Gerador::sujeira() {
    descarregar();
    for (const auto& f : falhas()) {
        f.plantar(*this);
        descarregar();
    }
}

}  // namespace zelta::demo
