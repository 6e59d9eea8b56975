#pragma once
// The state of one generation run: its parameters (set at the start of each run and read by
// every block writer and check), the abort flags, the message log, the progress and the
// period accumulators. One run at a time per program: the program (app/programa.h) owns it
// and the entry points receive it; code below them reaches it through execucao().
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/data.h"
#include "config/config_ini_sped.h"
#include "efd/arquivos_provisorios.h"
#include "efd/blocks/acumuladores.h"
#include "efd/escritor_registros.h"
#include "efd/validacao_efd.h"

namespace zelta {

// One participating business unit, as the run loads it.
struct UnidadeNegocioRun {
    std::string Codigo;            // a null code counts as "1"
    std::string CNPJ;              // letters and digits only
    std::string Razao_social;
    std::string Descricao;
    std::string UF;
    std::string IE;                // digits only
    std::string Codigo_Cidade;     // digits only
    std::string InscricaoMunicipal;
    bool matriz = false;           // characters 9 to 12 of the stored CNPJ are "0001"
};

// Period kinds of the generation screen ("Mês completo", "1ª Quinzena", "2ª Quinzena",
// "Gerar por período").
enum class TipoPeriodo { MesCompleto, PrimeiraQuinzena, SegundaQuinzena, Intervalo };

// Steps of the run that belong to other modules, called through these hooks so that the run
// can be driven before (and without) them. Unset hooks do nothing.
struct GanchosGeracao {
    // The pre-generation check run (Critica_esta_OK): true when nothing blocks the file.
    // Unset: nothing blocks.
    std::function<bool()> criticaEstaOK;
    // Appends the closing line of the NF-e pendencies report. Unset: fNFE_Invalida with its
    // closing flag.
    std::function<void()> fecharRelatorioNFe;
    // Product PIS/COFINS check: true when it wrote products into "Produtos_com_Pendencias.txt".
    // Unset: Fun_Verifica_PIS_COFINS_C175.
    std::function<bool()> verificarProdutosC175;
    // Called with the file's path once it is written and closed, before it is validated.
    // Unset: nothing (tests use it to spoil a file).
    std::function<void(const std::string& caminho)> arquivoFechado;
};

struct ExecucaoSPED {
    ExecucaoSPED();
    ExecucaoSPED(const ExecucaoSPED&) = delete;
    ExecucaoSPED& operator=(const ExecucaoSPED&) = delete;

    // ---- parameters
    std::string dataInicial;          // "dd/mm/yyyy"
    std::string dataFinal;            // "dd/mm/yyyy"; queries add " 23:59:59"
    Data inicio, fim;                 // the same, parsed
    TipoPeriodo tipoPeriodo = TipoPeriodo::MesCompleto;
    int mes = 0, ano = 0;             // the month and year chosen (file name)
    std::string unidades;             // codes joined by "," in CNPJ order
    std::vector<UnidadeNegocioRun> tabelaUnidades;
    std::string indNaturezaPJ;
    std::string indAtividade;
    std::string indSituacaoEspecial;  // empty for "Nenhuma"
    long contabilista = -1;
    OpcoesGeracao opcoes;
    bool usaUN = false;               // configBASE.UsaUN: documents filtered by business unit
    bool retiraICMS_PISCOFINS = false;  // configBASE.RetiraICMS_PISCOFINS: ICMS out of entry bases
    std::string filtroPadrao;         // Fun_Monta_Where_Padrao("") computed before the checks
    std::string caminhoRelatorioValidacao;
    std::string caminhoArquivo;       // the output file
    // The output file with its record counters: every block writer builds, counts and writes
    // its lines here (execucao().escritor.Gravar("C100", {...}, "mod_Bloco_C.Fun_RegC100")).
    EscritorEFD escritor;

