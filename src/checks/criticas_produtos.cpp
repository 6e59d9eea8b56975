#include "checks/criticas_produtos.h"

#include <algorithm>
#include <vector>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "checks/relatorio_validacao.h"
#include "efd/blocks/bloco_c.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const CRLF = "\r\n";

// A report step's end: its section when it found something (and then it fails), "OK!" always.
bool concluir(ContextoCritica& c, const std::string& titulo, const std::string& intro, const std::string& corpo) {
    if (!corpo.empty()) c.relatorio.secao(titulo, intro, corpo);
    c.fimPasso();
    return corpo.empty();
}

// Items joined with their documents and products; the sales-item queries add TABELA_NOTAS.
std::string deItensVenda(bool comTiposNota) {
    std::string s = " FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
                    " LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO ";
    if (comTiposNota) s += " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA ";
    return s;
}

// The joins the standard document filter expects (documents, note types and items).
const char* const DE_ITENS_FILTRO_PADRAO =
    " FROM TABELA_NOTA2 LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
    " LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
    " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA ";

std::string produto(const Valor& descricao, const Valor& codigo) {
    return descricao.texto() + " (" + codigo.texto() + ")";
}

int timeOutNormalizacao(const Camada_BaseDados& db) { return db.TipoBancoDados == TipoBanco::SQLite ? 6 : 270; }

}  // namespace

// ---------------------------------------------------------------- configuration

bool fVerifica_Config(ContextoCritica& c) {
    static const char* ROTINA = "ModuleLocal.fVerifica_Config";
    try {
        c.inicioPasso(" Verificando Configurações...");
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PIS, SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_COFINS "
            "FROM TABELA_CONFIG LIMIT 1",
            true);
        std::string corpo;
        if (rs && !rs->vazio()) {
            auto examinar = [&](const char* cst, const char* aliquota, const char* validaA, const char* validaB,
                                const char* semAliquota, const char* invalida) {
                const Valor& s = (*rs)[cst];
                if (s.nulo() || s.inteiro() != 1) return;
                const Valor& a = (*rs)[aliquota];
                if (a.nulo() || a.dinheiro().zero()) {
                    corpo += std::string(semAliquota) + CRLF;
                } else {
                    const std::string t = Fmt_Decimal(a.dinheiro(), 2);
                    if (t != validaA && t != validaB) corpo += std::string(invalida) + CRLF;
                }
            };
            examinar("SITUACAO_TRIBUTARIA_PIS", "ALIQUOTA_PIS", "0,65", "1,65",
                     " - É necessário ter uma alíquota para o PIS cadastrada na configuração do Zelta.",
                     " - Valor da alíquota do PIS cadastrada na configuração do Zelta é inválida.");
            examinar("SITUACAO_TRIBUTARIA_COFINS", "ALIQUOTA_COFINS", "3,00", "7,60",
                     " - É necessário ter uma alíquota para a COFINS cadastrada na configutação do Zelta.",
                     " - Valor da alíquota da COFINS cadastrada na configuração do Zelta é inválida.");
        }
        return concluir(c, "+++++++++++++++++++++ CONFIGURAÇÕES DO ZELTA +++++++++++++++++++++", "", corpo);
    } catch (...) {
        reportarErroPasso(ROTINA);
        return false;
    }
}

// ---------------------------------------------------------------- rates of the period's sales

namespace {

// PIS and COFINS differ only in their columns, valid rates and texts.
struct AliquotaSaida {
    const char* rotina;
    const char* progresso;
    const char* cst;
    const char* aliquota;
    const char* validaA;
    const char* validaB;
    int marca;   // column of ItensVendaPorProduto that flags the rate
    const char* intro;
    const char* titulo;
};

// Columns of the grouped sales items.
enum ColunaItensVenda { IV_CODIGO, IV_DESCRICAO, IV_NUMERO, IV_NCM, IV_PIS, IV_COFINS, IV_CST5, IV_CST4 };

// A sales item whose rate the file cannot take: CST 01 is taxed at the basic rates; CST 02 at
// a differentiated rate of its own, which only has to be there.
std::string aliquotaInvalida(const Camada_BaseDados& db, const char* cst, const char* aliquota, const char* validaA,
                             const char* validaB) {
    const std::string c = std::string("TABELA_NOTA2.") + cst, a = std::string("TABELA_NOTA2.") + aliquota;
    return "(TABELA_NOTA1.TIPO <> 45 AND ((" + c + " = 1 AND " + a + " <> " + validaA + " AND " + a + " <> " + validaB +
           ") OR (" + c + " = 2 AND (" + db.Con_IsNull(a) + " OR " + a + " <= 0))))";
}

}  // namespace

// The period's sales items in one pass, grouped by product (and by note only where a rate is
// wrong, as those steps list notes): a row per product with what each step looks for, in the
// order the steps list them (description with nulls first, code, note number).
struct ItensVendaPorProduto {
    std::string chave;   // units, period and the database's mark when read
    std::unique_ptr<RowSet> rs;
};

