#include "base/sessao.h"

#include <cstdio>
#include <cstdlib>

namespace zelta {

std::string Sessao::versao() const {
    char b[32];
    std::snprintf(b, sizeof b, "%d.%02d.%03d", versaoMaior, versaoMenor, versaoRevisao);
    return b;
}

Sessao& sessao() {
    static Sessao s;
    return s;
}

void definirDiretorioBase(const std::string& dir) {
    std::string d = dir.empty() ? "./" : dir;
    if (d.back() != '/') d += '/';
    sessao().diretorioBase = d;
}

namespace {
TratadorFim tratador = nullptr;
}

void definirTratadorFim(TratadorFim t) { tratador = t; }

void encerrarPrograma(int codigo) {
    if (tratador) tratador(codigo);
    // A handler that returns (or none) ends the process.
    std::exit(codigo);
}

}  // namespace zelta
