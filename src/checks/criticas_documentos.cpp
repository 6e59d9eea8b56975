/*
 * Runs the document checks and repairs of the check run. Each step builds its SQL from a
 * FiltroPeriodo (period, units, and the true and false literals F() and V()), reads or writes
 * through the context's database, and gives any report text to concluirPasso, which adds a report
 * section and returns whether the step passed. Many steps first ask the shared read of the
 * period's items (itensDoPeriodo or itensDoPeriodoSeAtual) and skip their own query when its probe
 * already gives the answer. Some repairs change data in place: items are rebuilt for notes without
 * them, coupons and coupon items get a CFOP, and negative purchase values are spread again over
 * their items. Errors are caught inside each step and reported through reportarErroPasso, and most
 * then fail the step.
 */
#include "checks/criticas_documentos.h"

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "checks/itens_periodo.h"
#include "checks/passos_documentos.h"
#include "checks/reconstrucao_itens.h"
#include "checks/recalculo_itens.h"
#include "checks/recalculo_valores.h"
#include "checks/relatorio_validacao.h"
#include "efd/blocks/bloco_c.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// The line break used between the lines of every report body built here.
const char* const CRLF = CRLF_RELATORIO;

// A date as the report shows it: the day, and the time when it has one.
std::string textoData(const Valor& v) {
    // A null value gives empty text, and a value that does not read as a date falls back to its
    // raw text, so the report still shows what is stored.
    if (v.nulo()) return {};
    const Data d = v.data();
    if (d.vazia()) return v.texto();
    // Any non-zero hour, minute or second picks the long form; a value at midnight shows only the
    // dd/mm/yyyy day.
    return d.hora || d.minuto || d.segundo ? d.formatar("dd/mm/yyyy hh:nn:ss") : d.ddmmyyyy_barras();
}

// The name of an operation type (types of 500 and above are the company's own).
std::string Fun_Busca_Desc_Tipo_Nota(Camada_BaseDados& db, long tipo) {
    // Any failure is reported and gives an empty name, so the report line then shows "Tipo:" with
    // nothing after it.
    try {
        auto cmd = db.Preparar("SELECT NATUREZA FROM TABELA_NOTAS WHERE CODIGO = ?", true);
        cmd->bind(1, static_cast<long long>(tipo));
        auto rs = cmd->consultar();
        // A code with no row in TABELA_NOTAS also gives an empty name.
        return rs && !rs->vazio() ? rs->linha(0)[0].texto() : std::string();
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Busca_Desc_Tipo_Nota");
        return {};
    }
}

// A few types have fixed names. Other types below 500 give empty text, and types of 500 and above
// are looked up in the database.
std::string nomeTipoNotaSemItens(Camada_BaseDados& db, long tipo) {
    switch (tipo) {
        case 1:
        case 2: return "Venda";
        case 14: return "Devolução";
        case 20: return "Transferência";
        case 39: return "Compra";
        default: return tipo >= 500 ? Fun_Busca_Desc_Tipo_Nota(db, tipo) : std::string();
    }
}

// Notes and NF-e of own issue or purchases, not cancelled, of the period: the import steps.
std::string notasImportacao(const FiltroPeriodo& f) {
    // The fragment starts with a space and has no leading AND, so callers put it straight after
    // "WHERE" or after their own "AND".
    return " (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) OR TABELA_NOTA1.TIPO IN (5,6,36,37)) AND TABELA_NOTA1.TIPO <> 45 "
           " AND TABELA_NOTA1.SITUACAO = " + f.F() + f.periodo() + f.un();
}

// One entry of the negative-amount checks: the column name used in the SQL, the label used in the
// progress text and the intro, and the report section title.
struct ColunaNegativa {
    const char* coluna;
    const char* rotulo;
    const char* titulo;
};

