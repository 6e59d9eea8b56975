#include "reports/apuracao_produto.h"

#include <algorithm>
#include <exception>

#include "base/formato.h"
#include "errors/tratamento_erro.h"
#include "reports/apuracao_cst.h"
#include "reports/consulta_parametros.h"
#include "reports/sql_relatorios.h"

namespace zelta {

namespace {

void periodo(ConsultaParametros& q, const std::string& coluna, const SelecaoApuracaoProduto& s) {
    q << " " << coluna << " BETWEEN ";
    q.valor(Data::de(s.inicio.ano, s.inicio.mes, s.inicio.dia));
    q << " AND ";
    q.valor(Data::de(s.fim.ano, s.fim.mes, s.fim.dia, 23, 59, 59));
}

void unidades(ConsultaParametros& q, const SelecaoApuracaoProduto& s) {
    if (s.unidades.empty()) return;
    q << " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (";
    q.lista(s.unidades);
    q << ")";
}

// The tax of the product's entry items (credit) or exit items (debit). CST 71 items give no
// credit and CST 07 items no debit.
void soma(Camada_BaseDados& db, ConsultaParametros& q, const SelecaoApuracaoProduto& s, const std::string& tributo,
          bool credito) {
    const std::string valor = "TABELA_NOTA2.VALOR_" + tributo;
    q << "(SELECT SUM(" << db.Con_IIf(db.Con_IsNull(valor), "0", valor) << ") FROM (TABELA_NOTA1 "
      << "INNER JOIN TABELA_NOTA2 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK) "
      << "LEFT JOIN TABELA_NOTAS ON TABELA_NOTA1.TIPO_NOTA = TABELA_NOTAS.CODIGO "
      << "WHERE TABELA_NOTA2.CODIGO = PROPRO.CODIGO AND";
    periodo(q, "TABELA_NOTA1.DIA", s);
    q << " AND TABELA_NOTA2.SITUACAO = " << db.Con_Boolean(false);
    unidades(q, s);
    const std::string direcao = sqlrel::Direcao(db, "TABELA_NOTA1", "TABELA_NOTAS");
    if (credito)
        q << " AND " << direcao << " = -1 AND TABELA_NOTA2.SITUACAO_TRIBUTARIA_" << tributo << " <> 71";
    else
        q << " AND TABELA_NOTA1.TIPO NOT IN (23,35,45,998,999) AND " << direcao
          << " = 0 AND TABELA_NOTA2.SITUACAO_TRIBUTARIA_" << tributo << " <> 7";
    q << ")";
}

std::optional<Currency> dinheiroOuNulo(const Valor& v) {
    if (v.nulo()) return std::nullopt;
    return v.dinheiro();
}

}  // namespace

bool Consultar_Apuracao_Produto(Camada_BaseDados& db, const SelecaoApuracaoProduto& s, ResultadoApuracaoProduto& r) {
    r = ResultadoApuracaoProduto{};
    r.inicio = s.inicio;
    r.fim = s.fim;
    try {
        ConsultaParametros q;
        q << "SELECT PROPRO.CODIGO, PROPRO.DESCRICAO, TABELA_CATEG.GRUPO, TABELA_CATEG.SUB_GRUPO, TABELA_CATEG.NOME, "
          << "PROPRO.SITUACAO_TRIBUTARIA_PIS_ENTRADA AS PIS_CST_ENT, ";
        soma(db, q, s, "PIS", true);
        q << " AS PIS_CREDITO, PROPRO.SITUACAO_TRIBUTARIA_PIS AS PIS_CST, ";
        soma(db, q, s, "PIS", false);
        q << " AS PIS_DEBITO, PROPRO.SITUACAO_TRIBUTARIA_COFINS_ENTRADA AS COFINS_CST_ENT, ";
        soma(db, q, s, "COFINS", true);
        q << " AS COFINS_CREDITO, PROPRO.SITUACAO_TRIBUTARIA_COFINS AS COFINS_CST, ";
        soma(db, q, s, "COFINS", false);
        q << " AS COFINS_DEBITO FROM ((TABELA_PRO PROPRO "
          << "LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.CODIGO = PROPRO.CODIGO) "
          << "LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK) "
          << "LEFT JOIN TABELA_CATEG ON TABELA_CATEG.CODIGO = PROPRO.CATEGORIA "
          << "WHERE TABELA_NOTA1.TIPO NOT IN (23,35,45,998,999) AND TABELA_NOTA2.SITUACAO = "
          << db.Con_Boolean(false) << " AND (";
        periodo(q, "TABELA_NOTA1.DIA", s);
        q << ")";
        if (!s.grupo.empty()) { q << " AND TABELA_CATEG.GRUPO = "; q.valor(s.grupo); }
        if (!s.subgrupo.empty()) { q << " AND TABELA_CATEG.SUB_GRUPO = "; q.valor(s.subgrupo); }
        if (s.categoria != 0) { q << " AND PROPRO.CATEGORIA = "; q.valor(static_cast<long long>(s.categoria)); }
        if (s.fornecedor == -2)
            q << " AND (PROPRO.FORNECEDOR IS NULL OR PROPRO.FORNECEDOR = 0)";
        else if (s.fornecedor != -1) {
            q << " AND PROPRO.FORNECEDOR = ";
            q.valor(static_cast<long long>(s.fornecedor));
        }
        if (!s.aplicacao.empty()) { q << " AND PROPRO.APLICACAO = "; q.valor(s.aplicacao); }
        unidades(q, s);
        q << " GROUP BY PROPRO.CODIGO, PROPRO.DESCRICAO, TABELA_CATEG.GRUPO, TABELA_CATEG.SUB_GRUPO, TABELA_CATEG.NOME, "
          << "PROPRO.SITUACAO_TRIBUTARIA_PIS_ENTRADA, PROPRO.SITUACAO_TRIBUTARIA_PIS, "
          << "PROPRO.SITUACAO_TRIBUTARIA_COFINS_ENTRADA, PROPRO.SITUACAO_TRIBUTARIA_COFINS";
        auto rs = q.carregar(db);
        for (long i = 0; i < rs->RecordCount(); ++i) {
            const auto& v = rs->linha(i);
            LinhaApuracaoProduto l;
            l.codigo = v[0].texto();
            l.descricao = v[1].texto();
            l.grupo = v[2].texto();
            l.subgrupo = v[3].texto();
            l.categoria = v[4].texto();
            l.pisCstEnt = v[5].texto();
            l.pisCredito = dinheiroOuNulo(v[6]);
            l.pisCst = v[7].texto();
            l.pisDebito = dinheiroOuNulo(v[8]);
            l.cofinsCstEnt = v[9].texto();
            l.cofinsCredito = dinheiroOuNulo(v[10]);
            l.cofinsCst = v[11].texto();
            l.cofinsDebito = dinheiroOuNulo(v[12]);
            r.linhas.push_back(std::move(l));
        }
        // Sorted here, byte by byte, so both engines give the same order whatever the
        // server's collation.
        std::stable_sort(r.linhas.begin(), r.linhas.end(), [](const auto& a, const auto& b) {
            return a.descricao != b.descricao ? a.descricao < b.descricao : a.codigo < b.codigo;
        });
        r.resumo = Resumir_Por_CST(r.linhas);
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "Co_PisCofins.Consulta");
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), "Co_PisCofins.Consulta");
    }
    r.linhas.clear();
    return false;
}

