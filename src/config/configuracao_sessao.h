#pragma once
// The three configuration objects of one session (SessaoPrograma::configuracao in
// sessao/sessao_programa.h). Each is built at its first use, so a session made before its
// zelta.ini or its database is known reads them once they are: cfgINI(), cfgSPED() and
// cfgBASE() answer the current session's, and liberarCfg*() drop it to be read again.
#include <memory>

#include "config/config_base.h"
#include "config/config_ini.h"
#include "config/config_ini_sped.h"

namespace zelta {

struct ConfiguracaoSessao {
    std::unique_ptr<configINI> ini;         // workstation and installation settings (zelta.ini)
    std::unique_ptr<configINIsped> sped;    // the SPED settings of zelta.ini
    std::unique_ptr<configBASE> base;       // the business system's configuration row
};

// Makes `c` the configuration the accessors answer; nullptr goes back to a process default
// (code that runs with no session, such as a test of one piece).
void definirConfiguracaoSessao(ConfiguracaoSessao* c);
ConfiguracaoSessao& configuracaoSessao();

}  // namespace zelta