namespace {

const RowSet& itensVendaPorProduto(ContextoCritica& c, const std::string& unidades) {
    const std::string marca = c.db.MarcaAlteracoes();
    const std::string chave = marca.empty() ? std::string() : unidades + "|" + c.entreDatas() + "|" + marca;
    if (c.itensVendaPorProduto && c.itensVendaPorProduto->rs && !chave.empty() && c.itensVendaPorProduto->chave == chave)
        return *c.itensVendaPorProduto->rs;
    const std::string pis = aliquotaInvalida(c.db, "SITUACAO_TRIBUTARIA_PIS", "ALIQUOTA_PIS", "0.65", "1.65");
    const std::string cofins = aliquotaInvalida(c.db, "SITUACAO_TRIBUTARIA_COFINS", "ALIQUOTA_COFINS", "3.00", "7.60");
    const std::string cst5 = "((TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS = 5 OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS = 5) AND " +
                             c.db.Con_IsNull("TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS") + ")";
    const std::string cst4 = "(TABELA_PRO.SITUACAO_TRIBUTARIA_PIS = 4 OR TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS = 4)";
    auto marcaSe = [](const std::string& cond) { return "MAX(CASE WHEN " + cond + " THEN 1 ELSE 0 END)"; };
    const std::string nota = "CASE WHEN (" + pis + " OR " + cofins + ") THEN TABELA_NOTA2.NUMERO END";
    const std::string sql =
        "SELECT TABELA_NOTA2.CODIGO, TABELA_PRO.DESCRICAO, " + nota + " AS NUMERO, TABELA_PRO.NCM, " + marcaSe(pis) +
        ", " + marcaSe(cofins) + ", " + marcaSe(cst5) + ", " + marcaSe(cst4) + deItensVenda(false) + " WHERE " +
        c.condicaoItensVendaDoPeriodo(unidades) + " GROUP BY TABELA_NOTA2.CODIGO, TABELA_PRO.DESCRICAO, TABELA_PRO.NCM, " +
        nota + " HAVING " + marcaSe(pis) + " = 1 OR " + marcaSe(cofins) + " = 1 OR " + marcaSe(cst5) + " = 1 OR " +
        marcaSe(cst4) + " = 1 ORDER BY" + ContextoCritica::nulosPrimeiro("TABELA_PRO.DESCRICAO") +
        ", TABELA_NOTA2.CODIGO, 3";
    auto lido = std::make_shared<ItensVendaPorProduto>();
    lido->rs = c.db.CONSULTA_Carregar(sql, true);
    if (!lido->rs) throw ErroBanco(c.db.ErroNumero, c.db.ErroDescricao);
    lido->chave = chave;
    c.itensVendaPorProduto = lido;
    return *lido->rs;
}

// The rows of one step: flagged by its column; once per product when it lists products.
template <class F>
void paraCadaMarcado(const RowSet& rs, int coluna, bool umPorProduto, F&& f) {
    std::string ultimo;
    bool algum = false;
    for (long i = 0; i < rs.RecordCount(); ++i) {
        const auto& l = rs.linha(i);
        if (l[static_cast<size_t>(coluna)].inteiro() != 1) continue;
        if (umPorProduto) {
            const std::string codigo = l[IV_CODIGO].nulo() ? std::string("\x01") : l[IV_CODIGO].texto();
            if (algum && codigo == ultimo) continue;
            ultimo = codigo;
            algum = true;
        }
        f(l);
    }
}

bool verificarAliquotaSaida(ContextoCritica& c, const std::string& unidades, const AliquotaSaida& a,
                            std::string (*linha)(const Valor& numero, const std::string& produto)) {
    try {
        c.inicioPasso(a.progresso);
        const RowSet& rs = itensVendaPorProduto(c, unidades);
        std::vector<const std::vector<Valor>*> achados;
        paraCadaMarcado(rs, a.marca, false, [&](const auto& l) { achados.push_back(&l); });
        std::string corpo;
        c.run.progressoMaximo(static_cast<long>(achados.size()));
        for (size_t i = 0; i < achados.size(); ++i) {
            const auto& l = *achados[i];
            corpo += linha(l[IV_NUMERO], produto(l[IV_DESCRICAO], l[IV_CODIGO]));
            c.run.progresso(static_cast<long>(i + 1));
        }
        return concluir(c, a.titulo, a.intro, corpo);
    } catch (...) {
        reportarErroPasso(a.rotina);
        return false;
    }
}

}  // namespace

