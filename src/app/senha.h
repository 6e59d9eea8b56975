#pragma once
// Employee passwords. TABELA_FUN.SENHA holds each password scrambled by EmbaralharSenha, and
// every place that stores or compares a password goes through these functions, so the
// amounts of the shift live here only.
#include <string>
#include "base/sessao.h"

namespace zelta {

class Camada_BaseDados;
class ClassPermissoes;

// Upper-cases the text, then shifts each character: odd positions (1, 3, ...) by 7, even
// positions by 11, rotating within printable ASCII (blank to "~") and within the Latin-1
// letters and signs (U+00A0 to U+00FF); any other character is kept. The result never holds
// a blank made from a character of an upper-cased text, so stores that trim keep it whole.
std::string EmbaralharSenha(const std::string& senha);
// The inverse: DesembaralharSenha(EmbaralharSenha(s)) == Maiusculas(s).
std::string DesembaralharSenha(const std::string& embaralhada);

enum class ResultadoLogin {
    Aceito,
    SemUsuario,      // no employee chosen: "Selecione o Funcionário!"
    SemSenha,        // empty password: "Informe a Senha!"
    SenhaInvalida,   // "Senha Inválida"
    SemPermissao     // "Você não tem permissão para acessar esta customização."
};

struct ValidacaoSenha {
    ResultadoLogin resultado = ResultadoLogin::SenhaInvalida;
    Usuario usuario;   // filled when accepted (code, name, theme)
};

// Password login of one employee, without any message: the employee must be a manager or
// administrative staff, the typed password (scrambled) must match SENHA or SENHA followed by
// SENHA_AUXILIAR (when the password ends in "-" and does not match, it is tried once more
// without that last character), and the employee must hold permission 9999003.
// codigo <= 0 means no employee chosen. db/perm default to the running program's.
ValidacaoSenha ValidarSenhaFuncionario(long codigo, const std::string& senhaDigitada);
ValidacaoSenha ValidarSenhaFuncionario(long codigo, const std::string& senhaDigitada,
                                       Camada_BaseDados& db, ClassPermissoes& perm);

// The login screen's OK: validates, shows the message of a refusal (warning for the missing
// choice or password, error otherwise) and, when accepted, makes the employee the current user.
ResultadoLogin EfetuarLoginSenha(long codigo, const std::string& senhaDigitada);

}  // namespace zelta
