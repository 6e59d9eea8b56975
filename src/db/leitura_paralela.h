#pragma once
// Reads that run in other threads while the program's connection goes on: another connection
// to the same database, opened from the same connection text and password, that only reads.
// It reaches what the program's connection has committed, so it is only handed out while that
// connection has nothing uncommitted of its own; a database in memory has no other connection.
//
// A failure is thrown as ErroBanco in the thread that reads (no dialog, no retry): the caller
// takes it back to its own thread (emParalelo does) and reports it there as usual.
//
//   std::vector<std::unique_ptr<ConexaoLeitura>> cons = ConexaoLeitura::abrir(db, 2);
//   if (cons.size() == 2) emParalelo(2, [&](int i) { auto l = cons[i]->consultar(sql[i]); ... });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

class Backend;

class ConexaoLeitura {
public:
    ~ConexaoLeitura();
    ConexaoLeitura(const ConexaoLeitura&) = delete;
    ConexaoLeitura& operator=(const ConexaoLeitura&) = delete;

    // Whether db's data can be read from other connections now (open, not in memory, nothing
    // written in its open transaction).
    static bool possivel(const Camada_BaseDados& db);
    // n other connections to db's database; empty when not possible or when any fails to open
    // (the caller then reads on db itself).
    static std::vector<std::unique_ptr<ConexaoLeitura>> abrir(const Camada_BaseDados& db, int n);

    TipoBanco tipo() const { return tipo_; }
    // Streams a statement's rows; throws ErroBanco on failure (also from proximo()).
    std::unique_ptr<Leitor> consultar(const std::string& sql);
    // Every row of a statement, as CONSULTA_Carregar hands them; throws ErroBanco on failure.
    std::unique_ptr<RowSet> carregar(const std::string& sql);
    // Every row of a statement handed to linha as it is read, none kept here (aberta, when
    // given, sees the read once open, before its first row); throws ErroBanco on failure. What
    // linha throws leaves the read there (and the connection is not kept).
    void percorrer(const std::string& sql, const std::function<void(const Leitor&)>& linha,
                   const std::function<void(const Leitor&)>& aberta = {});
    // A statement prepared on this connection for reads repeated with other values (a server
    // plans it once). Its failures are thrown as ErroBanco. It must be let go before the
    // connection.
    std::unique_ptr<Comando> preparar(const std::string& sql);

private:
    ConexaoLeitura() = default;
    static std::string chaveDoBanco(const Camada_BaseDados& db);
    std::unique_ptr<Leitor> abrirLeitor(const std::string& sql);
    std::unique_ptr<Backend> backend_;
    TipoBanco tipo_ = TipoBanco::SQLite;
    // Once let go, a connection is kept for the next reads of the same database: opening one
    // costs a login on the server, reading the catalogue on a file. A server connection only
    // when it ever read whole statements (carregar) without a failure: one that streamed rows
    // to a caller may have been left inside a read. A file's when nothing of it is in use.
    std::string chave_;
    bool guardar_ = true;
};

// Runs tarefa(0) ... tarefa(n - 1), each in a thread of its own but the last, which runs in the
// calling thread; returns when all ended and rethrows the first exception any of them threw.
void emParalelo(int n, const std::function<void(int)>& tarefa);

// How many reads are worth running at once on this machine (at least 1).
int leiturasSimultaneas();

// Every row of each statement, the statements read at once each on a connection of its own, in
// their order. Empty when there are fewer than two or they cannot be read on other connections:
// the caller then reads them on db, which reports its own failures. Throws ErroBanco when a
// read fails.
std::vector<std::unique_ptr<RowSet>> carregarAoMesmoTempo(const Camada_BaseDados& db,
                                                          const std::vector<std::string>& sql);

// The parts of one statement (the same columns, each a run of the period, say), read at once
// each on a connection of its own, as one set of rows in the order of the parts. Null when there
// are fewer than two parts or they cannot be read on other connections: the caller then reads
// the whole on db, which reports its own failures. Throws ErroBanco when a part's read fails.
std::unique_ptr<RowSet> carregarEmPartes(const Camada_BaseDados& db, const std::vector<std::string>& partes);

// One statement read on a connection of its own in another thread while the program goes on,
// for a step further on that will ask for it. Nothing is read ahead when the database cannot be
// read elsewhere now (ConexaoLeitura::possivel) or has only one core to give.
class LeituraAdiante {
public:
    LeituraAdiante();
    LeituraAdiante(Camada_BaseDados& db, std::string sql);
    ~LeituraAdiante();
    LeituraAdiante(LeituraAdiante&&) noexcept;
    LeituraAdiante& operator=(LeituraAdiante&&) noexcept;

    // The rows, once the read ahead ended, when it read this statement without failing and
    // nothing was written to the database since it started; null otherwise (the caller then
    // reads on db, which reports its own failures).
    std::unique_ptr<RowSet> tomar(Camada_BaseDados& db, const std::string& sql);
    // Waits until the read ahead, if any, has ended.
    void esperar() const;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Statements needed a while later, read one after another on one connection of their own, in
// one thread at the lowest priority of the machine: they take the cores the program leaves idle
// and never slow the thread that writes. Nothing is read when LeituraAdiante would not read.
class LeiturasEmFundo {
public:
    LeiturasEmFundo();
    LeiturasEmFundo(Camada_BaseDados& db, std::vector<std::string> sql);
    ~LeiturasEmFundo();   // the statements not begun are left unread
    LeiturasEmFundo(LeiturasEmFundo&&) noexcept;
    LeiturasEmFundo& operator=(LeiturasEmFundo&&) noexcept;

    // The rows of one of the statements, once read, when it was read without failing and
    // nothing was written to the database since the reads started; null otherwise (the caller
    // then reads on db, which reports its own failures). Each is taken once.
    std::unique_ptr<RowSet> tomar(Camada_BaseDados& db, const std::string& sql);
    // Waits until every statement was read.
    void esperar() const;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The days from inicio to fim cut into at most n consecutive runs (never more runs than days),
// as conditions on coluna to add after the whole period's: " AND <coluna> >= <its first day>"
// but for the first, " AND <coluna> < <the next one's first day>" but for the last. Every value
// of the period falls in exactly one, and the runs follow each other in date order.
std::vector<std::string> RecortesDeDias(const Camada_BaseDados& db, const Data& inicio, const Data& fim,
                                        const std::string& coluna, int n);

}  // namespace zelta
