#include "checks/filtro_periodo.h"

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

std::vector<std::string> FiltroPeriodo::partes(const std::string& coluna, int n) const {
    const Data a = inicio(), b = fim();
    int dias = 1;
    for (Data d = a; d < b && dias <= 366; d = d.somarDias(1)) ++dias;
    if (n > dias) n = dias;
    if (n < 1) n = 1;
    std::vector<std::string> r;
    std::string de = db.Con_DataHora(a);
    for (int i = 1; i <= n; ++i) {
        const std::string desde = " " + coluna + " >= " + de + " AND " + coluna;
        if (i == n) {
            r.push_back(desde + " <= " + db.Con_DataHora(Data::de(b.ano, b.mes, b.dia, 23, 59, 59), true) + " ");
        } else {
            de = db.Con_DataHora(a.somarDias(dias * i / n));
            r.push_back(desde + " < " + de + " ");
        }
    }
    return r;
}

std::string FiltroPeriodo::un(const std::string& coluna) const { return run.usaUN ? unSempre(coluna) : std::string(); }

std::string FiltroPeriodo::unSempre(const std::string& coluna) const {
    return " AND " + coluna + " IN (" + ContextoCritica::listaUnidades(unidades) + ") ";
}

}  // namespace zelta