// Matching ignores case and surrounding spaces. An unknown column gives nullptr, which every
// caller turns into std::out_of_range.
const ColunaNegativa* colunaNegativa(const std::string& coluna) {
    static const ColunaNegativa lista[] = {
        {"VALOR_ICM", "valor ICMS", "+++++++++++++++++ VALOR ICMS NEGATIVO - COMPRAS ++++++++++++++++++"},
        {"BASE_ICM", "base ICMS", "++++++++++++++++++ BASE ICMS NEGATIVO - COMPRAS ++++++++++++++++++"},
        {"VALOR_ICM_ST", "valor ICMS ST", "++++++++++++++++ VALOR ICMS ST NEGATIVO - COMPRAS ++++++++++++++++"},
        {"BASE_ICM_ST", "base ICMS ST", "++++++++++++++++ BASE ICMS ST NEGATIVO - COMPRAS +++++++++++++++++"},
        {"VALOR_PIS", "valor PIS", "+++++++++++++++++ VALOR PIS NEGATIVO - COMPRAS +++++++++++++++++++"},
        {"VALOR_COFINS", "valor COFINS", "+++++++++++++++++ VALOR COFINS NEGATIVO - COMPRAS +++++++++++++++++++"},
        {"VALOR_IPI", "valor IPI", "++++++++++++++++++ VALOR IPI NEGATIVO - COMPRAS ++++++++++++++++++"},
        {"DESCONTO", "valor descontos", "+++++++++++++++ VALOR DESCONTO NEGATIVO - COMPRAS ++++++++++++++++"},
    };
    // The returned pointer refers to the static list, so its strings stay valid for the whole
    // program.
    for (const auto& c : lista)
        if (IguaisSemCaixa(c.coluna, Trim(coluna))) return &c;
    return nullptr;
}

}  // namespace

// TABELA_NOTA2.LINK IS NULL only holds through a LEFT JOIN with no item row, so this condition
// needs that join. The note must not be cancelled (SITUACAO = F), must be flagged, dated and of
// positive value, and its CFOP must be outside the listed codes.
std::string Condicao_Notas_Sem_Itens(const FiltroPeriodo& f) {
    return " TABELA_NOTA2.LINK IS NULL AND TABELA_NOTA1.SITUACAO = " + f.F() + " AND TABELA_NOTA1.FLAG = " + f.V() +
           " AND TABELA_NOTA1.DIA IS NOT NULL AND TABELA_NOTA1.VALOR > 0 "
           " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2) OR TABELA_NOTA1.TIPO IN(5,6,36,37))" + f.periodo() +
           " AND TABELA_NOTA1.CFOP NOT IN ('1.601','1.602','1.603','1.604','1.605','5.601','5.602','5.603',"
           "'5.604','5.605','1.949','5.949') " + f.un();
}

// Coupons are printed type 2 with note type 1 or 2. The fragment starts with a space and is put
// straight after "WHERE", or after "AND" with no space.
std::string Condicao_Cupons(const FiltroPeriodo& f) {
    return " TABELA_NOTA1.TIPO_IMPRESSAO = 2 AND TABELA_NOTA1.TIPO IN (1,2) " + f.periodo() + f.un() +
           " AND TABELA_NOTA1.FLAG = " + f.V();
}

// Con_Left gives the database's own form of a left-substring expression, so a CFOP whose first
// character is '3' is picked on any database layer.
std::string Condicao_Importacoes(const FiltroPeriodo& f) {
    return f.db.Con_Left("TABELA_NOTA1.CFOP", 1) + " = '3' AND" + notasImportacao(f);
}

std::string Condicao_Compras_Do_Periodo(const FiltroPeriodo& f) {
    return " TABELA_NOTA1.TIPO IN (5,6,36,37) AND TABELA_NOTA1.SITUACAO = " + f.F() + f.periodo() + f.un();
}

// Besides the purchase types, this also takes operation types marked as third-party or as entries,
// so the query needs the join with TABELA_NOTAS. There is no unit filter here, and callers add
// f.un() themselves.
std::string Condicao_Compras(const FiltroPeriodo& f) {
    return " (TABELA_NOTA1.TIPO IN (5,6,36,37) OR TABELA_NOTAS.NOTA_TERCEIROS = " + f.V() +
           " OR TABELA_NOTAS.ENTRADA = " + f.V() + ") " + f.periodo();
}

// A section is added only when the body has text, and true is returned only when the body is
// empty. Callers that never called inicioPasso pass false, so a step is never closed twice.
bool concluirPasso(ContextoCritica& c, const std::string& titulo, const std::string& intro, const std::string& corpo,
                   bool comProgresso) {
    if (!corpo.empty()) c.relatorio.secao(titulo, intro, corpo);
    if (comProgresso) c.fimPasso();
    return corpo.empty();
}