    // ---- values block 0 sets for the later blocks (emptied by reiniciar)
    std::string versaoLayout;         // COD_VER of 0000 ("002" ... "006")
    std::string codIncTrib;           // COD_INC_TRIB of 0110: "1", "2" or "3"; block M reads it
    // One entry per row of TABELA_SPED_CFOP_CONTA: the CFOP as stored ("5.102"), "," and the
    // account code; entry 0 is empty. Block C looks the accounts up here (contaDoCfop).
    std::vector<std::string> cfopConta;
    std::string contaVendas;          // account of the usual sales CFOPs; blocks C and M
    // 0111 (gross revenue by kind, for credits apportioned between the regimes): known only
    // once the documents are written, so block M leaves the line here and the finished file
    // takes it after its 0110. Empty when the file has none.
    std::string linha0111;
    // The validation of the finished file made while it was last rewritten (its path inside),
    // for the run's check of the file; empty when it was not made.
    std::optional<ResultadoValidacao> validacaoDoArquivo;
    // The account code of a CFOP as stored ("5.102"); empty when none is mapped.
    std::string contaDoCfop(const std::string& cfop) const;

    // ---- steps of other modules that the run calls (ganchosGeracao()); the fronts set them
    GanchosGeracao ganchos;

    // ---- working state of the blocks and checks (each reached through its own accessor)
    AcumuladoresApuracao acumuladores;   // acumuladores(): the assessment totals of the period
    TabelaCreditoRun tabelaCredito;      // the credit CFOP table as read for this run
    std::string produtosCSTSubstituidos; // ProdutosCSTSubstituidos()
    bool recalculoAutomatico = false;    // RecalculoAutomatico(): the check run asked for the recalculation
    // The check run runs for the file written right after it: its read of the period's items
    // gathers block 0's product lines on the way.
    bool verificacaoDaGeracao = false;

    // ---- files handed to the person: while a generation writes, its output file and side
    // reports go under temporary names (put in place on success); caminhoSaida answers the
    // path to write for a final one (the final itself outside a generation).
    ArquivosProvisorios* provisorios = nullptr;
    std::string caminhoSaida(const std::string& final) const;

    // Why the last job stopped without judging the data (another job holds the base, or the
    // database refused a step: the message names the step and the engine's error). Empty
    // when it ran to its end.
    std::string falhaExecucao;
    // The last value recalculation that completed: the database's mark just after it, its
    // period, units and document groups. The automatic recalculation is skipped when it
    // would find the data as that one left it (the check run right after the stand-alone
    // recalculation, or after another check run, in the same process).
    std::string ultimoRecalculo;

    // ---- flags
    // Set by the desktop's window thread while the run works in another: atomic.
    std::atomic<bool> cancelar{false};       // Cancel pressed
    std::atomic<bool> janelaFechada{false};  // the screen was closed during the run
    bool nfeDeixadaDeFora = false;    // block C left an NF-e out (pendencies report written)
    bool abortado() const { return cancelar || janelaFechada; }

    // ---- message log
    std::string log;
    // Appends a text (and CR LF when asked) and tells the front.
    void mensagem(const std::string& texto, bool quebraLinha = true);
    void linhaInicio();               // " ===================== Início - hh:mm:ss ===================="
    void linhaFim();
    std::function<void(const std::string& logInteiro, const std::string& acrescimo)> aoMudarLog;

    // ---- progress of the current loop
    void progressoMaximo(long maximo);
    void progresso(long valor);
    std::function<void(long valor, long maximo)> aoProgresso;
    long progressoMax = 0;

    // Counts the runs (reiniciar): what block 0 reads once for a run is not taken for another.
    long numeroExecucao = 0;

    // The start-of-run state (parameters stay): log and flags cleared, block-0 values, the
    // record counters and the adjustment lists of the period accumulators emptied.
    void reiniciar();
};

// The current program's run; with no program created, a process default.
ExecucaoSPED& execucao();
// Makes `run` the one execucao() answers; nullptr goes back to the process default.
void definirExecucao(ExecucaoSPED* run);

// Makes a run the current one for a scope (an entry point that received it) and puts the one
// before back at its end.
class ExecucaoEmUso {
public:
    explicit ExecucaoEmUso(ExecucaoSPED& run);
    ~ExecucaoEmUso();
    ExecucaoEmUso(const ExecucaoEmUso&) = delete;
    ExecucaoEmUso& operator=(const ExecucaoEmUso&) = delete;

private:
    ExecucaoSPED* anterior_;
};

}  // namespace zelta
