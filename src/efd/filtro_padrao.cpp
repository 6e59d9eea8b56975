// The participating business units, the standard document filter and the printer-serial
// repair of the run (mod_Local).
#include <algorithm>

#include "base/texto.h"
#include "db/camada_basedados.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// Unit codes go into the IN lists as they are, so each must be a plain integer.
bool listaDeCodigos(const std::string& lista) {
    if (lista.empty()) return false;
    for (const auto& c : Dividir(lista, ',')) {
        const std::string t = Trim(c);
        if (t.empty() || t.size() > 10) return false;
        size_t i = t[0] == '-' ? 1 : 0;
        if (i == t.size()) return false;
        for (; i < t.size(); ++i)
            if (t[i] < '0' || t[i] > '9') return false;
    }
    return true;
}

}  // namespace

bool pPega_Unidade_Negocio() {
    ExecucaoSPED& r = execucao();
    r.unidades.clear();
    r.tabelaUnidades.clear();
    try {
        Camada_BaseDados& db = banco();
        // Units without CNPJ first, as the file database sorts nulls, so both engines agree.
        auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = -1 "
                                       "ORDER BY CASE WHEN CNPJ IS NULL THEN 0 ELSE 1 END, CNPJ, CODIGO",
                                       true);
        if (!rs) return false;
        std::vector<std::string> codigos;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const RowSet& u = *rs;
            UnidadeNegocioRun un;
            un.Codigo = u["CODIGO"].nulo() ? std::string("1") : std::to_string(u["CODIGO"].inteiro());
            const std::string cnpj = u["CNPJ"].texto();
            un.CNPJ = Fun_Somente_Alfanumericos(cnpj);
            un.Razao_social = u["RAZAO_SOCIAL"].texto();
            un.Descricao = u["DESCRICAO"].texto();
            un.UF = u["UF"].texto();
            un.IE = Fun_Somente_Numeros(u["IE"].texto());
            un.Codigo_Cidade = Fun_Somente_Numeros(u["CODIGO_CIDADE"].texto());
            un.InscricaoMunicipal = u["INSCRICAOMUNICIPAL"].texto();
            un.matriz = MeioUtf8(cnpj, 9, 4) == "0001";
            codigos.push_back(un.Codigo);
            r.tabelaUnidades.push_back(std::move(un));
        }
        r.unidades = Juntar(codigos, ",");
        return !r.unidades.empty();
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.pPega_Unidade_Negocio");
        r.unidades.clear();
        r.tabelaUnidades.clear();
        return false;
    }
}

