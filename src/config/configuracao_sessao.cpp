#include "config/configuracao_sessao.h"

namespace zelta {

namespace {
ConfiguracaoSessao* atual = nullptr;
}

void definirConfiguracaoSessao(ConfiguracaoSessao* c) { atual = c; }

ConfiguracaoSessao& configuracaoSessao() {
    if (atual) return *atual;
    static ConfiguracaoSessao padrao;
    return padrao;
}

}  // namespace zelta
