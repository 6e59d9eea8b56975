#include "checks/recalculo_conjunto.h"

#include "checks/recalculo_itens.h"

#include <vector>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "checks/contexto_critica.h"
#include "checks/filtro_periodo.h"

namespace zelta::conjunto {

namespace {

constexpr int TEMPO_ITENS = 1200;
constexpr int TEMPO_ENTRADAS = 6000;

// The PIS/COFINS amount of an item: value, IPI, freight and other expenses. A null part counts
// as 0, so one missing column does not leave the item without base.
const char* const VALOR_ITEM =
    "(COALESCE(TABELA_NOTA2.VALOR,0) + COALESCE(TABELA_NOTA2.VALOR_IPI,0) + "
    "COALESCE(TABELA_NOTA2.RATEIO_FRETE,0) + COALESCE(TABELA_NOTA2.RATEIO_DESPACESS,0))";

// The joins of an UPDATE of TABELA_NOTA2 written after its FROM (both engines take
// UPDATE ... SET ... FROM ... WHERE; the FROM tables cannot name the target in their ON, so
// the links to the items go into the WHERE).
const char* const LIGA_NOTA1 = " TABELA_NOTA1.LINK = TABELA_NOTA2.LINK ";
const char* const LIGA_PRO = " AND TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO ";
const char* const NOTA1_COM_TIPOS =
    " TABELA_NOTA1 LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA ";

// The sales that are no entries, as the sales statements select them.
const char* const SAIDA_NAO_ENTRADA = " AND (TABELA_NOTA1.TIPO NOT IN (5,6,36,37,45) AND TABELA_NOTAS.ENTRADA = ";

void executar(Camada_BaseDados& db, const std::string& sql, int tempo = TEMPO_ITENS) {
    // The layer treats a refused statement itself (message and log); the routine goes on.
    db.COMANDO_Executar(sql, false, tempo);
}

// Columns of an item and the values a statement gives them.
using Atribuicoes = std::vector<std::pair<std::string, std::string>>;

std::string textoSet(const Atribuicoes& a) {
    std::string s;
    for (const auto& [coluna, valor] : a) s += (s.empty() ? "" : ", ") + coluna + " = " + valor;
    return s;
}

// True for a row where at least one column would change: rows that already hold the new
// values are left alone, so a recalculation of unchanged data writes nothing (no rewritten
// pages, no dead rows on the server). IS DISTINCT FROM treats null as a value in both engines.
std::string mudaAlguma(const Atribuicoes& a, const std::string& tabela = "TABELA_NOTA2") {
    std::string s;
    for (const auto& [coluna, valor] : a)
        s += (s.empty() ? "" : " OR ") + tabela + "." + coluna + " IS DISTINCT FROM (" + valor + ")";
    return " (" + s + ") ";
}

// The tax's CST, rate, base and amount from the product: the base is the whole item amount
// for the CSTs in `cstsComBase` (and, with `cst5ComAliquota`, CST 5 with a rate).
Atribuicoes colunasDoProduto(const Camada_BaseDados& db, const std::string& t, const std::string& cstsComBase,
                              bool cst5ComAliquota, bool zeroArredondado) {
    const std::string cstPro = "TABELA_PRO.SITUACAO_TRIBUTARIA_" + t;
    const std::string aliqPro = "TABELA_PRO.ALIQUOTA_" + t;
    std::string comBase = cstPro + " IN (" + cstsComBase + ")";
    if (cst5ComAliquota) comBase = "(" + comBase + " OR (" + cstPro + " = 5 AND " + aliqPro + " > 0))";
    return {{"SITUACAO_TRIBUTARIA_" + t, cstPro},
            {"ALIQUOTA_" + t, aliqPro},
            {"BASE_" + t, db.Con_IIf(comBase, db.Con_ArredondaDinheiro(VALOR_ITEM),
                                     zeroArredondado ? db.Con_ArredondaDinheiro("0") : "0")},
            {"VALOR_" + t, db.Con_ArredondaDinheiro("(" + aliqPro + " * " + VALOR_ITEM + ") / 100")}};
}

std::pair<std::string, std::string> baseDoProduto(const Camada_BaseDados& db, const std::string& t) {
    const std::string cstPro = "TABELA_PRO.SITUACAO_TRIBUTARIA_" + t;
    return {"BASE_" + t,
            db.Con_IIf("(" + cstPro + " IN (1,2,3) OR (" + cstPro + " = 5 AND TABELA_PRO.ALIQUOTA_" + t + " > 0))",
                      db.Con_ArredondaDinheiro(VALOR_ITEM), db.Con_ArredondaDinheiro("0"))};
}

// The item's CST or rate is not the product's (a null on the item where the product has a
// value counts as different).
std::string difereDoProduto(const std::string& t) {
    const std::string cst = "SITUACAO_TRIBUTARIA_" + t, aliq = "ALIQUOTA_" + t;
    return "TABELA_NOTA2." + cst + " <> TABELA_PRO." + cst + " OR TABELA_NOTA2." + aliq + " <> TABELA_PRO." + aliq +
           " OR (TABELA_NOTA2." + aliq + " IS NULL AND TABELA_PRO." + aliq + " IS NOT NULL)" + " OR (TABELA_NOTA2." +
           cst + " IS NULL AND TABELA_PRO." + cst + " IS NOT NULL)";
}

// Coupons: items whose CSTs or rates left the product's, then items whose two bases differ.
void atualizarCupons(Camada_BaseDados& db, const FiltroPeriodo& f) {
    const std::string onde = " FROM TABELA_NOTA1, TABELA_PRO WHERE" + std::string(LIGA_NOTA1) + LIGA_PRO +
                             " AND TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
                             " AND TABELA_NOTA1.SITUACAOECF = " + f.F() + " AND TABELA_NOTA1.FLAG = " + f.V() +
                             f.periodo() + f.un();
    Atribuicoes a = colunasDoProduto(db, "PIS", "1,2,3", true, true);
    for (auto& c : colunasDoProduto(db, "COFINS", "1,2,3", true, true)) a.push_back(std::move(c));
    executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(a) + onde + " AND (" + difereDoProduto("PIS") + " OR " +
                     difereDoProduto("COFINS") + ") AND" + mudaAlguma(a));
    const Atribuicoes bases{baseDoProduto(db, "PIS"), baseDoProduto(db, "COFINS")};
    executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(bases) + onde +
                     " AND TABELA_NOTA2.BASE_PIS <> TABELA_NOTA2.BASE_COFINS AND" + mudaAlguma(bases));
}

