// The fiscal-printer group of the check run: the Redução Z closings of the period (blank
// fields, duplicates, COO counters, days with coupons and no closing, closings without
// coupons) and the ECF register (duplicates, restart counters, printers not registered).
#include <map>
#include <utility>

#include "base/formato.h"
#include "base/texto.h"
#include "checks/criticas_documentos.h"
#include "checks/passos_documentos.h"
#include "checks/relatorio_validacao.h"
#include "registers/preenche_ecf.h"

namespace zelta {

namespace {

const char* const CRLF = CRLF_RELATORIO;

// " dd/mm/yyyy   NN         SERIAL": the line of the closing and coupon lists.
std::string linhaData(const std::string& dia, const Valor& numero, const Valor& serie) {
    return " " + dia + "   " + Fmt_Zeros(numero.inteiro(), 2) + "         " + serie.texto() + CRLF;
}

std::string diaDe(const Valor& v) { return v.nulo() ? std::string() : v.data().ddmmyyyy_barras(); }

// The coupons of the sales kinds, confirmed.
const char* const CUPOM = " TABELA_NOTA1.TIPO_IMPRESSAO = 2 AND TABELA_NOTA1.TIPO IN (1,2) ";

}  // namespace

bool Fun_Verifica_Campos_Nulos_ReducaoZ(ContextoCritica& c, const std::string& unidades) {
    try {
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        // The columns a closing must have, in the order the report names them.
        static const std::pair<const char*, const char*> campos[] = {
            {"GRANDETOTAL", " - Grande Total"},
            {"ALIQUOTAS", " - Alíquotas"},
            {"TOTALIZADORESTRIBUTADOS", " - Totalizadores Tributados"},
            {"DATAMOVIMENTO", " - Data Movimento"},
            {"MARCAIMPRESSORA", " - Marca Impressora"},
            {"NUMSERIE", " - Nº Série"},
            {"NUMLOJA", " - Nº Loja"},
            {"COOINICIAL", " - Contador Inicial"},
            {"COOFINAL", " - Contador Final"},
            {"COOREDZ", " - Contador de Redução Z"},
            {"VERSAOIMPRESSORA", " - Versão Impressora"},
            {"NUMECF", " - Nº ECF"},
            {"NUMEROREDUCAO", " - Nº Redução Z"},
        };
        std::string colunas = "IDREDUCAO", algumNulo = "IDREDUCAO IS NULL";
        for (const auto& [coluna, texto] : campos) {
            colunas += std::string(", ") + coluna;
            algumNulo += std::string(" OR ") + coluna + " IS NULL";
        }
        auto rs = c.db.CONSULTA_Carregar("SELECT " + colunas + " FROM TABELA_REDUCAOZ WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" +
                                             f.entre() + f.unSempre("TABELA_REDUCAOZ.UNIDADE_NEGOCIO") +
                                             " AND (" + algumNulo + ") ORDER BY DATAMOVIMENTO, IDREDUCAO",
                                         true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const RowSet& r = *rs;
            rs->Mover(i);
            if (!r["DATAMOVIMENTO"].nulo()) corpo += " Data Redução Z: " + diaDe(r["DATAMOVIMENTO"]) + CRLF;
            if (!r["NUMSERIE"].nulo()) corpo += " Nº Série: " + r["NUMSERIE"].texto() + CRLF;
            for (const auto& [coluna, texto] : campos)
                if (r[coluna].nulo()) corpo += std::string(texto) + CRLF;
            corpo += CRLF;
        }
        return concluirPasso(c, "+++++++++++ REDUÇÃO Z - CAMPOS OBRIGATÓRIOS EM BRANCO ++++++++++++", "", corpo, false);
    } catch (...) {
        reportarErroPasso("mod_SPED.Fun_Verifica_Campos_Nulos_ReducaoZ");
        return false;
    }
}

bool Fun_Verifica_ReducaoZ_Duplicidade(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando Lançamentos de Redução Z em Duplicidade...");
        const FiltroPeriodo f = filtroDoPasso(c, {});
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT COUNT(TABELA_REDUCAOZ.IDREDUCAO) AS CONTARDEIDREDUCAO, TABELA_REDUCAOZ.DATAMOVIMENTO, "
            "TABELA_REDUCAOZ.NUMSERIE, TABELA_REDUCAOZ.NUMECF FROM TABELA_REDUCAOZ WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" +
                f.entre(false) +
                " GROUP BY TABELA_REDUCAOZ.DATAMOVIMENTO, TABELA_REDUCAOZ.NUMSERIE, TABELA_REDUCAOZ.NUMECF "
                " HAVING COUNT(TABELA_REDUCAOZ.IDREDUCAO) > 1"
                " ORDER BY TABELA_REDUCAOZ.DATAMOVIMENTO, TABELA_REDUCAOZ.NUMSERIE, TABELA_REDUCAOZ.NUMECF",
            true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            corpo += linhaData(diaDe(l[1]), l[3], l[2]);
        }
        return concluirPasso(c, "++++++++++++ LANÇAMENTOS DE REDUÇÃO Z EM DUPLICIDADE +++++++++++++",
                        std::string(" Existem lançamentos de redução Z em duplicidade: ") + CRLF +
                            " Data         Máquina    Série ECF",
                        corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_ReducaoZ_Duplicidade");
        return false;
    }
}

