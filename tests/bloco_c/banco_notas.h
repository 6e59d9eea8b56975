#pragma once
// A small business database for the document tests, on SQLite or PostgreSQL, with the
// tables block C reads, and rows written from maps of column -> SQL literal, so a
// case states only the columns it is about.
#include <map>
#include <string>
#include <vector>

#include <ostream>

#include "base/currency.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "db/camada_basedados.h"
#include "support/banco_teste.h"

namespace zelta {
// Amounts in failure messages as the file writes them.
inline void PrintTo(const Currency& c, std::ostream* os) { *os << Fmt_Decimal(c, 4); }
}  // namespace zelta

namespace zelta::teste {

using Campos = std::map<std::string, std::string>;

struct DocumentoTeste {
    Campos cab;
    std::vector<Campos> itens;
};

class BancoNotas {
public:
    // On SQLite, or on the test server (ZELTA_TEST_PG); disponivel() is false when the
    // engine is not available and the test must skip.
    explicit BancoNotas(Motor motor = Motor::SQLite);
    ~BancoNotas();
    BancoNotas(const BancoNotas&) = delete;
    BancoNotas& operator=(const BancoNotas&) = delete;

    bool disponivel() const { return base_.disponivel(); }
    bool pg() const { return base_.motor() == Motor::PostgreSQL; }

private:
    BaseVazia base_;

public:
    Camada_BaseDados db;
    std::string pasta;                 // temporary base directory (LOGs, output folder)
    InteracaoRoteirizada ui;

    // SQL literals.
    std::string txt(const std::string& s) const { return db.Con_Texto(s); }
    std::string data(int ano, int mes, int dia) const;

    // Default rows: an authorised NF-e sale of one product to a customer with a CNPJ.
    Campos nota(long link) const;
    Campos item(long item, const std::string& codigo) const;
    Campos produto(const std::string& codigo) const;
    Campos cliente(long codigo) const;
    Campos fornecedor(long codigo) const;

    void inserir(const std::string& tabela, const Campos& campos);
    // Writes the header and its items; an item without TIPO and LINK takes the header's.
    void gravar(const DocumentoTeste& d);
    // The value of one column of one row, for checks of what was written back.
    std::string valor(const std::string& sql);
};

}  // namespace zelta::teste