// "(TIPO IN (5,6,36,37) OR the type is an entry)" over the given documents and types.
std::string ehEntrada(const std::string& nota1, const std::string& notas, const std::string& v) {
    return " (" + nota1 + ".TIPO IN (5,6,36,37) OR " + notas + ".ENTRADA = " + v + ") ";
}

// The CASE that converts a CST column (null as `seNulo`) as Fun_Converter_CST does (CSTs
// have two digits).
std::string converterCstSql(const std::string& coluna, int seNulo, bool ehIPI) {
    const std::string valor = "COALESCE(" + coluna + "," + std::to_string(seNulo) + ")";
    std::string s = " (CASE " + valor;
    for (int cst = 0; cst < 100; ++cst)
        if (Fun_Converter_CST(cst, ehIPI) != cst)
            s += " WHEN " + std::to_string(cst) + " THEN " + std::to_string(Fun_Converter_CST(cst, ehIPI));
    return s + " ELSE " + valor + " END) ";
}


}  // namespace

// ---------------------------------------------------------------- items

bool Fun_Atualizar_Nota2_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const OpcoesGeracao& o = run.opcoes;
        if (o.NfCupom) atualizarCupons(db, FiltroPeriodo{db, run, unidades});
        if (o.NfVenda) {
            for (const char* t : {"PIS", "COFINS"})
                if (!Fun_Saidas_Destaca_PIS_COFINS(db, run, t, unidades)) return false;
            for (const char* t : {"PIS", "COFINS"})
                if (!Fun_Saidas_Nao_Destaca_PIS_COFINS(db, run, t, unidades)) return false;
        }
        if (o.NfEntrada) {
            if (!Fun_Atualizar_Base_Pis_Cofins_Entradas(db, run, unidades)) return false;
            if (!Fun_Entradas_Tipo(db, run, unidades)) return false;
            if (!Fun_Entradas_PF_PIS_COFINS(db, run, unidades)) return false;
            if (!Fun_Entradas_Tipo36_PIS_COFINS(db, run, unidades)) return false;
            if (!Fun_Entradas_Cred_Presumido_PIS_COFINS(db, run, unidades)) return false;
        }
        fAtualiza_Nota2_CST3(db, run, unidades);
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Nota2_PIS_COFINS");
        return false;
    }
}

