#include "db/leitura_paralela.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "db/backend.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zelta {

namespace {

// The reading connections kept for later reads, with the database they reach. Never destroyed:
// a connection let go at the program's exit, after the statics, still finds it.
struct Guardadas {
    std::mutex m;
    std::vector<std::pair<std::string, std::unique_ptr<Backend>>> livres;
};

Guardadas& guardadas() {
    static Guardadas* g = new Guardadas;
    return *g;
}

constexpr size_t GUARDADAS_NO_MAXIMO = 4;

std::unique_ptr<Backend> guardada(const std::string& chave) {
    Guardadas& g = guardadas();
    std::lock_guard<std::mutex> trava(g.m);
    for (auto it = g.livres.begin(); it != g.livres.end(); ++it) {
        if (it->first != chave) continue;
        std::unique_ptr<Backend> b = std::move(it->second);
        g.livres.erase(it);
        return b;
    }
    return nullptr;
}

}  // namespace

ConexaoLeitura::~ConexaoLeitura() {
    if (!backend_ || chave_.empty()) return;
    // A server connection that streamed rows may have been left inside a read. One of the
    // embedded database is kept when nothing of it is in use any more; its key names the file
    // by its device and inode, so a file put back from a backup is not read through it.
    if (tipo_ == TipoBanco::PostgreSQL ? !guardar_ : !backend_->livre()) return;
    Guardadas& g = guardadas();
    std::lock_guard<std::mutex> trava(g.m);
    if (g.livres.size() >= GUARDADAS_NO_MAXIMO) g.livres.erase(g.livres.begin());   // the oldest
    g.livres.emplace_back(std::move(chave_), std::move(backend_));
}

// The database the connections reach, as the program's connection was opened; for a file,
// the file now at that path. Empty when that cannot be told: nothing is then kept or taken.
std::string ConexaoLeitura::chaveDoBanco(const Camada_BaseDados& db) {
    std::string chave = std::to_string(static_cast<int>(db.TipoBancoDados)) + '\n' + db.localAbertura_ + '\n' +
                        db.BancoDados_Senha + '\n' + std::to_string(db.EsperaOcupadoMs);
    if (db.TipoBancoDados == TipoBanco::PostgreSQL) return chave;
    struct stat st {};
    if (stat(db.localAbertura_.c_str(), &st) != 0) return {};
    return chave + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
}

bool ConexaoLeitura::possivel(const Camada_BaseDados& db) {
    if (!db.backend_ || !db.backend_->compartilhavel() || db.localAbertura_.empty()) return false;
    // Writes of an open transaction are seen by that connection alone.
    return !db.EmTransacao || db.RegistrosGravados == db.gravadosAoIniciar_;
}

std::vector<std::unique_ptr<ConexaoLeitura>> ConexaoLeitura::abrir(const Camada_BaseDados& db, int n) {
    std::vector<std::unique_ptr<ConexaoLeitura>> r;
    if (n < 1 || !possivel(db)) return r;
    try {
        const std::string chave = chaveDoBanco(db);
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<ConexaoLeitura> c(new ConexaoLeitura);
            c->tipo_ = db.TipoBancoDados;
            c->chave_ = chave;
            if (!chave.empty()) c->backend_ = guardada(chave);
            if (!c->backend_) {
                c->backend_ = db.TipoBancoDados == TipoBanco::PostgreSQL ? criarBackendPostgres() : criarBackendSqlite();
                c->backend_->usoDeUmaThread();
                c->backend_->catalogoConferido();
                c->backend_->abrir(db.localAbertura_, db.BancoDados_Senha, false, db.EsperaOcupadoMs);
            }
            r.push_back(std::move(c));
        }
    } catch (const ErroBanco&) {
        r.clear();
    }
    return r;
}

std::unique_ptr<Leitor> ConexaoLeitura::consultar(const std::string& sql) {
    guardar_ = false;
    return abrirLeitor(sql);
}

std::unique_ptr<Leitor> ConexaoLeitura::abrirLeitor(const std::string& sql) {
    Relator relator;
    relator.chamadorTrataErro = true;   // no layer behind it: every failure is thrown
    relator.rotina = "ConexaoLeitura.consultar";
    relator.sql = sql;
    auto l = backend_->abrirLeitorExclusivo(sql, relator);
    if (!l) throw ErroBanco(erro::GENERICO, "a leitura não pôde ser aberta");
    return l;
}

