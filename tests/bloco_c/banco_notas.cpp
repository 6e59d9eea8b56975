#include "banco_notas.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/data.h"
#include "base/sessao.h"

namespace zelta::teste {

namespace {

// Tables in the types of each engine: amounts REAL and dates as ISO text in SQLite,
// NUMERIC(19,4) and TIMESTAMP in PostgreSQL.
std::vector<std::string> ddl(bool pg) {
    const std::string M = pg ? "NUMERIC(19,4)" : "REAL";
    const std::string D = pg ? "TIMESTAMP" : "TEXT";
    return {
        "CREATE TABLE TABELA_NOTA1 (LINK INTEGER PRIMARY KEY, TIPO INTEGER, TIPO_IMPRESSAO INTEGER, "
        "TIPO_NOTA INTEGER, NUMERO INTEGER, SERIE TEXT, DIA " + D + ", DATA_NF_COMPRA " + D + ", DATA_INCLUSAO " + D +
            ", UNIDADE_NEGOCIO INTEGER, CLIENTE INTEGER, FORNECEDOR INTEGER, FUNCIONARIO INTEGER, FORMAPGTO INTEGER, "
            "TRANSPORTADORA INTEGER, CFOP TEXT, CHAVENFE TEXT, PROTOCOLONFE TEXT, STATUSNFE INTEGER, ERRONFE TEXT, "
            "JUSTIFICATIVA TEXT, NUMERO_ECF TEXT, SITUACAO INTEGER, FLAG INTEGER, VALOR " + M + ", DESCONTO " + M +
            ", FRETE " + M + ", SEGURO " + M + ", DESPACESS " + M + ", FRETEDESTINATARIO INTEGER, BASE_ICM " + M +
            ", VALOR_ICM " + M + ", BASE_ICM_ST " + M + ", VALOR_ICM_ST " + M + ", VALOR_IPI " + M + ", BASE_PIS " + M +
            ", VALOR_PIS " + M + ", BASE_COFINS " + M + ", VALOR_COFINS " + M + ", VALOR_ISS " + M + ", IR " + M +
            ", DADOSADICIONAIS TEXT)",
        "CREATE TABLE TABELA_NOTA2 (LINK INTEGER, ITEM INTEGER, TIPO INTEGER, CODIGO TEXT, UNIDADENANOTA TEXT, "
        "QUANTIDADE " + M + ", VALOR " + M + ", DESCONTO " + M + ", RATEIO_FRETE " + M + ", RATEIO_DESPACESS " + M +
            ", CFOP TEXT, SITUACAO INTEGER, SITUACAO_TRIBUTARIA_ICM INTEGER, BASE_ICM " + M + ", ALIQUOTA_ICM " + M +
            ", VALOR_ICM " + M + ", BASE_ICM_ST " + M + ", ALIQUOTA_ICM_ST " + M + ", VALOR_ICM_ST " + M +
            ", SITUACAO_TRIBUTARIA_IPI INTEGER, BASE_IPI " + M + ", ALIQUOTA_IPI " + M + ", VALOR_IPI " + M +
            ", SITUACAO_TRIBUTARIA_PIS INTEGER, BASE_PIS " + M + ", ALIQUOTA_PIS " + M + ", VALOR_PIS " + M +
            ", SITUACAO_TRIBUTARIA_COFINS INTEGER, BASE_COFINS " + M + ", ALIQUOTA_COFINS " + M + ", VALOR_COFINS " + M +
            ", LISTA_SERVICO TEXT, PRIMARY KEY (LINK, ITEM))",
        "CREATE TABLE TABELA_NOTAS (CODIGO INTEGER PRIMARY KEY, DESCRICAO TEXT, NATUREZA TEXT, ENTRADA INTEGER, "
        "NOTA_TERCEIROS INTEGER)",
        "CREATE TABLE TABELA_PRO (CODIGO TEXT PRIMARY KEY, DESCRICAO TEXT, DESCRICAO_REDUZIDA TEXT, UNIDADE TEXT, "
        "NCM TEXT, TIPO_DO_PRODUTO INTEGER, SITUACAO INTEGER, SITUACAO_TRIBUTARIA_PIS INTEGER, ALIQUOTA_PIS " + M +
            ", SITUACAO_TRIBUTARIA_COFINS INTEGER, ALIQUOTA_COFINS " + M + ", SITUACAO_TRIBUTARIA_PIS_ENTRADA INTEGER, "
            "ALIQUOTA_PIS_ENTRADA " + M + ", SITUACAO_TRIBUTARIA_COFINS_ENTRADA INTEGER, ALIQUOTA_COFINS_ENTRADA " + M +
            ", CODIGO_NATUREZA_RECEITA_PIS_COFINS INTEGER, GRUPO_NATUREZA_RECEITA_PIS_COFINS INTEGER, LISTA_SERVICO TEXT)",
        "CREATE TABLE TABELA_CLI (CODIGO INTEGER PRIMARY KEY, NOME TEXT, RAZAO TEXT, CIC TEXT, CNPJ TEXT, IE TEXT, "
        "ENDERECO_LOGRADOURO TEXT, ENDERECO_NUMERO TEXT, ENDERECO_COMPLEMENTO TEXT, BAIRRO TEXT, "
        "CODIGO_CIDADE TEXT, UF TEXT, PAIS TEXT)",
        "CREATE TABLE TABELA_FOR (CODIGO INTEGER PRIMARY KEY, NOME TEXT, CIC TEXT, CNPJ TEXT, IE TEXT, "
        "ENDERECO_LOGRADOURO TEXT, ENDERECO_NUMERO TEXT, ENDERECO_COMPLEMENTO TEXT, BAIRRO TEXT, "
        "CODIGO_CIDADE TEXT, UF TEXT, PAIS TEXT)",
        "CREATE TABLE TABELA_UNIDADE_NEGOCIO (CODIGO INTEGER PRIMARY KEY, RAZAO_SOCIAL TEXT, DESCRICAO TEXT, "
        "CNPJ TEXT, IE TEXT, UF TEXT, CODIGO_CIDADE TEXT, SPED INTEGER)",
        "CREATE TABLE TABELA_SPED_CFOP_CONTA (CODIGO INTEGER PRIMARY KEY, CFOP TEXT, CODIGO_CONTA TEXT)",
        "CREATE TABLE TABELA_NOTA2_DI (LINK INTEGER, NUM_DI_DSI_DA TEXT)",
    };
}

}  // namespace

BancoNotas::BancoNotas(Motor motor) : base_(motor) {
    if (!base_.disponivel()) return;
    pasta = base_.pasta();
    definirDiretorioBase(pasta);
    definirUi(&ui);
    definirTratadorFim([](int codigo) { throw FimDoPrograma{codigo}; });
    if (!db.BASE_Definir(base_.local(), {}, true, true)) throw std::runtime_error("banco de teste");
    // A throw-away file: no waiting for the disk on every statement.
    if (!pg()) {
        db.COMANDO_Executar("PRAGMA synchronous = OFF", true);
        db.COMANDO_Executar("PRAGMA journal_mode = MEMORY", true);
    }
    for (const std::string& c : ddl(pg()))
        if (!db.COMANDO_Executar(c, true)) throw std::runtime_error(c);
    definirBanco(&db);
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "1"}, {"RAZAO_SOCIAL", txt("Zelta Matriz Ltda")},
                                       {"CNPJ", txt("11.222.333/0001-81")}, {"SPED", "-1"}});
    inserir("TABELA_UNIDADE_NEGOCIO", {{"CODIGO", "2"}, {"RAZAO_SOCIAL", "NULL"}, {"DESCRICAO", txt("Filial")},
                                       {"CNPJ", txt("11.222.333/0002-62")}, {"SPED", "-1"}});
}