// ---------------------------------------------------------------- recalculation (step 5.1)

bool Fun_Recalcular_Valores_Automatico(ContextoCritica& c, const std::string& /*unidades: the run's*/) {
    // The recalculation screen's automatic form: the run's period, units and options as they
    // are, nothing asked, no closing message.
    AcompanhamentoRecalculo a;
    // Each time a phase reports value 0, the maximum is set again first, so the bar restarts for
    // every phase of the recalculation.
    a.barra = [&c](long valor, long maximo) {
        if (valor == 0) c.run.progressoMaximo(maximo);
        c.run.progresso(valor);
    };
    // Its read of the period's items also makes the steps' shared read, kept when it writes nothing.
    const std::unique_ptr<LeituraConjunta> itens = itensDoPeriodoNoRecalculo(c, c.run.unidades);
    a.conjunta = itens.get();
    // The automatic flag is set only for the length of the recalculation call and cleared again
    // afterwards.
    RecalculoAutomatico() = true;
    const FormaAutomaticaRecalculo& tela = formaAutomaticaRecalculo();
    // An installed automatic screen form is used first. Without one, Recalcular_Valores runs
    // directly on the run's settings.
    const ResultadoRecalculo r = tela ? tela(c.db, c.run, a) : Recalcular_Valores(c.db, c.run, true, 0, 0, a);
    RecalculoAutomatico() = false;
    // Only a completed recalculation passes; any other result fails the step.
    return r == ResultadoRecalculo::Concluido;
}

// ---------------------------------------------------------------- notes without items (5.2)

bool Fun_Verifica_Itens_das_Notas(ContextoCritica& c, const std::string& unidades) {
    try {
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        // The shared read of the period tells when there is no such document.
        if (!itensDoPeriodo(c, unidades).tem(SONDA_NOTAS_SEM_ITENS))
            return concluirPasso(c, "", "", "", false);
        // Notes come in order of day and then link, so both the rebuilding and the report go by
        // date.
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT TABELA_NOTA1.TIPO, TABELA_NOTA1.TIPO_IMPRESSAO, TABELA_NOTA1.NUMERO, TABELA_NOTA1.CLIENTE, "
            "TABELA_NOTA1.FUNCIONARIO, TABELA_NOTA1.DIA, TABELA_NOTA1.LINK, TABELA_NOTA1.CFOP, "
            "TABELA_NOTA1.UNIDADE_NEGOCIO, TABELA_NOTA1.NUMERO_ECF FROM TABELA_NOTA1 "
            "LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK WHERE " + Condicao_Notas_Sem_Itens(f) +
                " ORDER BY TABELA_NOTA1.DIA, TABELA_NOTA1.LINK",
            true);
        // The rebuild settings are only loaded when at least one note was found. An installed
        // source comes first, and the program's own settings are used otherwise.
        const std::function<ConfigReconstrucao()>& fonte = fonteConfigReconstrucao();
        const ConfigReconstrucao cfg = rs && !rs->vazio() ? (fonte ? fonte() : ConfigReconstrucao::doPrograma())
                                                         : ConfigReconstrucao{};
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            NotaSemItens n;
            n.tipo = static_cast<long>(l[0].inteiro());
            n.tipoImpressao = static_cast<long>(l[1].inteiro());
            n.numero = static_cast<long>(l[2].inteiro());
            n.cliente = static_cast<long>(l[3].inteiro());
            n.funcionario = static_cast<long>(l[4].inteiro());
            n.dia = l[5].data();
            n.link = static_cast<long>(l[6].inteiro());
            n.cfop = l[7].texto();
            n.unidade = static_cast<long>(l[8].inteiro());
            // A note whose items were rebuilt is left out of the report; only notes that could not
            // be rebuilt are listed.
            if (Fun_Recriar_Itens_Venda(c.db, n, cfg)) continue;
            corpo += " - Nota nº: " + l[2].texto() + CRLF;
            corpo += "   Dia: " + textoData(l[5]) + CRLF;
            corpo += "   Tipo: " + nomeTipoNotaSemItens(c.db, n.tipo) + CRLF;
            // The ECF number line only appears for notes that have one.
            if (!l[9].nulo()) corpo += "   Nº Ecf: " + l[9].texto() + CRLF;
            // The business unit is only shown when the run works by units.
            if (c.run.usaUN) corpo += "   Unidade Negócio: " + l[8].texto() + CRLF;
            corpo += CRLF;
        }
        // Progress stays untouched (false) because this step never opened one.
        return concluirPasso(c, "+++++++++++++++++++++++++ NOTAS SEM ITENS ++++++++++++++++++++++++",
                        " Existem notas fiscais sem itens:", corpo, false);
    } catch (...) {
        // The documents after the failing one are not rebuilt in this run; items already
        // inserted stay.
        reportarErroPasso("mod_SPED.Fun_Verifica_Itens_das_Notas");
        return false;
    }
}

