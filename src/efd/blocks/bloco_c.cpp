/*
 * Writes block C of the EFD file. Fun_Bloco_C writes C001, then for each business unit of the run
 * a C010, the unit's invoices, its model 02 sums, its coupons and its energy bills, and closes
 * with C990. The invoice links come from a SQL filter built from the run options; they are read in
 * day slices on parallel connections and merged, or read by one statement, and CarregadorNotas
 * loads them in batches while later batches and the next unit's list are read ahead. gravarNota
 * turns each document into C100, C120, C170 or C175 lines and feeds the revenue and credit
 * accumulators. The first unit's list may be prepared before block 0 and is reused only if the
 * database change mark has not moved.
 */
#include "efd/blocks/bloco_c.h"
#include "efd/blocks/bloco_m.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <limits>

#include "base/arquivos.h"
#include "base/data.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_0.h"
#include "efd/blocks/bloco_c_resumos.h"
#include "efd/blocks/nota.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "efd/pendencias_nfe.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// Routine names passed to Sub_Reportar_Excecao when Fun_Bloco_C or Fun_Notas_Fiscais catch an
// exception.
const char* const R_BLOCO = "Module_Bloco_C.Fun_Bloco_C";
const char* const R_NOTAS = "Module_Bloco_C.Fun_Notas_Fiscais";

// The same four Tipo codes appear as TIPO IN(5,6,36,37) in Fun_Filtro_Notas_Fiscais, so a change
// here must be matched in those SQL clauses.
bool ehCompra(long tipo) { return tipo == 5 || tipo == 6 || tipo == 36 || tipo == 37; }
// An item takes a credit only when its PIS CST is in one of these ranges and
// Fun_CFOP_Gerador_Credito accepts its converted CFOP (see gravarNota).
bool cstCredito(int cst) { return (cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 67); }
// PIS CSTs 04, 06, 07, 08 and 09: such items go to pSomaReceitaBruta rather than to the
// taxed-revenue accumulators.
bool cstSemContribuicao(int cst) { return cst == 4 || cst == 6 || cst == 7 || cst == 8 || cst == 9; }

// Gives -1 for an empty value, a value over nine characters or any non-digit after trimming. The
// nine-character cap keeps stol from overflowing. A unit list such as "1,2" gives -1, while "12"
// gives 12.
long codigoUnidade(const std::string& unidade) {
    std::string t = Trim(unidade);
    if (t.empty() || t.size() > 9) return -1;
    for (char c : t)
        if (c < '0' || c > '9') return -1;
    return std::stol(t);
}

// Gives 0 when the digits are empty or longer than six, so stoi cannot overflow. For example "05"
// gives 5 and "" gives 0. A 0 is neither a credit CST nor a no-contribution CST.
int numeroCST(const std::string& cst) {
    std::string d = Fun_Somente_Numeros(cst);
    return d.empty() || d.size() > 6 ? 0 : std::stoi(d);
}

// Builds, counts and writes one line: a line its builder refused was reported already and
// the block goes on without it; only a write that failed stops the block.
bool gravar(const char* reg, ValoresCampo valores, const std::string& rotina) {
    return Gravar_Registro(reg, valores, rotina);
}

// The account of a CFOP (four digits) in block 0's CFOP-to-account table: the last entry
// whose CFOP, without its point, is that CFOP.
std::string contaDoCfop(const std::string& cfop) { return Fun_Conta_do_CFOP(cfop); }

// Sales returns reduce the contribution of the period (one adjustment per document).
bool devolucaoDeVenda(const std::string& cfop) {
    // The CFOP must have at least four digits and start with 1 or 2, and then only its last three
    // digits are matched. For example 1202 ends in "202" and is a return, while 5202 fails the
    // first-digit test.
    std::string d = Fun_Somente_Numeros(cfop);
    if (d.size() < 4 || (d[0] != '1' && d[0] != '2')) return false;
    std::string fim = d.substr(d.size() - 3);
    static const char* const FINAIS[] = {"410", "411", "201", "202", "203", "204",
                                         "205", "206", "207", "208", "209"};
    for (const char* f : FINAIS)
        if (fim == f) return true;
    return false;
}

// Every C100 date goes through this one formatter, whether it is the issue date or the entry/exit
// date.
std::string dataEfd(const std::string& ddmmyyyy) { return Fmt_Data_Efd(ddmmyyyy); }

}  // namespace

// ---------------------------------------------------------------- public helpers

std::string Fun_Converte_CFOP(const std::string& cfop, bool ehST, const std::string& cstICMS) {
    // Maps an issuer's outgoing CFOP to the receiver's incoming one. The trimmed value is
    // compared, but a CFOP with no mapping is returned exactly as given. Codes 5103 and 6103
    // depend on ehST, and 5104 and 5105 on the ICMS CST: for example 5104 with "060" gives 1403,
    // and with "000" or "" it gives 1102.
    try {
        const std::string c = Trim(cfop);
        const std::string cst = Trim(cstICMS);
        if (c == "1114" || c == "5114" || c == "5401" || c == "5402" || c == "5405") return "1403";
        if (c == "5101" || c == "5106" || c == "5110" || c == "5929") return "1102";
        if (c == "5103") return ehST ? "1403" : "1102";
        if (c == "5104") return (cst == "060" || cst == "010" || cst == "070" || cst == "500") ? "1403" : "1102";
        if (c == "5105") return (cst == "060" || cst == "070") ? "1403" : "1102";
        if (c == "5655") return "1652";
        if (c == "5656") return "1653";
        if (c == "6101" || c == "6102" || c == "6104" || c == "6105" || c == "6106" || c == "6108" || c == "6929")
            return "2102";
        if (c == "6103") return ehST ? "2403" : "2102";
        if (c == "6114" || c == "6401" || c == "6402" || c == "6404" || c == "6405") return "2403";
        if (c == "6116") return "2116";
        if (c == "6117") return "2117";
        return cfop;
    } catch (const std::exception& e) {
        // On any exception the CFOP is returned unchanged, so the caller still gets a usable
        // value.
        Sub_Reportar_Excecao(e, "Modulo_SPED.Fun_Converte_CFOP");
        return cfop;
    }
}

std::string Fun_Indicador_Emitente(const ClassNota& n, const std::string& unidade) {
    try {
        // An entry counts as issued by a third party ("1") when ehCompra holds for its Tipo, or
        // when it is a type 20 document whose Cliente equals this unit's code. Any other document
        // follows its NotaDeTerceiros flag.
        if (n.Entrada && (ehCompra(n.Tipo) || (n.Tipo == 20 && n.Cliente == codigoUnidade(unidade)))) return "1";
        return n.NotaDeTerceiros ? "1" : "0";
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Indicador_Emitente");
        return "0";
    }
}

