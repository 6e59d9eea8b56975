#pragma once
// Runs a program of the build (dravik-cli) through the shell for the command-line tests.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zelta::teste {

struct SaidaComando {
    int codigo = -1;     // exit status; -1 when the program did not end normally
    std::string texto;   // standard output, and standard error when asked for
};

inline SaidaComando ExecutarComando(const std::string& comando, bool comErros) {
    SaidaComando s;
    FILE* p = popen((comando + (comErros ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return s;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) s.texto.append(buf, n);
    const int st = pclose(p);
    s.codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

}  // namespace zelta::teste