std::unique_ptr<Comando> ConexaoLeitura::preparar(const std::string& sql) {
    // A statement run by a caller may fail half way: the connection is not kept afterwards.
    guardar_ = false;
    Relator relator;
    relator.chamadorTrataErro = true;
    relator.rotina = "ConexaoLeitura.preparar";
    relator.sql = sql;
    auto c = backend_->preparar(sql, relator);
    if (!c) throw ErroBanco(erro::GENERICO, "a leitura não pôde ser preparada");
    return c;
}

void ConexaoLeitura::percorrer(const std::string& sql, const std::function<void(const Leitor&)>& linha,
                               const std::function<void(const Leitor&)>& aberta) {
    // Kept afterwards only if this read ends whole.
    const bool guardar = guardar_;
    guardar_ = false;
    auto leitor = abrirLeitor(sql);
    if (aberta) aberta(*leitor);
    while (leitor->proximo()) linha(*leitor);
    if (leitor->falhou()) throw ErroBanco(erro::GENERICO, "a leitura em outra conexão falhou");
    leitor.reset();
    guardar_ = guardar;
}

std::unique_ptr<RowSet> ConexaoLeitura::carregar(const std::string& sql) {
    Colunas colunas;
    std::vector<std::vector<Valor>> linhas;
    percorrer(
        sql,
        [&](const Leitor& leitor) {
            const int n = colunas.quantidade();
            std::vector<Valor> l;
            l.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) l.push_back(leitor[i]);
            linhas.push_back(std::move(l));
        },
        [&](const Leitor& leitor) { colunas = leitor.colunas(); });
    return std::make_unique<RowSet>(colunas, std::move(linhas));
}

void emParalelo(int n, const std::function<void(int)>& tarefa) {
    if (n <= 0) return;
    std::vector<std::exception_ptr> erros(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(n - 1));
    auto rodar = [&](int i) {
        try {
            tarefa(i);
        } catch (...) {
            erros[static_cast<size_t>(i)] = std::current_exception();
        }
    };
    for (int i = 0; i + 1 < n; ++i) threads.emplace_back(rodar, i);
    rodar(n - 1);
    for (auto& t : threads) t.join();
    for (auto& e : erros)
        if (e) std::rethrow_exception(e);
}

int leiturasSimultaneas() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 4u));
}

std::vector<std::unique_ptr<RowSet>> carregarAoMesmoTempo(const Camada_BaseDados& db,
                                                          const std::vector<std::string>& sql) {
    const int n = static_cast<int>(sql.size());
    if (n < 2) return {};
    auto conexoes = ConexaoLeitura::abrir(db, n);
    if (static_cast<int>(conexoes.size()) != n) return {};
    std::vector<std::unique_ptr<RowSet>> lidos(sql.size());
    emParalelo(n, [&](int i) {
        const size_t k = static_cast<size_t>(i);
        lidos[k] = conexoes[k]->carregar(sql[k]);
    });
    return lidos;
}

std::unique_ptr<RowSet> carregarEmPartes(const Camada_BaseDados& db, const std::vector<std::string>& partes) {
    auto lidos = carregarAoMesmoTempo(db, partes);
    if (lidos.empty()) return nullptr;
    for (size_t k = 1; k < lidos.size(); ++k) lidos.front()->anexar(std::move(*lidos[k]));
    return std::move(lidos.front());
}

struct LeituraAdiante::Estado {
    std::string sql, marca;
    std::unique_ptr<ConexaoLeitura> conexao;
    std::future<std::unique_ptr<RowSet>> lido;   // after its connection: waited for first
    ~Estado() {
        if (lido.valid()) lido.wait();
    }
};

namespace {

// The calling thread gives way to every other thread of the machine. Best effort: where the
// system refuses, it reads at the usual priority.
void abaixarPrioridade() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
}

}  // namespace

LeituraAdiante::LeituraAdiante(Camada_BaseDados& db, std::string sql) {
    if (leiturasSimultaneas() < 2 || !ConexaoLeitura::possivel(db)) return;
    auto e = std::make_unique<Estado>();
    e->marca = db.MarcaAlteracoes();
    if (e->marca.empty()) return;
    auto cons = ConexaoLeitura::abrir(db, 1);
    if (cons.empty()) return;
    e->sql = std::move(sql);
    e->conexao = std::move(cons.front());
    try {
        e->lido = std::async(std::launch::async, [c = e->conexao.get(), q = e->sql] { return c->carregar(q); });
    } catch (const std::system_error&) {
        return;   // no thread to be had: read where asked
    }
    e_ = std::move(e);
}

