#pragma once
// What the login screen and the permission editor need of the business database, without
// any window: the employees who may be offered, a user's visual theme, the command-line
// login, the master password and the all-or-nothing save of the access permission.
#include <optional>
#include <string>
#include <vector>

#include "base/data.h"

namespace zelta {

class Camada_BaseDados;

constexpr long PERMISSAO_ACESSO_PROGRAMA = 9999003;

struct FuncionarioAcesso {
    long codigo = 0;
    std::string nome;
};

// Managers and administrative staff of TABELA_FUN (code and name). ordenarPorNome: the
// permission editor's order; otherwise by code. Empty on a failure (reported).
std::vector<FuncionarioAcesso> ListarFuncionariosAcesso(bool ordenarPorNome = false);

// TemaZelta of the employee's row; 0 when empty, missing or unreadable.
int TemaDoFuncionario(long codigo);

// "LOGIN:USUARIO=<code>;SENHA=<password>" anywhere in the command line: the code and the
// trimmed password; nullopt when "LOGIN:" is absent.
struct LoginLinhaComando {
    long codigo = 0;
    std::string senha;
};
std::optional<LoginLinhaComando> LerLoginLinhaComando(const std::string& linha);
// "BIOMETRIA" in the command line, ignoring case.
bool PedeBiometria(const std::string& linha);

// ---- fingerprint reader
// The desktop asks for a reader here; this build has no reader driver, so none is present
// and the password login is the only way.
class LeitorBiometrico {
public:
    virtual ~LeitorBiometrico() = default;
    virtual bool iniciar() = 0;          // true when the device answers
    // Captures and identifies one finger: the employee code, or 0 when not identified.
    virtual long identificar() = 0;
};
LeitorBiometrico* leitorBiometrico();
void definirLeitorBiometrico(LeitorBiometrico* leitor);
inline const char* MSG_SEM_LEITOR_BIOMETRICO = "Nenhum leitor biométrico foi encontrado.";

// ---- master password of the permission editor
// Accepted when the typed text, not blank, scrambled and upper-cased, equals the upper-cased
// password of the configuration row ("Não encontrado o registro de configuração." when the
// table has no row). A password derived from the date is accepted only when the
// installation turns it on (zelta.ini ["Instalacao"] "SenhaMestreData" = True); it is off by
// default because it would be a password everyone who knows the rule could compute.
bool SenhaMestreConfere(const std::string& digitada);
bool SenhaMestreDataLigada();
std::string SenhaMestreDoDia(const Data& dia);

// ---- the permission editor's save
struct MarcaPermissao {
    long funcionario = 0;
    bool habilitado = false;
};
// Writes permission 9999003 of every employee given, in one transaction: all or nothing.
// Success: "Alterações efetuadas com sucesso!". Failure: "Ocorreu um erro <n> - <descrição>
// na gravação das permissões e a operação não será concluida!" and the transaction is rolled
// back. The permission store forgets its rows either way.
bool GravarPermissoesAcesso(const std::vector<MarcaPermissao>& marcas);
bool GravarPermissoesAcesso(const std::vector<MarcaPermissao>& marcas, Camada_BaseDados& db);

}  // namespace zelta
