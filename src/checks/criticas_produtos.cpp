/*
 * Runs the product steps of the check run and a normalisation of the product register. The report
 * steps read the period's shared read (itensDoPeriodo) or query TABELA_CONFIG and TABELA_PRO,
 * build a report body one line per finding, and close through concluir, so a step fails exactly
 * when it wrote a section. The entry-rate steps rewrite the minority CST 50 rates of TABELA_PRO to
 * the most common one. Fun_Atualizar_Produtos runs a fixed series of UPDATEs that zero nulls, fill
 * rates from the configuration, set bases and align the PIS and COFINS CSTs. Exceptions are caught
 * in every public function and passed to reportarErroPasso with a routine name.
 */
#include "checks/criticas_produtos.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "checks/aliquotas_produtos.h"
#include "checks/itens_periodo.h"
#include "checks/relatorio_validacao.h"
#include "efd/blocks/bloco_c.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// Line end of every report line; a finding usually ends with one, some with two for a blank line
// between findings.
const char* const CRLF = "\r\n";

// A report step's end: its section when it found something (and then it fails), "OK!" always.
bool concluir(ContextoCritica& c, const std::string& titulo, const std::string& intro, const std::string& corpo) {
    if (!corpo.empty()) c.relatorio.secao(titulo, intro, corpo);
    c.fimPasso();
    return corpo.empty();
}

// Product text of the report lines, description then code in brackets, e.g. "ARROZ (123)".
std::string produto(const Valor& descricao, const Valor& codigo) {
    return descricao.texto() + " (" + codigo.texto() + ")";
}

// Timeout given to every UPDATE of Fun_Atualizar_Produtos: 6 on SQLite, 270 on any other engine.
int timeOutNormalizacao(const Camada_BaseDados& db) { return db.TipoBancoDados == TipoBanco::SQLite ? 6 : 270; }

}  // namespace

// ---------------------------------------------------------------- configuration