bool Fun_Saidas_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& t,
                                   const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        // Items that already have a positive amount and base keep them.
        const Atribuicoes a = colunasDoProduto(db, t, "1,2", false, false);
        executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(a) +
                         " FROM TABELA_NOTA1, TABELA_NOTAS, TABELA_PRO WHERE" + LIGA_NOTA1 +
                         " AND TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA" + LIGA_PRO +
                         " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) " + SAIDA_NAO_ENTRADA + f.F() + ") "
                         " AND TABELA_NOTAS." + t + " = " + f.V() + " AND TABELA_NOTA1.SITUACAO = " + f.F() +
                         " AND (COALESCE(TABELA_NOTA2.VALOR_" + t + ",0) <= 0 OR COALESCE(TABELA_NOTA2.BASE_" + t +
                         ",0) <= 0) " + f.periodo() + f.un() + ") AND" + mudaAlguma(a));
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Saidas_Destaca_PIS_COFINS");
        return false;
    }
}

bool Fun_Saidas_Nao_Destaca_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& t,
                                       const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        const Atribuicoes a{{"SITUACAO_TRIBUTARIA_" + t, "49"}, {"ALIQUOTA_" + t, "0"}, {"VALOR_" + t, "0"}, {"BASE_" + t, "0"}};
        executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(a) + " FROM TABELA_NOTA1, TABELA_NOTAS WHERE" + LIGA_NOTA1 +
                         " AND TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) " +
                         SAIDA_NAO_ENTRADA + f.F() + ") AND TABELA_NOTAS." + t + " = " + f.F() +
                         " AND TABELA_NOTAS.CST_" + t + " IS NULL AND TABELA_NOTA1.SITUACAO = " + f.F() + f.periodo() +
                         f.un() + ") AND" + mudaAlguma(a));
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Saidas_Nao_Destaca_PIS_COFINS");
        return false;
    }
}

bool Fun_Atualizar_Base_Pis_Cofins_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        // An item is repaired when it is not cancelled and its bases (null as 0) differ: the
        // smaller column takes the larger value, rounded to cents.
        auto regra = [&](const std::string& i) {
            const std::string p = "COALESCE(" + i + ".BASE_PIS,0)", c = "COALESCE(" + i + ".BASE_COFINS,0)";
            struct {
                std::string muda, novoPis, novoCofins;
            } r;
            r.muda = "(" + i + ".SITUACAO = " + f.F() + " AND " + p + " <> " + c + ")";
            r.novoPis = "CASE WHEN " + c + " < " + p + " THEN " + i + ".BASE_PIS ELSE " + db.Con_ArredondaDinheiro(c) + " END";
            r.novoCofins =
                "CASE WHEN " + c + " < " + p + " THEN " + db.Con_ArredondaDinheiro(p) + " ELSE " + i + ".BASE_COFINS END";
            return r;
        };

        // The documents first, with the sums their items will have: every item of a document
        // that has a repaired item counts, repaired or not.
        const auto s = regra("I");
        // Sums of REAL values carry binary noise (0.6699999999999999): rounded to cents again.
        const std::string novaP = db.Con_ArredondaDinheiro("COALESCE(S.P,0)"), novaC = db.Con_ArredondaDinheiro("COALESCE(S.C,0)");
        executar(db, "UPDATE TABELA_NOTA1 SET BASE_PIS = " + novaP + ", BASE_COFINS = " + novaC + " FROM "
                     "(SELECT I.LINK, SUM(CASE WHEN " + s.muda + " THEN " + s.novoPis + " ELSE I.BASE_PIS END) AS P, "
                     "SUM(CASE WHEN " + s.muda + " THEN " + s.novoCofins + " ELSE I.BASE_COFINS END) AS C "
                     "FROM TABELA_NOTA2 I INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK "
                     "LEFT JOIN TABELA_NOTAS T ON T.CODIGO = N.TIPO_NOTA WHERE" + ehEntrada("N", "T", f.V()) +
                     " AND N.FLAG = " + f.V() + f.periodo("N.DIA") + f.un("N.UNIDADE_NEGOCIO") +
                     " GROUP BY I.LINK HAVING MAX(CASE WHEN " + s.muda + " THEN 1 ELSE 0 END) = 1) S "
                     "WHERE S.LINK = TABELA_NOTA1.LINK AND (TABELA_NOTA1.BASE_PIS IS DISTINCT FROM " + novaP +
                     " OR TABELA_NOTA1.BASE_COFINS IS DISTINCT FROM " + novaC + ")");

        const auto r = regra("TABELA_NOTA2");
        executar(db, "UPDATE TABELA_NOTA2 SET BASE_PIS = " + r.novoPis + ", BASE_COFINS = " + r.novoCofins +
                         " FROM" + NOTA1_COM_TIPOS + "WHERE" + LIGA_NOTA1 + " AND" +
                         ehEntrada("TABELA_NOTA1", "TABELA_NOTAS", f.V()) + " AND TABELA_NOTA1.FLAG = " + f.V() +
                         f.periodo() + f.un() + " AND " + r.muda + " AND (TABELA_NOTA2.BASE_PIS IS DISTINCT FROM (" +
                         r.novoPis + ") OR TABELA_NOTA2.BASE_COFINS IS DISTINCT FROM (" + r.novoCofins + "))");
        return true;
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Atualizar_Base_Pis_Cofins_Entradas");
        return false;
    }
}

