#include "db/colunas_distintas.h"

#include <stdexcept>
#include <unordered_map>

#include "base/texto.h"

namespace zelta {

std::vector<std::string> Separar_Colunas_Sql(std::string_view lista) {
    std::vector<std::string> r;
    int nivel = 0;
    char aspa = 0;
    size_t ini = 0;
    for (size_t i = 0; i < lista.size(); ++i) {
        const char ch = lista[i];
        if (aspa) {
            // A quote doubled inside the text closes and opens it again: the same outcome.
            if (ch == aspa) aspa = 0;
            continue;
        }
        if (ch == '\'' || ch == '"') aspa = ch;
        else if (ch == '(') ++nivel;
        else if (ch == ')') --nivel;
        else if (ch == ',' && nivel == 0) {
            r.push_back(Trim(lista.substr(ini, i - ini)));
            ini = i + 1;
        }
    }
    if (aspa || nivel != 0) throw std::invalid_argument("lista de colunas mal formada: " + std::string(lista));
    std::string ultima = Trim(lista.substr(ini));
    if (!ultima.empty() || !r.empty()) r.push_back(std::move(ultima));
    return r;
}

namespace {

bool letraDeNome(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Listas_Como_Igualdades(std::string_view sql) {
    std::string r;
    r.reserve(sql.size() + sql.size() / 4);
    char aspa = 0;
    size_t i = 0;
    size_t livreDesde = 0;   // nothing before this place of sql may be rewritten any more
    while (i < sql.size()) {
        const char ch = sql[i];
        if (aspa) {
            if (ch == aspa) aspa = 0;
            r += ch;
            ++i;
            continue;
        }
        if (ch == '\'' || ch == '"') {
            aspa = ch;
            r += ch;
            ++i;
            continue;
        }
        // "IN" as a word, then "(".
        const bool in = ch == 'I' && i + 1 < sql.size() && sql[i + 1] == 'N' && i > 0 && espaco(sql[i - 1]) &&
                        (i + 2 >= sql.size() || !letraDeNome(sql[i + 2]));
        if (!in) {
            r += ch;
            ++i;
            continue;
        }
        size_t k = i + 2;
        while (k < sql.size() && espaco(sql[k])) ++k;
        std::vector<std::string_view> numeros;
        bool lista = k < sql.size() && sql[k] == '(';
        size_t fim = k;
        if (lista) {
            size_t j = k + 1;
            while (lista) {
                while (j < sql.size() && espaco(sql[j])) ++j;
                const size_t ini = j;
                if (j < sql.size() && sql[j] == '-') ++j;
                while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
                if (j == ini || sql[j - 1] == '-') {
                    lista = false;
                    break;
                }
                numeros.push_back(sql.substr(ini, j - ini));
                while (j < sql.size() && espaco(sql[j])) ++j;
                if (j < sql.size() && sql[j] == ',') {
                    ++j;
                    continue;
                }
                lista = j < sql.size() && sql[j] == ')';
                fim = j;
                break;
            }
        }
        // Before it: the column ("TABELA.COLUNA"), maybe followed by NOT.
        size_t a = i;
        while (a > livreDesde && espaco(sql[a - 1])) --a;
        bool negado = false;
        if (a >= livreDesde + 3 && sql.substr(a - 3, 3) == "NOT" && (a - 3 == 0 || !letraDeNome(sql[a - 4]))) {
            negado = true;
            a -= 3;
            while (a > livreDesde && espaco(sql[a - 1])) --a;
        }
        const size_t fimColuna = a;
        while (a > livreDesde && (letraDeNome(sql[a - 1]) || sql[a - 1] == '.')) --a;
        const std::string_view coluna = sql.substr(a, fimColuna - a);
        const bool nomeDeColuna = !coluna.empty() && coluna.find('.') != std::string_view::npos &&
                                  coluna.front() != '.' && coluna.back() != '.' &&
                                  (coluna.front() < '0' || coluna.front() > '9') &&
                                  (a == 0 || (sql[a - 1] != '"' && sql[a - 1] != '\'' && sql[a - 1] != '`'));
        if (!lista || numeros.size() < 3 || !nomeDeColuna) {
            r += ch;
            ++i;
            continue;
        }
        // What was copied of the column and NOT gives way to the equalities.
        r.resize(r.size() - (i - a));
        if (negado) r += "NOT ";
        r += '(';
        for (size_t n = 0; n < numeros.size(); ++n) {
            if (n) r += " OR ";
            r.append(coluna);
            r += " = ";
            r.append(numeros[n]);
        }
        r += ')';
        i = fim + 1;
        livreDesde = i;
    }
    return r;
}

ColunasDistintas::ColunasDistintas(const std::vector<std::string>& colunas) {
    std::unordered_map<std::string, int> lugar;
    posicoes_.reserve(colunas.size());
    for (const std::string& c : colunas) {
        std::string k = Trim(c);
        auto [it, nova] = lugar.emplace(k, static_cast<int>(distintas_.size()));
        if (nova) distintas_.push_back(std::move(k));
        posicoes_.push_back(it->second);
    }
}

std::string ColunasDistintas::lista() const {
    std::string r;
    for (const std::string& c : distintas_) r += (r.empty() ? "" : ", ") + c;
    return r;
}

LeitorReordenado::LeitorReordenado(Leitor& fonte, const std::vector<int>& posicoes) : fonte_(fonte), posicoes_(posicoes) {
    if (posicoes_.empty()) return;
    const Colunas& f = fonte_.colunas();
    std::vector<std::string> nomes;
    nomes.reserve(posicoes_.size());
    for (int p : posicoes_) nomes.push_back(p >= 0 && p < f.quantidade() ? f.nome(p) : std::string());
    colunas_ = Colunas(std::move(nomes));
}

}  // namespace zelta
