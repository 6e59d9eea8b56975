#pragma once
// One job at a time (generation, check run, recalculation) per base: a lock file in the base
// directory, which the system releases when the process ends however it ends, and on the
// server one lock per company database and month of the period, held by the connection
// (released when it closes), so workstations sharing the server do not run over each other.
// The holder leaves its start time, user and machine where a refused job can read them.
// A job started inside another job of the same process (the check run of a generation)
// joins the outer job's locks.
#include <cstdint>
#include <string>

#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

class TravaExecucao {
public:
    TravaExecucao() = default;
    ~TravaExecucao() { liberar(); }
    TravaExecucao(const TravaExecucao&) = delete;
    TravaExecucao& operator=(const TravaExecucao&) = delete;

    // Takes the locks for a job over the period (dates inclusive) on the database. False,
    // with the reason in mensagem(), when another job holds one of them or the lock file
    // cannot be made.
    bool adquirir(Camada_BaseDados& db, const Data& inicio, const Data& fim);
    void liberar();
    const std::string& mensagem() const { return mensagem_; }
    // Another job holds the base (as opposed to a lock that could not be made at all).
    bool ocupada() const { return ocupada_; }

private:
    bool propria_ = false;
    bool ocupada_ = false;
    std::string mensagem_;
};

// "Outra geração (verificação, recálculo) está em andamento nesta base desde HH:MM por
// USUÁRIO/MÁQUINA".
std::string MensagemOutraExecucao(const std::string& hora, const std::string& quem);
// The lock file of a base directory.
std::string CaminhoTravaBase(const std::string& diretorioBase);
// The server lock key of a month of the company database the connection is on (its
// database and schema).
int64_t ChaveTravaServidor(Camada_BaseDados& db, int ano, int mes);
// "HH:MM" and "USUÁRIO/MÁQUINA" of this process, as a holder leaves them.
std::string QuemExecuta();

}  // namespace zelta
