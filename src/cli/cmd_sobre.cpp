#include <iostream>

#include "app/inicializacao.h"
#include "cli/comandos.h"

namespace zelta::cli {

void registrarSobre(CLI::App& app) {
    static OpcoesComuns opcoes;
    auto* o = &opcoes;
    auto* sub = app.add_subcommand("sobre", "Abre os bancos, faz as verificações de início e mostra \"Sobre o Programa\"");
    adicionarOpcoesComuns(*sub, *o);
    sub->callback([o] {
        prepararInteracao(*o);
        OpcoesInicio ini;
        ini.banco = o->banco;
        ini.diretorioBase = o->base;
        pIniciarSessao(ini);
        std::cout << fDadosSobre().texto();
        pEncerrarSessao();
    });
}

}  // namespace zelta::cli
