#pragma once
// Engine-specific part of Camada_BaseDados. Internal to src/db: the rest of the program only
// sees the layer. Every failure is thrown as ErroBanco with the number already mapped onto
// the program's numbers (camada_erros.cpp); the layer decides whether to treat or rethrow it.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include "db/camada_basedados.h"

namespace zelta {

// How a Leitor or a Comando reports a failure after it was handed out: through the layer
// that made it, while that layer still lives.
// Shows the treated error text once more when automatic repetitions gave up.
void avisarFalhaFinal(const Camada_BaseDados& c);

struct Relator {
    Camada_BaseDados* camada = nullptr;
    std::weak_ptr<int> vida;          // expires when the layer is destroyed
    bool chamadorTrataErro = false;
    std::string rotina;
    std::string sql;
    // Treats or rethrows e; answers true when the operation should be repeated.
    bool reportar(const ErroBanco& e) const;
    Camada_BaseDados* viva() const { return vida.expired() ? nullptr : camada; }
};

// Runs op until it succeeds or its failure is not to be repeated (Relator::reportar). A
// deadlock victim is run again at once, at most a few times in a row.
template <class Op>
bool executarRepetindo(const Relator& relator, Op op) {
    for (int automaticas = 0;;) {
        if (Camada_BaseDados* c = relator.viva()) {
            // A watched job that already failed runs nothing more: its step is undone anyway,
            // and on the server every statement after a failure in a transaction is refused.
            if (c->VigiaAtiva() && c->FalhaDaVigia().houve()) {
                if (relator.chamadorTrataErro)
                    throw ErroBanco(c->FalhaDaVigia().numero, c->FalhaDaVigia().descricao);
                return false;
            }
            c->Erro_Limpar();
        }
        try {
            op();
            return true;
        } catch (const ErroBanco& e) {
            if (!relator.reportar(e)) return false;
            if (e.numero == erro::DEADLOCK && ++automaticas > 5) {
                if (Camada_BaseDados* c = relator.viva()) avisarFalhaFinal(*c);
                return false;
            }
        }
    }
}

// What a prepared statement is on both engines: its text, how it reports, the values bound
// to its markers, and the streaming read, which the engine opens anew with those values.
class ComandoComParametros : public Comando {
public:
    ComandoComParametros(std::string sql, Relator relator, int quantidade)
        : sql_(std::move(sql)), relator_(std::move(relator)), params_(static_cast<size_t>(quantidade > 0 ? quantidade : 0)) {}

    Comando& bind(int i, const Valor& v) override {
        if (i < 1 || i > static_cast<int>(params_.size()))
            throw std::out_of_range("parâmetro " + std::to_string(i) + " inexistente em: " + sql_);
        params_[static_cast<size_t>(i - 1)] = v;
        return *this;
    }
    using Comando::bind;

    std::unique_ptr<Leitor> abrir() override;

protected:
    std::string sql_;
    Relator relator_;
    std::vector<Valor> params_;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual TipoBanco tipo() const = 0;

    virtual void abrir(const std::string& local, const std::string& senha, bool criarSeAusente,
                       int esperaOcupadoMs) = 0;
    virtual void fechar() = 0;

    // Server time-out of the next statements, in seconds (0 = none). Engines without one
    // ignore it.
    virtual void definirTempoLimite(int /*segundos*/) {}

    virtual std::unique_ptr<RowSet> consultar(const std::string& sql) = 0;
    virtual std::unique_ptr<Leitor> abrirLeitor(const std::string& sql, const std::vector<Valor>& params,
                                                Relator relator, bool emTransacao) = 0;
    // A reader with the connection to itself until it ends or is let go: nothing else is read
    // on this backend meanwhile (a connection that reads for one thread). A server then sends
    // the rows as it makes them rather than from a cursor in batches. Without params and
    // outside any transaction of the caller.
    virtual std::unique_ptr<Leitor> abrirLeitorExclusivo(const std::string& sql, Relator relator) {
        return abrirLeitor(sql, {}, std::move(relator), false);
    }
    // Runs one statement (or several separated by ";"); answers the rows affected by the last.
    virtual long executar(const std::string& sql) = 0;
    virtual std::unique_ptr<Comando> preparar(const std::string& sql, Relator relator) = 0;

