#include "base/sessao.h"

#include <cstdio>
#include <cstdlib>

namespace zelta {

std::string Sessao::versao() const {
    char b[32];
    std::snprintf(b, sizeof b, "%d.%02d.%03d", versaoMaior, versaoMenor, versaoRevisao);
    return b;
}

namespace {
Sessao* valoresAtuais = nullptr;
}

Sessao& sessao() {
    if (valoresAtuais) return *valoresAtuais;
    static Sessao padrao;
    return padrao;
}

void definirValoresSessao(Sessao* valores) { valoresAtuais = valores; }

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
