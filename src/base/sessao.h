#pragma once
// Values that live for the whole run and that every part of the program reads.
#include <string>

namespace zelta {

struct Empresa {
    std::string nome, cnpj, ie, endereco, bairro, cidade, uf, cep, telefone;
};

struct Usuario {
    long codigo = 0;        // 0 = nobody logged in, -1 = master user
    std::string nome;
    int tema = 0;
};

struct Sessao {
    std::string tituloPrograma = "Zelta SPED - Pis/Cofins";
    std::string tituloAplicacao = "Zelta SPED Pis/Cofins";
    std::string nomeExecutavel = "Dravik";
    int versaoMaior = 11, versaoMenor = 1, versaoRevisao = 1;
    std::string versao() const;             // "11.01.001"
    // Base directory: where the databases, LOGs and the output folder live. Always ends in '/'.
    std::string diretorioBase;
    std::string codigoInstalacao;
    std::string codigoCliente;
    std::string numeroEstacao = "99";
    Empresa empresa;
    std::string nomeEmpresaExibicao;
    Usuario usuario;
    long permissaoLogin = 9999003;
    bool carregandoJanela = false;
    int temaEmUso = 0;                      // TemaEmUso(): the theme the desktop shows

    // Path under the base directory (no separator handling needed by callers).
    std::string caminho(const std::string& relativo) const { return diretorioBase + relativo; }
};

// The values of the current session (SessaoPrograma::valores in sessao/sessao_programa.h); with
// no session created, a process default.
Sessao& sessao();
// Makes `valores` the values sessao() answers; nullptr goes back to the process default.
void definirValoresSessao(Sessao* valores);
// Sets the base directory (adds the trailing '/').
void definirDiretorioBase(const std::string& dir);

}  // namespace zelta

namespace zelta {
// Ends the program after a fatal condition (a database that cannot be opened, a lost
// server connection). The fronts may install their own handler; tests install one that
// throws FimDoPrograma so the condition can be checked.
struct FimDoPrograma { int codigo; };
using TratadorFim = void (*)(int codigo);
[[noreturn]] void encerrarPrograma(int codigo = 1);
void definirTratadorFim(TratadorFim t);   // nullptr restores std::exit
}  // namespace zelta