// Returns empty when the table does not exist, when no row has the link, or on an exception. If
// several rows share the link, only the first row's number is used.
std::string Fun_Busca_Num_Doc_Importacao(long link) {
    try {
        Camada_BaseDados& db = banco();
        if (!db.Existe_Tabela("TABELA_NOTA2_DI")) return {};
        auto cmd = db.Preparar("SELECT TABELA_NOTA2_DI.NUM_DI_DSI_DA FROM TABELA_NOTA2_DI "
                               "WHERE TABELA_NOTA2_DI.LINK = ?", true);
        cmd->bind(1, static_cast<long long>(link));
        auto rs = cmd->consultar();
        if (!rs || rs->vazio()) return {};
        return Trim(rs->linha(0)[0].texto());
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Modulo_SPED.Fun_Busca_Num_Doc_Importacao");
    }
    return {};
}

// A document with an NF-e key is model 65 when Tipo_Impressao is 6 and 55 otherwise, and StatusNFe
// 5, 6 or 10 makes it situation 02. A document without a key is 01, or 1B for a purchase justified
// "AVULSA", and its Situacao flag alone chooses 02.
ModeloSituacao Fun_Modelo_Situacao(const ClassNota& n) {
    ModeloSituacao r;
    if (!Trim(n.ChaveNFe).empty()) {
        r.modelo = n.Tipo_Impressao == 6 ? "65" : "55";
        if (n.StatusNFe == 5 || n.StatusNFe == 6 || n.StatusNFe == 10) {
            r.situacao = "02";
        } else {
            // Series 800 to 899 are the ones of NF-e issued in contingency by the tax
            // authority's own system (SCAN): a "regime especial" document.
            std::string d = Fun_Somente_Numeros(n.Serie);
            // A series longer than nine digits becomes -1 to avoid overflowing stol, and so falls
            // outside 800–899. For example series "890" gives 08, and "1" or an empty series gives
            // 00.
            long serie = d.empty() ? 0 : (d.size() > 9 ? -1 : std::stol(d));
            r.situacao = serie >= 800 && serie <= 899 ? "08" : "00";
        }
    } else {
        r.modelo = "01";
        if (ehCompra(n.Tipo) && Maiusculas(Trim(n.Justificativa)) == "AVULSA") r.modelo = "1B";
        r.situacao = n.Situacao ? "02" : "00";
    }
    return r;
}

// Builds the WHERE tail that follows "TIPO <> 45": the document kinds chosen by NfVenda, NfEntrada
// and NfCompra, the period, the CFOP exclusions, FLAG true, SITUACAO false and the unit list. With
// none of the three options set, no kind clause is added; in this file the filter is only queried
// when comNotas holds.
std::string Fun_Filtro_Notas_Fiscais(Camada_BaseDados& db, const std::string& unidade) {
    const ExecucaoSPED& r = execucao();
    const bool V = r.opcoes.NfVenda, E = r.opcoes.NfEntrada, C = r.opcoes.NfCompra;
    const std::string T = db.Con_Boolean(true), F = db.Con_Boolean(false);
    // JUST drops documents justified 'PRODUTOR' but keeps those with no justification, which a
    // plain <> test on NULL would lose.
    const std::string JUST = " AND (TABELA_NOTA1.JUSTIFICATIVA <> 'PRODUTOR' OR " +
                             db.Con_IsNull("TABELA_NOTA1.JUSTIFICATIVA") + ") ";
    // Where the Con_IsNull condition holds, a document is kept only when its TABELA_NOTAS.ENTRADA
    // is false; otherwise the expression yields true and the document is kept.
    const std::string somenteVendas =
        " AND " + db.Con_IIf(db.Con_IsNull("TABELA_NOTA1.TIPO_NOTA", true),
                             db.Con_IIf("TABELA_NOTAS.ENTRADA = " + F, T, F), T) + " = " + T;
    std::string s;
    bool vendasDepoisDoPeriodo = false;
    // Exactly one branch matches each combination of the three options; the all-false combination
    // leaves s empty.
    if (V && E && C) {
        s = " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) OR TABELA_NOTA1.TIPO IN(5,6,36,37)) " + JUST;
    } else if (!V && E && C) {
        s = " AND (TABELA_NOTA1.TIPO IN(5,6,36,37) OR TABELA_NOTAS.ENTRADA = " + T +
            " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + JUST;
    } else if (!V && !E && C) {
        s = " AND (TABELA_NOTA1.TIPO IN(5,6,36,37)) ";
    } else if (!V && E && !C) {
        s = " AND (TABELA_NOTAS.ENTRADA = " + T + " OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + JUST;
    } else if (V && !E && !C) {
        s = " AND TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) " + JUST + somenteVendas;
    } else if (V && !E && C) {
        s = " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) OR TABELA_NOTA1.TIPO IN(5,6,36,37)) " + JUST;
        // With sales and purchases, the sales-only condition is appended after the period (see the
        // flag below), so it applies to every document this filter keeps.
        vendasDepoisDoPeriodo = true;
    } else if (V && E && !C) {
        s = " AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) OR TABELA_NOTAS.ENTRADA = " + T +
            "OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") " + JUST;
    }
    // Typed period dates take priority; if they do not parse, the run's own start and end are
    // used. The end is taken to 23:59:59 so documents stamped during the last day are kept.
    Data ini = Data::analisar(r.dataInicial).value_or(r.inicio);
    Data fim = Data::analisar(r.dataFinal).value_or(r.fim);
    s += " AND TABELA_NOTA1.DIA BETWEEN " + db.Con_DataHora(ini.soData()) + " AND " +
         db.Con_DataHora(Data::de(fim.ano, fim.mes, fim.dia, 23, 59, 59), true);
    if (vendasDepoisDoPeriodo) s += somenteVendas;
    // For entries or purchases, documents are excluded by the last three characters of their
    // stored CFOP.
    if (E || C)
        s += " AND " + db.Con_Right("TABELA_NOTA1.CFOP", 3) +
             " NOT IN ('251','252','253','254','255','256','257','301','302',"
             "'303','304','305','306','351','352','353','354','355','356','360') ";
    s += " AND TABELA_NOTA1.FLAG = " + T;
    s += " AND TABELA_NOTA1.SITUACAO = " + F;
    if (r.usaUN) {
        // Codes of the run's own unit list, never typed text: only whole numbers pass. The
        // check run passes the whole list ("1,2").
        std::string un;
        for (const std::string& u : Dividir(unidade, ',')) {
            const std::string d = Trim(u);
            if (d.empty() || Fun_Somente_Numeros(d) != d) continue;
            un += (un.empty() ? "" : ",") + d;
        }
        // An empty list becomes -1 so that the IN clause is still valid SQL.
        if (un.empty()) un = "-1";
        s += " AND (TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + un + ") ";
        // With entries or purchases, a type 20 document whose CLIENTE is one of these units also
        // belongs to that unit's list.
        if (E || C) s += "      OR (TABELA_NOTA1.TIPO = 20           AND TABELA_NOTA1.CLIENTE IN(" + un + ")) ";
        s += ") ";
    }
    return s;
}

