#pragma once
// One session of the program: what a person's work with it holds from start-up to shutdown,
// apart from the generation run (efd/execucao.h). The fronts (dravik-cli, the desktop) and the
// tests' fixtures create it and hand it to the entry points; while it lives it is also the
// current session, so the accessors of the lower layers (sessao(), banco(), bancoSped(),
// permissoes(), cfgINI(), cfgSPED(), cfgBASE(), ui()) answer its members.
//
// Sessions nest: the newest one alive is the current one, and the one before becomes current
// again when it ends. An entry point that receives a session makes it current while it works
// (SessaoPrograma::EmUso), so what it calls through the accessors sees the same objects.
#include "base/interacao.h"
#include "base/sessao.h"
#include "config/configuracao_sessao.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"

namespace zelta {

class SessaoPrograma {
public:
    SessaoPrograma();
    ~SessaoPrograma();
    SessaoPrograma(const SessaoPrograma&) = delete;
    SessaoPrograma& operator=(const SessaoPrograma&) = delete;

    // The current session; nullptr when none was created (the accessors then answer process
    // defaults, as a test of one piece uses them).
    static SessaoPrograma* atual();

    Sessao valores;                   // sessao(): titles, base directory, company, user
    Camada_BaseDados banco;           // banco(): the business database
    Camada_BaseDados bancoSped;       // bancoSped(): the program's Sped.db
    ClassPermissoes permissoes;       // permissoes(): over banco()
    ConfiguracaoSessao configuracao;  // cfgINI(), cfgSPED(), cfgBASE()

    // The UI port of the front (ui()); nullptr: the terminal's default.
    Interacao* interacao() const { return interacao_; }
    void definirInteracao(Interacao* i);

    // Makes a session current for a scope and puts the one before back at its end.
    class EmUso {
    public:
        explicit EmUso(SessaoPrograma& s);
        ~EmUso();
        EmUso(const EmUso&) = delete;
        EmUso& operator=(const EmUso&) = delete;

    private:
        SessaoPrograma* anterior_;
        Interacao* uiAntes_;
    };

private:
    static void instalar(SessaoPrograma* s);
    Interacao* interacao_ = nullptr;
    SessaoPrograma* anterior_ = nullptr;
    // The UI port in use before the session began, put back when it ends: a front may have
    // set one of its own, and a session with none leaves it as it is.
    Interacao* uiAntes_ = nullptr;
};

}  // namespace zelta
