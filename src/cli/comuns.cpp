#include "cli/comandos.h"

#include "base/interacao.h"

namespace zelta::cli {

void adicionarOpcoesComuns(CLI::App& sub, OpcoesComuns& o) {
    sub.add_option("--base", o.base, "Diretório base: bancos de dados, LOGs e arquivos gerados (padrão: pasta atual)");
    sub.add_option("--banco", o.banco, "Banco de dados do ZELTA num servidor PostgreSQL (URI postgresql://...)");
    sub.add_flag("--sim", o.sim, "Responde Sim a todas as perguntas");
    sub.add_flag("--nao", o.nao, "Responde Não a todas as perguntas");
}

void prepararInteracao(const OpcoesComuns& o) {
    static InteracaoTerminal terminal;
    terminal = InteracaoTerminal(o.sim ? InteracaoTerminal::Modo::SempreSim
                                 : o.nao ? InteracaoTerminal::Modo::SempreNao
                                         : InteracaoTerminal::Modo::Perguntar);
    definirUi(&terminal);
}

}  // namespace zelta::cli