bool Fun_Verifica_Aliquota_PIS_Saida(ContextoCritica& c, const std::string& unidades) {
    static const AliquotaSaida a{"ModuloLocal.Fun_Verifica_Aliquota_PIS_Saida",
                                 " Verificando Produtos Alíquota PIS...",
                                 "SITUACAO_TRIBUTARIA_PIS",
                                 "ALIQUOTA_PIS",
                                 "0.65",
                                 "1.65",
                                 IV_PIS,
                                 " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                                 "++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++"};
    return verificarAliquotaSaida(c, unidades, a, [](const Valor& numero, const std::string& p) {
        return " - Nota nº: " + numero.texto() + "   Produto: " + p + CRLF + CRLF;
    });
}

bool Fun_Verifica_Aliquota_COFINS_Saida(ContextoCritica& c, const std::string& unidades) {
    static const AliquotaSaida a{"ModuloLocal.Fun_Verifica_Aliquota_COFINS_Saida",
                                 " Verificando Produtos Alíquota COFINS Saída...",
                                 "SITUACAO_TRIBUTARIA_COFINS",
                                 "ALIQUOTA_COFINS",
                                 "3.00",
                                 "7.60",
                                 IV_COFINS,
                                 " Os seguintes produtos estão com a alíquota de saída inválida: ",
                                 "+++++++++ PRODUTOS - ALÍQUOTA COFINS INVÁLIDA (VENDAS) +++++++++++"};
    return verificarAliquotaSaida(c, unidades, a, [](const Valor& numero, const std::string& p) {
        return " - Nota nº " + numero.texto() + CRLF + " - Produto: " + p + CRLF + CRLF;
    });
}

bool Fun_Verifica_Cod_Nat_CST5(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Cód. Nat. Base Cálculo...");
        std::string corpo;
        paraCadaMarcado(itensVendaPorProduto(c, unidades), IV_CST5, true, [&](const auto& l) {
            corpo += " - " + Maiusculas(l[IV_DESCRICAO].texto()) + " (" + l[IV_CODIGO].texto() + ")" + CRLF;
        });
        return concluir(c, "++++++++ PRODUTOS - CÓD. NATUREZA  DA  BASE  DE  CÁLCULO +++++++++",
                        " Os seguintes produtos não possuem o código da natureza da base de cálculo: ", corpo);
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Verifica_Cod_Nat_CST5");
        return false;
    }
}

// ---------------------------------------------------------------- entry-rate normalisation

namespace {

bool normalizarAliquotaEntrada(ContextoCritica& c, const char* imposto, const char* progresso, bool presumido,
                               const char* rotina) {
    try {
        c.run.mensagem(Hora_Log() + progresso + (presumido ? "(Créd.Pres)" : "") + "...",
                       false);
        if (!c.run.opcoes.Entradas_ValorCadastro) return true;
        const std::string aliquota = std::string("Aliquota_") + imposto + "_Entrada";
        const std::string cst = std::string("Situacao_Tributaria_") + imposto + "_Entrada";
        auto rs = c.db.CONSULTA_Carregar("SELECT Count(TABELA_PRO.Codigo) AS Quantos, TABELA_PRO." + aliquota +
                                             " From TABELA_PRO GROUP BY TABELA_PRO." + cst + ", TABELA_PRO." +
                                             aliquota + " Having TABELA_PRO." + cst + " = 50",
                                         true);
        if (!rs || rs->RecordCount() < 2) return true;
        // Most products first; a tie goes to the higher rate so both engines pick the same one.
        struct Grupo { long long quantos; Currency aliquota; bool nulo; };
        std::vector<Grupo> grupos;
        for (long i = 0; i < rs->RecordCount(); ++i)
            grupos.push_back({rs->linha(i)[0].inteiro(), rs->linha(i)[1].dinheiro(), rs->linha(i)[1].nulo()});
        std::stable_sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
            return a.quantos != b.quantos ? a.quantos > b.quantos : a.aliquota > b.aliquota;
        });
        const Currency maioria = grupos[0].aliquota;
        for (size_t g = 1; g < grupos.size(); ++g) {
            // A group without a rate is matched as rate 0, which a null never equals.
            c.db.EDITAR_CampoValor(Maiusculas(aliquota), Fmt_Decimal(maioria, 4), CAMPO_DECIMAL);
            c.db.EDITAR_Executar_UPDATE("TABELA_PRO", "SITUACAO_TRIBUTARIA_" + Maiusculas(imposto) +
                                                          "_ENTRADA = 50 AND " + aliquota + " = " +
                                                          c.db.Con_Valor(grupos[g].aliquota));
        }
        return true;
    } catch (...) {
        reportarErroPasso(rotina);
        return false;
    }
}

}  // namespace

bool Fun_Verifica_Aliquota_Cofins_Entrada(ContextoCritica& c, bool creditoPresumido) {
    return normalizarAliquotaEntrada(c, "COFINS", " Verificando Produtos Alíquota COFINS Entrada ", creditoPresumido,
                                     "ModuloLocal.Fun_Verifica_Aliquota_Cofins_Entrada");
}

bool Fun_Verifica_Aliquota_PIS_Entrada(ContextoCritica& c, bool creditoPresumido) {
    return normalizarAliquotaEntrada(c, "PIS", " Verificando Produtos Alíquota PIS Entrada ", creditoPresumido,
                                     "ModuloLocal.Fun_Verifica_Aliquota_PIS_Entrada");
}

// ---------------------------------------------------------------- register checks