LeituraAdiante::LeituraAdiante() = default;
LeituraAdiante::~LeituraAdiante() = default;
LeituraAdiante::LeituraAdiante(LeituraAdiante&&) noexcept = default;
LeituraAdiante& LeituraAdiante::operator=(LeituraAdiante&&) noexcept = default;

void LeituraAdiante::esperar() const {
    if (e_ && e_->lido.valid()) e_->lido.wait();
}

std::unique_ptr<RowSet> LeituraAdiante::tomar(Camada_BaseDados& db, const std::string& sql) {
    if (!e_) return nullptr;
    std::unique_ptr<Estado> e = std::move(e_);
    std::unique_ptr<RowSet> r;
    try {
        r = e->lido.get();
    } catch (...) {
        return nullptr;
    }
    if (e->sql != sql || db.MarcaAlteracoes() != e->marca) return nullptr;
    return r;
}

struct LeiturasEmFundo::Estado {
    std::vector<std::string> sql;
    std::string marca;
    std::unique_ptr<ConexaoLeitura> conexao;
    std::vector<std::promise<std::unique_ptr<RowSet>>> prontos;
    std::vector<std::future<std::unique_ptr<RowSet>>> lidos;
    std::vector<bool> tomados;
    std::atomic<bool> parar{false};
    std::thread leitor;   // last: it ends before the rest goes
    ~Estado() {
        parar = true;
        if (leitor.joinable()) leitor.join();
    }
};

LeiturasEmFundo::LeiturasEmFundo(Camada_BaseDados& db, std::vector<std::string> sql) {
    if (sql.empty() || leiturasSimultaneas() < 2 || !ConexaoLeitura::possivel(db)) return;
    auto e = std::make_unique<Estado>();
    e->marca = db.MarcaAlteracoes();
    if (e->marca.empty()) return;
    auto cons = ConexaoLeitura::abrir(db, 1);
    if (cons.empty()) return;
    e->conexao = std::move(cons.front());
    e->sql = std::move(sql);
    e->prontos.resize(e->sql.size());
    for (auto& p : e->prontos) e->lidos.push_back(p.get_future());
    e->tomados.assign(e->sql.size(), false);
    try {
        e->leitor = std::thread([x = e.get()] {
            abaixarPrioridade();
            for (size_t i = 0; i < x->sql.size(); ++i) {
                if (x->parar) {
                    for (; i < x->sql.size(); ++i) x->prontos[i].set_value(nullptr);
                    return;
                }
                try {
                    x->prontos[i].set_value(x->conexao->carregar(x->sql[i]));
                } catch (...) {
                    x->prontos[i].set_exception(std::current_exception());
                }
            }
        });
    } catch (const std::system_error&) {
        return;   // no thread to be had: each is read where asked
    }
    e_ = std::move(e);
}

LeiturasEmFundo::LeiturasEmFundo() = default;
LeiturasEmFundo::~LeiturasEmFundo() = default;
LeiturasEmFundo::LeiturasEmFundo(LeiturasEmFundo&&) noexcept = default;
LeiturasEmFundo& LeiturasEmFundo::operator=(LeiturasEmFundo&&) noexcept = default;

void LeiturasEmFundo::esperar() const {
    if (!e_) return;
    for (const auto& l : e_->lidos)
        if (l.valid()) l.wait();
}

std::unique_ptr<RowSet> LeiturasEmFundo::tomar(Camada_BaseDados& db, const std::string& sql) {
    if (!e_) return nullptr;
    for (size_t i = 0; i < e_->sql.size(); ++i) {
        if (e_->sql[i] != sql || e_->tomados[i]) continue;
        e_->tomados[i] = true;
        std::unique_ptr<RowSet> r;
        try {
            r = e_->lidos[i].get();
        } catch (...) {
            return nullptr;
        }
        if (db.MarcaAlteracoes() != e_->marca) return nullptr;
        return r;
    }
    return nullptr;
}

std::vector<std::string> RecortesDeDias(const Camada_BaseDados& db, const Data& inicio, const Data& fim,
                                        const std::string& coluna, int n) {
    const Data a = inicio.soData();
    const long dias = std::max(fim.soData().serialDias() - a.serialDias() + 1, 1L);
    n = static_cast<int>(std::clamp<long>(n, 1, dias));
    auto dia = [&](int i) { return db.Con_DataHora(a.somarDias(static_cast<int>(dias * i / n)), true); };
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) {
        std::string s;
        if (i > 0) s += " AND " + coluna + " >= " + dia(i);
        if (i + 1 < n) s += " AND " + coluna + " < " + dia(i + 1);
        r.push_back(s);
    }
    return r;
}

}  // namespace zelta
