#pragma once
// Query results. RowSet holds a whole fetched result (small and medium queries, screens).
// Leitor streams a large result row by row (the generation and the checks), so memory stays
// flat however many rows there are.
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "db/valor.h"

namespace zelta {

// Column names are found without regard to case. Asking for a column the result does not
// have is a programming error and throws std::out_of_range naming it.
class Colunas {
public:
    Colunas() = default;
    explicit Colunas(std::vector<std::string> nomes);
    int indice(std::string_view nome) const;          // -1 when absent
    int indiceObrigatorio(std::string_view nome) const;
    int quantidade() const { return static_cast<int>(nomes_.size()); }
    const std::string& nome(int i) const { return nomes_[i]; }
private:
    std::vector<std::string> nomes_;
    std::vector<std::string> chaves_;   // upper-cased, for the lookup
};

class RowSet {
public:
    RowSet(Colunas colunas, std::vector<std::vector<Valor>> linhas);

    bool EOF_() const { return pos_ >= static_cast<long>(linhas_.size()); }
    bool BOF() const { return pos_ < 0 || linhas_.empty(); }
    bool vazio() const { return linhas_.empty(); }
    void MoveNext() { if (pos_ < static_cast<long>(linhas_.size())) ++pos_; }
    void MovePrevious() { if (pos_ >= 0) --pos_; }
    void MoveFirst() { pos_ = 0; }
    void MoveLast() { pos_ = linhas_.empty() ? 0 : static_cast<long>(linhas_.size()) - 1; }
    long RecordCount() const { return static_cast<long>(linhas_.size()); }
    long AbsolutePosition() const { return pos_; }   // 0-based; -1 before the first row
    void Mover(long pos) { pos_ = pos; }

    // Current row. Reading past the end is a programming error (throws std::out_of_range).
    const Valor& operator[](std::string_view coluna) const;
    const Valor& operator[](int i) const;
    bool existeColuna(std::string_view coluna) const { return colunas_.indice(coluna) >= 0; }
    const Colunas& colunas() const { return colunas_; }

    std::unique_ptr<RowSet> Clone() const { return std::make_unique<RowSet>(*this); }
    // Moves the rows of another set of the same columns after these (a read done in parts).
    void anexar(RowSet&& outra);
    void Close() { linhas_.clear(); pos_ = 0; }

    // Direct access for fast loops.
    const std::vector<Valor>& linha(long i) const { return linhas_.at(i); }

private:
    Colunas colunas_;
    std::vector<std::vector<Valor>> linhas_;
    long pos_ = 0;
};

class Leitor {
public:
    virtual ~Leitor() = default;
    // Moves to the next row; false at the end (or after an error: see falhou()).
    virtual bool proximo() = 0;
    virtual const Colunas& colunas() const = 0;
    virtual const Valor& operator[](int i) const = 0;
    const Valor& operator[](std::string_view coluna) const { return (*this)[colunas().indiceObrigatorio(coluna)]; }
    virtual bool falhou() const = 0;
    // The engine's own text of a stored decimal (the server's NUMERIC) in column i of the
    // current row, every digit it keeps ("12.3500"), valid until the next row; empty when the
    // engine has no such text for it (another type, NULL, the embedded database).
    virtual std::string_view decimalExato(int) const { return {}; }
};

}  // namespace zelta
