#pragma once
// The pre-generation check run (Critica_esta_OK): about forty checks and repairs over the
// period in a fixed order, gated by the generation options, every problem written as a
// section of the validation report. Each step runs in one transaction: its repairs stay when
// it ends, and a statement the database refuses undoes the step and stops the run (the run's
// falhaExecucao names the step and the error). Any counting check that fails blocks the file.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks/contexto_critica.h"

namespace zelta {

class Camada_BaseDados;
class SessaoPrograma;
struct ExecucaoSPED;

// Runs the whole check run over the given database and run. Answers true when the file may
// be written; false when a counting check failed, on Cancel, when the window was closed, or
// when it could not judge the data: another job holds the base, the database refused a step,
// the report could not be written whole, or an error of its own (reported as
// "frm_Ope_Gerar_Arquivo.Critica_esta_OK"); run.falhaExecucao then says which.
bool Critica_esta_OK(Camada_BaseDados& db, ExecucaoSPED& run);
// The same over the session's business database and the given run, both current while it
// works.
bool Critica_esta_OK(SessaoPrograma& sessao, ExecucaoSPED& run);
// The same over the program's business database and the current run.
bool Critica_esta_OK();

// Makes the generation run call this check run (its hook in efd/geracao.h). Called once by
// each front at start-up.
void Registrar_Critica_Na_Geracao();

// The recalculation step: logs its two progress lines and runs the value recalculation of the
// period in its automatic form. True unless it meets an error.
bool Fun_Verifica_Notas(ContextoCritica& c);

// Hooks of the check run for its fronts and its tests.
struct GanchosCritica {
    // The generation screen enables its controls again when the run is cancelled.
    std::function<void()> reabilitarControles;
    // Tests: answers a step's result in place of running it (nullopt runs it). The name is
    // the routine's, with the table or column for the steps that take one, e.g.
    // "Fun_Verifica_IBGE(TABELA_CLI)".
    std::function<std::optional<bool>(const std::string& passo)> simularPasso;
    // Progress of the run: called as each step starts, with its number (1-based) and the
    // number of steps the options call for (the recalculation and rate steps counted as if
    // the configuration passed).
    std::function<void(int passo, int total)> aoPasso;
    // The steps the last check run started, in order (same names).
    std::vector<std::string> passosExecutados;
    // The counting steps of the last check run that failed: the routine's name, its progress
    // line as the log shows it and the number of item lines it wrote into the report.
    struct PassoFalho {
        std::string nome;
        std::string linha;
        int achados = 0;
    };
    std::vector<PassoFalho> passosFalhos;
};

// The end of a step's progress line: "OK!" when it passed and found nothing, otherwise the
// count of what it found and "PENDENTE" (or "AVISO" for a step that informs without blocking).
std::string Texto_Fim_Passo(bool passou, int achados);
// The current program's hooks (Programa::ganchosCritica); nullptr in the setter goes back
// to a process default.
GanchosCritica& ganchosCritica();
void definirGanchosCritica(GanchosCritica* g);

}  // namespace zelta
