#include "efd/execucao.h"

#include "base/interacao.h"
#include "base/texto.h"
#include "config/config_ini_sped.h"
#include "efd/blocks/acumuladores.h"

namespace zelta {

namespace {
const char* const CRLF = "\r\n";

std::string horaAtual() { return Data::agora().formatar("hh:nn:ss"); }
}  // namespace

ExecucaoSPED::ExecucaoSPED() {
    // The writer's progress texts (block 9) go to the run's log.
    escritor.registrarMensagem = [this](const std::string& texto, bool quebra) { mensagem(texto, quebra); };
}

namespace {
ExecucaoSPED* execucaoAtual = nullptr;
}

ExecucaoSPED& execucao() {
    if (execucaoAtual) return *execucaoAtual;
    static ExecucaoSPED padrao;
    return padrao;
}

void definirExecucao(ExecucaoSPED* run) { execucaoAtual = run; }

ExecucaoEmUso::ExecucaoEmUso(ExecucaoSPED& run) : anterior_(execucaoAtual) { execucaoAtual = &run; }
ExecucaoEmUso::~ExecucaoEmUso() { execucaoAtual = anterior_; }

void ExecucaoSPED::mensagem(const std::string& texto, bool quebraLinha) {
    std::string acrescimo = texto;
    if (quebraLinha) acrescimo += CRLF;
    log += acrescimo;
    if (aoMudarLog) aoMudarLog(log, acrescimo);
}

// Both frame lines are the same width: the end line makes up for "Fim" being shorter than
// "Início" with two "=" before it and one more after.
void ExecucaoSPED::linhaInicio() {
    mensagem(" =====================" + std::string(" Início") + " - " + horaAtual() + " ====================");
}

void ExecucaoSPED::linhaFim() {
    mensagem(" =====================" + std::string("== Fim") + " - " + horaAtual() + " =====================");
}

void ExecucaoSPED::progressoMaximo(long maximo) {
    progressoMax = maximo < 0 ? 0 : maximo;
    if (aoProgresso) aoProgresso(0, progressoMax);
}

void ExecucaoSPED::progresso(long valor) {
    if (aoProgresso) aoProgresso(valor > progressoMax ? progressoMax : valor, progressoMax);
}

std::string ExecucaoSPED::contaDoCfop(const std::string& cfop) const {
    std::string procurado = Trim(cfop) + ",";
    for (const auto& e : cfopConta)
        if (e.size() >= procurado.size() && e.compare(0, procurado.size(), procurado) == 0)
            return e.substr(procurado.size());
    return {};
}

std::string ExecucaoSPED::caminhoSaida(const std::string& final) const {
    return provisorios ? provisorios->provisorio(final) : final;
}

void ExecucaoSPED::reiniciar() {
    ++numeroExecucao;
    log.clear();
    cancelar = false;
    janelaFechada = false;
    nfeDeixadaDeFora = false;
    falhaExecucao.clear();
    versaoLayout.clear();
    codIncTrib.clear();
    cfopConta.clear();
    contaVendas.clear();
    linha0111.clear();
    validacaoDoArquivo.reset();
    progressoMax = 0;
    escritor.reiniciar();
    Sub_Zera_Ajustes();
    Sub_Zera_Acumuladores();   // block C empties them again when it starts
    if (aoMudarLog) aoMudarLog(log, {});
}

}  // namespace zelta
