#pragma once
// The period options of the commands that run over a period (gerar, verificar), and the
// preparation of the run they need once the session is open: settings read,
// period computed, units loaded, standard filter built.
#include <CLI/CLI.hpp>

#include <string>

#include "efd/execucao.h"
#include "efd/geracao.h"

namespace zelta::cli {

struct OpcoesPeriodo {
    std::string periodo = "mes"; // mes | 1q | 2q | intervalo, as gerar takes them
    int mes = 0, ano = 0;        // 0: the month the generation screen would preselect
    std::string de, ate;         // "dd/mm/yyyy", for intervalo (given alone, they imply it)
};

void adicionarOpcoesPeriodo(CLI::App& sub, OpcoesPeriodo& o);

// The period kind the options ask for ("--de"/"--ate" alone imply an interval) and its month
// and year (unset: those the generation screen would preselect today; for an interval without
// "--mes", those of its start).
TipoPeriodo tipoDoPeriodo(const OpcoesPeriodo& o);
MesAno mesAnoDoPeriodo(const OpcoesPeriodo& o, const Data& hoje);

// The first code of an indicator list of Sped.db (the screen's first entry); empty when none.
std::string primeiroCodigo(const std::string& coluna, const std::string& tabela);

// The document kinds and value choices of "--opcoes" (V E C K N B R); false with the reason in
// erro for a letter it does not know.
bool lerOpcoesGeracao(const std::string& letras, OpcoesGeracao& o, std::string& erro);
// Whether any document kind is chosen (B and R alone choose none).
bool algumTipoDeDocumento(const OpcoesGeracao& o);
// The message of a run with no document kind.
inline constexpr const char* SEM_TIPO_DOCUMENTO =
    "É necessário ter alguma opção selecionada na configuração! Nenhum tipo de documento foi escolhido: "
    "informe --opcoes (V vendas, E entradas, C compras, K cupons, N modelo D1) ou marque-os na configuração do SPED.";

// Fills the program's run (execucao()) over the open session: the document kinds given (or,
// when letras is empty, those of the SPED settings), the period, the units marked for SPED and
// the standard filter. Answers false with the reason in *erro.
bool prepararExecucao(const OpcoesPeriodo& o, const std::string& letras, std::string* erro);

}  // namespace zelta::cli