bool Fun_Verifica_Contadores_ReducaoZ(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Redução Z...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        const std::string cupons = std::string(CUPOM) + " AND TABELA_NOTA1.FLAG = " + f.V() + f.periodo() + f.un();
        auto temCupom = c.db.CONSULTA_Carregar("SELECT LINK FROM TABELA_NOTA1 WHERE" + cupons + " LIMIT 1", true);
        std::unique_ptr<RowSet> rs;
        if (temCupom && !temCupom->vazio())
            rs = c.db.CONSULTA_Carregar(
                "SELECT IDREDUCAO, NUMSERIE, DATAMOVIMENTO, COOINICIAL, COOFINAL, COOREDZ FROM TABELA_REDUCAOZ "
                "WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" + f.entre() +
                    "      AND ((COOINICIAL = 0 AND COOFINAL = 0) "
                    "           OR ( COOINICIAL IS NULL AND COOFINAL IS NULL))" +
                    f.un("TABELA_REDUCAOZ.UNIDADE_NEGOCIO") + " ORDER BY DATAMOVIMENTO, IDREDUCAO",
                true);
        c.fimPasso();
        if (!rs || rs->vazio()) return true;

        c.inicioPasso(" Atualizando Redução Z...");
        // The first and last coupon of each printer and day, read once for the period.
        std::map<std::pair<std::string, std::string>, std::pair<Valor, Valor>> cooDoDia;
        const std::string dia = c.db.Con_Format("TABELA_NOTA1.DIA", 16);
        auto coos = c.db.CONSULTA_Carregar("SELECT TABELA_NOTA1.NUMERO_ECF, " + dia +
                                               " AS DIA_CUPOM, MIN(NUMERO) AS INICIAL, MAX(NUMERO) AS FINAL "
                                               "FROM TABELA_NOTA1 WHERE" + cupons + " GROUP BY TABELA_NOTA1.NUMERO_ECF, " + dia,
                                           true);
        for (long i = 0; coos && i < coos->RecordCount(); ++i) {
            const auto& l = coos->linha(i);
            cooDoDia[{l[0].texto(), Trim(l[1].texto())}] = {l[2], l[3]};
        }
        c.run.progressoMaximo(rs->RecordCount());
        for (long i = 0; i < rs->RecordCount(); ++i) {
            const auto& r = rs->linha(i);
            // Campos_Nulos_ReducaoZ, which runs before, lists such closings.
            if (r[1].nulo() || r[2].nulo()) return false;
            Valor inicial, final_;
            auto it = cooDoDia.find({r[1].texto(), r[2].data().ddmmyyyy_barras()});
            if (it != cooDoDia.end()) std::tie(inicial, final_) = it->second;
            if (inicial.nulo() && final_.nulo()) {
                // No coupon that day: the counters just before the closing's own.
                const std::string coo = r[5].nulo() ? std::string() : std::to_string(r[5].inteiro() - 1);
                c.db.EDITAR_CampoValor("COOINICIAL", coo, CAMPO_NUMERO);
                c.db.EDITAR_CampoValor("COOFINAL", coo, CAMPO_NUMERO);
            } else {
                c.db.EDITAR_CampoValor("COOINICIAL", inicial.nulo() ? "" : std::to_string(inicial.inteiro()), CAMPO_NUMERO);
                c.db.EDITAR_CampoValor("COOFINAL", final_.nulo() ? "" : std::to_string(final_.inteiro()), CAMPO_NUMERO);
            }
            c.db.EDITAR_Executar_UPDATE("TABELA_REDUCAOZ", " IDREDUCAO = " + std::to_string(r[0].inteiro()));
            c.run.progresso(i + 1);
        }
        c.fimPasso();
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Verifica_Contadores_ReducaoZ");
        return false;
    }
}

