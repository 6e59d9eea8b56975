#include "efd/blocks/bloco_m.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "base/formato.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "efd/geracao.h"

namespace zelta {

namespace {

const char* const ROTINA_BLOCO = "Module_Bloco_M.Fun_Bloco_M";

std::string v2(Currency v) { return Fmt_Decimal(v, 2); }
std::string v4(Currency v) { return Fmt_Decimal(v, 4); }

// The record builders: each line is built against the layout and counted in block M.
void gravar(EscritorEFD& arq, const char* reg, std::vector<ValorCampo> valores, const std::string& rotina) {
    arq.Gravar(reg, valores, rotina);
}
std::string rotinaReg(const char* reg) { return std::string("Module_Bloco_M.Fun_Reg") + reg; }

// The two taxes differ only in their lists, record names and fixed codes.
struct Imposto {
    bool pis;
    const char* regCredito;       // M100 / M500
    const char* regDetalhe;       // M105 / M505
    const char* regTotal;         // M200 / M600
    const char* regDetRecolher;   // M205 / M605
    const char* rotinaDetRecolher;
    const char* regContribuicao;  // M210 / M610
    const char* rotinaContribuicao;
    const char* regAjuste;        // M220 / M620
    const char* regReceita;       // M400 / M800
    const char* regReceitaDet;    // M410 / M810
    const char* aliquotaBasicaCumulativa;
    const char* codRecNaoCumulativo;
    const char* codRecCumulativo;
    const char* natRecMonofasico;  // NAT_REC of CST 04 without detail
};

const Imposto PIS{true, "M100", "M105", "M200", "M205", "mod_Bloco_M.Fun_RegM205", "M210",
                  "Module_Bloco_M.Fun_M210", "M220", "M400", "M410", "0,65", "691201", "810902", "004"};
const Imposto COFINS{false, "M500", "M505", "M600", "M605", "mod_Bloco_M.Fun_RegM605", "M610",
                     "Module_Bloco_M.Fun_RegM610", "M620", "M800", "M810", "3,00", "585601", "217201", "641"};

const Imposto& imposto(bool pis) { return pis ? PIS : COFINS; }

// value x num / den, rounded to cents (half away from zero); den > 0.
Currency proporcao(Currency valor, Currency num, Currency den) {
    const __int128 n = static_cast<__int128>(valor.bruto()) * num.bruto();
    const __int128 d = static_cast<__int128>(den.bruto()) * 100;
    const bool neg = n < 0;
    const __int128 a = neg ? -n : n;
    __int128 centavos = a / d;
    if ((a % d) * 2 >= d) ++centavos;
    const int64_t bruto = static_cast<int64_t>(centavos * 100);
    return Currency::deBruto(neg ? -bruto : bruto);
}

// The kinds of revenue of the credit types: taxed domestic (1xx), non-taxed domestic (2xx),
// export (3xx).
enum TipoReceita { TRIBUTADA = 0, NAO_TRIBUTADA = 1, EXPORTACAO = 2 };

// The share of one credit base that goes to each kind of revenue.
struct PartesBase {
    Currency cumulativa, naoCumulativa;
    Currency tipo[3];
    int primeiro = TRIBUTADA;   // the first kind the CST is linked to
    // A kind without a share gets no credit line of its own; a base wholly linked to the
    // cumulative revenue is still stated once, under its first kind, with a zero share.
    bool declara(int t) const { return !tipo[t].zero() || (naoCumulativa.zero() && t == primeiro); }
};

// Credits common to several kinds of revenue (CST 53 to 56, 63 to 66) are split among them by
// the period's gross revenue (0111), each share under the credit type of its kind. With both
// regimes in the period (COD_INC_TRIB 3) a credit is first cut to the share of the gross
// revenue that is non-cumulative, the rest of its base being linked to the cumulative revenue.
struct Rateio {
    bool entreRegimes = false;
    Currency receita[3], cumulativa;
    Currency naoCumulativa() const { return receita[0] + receita[1] + receita[2]; }
    Currency total() const { return naoCumulativa() + cumulativa; }
    // The non-cumulative share of a base, rounded to cents.
    Currency parteNc(Currency base) const {
        if (!entreRegimes || total() <= Currency{}) return base;
        return proporcao(base, naoCumulativa(), total());
    }
    // The kinds of revenue a credit CST is linked to; presumed credits (60 to 66) are linked
    // like the credits of the same second digit (50 to 56).
    static std::vector<int> tipos(int cst) {
        if (cst >= 60 && cst <= 66) cst -= 10;
        switch (cst) {
            case 51: return {NAO_TRIBUTADA};
            case 52: return {EXPORTACAO};
            case 53: return {TRIBUTADA, NAO_TRIBUTADA};
            case 54: return {TRIBUTADA, EXPORTACAO};
            case 55: return {NAO_TRIBUTADA, EXPORTACAO};
            case 56: return {TRIBUTADA, NAO_TRIBUTADA, EXPORTACAO};
            default: return {TRIBUTADA};
        }
    }
    PartesBase partes(int cst, Currency base) const {
        PartesBase p;
        p.naoCumulativa = parteNc(base);
        p.cumulativa = base - p.naoCumulativa;
        const std::vector<int> k = tipos(cst);
        p.primeiro = k.front();
        Currency soma;
        for (int t : k) soma += receita[t];
        if (soma <= Currency{}) {
            // None of its kinds had revenue: the share stays with the first.
            p.tipo[k.front()] = p.naoCumulativa;
            return p;
        }
        // The last kind with revenue takes what rounding leaves, so the shares add up.
        int ultimo = k.front();
        for (int t : k)
            if (receita[t] > Currency{}) ultimo = t;
        Currency resto = p.naoCumulativa;
        for (int t : k) {
            if (t == ultimo) continue;
            p.tipo[t] = proporcao(p.naoCumulativa, receita[t], soma);
            resto -= p.tipo[t];
        }
        p.tipo[ultimo] = resto;
        return p;
    }
};

bool codigoNc(const std::string& c) {
    return c == "01" || c == "02" || c == "03" || c == "04" || c == "32" || c == "71";
}

// The period's gross revenue by kind, from the PIS side of the accumulators (both sides take
// the same amounts). Exports come out of the revenue without contribution. Only a company
// under both regimes has cumulative revenue: under the non-cumulative regime alone every
// revenue that bears the contribution is taxed domestic revenue.
Rateio rateioDoPeriodo() {
    Rateio r;
    r.entreRegimes = execucao().codIncTrib == "3";
    const auto& a = acumuladores();
    for (const auto& t : a.contribuicaoPis) {
        if (!r.entreRegimes ||
            (codigoNc(t.codCont) && Fmt_Decimal(t.aliquota, 2) != PIS.aliquotaBasicaCumulativa))
            r.receita[TRIBUTADA] += t.receita;
        else
            r.cumulativa += t.receita;
    }
    for (const auto& t : a.receitaNaoTributada) r.receita[NAO_TRIBUTADA] += t.receitaPis;
    r.receita[EXPORTACAO] = a.receitaExportacao;
    r.receita[NAO_TRIBUTADA] -= a.receitaExportacao;
    return r;
}

// A credit common to several kinds of revenue.
bool cstComum(int cst) { return (cst >= 53 && cst <= 56) || (cst >= 63 && cst <= 66); }

// A common credit in the period: its base is apportioned by the gross revenue.
bool haCreditoComum() {
    const auto& a = acumuladores();
    for (const auto* lista : {&a.baseCreditoPis, &a.baseCreditoCofins})
        for (const auto& d : *lista)
            if (cstComum(d.cst) && d.base > Currency{}) return true;
    return false;
}

// Credit types apportioned between the kinds of revenue: each credit base detail gives its
// share of each kind to the type of that kind (same rate group: x01 basic, x02 other rates).
struct CreditoRateado {
    std::string codCred;
    Currency aliquota;
    Currency base;
};

std::string codigoDoTipo(const DetalheBaseCredito& d, int tipo) {
    // Presumed credits keep their own type (x06) and imports theirs (x08), in the group of the
    // kind of revenue.
    if (d.cst >= 60) return std::to_string(tipo + 1) + Fun_Codigo_Credito(d.cst, d.aliquota).substr(1);
    if (d.importacao) return std::to_string(tipo + 1) + "08";
    return std::to_string(tipo + 1) + Fun_Codigo_Credito(50, d.aliquota).substr(1);
}

std::vector<CreditoRateado> creditosRateados(const Imposto& imp, const Rateio& rateio) {
    std::vector<CreditoRateado> r;
    const auto& a = acumuladores();
    for (const auto& d : imp.pis ? a.baseCreditoPis : a.baseCreditoCofins) {
        if (d.base <= Currency{} || !Fun_CST_Credito(d.cst)) continue;
        const PartesBase p = rateio.partes(d.cst, d.base);
        for (int t : Rateio::tipos(d.cst)) {
            if (!p.declara(t)) continue;
            const std::string cod = codigoDoTipo(d, t);
            auto it = std::find_if(r.begin(), r.end(),
                                   [&](const CreditoRateado& c) { return c.codCred == cod && c.aliquota == d.aliquota; });
            if (it == r.end()) r.push_back({cod, d.aliquota, p.tipo[t]});
            else it->base += p.tipo[t];
        }
    }
    std::stable_sort(r.begin(), r.end(),
                     [](const CreditoRateado& x, const CreditoRateado& y) { return x.codCred < y.codCred; });
    return r;
}

// M105/M505 under an apportioned credit type: the details that give it a share.
void gravarDetalhesRateados(EscritorEFD& arq, const Imposto& imp, const Rateio& rateio, const CreditoRateado& c) {
    const auto& a = acumuladores();
    for (const auto& d : imp.pis ? a.baseCreditoPis : a.baseCreditoCofins) {
        if (d.base <= Currency{} || !Fun_CST_Credito(d.cst) || d.aliquota != c.aliquota) continue;
        const PartesBase p = rateio.partes(d.cst, d.base);
        for (int t : Rateio::tipos(d.cst)) {
            if (!p.declara(t) || codigoDoTipo(d, t) != c.codCred) continue;
            gravar(arq, imp.regDetalhe,
                   {d.natBcCred, Fmt_Zeros(d.cst, 2), v2(d.base), rateio.entreRegimes ? v2(p.cumulativa) : "",
                    v2(p.naoCumulativa),
                    v2(p.tipo[t]), "", "", d.natBcCred == "13" ? "TELECOMUNICAÇÕES" : ""},
                   rotinaReg(imp.regDetalhe));
        }
    }
}

bool mesmoTexto(Currency aliquota, const char* texto) { return Fmt_Decimal(aliquota, 2) == texto; }

bool codigoEm(const std::string& cod, std::initializer_list<const char*> lista) {
    for (const char* c : lista)
        if (cod == c) return true;
    return false;
}

bool soEntradas() {
    // Only entries chosen: no sales document was read, so there is no contribution to state.
    const auto& op = execucao().opcoes;
    return op.NfEntrada && !op.NfVenda && !op.NfCupom && !op.NfVendaNaoECF;
}

// One M210/M610 line as written: the contribution at its rate, the part of the period's
// reductions that falls on it, and the reduction entries (M220/M620) that make up that part.
struct LinhaContribuicao {
    const TotalContribuicao* total = nullptr;
    Currency apur, reducao;
    std::vector<AjusteContribuicao> ajustes;
    Currency periodo() const { return apur - reducao; }
};

struct Contribuicoes {
    std::vector<LinhaContribuicao> linhas;
    Currency nc, cum;   // VL_CONT_PER summed over the non-cumulative and the cumulative codes
};

// The lines of the period. The reductions (sales returns) fall on the lines in their order,
// each taking what its own contribution can bear, so no line and no total goes below zero and
// the M220 under a line add up to its VL_AJUS_REDUC.
Contribuicoes contribuicoesDoPeriodo(const Imposto& imp) {
    const auto& a = acumuladores();
    Contribuicoes r;
    if (soEntradas()) return r;
    for (const auto& t : imp.pis ? a.contribuicaoPis : a.contribuicaoCofins) {
        LinhaContribuicao l;
        l.total = &t;
        l.apur = t.porQuantidade ? Fun_Valor_Quantidade(t.quantidade, t.aliquotaQuant)
                                 : Fun_Valor_Aliquota(t.base, t.aliquota);
        // A revenue without tax of its own (CST 05 under substitution, base 0) is still stated.
        if (l.apur > Currency{} || t.receita > Currency{}) r.linhas.push_back(l);
    }
    size_t linha = 0;
    for (AjusteContribuicao aj : imp.pis ? a.ajustesPis : a.ajustesCofins) {
        Currency resta = aj.vlAj;
        while (resta > Currency{} && linha < r.linhas.size()) {
            LinhaContribuicao& l = r.linhas[linha];
            const Currency cabe = l.apur - l.reducao;
            const Currency parte = resta < cabe ? resta : cabe;
            if (parte > Currency{}) {
                AjusteContribuicao p = aj;
                p.vlAj = parte;
                l.ajustes.push_back(p);
                l.reducao += parte;
                resta -= parte;
            }
            if (l.reducao >= l.apur) ++linha;
        }
    }
    for (const auto& l : r.linhas) {
        const TotalContribuicao& t = *l.total;
        if (t.porQuantidade) {
            if (t.codCont == "03") r.nc += l.periodo();
            else r.cum += l.periodo();
            continue;
        }
        const bool basicaCum = mesmoTexto(t.aliquota, imp.aliquotaBasicaCumulativa);
        if (!basicaCum && codigoEm(t.codCont, {"01", "02", "03", "04", "32", "71"})) r.nc += l.periodo();
        if (basicaCum && codigoEm(t.codCont, {"51", "52", "53", "54", "31", "72"})) r.cum += l.periodo();
    }
    return r;
}

// M200/M600 field 02: the non-cumulative contribution of the period after the reductions; the
// credits of the period are discounted from it and never beyond it.
Currency contribuicaoNaoCumulativa(const Imposto& imp) {
    if (execucao().codIncTrib == "2") return {};
    return contribuicoesDoPeriodo(imp).nc;
}

void gravarAjustes(EscritorEFD& arq, const Imposto& imp, const std::vector<AjusteContribuicao>& ajustes) {
    for (const auto& aj : ajustes)
        gravar(arq, imp.regAjuste, {aj.indAj, Fmt_Geral(aj.vlAj), aj.codAj, aj.numDoc, aj.descrAj, aj.dtRef},
               rotinaReg(imp.regAjuste));
}

bool imprimirTotais(EscritorEFD& arq, const Imposto& imp, Currency totalCreditoDescontado) {
    const auto& ex = execucao();
    const bool cumulativo = ex.codIncTrib == "2";
    const Contribuicoes c = contribuicoesDoPeriodo(imp);

    Currency ncPer = c.nc, credDesc = totalCreditoDescontado, cumPer = c.cum;
    if (cumulativo) ncPer = credDesc = Currency{};
    const Currency ncDev = ncPer - credDesc > Currency{} ? ncPer - credDesc : Currency{};
    const Currency ncRec = ncDev, cumRec = cumPer;
    // The total is the sum of the two amounts as written, so it agrees with them.
    const Currency totRec = ncRec + cumRec;

    gravar(arq, imp.regTotal,
           {v2(ncPer), v2(credDesc), "0", v2(ncDev), v2(Currency{}), v2(Currency{}), v2(ncRec), Fmt_Geral(cumPer),
            "0", "0", v2(cumRec), v2(totRec)},
           rotinaReg(imp.regTotal));

    if (ncRec > Currency{} && !cumulativo)
        gravar(arq, imp.regDetRecolher, {"08", imp.codRecNaoCumulativo, v2(ncRec)}, imp.rotinaDetRecolher);
    if (cumRec > Currency{})
        gravar(arq, imp.regDetRecolher, {"12", imp.codRecCumulativo, Fmt_Geral(cumRec)}, imp.rotinaDetRecolher);

    const bool leiaute2019 = Fun_Leiaute_M210_2019(ex.inicio);
    for (const auto& l : c.linhas) {
        const TotalContribuicao& t = *l.total;
        std::vector<ValorCampo> campos{t.codCont, v2(t.receita), v2(t.base)};
        if (leiaute2019) {
            campos.emplace_back("0,00");
            campos.emplace_back("0,00");
            campos.emplace_back(v2(t.base));
        }
        // QUANT_BC and ALIQ_QUANT belong to the contribution by quantity only, which has no
        // percentage base or rate.
        const std::string aliq = t.porQuantidade ? std::string() : v4(t.aliquota);
        const std::string quant = t.porQuantidade ? Fmt_Decimal(t.quantidade, 3) : std::string();
        const std::string aliqQuant = t.porQuantidade ? v4(t.aliquotaQuant) : std::string();
        for (auto&& v : {aliq, quant, aliqQuant, v2(l.apur), v2(Currency{}),
                         v2(l.reducao), v2(Currency{}), v2(Currency{}), v2(l.periodo())})
            campos.emplace_back(v);
        gravar(arq, imp.regContribuicao, std::move(campos), imp.rotinaContribuicao);
        gravarAjustes(arq, imp, l.ajustes);
    }
    return true;
}

}  // namespace

Currency Fun_Valor_Aliquota(Currency base, Currency aliquota) {
    // base and rate in 1/10000: the product is in 1/10^8 of a percent, i.e. 1/10^10 of the
    // amount; cents are 10^8 of those units.
    const __int128 prod = static_cast<__int128>(base.bruto()) * aliquota.bruto();
    const __int128 unidade = 100000000;
    const bool neg = prod < 0;
    const __int128 absProd = neg ? -prod : prod;
    __int128 centavos = absProd / unidade;
    if ((absProd % unidade) * 2 >= unidade) ++centavos;
    const int64_t bruto = static_cast<int64_t>(centavos * 100);
    return Currency::deBruto(neg ? -bruto : bruto);
}

bool Fun_Leiaute_M210_2019(const Data& inicioPeriodo) {
    return inicioPeriodo.ano > 2018;
}

bool PegaAliquotas(Camada_BaseDados& db, Currency& aliquotaPis, Currency& aliquotaCofins) {
    try {
        if (!db.aberto()) return false;
        auto rs = db.CONSULTA_Carregar("SELECT Aliquota_PIS, Aliquota_Cofins FROM TABELA_CONFIG", true);
        if (!rs) return false;
        if (!rs->EOF_()) {
            aliquotaPis = (*rs)["Aliquota_PIS"].dinheiro();
            aliquotaCofins = (*rs)["Aliquota_Cofins"].dinheiro();
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_M.PegaAliquotas");
    }
    return false;
}

Currency Fun_Imprimir_Creditos(EscritorEFD& arq, bool pis) {
    const Imposto& imp = imposto(pis);
    // Each credit, in its order, discounts what it can of the contribution that remains, so the
    // credits used never exceed the contribution and a credit below it is used whole.
    Currency restante = contribuicaoNaoCumulativa(imp);
    Currency totalDescontado;
    const Rateio rateio = rateioDoPeriodo();
    // One M100/M500: false when it has nothing to state.
    auto gravarCredito = [&](const std::string& codCred, Currency vlBc, Currency aliquota) {
        const Currency vlCred = Fun_Valor_Aliquota(vlBc, aliquota);
        const Currency disp = vlCred;
        Currency desc = disp < restante ? disp : restante;
        if (desc < Currency{}) desc = Currency{};
        const Currency saldo = disp - desc;
        restante -= desc;
        const std::string ind = saldo.zero() ? "0" : "1";
        totalDescontado += desc;
        if (vlBc.zero() && aliquota.zero() && vlCred.zero() && disp.zero()) return false;
        gravar(arq, imp.regCredito,
               {codCred, "0", v2(vlBc), v4(aliquota), "", "", v2(vlCred), "0", "0", "0", v2(disp), ind, v2(desc),
                v2(saldo)},
               rotinaReg(imp.regCredito));
        return true;
    };
    // The credits are used in the order of their types: those of taxed domestic revenue (1xx)
    // first, then non-taxed (2xx), then exports (3xx); the same type keeps the order it came in.
    for (const CreditoRateado& c : creditosRateados(imp, rateio))
        if (gravarCredito(c.codCred, c.base, c.aliquota)) gravarDetalhesRateados(arq, imp, rateio, c);
    return totalDescontado;
}

bool Fun_Imprimir_M200_M210(EscritorEFD& arq, Currency totalCreditoDescontado) {
    return imprimirTotais(arq, PIS, totalCreditoDescontado);
}

bool Fun_Imprimir_M600_M610(EscritorEFD& arq, Currency totalCreditoDescontado) {
    return imprimirTotais(arq, COFINS, totalCreditoDescontado);
}

bool Fun_Imprimir_Ajustes(EscritorEFD& arq, bool pis) {
    const Imposto& imp = imposto(pis);
    for (const auto& aj : pis ? acumuladores().ajustesPis : acumuladores().ajustesCofins)
        gravar(arq, imp.regAjuste, {aj.indAj, Fmt_Geral(aj.vlAj), aj.codAj, aj.numDoc, aj.descrAj, aj.dtRef},
               rotinaReg(imp.regAjuste));
    return true;
}

bool Fun_Imprimir_Receitas_Nao_Tributadas(EscritorEFD& arq, bool pis) {
    const Imposto& imp = imposto(pis);
    const auto& a = acumuladores();
    const std::string& conta = execucao().contaVendas;
    for (const auto& t : a.receitaNaoTributada) {
        const int cst = pis ? t.cstPis : t.cstCofins;
        const Currency receita = pis ? t.receitaPis : t.receitaCofins;
        if (receita <= Currency{} || Fmt_Zeros(cst, 2) == "05") continue;
        gravar(arq, imp.regReceita, {Fmt_Zeros(cst, 2), v2(receita), conta, ""}, rotinaReg(imp.regReceita));
        if (a.receitaNaoTributadaDetalhe.empty()) {
            gravar(arq, imp.regReceitaDet, {cst == 4 ? imp.natRecMonofasico : "999", v2(receita), conta, ""},
                   rotinaReg(imp.regReceitaDet));
            continue;
        }
        // The detail is kept by the PIS CST; COFINS lines take the ones of the total's COFINS CST.
        for (const auto& d : a.receitaNaoTributadaDetalhe) {
            if (d.cstPis != cst) continue;
            gravar(arq, imp.regReceitaDet, {d.natRec, v2(pis ? d.receitaPis : d.receitaCofins), conta, ""},
                   rotinaReg(imp.regReceitaDet));
        }
    }
    return true;
}

bool Fun_Bloco_M(EscritorEFD& arq) {
    try {
        auto& ex = execucao();
        ex.mensagem(Hora_Log() + " Gerando Bloco M...", false);
        arq.Iniciar_Bloco('M');
        Currency aliquotaPis, aliquotaCofins;
        PegaAliquotas(banco(), aliquotaPis, aliquotaCofins);

        arq.Gravar_Abertura('M', true, "Module_Bloco_M.Fun_RegM001");

        const auto& a = acumuladores();
        Currency basePis, valorCofins;
        for (const auto& t : a.creditoPis) basePis += t.base;
        for (const auto& t : a.creditoCofins) valorCofins += t.valor;

        const bool entradas = ex.opcoes.NfEntrada || ex.opcoes.NfCompra;
        const bool cumulativo = ex.codIncTrib == "2";
        const bool comCreditos = entradas && !cumulativo && (basePis > Currency{} || valorCofins > Currency{});

        // The month's gross revenue by kind (0111) whenever credits are apportioned by it; the
        // run puts it after the 0110, which then declares the apportionment.
        const Rateio rateio = rateioDoPeriodo();
        ex.linha0111.clear();
        if (rateio.entreRegimes || (comCreditos && haCreditoComum()))
            ex.linha0111 = "|0111|" + v2(rateio.receita[TRIBUTADA]) + "|" + v2(rateio.receita[NAO_TRIBUTADA]) +
                           "|" + v2(rateio.receita[EXPORTACAO]) + "|" + v2(rateio.cumulativa) + "|" +
                           v2(rateio.total()) + "|";

        Currency descontadoPis;
        if (entradas && !cumulativo && basePis > Currency{}) descontadoPis = Fun_Imprimir_Creditos(arq, true);
        if (!Fun_Imprimir_M200_M210(arq, descontadoPis)) return false;
        Fun_Imprimir_Receitas_Nao_Tributadas(arq, true);

        Currency descontadoCofins;
        if (entradas && !cumulativo && valorCofins > Currency{}) descontadoCofins = Fun_Imprimir_Creditos(arq, false);
        if (!Fun_Imprimir_M600_M610(arq, descontadoCofins)) return false;
        Fun_Imprimir_Receitas_Nao_Tributadas(arq, false);

        arq.Gravar_Encerramento('M', "Module_Bloco_M.Fun_RegM990");
        ex.mensagem("OK!", true);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, ROTINA_BLOCO);
        return false;
    }
}

}  // namespace zelta