std::string Fun_Monta_Where_Padrao(const std::string& unidade) {
    try {
        const ExecucaoSPED& r = execucao();
        const Camada_BaseDados& db = banco();
        const bool V = r.opcoes.NfVenda, E = r.opcoes.NfEntrada, C = r.opcoes.NfCompra, K = r.opcoes.NfCupom;
        const std::string T = db.Con_Boolean(true), F = db.Con_Boolean(false);

        const std::string compras = "TABELA_NOTA1.TIPO IN(5,6,36,37)";
        // Producer notes are declared by the producer, not by the company.
        const std::string P = " AND (TABELA_NOTA1.JUSTIFICATIVA <> " + db.Con_Texto("PRODUTOR") + " OR " +
                              db.Con_IsNull("TABELA_NOTA1.JUSTIFICATIVA") + ") ";
        const Data ini = Data::analisar(r.dataInicial).value_or(Data{});
        Data fim = Data::analisar(r.dataFinal).value_or(Data{});
        if (ini.vazia() || fim.vazia()) throw std::runtime_error("Período da geração não definido");
        fim = Data::de(fim.ano, fim.mes, fim.dia, 23, 59, 59);
        const std::string D = " AND TABELA_NOTA1.DIA BETWEEN " + db.Con_DataHora(ini.soData()) + " AND " +
                              db.Con_DataHora(fim, true);
        // Jet's IIF(NOT ISNULL(TIPO_NOTA), ENTRADA = FALSE, TRUE) = TRUE, written so that the
        // server takes it too: a note without operation type counts as not an entry.
        const std::string naoEntrada =
            " AND (" + db.Con_IsNull("TABELA_NOTA1.TIPO_NOTA") + " OR TABELA_NOTAS.ENTRADA = " + F + ") ";
        const std::string proprias = "(TABELA_NOTAS.ENTRADA = " + F + " AND TABELA_NOTAS.NOTA_TERCEIROS = " + F + ")";

        std::string w = " WHERE TABELA_NOTA1.TIPO <> 45 ";
        if (E && C && V && K) {
            w += " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4) OR " + compras + ") " + P + D;
        } else if (E && C && V && !K) {
            w += " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) OR " + compras + ") " + P + D;
        } else if (!E && !C && V && K) {
            w += " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4) " + naoEntrada + D;
        } else if (E && C && !V && K) {
            w += " AND (TABELA_NOTA1.TIPO_IMPRESSAO = 2 OR " + compras + " OR TABELA_NOTAS.ENTRADA = " + T +
                 " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + P + D;
        } else if (E && C && !V && !K) {
            w += " AND (" + compras + " OR TABELA_NOTAS.ENTRADA = " + T + ") " + P + D;
        } else if (!E && !C && V && !K) {
            w += " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) " + naoEntrada + D;
        } else if (!E && !C && !V && K) {
            w += " AND TABELA_NOTA1.TIPO_IMPRESSAO = 2 " + D;
        } else if (!E && C && V && K) {
            w += " AND (" + compras + " OR TABELA_NOTA1.TIPO_IMPRESSAO = 2 OR (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) AND " +
                 proprias + ")) " + P + D;
        } else if (!E && C && V && !K) {
            w += " AND (" + compras + " OR (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) AND " + proprias + ")) " + P + D;
        } else if (!E && C && !V && !K) {
            w += " AND " + compras + " " + P + D;
        } else if (E || C) {
            // Entries without purchases (E without C, alone or with sales or coupons) and
            // purchases with coupons only: the conditions of the kinds chosen, joined by OR.
            std::vector<std::string> kinds;
            if (E) kinds.push_back("TABELA_NOTAS.ENTRADA = " + T + " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T);
            if (C) kinds.push_back(compras);
            if (V) kinds.push_back("(TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) AND (" +
                                   db.Con_IsNull("TABELA_NOTA1.TIPO_NOTA") + " OR TABELA_NOTAS.ENTRADA = " + F + "))");
            if (K) kinds.push_back("TABELA_NOTA1.TIPO_IMPRESSAO = 2");
            w += " AND (" + Juntar(kinds, " OR ") + ") " + P + D;
        } else {
            // Only the model D1 consumer notes: they have queries of their own, so the
            // standard filter takes no document.
            w += " AND 1 = 0 " + D;
        }

        w += " AND TABELA_NOTA1.FLAG = " + T;
        if (K)
            w += " AND " + db.Con_IIf("TABELA_NOTA1.TIPO_IMPRESSAO = 2", "TABELA_NOTA2.SITUACAOECF", "TABELA_NOTA2.SITUACAO") +
                 " = " + F;
        else
            w += " AND TABELA_NOTA1.SITUACAO = " + F;

        if (r.usaUN) {
            const std::string unidades = Trim(unidade).empty() ? r.unidades : Trim(unidade);
            if (!listaDeCodigos(unidades)) throw std::runtime_error("Unidade de negócio inválida: " + unidades);
            w += " AND (TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + unidades + ") ";
            // Transfers count for the unit that receives them.
            if (E || C) w += " OR (TABELA_NOTA1.TIPO = 20  AND TABELA_NOTA1.CLIENTE IN (" + unidades + ")) ";
            w += ") ";
        }
        return w;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "mod_local.Fun_Monta_Where_Padrao");
        return {};
    }
}

bool sAtualizaSerialDaruma_Nota1() {
    try {
        Camada_BaseDados& db = banco();
        const ExecucaoSPED& r = execucao();
        auto rs = db.CONSULTA_Carregar(
            "SELECT MARCAIMPRESSORA, MODELOIMPRESSORA, NUMSERIE, NUMECF FROM TABELA_REDUCAOZ WHERE " +
                db.Con_Len("TABELA_REDUCAOZ.NUMSERIE") + " > 15 GROUP BY MARCAIMPRESSORA, MODELOIMPRESSORA, NUMSERIE, "
                "NUMECF ORDER BY MODELOIMPRESSORA, NUMECF",
            true);
        if (!rs) return false;
        if (rs->vazio()) return true;
        const Data ini = Data::analisar(r.dataInicial).value_or(Data{}).soData();
        Data fim = Data::analisar(r.dataFinal).value_or(Data{});
        fim = Data::de(fim.ano, fim.mes, fim.dia, 23, 59, 59);
        auto cmd = db.Preparar("UPDATE TABELA_NOTA1 SET NUMERO_ECF = ? WHERE DIA BETWEEN ? AND ? AND " +
                                   db.Con_Len("NUMERO_ECF") + " = 15 AND " + db.Con_Right("NUMERO_ECF", 12) + " = ?",
                               true);
        if (!cmd) return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string serie = (*rs)["NUMSERIE"].texto();
            cmd->bind(1, serie).bind(2, ini).bind(3, fim).bind(4, DireitaUtf8(serie, 12));
            if (!cmd->executar()) return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Modulo_SPED.sAtualizaSerialDaruma_Nota1");
        return false;
    }
}

}  // namespace zelta
