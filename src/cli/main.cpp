// dravik-cli: the command-line front of the program.
#include <CLI/CLI.hpp>

#include <iostream>

#include "base/interacao.h"
#include "base/sessao.h"

int main(int argc, char** argv) {
    using namespace zelta;
    CLI::App app{"dravik-cli — " + sessao().tituloPrograma};
    app.require_subcommand(1);
    std::string base = ".";
    app.add_option("--base", base, "Diretório base (bancos de dados, LOGs, arquivos gerados)");
    app.add_subcommand("versao", "Mostra a versão do programa")->callback([] {
        std::cout << sessao().tituloPrograma << " " << sessao().versao() << std::endl;
    });
    CLI11_PARSE(app, argc, argv);
    return 0;
}