// ---------------------------------------------------------------- C175

bool Fun_Add_RegC175(TabelaC175& tabela, const ClassItem& it) {
    // Merges an item into the model 65 summary. Lines with the same CFOP, PIS and COFINS CST,
    // percentage rates and per-unit amounts add their values; otherwise a new line is appended.
    // For example, two CFOP 5102 items under CST 01 at the same rates become one line with summed
    // values. A line keeps the account code of its first item.
    try {
        const std::string cfop = Trim(Fun_Somente_Numeros(it.Cfop));
        const std::string cstPis = Fmt_Zeros(it.Situacao_Tributaria_PIS, 2);
        const std::string cstCofins = Fmt_Zeros(it.Situacao_Tributaria_Cofins, 2);
        // CST 03 rows are kept by the amount per unit; their quantities add up.
        const bool unPis = it.Situacao_Tributaria_PIS == 3, unCofins = it.Situacao_Tributaria_Cofins == 3;
        const Currency quant = Fun_Quantidade_Base_Unidade(it.Quantidade);
        // Zero for a tax not under CST 03, so that percentage-rate items still match each other on
        // this key.
        const Currency aqPis = unPis ? it.Valor_Unidade_PIS.arredondar(4) : Currency();
        const Currency aqCofins = unCofins ? it.Valor_Unidade_Cofins.arredondar(4) : Currency();
        for (LinhaC175& l : tabela) {
            if (l.cfop == cfop && l.cstPis == cstPis && l.aliquotaPis == it.Aliquota_PIS &&
                l.cstCofins == cstCofins && l.aliquotaCofins == it.Aliquota_Cofins &&
                l.aliquotaQuantPis == aqPis && l.aliquotaQuantCofins == aqCofins) {
                if (unPis) l.quantidadePis += quant;
                if (unCofins) l.quantidadeCofins += quant;
                l.valorOperacao += it.Valor;
                l.desconto += it.Desconto;
                l.basePis += it.Base_PIS;
                l.valorPis += it.Valor_PIS;
                l.baseCofins += it.Base_Cofins;
                l.valorCofins += it.Valor_Cofins;
                return true;
            }
        }
        LinhaC175 l;
        l.cfop = cfop;
        l.valorOperacao = it.Valor;
        l.desconto = it.Desconto;
        l.cstPis = cstPis;
        l.basePis = it.Base_PIS;
        l.aliquotaPis = it.Aliquota_PIS;
        l.valorPis = it.Valor_PIS;
        l.cstCofins = cstCofins;
        l.baseCofins = it.Base_Cofins;
        l.aliquotaCofins = it.Aliquota_Cofins;
        l.valorCofins = it.Valor_Cofins;
        if (unPis) l.quantidadePis = quant;
        if (unCofins) l.quantidadeCofins = quant;
        l.aliquotaQuantPis = aqPis;
        l.aliquotaQuantCofins = aqCofins;
        l.codigoConta = Trim(it.Codigo_Conta);
        tabela.push_back(std::move(l));
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "mod_Bloco_C.Fun_Add_RegC175");
        return false;
    }
}

// Writes one C175 per summary line in table order and stops at the first failed write.
bool Fun_Imprimir_RegC175(const TabelaC175& tabela) {
    try {
        for (const LinhaC175& l : tabela) {
            // Each tax: base × rate, or under CST 03 quantity × amount per unit.
            auto imposto = [](const std::string& cst, Currency base, Currency aliq, Currency quant,
                              Currency aliqQuant) -> std::vector<ValorCampo> {
                // Under CST 03 the base and rate are blank. In both cases the tax is recomputed,
                // from quantity × amount or from base × rate, rather than taken from the summed
                // stored values.
                if (cst == "03")
                    return {"", "", Fmt_Geral(quant), Fmt_Geral(aliqQuant),
                            Fmt_Geral(Fun_Valor_Quantidade(quant, aliqQuant))};
                return {Fmt_Geral(base), Fmt_Geral(aliq), "", "", Fmt_Geral(Fun_Valor_Aliquota(base, aliq))};
            };
            std::vector<ValorCampo> campos{l.cfop, Fmt_Geral(l.valorOperacao), Fmt_Geral(l.desconto), l.cstPis};
            for (auto& v : imposto(l.cstPis, l.basePis, l.aliquotaPis, l.quantidadePis, l.aliquotaQuantPis))
                campos.push_back(std::move(v));
            campos.emplace_back(l.cstCofins);
            for (auto& v : imposto(l.cstCofins, l.baseCofins, l.aliquotaCofins, l.quantidadeCofins,
                                   l.aliquotaQuantCofins))
                campos.push_back(std::move(v));
            campos.emplace_back(l.codigoConta);
            // The final C175 field is always written empty.
            campos.emplace_back("");
            if (!gravar("C175", campos,
                        "mod_Bloco_C.Fun_Imprimir_RegC175"))
                return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "mod_Bloco_C.Fun_Imprimir_RegC175");
        return false;
    }
}

// ---------------------------------------------------------------- documents