std::string Sql_Vendas_Sem_ReducaoZ(const ContextoCritica& c, const std::string& unidades) {
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    const std::string dia = c.db.Con_Format("TABELA_NOTA1.DIA", 16);
    return "SELECT " + dia + " As Data, TABELA_NOTA1.NUM_MAQUINA, TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.UNIDADE_NEGOCIO "
           "FROM TABELA_NOTA1 WHERE TABELA_NOTA1.DIA" + f.entre() +
           "      AND TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
           "      AND TABELA_NOTA1.TIPO IN (1,2) "
           " AND TABELA_NOTA1.SITUACAOECF = " + f.F() + f.un() + " AND TABELA_NOTA1.FLAG = " + f.V() +
           " GROUP BY " + dia + ", TABELA_NOTA1.NUM_MAQUINA, TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.UNIDADE_NEGOCIO"
           " ORDER BY MIN(TABELA_NOTA1.DIA), TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.NUM_MAQUINA";
}

bool Fun_Verifica_Vendas_sem_RecucaoZ(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Cupons sem Redução Z ...");
        auto rs = c.carregar(Sql_Vendas_Sem_ReducaoZ(c, unidades));
        std::string consulta = "SELECT IDREDUCAO FROM TABELA_REDUCAOZ WHERE DATAMOVIMENTO = ? AND NUMSERIE = ?";
        if (c.run.usaUN) consulta += "  AND UNIDADE_NEGOCIO = ?";
        auto reducao = c.db.Preparar(consulta + " LIMIT 1", true);
        std::string corpo;
        c.run.progressoMaximo(rs ? rs->RecordCount() : 0);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            const std::string texto = Trim(l[0].texto());
            const auto data = Data::analisar(texto);
            reducao->bind(1, data ? *data : Data()).bind(2, l[2]);
            if (c.run.usaUN) reducao->bind(3, l[3]);
            auto achou = reducao->consultar();
            if (!achou || achou->vazio()) corpo += linhaData(texto, l[1], l[2]);
            c.run.progresso(i + 1);
        }
        return concluirPasso(c, "+++++++++++++ CUPONS SEM LANÇAMENTOS DE REDUÇÃO Z ++++++++++++++++",
                        std::string(" Existem cupons fiscais sem lançamentos de redução Z: ") + CRLF +
                            " Data         Máquina    Série ECF",
                        corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Vendas_sem_RecucaoZ");
        return false;
    }
}

