#pragma once
// The check-run fixture (a business database on each engine, a run over November 2026 for
// unit 1, an open validation report) with builders for coupons, purchases and Redução Z
// closings, and readers of single values.
#include <string>

#include "base/formato.h"
#include "base/texto.h"
#include "checks_run/fixture_critica.h"

namespace zelta::teste {

class DocsTeste : public CriticaTeste {
protected:
    // A confirmed sales coupon of unit 1 on the given day of November 2026.
    void cupom(long link, int diaMes, const Colunas& extra = {}) {
        nota(link, com({{"TIPO_IMPRESSAO", "2"}, {"SITUACAOECF", "0"}, {"DIA", dia(diaMes)}, {"CFOP", "'5.102'"}},
                       extra));
    }
    // A purchase (type 5) of supplier 1.
    void compra(long link, const Colunas& extra = {}) {
        nota(link, com({{"TIPO", "5"}, {"TIPO_IMPRESSAO", "NULL"}, {"FORNECEDOR", "1"}, {"CFOP", "'1.102'"}}, extra));
    }
    void fornecedor(long codigo, const std::string& cnpj, const std::string& nome = "FORNECEDOR") {
        inserir("TABELA_FOR", {{"CODIGO", std::to_string(codigo)}, {"CNPJ", texto(cnpj)}, {"NOME", texto(nome)}});
    }

    // First column of the first row: texts as they are, numbers in "0,00" form, "NULL"; or
    // as a whole number (-999 for null).
    std::string valor(const std::string& sql) {
        auto rs = db.CONSULTA_Carregar(sql, true);
        if (!rs || rs->vazio()) return "sem linha";
        const Valor& v = rs->linha(0)[0];
        if (v.nulo()) return "NULL";
        return v.ehTexto() ? v.texto() : Fmt_Decimal(v.dinheiro(), 2);
    }
    long long numero(const std::string& sql) {
        auto rs = db.CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio() && !rs->linha(0)[0].nulo() ? rs->linha(0)[0].inteiro() : -999;
    }
    std::string item(long link, int n, const std::string& coluna) {
        return valor("SELECT " + coluna + " FROM TABELA_NOTA2 WHERE LINK = " + std::to_string(link) +
                     " AND ITEM = " + std::to_string(n));
    }
    using CriticaTeste::item;
};

}  // namespace zelta::teste
