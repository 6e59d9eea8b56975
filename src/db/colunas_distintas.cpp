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
