#pragma once
// The product rates the recalculation would spread into the month's items: it refuses to run
// while a product of the period has a PIS or COFINS rate that the check run refuses, so a
// typing error in one product never reaches the documents.
#include <string>
#include <vector>

#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

// The codes of the products of the period's items, in one read of the items: all of them, and
// those of the items of the run's units (all of them when units are not in use). Read again
// only when the database changed since the last read of the same run and period.
struct ProdutosDoPeriodo {
    std::vector<std::string> todos, dasUnidades;
};
ProdutosDoPeriodo Fun_Produtos_Do_Periodo(Camada_BaseDados& db, const ExecucaoSPED& run);

// The given products (the period's, of the run's units) with an invalid rate, one text each:
// "<code> - <description>: <field> <rate> (<what is wrong>)". Invalid: a rate below 0 or above
// 100; a sales rate of a taxed CST (01, 02) other than 0 (filled from the configuration), 0,65
// or 1,65 for PIS and 3,00 or 7,60 for COFINS.
std::vector<std::string> Fun_Produtos_Aliquotas_Invalidas(Camada_BaseDados& db, const std::vector<std::string>& codigos);

}  // namespace zelta