BancoNotas::~BancoNotas() {
    if (!base_.disponivel()) return;
    definirBanco(nullptr);
    definirUi(nullptr);
    definirTratadorFim(nullptr);
    db.Fechar();
}

std::string BancoNotas::data(int ano, int mes, int dia) const { return db.Con_DataHora(Data::de(ano, mes, dia)); }

Campos BancoNotas::nota(long link) const {
    return {{"LINK", std::to_string(link)}, {"TIPO", "1"}, {"TIPO_IMPRESSAO", "4"}, {"TIPO_NOTA", "NULL"},
            {"NUMERO", std::to_string(link)}, {"SERIE", txt("1")}, {"DIA", data(2024, 3, 5)},
            {"DATA_INCLUSAO", data(2024, 3, 5)}, {"UNIDADE_NEGOCIO", "1"}, {"CLIENTE", "10"},
            {"FORNECEDOR", "NULL"}, {"CFOP", txt("5.102")},
            {"CHAVENFE", txt("43240311222333000181550010000000011000000010")}, {"STATUSNFE", "4"},
            {"SITUACAO", "0"}, {"FLAG", "-1"}, {"VALOR", "100"}, {"DESCONTO", "0"}, {"FRETE", "0"},
            {"SEGURO", "0"}, {"DESPACESS", "0"}, {"BASE_ICM", "0"}, {"VALOR_ICM", "0"}, {"BASE_PIS", "100"},
            {"VALOR_PIS", "1.65"}, {"BASE_COFINS", "100"}, {"VALOR_COFINS", "7.6"}};
}

