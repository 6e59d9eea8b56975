#pragma once
// Workstation settings of the business system kept in "zelta.ini". This program reads the
// NF-e switch, the installation codes and the last user, and writes the last user at exit.
//
// Section "Instalacao" (read from the standard zelta.ini, ClassINI::GetIniFileName):
//   Codigo      installation code (customer-specific variants compare it)
//   Cliente     customer code
//   Estacao     workstation number; "99" when empty or missing
//   ListaPastaPerfil   installation codes, separated by "," or ";", whose workstation
//                      settings live in the folder Temp under the user's home folder
//                      (~/Temp/zelta.ini, created when missing) instead
//   ListaAvisoArquivo  installation codes that are told "Arquivo <path> não foi encontrado!"
//                      when their settings file is missing
// Both lists are empty unless the installation sets them.
#include <string>

namespace zelta {

class configINI {
public:
    // arquivo empty: the location rule above. Reads the settings at once.
    explicit configINI(const std::string& arquivo = {});

    // ["Operação"] "Usuario" = codigo formatted "0000000000".
    bool SalvarUltimoUsuario(long codigo);
    // The last user as the login screen reads it (GetLong, default -1, buffer 11).
    long UltimoUsuario() const;

    const std::string& arquivo() const { return arquivo_; }

    // ["NFe"] "Utilizada": the workstation issues NF-e unless the value is "NAO".
    bool NFE_Utilizada = false;
    std::string CodigoInstalacao;
    std::string CodigoCliente;
    std::string NumeroEstacao = "99";

    // Whether the installation code is among the codes of the ["Instalacao"] list named lista.
    bool instalacaoNaLista(const std::string& lista) const;

private:
    std::string arquivoPadrao_;   // where the installation section is read
    std::string arquivo_;         // where the workstation settings are read and written
};

// The running program's object (created on first use).
configINI& cfgINI();
// Drops it (the next cfgINI() reads the file again).
void liberarCfgINI();

}  // namespace zelta