namespace {

// One tax of an item as written: by quantity under CST 03 (quantity and amount per unit, no
// percentage base or rate), otherwise the stored values.
struct PorUnidade {
    // When ativo is set, the tax is by quantity and valor is recomputed; otherwise valor is the
    // stored tax.
    bool ativo = false;
    Currency quantidade, aliquota, valor;
    // Only one pair of each C170 tax is filled: campo returns the percentage base or rate only
    // when the tax is not by quantity, and the quantity fields do the reverse.
    ValorCampo campo(Currency percentual) const { return ativo ? ValorCampo("") : ValorCampo(percentual); }
    ValorCampo campoQuantidade() const { return ativo ? ValorCampo(quantidade) : ValorCampo(""); }
    ValorCampo campoAliquota() const { return ativo ? ValorCampo(aliquota) : ValorCampo(""); }
};

// For any CST other than 3, the stored value is kept and ativo stays false. Under CST 3 the
// quantity is taken in base units, the amount is rounded to four places, and the value is their
// product.
PorUnidade porUnidade(int cst, double quantidade, Currency valorUnidade, Currency valorGravado) {
    PorUnidade u;
    u.valor = valorGravado;
    if (cst != 3) return u;
    u.ativo = true;
    u.quantidade = Fun_Quantidade_Base_Unidade(quantidade);
    u.aliquota = valorUnidade.arredondar(4);
    u.valor = Fun_Valor_Quantidade(u.quantidade, u.aliquota);
    return u;
}

// One document: C100 (and C120) with its items. False ends the writer (an accumulator or
// the output file failed).
bool gravarNota(const ClassNota& n, const std::string& unidade) {
    const ExecucaoSPED& r = execucao();
    const OpcoesGeracao& op = r.opcoes;
    if (n.itens.Count() == 0) return true;   // the header goes out with the first item

    const ModeloSituacao ms = Fun_Modelo_Situacao(n);
    // A cancelled document writes a header only and never touches the accumulators or the return
    // adjustment.
    const bool cancelado = ms.situacao == "02";
    const std::string indOper = n.Entrada ? "0" : "1";
    // An empty series is written as "0".
    const std::string serie = Trim(n.Serie).empty() ? std::string("0") : Trim(n.Serie);
    const std::string chave = Trim(n.ChaveNFe);

    // A sales return reduces the period's tax once: where its items give a credit (nature 12)
    // under the non-cumulative regime, that credit is the reduction; otherwise the reduction
    // adjustment is. A cancelled return reduces nothing.
    const bool devolucao = !cancelado && devolucaoDeVenda(n.Cfop);
    // Set by any item whose credit was accumulated; ajustarDevolucao reads it after the item loop.
    bool deuCredito = false;
    auto ajustarDevolucao = [&] {
        // Under codIncTrib "2" the adjustment is written even when a credit was taken; otherwise
        // it is written only when no item gave one. It is called once on each successful exit
        // after C100, and never after a failed write.
        if (devolucao && (r.codIncTrib == "2" || !deuCredito)) Sub_Grava_Ajustes(n);
    };

    if (cancelado) {
        // The cancelled C100 carries only the operation, issuer "0", model, situation, series,
        // number and key, padded with empty fields to the 28 fields of a full C100.
        std::vector<ValorCampo> v = {indOper, "0", "", ms.modelo, "02", serie, n.Numero, chave};
        v.resize(28, ValorCampo(""));
        return gravar("C100", v, "Module_Bloco_C.Fun_RegC100");
    }

    std::string codPart;
    // Unless the document is an import without CPF or CNPJ, the participant is the CNPJ, then the
    // CPF (not for type 20), then the supplier code. An import without either always uses
    // FORNECEDOR, which is written as "0" when it is 0.
    if (!n.bNota_Importacao || !Trim(n.CPFDest).empty() || !Trim(n.CNPJDest).empty()) {
        codPart = Trim(n.CNPJDest);
        if (n.Tipo != 20 && codPart.empty()) codPart = Trim(n.CPFDest);
        // A supplier without CNPJ or CPF is known in its 0150 by its code.
        if (n.Tipo != 20 && codPart.empty() && n.FORNECEDOR > 0) codPart = std::to_string(n.FORNECEDOR);
    } else {
        codPart = std::to_string(n.FORNECEDOR);
    }

    // Received documents are dated by their issue; a purchase without the issue date typed
    // keeps the date it was entered with rather than an empty date.
    std::string dtDoc;
    if ((ehCompra(n.Tipo) || n.Entrada || n.NotaDeTerceiros) && !Trim(n.Data_NF_Compra).empty())
        dtDoc = dataEfd(n.Data_NF_Compra);
    else
        dtDoc = dataEfd(n.Dia);

    // Sum of the item values, plus their discounts when ValorBruto is set, rounded to cents after
    // each addition.
    Currency vlMerc;
    for (const ClassItem& it : n.itens)
        vlMerc = (vlMerc + it.Valor + (op.ValorBruto ? it.Desconto : Currency())).arredondar(2);

    const std::string indFrt = ms.modelo == "65" ? "9" : (n.FreteDestinatario ? "2" : "1");
    const bool modelo55ou65 = ms.modelo == "55" || ms.modelo == "65";

    // The key is written only for models 55 and 65. The second date field is always the document's
    // Dia.
    if (!gravar("C100",
                {indOper, Fun_Indicador_Emitente(n, unidade), codPart, ms.modelo, ms.situacao, serie, n.Numero,
                 modelo55ou65 ? chave : std::string(), dtDoc, dataEfd(n.Dia), n.Valor, "1", n.Desconto, "", vlMerc,
                 indFrt, n.Frete, n.Seguro, n.DespAcess, n.Base_ICM, n.Valor_ICM, n.Base_ICM_ST, n.Valor_ICM_ST,
                 n.Valor_IPI, n.Valor_PIS, n.Valor_Cofins, n.Valor_PIS_ST, n.Valor_Cofins_ST},
                "Module_Bloco_C.Fun_RegC100"))
        return false;

    // An imported entry adds a C120 whose document number is looked up by link; when none is found
    // the line is still written with an empty number.
    if (n.bNota_Importacao && n.Entrada) {
        if (!gravar("C120", {"0", Fun_Busca_Num_Doc_Importacao(n.Link), n.Valor_PIS, n.Valor_Cofins, ""},
                    "Module_Bloco_C.Fun_RegC120"))
            return false;
    }

    const std::string& m = ms.modelo;
    // Only these models get item lines and accumulator totals; any other model writes its C100 and
    // the return adjustment only.
    if (!(m == "55" || m == "01" || m == "04" || m == "1B" || m == "65")) {
        ajustarDevolucao();
        return true;
    }

    TabelaC175 c175;
    long posicao = 0;
    // Position counted from 1, used as the item number when it.Item is 0.
    for (const ClassItem& it : n.itens) {
        ++posicao;
        std::string cstPis = Fmt_Zeros(it.Situacao_Tributaria_PIS, 2);
        std::string cstCofins = Fmt_Zeros(it.Situacao_Tributaria_Cofins, 2);
        std::string cfop = Trim(Fun_Somente_Numeros(it.Cfop));
        // CFOP 2949 forces CST 99 on both taxes before any conversion, and later rules may still
        // override it.
        if (cfop == "2949") cstPis = cstCofins = "99";
        if (ehCompra(n.Tipo) || n.Entrada) {
            // For a type 20 document the last three digits are kept and prefixed with 1 when the
            // CFOP started with 5, otherwise with 2. For example 5152 becomes 1152 and 6152
            // becomes 2152; both taxes get CST 98.
            if (n.Tipo == 20) {
                std::string fim = cfop.size() >= 3 ? cfop.substr(cfop.size() - 3) : cfop;
                cfop = std::string(!cfop.empty() && cfop[0] == '5' ? "1" : "2") + fim;
                cstPis = cstCofins = "98";
            } else {
                const long icms = it.Situacao_Tributaria_ICM;
                const bool st = icms == 10 || icms == 30 || icms == 60 || icms == 70 || icms == 201 ||
                                icms == 202 || icms == 203 || icms == 500;
                // st picks 1403 or 2403 over 1102 or 2102 for 5103 and 6103. Because the ICMS CST
                // passed is empty, 5104 and 5105 always give 1102 here.
                cfop = Fun_Converte_CFOP(cfop, st, "");
                // The CST 71 and 98 rules test the converted CFOP before its first digit is
                // flipped. A CFOP with no mapping, such as 5102, only becomes 1102 by the flip, so
                // a 5949 turned into 1949 by the flip keeps its CST.
                if (cfop == "1949") cstPis = cstCofins = "71";
                if (cfop == "1922") cstPis = cstCofins = "98";
                if (!cfop.empty() && cfop[0] == '5') cfop[0] = '1';
                else if (!cfop.empty() && cfop[0] == '6') cfop[0] = '2';
            }
        }

        const int pis = numeroCST(cstPis);
        const int cofins = numeroCST(cstCofins);
        // Bases and values are rounded to cents and rates to four places before accumulation. A
        // failed accumulation ends the writer.
        if (cstCredito(pis) && Fun_CFOP_Gerador_Credito(cfop)) {
            if (!Fun_Acumula_Credito_Item(pis, it.Base_PIS.arredondar(2), it.Aliquota_PIS.arredondar(4),
                                          it.Valor_PIS.arredondar(2), cofins, it.Base_Cofins.arredondar(2),
                                          it.Aliquota_Cofins.arredondar(4), it.Valor_Cofins.arredondar(2), cfop))
                return false;
            deuCredito = true;
        }

        // The contribution by quantity (CST 03): the quantity sold (whole units) times the
        // product's amount per unit, each tax on its own; no percentage base or rate.
        const PorUnidade unPis = porUnidade(pis, it.Quantidade, it.Valor_Unidade_PIS, it.Valor_PIS);
        const PorUnidade unCofins = porUnidade(cofins, it.Quantidade, it.Valor_Unidade_Cofins, it.Valor_Cofins);

        // CST 05 with a zero PIS rate is handled like the no-contribution CSTs and goes to
        // pSomaReceitaBruta; Fun_Verifica_PIS_COFINS_C175 lists such products.
        const bool semAliquota5 = pis == 5 && it.Aliquota_PIS.zero();
        // CST 03 on either tax sends the revenue by quantity. Otherwise only PIS CST 01, 02 or 05
        // with a rate adds taxed revenue, and a PIS CST such as 50 or 0 adds no revenue here. The
        // COFINS CST is tested only for 3.
        if (pis == 3 || cofins == 3) {
            if (!Fun_Receita_Venda_por_Unidade(it.Valor, pis, cofins, Fun_Quantidade_Base_Unidade(it.Quantidade),
                                               unPis.aliquota, unCofins.aliquota))
                return false;
        } else if (!cstSemContribuicao(pis) && !semAliquota5) {
            // CST 02 (a differentiated rate) is taxed revenue as CST 01 is, under COD_CONT 02.
            if (pis == 1 || pis == 2 || (pis == 5 && it.Aliquota_PIS > Currency())) {
                if (!Fun_Receita_por_Aliquota_Basica(it.Aliquota_PIS, it.Aliquota_Cofins, it.Valor, it.Base_PIS,
                                                     it.Base_Cofins, pis))
                    return false;
                Sub_Soma_Receita_Bruta_Tributada(it.Valor);
            }
        } else {
            // A natureza code of 0 is passed as an empty string.
            std::string natureza = it.Cod_Nat_Receita == 0 ? std::string() : std::to_string(it.Cod_Nat_Receita);
            if (!pSomaReceitaBruta(it.Valor, pis, cofins, natureza, it.Aliquota_PIS, it.Aliquota_Cofins,
                                   it.Base_PIS, it.Base_Cofins))
                return false;
            const bool semIncidencia = pis == 4 || pis == 6 || pis == 7 || pis == 8 || pis == 9;
            // Items without incidence whose CFOP starts with 7 also count as export revenue.
            if (semIncidencia && !cfop.empty() && cfop[0] == '7') Sub_Soma_Receita_Exportacao(it.Valor);
        }

        // Model 65 items go into the C175 summary; every other model writes one C170 per item.
        if (m != "65") {
            // Uses the same gross-or-net choice as vlMerc, but without rounding.
            const Currency vlItem = it.Valor + (op.ValorBruto ? it.Desconto : Currency());
            // A negative ICMS CST writes an empty field; any other is padded to three digits, so
            // 60 becomes "060". The discount is written as its absolute value.
            const std::string cstIcms =
                it.Situacao_Tributaria_ICM < 0 ? std::string() : Fmt_Zeros(it.Situacao_Tributaria_ICM, 3);
            if (!gravar("C170",
                        {it.Item == 0 ? posicao : it.Item, Trim(it.Codigo), Maiusculas(Trim(it.Descricao)),
                         Fmt_Decimal(it.Quantidade, 5), Maiusculas(Trim(it.Unidade)), vlItem, it.Desconto.abs(), "0", cstIcms,
                         cfop, "", it.Base_ICM, it.Aliquota_ICM, it.Valor_ICM, it.Base_ICM_ST, it.Aliquota_ICM_ST,
                         it.Valor_ICM_ST, "", Fmt_Zeros(it.Situacao_Tributaria_IPI, 2), "", it.Base_IPI,
                         it.Aliquota_IPI, it.Valor_IPI, cstPis, unPis.campo(it.Base_PIS), unPis.campo(it.Aliquota_PIS),
                         unPis.campoQuantidade(), unPis.campoAliquota(), unPis.valor, cstCofins,
                         unCofins.campo(it.Base_Cofins), unCofins.campo(it.Aliquota_Cofins),
                         unCofins.campoQuantidade(), unCofins.campoAliquota(), unCofins.valor,
                         Trim(contaDoCfop(cfop))},
                        "Module_Bloco_C.Fun_RegC170"))
                return false;
        } else if (!Fun_Add_RegC175(c175, it)) {
            return false;
        }
    }
    ajustarDevolucao();
    // The summary lines are written only after every item has been read and after the return
    // adjustment.
    if (m == "65") return Fun_Imprimir_RegC175(c175);
    return true;
}

// The pending NF-e filter: electronic notes of the company not authorised are left out.
bool notaPendente(const ClassNota& n, const std::string& unidade) {
    // Pending means a document printed as type 4 or 6 whose status is none of 4, 7, 8 or 10.
    // Third-party notes are never pending, and neither are type 20 documents sent to this unit
    // when entries or purchases are on.
    const OpcoesGeracao& op = execucao().opcoes;
    if (n.NotaDeTerceiros) return false;
    if (n.Tipo == 20 && n.Cliente == codigoUnidade(unidade) && (op.NfEntrada || op.NfCompra)) return false;
    if (n.StatusNFe == 4 || n.StatusNFe == 7 || n.StatusNFe == 8 || n.StatusNFe == 10) return false;
    if (n.Tipo_Impressao != 4 && n.Tipo_Impressao != 6) return false;
    return true;
}

}  // namespace

