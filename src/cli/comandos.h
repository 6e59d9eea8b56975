#pragma once
// Subcommands of dravik-cli. Each file cmd_<name>.cpp registers one subcommand.
#include <CLI/CLI.hpp>

#include <string>

namespace zelta {
class Programa;
}

namespace zelta::cli {

// Options every subcommand that opens the databases takes.
struct OpcoesComuns {
    std::string base = ".";     // base directory
    std::string banco;          // server connection (PostgreSQL URI or conninfo)
    bool sim = false;           // answer Yes to every question
    bool nao = false;           // answer No to every question
};
void adicionarOpcoesComuns(CLI::App& sub, OpcoesComuns& o);
// Installs the terminal UI port with the answers the options ask for (in the current session).
void prepararInteracao(const OpcoesComuns& o);

void registrarDemo(CLI::App& app);
void registrarSobre(CLI::App& app);
// These three receive the program that main created and hand its session and run to the
// entry points they call.
void registrarGerar(CLI::App& app, Programa& programa);
void registrarVerificar(CLI::App& app, Programa& programa);
void registrarRecalcular(CLI::App& app, Programa& programa);
void registrarValidar(CLI::App& app);
void registrarRelatorio(CLI::App& app);

}  // namespace zelta::cli
