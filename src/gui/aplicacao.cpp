/*
 * Logs any exception that escapes an event handler under a routine name and lets event processing
 * carry on; only FimDoPrograma keeps propagating.
 */
#include "gui/aplicacao.h"

#include <exception>

#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "errors/tratamento_erro.h"

namespace zelta {

void RelatarExcecao(const char* rotina) {
    try {
        // Rethrows the exception currently being handled so that the catch clauses below can sort
        // it by type.
        throw;
    } catch (const FimDoPrograma&) {
        throw;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), rotina);
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(0, e.what(), rotina);
    } catch (...) {
        Sub_MsgErr_GravaLog(0, "Erro desconhecido", rotina);
    }
}

bool AplicacaoZelta::notify(QObject* alvo, QEvent* evento) {
    try {
        return QApplication::notify(alvo, evento);
    } catch (...) {
        RelatarExcecao("Principal.Evento");
    }
    return false;
}

}  // namespace zelta
