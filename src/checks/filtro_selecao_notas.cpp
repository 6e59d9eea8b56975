#include "checks/filtro_selecao_notas.h"

#include "checks/contexto_critica.h"
#include "db/camada_basedados.h"
#include "efd/execucao.h"

namespace zelta {

std::string Fun_Filtro_Selecao_Notas(const Camada_BaseDados& db, const ExecucaoSPED& run,
                                     const std::string& unidades) {
    const bool venda = run.opcoes.NfVenda, entrada = run.opcoes.NfEntrada, compra = run.opcoes.NfCompra;
    const std::string T = db.Con_Boolean(true), F = db.Con_Boolean(false);
    const std::string just = " AND (TABELA_NOTA1.JUSTIFICATIVA <> 'PRODUTOR' OR " +
                             db.Con_IsNull("TABELA_NOTA1.JUSTIFICATIVA") + ") ";
    // A document without a note type, or whose note type is not an entry.
    const std::string soVendas =
        " AND " + db.Con_IIf(db.Con_IsNull("TABELA_NOTA1.TIPO_NOTA", true),
                             db.Con_IIf("TABELA_NOTAS.ENTRADA = " + F, T, F), T) + " = " + T;
    const std::string vendasOuCompras =
        " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) OR TABELA_NOTA1.TIPO IN(5,6,36,37)) ";

    std::string s;
    if (venda && entrada && compra)
        s = vendasOuCompras + just;
    else if (!venda && entrada && compra)
        s = " AND (TABELA_NOTA1.TIPO IN(5,6,36,37) OR TABELA_NOTAS.ENTRADA = " + T +
            " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + just;
    else if (!venda && !entrada && compra)
        s = " AND (TABELA_NOTA1.TIPO IN(5,6,36,37)) ";
    else if (!venda && entrada && !compra)
        s = " AND (TABELA_NOTAS.ENTRADA = " + T + " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + just;
    else if (venda && !entrada && !compra)
        s = " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) " + just + soVendas;
    else if (venda && !entrada && compra)
        s = vendasOuCompras + just;
    else if (venda && entrada && !compra)
        s = " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) OR TABELA_NOTAS.ENTRADA = " + T +
            " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + just;

    auto inicio = Data::analisar(run.dataInicial);
    auto fim = Data::analisar(run.dataFinal);
    const Data i = inicio ? *inicio : run.inicio, f = fim ? *fim : run.fim;
    s += " AND TABELA_NOTA1.DIA BETWEEN " + db.Con_DataHora(i.soData()) + " AND " +
         db.Con_DataHora(Data::de(f.ano, f.mes, f.dia, 23, 59, 59), true);
    if (venda && !entrada && compra) s += soVendas;
    if (entrada || compra)
        s += " AND " + db.Con_Right("TABELA_NOTA1.CFOP", 3) +
             " NOT IN ('251','252','253','254','255','256','257','301','302','303','304','305','306','351','352',"
             "'353','354','355','356','360') ";
    s += " AND TABELA_NOTA1.FLAG = " + T + " AND TABELA_NOTA1.SITUACAO = " + F;
    if (run.usaUN) {
        const std::string u = ContextoCritica::listaUnidades(unidades);
        s += " AND (TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + u + ") ";
        if (entrada || compra) s += "      OR (TABELA_NOTA1.TIPO = 20           AND TABELA_NOTA1.CLIENTE IN(" + u + ")) ";
        s += ") ";
    }
    return s;
}

}  // namespace zelta
