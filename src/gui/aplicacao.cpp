#include "gui/aplicacao.h"

#include <exception>

#include "base/sessao.h"
#include "db/camada_basedados.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
constexpr const char* ROTINA = "Principal.Evento";
}

void RelatarExcecaoEvento() {
    try {
        throw;
    } catch (const FimDoPrograma&) {
        throw;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(0, e.what(), ROTINA);
    } catch (...) {
        Sub_MsgErr_GravaLog(0, "Erro desconhecido", ROTINA);
    }
}

bool AplicacaoZelta::notify(QObject* alvo, QEvent* evento) {
    try {
        return QApplication::notify(alvo, evento);
    } catch (...) {
        RelatarExcecaoEvento();
    }
    return false;
}

}  // namespace zelta