namespace {

// The unit's documents for C100 with these columns, unordered; ORDEM_LINKS is the file's order.
std::string sqlDocumentosDaUnidade(Camada_BaseDados& db, const std::string& unidade, const std::string& colunas) {
    // TIPO 45 is always excluded. The LEFT JOIN keeps documents without a TIPO_NOTA, whose
    // TABELA_NOTAS columns are then NULL in the filter.
    return "SELECT " + colunas + " FROM Tabela_Nota1 "
           "       LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA"
           " WHERE TABELA_NOTA1.TIPO <> 45 " +
           Fun_Filtro_Notas_Fiscais(db, unidade);
}

// Both the single statement and each parallel day slice use this order, which the merge in
// linksEmPartes relies on.
const char* const ORDEM_LINKS = "ORDER BY TABELA_NOTA1.UNIDADE_NEGOCIO, TABELA_NOTA1.DIA, TABELA_NOTA1.LINK";

}  // namespace

std::string Sql_Links_Notas_Fiscais(Camada_BaseDados& db, const std::string& unidade) {
    // Links_Notas_Fiscais hands this exact text to the read-ahead, so the next unit's early read
    // and its later use build the same statement.
    return sqlDocumentosDaUnidade(db, unidade, "Tabela_Nota1.Link") + ORDEM_LINKS;
}

