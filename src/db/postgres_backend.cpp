// The server engine: PostgreSQL through libpq.
//
// Statements and queries run on one connection. Streaming readers (Leitor) use server-side
// cursors fetched in batches, on a second connection opened when the first one is needed, so
// that the caller can run other queries and commands, and open more readers, while one is
// open. Inside a caller's transaction the readers use the main connection instead, so they
// see what the transaction wrote. A connection that reads for one thread alone (ConexaoLeitura)
// streams each statement's rows without a cursor (LeitorPgFluxo).
#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include "base/biblioteca_sistema.h"
#include "base/texto.h"
#include "db/backend.h"

namespace zelta {

namespace {

// libpq, loaded by the first connection to a server: a month on the embedded database starts
// without it and the twenty libraries it brings (its encryption, Kerberos, LDAP).
#define FUNCOES_LIBPQ(X) X(PQcancel) X(PQclear) X(PQcmdStatus) X(PQcmdTuples) X(PQconnectdbParams) \
    X(PQconnectionNeedsPassword) X(PQconninfo) X(PQconninfoFree) X(PQdescribePrepared) \
    X(PQerrorMessage) X(PQexec) X(PQexecParams) X(PQexecPrepared) X(PQfinish) X(PQfname) \
    X(PQfreeCancel) X(PQfreemem) X(PQftype) X(PQgetCancel) X(PQgetCopyData) X(PQgetResult) \
    X(PQgetisnull) X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQprepare) \
    X(PQresultErrorField) X(PQresultStatus) X(PQsendQuery) X(PQserverVersion) \
    X(PQsetNoticeProcessor) X(PQstatus) X(PQtransactionStatus)

struct LibPq {
    FUNCOES_LIBPQ(ZELTA_FUNCAO_DE_BIBLIOTECA)
    std::string erro;   // why it is not there
};

const LibPq& pq() {
    static const LibPq l = carregarTabela<LibPq>(ZELTA_LIBPQ_SO, "libpq", [](BibliotecaDoSistema& lib, LibPq& t) {
        bool ok = true;
        FUNCOES_LIBPQ(ZELTA_TOMAR_DE_BIBLIOTECA)
        return ok;
    });
    return l;
}

// Type numbers of the server's built-in types (pg_type.oid), fixed since forever.
constexpr Oid OID_BOOL = 16, OID_INT8 = 20, OID_INT2 = 21, OID_INT4 = 23, OID_OID = 26, OID_FLOAT4 = 700,
              OID_FLOAT8 = 701, OID_NUMERIC = 1700, OID_DATE = 1082, OID_TIMESTAMP = 1114, OID_TIMESTAMPTZ = 1184;

struct Res {
    PGresult* p = nullptr;
    Res() = default;
    explicit Res(PGresult* r) : p(r) {}
    Res(Res&& o) noexcept : p(o.p) { o.p = nullptr; }
    Res& operator=(Res&& o) noexcept { std::swap(p, o.p); return *this; }
    Res(const Res&) = delete;
    ~Res() { if (p) pq().PQclear(p); }
};

struct ConexaoPg {
    PGconn* c = nullptr;
    std::shared_ptr<std::string> erros;   // the server's error fields, shared with the backend
    long geracao = 0;                     // counts ended transactions (cursors die with them)
    int tempoLimite = -1;                 // statement_timeout in force, seconds (-1 unknown)
    int leitores = 0;                     // open cursors (read connection)
    bool emFluxo = false;                 // a statement's rows still arriving (LeitorPgFluxo)
    bool soUmProcesso = false;            // the server's parallel workers turned off
    long proximoNome = 0;
    ~ConexaoPg() { if (c) pq().PQfinish(c); }
    bool emErro() const { return pq().PQtransactionStatus(c) == PQTRANS_INERROR; }
    bool ociosa() const { return pq().PQtransactionStatus(c) == PQTRANS_IDLE; }
};
using Conexao = std::shared_ptr<ConexaoPg>;

std::string campo(const PGresult* r, int qual) {
    const char* v = r ? pq().PQresultErrorField(r, qual) : nullptr;
    return v ? v : "";
}

ErroBanco erroDe(ConexaoPg& con, const PGresult* r, std::string_view sql) {
    std::string estado = campo(r, PG_DIAG_SQLSTATE);
    std::string msg = campo(r, PG_DIAG_MESSAGE_PRIMARY);
    if (msg.empty()) msg = Trim(pq().PQerrorMessage(con.c));
    std::string detalhe = campo(r, PG_DIAG_MESSAGE_DETAIL);
    bool perdida = pq().PQstatus(con.c) == CONNECTION_BAD;
    std::string codigo = estado.empty() ? (perdida ? "08006" : "XX000") : estado;
    std::string lista = "(" + codigo + "-" + msg + ")";
    if (!detalhe.empty()) lista += "(" + codigo + "-" + detalhe + ")";
    if (con.erros) *con.erros = "\r\n" + lista;
    return erroDoPostgres(estado, msg, perdida, sql);
}

bool resultadoOk(const PGresult* r) {
    ExecStatusType s = r ? pq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

Res exec(ConexaoPg& con, const std::string& sql) {
    Res r(pq().PQexec(con.c, sql.c_str()));
    if (!resultadoOk(r.p)) throw erroDe(con, r.p, sql);
    return r;
}

// Parameters travel as text; the server infers their types from the statement.
struct Parametros {
    std::vector<std::string> textos;
    std::vector<const char*> ptrs;
    Parametros(const std::vector<Valor>& params, int quantidade) {
        textos.reserve(static_cast<size_t>(quantidade));
        for (int i = 0; i < quantidade; ++i) {
            const Valor* v = i < static_cast<int>(params.size()) ? &params[static_cast<size_t>(i)] : nullptr;
            textos.push_back(v && !v->nulo() ? v->texto() : std::string());
        }
        for (int i = 0; i < quantidade; ++i) {
            const Valor* v = i < static_cast<int>(params.size()) ? &params[static_cast<size_t>(i)] : nullptr;
            ptrs.push_back(v && !v->nulo() ? textos[static_cast<size_t>(i)].c_str() : nullptr);
        }
    }
};

Res execParams(ConexaoPg& con, const std::string& sql, const std::vector<Valor>& params) {
    int n = 0;
    std::string convertido = converterMarcadores(sql, &n);
    Parametros p(params, n);
    Res r(pq().PQexecParams(con.c, convertido.c_str(), n, nullptr, p.ptrs.data(), nullptr, nullptr, 0));
    if (!resultadoOk(r.p)) throw erroDe(con, r.p, sql);
    return r;
}

void execSilencioso(ConexaoPg& con, const char* sql) { pq().PQclear(pq().PQexec(con.c, sql)); }

long afetados(const PGresult* r) {
    const char* t = pq().PQcmdTuples(const_cast<PGresult*>(r));
    return t && *t ? std::atol(t) : 0;
}

// Values come back so that Valor reads them as it reads SQLite's: numbers as numbers,
// date-times as "YYYY-MM-DD HH:MM:SS", the result of a comparison as 1/0 (stored booleans
// are integers in both engines). `t` is the server's text of the value, `n` its length, with a
// zero byte after it.
Valor valorDeTexto(const char* t, size_t n, Oid tipo) {
    switch (tipo) {
        case OID_BOOL: return Valor(static_cast<long long>(t[0] == 't' ? 1 : 0));
        case OID_INT2: case OID_INT4: case OID_INT8: case OID_OID: return Valor(std::strtoll(t, nullptr, 10));
        case OID_FLOAT4: case OID_FLOAT8: case OID_NUMERIC: return Valor(std::strtod(t, nullptr));
        case OID_DATE: {
            std::string s(t, n);
            return Valor(s.size() == 10 ? s + " 00:00:00" : s);
        }
        case OID_TIMESTAMP: case OID_TIMESTAMPTZ: {
            std::string s(t, n);
            if (s.size() > 19 && s[10] == ' ') s.resize(19);
            return Valor(s);
        }
        default: return Valor(std::string(t, n));
    }
}

Valor valorDe(const PGresult* r, int lin, int col, Oid tipo) {
    if (pq().PQgetisnull(r, lin, col)) return Valor();
    return valorDeTexto(pq().PQgetvalue(r, lin, col), static_cast<size_t>(pq().PQgetlength(r, lin, col)), tipo);
}

Colunas colunasDe(const PGresult* r) {
    std::vector<std::string> nomes;
    int n = pq().PQnfields(r);
    for (int i = 0; i < n; ++i) nomes.emplace_back(pq().PQfname(r, i));
    return Colunas(std::move(nomes));
}

std::unique_ptr<RowSet> rowSetDe(const PGresult* r) {
    Colunas cols = colunasDe(r);
    int nc = pq().PQnfields(r), nl = pq().PQntuples(r);
    std::vector<Oid> tipos(static_cast<size_t>(nc));
    for (int i = 0; i < nc; ++i) tipos[static_cast<size_t>(i)] = pq().PQftype(r, i);
    std::vector<std::vector<Valor>> linhas(static_cast<size_t>(nl));
    for (int l = 0; l < nl; ++l) {
        auto& linha = linhas[static_cast<size_t>(l)];
        linha.reserve(static_cast<size_t>(nc));
        for (int c = 0; c < nc; ++c) linha.push_back(valorDe(r, l, c, tipos[static_cast<size_t>(c)]));
    }
    return std::make_unique<RowSet>(std::move(cols), std::move(linhas));
}

bool identificadorSimples(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

void exigirIdentificador(const std::string& s) {
    if (!identificadorSimples(s)) throw erroDoPostgres("42601", "nome inválido: " + s, false);
}

// Whether the connection's options name this setting.
bool pede(PGconn* c, std::string_view ajuste) {
    bool pede = false;
    if (PQconninfoOption* opcoes = pq().PQconninfo(c)) {
        for (PQconninfoOption* o = opcoes; o->keyword; ++o)
            if (std::string_view(o->keyword) == "options" && o->val && std::string_view(o->val).find(ajuste) != std::string_view::npos)
                pede = true;
        pq().PQconninfoFree(opcoes);
    }
    return pede;
}

Conexao conectar(const std::string& local, const std::string& senha, int esperaOcupadoMs,
                 const std::shared_ptr<std::string>& erros) {
    // Our defaults first, the connection text may override them; the password given apart
    // comes last and wins.
    std::vector<const char*> k = {"client_encoding", "application_name", "connect_timeout", "dbname"};
    std::vector<const char*> v = {"UTF8", "Dravik", "10", local.c_str()};
    if (!senha.empty()) {
        k.push_back("password");
        v.push_back(senha.c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    if (!pq().PQconnectdbParams) {
        if (erros) *erros = "\r\n(08001-" + pq().erro + ")";
        throw erroDeConexaoPostgres(pq().erro, false);
    }
    auto con = std::make_shared<ConexaoPg>();
    con->erros = erros;
    con->c = pq().PQconnectdbParams(k.data(), v.data(), 1);
    if (!con->c) throw erroDeConexaoPostgres("out of memory", false);
    // The server's notices (NOTICE, WARNING) are not errors and must not reach the terminal.
    pq().PQsetNoticeProcessor(con->c, [](void*, const char*) {}, nullptr);
    if (pq().PQstatus(con->c) != CONNECTION_OK) {
        std::string m = Trim(pq().PQerrorMessage(con->c));
        if (erros) *erros = "\r\n(08001-" + m + ")";
        throw erroDeConexaoPostgres(m, pq().PQconnectionNeedsPassword(con->c) != 0);
    }
    // Another user's lock surfaces after this wait as the busy error (Retry/Cancel) rather
    // than holding the program.
    exec(*con, "SET DateStyle = 'ISO, YMD'; SET lock_timeout = " + std::to_string(esperaOcupadoMs) +
                   "; SET statement_timeout = 0");
    // Our long statements (a month's read with its dozens of conditions) run once each: the
    // server's compilation of their expressions costs more than it saves (without it a file of
    // a million items took 0.96 of the time). A jit setting in the connection text is kept.
    if (pq().PQserverVersion(con->c) >= 110000 && !pede(con->c, "jit")) exec(*con, "SET jit = off");
    con->tempoLimite = 0;
    return con;
}

// ---- what both readers keep of a result: its columns and their types, and the current row

class LeitorPgBase : public Leitor {
public:
    const Colunas& colunas() const override { return colunas_; }
    const Valor& operator[](int i) const override {
        if (i < 0 || i >= static_cast<int>(linha_.size())) throw std::out_of_range("coluna fora do resultado");
        return linha_[static_cast<size_t>(i)];
    }
    bool falhou() const override { return falhou_; }
    std::string_view decimalExato(int i) const override {
        if (i < 0 || i >= static_cast<int>(exatos_.size())) throw std::out_of_range("coluna fora do resultado");
        return exatos_[static_cast<size_t>(i)];
    }

protected:
    // The columns of a result (the first one the reader gets).
    void definirColunas(const PGresult* r) {
        colunas_ = colunasDe(r);
        for (int i = 0; i < pq().PQnfields(r); ++i) tipos_.push_back(pq().PQftype(r, i));
        linha_.resize(tipos_.size());
        exatos_.resize(tipos_.size());
    }
    // Row `lin` of a result as the current row.
    void lerLinha(const PGresult* r, int lin) {
        const int n = colunas_.quantidade();
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            linha_[k] = valorDe(r, lin, i, tipos_[k]);
            exatos_[k] = tipos_[k] == OID_NUMERIC && !linha_[k].nulo()
                             ? std::string_view(pq().PQgetvalue(r, lin, i), static_cast<size_t>(pq().PQgetlength(r, lin, i)))
                             : std::string_view();
        }
    }

    bool falhou_ = false;
    std::vector<Oid> tipos_;
    std::vector<Valor> linha_;
    std::vector<std::string_view> exatos_;   // the texts of the row's decimals (in the result's memory)

private:
    Colunas colunas_;
};

// ---- Leitor: a server-side cursor fetched in batches

constexpr int LOTE = 5000;

class LeitorPg : public LeitorPgBase {
public:
    LeitorPg(Conexao con, bool leitura, std::string cursor, Res primeiro, Relator relator)
        : con_(std::move(con)), leitura_(leitura), cursor_(std::move(cursor)), geracao_(con_->geracao),
          relator_(std::move(relator)) {
        definirColunas(primeiro.p);
        receber(std::move(primeiro));
    }
    ~LeitorPg() override { encerrar(); }

    bool proximo() override {
        if (falhou_) return false;
        if (++atual_ >= pq().PQntuples(lote_.p)) {
            if (ultimo_) {
                encerrar();
                return false;
            }
            try {
                receber(exec(*con_, "FETCH " + std::to_string(LOTE) + " FROM " + cursor_));
                atual_ = 0;
            } catch (const ErroBanco& e) {
                falhou_ = true;
                encerrar();
                relator_.reportar(e);
                return false;
            }
            if (pq().PQntuples(lote_.p) == 0) {
                encerrar();
                return false;
            }
        }
        lerLinha(lote_.p, atual_);
        return true;
    }

private:
    void receber(Res r) {
        lote_ = std::move(r);
        atual_ = -1;
        ultimo_ = pq().PQntuples(lote_.p) < LOTE;
    }

    // Closes the cursor as soon as the rows are read, and ends the read transaction with the
    // last one, so no lock stays held longer than the reading.
    void encerrar() {
        if (encerrado_) return;
        encerrado_ = true;
        if (pq().PQstatus(con_->c) != CONNECTION_OK) return;
        if (leitura_) {
            if (!con_->emErro()) execSilencioso(*con_, ("CLOSE " + cursor_).c_str());
            if (--con_->leitores == 0 && !con_->ociosa())
                execSilencioso(*con_, con_->emErro() ? "ROLLBACK" : "COMMIT");
        } else if (con_->geracao == geracao_ && !con_->emErro()) {
            execSilencioso(*con_, ("CLOSE " + cursor_).c_str());
        }
    }

    Conexao con_;
    bool leitura_;
    std::string cursor_;
    long geracao_;
    Relator relator_;
    Res lote_;
    int atual_ = -1;
    bool ultimo_ = false, encerrado_ = false;
};

// ---- LeitorPgFluxo: the rows of one statement as the server makes them
//
// For a connection that reads for one thread. No cursor: a cursor's FETCH first copies its batch
// into a store of the server's own (a third of the server's work on the month's read). No result
// per row either: libpq's one-row mode builds a whole result for every row, the columns' names
// copied each time (half of this side's work on the month's read). The statement is described
// first, for its columns' names and types; its rows then come as the lines of a COPY in text
// form, each value the text the server would have sent. Nothing else runs on the connection
// until the last row arrived, or until the reader is let go, which cancels the rest.

// The statement without the semicolon that may end it, to be enclosed in COPY ( ... ).
std::string semFinal(std::string_view sql) {
    while (!sql.empty() && (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back()))))
        sql.remove_suffix(1);
    return std::string(sql);
}

// Undoes COPY's escapes of one value in place (a backslash before b, f, n, r, t, v or the
// character itself); returns the new length.
size_t semEscapes(char* t, size_t n) {
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        char ch = t[i];
        if (ch == '\\' && i + 1 < n) {
            switch (t[++i]) {
                case 'b': ch = '\b'; break;
                case 'f': ch = '\f'; break;
                case 'n': ch = '\n'; break;
                case 'r': ch = '\r'; break;
                case 't': ch = '\t'; break;
                case 'v': ch = '\v'; break;
                default: ch = t[i]; break;
            }
        }
        t[o++] = ch;
    }
    return o;
}

class LeitorPgFluxo : public LeitorPgBase {
public:
    LeitorPgFluxo(Conexao con, const std::string& sql, Relator relator)
        : con_(std::move(con)), relator_(std::move(relator)), sql_(sql) {
        ConexaoPg& c = *con_;
        {
            Res preparado(pq().PQprepare(c.c, "", sql.c_str(), 0, nullptr));
            if (!resultadoOk(preparado.p)) throw erroDe(c, preparado.p, sql);
            Res descrito(pq().PQdescribePrepared(c.c, ""));
            if (!resultadoOk(descrito.p)) throw erroDe(c, descrito.p, sql);
            definirColunas(descrito.p);
        }
        // The closing parenthesis on a line of its own: a statement that ends in a "--"
        // comment would otherwise comment it out.
        const std::string copia = "COPY (" + semFinal(sql) + "\n) TO STDOUT";
        if (!pq().PQsendQuery(c.c, copia.c_str())) throw erroDe(c, nullptr, sql);
        c.emFluxo = true;
        Res r(pq().PQgetResult(c.c));
        if (!r.p || pq().PQresultStatus(r.p) != PGRES_COPY_OUT) {
            ErroBanco e = erroDe(c, r.p, sql);
            r = Res();
            esvaziar();
            throw e;
        }
    }
    ~LeitorPgFluxo() override {
        if (!con_->emFluxo) return;
        // Let go before the last row: the server stops making the rest.
        if (PGcancel* cancelar = pq().PQgetCancel(con_->c)) {
            char erro[256];
            pq().PQcancel(cancelar, erro, sizeof erro);
            pq().PQfreeCancel(cancelar);
        }
        esvaziar();
    }

