// The server engine's texts, apart from any connection: whether a location names a server,
// the connection text with its password taken out, and the statement's "?" markers turned
// into the server's numbered ones.
#include <cctype>
#include <string>

#include "base/texto.h"
#include "db/backend.h"

namespace zelta {

bool ehConexaoPostgres(std::string_view local) {
    std::string t = Trim(local);
    if (ComecaCom(t, "postgresql://", true) || ComecaCom(t, "postgres://", true)) return true;
    // key=value conninfo: a word, blanks, "="
    size_t i = 0;
    while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
    if (i == 0) return false;
    while (i < t.size() && t[i] == ' ') ++i;
    return i < t.size() && t[i] == '=';
}

namespace {
std::string decodificarPercentual(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            r += static_cast<char>(std::strtol(std::string(s.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}
}  // namespace

std::string conexaoSemSenha(std::string_view local, std::string* senha) {
    std::string t(local);
    if (senha) senha->clear();
    size_t esquema = t.find("://");
    if (esquema != std::string::npos && ehConexaoPostgres(t)) {
        size_t ini = esquema + 3;
        size_t fimAut = t.find_first_of("/?", ini);
        if (fimAut == std::string::npos) fimAut = t.size();
        size_t arroba = t.rfind('@', fimAut);
        if (arroba != std::string::npos && arroba >= ini) {
            size_t doisPontos = t.find(':', ini);
            if (doisPontos != std::string::npos && doisPontos < arroba) {
                if (senha) *senha = decodificarPercentual(t.substr(doisPontos + 1, arroba - doisPontos - 1));
                t.erase(doisPontos, arroba - doisPontos);
            }
        }
        size_t q = t.find('?', ini);
        if (q != std::string::npos) {
            // Query parameters: drop password=..., keep the others.
            std::vector<std::string> mantidos;
            for (const auto& par : Dividir(t.substr(q + 1), '&')) {
                if (ComecaCom(par, "password=")) {
                    if (senha && senha->empty()) *senha = decodificarPercentual(par.substr(9));
                } else if (!par.empty()) {
                    mantidos.push_back(par);
                }
            }
            t = t.substr(0, q) + (mantidos.empty() ? "" : "?" + Juntar(mantidos, "&"));
        }
        return t;
    }
    // key=value conninfo: password = value, the value bare or in apostrophes (\ escapes).
    size_t p = 0;
    while ((p = t.find("password", p)) != std::string::npos) {
        bool inicio = p == 0 || std::isspace(static_cast<unsigned char>(t[p - 1]));
        size_t i = p + 8;
        while (i < t.size() && t[i] == ' ') ++i;
        if (!inicio || i >= t.size() || t[i] != '=') {
            p += 8;
            continue;
        }
        ++i;
        while (i < t.size() && t[i] == ' ') ++i;
        std::string valor;
        if (i < t.size() && t[i] == '\'') {
            for (++i; i < t.size() && t[i] != '\''; ++i) {
                if (t[i] == '\\' && i + 1 < t.size()) ++i;
                valor += t[i];
            }
            if (i < t.size()) ++i;
        } else {
            while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i]))) valor += t[i++];
        }
        if (senha) *senha = valor;
        t = Trim(t.substr(0, p) + " " + t.substr(i));
        while (t.find("  ") != std::string::npos) t = Substituir(t, "  ", " ");
        break;
    }
    return t;
}

std::string converterMarcadores(std::string_view sql, int* quantidade) {
    std::string r;
    r.reserve(sql.size() + 16);
    int n = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            // Quoted text is copied as it stands; a doubled quote stays inside it.
            r += c;
            for (++i; i < sql.size(); ++i) {
                r += sql[i];
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        r += sql[++i];
                        continue;
                    }
                    break;
                }
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            size_t fim = sql.find('\n', i);
            if (fim == std::string_view::npos) fim = sql.size();
            r.append(sql.substr(i, fim - i));
            i = fim - 1;
        } else if (c == '?') {
            r += "$" + std::to_string(++n);
        } else {
            r += c;
        }
    }
    if (quantidade) *quantidade = n;
    return r;
}

int contarMarcadores(std::string_view sql) {
    int n = 0;
    converterMarcadores(sql, &n);
    return n;
}

}  // namespace zelta
