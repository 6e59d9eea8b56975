// The embedded engine: one SQLite file, opened read-write.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <cctype>
#include <string>
#include "base/texto.h"
#include "db/backend.h"

namespace zelta {

namespace {

// Shared through Conexao by the backend and by each LeitorSqlite and ComandoSqlite, so the handle
// closes only when the last of them is destroyed.
struct ConexaoSqlite {
    sqlite3* db = nullptr;
    // close_v2 waits for the statements of Leitores and Comandos still alive.
    ~ConexaoSqlite() { if (db) sqlite3_close_v2(db); }
};
using Conexao = std::shared_ptr<ConexaoSqlite>;

struct Stmt {
    sqlite3_stmt* p = nullptr;
    Stmt() = default;
    explicit Stmt(sqlite3_stmt* s) : p(s) {}
    Stmt(Stmt&& o) noexcept : p(o.p) { o.p = nullptr; }
    // Assignment swaps, so the statement this object held passes to o and is finalized when o is
    // destroyed.
    Stmt& operator=(Stmt&& o) noexcept { std::swap(p, o.p); return *this; }
    Stmt(const Stmt&) = delete;
    ~Stmt() { if (p) sqlite3_finalize(p); }
};

// When rc is a primary code (it fits in the low byte), the connection's extended code is used
// instead, but only if that code's low byte equals rc. An extended code left over from some other
// error is then not reported. For example, rc 5 with extended code 517 (517 & 0xff is 5) reports
// 517.
ErroBanco erroDe(sqlite3* db, int rc, std::string_view sql = {}) {
    int codigo = rc;
    if ((rc & 0xff) == rc && db) {
        int ext = sqlite3_extended_errcode(db);
        if ((ext & 0xff) == rc) codigo = ext;
    }
    return erroDoSqlite(codigo, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), sql);
}

[[noreturn]] void lancar(sqlite3* db, int rc, std::string_view sql = {}) { throw erroDe(db, rc, sql); }

// Prepares the first statement of sql; *resto gets what follows it.
Stmt preparar(sqlite3* db, std::string_view sql, std::string_view* resto = nullptr) {
    sqlite3_stmt* st = nullptr;
    const char* fim = nullptr;
    // The length is passed, so sql need not end in a NUL. For empty or comment-only text SQLite
    // answers SQLITE_OK with a null statement, which callers must check.
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st, &fim);
    if (rc != SQLITE_OK) {
        if (st) sqlite3_finalize(st);
        lancar(db, rc, sql);
    }
    // resto points into the same buffer as sql, so it is valid only while that text lives.
    if (resto) *resto = sql.substr(static_cast<size_t>(fim - sql.data()));
    return Stmt(st);
}

Valor lerColuna(sqlite3_stmt* st, int i) {
    // The storage class of this row's value picks the Valor type, so one column can give different
    // types on different rows. BLOBs fall to the default branch and are read as text bytes.
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return Valor(static_cast<long long>(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT: return Valor(sqlite3_column_double(st, i));
        case SQLITE_NULL: return Valor();
        default: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The byte count comes from sqlite3_column_bytes after sqlite3_column_text, so NUL
            // bytes inside the text are kept.
            return Valor(std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
        }
    }
}

Colunas colunasDe(sqlite3_stmt* st) {
    std::vector<std::string> nomes;
    int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) nomes.emplace_back(sqlite3_column_name(st, i));
    return Colunas(std::move(nomes));
}

void ligar(sqlite3* db, sqlite3_stmt* st, const std::vector<Valor>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const Valor& v = params[i];
        // SQLite numbers parameters from 1, so params[0] binds ?1.
        int k = static_cast<int>(i) + 1, rc;
        if (v.nulo()) rc = sqlite3_bind_null(st, k);
        else if (v.ehInteiro()) rc = sqlite3_bind_int64(st, k, v.inteiro());
        else if (v.ehReal()) rc = sqlite3_bind_double(st, k, v.real());
        else {
            std::string t = v.texto();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because t is destroyed
            // at the end of this block.
            rc = sqlite3_bind_text(st, k, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) lancar(db, rc);
    }
}

// sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE. Without this check, a
// CREATE or a read run after an insert would report the insert's rows. A statement starting with
// WITH counts as a change only when it is not read-only.
bool ehAlteracao(sqlite3_stmt* st) {
    if (sqlite3_stmt_readonly(st)) return false;
    std::string t = Maiusculas(LTrim(sqlite3_sql(st)));
    return ComecaCom(t, "INSERT") || ComecaCom(t, "UPDATE") || ComecaCom(t, "DELETE") ||
           ComecaCom(t, "REPLACE") || ComecaCom(t, "WITH");
}

// Steps a statement to its end; answers its affected rows (0 for other statements).
long executarStmt(sqlite3* db, sqlite3_stmt* st) {
    int rc;
    // Rows the statement yields are discarded; only whether it runs to SQLITE_DONE matters.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Reset before throwing, so the failed statement releases what it holds and can be run
        // again.
        sqlite3_reset(st);
        lancar(db, rc, sqlite3_sql(st));
    }
    long n = ehAlteracao(st) ? static_cast<long>(sqlite3_changes64(db)) : 0;
    // Reset happens after sqlite3_changes64 is read. It leaves the statement ready for its next
    // run with its bound values kept.
    sqlite3_reset(st);
    return n;
}

// Converts every column of every remaining row at once, then resets the statement. The RowSet
// cursor starts on row 0.
std::unique_ptr<RowSet> lerTudo(sqlite3* db, sqlite3_stmt* st) {
    Colunas cols = colunasDe(st);
    int n = cols.quantidade();
    std::vector<std::vector<Valor>> linhas;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Valor> l;
        l.reserve(n);
        for (int i = 0; i < n; ++i) l.push_back(lerColuna(st, i));
        linhas.push_back(std::move(l));
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(st);
        lancar(db, rc, sqlite3_sql(st));
    }
    sqlite3_reset(st);
    return std::make_unique<RowSet>(std::move(cols), std::move(linhas));
}

