#pragma once
// What every step of the check run reads and writes: the business database, the run (period,
// units, options, message log, progress), the validation report, and the two reference
// databases. The steps are free functions over this context, called by Critica_esta_OK in
// its fixed order.
#include <map>
#include <memory>
#include <string>

#include "base/data.h"
#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/execucao.h"

namespace zelta {

class RelatorioValidacao;
struct ItensDoPeriodo;
struct PartesDoPeriodo;

struct ContextoCritica {
    Camada_BaseDados& db;
    ExecucaoSPED& run;
    RelatorioValidacao& relatorio;
    // Sped.db (reference lists) when it could be opened; the steps that need it skip otherwise.
    Camada_BaseDados* sped = nullptr;
    // Ceps.db (IBGE municipalities), opened by the step that repairs municipality codes.
    std::string caminhoCeps;

    // Progress line of a step: the time of day and the text, no line break.
    void inicioPasso(const std::string& texto);
    // "OK!" and a line break; inside the check run the run ends the line itself, with what
    // the step found (fimPeloRoteiro set, fimPendente tells it the step got this far).
    void fimPasso();
    bool fimPeloRoteiro = false;
    bool fimPendente = false;

    // Period literals: the start as a date, the end with 23:59:59.
    std::string dataInicial() const;
    std::string dataFinal() const;
    // " BETWEEN <start> AND <end 23:59:59> " ready to follow a column.
    std::string entreDatas() const;
    // The unit list as it goes inside IN (...): only its numeric codes, "NULL" when none.
    static std::string listaUnidades(const std::string& unidades);
    // Ordering by a column that may be null, nulls first in both engines (SQLite puts them
    // first, PostgreSQL last): "CASE ... END, column".
    static std::string nulosPrimeiro(const std::string& coluna);

    // A document of the period that names a party: not cancelled, confirmed, within the
    // period and, when business units are in use, of one of the units.
    std::string condicaoParteDoPeriodo(const std::string& unidades) const;
    // The period's sales items: coupons, notes and NF-e of the units, items not cancelled,
    // documents confirmed (comFlag) and within the period.
    std::string condicaoItensVendaDoPeriodo(const std::string& unidades, bool comFlag = true) const;

    // The period's items as the item-level steps see them (itens_periodo.h), read once for all
    // of them; read again when something was written in between.
    std::shared_ptr<ItensDoPeriodo> itensDoPeriodo = nullptr;
    // The clients and the suppliers of the period's documents as the party steps see them
    // (criticas_participantes.cpp), read once for the three steps of each kind.
    std::shared_ptr<PartesDoPeriodo> clientesDoPeriodo = nullptr;
    std::shared_ptr<PartesDoPeriodo> fornecedoresDoPeriodo = nullptr;

    // Statements of later steps started ahead on other connections, by their text.
    void lerAdiante(const std::string& sql);
    // A step's statement: its rows read ahead when nothing was written since they were started,
    // else read now on db (a failure gives null and is reported as CONSULTA_Carregar does).
    std::unique_ptr<RowSet> carregar(const std::string& sql);
    // Waits for every read ahead: a commit of the program's connection then waits for no reader.
    void esperarLeiturasAdiante();
    std::map<std::string, LeituraAdiante> leiturasAdiante = {};
};

// The error of a step: a database error with its number, anything else with number 0.
// Reported under the step's routine name; the step then answers failed.
void reportarErroPasso(const std::string& rotina);

}  // namespace zelta