bool fVerifica_ProCad(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando Produtos Cadastro...");
        const std::string sql = std::string("SELECT TABELA_NOTA2.CODIGO") + DE_ITENS_FILTRO_PADRAO +
                                c.run.filtroPadrao + " AND " + c.db.Con_IsNull("TABELA_PRO.CODIGO") +
                                " AND TABELA_NOTA2.SITUACAO = " + c.db.Con_Boolean(false) +
                                " GROUP BY TABELA_NOTA2.CODIGO ORDER BY TABELA_NOTA2.CODIGO";
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) corpo += " - Codigo: " + rs->linha(i)[0].texto() + CRLF;
        return concluir(c, "+++++++++++++++++++ PRODUTOS - NÃO CADASTRADOS +++++++++++++++++++",
                        " Não foi possível encontrar o cadastro do(s) seguinte(s) produto(s): ", corpo);
    } catch (...) {
        reportarErroPasso("ModuloLocal.fVerifica_ProCad");
        return false;
    }
}

bool Fun_Verifica_Diff_CST_Produtos(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando Produtos ST's...");
        // The two CSTs compared: the product's entry ones when entries take the register's
        // values, otherwise the item's.
        const bool doCadastro = c.run.opcoes.Entradas_ValorCadastro;
        const std::string cstPis = doCadastro ? "TABELA_PRO.Situacao_Tributaria_PIS_Entrada"
                                              : "TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS";
        const std::string cstCofins = doCadastro ? "TABELA_PRO.Situacao_Tributaria_COFINS_Entrada"
                                                 : "TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS";
        std::string sql = std::string("SELECT TABELA_NOTA2.CODIGO, TABELA_NOTA2.NUMERO, TABELA_PRO.DESCRICAO, ") +
                          cstPis + ", " + cstCofins + DE_ITENS_FILTRO_PADRAO + c.run.filtroPadrao;
        sql += "      AND " + cstPis + " <> " + cstCofins + " ";
        sql += " GROUP BY TABELA_NOTA2.CODIGO, TABELA_NOTA2.NUMERO, TABELA_PRO.DESCRICAO, " + cstPis + ", " + cstCofins +
               " ORDER BY TABELA_NOTA2.CODIGO, TABELA_NOTA2.NUMERO, " + cstPis + ", " + cstCofins;
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            const long long pis = l[3].inteiro(), cofins = l[4].inteiro();
            corpo += " - Nota nº " + l[1].texto() + CRLF + "   Produto: " + produto(l[2], l[0]) + CRLF +
                     "   CST PIS " + Fmt_Zeros(pis, 2) + " e CST COFINS " + Fmt_Zeros(cofins, 2) + CRLF;
            // A tax by quantity beside one by percentage: the file and the recalculation state a
            // product's contribution by quantity on both taxes or on neither.
            if (pis == 3 || cofins == 3)
                corpo += std::string("   A contribuição por unidade de medida (CST 03) vale para o PIS e a COFINS ") +
                         "juntos: cadastre o produto com CST 03 e o valor por unidade nos dois impostos, ou com "
                         "alíquota percentual nos dois." + CRLF;
        }
        return concluir(c, "++++++++++++++++++ PRODUTO - DIF. ST PIS/COFINS ++++++++++++++++++",
                        " As Situações Tributárias de PIS e COFINS devem ser iguais. Os seguintes produtos possuem "
                        "situações diferentes: ",
                        corpo);
    } catch (...) {
        reportarErroPasso("Module.Fun_Verifica_Diff_CST_Produtos");
        return false;
    }
}

