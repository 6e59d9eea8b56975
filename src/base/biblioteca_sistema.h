#pragma once
// A library of the system opened by its name the first time a run needs it: a run that never
// does (a month on the embedded database never talks to a server, most never export a sheet)
// starts without it and without the libraries it brings.
#include <string>
#include <type_traits>

namespace zelta {

class BibliotecaDoSistema {
public:
    // `nome` as the loader looks it up ("libpq.so.5"); `rotulo` names it in the error.
    BibliotecaDoSistema(const char* nome, const char* rotulo);
    BibliotecaDoSistema(const BibliotecaDoSistema&) = delete;
    BibliotecaDoSistema& operator=(const BibliotecaDoSistema&) = delete;

    // Takes one function; false (and the reason in erro()) when the library or the symbol is
    // missing. The library stays loaded for the rest of the run.
    template <class F>
    bool tomar(F& funcao, const char* simbolo) {
        static_assert(std::is_pointer_v<F>);
        funcao = reinterpret_cast<F>(simboloBruto(simbolo));
        return funcao != nullptr;
    }

    bool aberta() const { return lib_ != nullptr; }
    // Empty while every function asked for was there.
    const std::string& erro() const { return erro_; }

private:
    void* simboloBruto(const char* simbolo);

    void* lib_ = nullptr;
    std::string rotulo_;
    std::string erro_;
};

// A library's functions as a table: a struct with one member per function, named as the
// function (ZELTA_FUNCAO_DE_BIBLIOTECA over the library's list), and `std::string erro`.
// carregarTabela opens the library and takes them all, once, by the first caller; a table with
// any function missing comes back empty, the reason in `erro`.
#define ZELTA_FUNCAO_DE_BIBLIOTECA(f) decltype(&::f) f = nullptr;
#define ZELTA_TOMAR_DE_BIBLIOTECA(f) ok = lib.tomar(t.f, #f) && ok;

template <class Tabela, class TomarTodas>
Tabela carregarTabela(const char* nome, const char* rotulo, TomarTodas tomarTodas) {
    static BibliotecaDoSistema lib(nome, rotulo);
    Tabela t;
    if (!tomarTodas(lib, t)) {
        t = Tabela{};
        t.erro = lib.erro();
    }
    return t;
}

}  // namespace zelta