bool Fun_Entradas_Tipo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        // Documents with an item that still carries an outgoing CST (type 36 is left to its own
        // routine); all their items are converted.
        const std::string documentos =
            "SELECT N.LINK FROM TABELA_NOTA1 N INNER JOIN TABELA_NOTA2 I ON I.LINK = N.LINK "
            "LEFT JOIN TABELA_NOTAS T ON T.CODIGO = N.TIPO_NOTA WHERE I.SITUACAO = " + f.F() +
            " AND ((I.SITUACAO_TRIBUTARIA_PIS < 50 OR I.SITUACAO_TRIBUTARIA_PIS IS NULL) "
            " OR (I.SITUACAO_TRIBUTARIA_COFINS < 50 OR I.SITUACAO_TRIBUTARIA_COFINS IS NULL) "
            " OR (I.SITUACAO_TRIBUTARIA_IPI > 49 OR I.SITUACAO_TRIBUTARIA_IPI IS NULL)) "
            " AND (I.TIPO IN (5,6,37) OR T.ENTRADA = " + f.V() + ")" + f.periodo("N.DIA") +
            f.un("N.UNIDADE_NEGOCIO") + " AND N.FLAG = " + f.V();
        Atribuicoes a{{"SITUACAO_TRIBUTARIA_IPI", converterCstSql("TABELA_NOTA2.SITUACAO_TRIBUTARIA_IPI", 49, true)},
                      {"SITUACAO_TRIBUTARIA_PIS", converterCstSql("TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS", 98, false)},
                      {"SITUACAO_TRIBUTARIA_COFINS", converterCstSql("TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS", 98, false)}};
        for (const char* col : {"ALIQUOTA_PIS", "ALIQUOTA_COFINS", "VALOR_PIS", "VALOR_COFINS", "BASE_PIS", "BASE_COFINS"})
            a.push_back({col, std::string("COALESCE(TABELA_NOTA2.") + col + ",0)"});
        executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(a) + " WHERE TABELA_NOTA2.LINK IN (" + documentos + ") AND" +
                         mudaAlguma(a),
                 TEMPO_ENTRADAS);
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Entradas_Tipo");
        return false;
    }
}

namespace {

const char* const ZERA_PIS_COFINS =
    "SITUACAO_TRIBUTARIA_PIS = 98, SITUACAO_TRIBUTARIA_COFINS = 98, ALIQUOTA_PIS = 0, ALIQUOTA_COFINS = 0, "
    "VALOR_PIS = 0, VALOR_COFINS = 0, BASE_PIS = 0, BASE_COFINS = 0";

const char* const TEM_VALOR_OU_BASE =
    "(TABELA_NOTA2.VALOR_PIS > 0 OR TABELA_NOTA2.VALOR_COFINS > 0 OR TABELA_NOTA2.BASE_PIS > 0 "
    "OR TABELA_NOTA2.BASE_COFINS > 0)";

}  // namespace