    bool proximo() override {
        if (!con_->emFluxo) return false;
        char* buf = nullptr;
        const int n = pq().PQgetCopyData(con_->c, &buf, 0);
        if (n > 0) {
            linhaLida_.reset(buf);
            if (lerLinhaDeTexto(buf, static_cast<size_t>(n))) return true;
            falhar(ErroBanco(erro::GENERICO, "o servidor mandou uma linha que não tem as colunas da consulta"));
            return false;
        }
        // -1: the rows ended and the statement's own result follows; -2: the connection failed.
        Res r(pq().PQgetResult(con_->c));
        if (n == -1 && r.p && pq().PQresultStatus(r.p) == PGRES_COMMAND_OK) {
            r = Res();
            esvaziar();
            return false;
        }
        ErroBanco e = erroDe(*con_, r.p, sql_);
        r = Res();
        falhar(e);
        return false;
    }

private:
    // One line of the COPY: the values apart by tabs, the line ended by a line feed, \N for NULL.
    bool lerLinhaDeTexto(char* t, size_t n) {
        if (n == 0 || t[n - 1] != '\n') return false;
        t[n - 1] = '\t';   // every value ends at a tab
        char* p = t;
        char* const fim = t + n;
        const size_t colunas = tipos_.size();
        for (size_t i = 0; i < colunas; ++i) {
            if (p >= fim) return false;
            char* aba = static_cast<char*>(std::memchr(p, '\t', static_cast<size_t>(fim - p)));
            size_t tam = static_cast<size_t>(aba - p);
            *aba = '\0';
            if (tam == 2 && p[0] == '\\' && p[1] == 'N') {
                linha_[i] = Valor();
                exatos_[i] = {};
            } else {
                if (std::memchr(p, '\\', tam)) {
                    tam = semEscapes(p, tam);
                    p[tam] = '\0';
                }
                linha_[i] = valorDeTexto(p, tam, tipos_[i]);
                exatos_[i] = tipos_[i] == OID_NUMERIC ? std::string_view(p, tam) : std::string_view();
            }
            p = aba + 1;
        }
        return p == fim;
    }

