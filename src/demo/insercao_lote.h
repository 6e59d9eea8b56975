#pragma once
// Bulk inserts for generated data: rows are buffered and written several per statement
// through one prepared statement that is reused until the end, so millions of rows cost a few
// hundred thousand round trips and no SQL text per row.
#include <memory>
#include <string>
#include <variant>
#include <vector>
#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

// One value to insert, bound with the layer's typed binding (money as a decimal amount, dates
// as the stored date-time), so both engines get the column's own type.
class Celula {
public:
    Celula() = default;
    Celula(long long v) : v_(v) {}
    Celula(int v) : v_(static_cast<long long>(v)) {}
    Celula(long v) : v_(static_cast<long long>(v)) {}
    Celula(double v) : v_(v) {}
    Celula(Currency v) : v_(v) {}
    Celula(const Data& v) : v_(v) {}
    Celula(std::string v) : v_(std::move(v)) {}
    Celula(const char* v) : v_(std::string(v)) {}
    static Celula booleano(bool b) { return Celula(b ? -1 : 0); }
    void ligar(Comando& cmd, int posicao) const;

private:
    std::variant<std::monostate, long long, double, Currency, Data, std::string> v_;
};

class InsercaoLote {
public:
    // Throws ErroBanco on failure (the layer is asked to leave errors to the caller).
    InsercaoLote(Camada_BaseDados& db, std::string tabela, std::vector<std::string> colunas,
                 int linhasPorComando = 50);
    ~InsercaoLote() = default;
    InsercaoLote(const InsercaoLote&) = delete;
    InsercaoLote& operator=(const InsercaoLote&) = delete;

    int indice(const std::string& coluna) const;          // position in the column list; throws if absent
    size_t colunas() const { return colunas_.size(); }
    // Adds one row (one value per column, in the order of the column list).
    void adicionar(std::vector<Celula> linha);
    // Writes the buffered rows. Must be called before the transaction ends.
    void descarregar();
    long long total() const { return total_; }

private:
    std::string sqlInsert(int linhas) const;
    Camada_BaseDados& db_;
    std::string tabela_;
    std::vector<std::string> colunas_;
    int porComando_;
    std::vector<std::vector<Celula>> pendentes_;
    std::unique_ptr<Comando> lote_, unico_;
    long long total_ = 0;
};

}  // namespace zelta
