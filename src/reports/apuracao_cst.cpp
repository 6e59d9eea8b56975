#include "reports/apuracao_cst.h"

#include <exception>

#include "base/formato.h"
#include "checks/recalculo_itens.h"
#include "efd/execucao.h"
#include "errors/tratamento_erro.h"
#include "reports/consulta_parametros.h"
#include "reports/sql_relatorios.h"

namespace zelta {

void TotaisApuracao::somar(const LinhaApuracaoCST& l) {
    basePis = (basePis + l.basePis).arredondar(2);
    valorPis = (valorPis + l.valorPis).arredondar(2);
    baseCofins = (baseCofins + l.baseCofins).arredondar(2);
    valorCofins = (valorCofins + l.valorCofins).arredondar(2);
}

std::string Texto_Periodo(const Data& inicio, const Data& fim) {
    return " de " + inicio.ddmmyyyy_barras() + " até " + fim.ddmmyyyy_barras();
}

std::string Fmt_CST(const std::string& cst) {
    long long n = 0;
    for (char c : cst) {
        if (c < '0' || c > '9') return cst;
        n = n * 10 + (c - '0');
    }
    return Fmt_Zeros(n, 2);
}

bool Consultar_Apuracao_CST(Camada_BaseDados& db, const SelecaoApuracaoCST& s, ResultadoApuracaoCST& r) {
    r = ResultadoApuracaoCST{};
    r.inicio = Data::de(s.ano, s.mes, 1);
    r.fim = r.inicio.somarMeses(1).somarDias(-1);

    // Purchases keyed with the supplier's outgoing CFOP would otherwise be read as sales
    // elsewhere; the repair treats every period, as it always did before this report.
    {
        ExecucaoSPED semPeriodo;
        Fun_Atualiza_CFOPs_Entradas(db, semPeriodo, false);
    }

    try {
        const std::string direcao = sqlrel::Direcao(db, "TABELA_NOTA1", "TABELA_NOTAS");
        ConsultaParametros q;
        q << "SELECT " << direcao << " AS ENTRADA, TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS AS CST, "
          << "SUM(TABELA_NOTA2.BASE_PIS) AS BASE_PIS, SUM(TABELA_NOTA2.VALOR_PIS) AS VALOR_PIS, "
          << "SUM(TABELA_NOTA2.BASE_COFINS) AS BASE_COFINS, SUM(TABELA_NOTA2.VALOR_COFINS) AS VALOR_COFINS "
          << "FROM (TABELA_NOTA2 LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK) "
          << "LEFT JOIN TABELA_NOTAS ON TABELA_NOTA1.TIPO_NOTA = TABELA_NOTAS.CODIGO "
          << "WHERE TABELA_NOTA2.TIPO NOT IN (23,35,45,998,999) AND TABELA_NOTA2.SITUACAO = " << db.Con_Boolean(false)
          << " AND TABELA_NOTA2.DIA BETWEEN ";
        q.valor(r.inicio);
        q << " AND ";
        q.valor(Data::de(r.fim.ano, r.fim.mes, r.fim.dia, 23, 59, 59));
        if (!s.unidades.empty()) {
            q << " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (";
            q.lista(s.unidades);
            q << ")";
        }
        // Entries (-1) before exits (0); a missing CST sorts first on both engines.
        q << " GROUP BY " << direcao << ", TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS"
          << " ORDER BY 1, " << db.Con_IIf(db.Con_IsNull("TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS"), "-1",
                                            "TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS");
        auto rs = q.carregar(db);
        for (long i = 0; i < rs->RecordCount(); ++i) {
            const auto& v = rs->linha(i);
            LinhaApuracaoCST l;
            l.entrada = v[0].inteiro() != 0;
            l.cst = v[1].texto();
            l.basePis = v[2].dinheiro();
            l.valorPis = v[3].dinheiro();
            l.baseCofins = v[4].dinheiro();
            l.valorCofins = v[5].dinheiro();
            if (l.temBase()) (l.entrada ? r.entradas : r.saidas).somar(l);
            r.linhas.push_back(std::move(l));
        }
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "Co_PisCofins.Sub_Consulta");
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), "Co_PisCofins.Sub_Consulta");
    }
    r.linhas.clear();
    return false;
}

GradeRelatorio Montar_Grade_CST(const ResultadoApuracaoCST& r, const std::string& legendaUnidades) {
    GradeRelatorio g;
    g.titulo = "Apuração por CST" + Texto_Periodo(r.inicio, r.fim);
    g.legenda = legendaUnidades.empty() ? "Todas as operações" : legendaUnidades;
    g.colunas = {{"CST", 1200, Alinhamento::Centro, "", true},
                 {"Base PIS", 2100, Alinhamento::Direita, "STANDARD", true},
                 {"Valor PIS", 2100, Alinhamento::Direita, "STANDARD", true},
                 {"Base COFINS", 2100, Alinhamento::Direita, "STANDARD", true},
                 {"Valor COFINS", 2100, Alinhamento::Direita, "STANDARD", true},
                 {"ENTRADA", 0, Alinhamento::Esquerda, "", false}};
    bool tituloEntradas = false, tituloSaidas = false;
    auto titulo = [&](const char* texto, unsigned corTexto) {
        LinhaGrade l;
        l.celulas.assign(g.colunas.size(), {});
        l.celulas[0].texto = texto;
        l.negrito = true;
        l.corTexto = corTexto;
        l.corFundo = cor::AMARELO_CLARO;
        l.titulo = true;
        g.linhas.push_back(std::move(l));
    };
    for (const LinhaApuracaoCST& x : r.linhas) {
        if (x.entrada && !tituloEntradas) {
            titulo("Entradas", cor::VERMELHO);
            tituloEntradas = true;
        }
        if (!x.entrada && !tituloSaidas) {
            titulo("Saídas", cor::AZUL);
            tituloSaidas = true;
        }
        if (!x.temBase()) continue;
        LinhaGrade l;
        auto dinheiro = [](Currency v) { return CelulaGrade{Fmt_Milhar(v, 2), v}; };
        l.celulas = {{Fmt_CST(x.cst), {}}, dinheiro(x.basePis), dinheiro(x.valorPis), dinheiro(x.baseCofins),
                     dinheiro(x.valorCofins), {x.entrada ? "-1" : "0", {}}};
        l.corTexto = x.entrada ? cor::VERMELHO : cor::PRETO;
        g.linhas.push_back(std::move(l));
    }
    g.resumo = Resumo_CST(r);
    return g;
}

std::vector<LinhaResumo> Resumo_CST(const ResultadoApuracaoCST& r) {
    std::vector<LinhaResumo> v;
    auto lado = [&](const char* nome, unsigned c, const TotaisApuracao& t) {
        v.push_back({nome, "", true, c});
        v.push_back({"Base Pis: ", Fmt_Moeda(t.basePis)});
        v.push_back({"Valor Pis: ", Fmt_Moeda(t.valorPis)});
        v.push_back({"Base Cofins: ", Fmt_Moeda(t.baseCofins)});
        v.push_back({"Valor Cofins: ", Fmt_Moeda(t.valorCofins)});
    };
    lado("Entradas", cor::VERMELHO, r.entradas);
    lado("Saídas", cor::AZUL, r.saidas);
    return v;
}

}  // namespace zelta
