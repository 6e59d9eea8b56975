#include "db/esquema.h"

#include <fmt/format.h>
#include "base/texto.h"
#include "db/manutencao_esquema.h"
#include "errors/tratamento_erro.h"

namespace zelta::esquema {

namespace {

Coluna cont(const char* n) { return {n, Tipo::Contador}; }
Coluna txt(const char* n, int tam) { return {n, Tipo::Texto, tam}; }
Coluna memo(const char* n) { return {n, Tipo::Memo}; }
Coluna inteiro(const char* n) { return {n, Tipo::Inteiro}; }
Coluna longo(const char* n) { return {n, Tipo::Longo}; }
Coluna din(const char* n) { return {n, Tipo::Dinheiro}; }
Coluna dec(const char* n) { return {n, Tipo::Decimal}; }
Coluna data(const char* n) { return {n, Tipo::Data}; }
Coluna booleano(const char* n) { return {n, Tipo::Booleano}; }

// Party address and identification, the same in clients, suppliers and carriers.
void colunasParte(std::vector<Coluna>& c) {
    for (Coluna x : {txt("NOME", 60), txt("RAZAO", 60), txt("FANTASIA", 60), txt("CIC", 14), txt("CNPJ", 18),
                     txt("IE", 20), txt("ENDERECO_LOGRADOURO", 60), txt("ENDERECO_NUMERO", 10),
                     txt("ENDERECO_COMPLEMENTO", 40), txt("BAIRRO", 40), txt("CIDADE", 60),
                     txt("CODIGO_CIDADE", 10), txt("UF", 2), txt("CEP", 9), txt("PAIS", 30), txt("TELEFONE", 20),
                     txt("EMAIL", 100), inteiro("REGIME_TRIBUTARIO")})
        c.push_back(x);
}

// PIS/COFINS columns of a product, for sales (sufixo "") or entries ("_ENTRADA").
void colunasPisCofinsProduto(std::vector<Coluna>& c, const std::string& sufixo) {
    for (std::string imposto : {"PIS", "COFINS"}) {
        c.push_back({"SITUACAO_TRIBUTARIA_" + imposto + sufixo, Tipo::Inteiro});
        c.push_back({"ALIQUOTA_" + imposto + sufixo, Tipo::Decimal});
        c.push_back({"BASE_" + imposto + sufixo, Tipo::Decimal});
        c.push_back({"VALOR_" + imposto + sufixo, Tipo::Dinheiro});
        c.push_back({"CALCULO_" + imposto + sufixo, Tipo::Texto, 1});
    }
}

std::vector<Tabela> montarNegocio() {
    std::vector<Tabela> t;

    // ---- documents
    {
        Tabela n{"TABELA_NOTA1", {}, {"LINK"}, {}};
        n.colunas = {
            longo("LINK"), inteiro("TIPO"), inteiro("TIPO_IMPRESSAO"), inteiro("TIPO_NOTA"), longo("NUMERO"),
            txt("SERIE", 5), data("DIA"), data("DATA_NF_COMPRA"), data("DATA_INCLUSAO"),
            inteiro("UNIDADE_NEGOCIO"), longo("CLIENTE"), longo("FORNECEDOR"), longo("FUNCIONARIO"),
            inteiro("FORMAPGTO"), longo("TRANSPORTADORA"), txt("CFOP", 5), txt("CHAVENFE", 44),
            txt("PROTOCOLONFE", 20), inteiro("STATUSNFE"), memo("ERRONFE"), txt("JUSTIFICATIVA", 255),
            txt("NUMERO_ECF", 30), inteiro("NUM_MAQUINA"), longo("CUPOM"), booleano("SITUACAO"),
            booleano("SITUACAOECF"), booleano("FLAG"), din("VALOR"), din("DESCONTO"), din("FRETE"),
            din("SEGURO"), din("DESPACESS"), din("RETENCAO"), din("ABATIMENTO"), booleano("FRETEDESTINATARIO"),
            din("BASE_ICM"), din("VALOR_ICM"), din("BASE_ICM_ST"), din("VALOR_ICM_ST"), din("VALOR_IPI"),
            din("BASE_PIS"), din("VALOR_PIS"), din("BASE_COFINS"), din("VALOR_COFINS"), din("VALOR_ISS"),
            din("IR"), din("CONTRIBUICAOSOCIAL"), din("VALOR_A_VISTA"), din("VALOR_A_PRAZO"),
            // carried through by the document loader, not used for the file
            booleano("CONSIGNADA"), dec("QUANTIDADEVOLUMES"), txt("ESPECIEVOLUMES", 30),
            dec("PESOBRUTOVOLUMES"), dec("PESOLIQUIDOVOLUMES"), txt("MARCAVOLUMES", 30),
            txt("NUMERACAOVOLUMES", 30), txt("PLACAVEICULO", 10), txt("UFVEICULO", 2), txt("CODIGOANTT", 20),
            memo("DADOSADICIONAIS"), data("DATA_ENTREGA"), booleano("PDOFECHADO"), booleano("ATACADO"),
            booleano("CLIAUTORIZADO"), booleano("NAOMOVIMENTOUESTOQUE"), inteiro("STATUSPDO"),
            longo("FUNCIONARIOTXNFE"), data("DATATXNFE"), booleano("SUBSTITUTO_TRIBUTARIO")};
        // Period filters by day (with or without unit), coupons by printer and day, parties.
        n.indices = {{"IX_NOTA1_DIA", {"DIA"}},
                     {"IX_NOTA1_UN_DIA", {"UNIDADE_NEGOCIO", "DIA"}},
                     {"IX_NOTA1_ECF_DIA", {"NUMERO_ECF", "DIA"}},
                     {"IX_NOTA1_CLIENTE", {"CLIENTE"}},
                     {"IX_NOTA1_FORNECEDOR", {"FORNECEDOR"}},
                     {"IX_NOTA1_NUMERO", {"NUMERO"}}};
        t.push_back(std::move(n));
    }
    {
        Tabela n{"TABELA_NOTA2", {}, {}, {}};
        n.colunas = {
            longo("LINK"), inteiro("ITEM"), inteiro("TIPO"), longo("NUMERO"), data("DIA"),
            inteiro("UNIDADE_NEGOCIO"), longo("FUNCIONARIO"), inteiro("NUM_MAQUINA"), txt("CODIGO", 20),
            inteiro("COR"), txt("TAMANHO", 10), txt("EXTENSAO", 10), txt("NUMERO_SERIE", 30),
            txt("UNIDADENANOTA", 10), dec("QUANTIDADE"), din("VALOR"), din("DESCONTO"), din("RATEIO_FRETE"),
            din("RATEIO_SEGURO"), din("RATEIO_DESPACESS"), din("RATEIO_RETENCAO"), txt("CFOP", 5),
            booleano("SITUACAO"), booleano("SITUACAOECF"),
            inteiro("SITUACAO_TRIBUTARIA_PIS"), din("BASE_PIS"), dec("ALIQUOTA_PIS"), din("VALOR_PIS"),
            inteiro("SITUACAO_TRIBUTARIA_COFINS"), din("BASE_COFINS"), dec("ALIQUOTA_COFINS"), din("VALOR_COFINS"),
            inteiro("SITUACAO_TRIBUTARIA_ICM"), din("BASE_ICM"), dec("ALIQUOTA_ICM"), din("VALOR_ICM"),
            din("BASE_ICM_ST"), dec("ALIQUOTA_ICM_ST"), din("VALOR_ICM_ST"), din("BASE_ST_RET"),
            dec("ALIQUOTA_ST_RET"), din("VALOR_ST_RET"),
            inteiro("SITUACAO_TRIBUTARIA_IPI"), din("BASE_IPI"), dec("ALIQUOTA_IPI"), din("VALOR_IPI"),
            din("BASE_ISS"), dec("ALIQUOTA_ISS"), din("VALOR_ISS"), longo("LISTA_SERVICO"),
            // carried through
            din("VALOR_COMPRA"), din("CUSTO_SEM_ICM"), inteiro("PROCEDENCIA"), dec("FATOR_CONVERSAO"),
            dec("QT_RETORNADA"), dec("QT_CONSIGNADA"), din("VALOR_COMISSAO")};
        // (LINK, ITEM) identifies the row; items are read by document, product and day.
        n.indices = {{"IX_NOTA2_LINK_ITEM", {"LINK", "ITEM"}, true},
                     {"IX_NOTA2_CODIGO", {"CODIGO"}},
                     {"IX_NOTA2_DIA", {"DIA"}}};
        t.push_back(std::move(n));
    }
    t.push_back({"TABELA_NOTA2_DI", {longo("LINK"), txt("NUM_DI_DSI_DA", 20)}, {},
                 {{"IX_NOTA2_DI_LINK", {"LINK"}}}});
    t.push_back({"TABELA_NOTAS",
                 {inteiro("CODIGO"), txt("DESCRICAO", 50), txt("NATUREZA", 60), booleano("ENTRADA"),
                  booleano("NOTA_TERCEIROS"), inteiro("REMETENTE"), booleano("PIS"), booleano("COFINS"),
                  inteiro("CST_PIS"), inteiro("CST_COFINS"), inteiro("ICM")},
                 {"CODIGO"}, {}});
    {
        Tabela r{"TABELA_REDUCAOZ", {}, {}, {}};
        r.colunas = {
            cont("IDREDUCAO"), txt("NUMSERIE", 30), longo("NUMECF"), longo("NUMLOJA"), txt("MARCAIMPRESSORA", 50),
            txt("MODELOIMPRESSORA", 50), txt("VERSAOIMPRESSORA", 20), data("DATAMOVIMENTO"),
            data("DATAHORAREDUCAO"), longo("NUMEROREDUCAO"), longo("COOINICIAL"), longo("COOFINAL"),
            longo("COOREDZ"), din("GRANDETOTAL"), memo("TOTALIZADORESTRIBUTADOS"), memo("ALIQUOTAS"),
            din("ISENTOS"), din("NAOTRIBUTADOS"), din("SUBSTITUICAO"), din("ISSQN"), din("SANGRIA"),
            din("SUPRIMENTOS"), din("CANCELAMENTOICMS"), din("CANCELAMENTOISSQN"), din("CANCELAMENTONAOFISCAL"),
            din("DESCONTOICMS"), din("DESCONTOISSQN"), din("DESCONTONAOFISCAL"), din("ACRESCIMOICMS"),
            din("ACRESCIMOISSQN"), din("ACRESCIMONAOFISCAL"), inteiro("NUM_MAQUINA"), inteiro("UNIDADE_NEGOCIO"),
            data("DATA_INCLUSAO")};
        r.indices = {{"IX_REDUCAOZ_SERIE_DATA", {"NUMSERIE", "DATAMOVIMENTO"}},
                     {"IX_REDUCAOZ_DATA", {"DATAMOVIMENTO"}}};
        t.push_back(std::move(r));
    }
    t.push_back({"TABELA_MOV",
                 {cont("CONTADOR"), inteiro("TIPO"), data("DIA"), longo("CLIENTE"), longo("FUNCIONARIO"),
                  txt("COMENTARIO", 100), txt("CODIGO", 20), dec("QUANTIDADE"), din("VALOR"),
                  inteiro("UNIDADE_NEGOCIO")},
                 {}, {{"IX_MOV_DIA_CLIENTE", {"DIA", "CLIENTE"}}}});
    t.push_back({"TABELA_STATUS",
                 {cont("CONTADOR"), inteiro("CODIGO"), txt("REFERENCIA", 30), txt("DESCRICAO", 120)},
                 {}, {{"IX_STATUS_REFERENCIA", {"REFERENCIA", "CODIGO"}}}});
    // Note numbering of the business system (the layer allows an UPDATE without condition on it).
    t.push_back({"TABELA_NF", {inteiro("UNIDADE_NEGOCIO"), txt("SERIE", 5), longo("NUMERO")}, {}, {}});

    // ---- master data
    {
        Tabela p{"TABELA_PRO", {}, {"CODIGO"}, {}};
        p.colunas = {
            txt("CODIGO", 20), txt("DESCRICAO", 100), txt("DESCRICAO_REDUZIDA", 40), txt("UNIDADE", 10),
            txt("NCM", 10), inteiro("TIPO_DO_PRODUTO"), longo("CATEGORIA"), txt("FAMILIA", 30),
            txt("APLICACAO", 50), longo("FORNECEDOR"), booleano("GRADE"), booleano("SERIE"), booleano("PEDE_SERIE"),
            booleano("TAPETES"), txt("LOCALIZACAO", 30), txt("CLASSE_FISCAL", 10), booleano("SITUACAO"),
            din("PRECO_VENDA"), din("PRECO_COMPRA"), din("CUSTO_MEDIO"), inteiro("PROCEDENCIA")};
        colunasPisCofinsProduto(p.colunas, "");
        colunasPisCofinsProduto(p.colunas, "_ENTRADA");
        for (Coluna x : {txt("CALCULO_IPI", 1), txt("CALCULO_IPI_ENTRADA", 1), inteiro("SITUACAO_TRIBUTARIA_IPI"),
                         inteiro("SITUACAO_TRIBUTARIA_IPI_ENTRADA"), dec("ALIQUOTA_IPI_SAIDA"), din("VALOR_IPI"),
                         longo("CODIGO_NATUREZA_RECEITA_PIS_COFINS"), longo("GRUPO_NATUREZA_RECEITA_PIS_COFINS"),
                         inteiro("MODELO_DETERMINACAO_ICM"), inteiro("MODELO_DETERMINACAO_ICM_ST"),
                         dec("MARGEM_VALOR_AGREGADO"), dec("MARGEM_VALOR_AGREGADO_FE"),
                         inteiro("SITUACAO_TRIBUTARIA_ICM_SAIDA_NE"), dec("ALIQUOTA_ICM_SAIDA_NE"),
                         dec("BASE_ICM_SAIDA_NE"), inteiro("SITUACAO_TRIBUTARIA_ICM_SAIDA_FE"),
                         dec("BASE_ICM_SAIDA_FE"), inteiro("CSOSN_SIMPLES_NE"), inteiro("CSOSN_GERAL_NE"),
                         inteiro("CSOSN_SIMPLES_FE"), inteiro("CSOSN_GERAL_FE"), longo("LISTA_SERVICO"),
                         txt("CODIGO_TRIBUTACAO_ISSQN", 20), dec("BASE_ISS"), dec("ALIQUOTA_ISS")})
            p.colunas.push_back(x);
        p.indices = {{"IX_PRO_DESCRICAO", {"DESCRICAO"}}};
        t.push_back(std::move(p));
    }
    {
        Tabela c{"TABELA_CLI", {longo("CODIGO")}, {"CODIGO"}, {}};
        colunasParte(c.colunas);
        c.colunas.push_back(longo("TRANSPORTADORA"));
        t.push_back(std::move(c));
    }
    {
        Tabela f{"TABELA_FOR", {longo("CODIGO")}, {"CODIGO"}, {}};
        colunasParte(f.colunas);
        f.colunas.push_back(booleano("INATIVO"));
        t.push_back(std::move(f));
    }
    {
        Tabela tr{"TABELA_TRANS", {longo("CODIGO")}, {"CODIGO"}, {}};
        colunasParte(tr.colunas);
        tr.colunas.push_back(txt("PLACA", 10));
        t.push_back(std::move(tr));
    }
    t.push_back({"TABELA_UNIDADE_NEGOCIO",
                 {inteiro("CODIGO"), txt("RAZAO_SOCIAL", 60), txt("DESCRICAO", 60), txt("CNPJ", 18), txt("IE", 20),
                  txt("INSCRICAOMUNICIPAL", 20), txt("ENDERECO_LOGRADOURO", 60), txt("ENDERECO_NUMERO", 10),
                  txt("ENDERECO_COMPLEMENTO", 40), txt("BAIRRO", 40), txt("CEP", 9), txt("CIDADE", 60),
                  txt("CODIGO_CIDADE", 10), txt("UF", 2), txt("TELEFONE", 20), inteiro("REGIME_TRIBUTARIO"),
                  // added by the start-up maintenance ("SPED INTEGER")
                  inteiro("SPED")},
                 {"CODIGO"}, {}});
    t.push_back({"TABELA_FUN",
                 {longo("CODIGO"), txt("NOME", 60), txt("SENHA", 20), txt("SENHA_AUXILIAR", 20), booleano("GERENTE"),
                  booleano("ADMINISTRATIVO"), booleano("VENDEDOR"), inteiro("TemaZelta")},
                 {"CODIGO"}, {}});
    t.push_back({"TABELA_PGTO", {inteiro("CODIGO"), txt("DESCRICAO", 50)}, {"CODIGO"}, {}});
    t.push_back({"TABELA_COR", {inteiro("CODIGO"), txt("NOME", 30)}, {"CODIGO"}, {}});
    t.push_back({"TABELA_CATEG",
                 {longo("CODIGO"), txt("NOME", 50), txt("GRUPO", 50), txt("SUB_GRUPO", 50), inteiro("TIPO")},
                 {"CODIGO"}, {}});
    t.push_back({"TABELA_GRADE", {longo("CODIGO"), txt("DESCRICAO", 50)}, {"CODIGO"}, {}});
    t.push_back({"TABELA_PROCOR", {txt("CODPRO", 20), inteiro("CODCOR")}, {}, {{"IX_PROCOR_CODPRO", {"CODPRO"}}}});
    t.push_back({"TABELA_PROFOR", {txt("CODPRO", 20), longo("CODFOR")}, {}, {{"IX_PROFOR_CODPRO", {"CODPRO"}}}});
    t.push_back({"TABELA_CONFIG",
                 {txt("VERSAO", 10), inteiro("MINHA_UN"), txt("UF", 2), txt("SENHA", 20), memo("cfgValores"),
                  inteiro("SITUACAO_TRIBUTARIA_PIS"), dec("ALIQUOTA_PIS"), inteiro("SITUACAO_TRIBUTARIA_COFINS"),
                  dec("ALIQUOTA_COFINS"), dec("ALIQUOTA_PIS_ENTRADA"), dec("ALIQUOTA_COFINS_ENTRADA"),
                  dec("Aliquota_ICM_Simples"), inteiro("CSOSN_Simples_NE"), inteiro("CSOSN_Geral_NE"),
                  inteiro("CSOSN_Simples_FE"), inteiro("CSOSN_Geral_FE"), txt("DescricaoAplicacao", 30),
                  txt("Legenda_Gerente", 30), txt("Situacao_Tributaria_ICM_Saida_NE", 3),
                  dec("Aliquota_ICM_Saida_NE"), dec("Base_ICM_Saida_NE"), dec("MargemLucro"),
                  inteiro("Tamanho_codigo"), inteiro("DigitosInicio"), inteiro("DigitosCodigo"),
                  inteiro("DigitosPreco"), txt("Coletor_Arquivo", 30), inteiro("Coletor_Codigo"),
                  inteiro("Coletor_Quantidade"), dec("Desconto"), longo("UltimoCodPro"), dec("TaxaJuros"),
                  dec("imposto"), dec("Percent1"), dec("Percent2"), dec("Percent3"), dec("TabPreco1"),
                  dec("TabPreco2"), dec("TabPreco3"), dec("ICM_Frete"), inteiro("Dias_Folga"), inteiro("DiasJuros"),
                  dec("Multa"), data("BACKUP_QuandoFoiUltimo"), txt("BACKUP_Onde", 255)},
                 {}, {}});
    t.push_back({"TABELA_HABILITA",
                 {longo("CODIGO"), longo("FUNCIONARIO"), booleano("HABILITADO"), inteiro("ORDEM")},
                 {}, {{"IX_HABILITA_FUN_CODIGO", {"FUNCIONARIO", "CODIGO"}, true}}});
    t.push_back({"TABELA_DIGITALFUN",
                 {longo("FUNCIONARIO"), memo("IMPRESSAO1"), memo("IMPRESSAO2"), inteiro("QUALSENHA")}, {}, {}});
    t.push_back({"TABELA_DIGITALCLI",
                 {longo("CLIENTE"), memo("IMPRESSAO1"), memo("IMPRESSAO2"), inteiro("QUALSENHA"),
                  booleano("Autorizado")},
                 {}, {}});
    t.push_back({"TABELA_UF", {txt("SIGLA", 2), txt("NOME", 30), dec("ICM")}, {"SIGLA"}, {}});

    // ---- registers this program adds (made by the start-up maintenance, in this column order)
    {
        Tabela c{"Tabela_Sped_Contabilista",
                 {cont("Codigo"), txt("Nome", 50), txt("Endereco_Logradouro", 50), txt("Endereco_Numero", 10),
                  txt("Endereco_Complemento", 20), txt("Bairro", 30), txt("Cidade", 30), txt("Codigo_Cidade", 7),
                  txt("Cep", 9), txt("Uf", 2), txt("Telefone", 14), txt("Fax", 14), txt("Email", 200),
                  txt("Cpf", 14), txt("Cnpj", 18), txt("CRC", 15)},
                 {}, {{"ID_Contab", {"Codigo"}, true}}};
        c.criadaPelaManutencao = true;
        t.push_back(std::move(c));
    }
    {
        Tabela e{"Tabela_Sped_Ecf",
                 {cont("Codigo"), txt("MarcaImpressora", 50), txt("ModeloImpressora", 50), txt("NumSerie", 20),
                  longo("NumECF"), longo("NumLoja"), txt("VersaoImpressora", 10), inteiro("COOReinicio")},
                 {}, {{"ID_Ecf", {"Codigo"}, true}}};
        e.criadaPelaManutencao = true;
        t.push_back(std::move(e));
    }
    {
        Tabela c{"Tabela_Sped_Cfop_Conta",
                 {cont("Codigo"), txt("Cfop", 10), data("Data_atualizado"), txt("Natureza", 2), txt("Indicador", 1),
                  inteiro("Nivel_Conta"), txt("Codigo_Conta", 100), txt("Descricao", 60),
                  txt("Codigo_Referenciado", 60)},
                 {}, {{"ID_Cfop", {"Codigo"}, true}}};
        c.criadaPelaManutencao = true;
        t.push_back(std::move(c));
    }
    return t;
}

std::vector<Tabela> montarSped() {
    return {
        {"Tabela_Config", {txt("Versao", 10)}, {}, {}},
        {"TABELA_OPER_GER_CRED", {cont("CODIGO"), txt("COD_OPER_GER_CRED", 2), memo("CFOP")}, {}, {}},
        {"TABELA_ALIQUOTAS_VALIDAS_COMPRAS", {longo("CODIGO"), dec("PIS"), dec("COFINS")}, {"CODIGO"}, {}},
        {"TABELA_ALIQUOTAS_CREDITO_PRESUMIDO", {longo("CODIGO"), dec("PIS"), dec("COFINS")}, {"CODIGO"}, {}},
        // ESCOPO "exato" compares the whole NCM, "prefixo" every NCM that starts with it.
        {"Tabela_NCM_CST4", {txt("NCM", 8), txt("ESCOPO", 10), txt("GRUPO", 40)}, {"NCM"}, {}},
        {"Tabela_Ind_Nat_PJ", {txt("Cod_Ind_Nat_PJ", 2), txt("Descricao", 255)}, {"Cod_Ind_Nat_PJ"}, {}},
        {"Tabela_Ind_Tip_Atv_Prepo", {txt("Cod_Ind_Tip_Atv_Prepo", 2), txt("Descricao", 255)},
         {"Cod_Ind_Tip_Atv_Prepo"}, {}},
        {"Tabela_Ind_Especial", {txt("Cod_Ind_Especial", 2), txt("Descricao", 255)}, {"Cod_Ind_Especial"}, {}},
    };
}

std::vector<Tabela> montarCeps() {
    return {
        {"TABELA_MUNICIPIOS_IBGE",
         {txt("UF", 2), txt("COD_UF", 2), txt("COD_MUNICIPIO", 5), txt("NOMEMUNICIPIO", 60),
          txt("NOMESEMACENTO", 60)},
         {"COD_UF", "COD_MUNICIPIO"},
         {{"IX_MUNICIPIOS_UF_NOME", {"UF", "NOMEMUNICIPIO"}}, {"IX_MUNICIPIOS_UF_SEMACENTO", {"UF", "NOMESEMACENTO"}}}},
        {"TABELA_CIDADE", {longo("CODIGO"), txt("NOME", 60), txt("UF", 2), txt("CEP", 9)}, {"CODIGO"}, {}},
        {"TABELA_RUAS",
         {txt("NOME", 80), txt("BAIRRO", 60), txt("CEP", 9), longo("CIDADE"), inteiro("COD_TP_LOG")},
         {}, {{"IX_RUAS_CEP", {"CEP"}}}},
        {"TABELA_TIPO_LOG", {inteiro("COD_TP_LOG"), txt("TIPO_LOGRADOURO", 30), txt("ABREVIATURA", 10)},
         {"COD_TP_LOG"}, {}},
    };
}

const Tabela* procurar(const std::vector<Tabela>& lista, const std::string& nome) {
    for (const auto& t : lista)
        if (IguaisSemCaixa(t.nome, nome)) return &t;
    return nullptr;
}

}  // namespace

const Coluna* Tabela::coluna(const std::string& n) const {
    for (const auto& c : colunas)
        if (IguaisSemCaixa(c.nome, n)) return &c;
    return nullptr;
}

const std::vector<Tabela>& tabelasNegocio() {
    static const std::vector<Tabela> t = montarNegocio();
    return t;
}
const std::vector<Tabela>& tabelasSped() {
    static const std::vector<Tabela> t = montarSped();
    return t;
}
const std::vector<Tabela>& tabelasCeps() {
    static const std::vector<Tabela> t = montarCeps();
    return t;
}

const Tabela* tabela(const std::string& nome) {
    if (auto* t = procurar(tabelasNegocio(), nome)) return t;
    if (auto* t = procurar(tabelasSped(), nome)) return t;
    return procurar(tabelasCeps(), nome);
}

std::string tipoSql(const Coluna& c, TipoBanco banco) {
    const bool pg = banco == TipoBanco::PostgreSQL;
    switch (c.tipo) {
    case Tipo::Contador: return pg ? "SERIAL" : "INTEGER";
    case Tipo::Texto: return fmt::format("VARCHAR({})", c.tamanho);
    case Tipo::Memo: return "TEXT";
    case Tipo::Inteiro:
    case Tipo::Longo:
    case Tipo::Booleano: return "INTEGER";
    case Tipo::Dinheiro: return pg ? "NUMERIC(19,4)" : "REAL";
    case Tipo::Decimal: return pg ? "NUMERIC(19,6)" : "REAL";
    case Tipo::Data: return pg ? "TIMESTAMP" : "TEXT";
    }
    return "TEXT";
}

std::string definicaoJet(const Coluna& c) {
    switch (c.tipo) {
    case Tipo::Contador: return c.nome + " COUNTER";
    case Tipo::Texto: return fmt::format("{} Text({})", c.nome, c.tamanho);
    case Tipo::Memo: return c.nome + " MEMO";
    case Tipo::Inteiro: return c.nome + " INTEGER";
    case Tipo::Longo: return c.nome + " LONG";
    case Tipo::Dinheiro: return c.nome + " CURRENCY";
    case Tipo::Decimal: return c.nome + " DOUBLE";
    case Tipo::Data: return c.nome + " DATE";
    case Tipo::Booleano: return c.nome + " YESNO";
    }
    return c.nome;
}

std::vector<std::string> definicoesJet(const Tabela& t) {
    std::vector<std::string> r;
    for (const auto& c : t.colunas) r.push_back(definicaoJet(c));
    return r;
}

std::string ddlCriarTabela(const Tabela& t, TipoBanco banco) {
    std::vector<std::string> partes;
    for (const auto& c : t.colunas) {
        std::string d = c.nome + " " + tipoSql(c, banco);
        // A counter is the key of its table; in SQLite an INTEGER PRIMARY KEY is the row id,
        // which numbers new rows by itself.
        if (c.tipo == Tipo::Contador) d += " PRIMARY KEY";
        else if (t.chave.size() == 1 && IguaisSemCaixa(t.chave[0], c.nome)) d += " NOT NULL PRIMARY KEY";
        partes.push_back(std::move(d));
    }
    if (t.chave.size() > 1) partes.push_back("PRIMARY KEY (" + Juntar(t.chave, ", ") + ")");
    return "CREATE TABLE " + t.nome + " (" + Juntar(partes, ", ") + ")";
}

std::vector<std::string> ddlIndices(const Tabela& t, TipoBanco) {
    std::vector<std::string> r;
    for (const auto& i : t.indices)
        r.push_back(fmt::format("CREATE {}INDEX {} ON {} ({})", i.unico ? "UNIQUE " : "", i.nome, t.nome,
                                Juntar(i.colunas, ", ")));
    return r;
}

bool CriarTabelas(Camada_BaseDados& db, const std::vector<Tabela>& tabelas, bool comIndices) {
    for (const auto& t : tabelas) {
        if (!db.COMANDO_Executar(ddlCriarTabela(t, db.TipoBancoDados))) return false;
        if (!comIndices) continue;
        for (const auto& sql : ddlIndices(t, db.TipoBancoDados))
            if (!db.COMANDO_Executar(sql)) return false;
    }
    return true;
}

bool CriarEsquemaNegocio(Camada_BaseDados& db, const OpcoesEsquema& opcoes) {
    std::vector<Tabela> tabelas;
    for (const auto& t : tabelasNegocio()) {
        if (t.criadaPelaManutencao) continue;
        Tabela copia = t;
        // The older database has no SPED column: the maintenance adds it.
        if (IguaisSemCaixa(t.nome, "TABELA_UNIDADE_NEGOCIO"))
            std::erase_if(copia.colunas, [](const Coluna& c) { return IguaisSemCaixa(c.nome, "SPED"); });
        tabelas.push_back(std::move(copia));
    }
    if (!CriarTabelas(db, tabelas, opcoes.comIndices)) return false;
    if (!opcoes.comTabelasSped) return true;
    return CriarEstruturaSped(db).ok;
}

bool CriarIndicesNegocio(Camada_BaseDados& db) {
    for (const auto& t : tabelasNegocio()) {
        if (t.criadaPelaManutencao) continue;
        for (const auto& sql : ddlIndices(t, db.TipoBancoDados))
            if (!db.COMANDO_Executar(sql)) return false;
    }
    return true;
}

}  // namespace zelta::esquema