// ---------------------------------------------------------------- coupons' CFOPs (5.3)

bool Fun_Arruma_CFOP_ECF(ContextoCritica& c, const std::string& unidades, const std::string& progresso) {
    // This value is passed as the last argument of every query and update in this step.
    constexpr int TEMPO = 6300;
    try {
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        c.inicioPasso(progresso);
        // The bar has a maximum of 80 and moves to 20, 40, 60 and 80 after each of the four
        // updates.
        c.run.progressoMaximo(80);
        c.run.progresso(0);
        const std::string cupons = Condicao_Cupons(f);
        // The ICMS situations this step counts as ST items; every other situation counts as
        // non-ST.
        const std::string st = "TABELA_NOTA2.SITUACAO_TRIBUTARIA_ICM IN (10,30,60,70)";
        const std::string naoSt = "TABELA_NOTA2.SITUACAO_TRIBUTARIA_ICM NOT IN (10,30,60,70)";
        // A cancelled item without ICMS situation counts with either kind.
        auto itemDoTipo = [&](const std::string& cst) {
            return " AND (" + cst + " OR (TABELA_NOTA2.SITUACAO_TRIBUTARIA_ICM IS NULL AND TABELA_NOTA2.SITUACAO = " +
                   f.V() + ")) ";
        };

        // The shared read of the period tells when no coupon and no coupon item lacks its CFOP.
        const ItensDoPeriodo* itens = itensDoPeriodoSeAtual(c, unidades);
        // When there is no current shared read, both probes count as true, so the step's own
        // queries decide.
        const bool cuponsSemCfop = !itens || itens->tem(SONDA_CUPONS_SEM_CFOP);
        const bool itensSemCfop = !itens || itens->tem(SONDA_ITENS_CUPOM_SEM_CFOP);
        // LIMIT 1 only tests that at least one coupon has no CFOP; the updates below then cover
        // all coupons of the period.
        auto semCfop = !cuponsSemCfop ? nullptr : c.db.CONSULTA_Carregar(
            "SELECT LINK FROM TABELA_NOTA1 WHERE" + cupons + " AND TABELA_NOTA1.CFOP IS NULL LIMIT 1", true, TEMPO);
        if (semCfop && !semCfop->vazio()) {
            // Every coupon of the period; one with both kinds of items ends with 5.102.
            for (const auto& [cfop, cst, barra] : {std::tuple{"5.405", st, 20}, std::tuple{"5.102", naoSt, 40}}) {
                c.db.COMANDO_Executar("UPDATE TABELA_NOTA1 SET CFOP = '" + std::string(cfop) +
                                          "' FROM TABELA_NOTA2 WHERE TABELA_NOTA2.LINK = TABELA_NOTA1.LINK AND" +
                                          cupons + itemDoTipo(cst),
                                      false, TEMPO);
                c.run.progresso(barra);
            }
        }

        // Grouping by link with LIMIT 1 again only tests that at least one such item exists.
        auto itemSemCfop = !itensSemCfop ? nullptr : c.db.CONSULTA_Carregar(
            "SELECT TABELA_NOTA2.LINK FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
            "WHERE" + cupons + " AND TABELA_NOTA2.CFOP IS NULL GROUP BY TABELA_NOTA2.LINK LIMIT 1",
            true, TEMPO);
        if (itemSemCfop && !itemSemCfop->vazio()) {
            // Every coupon item of the period, each by its own ICMS situation.
            for (const auto& [cfop, cst, barra] : {std::tuple{"5.405", st, 60}, std::tuple{"5.102", naoSt, 80}}) {
                c.db.COMANDO_Executar("UPDATE TABELA_NOTA2 SET CFOP = '" + std::string(cfop) +
                                          "' FROM TABELA_NOTA1 WHERE TABELA_NOTA1.LINK = TABELA_NOTA2.LINK AND" +
                                          cupons + itemDoTipo(cst),
                                      false, TEMPO);
                c.run.progresso(barra);
            }
        }
        // The step passes even after updates, because it repairs the data and does not report it.
        c.fimPasso();
        return true;
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Arruma_CFOP_ECF");
        return false;
    }
}

