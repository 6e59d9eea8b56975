/*
 * Lets only one job run at a time on a base, using two layers of locks. The first is an exclusive
 * non-blocking flock on a file in the base directory. The second, on an open PostgreSQL
 * connection, is one session advisory lock for each month of the period, keyed by a hash of
 * database, schema and month. The process-wide EstadoTrava holds the file descriptor, the
 * connection, the keys obtained and a depth count, so a nested TravaExecucao only adds to the
 * count, and only the outermost liberar releases anything. The holder writes its time and
 * "user/host" into the file and into its connection's application_name, and a refused job reads
 * them back from either place to build its message.
 */
#include "efd/trava_execucao.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/sessao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// The process's locks; nested jobs only count.
struct EstadoTrava {
    // The number of TravaExecucao objects of this process sharing the held locks. 0 means none are
    // held.
    int profundidade = 0;
    // The lock file, open while the locks are held, and -1 otherwise.
    int fd = -1;
    // The connection that holds the server locks, or null when there are none.
    Camada_BaseDados* db = nullptr;
    // Only the keys actually obtained, so that release unlocks exactly these.
    std::vector<int64_t> chaves;
};

EstadoTrava& estado() {
    static EstadoTrava e;
    return e;
}

// Marks the holder's server connection; the server keeps only printable ASCII there, so
// other bytes travel as %XX.
const char* const PREFIXO_APLICACAO = "Dravik|";

// Bytes outside printable ASCII, and '%' itself, become "%" plus two uppercase hex digits.
// Example: '%' gives "%25" and a tab gives "%09", so decodificar gets the text back exactly.
std::string codificar(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '%') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