bool fVerifica_Config(ContextoCritica& c) {
    // Name handed to reportarErroPasso when the step throws.
    static const char* ROTINA = "ModuleLocal.fVerifica_Config";
    try {
        c.inicioPasso(" Verificando Configurações...");
        auto rs = c.db.CONSULTA_Carregar(
            "SELECT SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PIS, SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_COFINS "
            "FROM TABELA_CONFIG LIMIT 1",
            true);
        std::string corpo;
        // Without a configuration row the body stays empty and the step passes.
        if (rs && !rs->vazio()) {
            // Checks one tax: only a CST of exactly 1 is examined. A null or zero rate gives the
            // "missing" line; any other rate is formatted with two decimals and must equal one of
            // the two accepted texts, e.g. a PIS rate of 1.65 gives "1,65" and passes, 2.00 gives
            // "2,00" and adds the "invalid" line.
            auto examinar = [&](const char* cst, const char* aliquota, const char* validaA, const char* validaB,
                                const char* semAliquota, const char* invalida) {
                const Valor& s = (*rs)[cst];
                // A null CST or any CST other than 1 leaves nothing to report for this tax.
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
        // No intro: the lines in the body carry their own explanation.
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
    // Pointer to the bool of ItensDoPeriodo::Venda that marks a sale as wrong for this tax.
    bool ItensDoPeriodo::Venda::*marca;   // the rate's mark in the shared read
    const char* intro;
    const char* titulo;
};

// The sales rows of the shared read that a step lists, in the order its listing takes
// (description with nulls first, code, note number): code, description, note, NCM.
std::vector<std::vector<Valor>> vendasMarcadas(ContextoCritica& c, const std::string& unidades,
                                               bool ItensDoPeriodo::Venda::*marca, bool umPorProduto) {
    std::vector<std::vector<Valor>> linhas;
    std::set<ChaveValores> produtos;
    for (const auto& [chave, v] : itensDoPeriodo(c, unidades).vendas) {
        if (!(v.*marca)) continue;
        // insert reports false for a code already taken, so later sales of the same product are
        // skipped.
        if (umPorProduto && !produtos.insert(ChaveValores{{chave.v[0]}}).second) continue;
        // Key column 0 is the product code and column 1 the note number; description and NCM come
        // from the sale.
        linhas.push_back({chave.v[0], v.descricao, umPorProduto ? Valor() : chave.v[1], v.ncm});
    }
    std::vector<std::vector<Valor>> r;
    // ordemDoBanco returns row indices in the requested order; rows are moved out, so linhas is
    // not read after this loop.
    for (size_t i : ordemDoBanco(c.db, linhas, {true, true, false},
                                 ContextoCritica::nulosPrimeiro("column2") + ", column1, column3"))
        r.push_back(std::move(linhas[i]));
    return r;
}

// Lists every marked sale, one line per sale built by the caller's formatter from the note number
// (column 2) and the product text, with the progress bar set to the number of findings and
// advanced once per line.
bool verificarAliquotaSaida(ContextoCritica& c, const std::string& unidades, const AliquotaSaida& a,
                            std::string (*linha)(const Valor& numero, const std::string& produto)) {
    try {
        c.inicioPasso(a.progresso);
        const auto achados = vendasMarcadas(c, unidades, a.marca, false);
        std::string corpo;
        // The progress maximum is the number of findings, so a step with none sets it to 0.
        c.run.progressoMaximo(static_cast<long>(achados.size()));
        for (size_t i = 0; i < achados.size(); ++i) {
            const auto& l = achados[i];
            corpo += linha(l[2], produto(l[1], l[0]));
            c.run.progresso(static_cast<long>(i + 1));
        }
        return concluir(c, a.titulo, a.intro, corpo);
    } catch (...) {
        reportarErroPasso(a.rotina);
        return false;
    }
}

// Findings of the shared read kept as keys, in the order a step's own ORDER BY over them gives.
std::vector<std::vector<Valor>> emOrdem(ContextoCritica& c, const std::set<ChaveValores>& achados,
                                        const std::vector<bool>& texto, const std::string& ordem) {
    std::vector<std::vector<Valor>> linhas;
    for (const auto& k : achados) linhas.push_back(k.v);
    std::vector<std::vector<Valor>> r;
    for (size_t i : ordemDoBanco(c.db, linhas, texto, ordem)) r.push_back(std::move(linhas[i]));
    return r;
}

}  // namespace

// PIS version: the mark is Venda::pis and note and product share one report line.
bool Fun_Verifica_Aliquota_PIS_Saida(ContextoCritica& c, const std::string& unidades) {
    static const AliquotaSaida a{"ModuloLocal.Fun_Verifica_Aliquota_PIS_Saida",
                                 " Verificando Produtos Alíquota PIS...",
                                 &ItensDoPeriodo::Venda::pis,
                                 " Os seguintes produtos estão com uma alíquota de PIS inválida: ",
                                 "++++++++++++ PRODUTOS - ALÍQUOTA PIS INVÁLIDA (VENDAS) +++++++++++"};
    return verificarAliquotaSaida(c, unidades, a, [](const Valor& numero, const std::string& p) {
        return " - Nota nº: " + numero.texto() + "   Produto: " + p + CRLF + CRLF;
    });
}

// COFINS version: the mark is Venda::cofins and note and product go on separate lines.
bool Fun_Verifica_Aliquota_COFINS_Saida(ContextoCritica& c, const std::string& unidades) {
    static const AliquotaSaida a{"ModuloLocal.Fun_Verifica_Aliquota_COFINS_Saida",
                                 " Verificando Produtos Alíquota COFINS Saída...",
                                 &ItensDoPeriodo::Venda::cofins,
                                 " Os seguintes produtos estão com a alíquota de saída inválida: ",
                                 "+++++++++ PRODUTOS - ALÍQUOTA COFINS INVÁLIDA (VENDAS) +++++++++++"};
    return verificarAliquotaSaida(c, unidades, a, [](const Valor& numero, const std::string& p) {
        return " - Nota nº " + numero.texto() + CRLF + " - Produto: " + p + CRLF + CRLF;
    });
}

// One line per product (umPorProduto), the description upper-cased; a marked sale of any note
// lists its product once.
bool Fun_Verifica_Cod_Nat_CST5(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Cód. Nat. Base Cálculo...");
        std::string corpo;
        for (const auto& l : vendasMarcadas(c, unidades, &ItensDoPeriodo::Venda::cst5, true))
            corpo += " - " + Maiusculas(l[1].texto()) + " (" + l[0].texto() + ")" + CRLF;
        return concluir(c, "++++++++ PRODUTOS - CÓD. NATUREZA  DA  BASE  DE  CÁLCULO +++++++++",
                        " Os seguintes produtos não possuem o código da natureza da base de cálculo: ", corpo);
    } catch (...) {
        reportarErroPasso("ModuloLocal.Fun_Verifica_Cod_Nat_CST5");
        return false;
    }
}

// ---------------------------------------------------------------- entry-rate normalisation

namespace {

// Gives every CST 50 product the rate most CST 50 products already have. The progress message is
// written even when the option Entradas_ValorCadastro is off, and then nothing changes. The query
// groups by CST and rate with only CST 50 kept, so each row is one rate and its product count.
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
        // A single group, or none, already has one rate: nothing to unify.
        if (!rs || rs->RecordCount() < 2) return true;
        // Most products first; a tie goes to the higher rate so both engines pick the same one.
        struct Grupo { long long quantos; Currency aliquota; bool nulo; };
        std::vector<Grupo> grupos;
        for (long i = 0; i < rs->RecordCount(); ++i)
            grupos.push_back({rs->linha(i)[0].inteiro(), rs->linha(i)[1].dinheiro(), rs->linha(i)[1].nulo()});
        std::stable_sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
            return a.quantos != b.quantos ? a.quantos > b.quantos : a.aliquota > b.aliquota;
        });
        // Example: groups (40 products at 1.65), (3 at 0.65), (10 at 0.65 would tie with 10 at
        // 1.65 and lose): the first group after sorting gives 1.65, and every other group's
        // products are updated to it.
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

