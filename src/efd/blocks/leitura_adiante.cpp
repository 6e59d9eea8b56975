/*
 * Drains a statement run on a separate read connection into an in-memory RowSet, copying each
 * row's column values one by one.
 */
#include "efd/blocks/leitura_adiante.h"

#include <vector>

namespace zelta {

std::unique_ptr<RowSet> Ler_Tudo(ConexaoLeitura& c, const std::string& sql) {
    auto leitor = c.consultar(sql);
    const Colunas colunas = leitor->colunas();
    const int n = colunas.quantidade();
    std::vector<std::vector<Valor>> linhas;
    while (leitor->proximo()) {
        std::vector<Valor> l;
        l.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) l.push_back((*leitor)[i]);
        linhas.push_back(std::move(l));
    }
    // `proximo()` returns false both at the end and on error, so a failed read throws here instead
    // of returning a partial RowSet.
    if (leitor->falhou()) throw ErroBanco(erro::GENERICO, "a leitura em outra conexão falhou");
    return std::make_unique<RowSet>(colunas, std::move(linhas));
}

}  // namespace zelta