// ---------------------------------------------------------------- negative amounts (8.3)

std::string Fun_Busca_Valores_Base_Negativo(ContextoCritica& c, const std::string& coluna, const std::string& unidades) {
    // An unknown column throws here with no catch of its own; Fun_Verifica_Valores_Negativos_ICM
    // catches it.
    const ColunaNegativa* col = colunaNegativa(coluna);
    if (!col) throw std::out_of_range("coluna sem verificação de valores negativos: " + coluna);
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    // The SQL uses the name from the fixed list, not the caller's text, so only listed column
    // names reach the statement.
    const std::string nome = col->coluna;
    // A note counts when its own column or any of its items' column is negative. There is one row
    // per number and day, and MAX picks one supplier name when the joins give several.
    auto rs = c.db.CONSULTA_Carregar(
        "SELECT TABELA_NOTA1.NUMERO, TABELA_NOTA1.DIA, MAX(TABELA_FOR.NOME) AS FORNECEDOR FROM TABELA_NOTA1 "
        "LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK "
        "LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
        "LEFT JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR WHERE" + Condicao_Compras(f) + f.un() +
            "      AND (TABELA_NOTA1." + nome + " < 0 OR TABELA_NOTA2." + nome + " < 0) "
            " AND TABELA_NOTA1.FLAG = " + f.V() + " AND TABELA_NOTA2.SITUACAO = " + f.F() +
            "      AND TABELA_NOTA2.TIPO NOT IN (35) "
            " GROUP BY TABELA_NOTA1.NUMERO, TABELA_NOTA1.DIA ORDER BY TABELA_NOTA1.NUMERO, TABELA_NOTA1.DIA",
        true);
    std::string corpo;
    for (long i = 0; rs && i < rs->RecordCount(); ++i) {
        const auto& l = rs->linha(i);
        // A null day gives an empty Data line; the supplier name is shown in capitals.
        corpo += " - Nota nº: " + l[0].texto() + CRLF + "   Data: " + (l[1].nulo() ? "" : l[1].data().ddmmyyyy_barras()) +
                 CRLF + "   Fornecedor: " + Maiusculas(l[2].texto()) + CRLF + CRLF;
    }
    return corpo;
}

NegativosCompras Fun_Busca_Negativos_Compras(ContextoCritica& c, const std::vector<std::string>& colunas,
                                             const std::string& unidades) {
    // Every column is checked before anything is read, so an unknown column throws before any work
    // is done.
    for (const auto& coluna : colunas)
        if (!colunaNegativa(coluna)) throw std::out_of_range("coluna sem verificação de valores negativos: " + coluna);
    NegativosCompras r;
    // An empty column list returns an empty result and does not touch the shared read.
    if (colunas.empty()) return r;
    // The notes come from the shared read of the period's items, gathered by number and day
    // with the suppliers' names of the rows where the column is negative; here they are put in
    // the order, and given the name, that a reading of its own would give.
    const ItensDoPeriodo& itens = itensDoPeriodo(c, unidades);
    const auto& negativos = itens.negativos;
    for (const auto& coluna : colunas) {
        const std::string n = colunaNegativa(coluna)->coluna;
        // The entry is created even when no note is found. The check step then finds an empty body
        // for that column, passes, and does not query again.
        std::string& corpo = r.corpos[n];
        // When the shared read did not gather negative values, each column falls back to its own
        // query.
        if (!itens.comNegativos) {
            corpo = Fun_Busca_Valores_Base_Negativo(c, n, unidades);
            continue;
        }
        auto it = negativos.find(n);
        // A column missing from the gathered map has no negative note, so its body stays empty.
        if (it == negativos.end()) continue;
        std::vector<std::vector<Valor>> notas;
        std::vector<const std::set<ChaveValores>*> nomes;
        for (const auto& [nota, fornecedores] : it->second) {
            notas.push_back(nota.v);
            nomes.push_back(&fornecedores);
        }
        // The notes are put in the order the database would give for number ascending and day, and
        // maiorNoBanco picks the supplier name the way MAX would. This way the text matches what
        // the step's own query would produce.
        for (size_t i : ordemDoBanco(c.db, notas, {false, true}, "column1, column2")) {
            const auto& l = notas[i];
            corpo += " - Nota nº: " + l[0].texto() + CRLF + "   Data: " + (l[1].nulo() ? "" : l[1].data().ddmmyyyy_barras()) +
                     CRLF + "   Fornecedor: " + Maiusculas(maiorNoBanco(c.db, *nomes[i]).texto()) + CRLF + CRLF;
        }
    }
    return r;
}

