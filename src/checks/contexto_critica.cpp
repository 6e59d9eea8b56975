/*
 * Implements the check run's shared context: progress lines, period and unit SQL fragments, the
 * step error report, and statement reads that try three sources in order. A read first uses the
 * period's shared rows, then any rows read ahead on other connections, then a fresh read on db.
 * lerAdiante starts one read per statement text; carregar takes that entry and erases it, so each
 * read ahead serves a single call. esperarLeiturasAdiante waits for every entry still held.
 */
#include "checks/contexto_critica.h"

#include <exception>

#include "base/data.h"
#include "base/texto.h"
#include "checks/filtro_periodo.h"
#include "checks/itens_periodo.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

void ContextoCritica::inicioPasso(const std::string& texto) {
    run.mensagem(Hora_Log() + texto, false);
}

void ContextoCritica::fimPasso() {
    // When the run writes the step's outcome itself, this only records that the step reached its
    // end.
    if (fimPeloRoteiro) {
        fimPendente = true;
        return;
    }
    run.mensagem("OK!", true);
}

void ContextoCritica::lerAdiante(const std::string& sql) {
    // The period's shared read already holds the rows, while nothing is written.
    if (linhasDoPeriodo(*this, sql)) return;
    // A second call with the same text keeps the read already started.
    if (!leiturasAdiante.count(sql)) leiturasAdiante.emplace(sql, LeituraAdiante(db, sql));
}

std::unique_ptr<RowSet> ContextoCritica::carregar(const std::string& sql) {
    if (auto lidas = linhasDoPeriodo(*this, sql)) {
        // The pending read ahead of this text is dropped, so a later call cannot take stale rows
        // from it.
        leiturasAdiante.erase(sql);
        return std::make_unique<RowSet>(*lidas);
    }
    auto it = leiturasAdiante.find(sql);
    if (it != leiturasAdiante.end()) {
        std::unique_ptr<RowSet> lido = it->second.tomar(db, sql);
        leiturasAdiante.erase(it);
        // A read ahead that gives null falls through to a fresh read on db.
        if (lido) return lido;
    }
    return db.CONSULTA_Carregar(sql, true);
}

void ContextoCritica::esperarLeiturasAdiante() {
    for (auto& [sql, leitura] : leiturasAdiante) leitura.esperar();
}

std::string ContextoCritica::dataInicial() const { return db.Con_DataHora(FiltroPeriodo{db, run, {}}.inicio()); }

std::string ContextoCritica::dataFinal() const {
    const Data f = FiltroPeriodo{db, run, {}}.fim();
    return db.Con_DataHora(Data::de(f.ano, f.mes, f.dia, 23, 59, 59), true);
}

std::string ContextoCritica::entreDatas() const { return " BETWEEN " + dataInicial() + " AND " + dataFinal(); }

std::string ContextoCritica::listaUnidades(const std::string& unidades) {
    std::string r;
    for (const std::string& u : Dividir(unidades, ',')) {
        std::string c = Trim(u);
        bool numero = !c.empty();
        // Keeps only digits with an optional leading minus: "1, -2, x, -" gives "1,-2"; with none,
        // "NULL" makes IN match no row.
        for (size_t i = 0; i < c.size() && numero; ++i)
            numero = (c[i] >= '0' && c[i] <= '9') || (i == 0 && c[i] == '-' && c.size() > 1);
        if (!numero) continue;
        if (!r.empty()) r += ",";
        r += c;
    }
    return r.empty() ? "NULL" : r;
}

std::string ContextoCritica::nulosPrimeiro(const std::string& coluna) {
    return " CASE WHEN " + coluna + " IS NULL THEN 0 ELSE 1 END, " + coluna;
}

std::string ContextoCritica::condicaoParteDoPeriodo(const std::string& unidades) const {
    std::string s = " TABELA_NOTA1.SITUACAO = " + db.Con_Boolean(false) + " AND TABELA_NOTA1.FLAG = " +
                    db.Con_Boolean(true) + " AND TABELA_NOTA1.DIA" + entreDatas();
    // Unlike condicaoItensVendaDoPeriodo, the unit filter is added only when the run uses units.
    if (run.usaUN) s += " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + listaUnidades(unidades) + ") ";
    return s;
}

std::string ContextoCritica::condicaoItensVendaDoPeriodo(const std::string& unidades, bool comFlag) const {
    std::string s = " TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4) AND TABELA_NOTA2.SITUACAO = " + db.Con_Boolean(false);
    if (comFlag) s += " AND TABELA_NOTA1.FLAG = " + db.Con_Boolean(true);
    s += " AND TABELA_NOTA1.DIA" + entreDatas() + " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" +
         listaUnidades(unidades) + ") ";
    return s;
}

void reportarErroPasso(const std::string& rotina) {
    try {
        // Must be called inside a catch handler, since the bare throw rethrows the exception being
        // handled.
        throw;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, rotina);
    } catch (...) {
        Sub_MsgErr_GravaLog(0, "erro desconhecido", rotina);
    }
}

}  // namespace zelta