    void falhar(const ErroBanco& e) {
        falhou_ = true;
        esvaziar();
        relator_.reportar(e);
    }

    // Takes what is left of the statement's answer, so the connection can run the next one.
    void esvaziar() {
        char* buf = nullptr;
        while (pq().PQgetCopyData(con_->c, &buf, 0) > 0) pq().PQfreemem(buf);
        while (PGresult* r = pq().PQgetResult(con_->c)) {
            // Still in the rows: the connection broke in their middle, nothing more will come.
            const bool nasLinhas = pq().PQresultStatus(r) == PGRES_COPY_OUT;
            pq().PQclear(r);
            if (nasLinhas) break;
        }
        con_->emFluxo = false;
    }

    struct Liberar {
        void operator()(char* p) const { pq().PQfreemem(p); }
    };

    Conexao con_;
    Relator relator_;
    std::string sql_;
    std::unique_ptr<char, Liberar> linhaLida_;   // the current row's line: the decimals' texts point into it
};

class BackendPg;

// ---- Comando: a statement prepared on the server

class ComandoPg : public ComandoComParametros {
public:
    ComandoPg(Conexao con, std::string nome, std::string sql, int quantidade, Relator relator)
        : ComandoComParametros(std::move(sql), std::move(relator), quantidade), con_(std::move(con)),
          nome_(std::move(nome)) {}
    ~ComandoPg() override {
        if (pq().PQstatus(con_->c) == CONNECTION_OK && !con_->emErro())
            execSilencioso(*con_, ("DEALLOCATE " + nome_).c_str());
    }