namespace {

// The unit's documents read in runs of the period at once, each on a connection of its own,
// and put in the order of Sql_Links_Notas_Fiscais. The runs follow each other by day, each in
// that order: what is left is to bring each business unit's documents together (a transfer to
// this unit is the sending unit's), keeping their order, with the units where the engine puts
// them (a document without one first on the embedded database, last on the server). Nothing
// when that cannot be done (one core, a database not to be read elsewhere now, a failed read,
// a unit that is no whole number): the caller then reads the statement itself.
std::optional<std::vector<long>> linksEmPartes(Camada_BaseDados& db, const std::string& unidade) {
    const int n = leiturasSimultaneas();
    if (n < 2) return std::nullopt;
    const ExecucaoSPED& r = execucao();
    const Data ini = Data::analisar(r.dataInicial).value_or(r.inicio);
    const Data fim = Data::analisar(r.dataFinal).value_or(r.fim);
    const std::string sql = sqlDocumentosDaUnidade(db, unidade, "TABELA_NOTA1.LINK, TABELA_NOTA1.UNIDADE_NEGOCIO");
    const std::vector<std::string> recortes = RecortesDeDias(db, ini, fim, "TABELA_NOTA1.DIA", n);
    // With fewer than two day slices, or no way to open extra read connections, the single
    // statement is used instead.
    if (recortes.size() < 2 || !ConexaoLeitura::possivel(db)) return std::nullopt;
    auto conexoes = ConexaoLeitura::abrir(db, static_cast<int>(recortes.size()));
    // If fewer connections opened than there are slices, the parallel read is dropped rather than
    // sharing a connection between slices.
    if (conexoes.size() != recortes.size()) return std::nullopt;
    // Each run into a list of its own: only the link and the unit of each document are kept,
    // a document without a unit under a unit number that sorts where the engine puts it.
    const bool semUnidadePrimeiro = db.TipoBancoDados != TipoBanco::PostgreSQL;
    // The sentinel is the lowest or highest long long, so the merge's < comparison places
    // documents without a unit where the engine's ORDER BY does.
    const long long semUnidade =
        semUnidadePrimeiro ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    struct Documento {
        long long unidade;
        long link;
    };
    std::vector<std::vector<Documento>> lidos(recortes.size());
    std::atomic<bool> outraUnidade{false};
    try {
        emParalelo(static_cast<int>(recortes.size()), [&](int i) {
            const size_t k = static_cast<size_t>(i);
            conexoes[k]->percorrer(
                sql + recortes[k] + " " + ORDEM_LINKS,
                [&](const Leitor& l) {
                    const Valor& un = l[1];
                    // A unit that is not an integer, or that equals the sentinel, would break the
                    // merge order, so the whole parallel read is abandoned. The flag is atomic
                    // because any slice's callback may set it.
                    if (!un.nulo() && (!un.ehInteiro() || un.inteiro() == semUnidade)) outraUnidade = true;
                    lidos[k].push_back({un.nulo() ? semUnidade : un.inteiro(), static_cast<long>(l[0].inteiro())});
                });
        });
    } catch (const ErroBanco&) {
        return std::nullopt;
    }
    if (outraUnidade) return std::nullopt;
    // Each run is in the units' order already: merged, the earlier run first within a unit.
    size_t total = 0;
    for (const auto& l : lidos) total += l.size();
    std::vector<long> links;
    links.reserve(total);
    std::vector<size_t> pos(lidos.size(), 0);
    while (links.size() < total) {
        size_t menor = lidos.size();
        for (size_t k = 0; k < lidos.size(); ++k)
            if (pos[k] < lidos[k].size() &&
                (menor == lidos.size() || lidos[k][pos[k]].unidade < lidos[menor][pos[menor]].unidade))
                menor = k;
        links.push_back(lidos[menor][pos[menor]++].link);
    }
    return links;
}

}  // namespace

// Tries three sources in order: a read-ahead already done for this statement, the parallel day
// slices, and then the statement on the main connection. Returns nullopt when opening or reading
// fails; calado is passed only to CONSULTA_Abrir.
std::optional<std::vector<long>> Links_Notas_Fiscais(const std::string& unidade, LeituraAdiante linksLidos,
                                                     bool calado) {
    Camada_BaseDados& db = banco();
    std::vector<long> links;
    const std::string sqlLinks = Sql_Links_Notas_Fiscais(db, unidade);
    if (auto lidos = linksLidos.tomar(db, sqlLinks)) {
        links.reserve(static_cast<size_t>(lidos->RecordCount()));
        for (long i = 0; i < lidos->RecordCount(); ++i) links.push_back(static_cast<long>(lidos->linha(i)[0].inteiro()));
        return links;
    }
    if (auto emPartes = linksEmPartes(db, unidade)) return emPartes;
    auto leitor = db.CONSULTA_Abrir(sqlLinks, calado);
    if (!leitor) return std::nullopt;
    while (leitor->proximo()) links.push_back(static_cast<long>((*leitor)[0].inteiro()));
    if (leitor->falhou()) return std::nullopt;
    return links;
}