bool fVerifica_Pro_CST3(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Produtos CST 3...");
        const std::string sql =
            "SELECT TABELA_PRO.CODIGO, TABELA_PRO.DESCRICAO FROM TABELA_NOTA2 "
            " INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
            " INNER JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO WHERE " +
            c.condicaoItensVendaDoPeriodo(unidades, false) +
            " AND TABELA_PRO.SITUACAO_TRIBUTARIA_PIS = 3 AND TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS = 3 "
            " AND TABELA_PRO.VALOR_PIS = 0 AND TABELA_PRO.VALOR_COFINS = 0 "
            " GROUP BY TABELA_PRO.CODIGO, TABELA_PRO.DESCRICAO ORDER BY" +
            ContextoCritica::nulosPrimeiro("TABELA_PRO.DESCRICAO") + ", TABELA_PRO.CODIGO";
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i)
            corpo += " - " + produto(rs->linha(i)[1], rs->linha(i)[0]) + CRLF;
        if (!corpo.empty())
            c.relatorio.secao("+++++++++++++++++++++++ PRODUTOS - CST = 3 +++++++++++++++++++++++",
                              " Para Produtos com CST = 3 a fórmula de cálculo deve ser valor. Os seguintes produtos "
                              "possuem situação diferente: ",
                              corpo);
        // A sale under CST 03 is written with its whole units and the product's amount per unit,
        // so that amount must be in the register for each tax sold under CST 03; without it the
        // month is refused rather than written short of that tax.
        const std::string F = c.db.Con_Boolean(false), T = c.db.Con_Boolean(true);
        auto semValor = [&](const char* imposto) {
            return std::string("(TABELA_NOTA2.SITUACAO_TRIBUTARIA_") + imposto + " = 3 AND (" +
                   c.db.Con_IsNull("TABELA_PRO.CODIGO") + " OR COALESCE(TABELA_PRO.VALOR_" + imposto + ",0) <= 0))";
        };
        // Notes (printed, NF-e, NFC-e), coupons and model 02 notes.
        const std::string sqlVendas =
            "SELECT TABELA_NOTA2.CODIGO, MAX(TABELA_PRO.DESCRICAO) FROM TABELA_NOTA2 "
            " INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
            " LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
            " WHERE (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4,6) OR (" +
            c.db.Con_IsNull("TABELA_NOTA1.TIPO_IMPRESSAO") + " AND " + c.db.Con_IsNull("TABELA_NOTA1.SERIE", true) +
            ")) AND TABELA_NOTA1.TIPO NOT IN (5,6,36,37,45) AND TABELA_NOTA2.SITUACAO = " + F +
            " AND TABELA_NOTA1.FLAG = " + T + " AND TABELA_NOTA1.SITUACAO = " + F + " AND TABELA_NOTA1.DIA" +
            c.entreDatas() + " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + ContextoCritica::listaUnidades(unidades) +
            ") AND (" + semValor("PIS") + " OR " + semValor("COFINS") + ") "
            " GROUP BY TABELA_NOTA2.CODIGO ORDER BY" +
            ContextoCritica::nulosPrimeiro("MAX(TABELA_PRO.DESCRICAO)") + ", TABELA_NOTA2.CODIGO";
        auto vendas = c.db.CONSULTA_Carregar(sqlVendas, true);
        if (!vendas) throw ErroBanco(c.db.ErroNumero, c.db.ErroDescricao);
        std::string porUnidade;
        for (long i = 0; i < vendas->RecordCount(); ++i) {
            const auto& l = vendas->linha(i);
            porUnidade += (l[1].nulo() ? " - Codigo: " + l[0].texto() + " (produto não cadastrado)"
                                       : " - " + produto(l[1], l[0])) + CRLF;
        }
        return concluir(c, "+++++++++++ PRODUTOS - CST = 3 (ALÍQUOTA POR UNIDADE) ++++++++++++",
                        " A contribuição por unidade de medida (CST 03) é calculada pela quantidade vendida e pelo "
                        "valor por unidade de PIS e de COFINS do cadastro do produto. Os seguintes produtos foram "
                        "vendidos com CST 03 no período sem esse valor no cadastro: ",
                        porUnidade) &&
               corpo.empty();
    } catch (...) {
        reportarErroPasso("ModuloLocal.fVerifica_Pro_CST3");
        return false;
    }
}

bool Fun_Verifica_Codigo_Natureza_Receita_PIS(ContextoCritica& c, const std::string& unidades) {
    static const char* TITULO = "++++++ PRODUTOS CST PIS 4, SEM CÓD. DA NATUREZA DE RECEITA +++++++";
    std::string sql;
    try {
        c.inicioPasso(" Verificando Produtos CST PIS 4...");
        sql = "SELECT TABELA_NOTA2.CODIGO FROM TABELA_NOTA1 "
              " LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK "
              " LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
              " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
              "WHERE TABELA_NOTA1.TIPO <> 45 AND TABELA_NOTA2.Situacao_Tributaria_PIS = 4 AND " +
              c.db.Con_IsNull("TABELA_PRO.Codigo_Natureza_Receita_PIS_Cofins") +
              Fun_Filtro_Notas_Fiscais(c.db, unidades) +
              " GROUP BY TABELA_NOTA2.CODIGO ORDER BY TABELA_NOTA2.CODIGO";
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        if (!rs || rs->vazio()) {
            c.fimPasso();
            return true;
        }
        std::string corpo = std::string(" Os seguintes produtos possuem Situação tributária de PIS na Saída (Venda) "
                                        "como 4 (Operação tributável), mas não possuem Código de Natureza de Receita "
                                        "cadastrado: ") +
                            CRLF + "Códigos:" + CRLF;
        for (long i = 0; i < rs->RecordCount(); ++i) corpo += rs->linha(i)[0].texto() + CRLF;
        c.relatorio.secao(TITULO, "", corpo);
        c.run.mensagem("", true);
        return false;
    } catch (const ErroBanco& e) {
        // The statement the engine refused goes into the report, for whoever has to fix it.
        if (e.numero == erro::GENERICO) {
            c.relatorio.secao(TITULO, "", std::to_string(e.numero) + " - " + e.what() + CRLF + CRLF + sql + CRLF);
            return false;
        }
        reportarErroPasso("mod_Bloco_C.Fun_Verifica_Codigo_Natureza_Receita_PIS");
        return false;
    } catch (...) {
        reportarErroPasso("mod_Bloco_C.Fun_Verifica_Codigo_Natureza_Receita_PIS");
        return false;
    }
}