// The CREATE TABLE text with the type of one column replaced ("" when the column is not
// found). Only that column's definition changes; its constraints stay.
std::string trocarTipoNaDefinicao(const std::string& sql, const std::string& campo, const std::string& tipo) {
    // Example: for "CREATE TABLE t (id INTEGER, nome VARCHAR(40) NOT NULL)", campo "NOME" and tipo
    // "VARCHAR(60)", the second definition becomes " nome VARCHAR(60) NOT NULL" and the rest of
    // the text is kept.
    size_t abre = sql.find('(');
    if (abre == std::string::npos) return {};
    // Column definitions: split at commas outside brackets and quotes.
    size_t inicio = abre + 1;
    int nivel = 0;
    char aspa = 0;
    for (size_t i = inicio; i <= sql.size(); ++i) {
        // The position one past the end acts as a comma, so a text without its closing bracket
        // still ends its last definition.
        char c = i < sql.size() ? sql[i] : ',';
        if (aspa) {
            if (c == aspa) aspa = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') aspa = c;
        else if (c == '[') aspa = ']';
        else if (c == '(') ++nivel;
        else if (c == ')' && nivel > 0) --nivel;
        else if ((c == ',' && nivel == 0) || (c == ')' && nivel == 0) || i == sql.size()) {
            std::string def = sql.substr(inicio, i - inicio);
            size_t n0 = def.find_first_not_of(" \t\r\n");
            if (n0 != std::string::npos) {
                size_t n1 = n0;
                while (n1 < def.size() && !std::isspace(static_cast<unsigned char>(def[n1]))) ++n1;
                std::string nome = def.substr(n0, n1 - n0);
                // A quoted or bracketed name loses its first and last character before the
                // comparison.
                if (nome.size() >= 2 && std::string("\"`[").find(nome[0]) != std::string::npos)
                    nome = nome.substr(1, nome.size() - 2);
                if (IguaisSemCaixa(nome, campo)) {
                    // The old type: words, then an optional "(size)".
                    size_t t0 = n1;
                    while (t0 < def.size() && std::isspace(static_cast<unsigned char>(def[t0]))) ++t0;
                    size_t t1 = t0;
                    while (t1 < def.size() && std::isalpha(static_cast<unsigned char>(def[t1]))) ++t1;
                    size_t depois = def.find_first_not_of(' ', t1);
                    if (depois != std::string::npos && def[depois] == '(') {
                        size_t fecha = def.find(')', depois);
                        if (fecha != std::string::npos) t1 = fecha + 1;
                    }
                    std::string novaDef = def.substr(0, n1) + " " + tipo + def.substr(t1);
                    return sql.substr(0, inicio) + novaDef + sql.substr(i);
                }
            }
            // The next definition starts after the separator. A ')' at depth 0 closes the column
            // list, so table options after it are never searched.
            inicio = i + 1;
            if (c == ')') break;
        }
    }
    return {};
}

// ---- functions the statements use

void fnArredondaDinheiro(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Any value that is not NULL, text included, is read as a double before rounding.
    sqlite3_result_double(ctx, arredondarDinheiro(sqlite3_value_double(argv[0])));
}

// SQLite's own UPPER knows only ASCII; the names in the business data carry accents.
void fnMaiusculas(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The length comes from sqlite3_value_bytes, so the whole UTF-8 text is upper-cased, not just
    // the part before a NUL.
    std::string r = Maiusculas(std::string(t ? t : "", static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// ---- Leitor: one statement stepped row by row

class LeitorSqlite : public Leitor {
public:
    // colunas_ is declared after st_, so it is built from the statement already moved in.
    // Reordering the members would make colunasDe read a null statement.
    LeitorSqlite(Conexao con, Stmt st, Relator relator)
        : con_(std::move(con)), st_(std::move(st)), relator_(std::move(relator)), colunas_(colunasDe(st_.p)) {}

    bool proximo() override {
        // Each new row only increments linhaAtual_. That makes every cached column stale at once,
        // and values are converted later in operator[].
        while (!fim_) {
            int rc = sqlite3_step(st_.p);
            if (rc == SQLITE_ROW) {
                lido_ = true;
                // The columns are converted when asked for: a wide read whose rows are mostly
                // passed over pays only for the columns looked at.
                const size_t n = static_cast<size_t>(colunas_.quantidade());
                linha_.resize(n);
                // The fill value 0 only goes into new slots. Row numbers start at 1 for the first
                // row, so 0 never counts as read.
                lidas_.resize(n, 0);
                ++linhaAtual_;
                posicionado_ = true;
                return true;
            }
            posicionado_ = false;
            if (rc == SQLITE_DONE) break;
            // The error is captured before the reset, so it describes the failed step.
            ErroBanco e = erroDe(con_->db, rc, sqlite3_sql(st_.p));
            sqlite3_reset(st_.p);
            falhou_ = true;
            fim_ = true;
            // Only a busy start can be taken up again: nothing has been read yet.
            if (relator_.reportar(e) && !lido_) {
                falhou_ = false;
                fim_ = false;
                continue;
            }
            return false;
        }
        // Once the end is reached, later calls return false without stepping again.
        fim_ = true;
        return false;
    }
    const Colunas& colunas() const override { return colunas_; }
    const Valor& operator[](int i) const override {
        if (i < 0 || i >= static_cast<int>(linha_.size())) throw std::out_of_range("coluna fora do resultado");
        const size_t k = static_cast<size_t>(i);
        // Past the end the statement holds no row: what was read of the last one stays.
        if (posicionado_ && lidas_[k] != linhaAtual_) {
            // Example: column 2 read twice on row 5 is converted once. On row 6, lidas_[2] holds
            // 5, not 6, so it is read again.
            linha_[k] = lerColuna(st_.p, i);
            lidas_[k] = linhaAtual_;
        }
        return linha_[k];
    }
    bool falhou() const override { return falhou_; }

private:
    Conexao con_;
    Stmt st_;
    Relator relator_;
    Colunas colunas_;
    // mutable because the const operator[] fills this cache.
    mutable std::vector<Valor> linha_;
    mutable std::vector<unsigned long long> lidas_;   // the row each column of linha_ was read from
    unsigned long long linhaAtual_ = 0;
    bool posicionado_ = false;
    bool fim_ = false, falhou_ = false, lido_ = false;
};

// ---- Comando: a prepared statement kept for reuse

class ComandoSqlite : public ComandoComParametros {
public:
    // The base class receives the number of parameters the statement declares.
    ComandoSqlite(Conexao con, Stmt st, std::string sql, Relator relator)
        : ComandoComParametros(std::move(sql), std::move(relator), sqlite3_bind_parameter_count(st.p)),
          con_(std::move(con)), st_(std::move(st)) {}

    bool executar() override {
        // Reset, bind and run all sit in the lambda, so every attempt starts from a fresh
        // statement with the parameters bound again.
        return executarRepetindo(relator_, [&] {
            sqlite3_reset(st_.p);
            ligar(con_->db, st_.p, params_);
            long n = executarStmt(con_->db, st_.p);
            // The counts are recorded only while relator_ still has a live layer to write them to.
            if (Camada_BaseDados* c = relator_.viva()) {
                c->RegistrosAfetados = n;
                c->RegistrosGravados += n;
            }
        });
    }

    std::unique_ptr<RowSet> consultar() override {
        std::unique_ptr<RowSet> rs;
        bool ok = executarRepetindo(relator_, [&] {
            sqlite3_reset(st_.p);
            ligar(con_->db, st_.p, params_);
            rs = lerTudo(con_->db, st_.p);
        });
        // Null when executarRepetindo reports that every attempt failed.
        return ok ? std::move(rs) : nullptr;
    }

private:
    Conexao con_;
    Stmt st_;
};

// ---- the backend

// Before the engine's first use: it keeps no count of its memory, which would take one lock
// of the whole process at every allocation of every connection (reads run in several threads).
void configurarMotor() {
    static std::once_flag feito;
    // sqlite3_config works only before the library is initialised, so this runs before the first
    // open. call_once stops concurrent opens from racing on it.
    std::call_once(feito, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

class BackendSqlite : public Backend {
public:
    TipoBanco tipo() const override { return TipoBanco::SQLite; }

    void abrir(const std::string& local, const std::string& /*senha*/, bool criar, int esperaOcupadoMs) override {
        std::error_code ec;
        // Without criar, a missing file is reported as ARQUIVO_NAO_ENCONTRADO with its path,
        // instead of the engine's own open error.
        if (!criar && !std::filesystem::exists(local, ec))
            throw ErroBanco(erro::ARQUIVO_NAO_ENCONTRADO,
                            descricaoErro(erro::ARQUIVO_NAO_ENCONTRADO) + " (" + local + ")");
        auto con = std::make_shared<ConexaoSqlite>();
        configurarMotor();
        // NOMUTEX applies only if usoDeUmaThread was called before this open.
        int flags = SQLITE_OPEN_READWRITE | (criar ? SQLITE_OPEN_CREATE : 0) | (umaThread_ ? SQLITE_OPEN_NOMUTEX : 0);
        int rc = sqlite3_open_v2(local.c_str(), &con->db, flags, nullptr);
        // On this throw con goes out of scope, and its destructor closes the handle that
        // sqlite3_open_v2 may have given even on failure.
        if (rc != SQLITE_OK) lancar(con->db, rc);
        // Needed so erroDe can find the detailed code behind a primary one.
        sqlite3_extended_result_codes(con->db, 1);
        sqlite3_busy_timeout(con->db, esperaOcupadoMs);
        // Reading the catalogue tells a file that is no database at all. A reading connection
        // of a file the program already opened leaves it to its first statement, off the
        // thread that opens it.
        if (!catalogoConferido_) executarSql(con->db, "SELECT COUNT(*) FROM sqlite_master");
        // LIKE compares as PostgreSQL does, so a statement means the same on both engines.
        executarSql(con->db, "PRAGMA case_sensitive_like = ON");
        const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(con->db, "ARREDONDA_DINHEIRO", 1, det, nullptr, fnArredondaDinheiro, nullptr, nullptr);
        sqlite3_create_function(con->db, "UPPER", 1, det, nullptr, fnMaiusculas, nullptr, nullptr);
        // Stored only after every setup step has succeeded, so a failed open leaves any earlier
        // connection in con_ as it was.
        con_ = std::move(con);
    }

    void fechar() override { con_.reset(); }

    void contarPassos(bool ligar) override {
        if (!con_) return;
        // With counting on, the handler runs about every 1000 engine instructions and adds one to
        // passos_. Returning 0 lets the statement go on, so passos() of 5 means about 5000
        // instructions.
        passos_ = 0;
        if (ligar)
            sqlite3_progress_handler(db(), 1000, [](void* n) { return ++*static_cast<long long*>(n), 0; }, &passos_);
        else
            sqlite3_progress_handler(db(), 0, nullptr, nullptr);
    }
    long long passos() const override { return passos_; }

    std::unique_ptr<RowSet> consultar(const std::string& sql) override {
        Stmt st = zelta::preparar(db(), sql);
        // Text that holds no statement gives a result with no columns and no rows, not an error.
        if (!st.p) return std::make_unique<RowSet>(Colunas(), std::vector<std::vector<Valor>>());
        return lerTudo(db(), st.p);
    }

    std::unique_ptr<Leitor> abrirLeitor(const std::string& sql, const std::vector<Valor>& params, Relator relator,
                                        bool) override {
        Stmt st = zelta::preparar(db(), sql);
        if (!st.p) throw erroDoSqlite(SQLITE_ERROR, "syntax error: empty statement", sql);
        // Parameters are bound once, here. A retried start in LeitorSqlite only resets, and the
        // bindings survive the reset.
        ligar(db(), st.p, params);
        return std::make_unique<LeitorSqlite>(con_, std::move(st), std::move(relator));
    }

    // Runs every statement in sql and answers the affected rows of the last one.
    long executar(const std::string& sql) override { return executarSql(db(), sql); }

    std::unique_ptr<Comando> preparar(const std::string& sql, Relator relator) override {
        Stmt st = zelta::preparar(db(), sql);
        if (!st.p) throw erroDoSqlite(SQLITE_ERROR, "syntax error: empty statement", sql);
        return std::make_unique<ComandoSqlite>(con_, std::move(st), sql, std::move(relator));
    }

    bool existeTabela(const std::string& tabela) override {
        // COLLATE NOCASE matches the name without regard to ASCII case. Views count as tables
        // here.
        return existe("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE",
                      {Valor(tabela)});
    }
    bool existeCampo(const std::string& tabela, const std::string& campo) override {
        return existe("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE",
                      {Valor(tabela), Valor(campo)});
    }
    bool existeIndice(const std::string& tabela, const std::string& indice) override {
        return existe("SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
                      "AND name = ?2 COLLATE NOCASE",
                      {Valor(tabela), Valor(indice)});
    }

    // Example: a declared type "VARCHAR( 40 )" gives 40, while "INTEGER" or "NUMERIC(10,2)" gives
    // -1. The limit of nine characters keeps stoi within int for a run of digits.
    int tamanhoCampo(const std::string& tabela, const std::string& campo) override {
        auto rs = consultarCom("SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE",
                               {Valor(tabela), Valor(campo)});
        if (rs->EOF_()) return -1;
        std::string tipo = (*rs)[0].texto();
        size_t a = tipo.find('('), f = tipo.find(')');
        if (a == std::string::npos || f == std::string::npos || f < a) return -1;
        std::string n = Trim(tipo.substr(a + 1, f - a - 1));
        if (n.empty() || n.size() > 9 || Fun_Somente_Numeros(n) != n) return -1;
        return std::stoi(n);
    }

    // SQLite has no ALTER COLUMN. It does not enforce a declared size, so only the declared
    // type in the catalogue changes; that is the documented way of editing the schema text
    // of a change that leaves the stored data as it is.
    void alterarTamanhoCampo(const std::string& tabela, const std::string& campo, int tamanho) override {
        // The name is read back from the catalogue, so the UPDATE below matches the stored
        // spelling exactly.
        auto rs = consultarCom("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                               {Valor(tabela)});
        if (rs->EOF_()) throw erroDoSqlite(SQLITE_ERROR, "no such table: " + tabela);
        std::string nome = (*rs)[0].texto(), sqlTabela = (*rs)[1].texto();
        std::string novo = trocarTipoNaDefinicao(sqlTabela, campo, "VARCHAR(" + std::to_string(tamanho) + ")");
        if (novo.empty()) throw erroDoSqlite(SQLITE_ERROR, "no such column: " + campo);
        // Opens its own IMMEDIATE transaction only when none is running. Inside the caller's
        // transaction, the edit commits or rolls back with it.
        bool propria = sqlite3_get_autocommit(db()) != 0;
        if (propria) executarSql(db(), "BEGIN IMMEDIATE");
        try {
            auto v = consultarCom("PRAGMA schema_version", {});
            long long versao = (*v)[0].inteiro();
            executarSql(db(), "PRAGMA writable_schema = ON");
            auto up = zelta::preparar(db(), "UPDATE sqlite_master SET sql = ?1 WHERE type = 'table' AND name = ?2");
            ligar(db(), up.p, {Valor(novo), Valor(nome)});
            executarStmt(db(), up.p);
            // Raising schema_version makes connections, this one included, read the schema again,
            // so the edited type takes effect.
            executarSql(db(), "PRAGMA schema_version = " + std::to_string(versao + 1));
            executarSql(db(), "PRAGMA writable_schema = OFF");
            if (propria) executarSql(db(), "COMMIT");
        } catch (...) {
            // sqlite3_exec is used here so the cleanup cannot throw and replace the exception
            // being passed on.
            sqlite3_exec(db(), "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
            if (propria) sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // IMMEDIATE takes the write lock at once, so a transaction never fails half way because
    // another workstation started writing.
    void iniciarTransacao() override { executarSql(db(), "BEGIN IMMEDIATE"); }
    void confirmarTransacao() override {
        // In autocommit mode no transaction is open, so commit is skipped instead of failing;
        // rollback below does the same.
        if (sqlite3_get_autocommit(db())) return;
        executarSql(db(), "COMMIT");
    }
    void desfazerTransacao() override {
        if (sqlite3_get_autocommit(db())) return;
        executarSql(db(), "ROLLBACK");
    }
    bool podeRepetirEmTransacao() const override { return true; }
    void usoDeUmaThread() override { umaThread_ = true; }
    void catalogoConferido() override { catalogoConferido_ = true; }
    bool livre() const override {
        // The connection is free when nothing else holds it (no live Leitor or Comando), no
        // statement is still prepared on it and no transaction is open.
        return con_ && con_.use_count() == 1 && !sqlite3_next_stmt(con_->db, nullptr) &&
               sqlite3_get_autocommit(con_->db);
    }
    bool compartilhavel() const override {
        const char* arquivo = con_ ? sqlite3_db_filename(con_->db, "main") : nullptr;
        // An in-memory or temporary database reports an empty file name, so only a database in a
        // file counts as shareable.
        return arquivo && *arquivo;
    }

private:
    sqlite3* db() const {
        if (!con_) throw ErroBanco(erro::GENERICO, "a base de dados não está aberta");
        return con_->db;
    }

    static long executarSql(sqlite3* db, std::string_view sql) {
        long n = 0;
        // The loop stops at trailing blanks. The size check stops on text the engine cannot
        // advance through. For "BEGIN; COMMIT;" two statements run and the count of COMMIT is
        // answered.
        while (!Trim(sql).empty()) {
            std::string_view resto;
            Stmt st = zelta::preparar(db, sql, &resto);
            // A piece holding only comments gives no statement and is skipped.
            if (st.p) n = executarStmt(db, st.p);
            if (resto.size() == sql.size()) break;
            sql = resto;
        }
        return n;
    }

    std::unique_ptr<RowSet> consultarCom(const std::string& sql, const std::vector<Valor>& params) {
        Stmt st = zelta::preparar(db(), sql);
        // Every caller passes a fixed query that is not empty, so preparing it gives a statement.
        ligar(db(), st.p, params);
        return lerTudo(db(), st.p);
    }

    bool existe(const std::string& sql, const std::vector<Valor>& params) { return !consultarCom(sql, params)->vazio(); }

    Conexao con_;
    long long passos_ = 0;
    bool umaThread_ = false;
    // When set, abrir skips reading the catalogue and leaves it to the first statement.
    bool catalogoConferido_ = false;
};

}  // namespace

// Each call gives a backend with no connection; abrir must run before any query.
std::unique_ptr<Backend> criarBackendSqlite() { return std::make_unique<BackendSqlite>(); }

}  // namespace zelta