// creditoPresumido only adds "(Créd.Pres)" to the progress message; the update is the same.
bool Fun_Verifica_Aliquota_Cofins_Entrada(ContextoCritica& c, bool creditoPresumido) {
    return normalizarAliquotaEntrada(c, "COFINS", " Verificando Produtos Alíquota COFINS Entrada ", creditoPresumido,
                                     "ModuloLocal.Fun_Verifica_Aliquota_Cofins_Entrada");
}

// Same normalisation as the COFINS one, on the PIS entry columns.
bool Fun_Verifica_Aliquota_PIS_Entrada(ContextoCritica& c, bool creditoPresumido) {
    return normalizarAliquotaEntrada(c, "PIS", " Verificando Produtos Alíquota PIS Entrada ", creditoPresumido,
                                     "ModuloLocal.Fun_Verifica_Aliquota_PIS_Entrada");
}

// ---------------------------------------------------------------- register checks

bool fVerifica_ProCad(ContextoCritica& c) {
    // Reads the units from c.run.unidades rather than from a parameter, and lists the item codes
    // the shared read found without a register, ordered by code.
    try {
        c.inicioPasso(" Verificando Produtos Cadastro...");
        std::string corpo;
        for (const auto& l : emOrdem(c, itensDoPeriodo(c, c.run.unidades).semCadastro, {true}, "column1"))
            corpo += " - Codigo: " + l[0].texto() + CRLF;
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
        // The two CSTs compared (the product's entry ones when entries take the register's
        // values, otherwise the item's) come from the shared read.
        std::string corpo;
        // Rows are code, note, description, CST PIS, CST COFINS, ordered by code, note and both
        // CSTs; the two CSTs of a row differ.
        for (const auto& l : emOrdem(c, itensDoPeriodo(c, c.run.unidades).stsDiferentes, {true, false, true, false, false},
                                     "column1, column2, column4, column5")) {
            // Fmt_Zeros pads to two digits, so CST 3 prints as "03".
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

// Writes up to two sections: products with CST 3 whose formula is not by value, and products sold
// under CST 03 whose register lacks the amount per unit. The step fails if either section was
// written.
bool fVerifica_Pro_CST3(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Produtos CST 3...");
        const ItensDoPeriodo& itens = itensDoPeriodo(c, unidades);
        std::string corpo;
        for (const auto& l : emOrdem(c, itens.cst3Formula, {true, true}, ContextoCritica::nulosPrimeiro("column2") + ", column1"))
            corpo += " - " + produto(l[1], l[0]) + CRLF;
        // Added directly rather than through concluir, which closes the step once, below, with the
        // second section.
        if (!corpo.empty())
            c.relatorio.secao("+++++++++++++++++++++++ PRODUTOS - CST = 3 +++++++++++++++++++++++",
                              " Para Produtos com CST = 3 a fórmula de cálculo deve ser valor. Os seguintes produtos "
                              "possuem situação diferente: ",
                              corpo);
        // A sale under CST 03 is written with its whole units and the product's amount per unit,
        // so that amount must be in the register for each tax sold under CST 03; without it the
        // month is refused rather than written short of that tax.
        std::set<ChaveValores> semValor;
        // cst3SemValor maps a product code to the descriptions met for it; maiorNoBanco picks one
        // of them by the database's comparison, so each code gives one row.
        for (const auto& [codigo, descricoes] : itens.cst3SemValor)
            semValor.insert(ChaveValores{{codigo.v[0], maiorNoBanco(c.db, descricoes)}});
        const auto vendas = emOrdem(c, semValor, {true, true}, ContextoCritica::nulosPrimeiro("column2") + ", column1");
        std::string porUnidade;
        for (const auto& l : vendas) {
            // A null description marks a code without a register entry, reported by code alone.
            porUnidade += (l[1].nulo() ? " - Codigo: " + l[0].texto() + " (produto não cadastrado)"
                                       : " - " + produto(l[1], l[0])) + CRLF;
        }
        // concluir is evaluated first, so the second section and fimPasso happen even when the
        // first section was written.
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

// Fails when any product sold with PIS CST 4 lacks a nature-of-revenue code; the whole explanation
// goes in the body, with the codes one per line.
bool Fun_Verifica_Codigo_Natureza_Receita_PIS(ContextoCritica& c, const std::string& unidades) {
    static const char* TITULO = "++++++ PRODUTOS CST PIS 4, SEM CÓD. DA NATUREZA DE RECEITA +++++++";
    std::string sql;
    try {
        c.inicioPasso(" Verificando Produtos CST PIS 4...");
        const auto codigos = emOrdem(c, itensDoPeriodo(c, unidades).cst4SemNatureza, {true}, "column1");
        // No findings: the step is closed here and passes.
        if (codigos.empty()) {
            c.fimPasso();
            return true;
        }
        std::string corpo = std::string(" Os seguintes produtos possuem Situação tributária de PIS na Saída (Venda) "
                                        "como 4 (Operação tributável), mas não possuem Código de Natureza de Receita "
                                        "cadastrado: ") +
                            CRLF + "Códigos:" + CRLF;
        for (const auto& l : codigos) corpo += l[0].texto() + CRLF;
        // Empty intro: the body already starts with the explanation and the "Códigos:" heading.
        c.relatorio.secao(TITULO, "", corpo);
        c.run.mensagem("", true);
        return false;
    } catch (const ErroBanco& e) {
        // The statement the engine refused goes into the report, for whoever has to fix it.
        if (e.numero == erro::GENERICO) {
            // The statement is the shared read of the period's items.
            try {
                // Rebuilding the statement may throw too; that error is dropped and the section is
                // still written, with an empty statement.
                sql = Sql_Itens_Do_Periodo(c, unidades);
            } catch (...) {
            }
            // Body: error number, " - ", the engine's message, a blank line, then the statement.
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

// Lists the period's products whose NCM is null in the register, ordered by code; only the codes
// in the period's list are queried.
bool Fun_Verifica_Produto_NCM(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando NCM...");
        // The products of the period's items (those the recalculation just read, unless the
        // data changed since), looked up by code: the size of the register does not count.
        const ProdutosDoPeriodo produtos = Fun_Produtos_Do_Periodo(c.db, c.run);
        const std::string lista = c.db.Con_Textos(produtos.todos);
        std::unique_ptr<RowSet> rs;
        // An empty list runs no query, rs stays null, the body stays empty and the step passes.
        if (!lista.empty())
            rs = c.db.CONSULTA_Carregar("SELECT TABELA_PRO.CODIGO FROM TABELA_PRO WHERE " +
                                            c.db.Con_IsNull("TABELA_PRO.NCM") + " AND TABELA_PRO.CODIGO IN (" + lista +
                                            ") ORDER BY TABELA_PRO.CODIGO",
                                        true);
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
    // An NCM without digits matches no entry.
    if (n.empty()) return false;
    if (n.size() < 8) n = PreencherEsquerda(n, 8, '0');
    if (n.size() > 8) n.resize(8);
    for (const std::string& e : entradas) {
        if (e.empty()) continue;
        // Entries of eight or more digits must equal the NCM, shorter ones match as a prefix.
        // Example: "2201.10.00" becomes "22011000", which matches entry "2201" and entry
        // "22011000"; "2201100" is padded to "02201100" and matches neither. An entry longer than
        // eight digits never matches.
        if (e.size() >= 8 ? n == e : n.compare(0, e.size(), e) == 0) return true;
    }
    return false;
}

bool Fun_Verifica_NCM_CST4(ContextoCritica& c, const std::string& unidades) {
    try {
        // Without an open SPED database the step is skipped and passes, with no progress step
        // opened.
        if (!c.sped || !c.sped->aberto()) return true;
        c.inicioPasso(" Verificando NCM dos Produtos CST 4...");
        std::vector<std::string> entradas;
        // Entries are kept as digits only, to compare with the normalised NCM.
        auto lista = c.sped->CONSULTA_Carregar("SELECT NCM FROM Tabela_NCM_CST4", true);
        for (long i = 0; lista && i < lista->RecordCount(); ++i)
            entradas.push_back(Fun_Somente_Numeros(lista->linha(i)[0].texto()));

        std::string corpo;
        // One line per product sold with CST 4; column 3 is the NCM of that sale.
        for (const auto& l : vendasMarcadas(c, unidades, &ItensDoPeriodo::Venda::cst4, true)) {
            if (Fun_NCM_Permitido_CST4(l[3].texto(), entradas)) continue;
            const std::string ncm = Trim(l[3].texto());
            corpo += " - " + produto(l[1], l[0]) + " NCM: " + (ncm.empty() ? std::string("(sem NCM)") : ncm) + CRLF;
        }
        // Informs only: the CST of these products is for the operator to judge.
        concluir(c, TituloSecao("PRODUTOS CST 4 - NCM FORA DA LISTA MONOFÁSICA"),
                 " Os seguintes produtos têm CST 4 (tributação monofásica), mas o NCM não está na lista de NCMs "
                 "da tributação monofásica: ",
                 corpo);
        // The result of concluir is ignored: the step passes with findings, and also after an
        // exception (436).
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
        // passo counts executed statements; barra gets (passo, 32) after each one.
        long passo = 0;
        if (barra) barra(0, 32);
        const int timeOut = timeOutNormalizacao(db);
        std::string soEstes;
        // soCodigos null means the whole register; an empty list means nothing to do, so the bar
        // is set to its end and the call succeeds.
        if (soCodigos) {
            if (soCodigos->empty()) {
                if (barra) barra(32, 32);
                return true;
            }
            soEstes = " AND CODIGO IN (" + db.Con_Textos(*soCodigos) + ")";
        }
        // Restricts each statement to the listed codes by wrapping its condition, from the first "
        // WHERE " (7 characters) on, in parentheses and adding the code list, e.g. "... WHERE X IS
        // NULL" becomes "... WHERE (X IS NULL) AND CODIGO IN (list)". A statement with no WHERE
        // runs on the whole table. Pending UI events are processed after each one.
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

        // Nulls go to zero first, so the "= 0" and "<> 0" conditions below also take those
        // products; a null would match neither.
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
        // Rounded again to two decimals here; without a row all four rates stay zero.
        if (cfg && !cfg->vazio()) {
            pis = (*cfg)["ALIQUOTA_PIS"].dinheiro().arredondar(2);
            cofins = (*cfg)["ALIQUOTA_COFINS"].dinheiro().arredondar(2);
            pisEntrada = (*cfg)["ALIQUOTA_PIS_ENTRADA"].dinheiro().arredondar(2);
            cofinsEntrada = (*cfg)["ALIQUOTA_COFINS_ENTRADA"].dinheiro().arredondar(2);
        }
        const std::string vPis = db.Con_Valor(pis), vCofins = db.Con_Valor(cofins);
        const std::string vPisE = db.Con_Valor(pisEntrada), vCofinsE = db.Con_Valor(cofinsEntrada);
        const std::string U = "UPDATE TABELA_PRO SET ";
        // Entry CSTs 50 to 56, treated alike by the entry statements.
        const std::string CRED = "(50,51,52,53,54,55,56)";

        // With a zero PIS rate, products with both sale CSTs 0 become 7 and both entry CSTs 0
        // become 71 before the base statements, so the base clearing below covers them.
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
            // Here vPis is zero, so sale products with CST 1 or 2 and no rates get PIS rate 0, the
            // configured COFINS rate and base 100.
            executar(U + "ALIQUOTA_PIS = " + vPis + ", BASE_PIS = 100, VALOR_PIS = 0, ALIQUOTA_COFINS = " + vCofins +
                     ", BASE_COFINS = 100, VALOR_COFINS = 0 WHERE SITUACAO_TRIBUTARIA_PIS IN (1,2) "
                     "AND SITUACAO_TRIBUTARIA_COFINS IN (1,2) AND ALIQUOTA_PIS = 0 AND ALIQUOTA_COFINS = 0");
            executar(U + "ALIQUOTA_PIS_ENTRADA = " + vPisE + ", BASE_PIS_ENTRADA = 100, VALOR_PIS_ENTRADA = 0, "
                     "ALIQUOTA_COFINS_ENTRADA = " + vCofinsE + ", BASE_COFINS_ENTRADA = 100, VALOR_COFINS_ENTRADA = 0 "
                     "WHERE SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED + " AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN " +
                     CRED + " AND ALIQUOTA_PIS_ENTRADA = 0 AND ALIQUOTA_COFINS_ENTRADA = 0");
        } else {
            // With a PIS rate set, the four statements fill missing rates and set base 100 only
            // where both taxes of a product are taxed and lack them; the last two clear bases
            // where both CSTs are 7 (sale) or 70/71 (entry).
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

        // Runs in both branches: a COFINS sale CST 1 to 3 with no rate and no value becomes 7 with
        // formula 'P'; the PIS entry statement does the same, turning CST 50 to 56 into 70.
        executar(U + "SITUACAO_TRIBUTARIA_COFINS = 7, CALCULO_COFINS = 'P', ALIQUOTA_COFINS = 0 "
                     "WHERE (ALIQUOTA_COFINS = 0 AND VALOR_COFINS = 0) AND SITUACAO_TRIBUTARIA_COFINS IN (1,2,3)");
        executar(U + "SITUACAO_TRIBUTARIA_PIS_ENTRADA = 70, CALCULO_PIS_ENTRADA = 'P', ALIQUOTA_PIS_ENTRADA = 0 "
                     "WHERE (ALIQUOTA_PIS_ENTRADA = 0 AND VALOR_PIS_ENTRADA = 0) "
                     "AND SITUACAO_TRIBUTARIA_PIS_ENTRADA IN " + CRED);
        // Rates are cleared where both sale CSTs are 7, and on entries where both are 70 or 71 and
        // both rates are non-zero.
        executar(U + "ALIQUOTA_PIS = 0, ALIQUOTA_COFINS = 0 "
                     "WHERE SITUACAO_TRIBUTARIA_PIS = 7 AND SITUACAO_TRIBUTARIA_COFINS = 7");
        executar(U + "ALIQUOTA_PIS_ENTRADA = 0, ALIQUOTA_COFINS_ENTRADA = 0 "
                     "WHERE (SITUACAO_TRIBUTARIA_PIS_ENTRADA IN (70,71) AND ALIQUOTA_PIS_ENTRADA <> 0) "
                     "AND (SITUACAO_TRIBUTARIA_COFINS_ENTRADA IN (70,71) AND ALIQUOTA_COFINS_ENTRADA <> 0)");
        // COFINS is set to CST 1 only where PIS is already 1 with rate and base; the PIS statement
        // below mirrors it, so a pair where neither CST is 1 stays as it was.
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
        // Rates are cleared where both sale CSTs are 4 or both are 6, and where both entry CSTs
        // are 73 or both are 74.
        executar(U + "ALIQUOTA_PIS = 0, ALIQUOTA_COFINS = 0 "
                     "WHERE ((SITUACAO_TRIBUTARIA_PIS = 4 AND SITUACAO_TRIBUTARIA_COFINS = 4) "
                     "OR (SITUACAO_TRIBUTARIA_PIS = 6 AND SITUACAO_TRIBUTARIA_COFINS = 6)) "
                     "AND (ALIQUOTA_PIS <> 0 OR ALIQUOTA_COFINS <> 0)");
        executar(U + "ALIQUOTA_PIS_ENTRADA = 0, ALIQUOTA_COFINS_ENTRADA = 0 "
                     "WHERE ((SITUACAO_TRIBUTARIA_PIS_ENTRADA = 73 AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 73) "
                     "OR (SITUACAO_TRIBUTARIA_PIS_ENTRADA = 74 AND SITUACAO_TRIBUTARIA_COFINS_ENTRADA = 74)) "
                     "AND (ALIQUOTA_PIS_ENTRADA <> 0 OR ALIQUOTA_COFINS_ENTRADA <> 0)");
        // Reached only when every statement ran; an exception from any statement stops the series,
        // and the steps already run stay applied.
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Produtos");
        return false;
    }
}

}  // namespace zelta