bool Fun_Entradas_PF_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        executar(db, std::string("UPDATE TABELA_NOTA2 SET ") + ZERA_PIS_COFINS + " FROM" + NOTA1_COM_TIPOS +
                         "INNER JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR WHERE" + LIGA_NOTA1 +
                         " AND ((TABELA_NOTA1.TIPO IN (5,6,37) OR (TABELA_NOTAS.ENTRADA = " + f.V() +
                         " AND TABELA_NOTAS.NOTA_TERCEIROS = " + f.F() + ")) AND TABELA_NOTA1.SITUACAO = " + f.F() +
                         f.periodo() + ") AND (" + db.Con_Len("TABELA_FOR.CNPJ") + " = 11) AND " + TEM_VALOR_OU_BASE +
                         f.un());
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Entradas_PF_PIS_COFINS");
        return false;
    }
}

bool Fun_Entradas_Tipo36_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        executar(db, std::string("UPDATE TABELA_NOTA2 SET ") + ZERA_PIS_COFINS + " FROM TABELA_NOTA1 WHERE" + LIGA_NOTA1 +
                         " AND (TABELA_NOTA1.TIPO IN (36) AND (" + TEM_VALOR_OU_BASE +
                         " OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS < 50 OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS < 50"
                         " OR TABELA_NOTA2.ALIQUOTA_PIS IS NULL OR TABELA_NOTA2.ALIQUOTA_COFINS IS NULL"
                         " OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS IS NULL OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS IS NULL)"
                         " AND TABELA_NOTA1.SITUACAO = " + f.F() + f.periodo() + f.un() + ")");
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Entradas_Tipo36_PIS_COFINS");
        return false;
    }
}

bool Fun_Entradas_Cred_Presumido_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run,
                                            const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        Atribuicoes a;
        for (const char* t : {"PIS", "COFINS"})
            a.push_back({std::string("VALOR_") + t,
                         db.Con_ArredondaDinheiro(std::string("(TABELA_NOTA2.ALIQUOTA_") + t + " * " + VALOR_ITEM + ") / 100")});
        executar(db, "UPDATE TABELA_NOTA2 SET " + textoSet(a) + " FROM" + NOTA1_COM_TIPOS + "WHERE" + LIGA_NOTA1 + " AND" +
                         ehEntrada("TABELA_NOTA1", "TABELA_NOTAS", f.V()) + " AND TABELA_NOTA1.TIPO <> 45 "
                         " AND TABELA_NOTA2.SITUACAO = " + f.F() +
                         " AND TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS IN (60,61,62,63,64,65,66,67) " + f.periodo() + f.un() +
                         " AND" + mudaAlguma(a));
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Entradas_Cred_Presumido_PIS_COFINS");
        return false;
    }
}

void fAtualiza_Nota2_CST3(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        // The quantity rounded up to a whole number (a whole number stays).
        const std::string q = "COALESCE(TABELA_NOTA2.QUANTIDADE,0)";
        const std::string inteiro = db.Con_ComoInteiro(q);
        const std::string qInteira = "(CASE WHEN " + q + " > " + inteiro + " THEN " + inteiro + " + 1 ELSE " + inteiro + " END)";
        Atribuicoes a;
        for (const char* t : {"PIS", "COFINS"})
            a.push_back({std::string("VALOR_") + t,
                         db.Con_ArredondaDinheiro(std::string("COALESCE(TABELA_PRO.VALOR_") + t + ",0) * " + qInteira)});
        // Each item takes its own quantity, so two items of one product in a note each get
        // their own amount.
        const std::string inicio = "UPDATE TABELA_NOTA2 SET " + textoSet(a) + " FROM" + NOTA1_COM_TIPOS +
                                   ", TABELA_PRO WHERE" + LIGA_NOTA1 + LIGA_PRO +
                                   " AND TABELA_PRO.SITUACAO_TRIBUTARIA_PIS = 3 AND TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS = 3 " +
                                   f.periodo() + f.un() + " AND" + mudaAlguma(a);
        executar(db, inicio + " AND TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
                              " AND TABELA_NOTA2.SITUACAOECF = " + f.F());
        const std::string vendas = " AND TABELA_NOTA1.TIPO NOT IN (5,6,36,37,45) AND TABELA_NOTA1.SITUACAO = " + f.F();
        // NFC-e (6) state both taxes by quantity like the other notes: its PIS too.
        executar(db, inicio + " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6)" + vendas + " AND TABELA_NOTAS.PIS = " + f.V());
        executar(db, inicio + " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6)" + vendas + " AND TABELA_NOTAS.COFINS = " + f.V());
        // Model 02 notes (no printing kind) are written by quantity too, whatever their type.
        executar(db, inicio + " AND " + db.Con_IsNull("TABELA_NOTA1.TIPO_IMPRESSAO") +
                              " AND TABELA_NOTA1.TIPO IN (1,2) AND TABELA_NOTA1.SITUACAO = " + f.F());
    } catch (...) {
        reportarErroPasso("ModuloLocal.fAtualiza_Nota2_CST3");
    }
}