    bool executar() override {
        return executarRepetindo(relator_, [&] {
            Res r = rodar();
            if (Camada_BaseDados* c = relator_.viva()) {
                c->RegistrosAfetados = afetados(r.p);
                c->RegistrosGravados += c->RegistrosAfetados;
            }
        });
    }

    std::unique_ptr<RowSet> consultar() override {
        std::unique_ptr<RowSet> rs;
        bool ok = executarRepetindo(relator_, [&] { rs = rowSetDe(rodar().p); });
        return ok ? std::move(rs) : nullptr;
    }

private:
    Res rodar() {
        Parametros p(params_, static_cast<int>(params_.size()));
        Res r(pq().PQexecPrepared(con_->c, nome_.c_str(), static_cast<int>(params_.size()), p.ptrs.data(), nullptr,
                             nullptr, 0));
        if (!resultadoOk(r.p)) throw erroDe(*con_, r.p, sql_);
        return r;
    }

    Conexao con_;
    std::string nome_;
};

// ---- the backend

class BackendPg : public Backend {
public:
    TipoBanco tipo() const override { return TipoBanco::PostgreSQL; }

    void abrir(const std::string& local, const std::string& senha, bool, int esperaOcupadoMs) override {
        local_ = local;
        senha_ = senha;
        espera_ = esperaOcupadoMs;
        con_ = conectar(local_, senha_, espera_, erros_);
    }

