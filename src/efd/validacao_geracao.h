#pragma once
// The generation run's own check of the file it has just written: the same validation as
// `dravik-cli validar`, its findings and summary in the run's message log, and a file the
// validator refuses kept for inspection under a name that says so.
#include <cstddef>
#include <string>

namespace zelta {

// The log shows the first findings; the command `dravik-cli validar` lists them all.
inline constexpr size_t ACHADOS_NO_LOG = 200;

struct ValidacaoArquivoGerado {
    bool aprovado = false;     // read, and no error (warnings allowed)
    std::string caminho;       // where the file is now
    std::string resumo;        // the validator's summary line
    size_t erros = 0, avisos = 0;
};

// "SPED PC - Novembro.2026.txt" -> "SPED PC - Novembro.2026 - COM ERROS.txt".
std::string Nome_Arquivo_Com_Erros(const std::string& caminho);

// Validates the closed file at caminhoEscrito (or takes the validation made while it was
// written, the run's validacaoDoArquivo for that path) and appends the findings and the summary to the
// run's message log. When the validator finds an error (or cannot read the file) the file is
// moved to the error name of caminhoFinal and that path is answered; otherwise nothing moves.
// The run puts the file in its place only when this answers aprovado.
ValidacaoArquivoGerado Validar_Arquivo_Gerado(const std::string& caminhoEscrito, const std::string& caminhoFinal);

}  // namespace zelta