// ---------------------------------------------------------------- documents

void Sub_Valor_Negatico_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        // Only the period being recalculated: other months (closed, perhaps already filed)
        // keep what they have.
        const FiltroPeriodo f{db, run, unidades};
        executar(db, "UPDATE TABELA_NOTA1 SET VALOR_COFINS = 0 WHERE VALOR_COFINS < 0 " + f.periodo() + f.un());
    } catch (...) {
        reportarErroPasso("frmRecalcVal.Sub_Valor_Negatico_COFINS");
    }
}

bool Fun_Atualizar_Nota1_PIS_COFINS(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    try {
        const FiltroPeriodo f{db, run, unidades};
        const OpcoesGeracao& o = run.opcoes;
        // The groups' documents in one statement: the totals do not depend on the group.
        auto tipos = [&](bool entrada) {
            return " N.TIPO_NOTA IN (SELECT CODIGO FROM TABELA_NOTAS WHERE ENTRADA = " + db.Con_Boolean(entrada) + ")";
        };
        std::vector<std::string> grupos;
        if (o.NfVenda) grupos.push_back("(N.TIPO <> 45 AND N.TIPO_IMPRESSAO IN (1,4,6) AND" + tipos(false) + ")");
        if (o.NfCupom) grupos.push_back("(N.TIPO <> 45 AND N.TIPO_IMPRESSAO = 2)");
        // Model 02 notes: their items' amounts (by quantity under CST 03) are summed the same way.
        if (o.NfVendaNaoECF) grupos.push_back("(" + db.Con_IsNull("N.TIPO_IMPRESSAO") + " AND N.TIPO IN (1,2))");
        if (o.NfEntrada) grupos.push_back("(N.TIPO IN (5,6,36,37) OR" + tipos(true) + ")");
        if (!grupos.empty()) {
            std::string algum;
            for (const std::string& g : grupos) algum += (algum.empty() ? "" : " OR ") + g;
            // The sum of the rounded amounts of the items that are not cancelled, rounded again
            // (a sum of REAL values carries binary noise on SQLite: 0.6699999999999999); a
            // document without such items gets 0. One pass over the period's items, and only
            // documents whose totals differ are written.
            auto soma = [&](const char* t) {
                return db.Con_ArredondaDinheiro("COALESCE(SUM(" +
                                                db.Con_ArredondaDinheiro(std::string("COALESCE(I.") + t + ",0)") + "),0)");
            };
            const std::string totais =
                "SELECT N.LINK AS LINK, " + soma("VALOR_PIS") + " AS P, " + soma("VALOR_COFINS") +
                " AS C FROM TABELA_NOTA1 N LEFT JOIN TABELA_NOTA2 I ON I.LINK = N.LINK AND I.SITUACAO = " + f.F() +
                " WHERE N.FLAG = " + f.V() + " AND N.SITUACAO = " + f.F() + f.periodo("N.DIA") +
                f.un("N.UNIDADE_NEGOCIO") + " AND (" + algum + ") GROUP BY N.LINK";
            executar(db, "UPDATE TABELA_NOTA1 SET VALOR_PIS = S.P, VALOR_COFINS = S.C FROM (" + totais +
                             ") S WHERE TABELA_NOTA1.LINK = S.LINK AND (TABELA_NOTA1.VALOR_PIS IS DISTINCT FROM S.P"
                             " OR TABELA_NOTA1.VALOR_COFINS IS DISTINCT FROM S.C)");
        }
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Nota1_PIS_COFINS");
        return false;
    }
}

}  // namespace zelta::conjunto

namespace zelta::conjunto {

bool RecalcularPeriodo(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    if (!Fun_Atualizar_Nota2_PIS_COFINS(db, run, unidades)) return false;
    Sub_Valor_Negatico_COFINS(db, run, unidades);
    return Fun_Atualizar_Nota1_PIS_COFINS(db, run, unidades);
}

}  // namespace zelta::conjunto