    void fechar() override {
        con_.reset();
        leitura_.reset();
    }

    void definirTempoLimite(int segundos) override { tempoDesejado_ = segundos; }

    std::unique_ptr<RowSet> consultar(const std::string& sql) override {
        aplicarTempo();
        return rowSetDe(exec(principal(), sql).p);
    }

    std::unique_ptr<Leitor> abrirLeitor(const std::string& sql, const std::vector<Valor>& params, Relator relator,
                                        bool emTransacao) override {
        if (emTransacao) {
            ConexaoPg& con = principal();
            std::string cursor = "zelta_c" + std::to_string(++con.proximoNome);
            execParams(con, "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql, params);
            Res primeiro = exec(con, "FETCH " + std::to_string(LOTE) + " FROM " + cursor);
            return std::make_unique<LeitorPg>(con_, false, cursor, std::move(primeiro), std::move(relator));
        }
        ConexaoPg& con = conexaoDeLeitura();
        bool propria = con.leitores == 0;
        if (propria) {
            if (!con.ociosa()) execSilencioso(con, "ROLLBACK");
            exec(con, "BEGIN");
        }
        std::string cursor = "zelta_c" + std::to_string(++con.proximoNome);
        // The savepoint keeps a failing cursor from taking the other open readers with it.
        exec(con, "SAVEPOINT zelta_leitor");
        try {
            execParams(con, "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql, params);
        } catch (const ErroBanco&) {
            execSilencioso(con, "ROLLBACK TO SAVEPOINT zelta_leitor; RELEASE SAVEPOINT zelta_leitor");
            if (propria) execSilencioso(con, "ROLLBACK");
            throw;
        }
        Res primeiro = exec(con, "RELEASE SAVEPOINT zelta_leitor; FETCH " + std::to_string(LOTE) + " FROM " + cursor);
        ++con.leitores;
        return std::make_unique<LeitorPg>(leitura_, true, cursor, std::move(primeiro), std::move(relator));
    }

    std::unique_ptr<Leitor> abrirLeitorExclusivo(const std::string& sql, Relator relator) override {
        ConexaoPg& con = conexaoDeLeitura();
        // A cursor still open on it goes on with cursors.
        if (con.leitores > 0) return abrirLeitor(sql, {}, std::move(relator), false);
        if (!con.ociosa()) execSilencioso(con, "ROLLBACK");
        // Such readers run side by side, one per core, each with a part of the work: the
        // server's own workers for one of them would only take a core from the others (as a
        // cursor's statement never had them). A setting in the connection text is kept.
        if (!con.soUmProcesso) {
            if (pq().PQserverVersion(con.c) >= 90600 && !pede(con.c, "max_parallel_workers_per_gather"))
                exec(con, "SET max_parallel_workers_per_gather = 0");
            con.soUmProcesso = true;
        }
        return std::make_unique<LeitorPgFluxo>(leitura_, sql, std::move(relator));
    }

    long executar(const std::string& sql) override {
        aplicarTempo();
        return afetados(exec(principal(), sql).p);
    }

    std::unique_ptr<Comando> preparar(const std::string& sql, Relator relator) override {
        ConexaoPg& con = principal();
        int n = 0;
        std::string convertido = converterMarcadores(sql, &n);
        std::string nome = "zelta_p" + std::to_string(++con.proximoNome);
        Res r(pq().PQprepare(con.c, nome.c_str(), convertido.c_str(), 0, nullptr));
        if (!resultadoOk(r.p)) throw erroDe(con, r.p, sql);
        return std::make_unique<ComandoPg>(con_, nome, sql, n, std::move(relator));
    }

    bool existeTabela(const std::string& tabela) override {
        return existe("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                      "AND lower(table_name) = lower(?)",
                      {Valor(tabela)});
    }
    bool existeCampo(const std::string& tabela, const std::string& campo) override {
        return existe("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                      "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)",
                      {Valor(tabela), Valor(campo)});
    }
    bool existeIndice(const std::string& tabela, const std::string& indice) override {
        return existe("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() "
                      "AND lower(tablename) = lower(?) AND lower(indexname) = lower(?)",
                      {Valor(tabela), Valor(indice)});
    }
    int tamanhoCampo(const std::string& tabela, const std::string& campo) override {
        Res r = execParams(principal(),
                           "SELECT character_maximum_length FROM information_schema.columns "
                           "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) "
                           "AND lower(column_name) = lower(?)",
                           {Valor(tabela), Valor(campo)});
        if (pq().PQntuples(r.p) == 0 || pq().PQgetisnull(r.p, 0, 0)) return -1;
        return std::atoi(pq().PQgetvalue(r.p, 0, 0));
    }
    void alterarTamanhoCampo(const std::string& tabela, const std::string& campo, int tamanho) override {
        exigirIdentificador(tabela);
        exigirIdentificador(campo);
        aplicarTempo();
        exec(principal(), "ALTER TABLE " + tabela + " ALTER COLUMN " + campo + " TYPE VARCHAR(" +
                              std::to_string(tamanho) + ")");
    }

    void iniciarTransacao() override { exec(principal(), "BEGIN"); }
    void confirmarTransacao() override {
        ConexaoPg& con = principal();
        if (con.ociosa()) return;
        Res r = exec(con, "COMMIT");
        fimDeTransacao(con);
        // The server answers a COMMIT of a failed transaction by rolling it back.
        if (std::string(pq().PQcmdStatus(r.p)) == "ROLLBACK")
            throw ErroBanco(erro::GENERICO, descricaoErro(erro::GENERICO) +
                                                " (a transação foi desfeita porque um comando dentro dela falhou)");
    }
    void desfazerTransacao() override {
        ConexaoPg& con = principal();
        if (con.ociosa()) return;
        exec(con, "ROLLBACK");
        fimDeTransacao(con);
    }
    bool podeRepetirEmTransacao() const override { return false; }

    void ajustarNumeracao(const std::string& tabela, const std::vector<std::string>& colunas) override {
        if (!identificadorSimples(tabela)) return;
        std::string chave = Minusculas(tabela);
        auto it = seriais_.find(chave);
        if (it == seriais_.end()) {
            Res r = execParams(principal(),
                               "SELECT a.attname, pg_get_serial_sequence(c.oid::regclass::text, a.attname) "
                               "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                               "WHERE c.relnamespace = current_schema()::regnamespace AND c.relname = lower(?) "
                               "AND a.attnum > 0 AND NOT a.attisdropped "
                               "AND pg_get_serial_sequence(c.oid::regclass::text, a.attname) IS NOT NULL",
                               {Valor(tabela)});
            std::vector<std::pair<std::string, std::string>> lista;
            for (int i = 0; i < pq().PQntuples(r.p); ++i) lista.emplace_back(pq().PQgetvalue(r.p, i, 0), pq().PQgetvalue(r.p, i, 1));
            it = seriais_.emplace(chave, std::move(lista)).first;
        }
        for (const auto& [coluna, sequencia] : it->second) {
            for (const auto& c : colunas) {
                if (!IguaisSemCaixa(Trim(c), coluna) || !identificadorSimples(coluna)) continue;
                execParams(principal(),
                           "SELECT setval(CAST(? AS regclass), GREATEST((SELECT COALESCE(MAX(" + coluna + "), 1) FROM " +
                               tabela + "), (SELECT last_value FROM " + sequencia + ")))",
                           {Valor(sequencia)});
            }
        }
    }

    std::string errosServidor() const override { return *erros_; }
    void limparErrosServidor() override { erros_->clear(); }

private:
    ConexaoPg& principal() {
        if (!con_) throw ErroBanco(erro::GENERICO, "a base de dados não está aberta");
        return *con_;
    }

    // The connection of the readers outside the caller's transaction, opened when first asked.
    ConexaoPg& conexaoDeLeitura() {
        if (!leitura_ || pq().PQstatus(leitura_->c) != CONNECTION_OK) {
            principal();
            leitura_ = conectar(local_, senha_, espera_, erros_);
        }
        if (leitura_->emFluxo)
            throw ErroBanco(erro::GENERICO, "a leitura anterior desta conexão ainda não terminou");
        return *leitura_;
    }

    void aplicarTempo() {
        ConexaoPg& con = principal();
        if (tempoDesejado_ == con.tempoLimite || con.emErro()) return;
        exec(con, "SET statement_timeout = " + std::to_string(tempoDesejado_ * 1000));
        con.tempoLimite = tempoDesejado_;
    }

    void fimDeTransacao(ConexaoPg& con) {
        ++con.geracao;
        con.tempoLimite = -1;   // a SET inside a rolled-back transaction is undone
    }

    bool existe(const std::string& sql, const std::vector<Valor>& params) {
        return pq().PQntuples(execParams(principal(), sql, params).p) > 0;
    }

    std::string local_, senha_;
    int espera_ = 5000;
    int tempoDesejado_ = 0;
    std::shared_ptr<std::string> erros_ = std::make_shared<std::string>();
    Conexao con_, leitura_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> seriais_;
};

}  // namespace

std::unique_ptr<Backend> criarBackendPostgres() { return std::make_unique<BackendPg>(); }

}  // namespace zelta
