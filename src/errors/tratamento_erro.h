#pragma once
// The uniform error report: the person sees the error and the routine, the same text goes
// with a timestamp to LOGs/Log_Err.txt under the base directory.
#include <functional>
#include <string>

namespace zelta {

// Shows "<texto>!\r\n(<rotina>)" (error icon) and logs "<texto>! (Dravik:<rotina>)".
// Never throws.
void Sub_MsgErr_GravaLog(const std::string& texto, const std::string& rotina);
// "Ocorreu o erro <n> - <descricao>" for the usual call.
void Sub_MsgErr_GravaLog(int numero, const std::string& descricao, const std::string& rotina);

// Appends one entry to LOGs/Log_<tipo>.txt. comHora puts the timestamp in front;
// novaHora takes a new timestamp even when a report's timestamp is current.
void sub_Grava_Log(const std::string& tipo, const std::string& texto, bool comHora = true,
                   bool novaHora = false);

// Secrets (database passwords, connection strings' passwords) that must never reach the
// log: each registered text is removed, with its ";pwd=" suffix form, before writing.
void registrarSegredo(const std::string& segredo);
void limparSegredos();
std::string removerSegredos(std::string texto);

// The database layer's server error list (PostgreSQL's error fields), appended to every
// report; set by the layer when a server database is opened.
void definirFonteErrosServidor(std::function<std::string()> f);

// Test hooks: the size check runs once per run; this makes the next write look again.
void reiniciarVerificacaoTamanhoLog();

}  // namespace zelta