// Only uppercase hex digits are read. A '%' that is not followed by two of them is kept as a plain
// character.
std::string decodificar(const std::string& s) {
    auto h = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = h(s[i + 1]), b = h(s[i + 2]);
            if (a >= 0 && b >= 0) {
                r += static_cast<char>(a * 16 + b);
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// The application name fits the server's 63 bytes: the user is cut first.
std::string nomeAplicacao(const std::string& hora, const std::string& quem) {
    std::string q = quem;
    std::string t;
    // The user is encoded before its length is measured, because encoding can triple a byte. The
    // loop drops one UTF-8 character at a time until the result fits or the user is empty.
    for (;;) {
        t = PREFIXO_APLICACAO + hora + "|" + codificar(q);
        if (t.size() <= 63 || q.empty()) break;
        q = EsquerdaUtf8(q, TamanhoUtf8(q) - 1);
    }
    // The cut covers the case where the prefix and time alone, with an empty user, are still too
    // long.
    return t.substr(0, 63);
}

std::string horaAgora() { return Data::agora().formatar("hh:nn"); }

uint64_t fnv1a(const std::string& s) {
    // This is 64-bit FNV-1a. The multiplication wraps modulo 2^64.
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

bool lerTexto(int fd, std::string& texto) {
    char buf[512];
    texto.clear();
    // Reads from offset 0 whatever the descriptor's position was. Reading stops once more than
    // 4096 bytes have arrived.
    if (lseek(fd, 0, SEEK_SET) < 0) return false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        texto.append(buf, static_cast<size_t>(n));
        if (texto.size() > 4096) break;
    }
    return true;
}

// "HH:MM\nQUEM\n" of the lock file's holder ("?" where it left nothing yet).
std::string mensagemDoArquivo(const std::string& caminho) {
    // "?" stays when the file cannot be opened or read, or when a line is blank, for example when
    // the holder has truncated the file but not written it yet.
    std::string hora = "?", quem = "?";
    int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string t;
        if (lerTexto(fd, t)) {
            // CR is removed, so a file with CR LF line endings reads the same way.
            auto linhas = Dividir(Substituir(t, "\r", ""), '\n');
            if (!linhas.empty() && !Trim(linhas[0]).empty()) hora = Trim(linhas[0]);
            if (linhas.size() > 1 && !Trim(linhas[1]).empty()) quem = Trim(linhas[1]);
        }
        close(fd);
    }
    return MensagemOutraExecucao(hora, quem);
}

// The month keys of the period, first to last.
std::vector<std::pair<int, int>> mesesDoPeriodo(const Data& inicio, const Data& fim) {
    std::vector<std::pair<int, int>> meses;
    int a = inicio.ano, m = inicio.mes;
    // Months are compared as year × 12 + month. Example: 11/2023 to 02/2024 gives (2023,11),
    // (2023,12), (2024,1), (2024,2). At most 240 months are produced.
    const int ultimo = fim.ano * 12 + fim.mes;
    while (a * 12 + m <= ultimo && meses.size() < 240) {
        meses.emplace_back(a, m);
        if (++m > 12) {
            m = 1;
            ++a;
        }
    }
    // An end date before the start still yields one month, the start's, so a job always takes at
    // least one server lock.
    if (meses.empty()) meses.emplace_back(inicio.ano, inicio.mes);
    return meses;
}

std::string mensagemDoServidor(Camada_BaseDados& db, int64_t chave) {
    // In pg_locks, a bigint advisory key shows as classid (high 32 bits) and objid (low 32 bits)
    // with objsubid 1, so the key is split the same way for the query.
    const uint64_t u = static_cast<uint64_t>(chave);
    std::string hora = "?", quem = "?";
    try {
        auto rs = db.CONSULTA_Carregar(
            "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 "
            "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
            "AND CAST(l.classid AS BIGINT) = " + std::to_string(u >> 32) +
                " AND CAST(l.objid AS BIGINT) = " + std::to_string(u & 0xffffffffULL) + " LIMIT 1",
            true);
        if (rs && !rs->vazio()) {
            const std::string nome = rs->linha(0)[0].texto();
            // Connections whose name lacks the prefix keep "?" for both time and user.
            if (ComecaCom(nome, PREFIXO_APLICACAO)) {
                auto partes = Dividir(nome.substr(std::strlen(PREFIXO_APLICACAO)), '|');
                if (!partes.empty() && !partes[0].empty()) hora = partes[0];
                if (partes.size() > 1 && !partes[1].empty()) quem = decodificar(partes[1]);
            }
        }
    } catch (const ErroBanco&) {
        // Who holds it is a courtesy; the refusal stands without it.
    }
    return MensagemOutraExecucao(hora, quem);
}

void soltarServidor(EstadoTrava& e) {
    // Unlocking is tried only while the recorded connection is still open. Errors on each key are
    // ignored.
    if (e.db && e.db->aberto() && e.db->TipoBancoDados == TipoBanco::PostgreSQL) {
        for (int64_t k : e.chaves) {
            try {
                e.db->CONSULTA_Carregar("SELECT pg_advisory_unlock(" + std::to_string(k) + ")", true);
            } catch (const ErroBanco&) {
                // A connection that is gone holds nothing any more.
            }
        }
        try {
            // Puts application_name back to the plain name, so the connection no longer shows the
            // holder's time and user.
            e.db->CONSULTA_Carregar("SELECT set_config('application_name', 'Dravik', false)", true);
        } catch (const ErroBanco&) {
        }
    }
    // Cleared even when nothing could be unlocked, so the state never points at a connection after
    // release.
    e.chaves.clear();
    e.db = nullptr;
}

}  // namespace

std::string MensagemOutraExecucao(const std::string& hora, const std::string& quem) {
    return "Outra geração (verificação, recálculo) está em andamento nesta base desde " + hora + " por " + quem;
}

std::string CaminhoTravaBase(const std::string& diretorioBase) {
    // The file name is appended directly, with no separator added between directory and name.
    return (diretorioBase.empty() ? std::string("./") : diretorioBase) + ".dravik-execucao.lock";
}

std::string QuemExecuta() {
    // The session user comes first, then the operating-system account, then "?".
    std::string usuario = Trim(sessao().usuario.nome);
    if (usuario.empty()) {
        if (const passwd* pw = getpwuid(getuid())) usuario = pw->pw_name;
    }
    if (usuario.empty()) usuario = "?";
    char host[256] = {};
    // The zeroed buffer and the size minus one keep the name null-terminated even when gethostname
    // truncates it.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "?");
    return usuario + "/" + host;
}

