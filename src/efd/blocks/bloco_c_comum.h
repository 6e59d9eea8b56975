#pragma once
// Pieces the block C summary writers share: the unit codes as numbers, the period's bounds
// as bound parameters and the byte-by-byte order of grouped rows.
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/data.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "db/rowset.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_m.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"

namespace zelta::bloco_c {

// A unit code of the run's own list. Only digits reach a statement.
inline long long Codigo_Unidade(const std::string& unidade) {
    const std::string t = Trim(unidade);
    if (t.empty() || t.size() > 15 || Fun_Somente_Numeros(t) != t)
        throw std::invalid_argument("Unidade de negócio inválida: " + unidade);
    return std::stoll(t);
}

// "1,2" -> "1,2" with every code checked as a number.
inline std::string Lista_Unidades(const std::string& unidades) {
    std::vector<std::string> codigos;
    for (const std::string& u : Dividir(unidades, ','))
        codigos.push_back(std::to_string(Codigo_Unidade(u)));
    if (codigos.empty()) throw std::invalid_argument("Nenhuma unidade de negócio");
    return Juntar(codigos, ",");
}

// The whole units of an item, as a contribution by quantity (CST 03) counts them: the quantity
// rounded up (a whole number stays; a null is 0), as the recalculation of the items does.
inline std::string Sql_Quantidade_Inteira(const Camada_BaseDados& db) {
    const std::string q = "COALESCE(TABELA_NOTA2.QUANTIDADE, 0)";
    const std::string inteiro = db.Con_ComoInteiro(q);
    return "(CASE WHEN " + q + " > " + inteiro + " THEN " + inteiro + " + 1 ELSE " + inteiro + " END)";
}

// One tax of a consolidated line (C381/C385, C481/C485): base, rate, quantity, amount per unit
// and the tax, which is base × rate, or under CST 03 quantity × amount per unit.
inline std::vector<ValorCampo> Campos_Imposto_Consolidado(int cst, Currency base, Currency aliquota,
                                                         Currency quantidade, Currency valorUnidade) {
    if (cst == 3) {
        const Currency aq = valorUnidade.arredondar(4);
        return {"", "", quantidade, aq, Fun_Valor_Quantidade(quantidade, aq)};
    }
    return {base, aliquota, "", "", Fun_Valor_Aliquota(base, aliquota)};
}

inline Data Fim_Do_Dia(const Data& d) { return Data::de(d.ano, d.mes, d.dia, 23, 59, 59); }
// The run's period: the first day at 00:00:00 to the last at 23:59:59.
inline Data Inicio_Periodo() { return execucao().inicio.soData(); }
inline Data Fim_Periodo() { return Fim_Do_Dia(execucao().fim); }
// What follows "BETWEEN" for the period: its two parameters ("? AND ?"), or with comValores
// its bounds written in, for a statement read on a connection of its own.
inline std::string Periodo_Entre(const Camada_BaseDados& db, bool comValores) {
    return comValores ? db.Con_DataHora(Inicio_Periodo(), true) + " AND " + db.Con_DataHora(Fim_Periodo(), true)
                      : std::string("? AND ?");
}

// Nulls first, then numbers by value or texts byte by byte.
inline int Comparar(const Valor& a, const Valor& b, bool numero) {
    if (a.nulo() || b.nulo()) return a.nulo() == b.nulo() ? 0 : (a.nulo() ? -1 : 1);
    if (numero) {
        const double x = a.real(), y = b.real();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.texto().compare(b.texto());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct ChaveOrdem {
    std::string coluna;
    bool numero;
};

// Row numbers of a grouped result in the order of the given columns (ties keep the engine's
// order), so both engines list the groups alike whatever their collation.
inline std::vector<long> Ordem_Das_Linhas(const RowSet& rs, std::initializer_list<ChaveOrdem> chaves) {
    std::vector<std::pair<int, bool>> colunas;
    for (const ChaveOrdem& c : chaves) colunas.emplace_back(rs.colunas().indiceObrigatorio(c.coluna), c.numero);
    std::vector<long> ordem(static_cast<size_t>(rs.RecordCount()));
    for (long i = 0; i < rs.RecordCount(); ++i) ordem[static_cast<size_t>(i)] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](long a, long b) {
        const auto& la = rs.linha(a);
        const auto& lb = rs.linha(b);
        for (const auto& [col, numero] : colunas) {
            const int c = Comparar(la[static_cast<size_t>(col)], lb[static_cast<size_t>(col)], numero);
            if (c != 0) return c < 0;
        }
        return false;
    });
    return ordem;
}

}  // namespace zelta::bloco_c