bool Fun_Verifica_Valores_Negativos_ICM(ContextoCritica& c, const std::string& coluna, const std::string& unidades,
                                        const NegativosCompras* lidos) {
    try {
        const ColunaNegativa* col = colunaNegativa(coluna);
        if (!col) throw std::out_of_range("coluna sem verificação de valores negativos: " + coluna);
        // The label from the list fills the progress text, for example " Verificando Compras valor
        // ICMS Negativo...".
        c.inicioPasso(std::string(" Verificando Compras ") + col->rotulo + " Negativo...");
        std::string corpo;
        try {
            // A body read ahead of time for this column is used as it is, even when empty;
            // otherwise the step runs its own query.
            if (lidos && lidos->corpos.count(col->coluna))
                corpo = lidos->corpos.at(col->coluna);
            else
                corpo = Fun_Busca_Valores_Base_Negativo(c, coluna, unidades);
        } catch (...) {
            // A failed read is reported under the reading function's name, and the step fails
            // without adding a section.
            reportarErroPasso("Modulo_SPED.Fun_Busca_Valores_Base_Negativo");
            return false;
        }
        // Here concluirPasso also closes the progress step that was opened above.
        return concluirPasso(c, col->titulo, std::string(" Existem notas com ") + col->rotulo + " negativos: ", corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Valores_Negativos_ICM");
        return false;
    }
}

// ---------------------------------------------------------------- imports (8.4)

bool Fun_Verifica_Importacao(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Notas de Importações...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        // The shared read's probe is this statement's very condition over the period's
        // documents: while it is current, it is the answer.
        if (const ItensDoPeriodo* itens = itensDoPeriodoSeAtual(c, unidades)) {
            c.fimPasso();
            return itens->tem(SONDA_IMPORTACOES);
        }
        // LIMIT 1 only tests whether such a note exists.
        auto rs = c.db.CONSULTA_Carregar("SELECT TABELA_NOTA1.CFOP FROM TABELA_NOTA1 WHERE " + Condicao_Importacoes(f) +
                                             " GROUP BY TABELA_NOTA1.CFOP LIMIT 1",
                                         true);
        c.fimPasso();
        return rs && !rs->vazio();
    } catch (...) {
        reportarErroPasso("Module_SPED.Fun_Verifica_Importacao");
        return false;
    }
}

bool Fun_Verifica_CodExportador(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Cód. Exportador...");
        std::string corpo;
        // Without the DI table nothing is checked, the body stays empty and the step passes.
        if (c.db.Existe_Tabela("TABELA_NOTA2_DI")) {
            const FiltroPeriodo f = filtroDoPasso(c, unidades);
            auto rs = c.db.CONSULTA_Carregar(
                "SELECT TABELA_NOTA2_DI.NUM_DI_DSI_DA, TABELA_NOTA1.NUMERO FROM TABELA_NOTA2_DI "
                "INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2_DI.LINK WHERE" + notasImportacao(f) +
                    " GROUP BY TABELA_NOTA2_DI.NUM_DI_DSI_DA, TABELA_NOTA1.NUMERO ORDER BY TABELA_NOTA1.NUMERO",
                true);
            // Grouping gives one row per DI number and note number. A note is listed once for each
            // of its DI rows that has no number.
            for (long i = 0; rs && i < rs->RecordCount(); ++i)
                if (rs->linha(i)[0].nulo()) corpo += " - " + rs->linha(i)[1].texto() + CRLF;
        }
        return concluirPasso(c, "++++++++++++++++++ IMPORTAÇÃO - CÓD. EXPORTADOR ++++++++++++++++++",
                        " As seguintes notas estão sem cód. exportador:", corpo);
    } catch (...) {
        reportarErroPasso("Module_SPED.Fun_Verifica_CodExportador");
        return false;
    }
}