Campos BancoNotas::item(long item, const std::string& codigo) const {
    return {{"ITEM", std::to_string(item)}, {"CODIGO", txt(codigo)}, {"QUANTIDADE", "1"}, {"VALOR", "100"},
            {"DESCONTO", "0"}, {"RATEIO_FRETE", "0"}, {"RATEIO_DESPACESS", "0"}, {"CFOP", txt("5.102")},
            {"SITUACAO", "0"}, {"SITUACAO_TRIBUTARIA_ICM", "0"}, {"BASE_ICM", "0"}, {"ALIQUOTA_ICM", "0"},
            {"VALOR_ICM", "0"}, {"SITUACAO_TRIBUTARIA_IPI", "53"}, {"SITUACAO_TRIBUTARIA_PIS", "1"},
            {"BASE_PIS", "100"}, {"ALIQUOTA_PIS", "1.65"}, {"VALOR_PIS", "1.65"},
            {"SITUACAO_TRIBUTARIA_COFINS", "1"}, {"BASE_COFINS", "100"}, {"ALIQUOTA_COFINS", "7.6"},
            {"VALOR_COFINS", "7.6"}};
}

Campos BancoNotas::produto(const std::string& codigo) const {
    return {{"CODIGO", txt(codigo)}, {"DESCRICAO", txt("Produto " + codigo)}, {"UNIDADE", txt("UN")},
            {"NCM", txt("12345678")}, {"TIPO_DO_PRODUTO", "0"}, {"SITUACAO", "-1"},
            {"SITUACAO_TRIBUTARIA_PIS", "1"}, {"ALIQUOTA_PIS", "1.65"}, {"SITUACAO_TRIBUTARIA_COFINS", "1"},
            {"ALIQUOTA_COFINS", "7.6"}};
}

Campos BancoNotas::cliente(long codigo) const {
    return {{"CODIGO", std::to_string(codigo)}, {"NOME", txt("Cliente " + std::to_string(codigo))},
            {"CNPJ", txt("04.252.011/0001-10")}, {"CIC", "NULL"}, {"UF", txt("RS")}};
}

Campos BancoNotas::fornecedor(long codigo) const {
    return {{"CODIGO", std::to_string(codigo)}, {"NOME", txt("Fornecedor " + std::to_string(codigo))},
            {"CNPJ", txt("33.000.167/0001-01")}, {"UF", txt("RJ")}};
}

void BancoNotas::inserir(const std::string& tabela, const Campos& campos) {
    std::string cols, vals;
    for (const auto& [c, v] : campos) {
        cols += (cols.empty() ? "" : ", ") + c;
        vals += (vals.empty() ? "" : ", ") + v;
    }
    std::string sql = "INSERT INTO " + tabela + " (" + cols + ") VALUES (" + vals + ")";
    if (!db.COMANDO_Executar(sql, true)) throw std::runtime_error(sql);
}

void BancoNotas::gravar(const DocumentoTeste& d) {
    inserir("TABELA_NOTA1", d.cab);
    for (Campos i : d.itens) {
        if (!i.count("LINK")) i["LINK"] = d.cab.at("LINK");
        if (!i.count("TIPO")) i["TIPO"] = d.cab.at("TIPO");
        inserir("TABELA_NOTA2", i);
    }
}

std::string BancoNotas::valor(const std::string& sql) {
    auto rs = db.CONSULTA_Carregar(sql, true);
    if (!rs || rs->vazio()) return "<nenhum>";
    return rs->linha(0)[0].nulo() ? "<nulo>" : rs->linha(0)[0].texto();
}

}  // namespace zelta::teste
