#include "banco_notas.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/data.h"
#include "base/sessao.h"
#include "db/esquema.h"

namespace zelta::teste {

namespace {

// The program's own description of the tables block C reads, in each engine's types.
const char* const TABELAS[] = {"TABELA_NOTA1", "TABELA_NOTA2", "TABELA_NOTAS", "TABELA_PRO", "TABELA_CLI",
                               "TABELA_FOR", "TABELA_UNIDADE_NEGOCIO", "TABELA_SPED_CFOP_CONTA",
                               "TABELA_NOTA2_DI"};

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
    std::vector<esquema::Tabela> tabelas;
    for (const char* t : TABELAS) tabelas.push_back(*esquema::tabela(t));
    if (!esquema::CriarTabelas(db, tabelas)) throw std::runtime_error("tabelas do banco de teste");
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
