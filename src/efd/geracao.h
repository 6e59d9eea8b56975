#pragma once
// The generation run without its screen: the period rules, the participating business units,
// the standard document filter, the output file's name and folder, the block driver and the
// whole run that the generation screen and `dravik-cli gerar` both call.
#include <functional>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/data.h"
#include "efd/execucao.h"

namespace zelta {

class SessaoPrograma;

// ---------------------------------------------------------------- period

// "Janeiro" ... "Dezembro" (1-based); empty outside 1..12.
std::string Nome_Mes(int mes);

// Month and year preselected when the screen opens: on days 1 to 10 the previous month
// (January falls back to December of the previous year), otherwise the current one.
struct MesAno { int mes; int ano; };
MesAno Fun_Mes_Ano_Inicial(const Data& hoje);

struct Periodo {
    std::string inicio;   // "dd/mm/yyyy"
    std::string fim;
};
// The period of a kind. For Intervalo the two texts are taken as typed (trimmed); a text that
// is not a date, or an end before the start, answers nullopt with the screen's message in
// *erro. "Mês completo" of the current month ends yesterday (today on the 1st).
std::optional<Periodo> Fun_Calcula_Periodo(TipoPeriodo tipo, int mes, int ano, const std::string& dataIni,
                                           const std::string& dataFim, const Data& hoje,
                                           std::string* erro = nullptr);

// ---------------------------------------------------------------- output file

// The folder "SPED Pis-Cofins" under the base directory, with a trailing '/'.
std::string Pasta_Saida_SPED();
// "SPED <prefixo> - <mês>.<ano><sufixo>.txt", or for a free range "SPED <prefixo> - <início>
// - <fim>.txt"; the suffix follows the run's options (module mod_SPED).
std::string Fun_Nome_Arquivo(const std::string& prefixo, const std::string& mes, const std::string& ano);
// Deletes every file of the folder whose name starts with the same 19 characters as nome.
void Sub_Apagar_Arquivos_do_Mes(const std::string& nome, const std::string& pasta);
// The files Sub_Apagar_Arquivos_do_Mes would delete.
std::vector<std::string> Arquivos_do_Mes(const std::string& nome, const std::string& pasta);

// ---------------------------------------------------------------- units and filter

// Loads the run's unit list and unit table (units with SPED = -1, in CNPJ order); true when at
// least one unit takes part.
bool pPega_Unidade_Negocio();
// The standard document filter (a WHERE text over TABELA_NOTA1 joined with TABELA_NOTAS and,
// with coupons, TABELA_NOTA2) of the run's options and period; `unidade` empty = the run's
// units, else that unit alone. An error answers an empty text.
std::string Fun_Monta_Where_Padrao(const std::string& unidade = {});
// Coupons whose printer serial was stored cut to 15 characters get the full serial.
bool sAtualizaSerialDaruma_Nota1();

// ---------------------------------------------------------------- block driver

// Builds, counts and writes one record through the run's writer. A line its builder refused
// (reported, left out) does not stop the block; only a failed write answers false.
bool Gravar_Registro(std::string_view reg, ValoresCampo valores, const std::string& rotina);
// The same inside a writer's try block: a failed write throws std::runtime_error.
void Gravar_Registro_Ou_Falhar(std::string_view reg, ValoresCampo valores,
                               const std::string& rotina);
// The error report of a caught exception (a database error keeps its number).
void Sub_Reportar_Excecao(const std::exception& e, const std::string& rotina);
// The time "hh:mm:ss" that starts the progress lines of the log.
std::string Hora_Log();

// Writes the file: blocks 0, A, C, D, F, (I), M, (P), 1 and 9 in file order, letting pending
// events run before each and stopping after a block when Cancel was pressed or the screen
// closed. True when every block was written.
bool Fun_Blocos_Layout_EFD(const std::string& caminho);

// ---------------------------------------------------------------- the run

struct ParametrosGeracao {
    TipoPeriodo tipo = TipoPeriodo::MesCompleto;
    int mes = 0, ano = 0;
    std::string dataIni, dataFim;                  // Intervalo only, "dd/mm/yyyy"
    long contabilista = -1;                        // -1: none chosen
    std::string indNaturezaPJ;                     // empty: none chosen
    std::string indAtividade;
    std::optional<std::string> indSituacaoEspecial;  // "" = "Nenhuma"; nullopt = none chosen
    OpcoesGeracao opcoes;
    bool usaUN = false;
    bool retiraICMS_PISCOFINS = false;             // configBASE.RetiraICMS_PISCOFINS
    Data hoje;                                     // empty: today
    // Keep the accountant and indicators chosen as the next run's defaults (SPED settings).
    bool salvarEscolhas = true;
    // The caller ran the checks (and their repairs) just before: the file is written without
    // running them again.
    bool semVerificacao = false;
};

enum class ResultadoGeracao {
    Gerado,            // file written
    SemOpcao,          // no document kind chosen
    PeriodoInvalido,
    SemUnidades,
    AnoInvalido,
    SemNotas,
    SemIndicador,      // accountant or an indicator missing
    Bloqueado,         // the check run found problems (validation report opened)
    NaoConfirmado,     // the operator answered No to "Você deseja gerar o arquivo?"
    FalhaEscrita,      // the file or a side report could not be written or put in place
    ComErros,          // written, but our validator refuses it (kept aside under the error name)
    FalhaBanco,        // the database refused a step (mensagem names it); nothing of it stays
    EmAndamento,       // another job holds the base (mensagem says since when and who)
    Cancelado,
    JanelaFechada,
    Erro,
};

struct RetornoGeracao {
    ResultadoGeracao resultado = ResultadoGeracao::Erro;
    std::string caminho;    // the output file (when one was named)
    std::string mensagem;   // the message shown for a stop, when there was one
};

// The whole run of the generation screen's "Gerar" without the screen: options, period,
// units, documents and indicators checks, filter, check run, file name and the block driver,
// with the run's message log. Messages go through ui(). The file and its side reports are
// written under temporary names and replace the month's earlier files only when the run
// succeeds (Fun_Concluir_Arquivos); on any other outcome the earlier files stay as they were.
RetornoGeracao Gerar_Arquivo_EFD(const ParametrosGeracao& p);
// The same for the given session and run: both are the current ones while it works.
RetornoGeracao Gerar_Arquivo_EFD(SessaoPrograma& sessao, ExecucaoSPED& run, const ParametrosGeracao& p);

// The end of a run that wrote everything and whose file the validator accepted: a side report
// that failed stops it; otherwise the month's earlier files (anteriores) are removed and the
// temporaries put in place. False with the reason in *erro.
bool Fun_Concluir_Arquivos(ArquivosProvisorios& arquivos, const std::vector<std::string>& anteriores,
                           std::string* erro);

// The current run's hooks (ExecucaoSPED::ganchos).
GanchosGeracao& ganchosGeracao();
// Runs the check run through its hook (true when unset).
bool Fun_Executar_Critica();

}  // namespace zelta
