#include "checks/filtro_periodo.h"

#include <algorithm>

#include "checks/contexto_critica.h"
#include "db/leitura_paralela.h"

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
    return RecortesDeDias(db, inicio(), fim(), coluna, n);
}

std::string FiltroPeriodo::un(const std::string& coluna) const { return run.usaUN ? unSempre(coluna) : std::string(); }

std::string FiltroPeriodo::unSempre(const std::string& coluna) const {
    return " AND " + coluna + " IN (" + ContextoCritica::listaUnidades(unidades) + ") ";
}

}  // namespace zelta