std::vector<ResumoCSTProduto> Resumir_Por_CST(const std::vector<LinhaApuracaoProduto>& linhas) {
    std::vector<ResumoCSTProduto> lista;
    auto v = [](const std::optional<Currency>& c) { return c.value_or(Currency()); };
    for (const LinhaApuracaoProduto& l : linhas) {
        bool achou = false;
        for (ResumoCSTProduto& e : lista) {
            const bool pis = e.pisCst == l.pisCst;
            const bool cofins = e.cofinsCst == l.cofinsCst;
            if (!pis && !cofins) continue;
            if (pis) {
                e.pisCredito += v(l.pisCredito);
                e.pisDebito += v(l.pisDebito);
            }
            if (cofins) {
                e.cofinsCredito += v(l.cofinsCredito);
                e.cofinsDebito += v(l.cofinsDebito);
            }
            achou = true;
            break;
        }
        if (!achou)
            lista.push_back({l.pisCst, l.pisCstEnt, v(l.pisCredito), v(l.pisDebito), l.cofinsCst, l.cofinsCstEnt,
                             v(l.cofinsCredito), v(l.cofinsDebito)});
    }
    return lista;
}

GradeRelatorio Montar_Grade_Produto(const ResultadoApuracaoProduto& r, const std::string& legendaUnidades) {
    GradeRelatorio g;
    g.titulo = "Apuração por Produto" + Texto_Periodo(r.inicio, r.fim);
    g.legenda = legendaUnidades.empty() ? "Todas as vendas" : legendaUnidades;
    const auto D = Alinhamento::Direita, E = Alinhamento::Esquerda, C = Alinhamento::Centro;
    g.colunas = {{"Código", 1300, E, "", true},        {"Descrição", 3600, E, "", true},
                 {"Grupo", 1500, E, "", true},         {"SubGrupo", 1500, E, "", true},
                 {"Categoria", 1500, E, "", true},     {"Crédito", 1400, D, "CURRENCY", true},
                 {"CST", 600, C, "", true},            {"Débito", 1400, D, "CURRENCY", true},
                 {"CST", 600, C, "", true},            {"Crédito", 1400, D, "CURRENCY", true},
                 {"CST", 600, C, "", true},            {"Débito", 1400, D, "CURRENCY", true},
                 {"CST", 600, C, "", true}};
    g.grupos = {{"Produto", 0, 5, C}, {"PIS", 5, 4, C}, {"COFINS", 9, 4, C}};
    auto dinheiro = [](const std::optional<Currency>& c) {
        return c ? CelulaGrade{Fmt_Moeda(*c), *c} : CelulaGrade{};
    };
    auto cst = [](const std::string& c) { return CelulaGrade{c.empty() ? "" : Fmt_CST(c), {}}; };
    for (const LinhaApuracaoProduto& x : r.linhas) {
        LinhaGrade l;
        l.celulas = {{x.codigo, {}},         {x.descricao, {}},       {x.grupo, {}},           {x.subgrupo, {}},
                     {x.categoria, {}},      dinheiro(x.pisCredito),  cst(x.pisCstEnt),        dinheiro(x.pisDebito),
                     cst(x.pisCst),          dinheiro(x.cofinsCredito), cst(x.cofinsCstEnt),   dinheiro(x.cofinsDebito),
                     cst(x.cofinsCst)};
        g.linhas.push_back(std::move(l));
    }
    g.resumo = Resumo_Produto(r.resumo);
    return g;
}

