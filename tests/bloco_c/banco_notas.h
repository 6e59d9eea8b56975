#pragma once
// A small business database for the document tests: an SQLite file in a temporary folder
// with the tables block C reads, and rows written from maps of column -> SQL literal, so a
// case states only the columns it is about.
#include <map>
#include <string>
#include <vector>

#include <ostream>

#include "base/currency.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "db/camada_basedados.h"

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
    BancoNotas();
    ~BancoNotas();
    BancoNotas(const BancoNotas&) = delete;
    BancoNotas& operator=(const BancoNotas&) = delete;

    Camada_BaseDados db;
    std::string pasta;                 // temporary base directory (LOGs, output folder)
    InteracaoRoteirizada ui;

    // SQL literals.
    std::string txt(const std::string& s) const { return db.Con_Texto(s); }
    std::string data(int ano, int mes, int dia) const;
    static std::string dinheiro(const std::string& v) { return v; }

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
