// The validator's block M: each document line's tax against its base and rate, the document
// totals against M210/M610 (contribution), M105/M505 (credits) and M400/M800 (revenue without
// contribution), and the sums inside M100/M500, M200/M600, M210/M610 and M400/M800.
#include <cstdlib>
#include <tuple>

#include "efd/validacao_efd_interno.h"

namespace zelta::validacao {

namespace {

std::string V(Valor v) { return Formatar_Decimal(v, 2); }
std::string A(Valor v) { return Formatar_Decimal(v, 4); }

int lerCst(std::string_view s) {
    if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return -1;
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// Outgoing CSTs that carry the contribution (05 only with a rate) and those whose revenue goes
// to M400/M800; entering CSTs that give credit.
bool cstTributado(int cst, bool comAliquota) { return cst == 1 || cst == 2 || cst == 3 || (cst == 5 && comAliquota); }
bool cstSemContribuicao(int cst, bool comAliquota) {
    return cst == 4 || cst == 6 || cst == 7 || cst == 8 || cst == 9 || (cst == 5 && !comAliquota);
}
bool cstCredito(int cst) { return (cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 66); }
// Credit CSTs split between kinds of revenue: M105 holds only the share of its M100's type.
bool cstRateado(int cst) { return (cst >= 53 && cst <= 56) || (cst >= 63 && cst <= 66); }

const char* nomeImposto(char imp) { return imp == 'P' ? "PIS" : "COFINS"; }

// M210 contribution codes of the non-cumulative and of the cumulative regime (M200 fields 02, 09).
bool codContNaoCumulativo(std::string_view c) {
    return c == "01" || c == "02" || c == "03" || c == "04" || c == "32" || c == "71";
}
bool codContCumulativo(std::string_view c) {
    return c == "31" || c == "51" || c == "52" || c == "53" || c == "54" || c == "72";
}

bool ler(std::string_view s, Valor& v) { return Ler_Numero(s, 2, v); }

}  // namespace

void Validador::apuracao(const Linha& l) {
    const Descritor& d = *l.d;
    if (d.linhaFiscal) linhaDocumento(l);
    if (l.reg[0] == 'M') blocoM(l);
}

// ---------------------------------------------------------------- document lines

void Validador::linhaDocumento(const Linha& l) {
    const Descritor& d = *l.d;
    if (d.pis.existe()) imposto(l, 'P', d.pis);
    if (d.cofins.existe()) imposto(l, 'C', d.cofins);
}

void Validador::imposto(const Linha& l, char imp, const ColunasImposto& c) {
    const Descritor& d = *l.d;
    const int cst = lerCst(l.at(c.cst));
    if (cst < 0) return;   // the field check reported it
    Valor base = 0, aliq = 0, item = 0, desc = 0;
    const bool temBase = ler(l.at(c.base), base);
    const bool temAliq = Ler_Numero(l.at(c.aliq), 4, aliq);
    const bool porQuantidade = !temAliq && !l.at(c.aliqQuant).empty();
    ler(l.at(d.vlItem), item);
    ler(l.at(d.vlDesc), desc);

    conferirValor(l, c, imp == 'P' ? "VL_BC_PIS" : "VL_BC_COFINS", d.consolidada);

    auto somar = [&](Soma& s, Valor b) {
        Somar(s.base, b);
        Somar(s.item, item);
        Somar(s.itemLiquido, item - desc);
        if (!s.linhas++) {
            s.linha = l.numero;
            s.reg = std::string(l.reg);
        }
    };
    const bool comAliquota = (temAliq && aliq != 0) || porQuantidade;
    // Revenue without contribution (zero rate, exempt, suspended...) carries no tax.
    Valor valor = 0;
    if (cst != 5 && cstSemContribuicao(cst, false) && ler(l.at(c.valor), valor) && valor != 0)
        erro(l.numero, l.reg, d.nomes[static_cast<size_t>(c.cst)] + " " + std::string(l.at(c.cst)) + " sem contribuição, mas " +
                                  d.nomes[static_cast<size_t>(c.valor)] + " " + V(valor));
    if (cstTributado(cst, comAliquota)) {
        Valor quant = 0, aliqQuant = 0;
        if (temAliq) somar(docTributado_[{imp, aliq}], temBase ? base : 0);
        else if (porQuantidade && Ler_Numero(l.at(c.quant), 3, quant) && Ler_Numero(l.at(c.aliqQuant), 4, aliqQuant))
            somar(docPorUnidade_[{imp, aliqQuant}], quant);
    } else if (cstSemContribuicao(cst, comAliquota)) {
        somar(docNaoTributado_[{imp, cst}], 0);
    } else if (cstCredito(cst) && temAliq) {
        somar(docCredito_[{imp, cst, aliq}], temBase ? base : 0);
        if (d.natBcCred >= 0 && !l.at(d.natBcCred).empty())
            somar(docNatureza_[{imp, std::string(l.at(d.natBcCred)), cst, aliq}], temBase ? base : 0);
    }
}

// A line's tax is its base × rate / 100 (or quantity × rate per unit), rounded to cents.
// Lines that total several documents must match exactly; a single item may be a cent off
// where its issuer rounded differently (a warning).
void Validador::conferirValor(const Linha& l, const ColunasImposto& c, const char* nomeBase, bool exato) {
    Valor valor = 0, base = 0, aliq = 0, quant = 0;
    if (!ler(l.at(c.valor), valor)) return;
    const std::string nomeValor = l.d->nomes[static_cast<size_t>(c.valor)];
    Valor esperado;
    std::string como;
    if (Ler_Numero(l.at(c.aliq), 4, aliq)) {
        if (!ler(l.at(c.base), base)) return;
        esperado = Imposto_Por_Aliquota(base, aliq);
        como = std::string(nomeBase) + " " + V(base) + " × " + A(aliq) + "%";
    } else if (Ler_Numero(l.at(c.quant), 3, quant) && Ler_Numero(l.at(c.aliqQuant), 4, aliq)) {
        esperado = Imposto_Por_Quantidade(quant, aliq);
        como = "quantidade " + Formatar_Decimal(quant, 3) + " × " + A(aliq);
    } else {
        return;
    }
    if (valor == esperado) return;
    const std::string texto = nomeValor + " " + V(valor) + " diferente de " + como + " = " + V(esperado);
    if (exato || std::llabs(valor - esperado) > 1) erro(l.numero, l.reg, texto);
    else aviso(l.numero, l.reg, texto);
}

// ---------------------------------------------------------------- block M

void Validador::blocoM(const Linha& l) {
    const std::string_view reg = l.reg;
    temBlocoM_ = true;
    // A record that is not the child being totalled closes the open parent.
    if (reg != "M105" && reg != "M505") fecharM100();
    if (reg != "M220" && reg != "M620") fecharM210();
    if (reg != "M410" && reg != "M810") fecharM400();

    const bool pis = reg[1] < '5';   // M1xx-M4xx PIS, M5xx-M8xx COFINS
    const char imp = pis ? 'P' : 'C';
    Valor v = 0;

    if (reg == "M100" || reg == "M500") {
        m100_ = CreditoM100{};
        m100_.linha = l.numero;
        m100_.imposto = imp;
        m100_.aliqOk = Ler_Numero(l.campo(pis ? "ALIQ_PIS" : "ALIQ_COFINS"), 4, m100_.aliq);
        m100_.vlBcOk = ler(l.campo(pis ? "VL_BC_PIS" : "VL_BC_COFINS"), m100_.vlBc);
        Valor cred = 0, acres = 0, reduc = 0, dif = 0, disp = 0, descontado = 0, saldo = 0;
        const bool ok = ler(l.campo("VL_CRED"), cred) && ler(l.campo("VL_AJUS_ACRES"), acres) &&
                        ler(l.campo("VL_AJUS_REDUC"), reduc) && ler(l.campo("VL_CRED_DISP"), disp) &&
                        ler(l.campo("VL_CRED_DESC"), descontado);
        ler(l.campo("VL_CRED_DIF"), dif);
        const bool temSaldo = ler(l.campo("SLD_CRED"), saldo);
        if (m100_.aliqOk && m100_.vlBcOk && ok) {
            const Valor esperado = Imposto_Por_Aliquota(m100_.vlBc, m100_.aliq);
            if (cred != esperado)
                erro(l.numero, reg, "VL_CRED " + V(cred) + " diferente de VL_BC " + V(m100_.vlBc) + " × " +
                                        A(m100_.aliq) + "% = " + V(esperado));
        }
        if (!ok) return;
        Somar(creditoDescontado_[imp], descontado);
        const Valor dispEsperado = cred + acres - reduc - dif;
        if (disp != dispEsperado)
            erro(l.numero, reg, "VL_CRED_DISP " + V(disp) + " diferente de VL_CRED + VL_AJUS_ACRES - VL_AJUS_REDUC - "
                                "VL_CRED_DIF = " + V(dispEsperado));
        if (descontado > disp)
            erro(l.numero, reg, "VL_CRED_DESC " + V(descontado) + " maior que VL_CRED_DISP " + V(disp));
        if (temSaldo && saldo != disp - descontado)
            erro(l.numero, reg, "SLD_CRED " + V(saldo) + " diferente de VL_CRED_DISP - VL_CRED_DESC = " +
                                    V(disp - descontado));
        const std::string_view ind = l.campo("IND_DESC_CRED");
        if (ind == "0" && descontado != disp)
            aviso(l.numero, reg, "IND_DESC_CRED 0 (crédito descontado por inteiro), mas VL_CRED_DESC " + V(descontado) +
                                     " diferente de VL_CRED_DISP " + V(disp));
        else if (ind == "1" && descontado == disp && disp != 0)
            aviso(l.numero, reg, "IND_DESC_CRED 1 (desconto parcial), mas VL_CRED_DESC igual a VL_CRED_DISP " + V(disp));
        if (m100_.aliqOk && !l.campo(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS").empty())
            aviso(l.numero, reg, std::string(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS") +
                                     " preenchido num crédito apurado por alíquota percentual");
        return;
    }
    if (reg == "M105" || reg == "M505") {
        const int cst = lerCst(l.campo(pis ? "CST_PIS" : "CST_COFINS"));
        if (!ler(l.campo(pis ? "VL_BC_PIS" : "VL_BC_COFINS"), v)) v = 0;
        if (!l.campo(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS").empty() && m100_.aliqOk)
            aviso(l.numero, reg, std::string(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS") +
                                     " preenchido num crédito apurado por alíquota percentual");
        {
            Valor cum = 0;
            if (ler(l.campo(pis ? "VL_BC_PIS_CUM" : "VL_BC_COFINS_CUM"), cum) && cum != 0) rateioEntreRegimes_ = true;
        }
        if (!m100_.linha || m100_.imposto != imp) return;
        Somar(m100_.somaFilhos, v);
        ++m100_.filhos;
        if (cst < 0 || !m100_.aliqOk) return;
        Soma& s = m105_[{imp, cst, m100_.aliq}];
        Somar(s.base, v);
        if (!s.linhas++) s.linha = l.numero;
        Soma& n = m105Natureza_[{imp, std::string(l.campo("NAT_BC_CRED")), cst, m100_.aliq}];
        Somar(n.base, v);
        if (!n.linhas++) n.linha = l.numero;
        return;
    }
    if (reg == "M200" || reg == "M600") {
        QuadroM200& q = m200_[imp];
        q.linha = l.numero;
        q.ok = true;
        q.campos.assign(12, 0);
        for (size_t i = 0; i < 12 && i < l.v.size(); ++i)
            if (!ler(l.v[i], q.campos[i])) q.ok = false;
        return;
    }
    if (reg == "M205" || reg == "M605") {
        if (!ler(l.campo("VL_DEBITO"), v)) return;
        auto& d = m200_[imp].debitos[std::string(l.campo("NUM_CAMPO"))];
        Somar(d.first, v);
        if (!d.second) d.second = l.numero;
        return;
    }
    if (reg == "M210" || reg == "M610") {
        Valor recBrt = 0, bc = 0, apur = 0, acres = 0, reduc = 0, difer = 0, diferAnt = 0, per = 0;
        const std::string codCont(l.campo("COD_CONT"));
        const bool ok = ler(l.campo("VL_REC_BRT"), recBrt) && ler(l.campo("VL_BC_CONT"), bc) &&
                        ler(l.campo("VL_CONT_APUR"), apur) && ler(l.campo("VL_AJUS_ACRES"), acres) &&
                        ler(l.campo("VL_AJUS_REDUC"), reduc) && ler(l.campo("VL_CONT_DIFER"), difer) &&
                        ler(l.campo("VL_CONT_DIFER_ANT"), diferAnt) && ler(l.campo("VL_CONT_PER"), per);
        if (!ok) return;
        m210Aberto_ = AjusteM210{l.numero, imp, acres, reduc, 0, 0, 0};
        contribuicoes_[imp].push_back({codCont, per});

        // From 2019 the base may be adjusted before the rate applies.
        Valor bcAjus = bc;
        if (l.d->pos("VL_BC_CONT_AJUS") >= 0) {
            Valor ajAcres = 0, ajReduc = 0;
            if (ler(l.campo(pis ? "VL_AJUS_ACRES_BC_PIS" : "VL_AJUS_ACRES_BC_COFINS"), ajAcres) &&
                ler(l.campo(pis ? "VL_AJUS_REDUC_BC_PIS" : "VL_AJUS_REDUC_BC_COFINS"), ajReduc) &&
                ler(l.campo("VL_BC_CONT_AJUS"), bcAjus) && bcAjus != bc + ajAcres - ajReduc)
                erro(l.numero, reg, "VL_BC_CONT_AJUS " + V(bcAjus) + " diferente de VL_BC_CONT + ajustes da base = " +
                                        V(bc + ajAcres - ajReduc));
        }
        Valor aliq = 0, quant = 0;
        const bool temAliq = Ler_Numero(l.campo(pis ? "ALIQ_PIS" : "ALIQ_COFINS"), 4, aliq);
        if (temAliq) {
            const Valor esperado = Imposto_Por_Aliquota(bcAjus, aliq);
            if (apur != esperado)
                erro(l.numero, reg, "VL_CONT_APUR " + V(apur) + " diferente da base " + V(bcAjus) + " × " + A(aliq) +
                                        "% = " + V(esperado));
            if (!l.campo(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS").empty())
                aviso(l.numero, reg, std::string(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS") +
                                         " preenchido numa contribuição apurada por alíquota percentual");
            Soma& s = m210_[{imp, aliq}];
            Somar(s.base, bc);
            Somar(s.item, recBrt);
            if (!s.linhas++) s.linha = l.numero;
        } else if (Ler_Numero(l.campo(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"), 3, quant) &&
                   Ler_Numero(l.campo(pis ? "ALIQ_PIS_QUANT" : "ALIQ_COFINS_QUANT"), 4, aliq)) {
            const Valor esperado = Imposto_Por_Quantidade(quant, aliq);
            if (apur != esperado)
                erro(l.numero, reg, "VL_CONT_APUR " + V(apur) + " diferente da quantidade " + Formatar_Decimal(quant, 3) +
                                        " × " + A(aliq) + " = " + V(esperado));
            Soma& s = m210PorUnidade_[{imp, aliq}];
            Somar(s.base, quant);
            Somar(s.item, recBrt);
            if (!s.linhas++) s.linha = l.numero;
        }
        const Valor perEsperado = apur + acres - reduc - difer + diferAnt;
        if (per != perEsperado)
            erro(l.numero, reg, "VL_CONT_PER " + V(per) + " diferente de VL_CONT_APUR + VL_AJUS_ACRES - VL_AJUS_REDUC - "
                                "VL_CONT_DIFER + VL_CONT_DIFER_ANT = " + V(perEsperado));
        return;
    }
    if (reg == "M220" || reg == "M620") {
        if (!m210Aberto_.linha || m210Aberto_.imposto != imp || !ler(l.campo("VL_AJ"), v)) return;
        ++m210Aberto_.filhos;
        if (l.campo("IND_AJ") == "0") Somar(m210Aberto_.somaReduc, v);
        else if (l.campo("IND_AJ") == "1") Somar(m210Aberto_.somaAcres, v);
        return;
    }
    if (reg == "M400" || reg == "M800") {
        const int cst = lerCst(l.campo(pis ? "CST_PIS" : "CST_COFINS"));
        if (!ler(l.campo("VL_TOT_REC"), v)) return;
        m400Aberto_ = ReceitaM400{l.numero, imp, v, 0, 0};
        if (cst < 0) return;
        Soma& s = m400_[{imp, cst}];
        Somar(s.item, v);
        if (!s.linhas++) s.linha = l.numero;
        return;
    }
    if (reg == "M410" || reg == "M810") {
        if (!m400Aberto_.linha || !ler(l.campo("VL_REC"), v)) return;
        Somar(m400Aberto_.somaFilhos, v);
        ++m400Aberto_.filhos;
        return;
    }
}

void Validador::fecharM100() {
    if (!m100_.linha) return;
    const char* reg = m100_.imposto == 'P' ? "M100" : "M500";
    if (m100_.filhos && m100_.vlBcOk && m100_.somaFilhos != m100_.vlBc)
        erro(m100_.linha, reg, std::string(m100_.imposto == 'P' ? "VL_BC_PIS " : "VL_BC_COFINS ") + V(m100_.vlBc) +
                                   " diferente da soma dos " + (m100_.imposto == 'P' ? "M105 " : "M505 ") +
                                   V(m100_.somaFilhos));
    m100_ = CreditoM100{};
}

void Validador::fecharM210() {
    if (!m210Aberto_.linha) return;
    const AjusteM210& a = m210Aberto_;
    const char* reg = a.imposto == 'P' ? "M210" : "M610";
    const char* filho = a.imposto == 'P' ? "M220" : "M620";
    if (a.filhos) {
        if (a.somaAcres != a.acres)
            erro(a.linha, reg, "VL_AJUS_ACRES " + V(a.acres) + " diferente da soma dos " + filho + " de acréscimo " +
                                   V(a.somaAcres));
        if (a.somaReduc != a.reduc)
            erro(a.linha, reg, "VL_AJUS_REDUC " + V(a.reduc) + " diferente da soma dos " + filho + " de redução " +
                                   V(a.somaReduc));
    } else if (a.acres != 0 || a.reduc != 0) {
        aviso(a.linha, reg, std::string("ajustes da contribuição sem registro ") + filho + " que os detalhe");
    }
    m210Aberto_ = AjusteM210{};
}

void Validador::fecharM400() {
    if (!m400Aberto_.linha) return;
    const ReceitaM400& r = m400Aberto_;
    if (r.filhos && r.somaFilhos != r.total)
        erro(r.linha, r.imposto == 'P' ? "M400" : "M800",
             "VL_TOT_REC " + V(r.total) + " diferente da soma dos " + (r.imposto == 'P' ? "M410 " : "M810 ") +
                 V(r.somaFilhos));
    m400Aberto_ = ReceitaM400{};
}

void Validador::apuracaoFim() {
    fecharM100();
    fecharM210();
    fecharM400();

    // The internal sums of M200 / M600.
    for (const auto& [imp, q] : m200_) {
        if (!q.ok) continue;
        const char* reg = imp == 'P' ? "M200" : "M600";
        const auto& c = q.campos;   // c[0] = field 02 ... c[11] = field 13
        Valor nc = 0, cum = 0;
        bool codigosConhecidos = true;
        for (const auto& m : contribuicoes_[imp]) {
            if (codContNaoCumulativo(m.codCont)) Somar(nc, m.contPer);
            else if (codContCumulativo(m.codCont)) Somar(cum, m.contPer);
            else codigosConhecidos = false;
        }
        if (codigosConhecidos) {
            if (c[0] != nc)
                erro(q.linha, reg, "VL_TOT_CONT_NC_PER " + V(c[0]) + " diferente da soma de VL_CONT_PER não cumulativa dos " +
                                       (imp == 'P' ? "M210 " : "M610 ") + V(nc));
            if (c[7] != cum)
                erro(q.linha, reg, "VL_TOT_CONT_CUM_PER " + V(c[7]) + " diferente da soma de VL_CONT_PER cumulativa dos " +
                                       (imp == 'P' ? "M210 " : "M610 ") + V(cum));
        }
        const Valor descontado = creditoDescontado_[imp];
        if (c[1] != descontado)
            erro(q.linha, reg, "VL_TOT_CRED_DESC " + V(c[1]) + " diferente da soma de VL_CRED_DESC dos " +
                                   (imp == 'P' ? "M100 " : "M500 ") + V(descontado));
        // Field 05 can never be negative: credits beyond the contribution are carried, not used.
        const Valor devida = c[0] - c[1] - c[2];
        if (c[1] > c[0])
            erro(q.linha, reg, "VL_TOT_CRED_DESC " + V(c[1]) + " maior que VL_TOT_CONT_NC_PER " + V(c[0]));
        else if (devida < 0)
            erro(q.linha, reg, "VL_TOT_CONT_NC_DEV seria negativo: VL_TOT_CONT_NC_PER - VL_TOT_CRED_DESC - "
                               "VL_TOT_CRED_DESC_ANT = " + V(devida));
        else if (c[3] != devida)
            erro(q.linha, reg, "VL_TOT_CONT_NC_DEV " + V(c[3]) + " diferente de VL_TOT_CONT_NC_PER - VL_TOT_CRED_DESC - "
                               "VL_TOT_CRED_DESC_ANT = " + V(devida));
        if (c[6] != c[3] - c[4] - c[5])
            erro(q.linha, reg, "VL_CONT_NC_REC " + V(c[6]) + " diferente de VL_TOT_CONT_NC_DEV - VL_RET_NC - "
                               "VL_OUT_DED_NC = " + V(c[3] - c[4] - c[5]));
        if (c[10] != c[7] - c[8] - c[9])
            erro(q.linha, reg, "VL_CONT_CUM_REC " + V(c[10]) + " diferente de VL_TOT_CONT_CUM_PER - VL_RET_CUM - "
                               "VL_OUT_DED_CUM = " + V(c[7] - c[8] - c[9]));
        // The contribution to pay is detailed by revenue code in M205 / M605.
        const char* filho = imp == 'P' ? "M205" : "M605";
        for (const auto& [campo, nome, valor] : {std::tuple<const char*, const char*, Valor>{"08", "VL_CONT_NC_REC", c[6]},
                                                 {"12", "VL_CONT_CUM_REC", c[10]}}) {
            auto it = q.debitos.find(campo);
            if (it != q.debitos.end() && it->second.first != valor)
                erro(it->second.second, filho, std::string("VL_DEBITO do campo ") + campo + " soma " + V(it->second.first) +
                                                   ", diferente de " + nome + " " + V(valor) + " do " + reg);
            else if (it == q.debitos.end() && valor != 0)
                aviso(q.linha, reg, std::string(nome) + " " + V(valor) + " sem " + filho + " que o detalhe");
        }
        if (c[11] != c[6] + c[10])
            erro(q.linha, reg, "VL_TOT_CONT_REC " + V(c[11]) + " diferente de VL_CONT_NC_REC + VL_CONT_CUM_REC = " +
                                   V(c[6] + c[10]));
    }

    if (!temBlocoM_) return;
    // Block M against the documents. With records whose amounts are not followed here the
    // totals cannot close: the differences are then only warnings.
    const bool completo = !registrosDeApuracaoFora_;
    auto divergencia = [&](size_t linha, std::string_view reg, std::string texto) {
        if (completo) erro(linha, reg, std::move(texto));
        else aviso(linha, reg, texto + " (o arquivo tem registros " + exemploFora_ + " que esta validação não soma)");
    };

    // Contribution: bases per rate of the taxed exits against M210 / M610.
    for (const auto& [k, doc] : docTributado_) {
        const auto [imp, aliq] = k;
        const char* reg = imp == 'P' ? "M210" : "M610";
        auto it = m210_.find(k);
        if (it == m210_.end()) {
            divergencia(doc.linha, doc.reg, std::string("base de ") + nomeImposto(imp) + " " + V(doc.base) +
                                           " à alíquota " + A(aliq) + "% nos documentos, sem " + reg);
            continue;
        }
        const Soma& m = it->second;
        if (m.base != doc.base)
            divergencia(m.linha, reg, "VL_BC_CONT " + V(m.base) + " à alíquota " + A(aliq) +
                                          "% diferente da soma das bases dos documentos " + V(doc.base));
        if (m.item != doc.item && m.item != doc.itemLiquido)
            aviso(m.linha, reg, "VL_REC_BRT " + V(m.item) + " à alíquota " + A(aliq) +
                                    "% diferente da receita dos documentos " + V(doc.item));
    }
    for (const auto& [k, m] : m210_)
        if (!docTributado_.count(k))
            divergencia(m.linha, std::get<0>(k) == 'P' ? "M210" : "M610",
                        "VL_BC_CONT " + V(m.base) + " à alíquota " + A(std::get<1>(k)) +
                            "% sem documento tributado a essa alíquota");

    // Contribution by quantity: quantities per amount per unit against M210 / M610.
    for (const auto& [k, doc] : docPorUnidade_) {
        const auto [imp, aliq] = k;
        const char* reg = imp == 'P' ? "M210" : "M610";
        auto it = m210PorUnidade_.find(k);
        if (it == m210PorUnidade_.end()) {
            divergencia(doc.linha, doc.reg, std::string("quantidade de ") + nomeImposto(imp) + " " +
                                           Formatar_Decimal(doc.base, 3) + " a " + A(aliq) +
                                           " por unidade nos documentos, sem " + reg);
            continue;
        }
        const Soma& m = it->second;
        if (m.base != doc.base)
            divergencia(m.linha, reg, "QUANT_BC " + Formatar_Decimal(m.base, 3) + " a " + A(aliq) +
                                          " por unidade diferente da soma das quantidades dos documentos " +
                                          Formatar_Decimal(doc.base, 3));
        if (m.item != doc.item && m.item != doc.itemLiquido)
            aviso(m.linha, reg, "VL_REC_BRT " + V(m.item) + " a " + A(aliq) +
                                    " por unidade diferente da receita dos documentos " + V(doc.item));
    }
    for (const auto& [k, m] : m210PorUnidade_)
        if (!docPorUnidade_.count(k))
            divergencia(m.linha, std::get<0>(k) == 'P' ? "M210" : "M610",
                        "QUANT_BC " + Formatar_Decimal(m.base, 3) + " a " + A(std::get<1>(k)) +
                            " por unidade sem documento tributado por quantidade");

    // Revenue without contribution per CST against M400 / M800.
    for (const auto& [k, doc] : docNaoTributado_) {
        const auto [imp, cst] = k;
        const char* reg = imp == 'P' ? "M400" : "M800";
        const std::string nomeCst = std::string(imp == 'P' ? "CST_PIS " : "CST_COFINS ") + (cst < 10 ? "0" : "") +
                                    std::to_string(cst);
        auto it = m400_.find(k);
        if (it == m400_.end()) {
            divergencia(doc.linha, doc.reg, "receita " + V(doc.item) + " com " + nomeCst + " nos documentos, sem " + reg);
            continue;
        }
        if (it->second.item != doc.item && it->second.item != doc.itemLiquido)
            aviso(it->second.linha, reg, "VL_TOT_REC " + V(it->second.item) + " do " + nomeCst +
                                             " diferente da receita dos documentos " + V(doc.item));
    }
    for (const auto& [k, m] : m400_)
        if (!docNaoTributado_.count(k))
            divergencia(m.linha, std::get<0>(k) == 'P' ? "M400" : "M800",
                        "VL_TOT_REC " + V(m.item) + " sem documento com esse CST");

    // Credits per CST and rate against M105 / M505.
    for (const auto& [k, doc] : docCredito_) {
        const auto [imp, cst, aliq] = k;
        const char* reg = imp == 'P' ? "M105" : "M505";
        const std::string nomeCst = std::string(imp == 'P' ? "CST_PIS " : "CST_COFINS ") + std::to_string(cst);
        auto it = m105_.find(k);
        if (it == m105_.end()) {
            divergencia(doc.linha, doc.reg, "base de crédito " + V(doc.base) + " com " + nomeCst + " à alíquota " + A(aliq) +
                                           "% nos documentos, sem " + reg);
            continue;
        }
        if (it->second.base == doc.base) continue;
        const std::string texto = "base " + V(it->second.base) + " do " + nomeCst + " à alíquota " + A(aliq) +
                                  "% diferente da soma das bases de crédito dos documentos " + V(doc.base);
        // Shared credits are split by revenue: only their total can be checked, and loosely.
        if (cstRateado(cst) || rateioEntreRegimes_) aviso(it->second.linha, reg, texto);
        else divergencia(it->second.linha, reg, texto);
    }
    for (const auto& [k, m] : m105_)
        if (!docCredito_.count(k))
            divergencia(m.linha, std::get<0>(k) == 'P' ? "M105" : "M505",
                        "base " + V(m.base) + " sem documento de crédito com esse CST e alíquota");
    // Lines that state the nature of their credit must be found under that nature.
    for (const auto& [k, doc] : docNatureza_) {
        const auto& [imp, nat, cst, aliq] = k;
        auto it = m105Natureza_.find(k);
        const Valor noM = it == m105Natureza_.end() ? 0 : it->second.base;
        if (noM < doc.base)
            aviso(doc.linha, doc.reg, "base de crédito " + V(doc.base) + " de natureza " + Texto_Mensagem(nat) + " (CST " +
                                     std::to_string(cst) + ", alíquota " + A(aliq) + "%) nos documentos, mas " +
                                     (imp == 'P' ? "M105" : "M505") + " dessa natureza soma " + V(noM));
    }
}

}  // namespace zelta::validacao
