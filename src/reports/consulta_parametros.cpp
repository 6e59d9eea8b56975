#include "reports/consulta_parametros.h"

namespace zelta {

ConsultaParametros& ConsultaParametros::lista(const std::vector<int>& codigos) {
    for (size_t i = 0; i < codigos.size(); ++i) {
        if (i) sql += ",";
        valor(static_cast<long long>(codigos[i]));
    }
    return *this;
}

std::unique_ptr<RowSet> ConsultaParametros::carregar(Camada_BaseDados& db) const {
    auto cmd = db.Preparar(sql, true);
    if (!cmd) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
    for (size_t i = 0; i < valores.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        std::visit([&](const auto& v) { cmd->bind(n, v); }, valores[i]);
    }
    auto rs = cmd->consultar();
    if (!rs) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
    return rs;
}

}  // namespace zelta
