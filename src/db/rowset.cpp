/*
 * Gives column lookup that ignores case and cursor reads over a result that is fully in memory.
 * Colunas upper-cases each name once, when it is built, so that a lookup only compares keys.
 * RowSet's read by name turns the name into an index and then reads the current row by position.
 * That read checks the cursor first and then the column.
 */
#include "db/rowset.h"

#include <stdexcept>

namespace zelta {

namespace {
std::string chave(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}
}  // namespace

Colunas::Colunas(std::vector<std::string> nomes) : nomes_(std::move(nomes)) {
    chaves_.reserve(nomes_.size());
    for (const auto& n : nomes_) chaves_.push_back(chave(n));
}

int Colunas::indice(std::string_view nome) const {
    std::string k = chave(nome);
    for (size_t i = 0; i < chaves_.size(); ++i)
        if (chaves_[i] == k) return static_cast<int>(i);
    return -1;
}

int Colunas::indiceObrigatorio(std::string_view nome) const {
    int i = indice(nome);
    if (i < 0) throw std::out_of_range("coluna inexistente no resultado: " + std::string(nome));
    return i;
}

RowSet::RowSet(Colunas colunas, std::vector<std::vector<Valor>> linhas)
    : colunas_(std::move(colunas)), linhas_(std::move(linhas)) {}

void RowSet::anexar(RowSet&& outra) {
    // When this set has no rows it takes the other's vector whole instead of moving row by row.
    // The clear below leaves the other set empty in both branches.
    if (linhas_.empty()) {
        linhas_ = std::move(outra.linhas_);
    } else {
        linhas_.reserve(linhas_.size() + outra.linhas_.size());
        for (auto& l : outra.linhas_) linhas_.push_back(std::move(l));
    }
    outra.linhas_.clear();
}

const Valor& RowSet::operator[](std::string_view coluna) const {
    return (*this)[colunas_.indiceObrigatorio(coluna)];
}

const Valor& RowSet::operator[](int i) const {
    if (pos_ < 0 || pos_ >= static_cast<long>(linhas_.size()))
        throw std::out_of_range("leitura fora das linhas do resultado");
    const auto& l = linhas_[pos_];
    if (i < 0 || i >= static_cast<int>(l.size())) throw std::out_of_range("coluna fora do resultado");
    return l[i];
}

}  // namespace zelta