bool Fun_Verifica_ReducaoZ_Sem_Vendas(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Redução Z sem Vendas...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT NUMECF, NUMSERIE, DATAMOVIMENTO, TOTALIZADORESTRIBUTADOS, CANCELAMENTOICMS, NAOTRIBUTADOS, "
            "SUBSTITUICAO, ISENTOS FROM TABELA_REDUCAOZ WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" +
                f.entre(false) + f.un("TABELA_REDUCAOZ.UNIDADE_NEGOCIO") +
                " ORDER BY DATAMOVIMENTO, NUMSERIE",
            true);
        std::string consulta = "SELECT LINK FROM TABELA_NOTA1 WHERE NUMERO_ECF = ? AND DIA BETWEEN ? AND ? "
                               " AND TABELA_NOTA1.FLAG = " + f.V();
        consulta += f.un();
        auto cupom = c.db.Preparar(consulta + " LIMIT 1", true);
        std::string corpo;
        c.run.progressoMaximo(rs ? rs->RecordCount() : 0);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& r = rs->linha(i);
            const Data d = r[2].data().soData();
            cupom->bind(1, r[1]).bind(2, d).bind(3, Data::de(d.ano, d.mes, d.dia, 23, 59, 59));
            auto achou = cupom->consultar();
            c.run.progresso(i + 1);
            if (achou && !achou->vazio()) continue;
            // The taxed totals, each followed by ";".
            Currency totais = r[7].dinheiro() + r[6].dinheiro() + r[5].dinheiro();
            for (const std::string& parte : Dividir(r[3].texto(), ';'))
                if (!Trim(parte).empty()) totais += Currency::deTexto(Trim(parte));
            if (totais != r[4].dinheiro()) corpo += linhaData(diaDe(r[2]), r[0], r[1]);
        }
        return concluirPasso(c, "+++++++++++++++++++++ REDUÇÃO Z SEM VENDAS +++++++++++++++++++++++",
                        std::string(" Existem lançamentos de redução Z sem vendas: ") + CRLF +
                            " Data         Nº ECF     Série ECF",
                        corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_ReducaoZ_Sem_Vendas");
        return false;
    }
}

bool Fun_Verifica_ECF_Duplicidade(ContextoCritica& c) {
    try {
        auto rs = c.db.CONSULTA_Carregar("SELECT NUMSERIE FROM TABELA_SPED_ECF GROUP BY NUMSERIE "
                                         "HAVING COUNT(NUMSERIE) > 1 ORDER BY NUMSERIE",
                                         true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) corpo += " - " + rs->linha(i)[0].texto() + CRLF;
        return concluirPasso(c, "+++++++++++++++++++++++ DUPLICIDADE ECF's ++++++++++++++++++++++++",
                        " Existem impressoras duplicadas no cadastro de ECF's: ", corpo, false);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_ECF_Duplicidade");
        return false;
    }
}

bool fVerifica_EcfBematech(Camada_BaseDados& db, const std::string& marca, const std::string& modelo, long numEcf,
                           long numLoja, const std::string& versao) {
    try {
        auto cmd = db.Preparar("SELECT NUMSERIE FROM TABELA_SPED_ECF WHERE MARCAIMPRESSORA = ? AND MODELOIMPRESSORA = ? "
                               "AND NUMECF = ? AND NUMLOJA = ? AND VERSAOIMPRESSORA = ? LIMIT 1",
                               true);
        cmd->bind(1, marca).bind(2, modelo).bind(3, static_cast<long long>(numEcf)).bind(4, static_cast<long long>(numLoja));
        cmd->bind(5, versao);
        auto rs = cmd->consultar();
        return rs && !rs->vazio();
    } catch (...) {
        reportarErroPasso("Modulo_SPED.fVerifica_EcfBematech");
        return false;
    }
}

