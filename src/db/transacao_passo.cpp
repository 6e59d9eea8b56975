/*
 * Runs one step of a long job as a transaction on Camada_BaseDados while the layer's failure watch
 * is on. The constructor starts the watch and begins a transaction only when none is open.
 * confirmar commits or rolls back depending on whether a failure was seen, and desfazer rolls
 * back. Both finish through encerrar, which copies the watch's failure into falhaPropria_ before
 * ending the watch, so falha() and erro() still answer afterwards.
 */
#include "db/transacao_passo.h"

#include "db/backend.h"

namespace zelta {

std::string TextoFalhaBanco(const Camada_BaseDados& db, const Camada_BaseDados::FalhaVigiada& f) {
    if (!f.houve()) return {};
    return "Ocorreu o erro " + std::to_string(f.numero) + " na base de dados " +
           (db.TipoBancoDados == TipoBanco::PostgreSQL ? "(PostgreSQL): " : "(SQLite): ") + f.descricao;
}

TransacaoPasso::TransacaoPasso(Camada_BaseDados& db) : db_(db) {
    db_.VigiaIniciar();
    if (!db_.EmTransacao) {
        // Set before IniciarTransacao and cleared again if it is refused. Later only encerrar
        // clears it, and only for a step that began the transaction.
        db_.TransacaoLonga = true;
        // A refused BEGIN (busy, read-only file, connection gone) is the step's failure.
        propria_ = db_.IniciarTransacao();
        if (!propria_) {
            db_.TransacaoLonga = false;
            if (!db_.FalhaDaVigia().houve())
                falhaPropria_ = {db_.ErroNumero ? db_.ErroNumero : erro::GENERICO,
                                 db_.ErroDescricao.empty() ? descricaoErro(erro::GENERICO) : db_.ErroDescricao,
                                 "Camada_BaseDados.IniciarTransacao"};
        }
    }
}

TransacaoPasso::~TransacaoPasso() {
    if (ativa_) desfazer();
}

const Camada_BaseDados::FalhaVigiada& TransacaoPasso::falha() const {
    return falhaPropria_.houve() ? falhaPropria_ : db_.FalhaDaVigia();
}

std::string TransacaoPasso::erro() const { return TextoFalhaBanco(db_, falha()); }

void TransacaoPasso::encerrar() {
    if (!ativa_) return;
    ativa_ = false;
    if (!falhaPropria_.houve() && db_.FalhaDaVigia().houve()) falhaPropria_ = db_.FalhaDaVigia();
    if (propria_) db_.TransacaoLonga = false;
    db_.VigiaEncerrar();
}

bool TransacaoPasso::confirmar() {
    // A second call answers from the kept failure without touching the database.
    if (!ativa_) return !falhou();
    if (falhou()) {
        desfazer();
        return false;
    }
    if (propria_ && !db_.ConfirmarTransacao()) {
        // ConfirmarTransacao already rolled back what it could not commit.
        if (!db_.FalhaDaVigia().houve())
            falhaPropria_ = {db_.ErroNumero ? db_.ErroNumero : erro::GENERICO,
                             db_.ErroDescricao.empty() ? descricaoErro(erro::GENERICO) : db_.ErroDescricao,
                             "Camada_BaseDados.ConfirmarTransacao"};
        encerrar();
        return false;
    }
    encerrar();
    return true;
}

void TransacaoPasso::desfazer() {
    if (!ativa_) return;
    if (propria_ && db_.EmTransacao) {
        // The failure that led here is the one to report; a failed rollback adds nothing to it
        // (the server drops the transaction with the connection).
        Camada_BaseDados::FalhaVigiada antes = db_.FalhaDaVigia();
        // A failed rollback still marks the layer as outside a transaction, so a later step begins
        // its own.
        if (!db_.DesfazerTransacao()) db_.EmTransacao = false;
        if (!falhaPropria_.houve() && antes.houve()) falhaPropria_ = antes;
    }
    encerrar();
}

}  // namespace zelta