// ---------------------------------------------------------------- purchases (10)

bool Fun_Atualiza_NotaNegativa(Camada_BaseDados& db, long link, Currency desconto, Currency valor, Currency ipi) {
    try {
        // The note's total is its discount plus value plus IPI. A zero total throws, is caught
        // below, and the function returns false.
        const Currency total = desconto + valor + ipi;
        if (total.zero()) throw ErroBanco(11, "Divisão por zero");
        // Each item's gross amount is its discount plus value plus IPI, with nulls counted as 0.
        auto cmd = db.Preparar("SELECT ITEM, SUM(COALESCE(DESCONTO,0) + COALESCE(VALOR,0) + COALESCE(VALOR_IPI,0)) "
                               "AS SOMA_INDIV, VALOR_IPI FROM TABELA_NOTA2 WHERE LINK = ? "
                               "GROUP BY ITEM, DESCONTO, VALOR, VALOR_IPI ORDER BY ITEM",
                               true);
        cmd->bind(1, static_cast<long long>(link));
        auto rs = cmd->consultar();
        auto atualizar = db.Preparar("UPDATE TABELA_NOTA2 SET DESCONTO = ?, VALOR = ? WHERE ITEM = ? AND LINK = ?", true);
        Currency soma;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            const Currency bruto = l[1].dinheiro();
            // The note's discount in proportion to the item's gross amount; the last item takes
            // what the rounding left over.
            Currency d = (bruto * desconto / total).arredondar(2);
            soma += d;
            if (i == rs->RecordCount() - 1 && soma != desconto) d += desconto - soma;
            // The item's value becomes its gross amount minus its new discount and its IPI, so the
            // item's gross amount stays the same.
            atualizar->bind(1, d).bind(2, bruto - d - l[2].dinheiro()).bind(3, l[0].inteiro()).bind(4,
                                                                                                  static_cast<long long>(link));
            atualizar->executar();
        }
        return true;
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Atualiza_NotaNegativa");
        return false;
    }
}

bool Fun_Verifica_Notas_Valores_Negativos(ContextoCritica& c, const std::string& unidades) {
    try {
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        // The step is skipped only when a current shared read says no purchase item is negative.
        // Without a current read, the query below decides.
        if (const ItensDoPeriodo* itens = itensDoPeriodoSeAtual(c, unidades); itens && !itens->tem(SONDA_COMPRAS_ITEM_NEGATIVO))
            return concluirPasso(c, "", "", "", false);
        // One row per purchase note of the period whose smallest item value is negative. The sums
        // give the note's discount, value and IPI for the redistribution.
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT TABELA_NOTA2.LINK, SUM(TABELA_NOTA2.DESCONTO) AS SOMADEDESCONTO, TABELA_NOTA1.NUMERO, "
            "SUM(TABELA_NOTA2.VALOR) AS SOMADEVALOR, SUM(TABELA_NOTA2.VALOR_IPI) AS SOMADEVALOR_IPI "
            "FROM TABELA_NOTA2 LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
            "WHERE " + Condicao_Compras_Do_Periodo(f) + " GROUP BY TABELA_NOTA2.LINK, TABELA_NOTA1.NUMERO HAVING MIN(TABELA_NOTA2.VALOR) < 0 "
                " ORDER BY TABELA_NOTA1.NUMERO, TABELA_NOTA2.LINK",
            true);
        std::string corpo;
        if (rs && !rs->vazio()) {
            // The progress step is opened only when there is something to repair, and closed at
            // the end of the loop. That is why concluirPasso below gets false.
            c.inicioPasso(" Atualizando Valores Notas...");
            for (long i = 0; i < rs->RecordCount(); ++i) {
                const auto& l = rs->linha(i);
                const long long link = l[0].inteiro();
                // A refused repair is treated by the layer and the loop goes on.
                c.db.COMANDO_Executar("UPDATE TABELA_NOTA2 SET BASE_ICM_ST = 0 WHERE LINK = " + std::to_string(link) +
                                      "      AND SITUACAO_TRIBUTARIA_ICM = 60 ");
                if (!Fun_Atualiza_NotaNegativa(c.db, static_cast<long>(link), l[1].dinheiro(), l[3].dinheiro(),
                                               l[4].dinheiro()))
                    corpo += "- Nota nº: " + l[2].texto() + CRLF;
            }
            c.fimPasso();
        }
        return concluirPasso(c, "++++++++++++++++++ NOTAS - COM VALORES NEGATIVOS +++++++++++++++++",
                        " As seguintes notas de compra estão com valores negativos, não foi possível atualizar: ", corpo,
                        false);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Notas_Valores_Negativos");
        return false;
    }
}