int64_t ChaveTravaServidor(Camada_BaseDados& db, int ano, int mes) {
    std::string empresa;
    auto rs = db.CONSULTA_Carregar("SELECT current_database(), current_schema()", true);
    // The key covers database and schema, so two companies on one server never share a month's
    // lock. If the query returns nothing, empresa stays empty.
    if (rs && !rs->vazio()) empresa = rs->linha(0)[0].texto() + "/" + rs->linha(0)[1].texto();
    return static_cast<int64_t>(fnv1a("zelta-execucao/" + empresa + "/" + std::to_string(ano) + "-" + std::to_string(mes)));
}

bool TravaExecucao::adquirir(Camada_BaseDados& db, const Data& inicio, const Data& fim) {
    mensagem_.clear();
    ocupada_ = false;
    EstadoTrava& e = estado();
    // An object that already holds the locks returns true without changing the depth.
    if (propria_) return true;
    // Another job of this process holds the locks: this one only joins and counts.
    if (e.profundidade > 0) {
        ++e.profundidade;
        propria_ = true;
        return true;
    }

    const std::string caminho = CaminhoTravaBase(sessao().diretorioBase);
    // O_CREAT lets the first job create the file. O_CLOEXEC stops child processes from inheriting
    // the descriptor, and with it the lock.
    int fd = open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        mensagem_ = "Não foi possível criar o arquivo de controle " + caminho + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        // EWOULDBLOCK means another process holds the lock, so this is reported as busy with the
        // holder read from the file. Any other errno is a plain failure.
        if (err == EWOULDBLOCK) {
            ocupada_ = true;
            mensagem_ = mensagemDoArquivo(caminho);
        } else {
            mensagem_ = "Não foi possível travar o arquivo de controle " + caminho + ": " + std::strerror(err);
        }
        return false;
    }
    const std::string hora = horaAgora(), quem = QuemExecuta();
    const std::string conteudo = hora + "\n" + quem + "\n";
    // The file is truncated before writing at offset 0, so no longer text from an earlier holder
    // is left behind.
    if (ftruncate(fd, 0) == 0) {
        ssize_t n = pwrite(fd, conteudo.data(), conteudo.size(), 0);
        (void)n;   // who holds the base is a courtesy for the refused job
    }

    // Without an open PostgreSQL connection, the file lock alone guards the job.
    if (db.aberto() && db.TipoBancoDados == TipoBanco::PostgreSQL) {
        e.db = &db;
        try {
            // The months are tried in order, and the first refusal stops the loop. Keys taken
            // before that are in e.chaves, so soltarServidor below releases them.
            for (const auto& [ano, mes] : mesesDoPeriodo(inicio, fim)) {
                const int64_t chave = ChaveTravaServidor(db, ano, mes);
                auto rs = db.CONSULTA_Carregar(
                    "SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(chave) + ") THEN 1 ELSE 0 END", true);
                if (!rs || rs->vazio() || rs->linha(0)[0].inteiro() != 1) {
                    ocupada_ = true;
                    mensagem_ = mensagemDoServidor(db, chave);
                    break;
                }
                e.chaves.push_back(chave);
            }
            // The holder's name is published only once every month is locked.
            if (!ocupada_)
                db.CONSULTA_Carregar("SELECT set_config('application_name', " + db.Con_Texto(nomeAplicacao(hora, quem)) +
                                         ", false)",
                                     true);
        } catch (const ErroBanco& erro) {
            // A database error becomes the message. ocupada_ keeps whatever value it had before
            // the error.
            mensagem_ = "Ocorreu o erro " + std::to_string(erro.numero) + " na base de dados (PostgreSQL): " + erro.what();
        }
        // Any message means failure: server keys, file lock and descriptor are all released before
        // returning.
        if (!mensagem_.empty()) {
            soltarServidor(e);
            flock(fd, LOCK_UN);
            close(fd);
            return false;
        }
    }
    // The state records the descriptor and depth 1 only on full success.
    e.fd = fd;
    e.profundidade = 1;
    propria_ = true;
    return true;
}

void TravaExecucao::liberar() {
    // An object that never acquired, or already released, does nothing.
    if (!propria_) return;
    propria_ = false;
    EstadoTrava& e = estado();
    // Inner releases only lower the count. The one that brings it to 0 frees the server keys and
    // the file.
    if (e.profundidade <= 0 || --e.profundidade > 0) return;
    soltarServidor(e);
    if (e.fd >= 0) {
        flock(e.fd, LOCK_UN);
        close(e.fd);
        e.fd = -1;
    }
}

}  // namespace zelta
