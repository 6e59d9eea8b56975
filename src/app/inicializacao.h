#pragma once
// Start-up and shutdown of a session, without any window: the steps that open the two
// databases, check their versions, maintain the schema and form the session values. The
// desktop's main window and dravik-cli both run them. Every failure shows its message and ends
// the program (encerrarPrograma), so a function that returns has succeeded.
//
// Settings of the business database (first found wins):
//   location: the --banco option, $ZELTA_BANCO, zelta.ini ["Banco"] "Conexao", else the SQLite
//             file Zelta.db in the base directory. A PostgreSQL URI ("postgresql://...") or
//             conninfo ("host=... dbname=...") selects the server; anything else is a file.
//   password: $ZELTA_BANCO_SENHA, else zelta.ini ["Banco"] "Senha" (server only; never logged).
// Download site of a new Sped.db: zelta.ini ["Download"] "Host" (empty: no download).
#include <string>

#include "db/camada_basedados.h"

namespace zelta {

class Programa;

struct OpcoesInicio {
    std::string banco;              // the --banco option
    std::string diretorioBase;      // empty: the current working directory
    bool criarSpedAusente = true;   // build Sped.db from the shipped data when it is missing
};

// Steps 5 (base directory, installation values) to 10, over the current session and run.
void pIniciarSessao(const OpcoesInicio& opcoes = {});
// The same over the given program's session and run (the fronts start this way).
void pIniciarSessao(Programa& programa, const OpcoesInicio& opcoes = {});

// ---- the steps, in order
void pDefinirDiretorioBase(const std::string& diretorio);   // empty: current directory
// zelta.ini that exists but cannot be read or is no settings file: message, log, the
// program ends. A missing one gives the defaults (the command line says so once).
void pVerificarConfiguracao();
void pCarregarValoresInstalacao();                          // codes and workstation (configINI)
void pAbrirBancoNegocio(const std::string& opcaoBanco);     // step 6
void pAbrirSpedDB();                                        // step 7
void pVerificarVersaoBase();                                // step 8
bool fVerifica_VersaoSpedDB();                              // step 9 (false: the caller ends)
void pManutencaoEsquema();                                  // step 10, schema
void pMontarNomeEmpresa();                                  // step 10, company identity and name

// Shutdown: saves the last user (when one logged in), closes Sped.db and releases the configuration; each step
// ignores its own failure. The front ends the program afterwards.
void pEncerrarSessao();

// Settings of the business database (see above).
std::string LocalBancoNegocio(const std::string& opcaoBanco = {});
std::string SenhaBancoNegocio();
bool EhConexaoServidor(const std::string& local);
// A connection text with any password taken out ("postgresql://u:pw@h/db" -> "postgresql://u@h/db",
// "password=pw" dropped from a conninfo).
std::string ConexaoSemSenha(const std::string& conexao);
std::string HostDownload();

// "Sobre o Programa".
struct DadosSobre {
    std::string titulo;
    std::string versao;
    std::string tipoBanco;          // "SQLite" or "PostgreSQL"
    std::string banco;              // file path, or the server connection without password
    long long tamanhoArquivo = -1;  // bytes of the SQLite file; -1 for the server
    std::string unidade;            // own business unit, "00"
    std::string estacao;            // workstation number
    std::string texto() const;      // one "label: value" line each
};
DadosSobre fDadosSobre();

}  // namespace zelta
