#include "sessao/sessao_programa.h"

namespace zelta {

namespace {
SessaoPrograma* corrente = nullptr;
}

SessaoPrograma* SessaoPrograma::atual() { return corrente; }

// Points every lower layer's accessor at the session's member (nullptr: their defaults). The
// UI port is kept apart: see uiAntes_.
void SessaoPrograma::instalar(SessaoPrograma* s) {
    corrente = s;
    definirValoresSessao(s ? &s->valores : nullptr);
    definirBanco(s ? &s->banco : nullptr);
    definirBancoSped(s ? &s->bancoSped : nullptr);
    definirPermissoes(s ? &s->permissoes : nullptr);
    definirConfiguracaoSessao(s ? &s->configuracao : nullptr);
}

SessaoPrograma::SessaoPrograma() : anterior_(corrente), uiAntes_(uiDefinida()) { instalar(this); }

SessaoPrograma::~SessaoPrograma() {
    // The configuration goes before the databases it was read from; nothing reaches this
    // session through the accessors once it has ended.
    configuracao = ConfiguracaoSessao{};
    if (corrente == this) {
        instalar(anterior_);
        if (interacao_) definirUi(uiAntes_);
    }
    permissoes.Esquecer();
    bancoSped.Fechar();
    banco.Fechar();
}

void SessaoPrograma::definirInteracao(Interacao* i) {
    interacao_ = i;
    if (corrente == this) definirUi(i ? i : uiAntes_);
}

SessaoPrograma::EmUso::EmUso(SessaoPrograma& s) : anterior_(corrente), uiAntes_(uiDefinida()) {
    if (&s == corrente) return;
    instalar(&s);
    if (s.interacao_) definirUi(s.interacao_);
}

SessaoPrograma::EmUso::~EmUso() {
    if (anterior_ == corrente) return;
    instalar(anterior_);
    definirUi(uiAntes_);
}

}  // namespace zelta
