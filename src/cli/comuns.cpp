#include "cli/comandos.h"

#include <iostream>

#include "base/interacao.h"
#include "config/class_ini.h"
#include "sessao/sessao_programa.h"

namespace zelta::cli {

void adicionarOpcoesComuns(CLI::App& sub, OpcoesComuns& o) {
    sub.add_option("--base", o.base, "Diretório base: bancos de dados, LOGs e arquivos gerados (padrão: pasta atual)");
    sub.add_option("--banco", o.banco, "Banco de dados do ZELTA num servidor PostgreSQL (URI postgresql://...)");
    sub.add_flag("--sim", o.sim, "Responde Sim a todas as perguntas");
    sub.add_flag("--nao", o.nao, "Responde Não a todas as perguntas");
}

void prepararInteracao(const OpcoesComuns& o) {
    // Settings the person may think are in use: say once that the defaults hold instead.
    bool ausente = false;
    std::string erro;
    if (ClassINI::VerificarArquivo(&erro, &ausente) && ausente)
        std::cerr << "dravik-cli: o arquivo de configuração " << ClassINI::GetIniFileName()
                  << " não existe: valem as configurações padrão." << std::endl;
    static InteracaoTerminal terminal;
    terminal = InteracaoTerminal(o.sim ? InteracaoTerminal::Modo::SempreSim
                                 : o.nao ? InteracaoTerminal::Modo::SempreNao
                                         : InteracaoTerminal::Modo::Perguntar);
    if (SessaoPrograma* s = SessaoPrograma::atual())
        s->definirInteracao(&terminal);
    else
        definirUi(&terminal);
}

}  // namespace zelta::cli