    virtual bool existeTabela(const std::string& tabela) = 0;
    virtual bool existeCampo(const std::string& tabela, const std::string& campo) = 0;
    virtual bool existeIndice(const std::string& tabela, const std::string& indice) = 0;
    virtual int tamanhoCampo(const std::string& tabela, const std::string& campo) = 0;
    // Changes the declared size of a text column.
    virtual void alterarTamanhoCampo(const std::string& tabela, const std::string& campo, int tamanho) = 0;

    virtual void iniciarTransacao() = 0;
    virtual void confirmarTransacao() = 0;
    virtual void desfazerTransacao() = 0;
    // Whether a statement that failed inside a transaction may simply be run again
    // (SQLite keeps the transaction; PostgreSQL aborts it).
    virtual bool podeRepetirEmTransacao() const = 0;

    // After an INSERT that wrote explicit values into auto-numbered columns, moves their
    // counters past the highest key (PostgreSQL sequences do not follow explicit values).
    virtual void ajustarNumeracao(const std::string& /*tabela*/, const std::vector<std::string>& /*colunas*/) {}

    // The server's error fields of the last failure, as Func_Get_Error_DAO shows them.
    // The engine's work while counting is on (SQLite: virtual-machine steps, in thousands);
    // -1 when the engine cannot tell.
    virtual void contarPassos(bool /*ligar*/) {}
    virtual long long passos() const { return -1; }
    virtual std::string errosServidor() const { return {}; }
    // Whether another connection opened with the same text reaches the same data (not so for
    // a database in memory).
    virtual bool compartilhavel() const { return true; }
    // Called before abrir when the connection will only ever be used by one thread at a time:
    // the engine may then leave out its own locking.
    virtual void usoDeUmaThread() {}
    // Called before abrir when another connection of the program already opened the same
    // database: the engine may leave its reading of the catalogue (and the check that the file
    // is a database at all) to the first statement, which may run in another thread.
    virtual void catalogoConferido() {}
    virtual void limparErrosServidor() {}
    // Whether nothing of the connection is in use: no statement or reader of it alive, no
    // transaction open. Only then may another thread take it over.
    virtual bool livre() const { return false; }
};

inline std::unique_ptr<Leitor> ComandoComParametros::abrir() {
    Camada_BaseDados* c = relator_.viva();
    if (!c || !c->backend()) return nullptr;
    std::unique_ptr<Leitor> l;
    bool ok = executarRepetindo(relator_, [&] { l = c->backend()->abrirLeitor(sql_, params_, relator_, c->EmTransacao); });
    return ok ? std::move(l) : nullptr;
}

std::unique_ptr<Backend> criarBackendSqlite();
std::unique_ptr<Backend> criarBackendPostgres();

// True when the text names a PostgreSQL server (URI or key=value conninfo).
bool ehConexaoPostgres(std::string_view local);
// The connection text without its password (for BancoDados_Local and messages), and the
// password it held ("" when none).
std::string conexaoSemSenha(std::string_view local, std::string* senhaEncontrada = nullptr);

// "?" placeholders turned into $1, $2 ... outside quoted text; *quantidade gets their count.
std::string converterMarcadores(std::string_view sql, int* quantidade);
int contarMarcadores(std::string_view sql);

// Rounds to 2 decimals, half away from zero, on the decimal value the double stands for
// (15 significant digits), so 2.675 gives 2.68 although its binary value lies below.
double arredondarDinheiro(double v);
// A double as text: at most 15 significant digits, no exponent, no trailing zeros.
std::string textoDeReal(double v);

// ---- error mapping (camada_erros.cpp)
// sqlite: extended result code and message of the engine.
ErroBanco erroDoSqlite(int codigoEstendido, const std::string& mensagem, std::string_view sql = {});
// sqlstate: "" when libpq failed without a server answer. conexaoPerdida: the connection
// is gone. A "relation exists" is told apart from an "index exists" by the statement.
ErroBanco erroDoPostgres(const std::string& sqlstate, const std::string& mensagem, bool conexaoPerdida,
                         std::string_view sql = {});
// Opening a PostgreSQL connection failed (no SQLSTATE available from libpq there).
ErroBanco erroDeConexaoPostgres(const std::string& mensagem, bool precisaSenha);
// The Portuguese description of a mapped number ("" when none).
std::string descricaoErro(int numero);
bool ehErroOcupado(int numero);

}  // namespace zelta