// Writes the unit's documents batch by batch. Each batch is announced to the loader, later batches
// are queued to be read ahead, and then each link is loaded and either written or reported as
// pending. A link the loader cannot load is skipped but still counted.
bool Fun_Notas_Fiscais(const std::string& unidade, const std::vector<long>& links, CarregadorNotas& carregador,
                       const std::function<const std::vector<long>&()>& seguinte) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        r.mensagem(Hora_Log() + " - Gravando Notas Fiscais...", false);
        ProdutosCSTSubstituidos().clear();
        r.progressoMaximo(static_cast<long>(links.size()));

        ClassNota nota;
        long feitos = 0;
        const size_t tamanho = carregador.Lote();
        // Slice [ini, ini + tamanho) clipped to the end. For example, 250 links with batches of
        // 100 give 0–99, 100–199 and 200–249.
        auto loteEm = [&](size_t ini) {
            return std::vector<long>(links.begin() + static_cast<long>(ini),
                                     links.begin() + static_cast<long>(std::min(links.size(), ini + tamanho)));
        };
        for (size_t ini = 0; ini < links.size(); ini += tamanho) {
            const std::vector<long> lote = loteEm(ini);
            if (!carregador.Antecipar(lote)) return false;
            // The next batches are read on other connections while this one's lines are built;
            // past this unit's last batch, the next unit's first.
            for (size_t k = 1; k <= Lotes_Lidos_Adiante(db); ++k) {
                if (ini + k * tamanho < links.size()) {
                    carregador.LerAdiante(loteEm(ini + k * tamanho));
                } else {
                    if (seguinte) carregador.LerAdiante(seguinte());
                    break;
                }
            }
            for (long link : lote) {
                if (carregador.Carregar(nota, link, unidade, "Item")) {
                    if (notaPendente(nota, unidade)) {
                        fNFE_Invalida(nota.Entrada ? "Entrada" : "Saída", nota.Tipo, std::to_string(nota.Numero),
                                      nota.Dia, nota.Valor, std::to_string(nota.StatusNFe), nota.ErroNFe, unidade);
                    } else if (!gravarNota(nota, unidade)) {
                        return false;
                    }
                }
                ++feitos;
                // Progress is shown and UI events are processed every ten documents.
                if (feitos % 10 == 0) {
                    r.progresso(feitos);
                    ui().processarEventos();
                }
                // The abort flag is checked after every document, not only at progress updates.
                if (r.abortado()) return false;
            }
        }
        r.progresso(feitos);
        r.mensagem("OK!", true);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, R_NOTAS);
        return false;
    }
}

namespace {

bool comNotas(const OpcoesGeracao& op) { return op.NfVenda || op.NfEntrada || op.NfCompra; }

// The first unit's documents and the loader that reads their first batch, started before
// block 0; `marca`, the database as it was then (MarcaAlteracoes).
struct InicioDoBloco {
    std::string marca;
    std::vector<long> links;
    std::unique_ptr<CarregadorNotas> carregador;
};

// Function-local static holding one pending start: Fun_Ler_Bloco_C_Adiante fills it, and
// Fun_Bloco_C takes it or drops it.
std::optional<InicioDoBloco>& inicioAdiante() {
    static std::optional<InicioDoBloco> i;
    return i;
}

}  // namespace

// Drops any earlier start, then keeps nothing unless documents are requested, units exist, the
// database gives a non-empty change mark and the first unit's list can be read.
void Fun_Ler_Bloco_C_Adiante() {
    Fun_Descartar_Bloco_C_Adiante();
    const ExecucaoSPED& r = execucao();
    if (!comNotas(r.opcoes) || r.tabelaUnidades.empty()) return;
    Camada_BaseDados& db = banco();
    InicioDoBloco inicio;
    inicio.marca = db.MarcaAlteracoes();
    if (inicio.marca.empty()) return;
    // Quietly: block C reads them again and reports what fails.
    auto links = Links_Notas_Fiscais(r.tabelaUnidades.front().Codigo, {}, true);
    if (!links) return;
    inicio.links = std::move(*links);
    inicio.carregador = std::make_unique<CarregadorNotas>(db, parametrosCargaDaExecucao());
    inicio.carregador->LerAdiante(inicio.links);
    // Stored only once the list is read and its loading has begun, so a partial start is never
    // kept.
    inicioAdiante() = std::move(inicio);
}

void Fun_Descartar_Bloco_C_Adiante() { inicioAdiante().reset(); }

bool Fun_Bloco_C() {
    ExecucaoSPED& r = execucao();
    EscritorEFD& w = r.escritor;
    try {
        // The accumulators and the replaced-CST list are reset before any line of the block is
        // written.
        Sub_Zera_Acumuladores();
        ProdutosCSTSubstituidos().clear();
        w.Iniciar_Bloco('C');
        r.mensagem(Hora_Log() + " Gerando Bloco C", true);
        const OpcoesGeracao& op = r.opcoes;
        bool ok = gravar("C001", {"0"}, "Module_Bloco_C.Fun_C001");
        const bool notas = comNotas(op), contas = op.NfEntrada || op.NfCompra;
        // One loader for every unit: the next unit's documents are listed on another
        // connection while this unit's are written, and its first batch is read ahead once
        // this unit's last one is asked for.
        // The first unit's list and first batch come from before block 0 when nothing was
        // written since.
        std::unique_ptr<CarregadorNotas> carregador;
        std::optional<std::vector<long>> linksDaUnidade;
        if (notas && ok && !r.tabelaUnidades.empty()) {
            std::optional<InicioDoBloco>& inicio = inicioAdiante();
            // The early start is used only when the change mark still equals the one taken before
            // block 0. It is always discarded afterwards, so it can never serve a second block.
            if (inicio && inicio->marca == banco().MarcaAlteracoes()) {
                linksDaUnidade = std::move(inicio->links);
                carregador = std::move(inicio->carregador);
            }
            Fun_Descartar_Bloco_C_Adiante();
            if (!carregador) {
                linksDaUnidade = Links_Notas_Fiscais(r.tabelaUnidades.front().Codigo);
                // A failed list makes ok false, so the loop breaks at the first unit and the block
                // returns false.
                ok = linksDaUnidade.has_value();
                carregador = std::make_unique<CarregadorNotas>(banco(), parametrosCargaDaExecucao());
            }
        }
        for (size_t i = 0; i < r.tabelaUnidades.size(); ++i) {
            const UnidadeNegocioRun& un = r.tabelaUnidades[i];
            if (!ok) break;
            const bool haProxima = notas && i + 1 < r.tabelaUnidades.size();
            LeituraAdiante linksDaProxima;
            // The next unit's statement starts reading now on another connection, while this unit
            // is written.
            if (haProxima)
                linksDaProxima = LeituraAdiante(banco(), Sql_Links_Notas_Fiscais(banco(), r.tabelaUnidades[i + 1].Codigo));
            // Taken once, by the unit's last batch or after the unit; empty when it could not
            // be read (reported), which ends the block after this unit.
            std::optional<std::optional<std::vector<long>>> linksDaSeguinte;
            const std::vector<long> nenhum;
            auto seguinte = [&]() -> const std::vector<long>& {
                if (!linksDaSeguinte)
                    linksDaSeguinte = Links_Notas_Fiscais(r.tabelaUnidades[i + 1].Codigo, std::move(linksDaProxima));
                return *linksDaSeguinte ? **linksDaSeguinte : nenhum;
            };
            // The unit's bills are read on another connection while its documents are written.
            LeituraAdiante contasLidas = contas ? Fun_Ler_Contas_De_Energia_Adiante(un.Codigo) : LeituraAdiante{};
            // And its coupons: the thread that reads the documents ahead leaves a core idle
            // while their lines are written.
            CuponsAdiante cuponsLidos = op.NfCupom ? Fun_Ler_Cupons_Adiante(un.Codigo) : CuponsAdiante{};
            // Its model 02 sums, in the background: they only take the cores left idle.
            LeiturasEmFundo modelo02 = op.NfVendaNaoECF ? Fun_Ler_Modelo02_Adiante(un.Codigo) : LeiturasEmFundo{};
            r.progresso(1);
            // C010 carries the unit's CNPJ and the fixed value "2".
            if (!gravar("C010", {un.CNPJ, "2"}, "Module_Bloco_C.Fun_RegC010")) { ok = false; break; }
            if (notas && !Fun_Notas_Fiscais(un.Codigo, *linksDaUnidade, *carregador,
                                            haProxima ? std::function<const std::vector<long>&()>(seguinte) : nullptr)) {
                ok = false;
                break;
            }
            // If Fun_Notas_Fiscais never asked for the next list (for example when the unit had no
            // links), it is taken here. A failed read sets ok false, but this unit's model 02
            // sums, coupons and bills are still written before the loop stops.
            if (haProxima) {
                seguinte();
                linksDaUnidade = std::move(*linksDaSeguinte);
                ok = linksDaUnidade.has_value();
            }
            // Each background read started above is handed over and consumed here in this order:
            // model 02 sums, then coupons, then energy bills.
            if (op.NfVendaNaoECF && !Fun_Notas_Nao_ECF(un.Codigo, std::move(modelo02))) { ok = false; break; }
            if (op.NfCupom && !Fun_Notas_Cupom(un.Codigo, std::move(cuponsLidos))) { ok = false; break; }
            if (contas && !Fun_Notas_Contas_De_Energia(un.Codigo, std::move(contasLidas))) { ok = false; break; }
        }
        if (!ok) {
            r.mensagem("", true);
            return false;
        }
        // The count is increased by one so that it includes the C990 line itself.
        return gravar("C990", {w.Contador_Bloco('C') + 1}, "Module_Bloco_C.Fun_RegC990");
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, R_BLOCO);
        // On an exception the writer is closed after the report.
        w.fechar();
        return false;
    }
}

