#pragma once
// The period options of the commands that run over a period (verificar, and gerar when it
// comes), and the preparation of the run they need once the session is open: settings read,
// period computed, units loaded, standard filter built.
#include <CLI/CLI.hpp>

#include <string>

namespace zelta::cli {

struct OpcoesPeriodo {
    std::string periodo = "mes"; // mes | 1q | 2q | intervalo, as gerar takes them
    int mes = 0, ano = 0;        // 0: the month the generation screen would preselect
    std::string de, ate;         // "dd/mm/yyyy", for intervalo (given alone, they imply it)
};

void adicionarOpcoesPeriodo(CLI::App& sub, OpcoesPeriodo& o);

// Fills the program's run (execucao()) over the open session: the document kinds of the SPED
// settings, the period, the units marked for SPED and the standard filter. Answers false with
// the reason in *erro.
bool prepararExecucao(const OpcoesPeriodo& o, std::string* erro);

}  // namespace zelta::cli
