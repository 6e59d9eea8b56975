#pragma once
// Permission store: numbered permissions of employees in TABELA_HABILITA. Employee 0 holds
// the business system's configuration switches. The rows of the employee asked for last are
// kept in memory; asking for another employee reloads them.
#include <map>
#include "db/camada_basedados.h"

namespace zelta {

class ClassPermissoes {
public:
    // db null: the running program's business database (banco()) at each call.
    explicit ClassPermissoes(Camada_BaseDados* db = nullptr) : db_(db) {}

    // Reading (escrita false) answers the stored HABILITADO; writing stores padrao and
    // answers it. A permission without a row gets one with padrao and answers padrao.
    // Employee -1 (the master user) always answers true.
    bool Permissoes(long numero, long funcionario, bool escrita, bool padrao);

    // Drops the in-memory rows (the next question reloads them).
    void Esquecer() { funcionario_ = SEM_FUNCIONARIO; linhas_.clear(); }

private:
    static constexpr long SEM_FUNCIONARIO = -999;
    Camada_BaseDados& db() { return db_ ? *db_ : banco(); }
    bool carregar(long funcionario);

    Camada_BaseDados* db_;
    long funcionario_ = SEM_FUNCIONARIO;
    std::map<long, bool> linhas_;   // Codigo -> Habilitado of funcionario_
};

// The permission store of the running program (over banco()): the current session's
// (SessaoPrograma::permissoes); nullptr in definirPermissoes goes back to a process default.
ClassPermissoes& permissoes();
void definirPermissoes(ClassPermissoes* p);

// The permission check every screen calls.
bool fPermissao(long numero, long funcionario, bool escrita = false, bool padrao = false);

}  // namespace zelta