bool Fun_Verifica_Produto_NCM(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando NCM...");
        const std::string sql =
            "SELECT TABELA_PRO.CODIGO FROM TABELA_PRO INNER JOIN TABELA_NOTA2 ON TABELA_NOTA2.CODIGO = TABELA_PRO.CODIGO "
            "WHERE " + c.db.Con_IsNull("TABELA_PRO.NCM") + " AND TABELA_NOTA2.DIA" + c.entreDatas() +
            " GROUP BY TABELA_PRO.CODIGO ORDER BY TABELA_PRO.CODIGO";
        auto rs = c.db.CONSULTA_Carregar(sql, true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) corpo += " - " + rs->linha(i)[0].texto() + CRLF;
        return concluir(c, "++++++++++++++++++++++++ PRODUTOS SEM NCM ++++++++++++++++++++++++",
                        " -> Os seguintes produtos estão sem NCM cadastrado: ", corpo);
    } catch (...) {
        reportarErroPasso("ModuleLocal.Fun_Verifica_Produto_NCM");
        return false;
    }
}

// ---------------------------------------------------------------- CST 04 and its NCMs

bool Fun_NCM_Permitido_CST4(const std::string& ncm, const std::vector<std::string>& entradas) {
    // The NCM as the file writes it: digits, zero-padded to eight, cut after eight.
    std::string n = Fun_Somente_Numeros(ncm);
    if (n.empty()) return false;
    if (n.size() < 8) n = PreencherEsquerda(n, 8, '0');
    if (n.size() > 8) n.resize(8);
    for (const std::string& e : entradas) {
        if (e.empty()) continue;
        if (e.size() >= 8 ? n == e : n.compare(0, e.size(), e) == 0) return true;
    }
    return false;
}

bool Fun_Verifica_NCM_CST4(ContextoCritica& c, const std::string& unidades) {
    try {
        if (!c.sped || !c.sped->aberto()) return true;
        c.inicioPasso(" Verificando NCM dos Produtos CST 4...");
        std::vector<std::string> entradas;
        auto lista = c.sped->CONSULTA_Carregar("SELECT NCM FROM Tabela_NCM_CST4", true);
        for (long i = 0; lista && i < lista->RecordCount(); ++i)
            entradas.push_back(Fun_Somente_Numeros(lista->linha(i)[0].texto()));

        std::string corpo;
        paraCadaMarcado(itensVendaPorProduto(c, unidades), IV_CST4, true, [&](const auto& l) {
            if (Fun_NCM_Permitido_CST4(l[IV_NCM].texto(), entradas)) return;
            const std::string ncm = Trim(l[IV_NCM].texto());
            corpo += " - " + produto(l[IV_DESCRICAO], l[IV_CODIGO]) + " NCM: " + (ncm.empty() ? std::string("(sem NCM)") : ncm) +
                     CRLF;
        });
        // Informs only: the CST of these products is for the operator to judge.
        concluir(c, TituloSecao("PRODUTOS CST 4 - NCM FORA DA LISTA MONOFÁSICA"),
                 " Os seguintes produtos têm CST 4 (tributação monofásica), mas o NCM não está na lista de NCMs "
                 "da tributação monofásica: ",
                 corpo);
        return true;
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Verifica_NCM_CST4");
        return true;
    }
}

// ---------------------------------------------------------------- product-register normalisation

