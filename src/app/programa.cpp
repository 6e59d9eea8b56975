#include "app/programa.h"

namespace zelta {

namespace {
Programa* corrente = nullptr;
}

void Programa::instalar(Programa* p) {
    corrente = p;
    definirExecucao(p ? &p->execucao : nullptr);
    definirGanchosCritica(p ? &p->ganchosCritica : nullptr);
    definirFormaAutomaticaRecalculo(p ? &p->formaRecalculo : nullptr);
    definirFonteConfigReconstrucaoSessao(p ? &p->fonteConfigReconstrucao : nullptr);
    definirEscolhaCFOPSessao(p ? &p->escolhaCFOP : nullptr);
    definirMunicipiosSessao(p ? &p->municipios : nullptr);
}

Programa::Programa() : anterior_(corrente) { instalar(this); }

Programa::~Programa() {
    if (corrente == this) instalar(anterior_);
}

}  // namespace zelta