std::string Sql_Compras_CFOP(const ContextoCritica& c, const std::string& unidades) {
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    // The query reads purchase items whose PIS and COFINS situations are both 1, 2 or 3. It
    // filters by the item's own day and unit and gives one row per CFOP, number and day.
    return "SELECT TABELA_NOTA2.CFOP, TABELA_NOTA2.NUMERO, TABELA_NOTA2.DIA AS DATA FROM TABELA_NOTA1 "
           "LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK WHERE TABELA_NOTA2.TIPO IN(5,6,36,37) "
           " AND TABELA_NOTA1.SITUACAO = " + f.F() + " AND TABELA_NOTA2.SITUACAO = " + f.F() +
           "      AND (TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS IN (1,2,3) AND TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS "
           "IN (1,2,3)) " + f.periodo("TABELA_NOTA2.DIA") + f.un("TABELA_NOTA2.UNIDADE_NEGOCIO") +
           " GROUP BY TABELA_NOTA2.CFOP, TABELA_NOTA2.NUMERO, TABELA_NOTA2.DIA "
           " ORDER BY TABELA_NOTA2.NUMERO, TABELA_NOTA2.DIA";
}

bool Fun_Verifica_Compras_CFOP(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando CFOP's...");
        // Without Sped.db there is no list of credit-generating CFOPs to compare with.
        if (!c.sped) {
            c.fimPasso();
            return true;
        }
        std::vector<std::string> listas;
        // Each row of TABELA_OPER_GER_CRED holds a list of CFOPs. They are matched as ";cfop;", so
        // each code in a list must be enclosed by semicolons.
        auto ops = c.sped->CONSULTA_Carregar("SELECT CFOP FROM TABELA_OPER_GER_CRED ORDER BY COD_OPER_GER_CRED", true);
        for (long i = 0; ops && i < ops->RecordCount(); ++i) listas.push_back(ops->linha(i)[0].texto());

        auto rs = c.carregar(Sql_Compras_CFOP(c, unidades));
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            // Only the digits of the item's CFOP are kept before the conversion.
            std::string cfop = Fun_Converte_CFOP(Fun_Somente_Numeros(l[0].texto()), false, "");
            // A first digit of 5 or 6 becomes 1 or 2, so the code is compared in its entry form.
            if (!cfop.empty() && cfop[0] == '5') cfop[0] = '1';
            else if (!cfop.empty() && cfop[0] == '6') cfop[0] = '2';
            bool valido = false;
            for (const std::string& lista : listas)
                if (Contem(lista, ";" + cfop + ";")) valido = true;
            if (!valido) corpo += " Nº Nota: " + l[1].texto() + CRLF + " Data Compra: " + textoData(l[2]) + CRLF + CRLF;
        }
        return concluirPasso(c, "+++++++++++++++++++ NOTAS - CFOP'S INVÁLIDOS +++++++++++++++++++++",
                        " As seguintes notas de compra possuem CFOP's inválidos: ", corpo);
    } catch (...) {
        // This step never blocks the file on an error of its own.
        reportarErroPasso("ModuleLocal.Fun_Verifica_Compras_CFOP");
        return true;
    }
}

}  // namespace zelta
