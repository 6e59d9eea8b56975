#pragma once
// One step of a long job (a repair, the recalculation of a period) as one transaction: all of
// its writes stay or none does. While the step runs the database is watched: the first
// failure is kept and stops everything that follows in the step (see VigiaIniciar), so the
// step ends undone with the engine's error to report. A step inside another one joins it.
//
//   TransacaoPasso t(db);
//   passo();
//   if (!t.confirmar()) return parar(t.erro());
#include <string>

#include "db/camada_basedados.h"

namespace zelta {

class TransacaoPasso {
public:
    explicit TransacaoPasso(Camada_BaseDados& db);
    ~TransacaoPasso();   // undoes the step when it was not confirmed
    TransacaoPasso(const TransacaoPasso&) = delete;
    TransacaoPasso& operator=(const TransacaoPasso&) = delete;

    // Commits when the step met no failure, else rolls back. True when the writes stay (for
    // a joined step: when nothing failed so far).
    bool confirmar();
    // Rolls back (cancel, or a failure found by the caller).
    void desfazer();

    bool falhou() const { return db_.FalhaDaVigia().houve() || falhaPropria_.houve(); }
    // The failure: number and the engine's description.
    const Camada_BaseDados::FalhaVigiada& falha() const;
    // "Ocorreu o erro <n> na base de dados (<engine>): <description>" ("" when none).
    std::string erro() const;

private:
    void encerrar();

    Camada_BaseDados& db_;
    bool propria_ = false;     // this step began the transaction
    bool ativa_ = true;
    Camada_BaseDados::FalhaVigiada falhaPropria_;   // kept after the watch ended
};

// The text of a database failure for a person: number, engine and the engine's description.
std::string TextoFalhaBanco(const Camada_BaseDados& db, const Camada_BaseDados::FalhaVigiada& f);

}  // namespace zelta