std::vector<LinhaResumo> Resumo_Produto(const std::vector<ResumoCSTProduto>& resumo) {
    std::vector<LinhaResumo> v;
    auto cst = [](const std::string& c) { return "CST: " + (c.empty() ? std::string() : Fmt_CST(c)) + "  "; };
    v.push_back({"PIS", "", true});
    for (const ResumoCSTProduto& e : resumo) {
        if (!e.pisCredito.zero()) v.push_back({cst(e.pisCstEnt), "Total Créditos: " + Fmt_Moeda(e.pisCredito), false, cor::AZUL});
        if (!e.pisDebito.zero()) v.push_back({cst(e.pisCst), "Total Débitos: " + Fmt_Moeda(e.pisDebito), false, cor::VERMELHO});
    }
    v.push_back({"COFINS", "", true});
    for (const ResumoCSTProduto& e : resumo) {
        if (!e.cofinsCredito.zero())
            v.push_back({cst(e.cofinsCstEnt), "Total Créditos: " + Fmt_Moeda(e.cofinsCredito), false, cor::AZUL});
        if (!e.cofinsDebito.zero())
            v.push_back({cst(e.cofinsCst), "Total Débitos: " + Fmt_Moeda(e.cofinsDebito), false, cor::VERMELHO});
    }
    return v;
}

}  // namespace zelta