bool Fun_Atualizar_Produtos(Camada_BaseDados& db, const std::function<void(long, long)>& barra,
                            const std::vector<std::string>* soCodigos) {
    try {
        long passo = 0;
        if (barra) barra(0, 32);
        const int timeOut = timeOutNormalizacao(db);
        std::string soEstes;
        if (soCodigos) {
            if (soCodigos->empty()) {
                if (barra) barra(32, 32);
                return true;
            }
            for (const std::string& codigo : *soCodigos) soEstes += (soEstes.empty() ? "" : ",") + db.Con_Texto(codigo);
            soEstes = " AND CODIGO IN (" + soEstes + ")";
        }
        auto executar = [&](const std::string& sql) {
            const size_t onde = sql.find(" WHERE ");
            if (soEstes.empty() || onde == std::string::npos) {
                db.COMANDO_Executar(sql, false, timeOut);
            } else {
                db.COMANDO_Executar(sql.substr(0, onde) + " WHERE (" + sql.substr(onde + 7) + ")" + soEstes, false, timeOut);
            }
            if (barra) barra(++passo, 32);
            ui().processarEventos();
        };

        for (const char* col : {"Base_Pis", "Valor_Pis", "Aliquota_Pis", "Base_Pis_Entrada", "Valor_Pis_Entrada",
                                "Aliquota_Pis_Entrada", "Base_cofins", "Valor_cofins", "Aliquota_Cofins",
                                "Base_cofins_Entrada", "Valor_cofins_Entrada", "Aliquota_Cofins_Entrada"})
            executar(std::string("UPDATE Tabela_Pro SET ") + col + " = 0 WHERE " + db.Con_IsNull(col));

        // The configured rates, rounded to two decimals by the layer; all zero without a row.
        Currency pis, cofins, pisEntrada, cofinsEntrada;
        auto cfg = db.CONSULTA_Carregar("SELECT " + db.Con_ArredondaDinheiro("ALIQUOTA_PIS") + " AS ALIQUOTA_PIS, " +
                                            db.Con_ArredondaDinheiro("ALIQUOTA_COFINS") + " AS ALIQUOTA_COFINS, " +
                                            db.Con_ArredondaDinheiro("ALIQUOTA_PIS_ENTRADA") +
                                            " AS ALIQUOTA_PIS_ENTRADA, " +
                                            db.Con_ArredondaDinheiro("ALIQUOTA_COFINS_ENTRADA") +
                                            " AS ALIQUOTA_COFINS_ENTRADA FROM TABELA_CONFIG LIMIT 1",
                                        true);
        if (cfg && !cfg->vazio()) {
            pis = (*cfg)["ALIQUOTA_PIS"].dinheiro().arredondar(2);
            cofins = (*cfg)["ALIQUOTA_COFINS"].dinheiro().arredondar(2);
            pisEntrada = (*cfg)["ALIQUOTA_PIS_ENTRADA"].dinheiro().arredondar(2);
            cofinsEntrada = (*cfg)["ALIQUOTA_COFINS_ENTRADA"].dinheiro().arredondar(2);
        }
        const std::string vPis = db.Con_Valor(pis), vCofins = db.Con_Valor(cofins);
        const std::string vPisE = db.Con_Valor(pisEntrada), vCofinsE = db.Con_Valor(cofinsEntrada);
        const std::string U = "UPDATE TABELA_PRO SET ";
        const std::string CRED = "(50,51,52,53,54,55,56)";

        if (pis.zero()) {
            executar(U + "SITUACAO_TRIBUTARIA_PIS = 7, SITUACAO_TRIBUTARIA_COFINS = 7 "
                         "WHERE SITUACAO_TRIBUTARIA_PIS = 0 AND SITUACAO_TRIBUTARIA_COFINS = 0");
            executar(U + "SITUACAO_TRIBUTARIA_PIS_ENTRADA = 71, SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 71 "
                         "WHERE SITUACAO_TRIBUTARIA_PIS_ENTRADA = 0 AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 0");
            executar(U + "BASE_PIS = 0, VALOR_PIS = 0, BASE_COFINS = 0, VALOR_COFINS = 0 "
                         "WHERE SITUACAO_TRIBUTARIA_PIS = 7 AND SITUACAO_TRIBUTARIA_COFINS = 7");
            executar(U + "BASE_PIS_ENTRADA = 0, VALOR_PIS_ENTRADA = 0, BASE_COFINS_ENTRADA = 0, "
                         "VALOR_COFINS_ENTRADA = 0 WHERE SITUACAO_TRIBUTARIA_PIS_ENTRADA IN (70,71) "
                         "AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN (70,71)");
            executar(U + "ALIQUOTA_PIS = " + vPis + ", BASE_PIS = 100, VALOR_PIS = 0, ALIQUOTA_COFINS = " + vCofins +
                     ", BASE_COFINS = 100, VALOR_COFINS = 0 WHERE SITUACAO_TRIBUTARIA_PIS IN (1,2) "
                     "AND SITUACAO_TRIBUTARIA_COFINS IN (1,2) AND ALIQUOTA_PIS = 0 AND ALIQUOTA_COFINS = 0");
            executar(U + "ALIQUOTA_PIS_ENTRADA = " + vPisE + ", BASE_PIS_ENTRADA = 100, VALOR_PIS_ENTRADA = 0, "
                     "ALIQUOTA_COFINS_ENTRADA = " + vCofinsE + ", BASE_COFINS_ENTRADA = 100, VALOR_COFINS_ENTRADA = 0 "
                     "WHERE SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED + " AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN " +
                     CRED + " AND ALIQUOTA_PIS_ENTRADA = 0 AND ALIQUOTA_COFINS_ENTRADA = 0");
        } else {
            executar(U + "ALIQUOTA_PIS = " + vPis + ", ALIQUOTA_COFINS = " + vCofins +
                     " WHERE (SITUACAO_TRIBUTARIA_PIS IN (1,2) AND ALIQUOTA_PIS = 0) "
                     "AND (SITUACAO_TRIBUTARIA_COFINS IN (1,2) AND ALIQUOTA_COFINS = 0)");
            executar(U + "ALIQUOTA_PIS_ENTRADA = " + vPisE + ", ALIQUOTA_COFINS_ENTRADA = " + vCofinsE +
                     " WHERE (SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED + " AND ALIQUOTA_PIS_ENTRADA = 0) "
                     "AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN " + CRED + " AND ALIQUOTA_COFINS_ENTRADA = 0)");
            executar(U + "BASE_PIS = 100, VALOR_PIS = 0, BASE_COFINS = 100, VALOR_COFINS = 0 "
                         "WHERE (SITUACAO_TRIBUTARIA_PIS IN (1,2) AND BASE_PIS <> 100) "
                         "AND (SITUACAO_TRIBUTARIA_COFINS IN (1,2) AND BASE_COFINS <> 100)");
            executar(U + "BASE_PIS_ENTRADA = 100, VALOR_PIS_ENTRADA = 0, BASE_COFINS_ENTRADA = 100, "
                         "VALOR_COFINS_ENTRADA = 0 WHERE (SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED +
                     " AND BASE_PIS_ENTRADA <> 100) AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN " + CRED +
                     " AND BASE_COFINS_ENTRADA <> 100)");
            executar(U + "BASE_PIS = 0, VALOR_PIS = 0, BASE_COFINS = 0, VALOR_COFINS = 0 "
                         "WHERE (SITUACAO_TRIBUTARIA_PIS = 7 AND BASE_PIS <> 0) "
                         "AND (SITUACAO_TRIBUTARIA_COFINS = 7 AND BASE_COFINS <> 0)");
            executar(U + "BASE_PIS_ENTRADA = 0, VALOR_PIS_ENTRADA = 0, BASE_COFINS_ENTRADA = 0, "
                         "VALOR_COFINS_ENTRADA = 0 WHERE (SITUACAO_TRIBUTARIA_PIS_ENTRADA IN (70,71) "
                         "AND BASE_PIS_ENTRADA <> 0) AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN (70,71) "
                         "AND BASE_COFINS_ENTRADA <> 0)");
        }

        executar(U + "SITUACAO_TRIBUTARIA_COFINS = 7, CALCULO_COFINS = 'P', ALIQUOTA_COFINS = 0 "
                     "WHERE (ALIQUOTA_COFINS = 0 AND VALOR_COFINS = 0) AND SITUACAO_TRIBUTARIA_COFINS IN (1,2,3)");
        executar(U + "SITUACAO_TRIBUTARIA_PIS_ENTRADA = 70, CALCULO_PIS_ENTRADA = 'P', ALIQUOTA_PIS_ENTRADA = 0 "
                     "WHERE (ALIQUOTA_PIS_ENTRADA = 0 AND VALOR_PIS_ENTRADA = 0) "
                     "AND SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED);
        executar(U + "ALIQUOTA_PIS = 0, ALIQUOTA_COFINS = 0 "
                     "WHERE SITUACAO_TRIBUTARIA_PIS = 7 AND SITUACAO_TRIBUTARIA_COFINS = 7");
        executar(U + "ALIQUOTA_PIS_ENTRADA = 0, ALIQUOTA_COFINS_ENTRADA = 0 "
                     "WHERE (SITUACAO_TRIBUTARIA_PIS_ENTRADA IN (70,71) AND ALIQUOTA_PIS_ENTRADA <> 0) "
                     "AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN (70,71) AND ALIQUOTA_COFINS_ENTRADA <> 0)");
        executar(U + "SITUACAO_TRIBUTARIA_COFINS = 1 "
                     "WHERE (ALIQUOTA_COFINS <> 0 AND BASE_COFINS <> 0 AND SITUACAO_TRIBUTARIA_COFINS <> 1) "
                     "AND (SITUACAO_TRIBUTARIA_PIS = 1 AND ALIQUOTA_PIS <> 0 AND BASE_PIS <> 0)");
        executar(U + "SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 50 "
                     "WHERE (ALIQUOTA_COFINS_ENTRADA <> 0 AND BASE_COFINS_ENTRADA <> 0 "
                     "AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA <> 50) AND (SITUACAO_TRIBUTARIA_PIS_ENTRADA = 50 "
                     "AND ALIQUOTA_PIS_ENTRADA <> 0 AND BASE_PIS_ENTRADA <> 0)");
        executar(U + "SITUACAO_TRIBUTARIA_PIS = 1 "
                     "WHERE (ALIQUOTA_PIS <> 0 AND BASE_PIS <> 0 AND SITUACAO_TRIBUTARIA_PIS <> 1) "
                     "AND (SITUACAO_TRIBUTARIA_COFINS = 1 AND ALIQUOTA_COFINS <> 0 AND BASE_COFINS <> 0)");
        executar(U + "SITUACAO_TRIBUTARIA_PIS_ENTRADA = 50 "
                     "WHERE (ALIQUOTA_PIS_ENTRADA <> 0 AND BASE_PIS_ENTRADA <> 0 "
                     "AND SITUACAO_TRIBUTARIA_PIS_ENTRADA <> 50) AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 50 "
                     "AND ALIQUOTA_COFINS_ENTRADA <> 0 AND BASE_COFINS_ENTRADA <> 0)");
        executar(U + "ALIQUOTA_PIS = 0, ALIQUOTA_COFINS = 0 "
                     "WHERE ((SITUACAO_TRIBUTARIA_PIS = 4 AND SITUACAO_TRIBUTARIA_COFINS = 4) "
                     "OR (SITUACAO_TRIBUTARIA_PIS = 6 AND SITUACAO_TRIBUTARIA_COFINS = 6)) "
                     "AND (ALIQUOTA_PIS <> 0 OR ALIQUOTA_COFINS <> 0)");
        executar(U + "ALIQUOTA_PIS_ENTRADA = 0, ALIQUOTA_COFINS_ENTRADA = 0 "
                     "WHERE ((SITUACAO_TRIBUTARIA_PIS_ENTRADA = 73 AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 73) "
                     "OR (SITUACAO_TRIBUTARIA_PIS_ENTRADA = 74 AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 74)) "
                     "AND (ALIQUOTA_PIS_ENTRADA <> 0 OR ALIQUOTA_COFINS_ENTRADA <> 0)");
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Produtos");
        return false;
    }
}

}  // namespace zelta
