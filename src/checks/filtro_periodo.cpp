#include "checks/filtro_periodo.h"

#include <algorithm>

#include "checks/contexto_critica.h"

namespace zelta {

Data FiltroPeriodo::inicio() const {
    auto d = Data::analisar(run.dataInicial);
    return d ? d->soData() : run.inicio.soData();
}

Data FiltroPeriodo::fim() const {
    auto d = Data::analisar(run.dataFinal);
    return d ? d->soData() : run.fim.soData();
}

std::string FiltroPeriodo::entre(bool comHora) const {
    const Data f = fim();
    return " BETWEEN " + db.Con_DataHora(inicio()) + " AND " +
           (comHora ? db.Con_DataHora(Data::de(f.ano, f.mes, f.dia, 23, 59, 59), true) : db.Con_DataHora(f)) + " ";
}

std::vector<std::string> FiltroPeriodo::recortes(const std::string& coluna, int n) const {
    const Data a = inicio();
    const long dias = std::max(fim().serialDias() - a.serialDias() + 1, 1L);
    n = static_cast<int>(std::clamp<long>(n, 1, dias));
    auto dia = [&](int i) { return db.Con_DataHora(a.somarDias(static_cast<int>(dias * i / n)), true); };
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) {
        std::string s;
        if (i > 0) s += " AND " + coluna + " >= " + dia(i);
        if (i + 1 < n) s += " AND " + coluna + " < " + dia(i + 1);
        r.push_back(s);
    }
    return r;
}

std::string FiltroPeriodo::un(const std::string& coluna) const { return run.usaUN ? unSempre(coluna) : std::string(); }

std::string FiltroPeriodo::unSempre(const std::string& coluna) const {
    return " AND " + coluna + " IN (" + ContextoCritica::listaUnidades(unidades) + ") ";
}

}  // namespace zelta