// ---------------------------------------------------------------- product report

bool Fun_Verifica_PIS_COFINS_C175() {
    // Writes Produtos_com_Pendencias.txt listing active products with CST 05 and a zero PIS or
    // COFINS rate, plus how many CSTs were replaced during block C. ExcluirArquivoAguardando is
    // called on the path before any check. Returns false on a period before 2020, on no such
    // products, on a file error or on an exception.
    ArquivoTexto arq;
    try {
        const ExecucaoSPED& r = execucao();
        const std::string caminho = r.caminhoSaida(Pasta_Saida_SPED() + "Produtos_com_Pendencias.txt");
        ExcluirArquivoAguardando(caminho);
        Data inicio = Data::analisar(r.dataInicial).value_or(r.inicio);
        // A period beginning before 1 January 2020 produces no report.
        if (inicio < Data::de(2020, 1, 1)) return false;

        Camada_BaseDados& db = banco();
        auto rs = db.CONSULTA_Carregar(
            "SELECT Codigo FROM Tabela_Pro WHERE Situacao = " + db.Con_Boolean(true) +
            " AND ((Situacao_Tributaria_PIS = 5 AND Aliquota_PIS = 0) OR (Situacao_Tributaria_COFINS = 5 AND "
            "Aliquota_COFINS = 0)) ORDER BY Codigo");
        if (!rs || rs->vazio()) return false;
        std::vector<std::string> codigos;
        for (long i = 0; i < rs->RecordCount(); ++i) codigos.push_back(rs->linha(i)[0].texto());

        std::error_code ec;
        // A failure here is ignored through ec and shows up when the file fails to open.
        std::filesystem::create_directories(std::filesystem::path(caminho).parent_path(), ec);
        if (!arq.abrir(caminho, true)) {
            Sub_MsgErr_GravaLog(erro::ARQUIVO_NAO_ENCONTRADO, "Não foi possível abrir o arquivo " + caminho,
                                "mod_SPED.Fun_Verifica_PIS_COFINS_C175");
            if (r.provisorios) r.provisorios->falhar(caminho, "não foi possível abrir o arquivo");
            return false;
        }
        // Each write is combined with && ok, so every line is still attempted after a failure and
        // ok records any failed write. For example, products A, B and C give "Foram encontrados 3
        // produtos ..." followed by "A, B, C".
        bool ok = arq.linha(std::string(112, '+'));
        ok = arq.linha("++++++++++++++++++++++++++++++++++++++++++++++ PIS/COFINS PRODUTOS "
                       "+++++++++++++++++++++++++++++++++++++++++++++") && ok;
        ok = arq.linha(std::string(112, '+')) && ok;
        ok = arq.linha("Foram encontrados " + std::to_string(codigos.size()) +
                       " produtos com CST de PIS/COFINS [05] e sem alíquota cadastrada.") && ok;
        ok = arq.linha("O cadastro desses produtos precisa ser corrigido!") && ok;
        ok = arq.linha("Ou deve ser informada a alíquota, ou o CST precisa ser trocado para [06].") && ok;
        ok = arq.linha("") && ok;
        ok = arq.linha("Segue a lista de produtos para correção do cadastro: ") && ok;
        ok = arq.linha(Juntar(codigos, ", ")) && ok;
        const std::string& trocados = ProdutosCSTSubstituidos();
        if (!trocados.empty()) {
            long k = 0;
            // Only non-empty entries are counted, so "12,,15," counts 2.
            for (const std::string& c : Dividir(trocados, ','))
                if (!c.empty()) ++k;
            ok = arq.linha("") && ok;
            ok = arq.linha("Para a geração correta do arquivo foram substituídos os CSTs ([05] sem alíquota por "
                           "[06]) em (" + std::to_string(k) + ") registros .") && ok;
        }
        // The close result is included in ok, so an error that appears only at close still fails
        // the report.
        ok = arq.fechar() && ok;
        if (!ok) {
            Sub_MsgErr_GravaLog(61, "Não foi possível gravar no arquivo " + caminho,
                                "mod_SPED.Fun_Verifica_PIS_COFINS_C175");
            if (r.provisorios) r.provisorios->falhar(caminho, "falha na gravação (disco cheio?)");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // The file is closed before the exception is reported.
        arq.fechar();
        Sub_Reportar_Excecao(e, "mod_SPED.Fun_Verifica_PIS_COFINS_C175");
        return false;
    }
}

}  // namespace zelta
