#include "base/biblioteca_sistema.h"

#include <dlfcn.h>

namespace zelta {

BibliotecaDoSistema::BibliotecaDoSistema(const char* nome, const char* rotulo) : rotulo_(rotulo) {
    lib_ = dlopen(nome, RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
        const char* e = dlerror();
        erro_ = rotulo_ + " não foi carregada: " + (e ? e : nome);
    }
}

void* BibliotecaDoSistema::simboloBruto(const char* simbolo) {
    if (!lib_) return nullptr;
    void* f = dlsym(lib_, simbolo);
    if (!f && erro_.empty()) erro_ = rotulo_ + " incompleta: falta " + simbolo;
    return f;
}

}  // namespace zelta
