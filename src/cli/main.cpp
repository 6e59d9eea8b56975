// dravik-cli: the command-line front of the program.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/programa.h"
#include "base/sessao.h"
#include "cli/comandos.h"
#include "efd/arquivos_provisorios.h"

int main(int argc, char** argv) {
    using namespace zelta;
    // A run ended by a signal or an exit leaves no temporary behind.
    InstalarLimpezaProvisorios();
    // The session and the run of this command: the current ones while it works.
    Programa programa;
    CLI::App app{"dravik-cli — " + sessao().tituloPrograma + " " + sessao().versao()};
    app.require_subcommand(1);
    app.add_subcommand("versao", "Mostra a versão do programa")->callback([] {
        std::cout << sessao().tituloPrograma << " " << sessao().versao() << std::endl;
    });
    cli::registrarDemo(app);
    cli::registrarSobre(app);
    cli::registrarGerar(app, programa);
    cli::registrarVerificar(app, programa);
    cli::registrarRecalcular(app, programa);
    cli::registrarValidar(app);
    cli::registrarRelatorio(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const FimDoPrograma& f) {
        return f.codigo;
    }
    return 0;
}