bool Fun_Verifica_ECF_CRO(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando ECF's...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        // With units in use a printer counts when it issued a coupon for one of them (the coupons
        // are looked up by serial, not joined row by row).
        auto cupomDaUnidade = [&](const std::string& serie) {
            return c.run.usaUN ? " EXISTS (SELECT 1 FROM TABELA_NOTA1 WHERE TABELA_NOTA1.NUMERO_ECF = " + serie +
                                     f.un() + ")"
                               : std::string();
        };

        // 1. Serials of the period's closings that are not registered take the register entry of
        //    a twin printer (same brand, model, ECF and store numbers and version), when there is one.
        std::string sql = "SELECT TABELA_REDUCAOZ.NUMSERIE, MAX(MARCAIMPRESSORA) AS MARCA, MAX(MODELOIMPRESSORA) AS MODELO, "
                          "MAX(NUMECF) AS ECF, MAX(NUMLOJA) AS LOJA, MAX(VERSAOIMPRESSORA) AS VERSAO FROM TABELA_REDUCAOZ "
                          "WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" + f.entre();
        if (c.run.usaUN) sql += " AND" + cupomDaUnidade("TABELA_REDUCAOZ.NUMSERIE");
        sql += "      AND TABELA_REDUCAOZ.NUMSERIE NOT IN(SELECT NUMSERIE FROM TABELA_SPED_ECF WHERE NUMSERIE IS NOT NULL "
               "GROUP BY NUMSERIE) GROUP BY TABELA_REDUCAOZ.NUMSERIE ORDER BY TABELA_REDUCAOZ.NUMSERIE";
        auto novas = c.db.CONSULTA_Carregar(sql, true);
        for (long i = 0; novas && i < novas->RecordCount(); ++i) {
            const auto& l = novas->linha(i);
            const long ecf = static_cast<long>(l[3].inteiro()), loja = static_cast<long>(l[4].inteiro());
            if (fVerifica_EcfBematech(c.db, l[1].texto(), l[2].texto(), ecf, loja, l[5].texto()))
                Sub_Preenche_Tbl_ECF(c.db, false, l[1].texto(), l[2].texto(), l[0].texto(), ecf, loja, l[5].texto());
        }

        // 2. Registered printers whose restart counter is zero (or, for the units' printers, blank).
        sql = "SELECT NUMSERIE, MAX(MARCAIMPRESSORA) AS MARCA, MAX(MODELOIMPRESSORA) AS MODELO FROM TABELA_SPED_ECF "
              "WHERE COOREINICIO = 0 OR (COOREINICIO IS NULL";
        if (c.run.usaUN) sql += " AND" + cupomDaUnidade("TABELA_SPED_ECF.NUMSERIE");
        sql += ") GROUP BY NUMSERIE ORDER BY NUMSERIE";
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            corpo += " - Número de Série: " + l[0].texto() + CRLF + "   Marca: " + l[1].texto() + CRLF +
                     "   Modelo: " + l[2].texto() + CRLF + CRLF;
        }
        return concluirPasso(c, "++++++++++++++++++ ECF - CONTADOR DE REINÍCIO ++++++++++++++++++++",
                        " As Seguintes ECF's estão com os contadores de reinício zerados: ", corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_ECF_CRO");
        return false;
    }
}

bool Fun_Verifica_ECF_Cadastro(ContextoCritica& c) {
    try {
        c.run.progresso(0);
        c.inicioPasso(" Verificando Cadastro ECF's...");
        const FiltroPeriodo f = filtroDoPasso(c, std::to_string(c.db.MinhaUN));
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT NUMECF, MARCAIMPRESSORA, NUMSERIE FROM TABELA_REDUCAOZ "
            "WHERE NUMSERIE NOT IN (SELECT NUMSERIE FROM TABELA_SPED_ECF WHERE NUMSERIE IS NOT NULL) "
            " AND TABELA_REDUCAOZ.DATAMOVIMENTO" + f.entre() + f.un("UNIDADE_NEGOCIO") +
                " GROUP BY NUMECF, MARCAIMPRESSORA, NUMSERIE ORDER BY NUMSERIE, NUMECF",
            true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            corpo += " - Nº da ECF: " + l[0].texto() + CRLF + "   Marca: " + l[1].texto() + CRLF +
                     "   Nº de Série: " + l[2].texto() + CRLF + CRLF;
        }
        concluirPasso(c, "+++++++++++++++++++++++ CADASTRO DE ECF's ++++++++++++++++++++++++",
                 " Não foi possível encontrar o cadastro das seguintes ECF's: ", corpo);
        return true;   // informs, never blocks
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_ECF_Cadastro");
        return false;
    }
}

}  // namespace zelta
