#include "efd/layout_registros.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace zelta {

namespace {

// A text field without a stated size may hold up to 255 characters.
constexpr int TEXTO_LIVRE = 255;

// Text field: type 'C', no fixed width, and -1 in the decimals slot where numeric fields carry
// their decimal count.
CampoLayout C(const char* nome, int tamanho = TEXTO_LIVRE) { return {nome, 'C', tamanho, false, -1, false}; }
// The same text field with the fixed-width flag set, for codes such as IND_MOV, UF or COD_MOD.
CampoLayout Cx(const char* nome, int tamanho) { return {nome, 'C', tamanho, true, -1, false}; }
// Integer, at most `tamanho` digits (0 = any).
CampoLayout N(const char* nome, int tamanho = 0) { return {nome, 'N', tamanho, false, 0, false}; }
// Numeric code of fixed width ("01", "1058" ...).
CampoLayout Nx(const char* nome, int tamanho) { return {nome, 'N', tamanho, true, 0, false}; }
// Decimal number with at most `dec` decimals.
CampoLayout Dec(const char* nome, int dec, int tamanho = 0) { return {nome, 'N', tamanho, false, dec, false}; }
// Money values keep two decimals with no size limit; Aliq allows four decimals within 8
// characters, Qtd three, and AliqQuant four with no limit.
CampoLayout Vl(const char* nome) { return Dec(nome, 2); }
CampoLayout Aliq(const char* nome) { return Dec(nome, 4, 8); }
CampoLayout Qtd(const char* nome) { return Dec(nome, 3); }
CampoLayout AliqQuant(const char* nome) { return Dec(nome, 4); }
// Date: 8 numeric characters of fixed width, the only helper that sets the last flag.
CampoLayout Dt(const char* nome) { return {nome, 'N', 8, true, 0, true}; }
// Takes the field by value and returns the copy with its first layout version set, so
// desde(Vl(...), 5) leaves the other helpers' defaults untouched.
CampoLayout desde(CampoLayout c, int versao) { c.versaoMin = versao; return c; }

// The record code that opens every line, 4 characters of fixed width.
CampoLayout Reg() { return Cx("REG", 4); }

// The fields list is taken by value so REG can be put in front before it is moved into the record.
// Without explicit bounds the record belongs to every version from VERSAO_LEIAUTE_MIN to
// VERSAO_LEIAUTE_MAX.
RegistroLayout R(const char* reg, int nivel, std::vector<CampoLayout> campos,
                 int versaoMin = VERSAO_LEIAUTE_MIN, int versaoMax = VERSAO_LEIAUTE_MAX) {
    // REG is always field 0, which quantidadeValores counts away.
    campos.insert(campos.begin(), Reg());
    return RegistroLayout{reg, nivel, versaoMin, versaoMax, std::move(campos)};
}

// Block opening at level 1 with only the one-character movement indicator; I001 and P001 pass a
// later first version.
RegistroLayout Abertura(const char* reg, int versaoMin = VERSAO_LEIAUTE_MIN) {
    return R(reg, 1, {Cx("IND_MOV", 1)}, versaoMin);
}
// Block closing at level 1 carrying only the named line count, an integer of any length.
RegistroLayout Encerramento(const char* reg, const char* campo, int versaoMin = VERSAO_LEIAUTE_MIN) {
    return R(reg, 1, {N(campo)}, versaoMin);
}

// Blocks I (financial institutions) and P (contribution on gross revenue) came with layout 003.
constexpr int VERSAO_BLOCOS_I_P = 3;

// PIS and COFINS detail records share their layouts; only the tax in the names differs.
std::vector<CampoLayout> camposC381(bool pis) {
    // C381 and C385 place COD_ITEM right after the CST.
    return {Nx(pis ? "CST_PIS" : "CST_COFINS", 2), C("COD_ITEM", 60), Vl("VL_ITEM"),
            Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"), Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"),
            Qtd(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"),
            AliqQuant(pis ? "ALIQ_PIS_QUANT" : "ALIQ_COFINS_QUANT"), Vl(pis ? "VL_PIS" : "VL_COFINS"),
            C("COD_CTA", 60)};
}
std::vector<CampoLayout> camposC481(bool pis) {
    // Same values as C381, but COD_ITEM moves to the end, just before COD_CTA.
    return {Nx(pis ? "CST_PIS" : "CST_COFINS", 2), Vl("VL_ITEM"),
            Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"), Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"),
            Qtd(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"),
            AliqQuant(pis ? "ALIQ_PIS_QUANT" : "ALIQ_COFINS_QUANT"), Vl(pis ? "VL_PIS" : "VL_COFINS"),
            C("COD_ITEM", 60), C("COD_CTA", 60)};
}
// C501/C505 and D501/D505.
std::vector<CampoLayout> camposC501(bool pis) {
    // NAT_BC_CRED sits between the item value and the base, and there are no quantity fields.
    return {Nx(pis ? "CST_PIS" : "CST_COFINS", 2), Vl("VL_ITEM"), Cx("NAT_BC_CRED", 2),
            Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"), Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"),
            Vl(pis ? "VL_PIS" : "VL_COFINS"), C("COD_CTA", 60)};
}
std::vector<CampoLayout> camposD101(bool pis) {
    // Freight records open with the freight nature indicator and place VL_ITEM before the CST,
    // unlike C501.
    return {Cx("IND_NAT_FRT", 1), Vl("VL_ITEM"), Nx(pis ? "CST_PIS" : "CST_COFINS", 2),
            Cx("NAT_BC_CRED", 2), Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"),
            Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"), Vl(pis ? "VL_PIS" : "VL_COFINS"), C("COD_CTA", 60)};
}
std::vector<CampoLayout> camposM100(bool pis) {
    // Shared by M100 (PIS) and M500 (COFINS); VL_CRED and the other credit columns keep the same
    // names for both taxes.
    return {Cx("COD_CRED", 3), Nx("IND_CRED_ORI", 1), Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"),
            Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"), Qtd(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"),
            AliqQuant(pis ? "ALIQ_PIS_QUANT" : "ALIQ_COFINS_QUANT"), Vl("VL_CRED"),
            Vl("VL_AJUS_ACRES"), Vl("VL_AJUS_REDUC"), Vl("VL_CRED_DIF"), Vl("VL_CRED_DISP"),
            Cx("IND_DESC_CRED", 1), Vl("VL_CRED_DESC"), Vl("SLD_CRED")};
}
std::vector<CampoLayout> camposM105(bool pis) {
    // M105 and M505: the base per credit nature and CST, split into total, cumulative,
    // non-cumulative and credit base.
    return {Cx("NAT_BC_CRED", 2), Nx(pis ? "CST_PIS" : "CST_COFINS", 2),
            Vl(pis ? "VL_BC_PIS_TOT" : "VL_BC_COFINS_TOT"), Vl(pis ? "VL_BC_PIS_CUM" : "VL_BC_COFINS_CUM"),
            Vl(pis ? "VL_BC_PIS_NC" : "VL_BC_COFINS_NC"), Vl(pis ? "VL_BC_PIS" : "VL_BC_COFINS"),
            Qtd(pis ? "QUANT_BC_PIS_TOT" : "QUANT_BC_COFINS_TOT"),
            Qtd(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"), C("DESC_CRED", 60)};
}
std::vector<CampoLayout> camposM200() {
    // No pis flag, because M200 and M600 use identical field names.
    return {Vl("VL_TOT_CONT_NC_PER"), Vl("VL_TOT_CRED_DESC"), Vl("VL_TOT_CRED_DESC_ANT"),
            Vl("VL_TOT_CONT_NC_DEV"), Vl("VL_RET_NC"), Vl("VL_OUT_DED_NC"), Vl("VL_CONT_NC_REC"),
            Vl("VL_TOT_CONT_CUM_PER"), Vl("VL_RET_CUM"), Vl("VL_OUT_DED_CUM"), Vl("VL_CONT_CUM_REC"),
            Vl("VL_TOT_CONT_REC")};
}
std::vector<CampoLayout> camposM205() {
    // M205 and M605 alike.
    return {Cx("NUM_CAMPO", 2), Cx("COD_REC", 6), Vl("VL_DEBITO")};
}
// From 2019 (layout 005) the base adjustments sit between VL_BC_CONT and the rate.
std::vector<CampoLayout> camposM210(bool pis) {
    // The list holds 15 values at layout 005; the three desde(…, 5) fields are the ones
    // camposDaVersao and quantidadeValores filter by version.
    return {Cx("COD_CONT", 2), Vl("VL_REC_BRT"), Vl("VL_BC_CONT"),
            desde(Vl(pis ? "VL_AJUS_ACRES_BC_PIS" : "VL_AJUS_ACRES_BC_COFINS"), 5),
            desde(Vl(pis ? "VL_AJUS_REDUC_BC_PIS" : "VL_AJUS_REDUC_BC_COFINS"), 5),
            desde(Vl("VL_BC_CONT_AJUS"), 5),
            Aliq(pis ? "ALIQ_PIS" : "ALIQ_COFINS"), Qtd(pis ? "QUANT_BC_PIS" : "QUANT_BC_COFINS"),
            AliqQuant(pis ? "ALIQ_PIS_QUANT" : "ALIQ_COFINS_QUANT"), Vl("VL_CONT_APUR"),
            Vl("VL_AJUS_ACRES"), Vl("VL_AJUS_REDUC"), Vl("VL_CONT_DIFER"), Vl("VL_CONT_DIFER_ANT"),
            Vl("VL_CONT_PER")};
}
std::vector<CampoLayout> camposM220() {
    // Adjustment detail of M210/M610; NUM_DOC and DESCR_AJ are texts of up to 255 characters, and
    // DT_REF is a date.
    return {Cx("IND_AJ", 1), Vl("VL_AJ"), Cx("COD_AJ", 2), C("NUM_DOC"), C("DESCR_AJ"), Dt("DT_REF")};
}
std::vector<CampoLayout> camposM400(bool pis) {
    // M400 and M800: revenue per CST with a free complement.
    return {Nx(pis ? "CST_PIS" : "CST_COFINS", 2), Vl("VL_TOT_REC"), C("COD_CTA", 60), C("DESC_COMPL")};
}
std::vector<CampoLayout> camposM410() {
    // M410 and M810: detail per 3-character revenue nature code.
    return {Cx("NAT_REC", 3), Vl("VL_REC"), C("COD_CTA", 60), C("DESC_COMPL")};
}

// Texts a person typed (names, descriptions, addresses): cut to the field's size when longer.
// Every other text is a code that another line refers to or the validator looks up, and is
// refused when it does not fit.
const char* const TEXTOS_LIVRES[] = {"NOME", "DESCR", "DESCR_ITEM", "DESCR_COMPL", "END", "NUM", "COMPL",
                                     "BAIRRO", "NOME_CTA", "INFO_COMPL", "DESC_COMPL", "DESCR_AJ",
                                     "DESC_CRED", "EMAIL", "UNID", "UNID_INV", "ECF_MOD"};

// Federal units accepted in UF fields, joined by ';' as nomeNaLista and the marked copy in naLista
// expect.
const char* const UFS = "AC;AL;AM;AP;BA;CE;DF;ES;GO;MA;MG;MS;MT;PA;PB;PE;PI;PR;RJ;RN;RO;RR;RS;SC;SE;SP;TO";
// CST codes accepted for PIS and COFINS; both fields take this list through one "*" rule.
const char* const CSTS_PIS_COFINS =
    "01;02;03;04;05;06;07;08;09;49;50;51;52;53;54;55;56;60;61;62;63;64;65;66;67;70;71;72;73;74;75;98;99";

// Fields that may not be empty and the code lists of the layout guide, by record ("*" = any
// record that has the field).
struct Regra {
    // A record code, or "*" for any record.
    const char* reg;
    const char* campos;       // ";" between names
    // When true, the named fields become mandatory. Rules with false only attach a list and never
    // clear an earlier mark.
    bool obrigatorio;
    // Accepted values separated by ';', or nullptr when the rule only sets the mandatory mark.
    const char* lista;
};
// Rules are applied in this order to every matching field, so a later rule with a list replaces a
// list set by an earlier one. "*" rules reach every record with the field; for example, C170's
// IND_MOV gets "0;1" and CST_PIS gets the CST list.
const Regra REGRAS[] = {
    {"0000", "COD_VER;TIPO_ESCRIT;DT_INI;DT_FIN;NOME;CNPJ;UF;COD_MUN;IND_ATIV", true, nullptr},
    {"0000", "TIPO_ESCRIT", false, "0;1"},
    {"0000", "UF", false, UFS},
    {"0100", "NOME;CPF;CRC", true, nullptr},
    {"0110", "COD_INC_TRIB", true, "1;2;3"},
    {"0140", "NOME;CNPJ;UF;COD_MUN", true, nullptr},
    {"0140", "UF", false, UFS},
    {"0150", "COD_PART;NOME;COD_PAIS", true, nullptr},
    {"0190", "UNID;DESCR", true, nullptr},
    {"0200", "COD_ITEM;DESCR_ITEM;TIPO_ITEM", true, nullptr},
    {"0200", "TIPO_ITEM", false, "00;01;02;03;04;05;06;07;08;09;10;99"},
    {"0500", "DT_ALT;COD_NAT_CC;IND_CTA;NIVEL;COD_CTA;NOME_CTA", true, nullptr},
    {"0500", "COD_NAT_CC", false, "01;02;03;04;05;09"},
    {"0500", "IND_CTA", false, "S;A"},
    {"*", "IND_MOV", false, "0;1"},
    {"C010", "CNPJ;IND_ESCRI", true, nullptr},
    {"C100", "IND_OPER;IND_EMIT;COD_MOD;COD_SIT;NUM_DOC", true, nullptr},
    {"C100", "COD_MOD", false, "01;1B;04;55;65"},
    {"C170", "NUM_ITEM;COD_ITEM;VL_ITEM;CFOP;CST_PIS;CST_COFINS", true, nullptr},
    {"C175", "CFOP;VL_OPR;CST_PIS;CST_COFINS", true, nullptr},
    {"C380", "COD_MOD;DT_DOC_INI;DT_DOC_FIN;VL_DOC", true, nullptr},
    {"C381", "CST_PIS;COD_ITEM;VL_ITEM", true, nullptr},
    {"C385", "CST_COFINS;COD_ITEM;VL_ITEM", true, nullptr},
    {"C400", "COD_MOD;ECF_MOD;ECF_FAB;ECF_CX", true, nullptr},
    {"C405", "DT_DOC;CRO;CRZ;NUM_COO_FIN;GT_FIN;VL_BRT", true, nullptr},
    {"C481", "CST_PIS;VL_ITEM", true, nullptr},
    {"C485", "CST_COFINS;VL_ITEM", true, nullptr},
    {"C500", "COD_PART;COD_MOD;COD_SIT;NUM_DOC;DT_DOC;VL_DOC", true, nullptr},
    {"C501", "CST_PIS;VL_ITEM", true, nullptr},
    {"C505", "CST_COFINS;VL_ITEM", true, nullptr},
    {"D100", "IND_OPER;IND_EMIT;COD_PART;COD_MOD;COD_SIT;NUM_DOC;VL_DOC", true, nullptr},
    {"D101", "VL_ITEM;CST_PIS", true, nullptr},
    {"D105", "VL_ITEM;CST_COFINS", true, nullptr},
    {"D500", "IND_OPER;IND_EMIT;COD_PART;COD_MOD;COD_SIT;NUM_DOC;DT_DOC;VL_DOC", true, nullptr},
    {"D501", "CST_PIS;VL_ITEM", true, nullptr},
    {"D505", "CST_COFINS;VL_ITEM", true, nullptr},
    {"*", "IND_OPER;IND_EMIT", false, "0;1"},
    {"*", "COD_SIT", false, "00;01;02;03;04;05;06;07;08"},
    {"*", "CST_PIS;CST_COFINS", false, CSTS_PIS_COFINS},
    {"9900", "REG_BLC;QTD_REG_BLC", true, nullptr},
};

// Splits lista at ';' and compares each piece whole. For lista "0;1" and nome "1": piece "0" (ini
// 0, fim 1) fails, then piece "1" (ini 2, fim 3) matches. An empty lista is one empty piece, so it
// matches only an empty nome.
bool nomeNaLista(std::string_view nome, std::string_view lista) {
    size_t ini = 0;
    // The <= lets the piece after the final ';' be tested; ini passes the size only after that
    // piece.
    while (ini <= lista.size()) {
        size_t fim = lista.find(';', ini);
        // No further ';', so the piece runs to the end.
        if (fim == std::string_view::npos) fim = lista.size();
        if (lista.substr(ini, fim - ini) == nome) return true;
        ini = fim + 1;
    }
    return false;
}

void marcarRegras(std::vector<RegistroLayout>& t) {
    for (auto& r : t) {
        for (auto& c : r.campos) {
            // Only text fields can be free, so a numeric field with such a name keeps its size
            // check.
            for (const char* livre : TEXTOS_LIVRES)
                if (c.tipo == 'C' && std::strcmp(c.nome, livre) == 0) c.livre = true;
            for (const Regra& regra : REGRAS) {
                // Skips rules of other records; "*" applies to any record that has the field.
                if (std::strcmp(regra.reg, "*") != 0 && std::strcmp(regra.reg, r.reg) != 0) continue;
                if (!nomeNaLista(c.nome, regra.campos)) continue;
                if (regra.obrigatorio) c.obrigatorio = true;
                if (regra.lista) {
                    c.lista = regra.lista;
                    // The ';'-wrapped copy lets naLista find a value with one search and then
                    // check its borders.
                    c.listaMarcada = ";" + std::string(regra.lista) + ";";
                }
            }
        }
        // Openings and closings always carry their value.
        if (r.abertura() || r.encerramento())
            for (auto& c : r.campos) c.obrigatorio = true;
    }
}

// Records are pushed block by block in ORDEM_BLOCOS order. The rules are marked only after the
// last push, so every record gets them.
std::vector<RegistroLayout> montarTabela() {
    std::vector<RegistroLayout> t;

    // Block 0
    t.push_back(R("0000", 0, {Nx("COD_VER", 3), Nx("TIPO_ESCRIT", 1), Nx("IND_SIT_ESP", 1),
                              Cx("NUM_REC_ANTERIOR", 41), Dt("DT_INI"), Dt("DT_FIN"), C("NOME", 100),
                              Nx("CNPJ", 14), Cx("UF", 2), Nx("COD_MUN", 7), Cx("SUFRAMA", 9),
                              Nx("IND_NAT_PJ", 2), Nx("IND_ATIV", 1)}));
    t.push_back(Abertura("0001"));
    // The accountant record: NOME, CPF and CRC are made mandatory by REGRAS, while CNPJ and the
    // address stay optional.
    t.push_back(R("0100", 2, {C("NOME", 100), Nx("CPF", 11), C("CRC", 15), Nx("CNPJ", 14), Nx("CEP", 8),
                              C("END", 60), C("NUM"), C("COMPL", 60), C("BAIRRO", 60), C("FONE", 11),
                              C("FAX", 11), C("EMAIL"), Nx("COD_MUN", 7)}));
    // IND_REG_CUM exists only from layout 3.
    t.push_back(R("0110", 2, {Nx("COD_INC_TRIB", 1), Nx("IND_APRO_CRED", 1), Nx("COD_TIPO_CONT", 1),
                              desde(Nx("IND_REG_CUM", 1), 3)}));
    t.push_back(R("0111", 3, {Vl("REC_BRU_NCUM_TRIB_MI"), Vl("REC_BRU_NCUM_NT_MI"), Vl("REC_BRU_NCUM_EXP"),
                              Vl("REC_BRU_CUM"), Vl("REC_BRU_TOTAL")}));
    t.push_back(R("0140", 2, {C("COD_EST", 60), C("NOME", 100), Nx("CNPJ", 14), Cx("UF", 2), C("IE", 14),
                              Nx("COD_MUN", 7), C("IM"), Cx("SUFRAMA", 9)}));
    t.push_back(R("0150", 3, {C("COD_PART", 60), C("NOME", 100), N("COD_PAIS", 5), Nx("CNPJ", 14),
                              Nx("CPF", 11), C("IE", 14), Nx("COD_MUN", 7), Cx("SUFRAMA", 9), C("END", 60),
                              C("NUM"), C("COMPL", 60), C("BAIRRO", 60)}));
    t.push_back(R("0190", 3, {C("UNID", 6), C("DESCR")}));
    t.push_back(R("0200", 3, {C("COD_ITEM", 60), C("DESCR_ITEM"), C("COD_BARRA"), C("COD_ANT_ITEM", 60),
                              C("UNID_INV", 6), Nx("TIPO_ITEM", 2), C("COD_NCM", 8), C("EX_IPI", 3),
                              Nx("COD_GEN", 2), C("COD_LST", 5), Dec("ALIQ_ICMS", 2, 6)}));
    // Chart of accounts: NIVEL is an integer of up to 5 digits, and DT_ALT is a date.
    t.push_back(R("0500", 2, {Dt("DT_ALT"), Cx("COD_NAT_CC", 2), Cx("IND_CTA", 1), N("NIVEL", 5),
                              C("COD_CTA", 60), C("NOME_CTA", 60), C("COD_CTA_REF", 60),
                              Nx("CNPJ_EST", 14)}));
    t.push_back(Encerramento("0990", "QTD_LIN_0"));

    // Block A
    t.push_back(Abertura("A001"));
    // Block A has only its opening and closing in this table, as do F and 1.
    t.push_back(Encerramento("A990", "QTD_LIN_A"));

    // Block C
    t.push_back(Abertura("C001"));
    t.push_back(R("C010", 2, {Nx("CNPJ", 14), Nx("IND_ESCRI", 1)}));
    t.push_back(R("C100", 3, {Cx("IND_OPER", 1), Cx("IND_EMIT", 1), C("COD_PART", 60), Cx("COD_MOD", 2),
                              Nx("COD_SIT", 2), C("SER", 3), N("NUM_DOC", 9), Nx("CHV_NFE", 44),
                              Dt("DT_DOC"), Dt("DT_E_S"), Vl("VL_DOC"), Cx("IND_PGTO", 1), Vl("VL_DESC"),
                              Vl("VL_ABAT_NT"), Vl("VL_MERC"), Cx("IND_FRT", 1), Vl("VL_FRT"),
                              Vl("VL_SEG"), Vl("VL_OUT_DA"), Vl("VL_BC_ICMS"), Vl("VL_ICMS"),
                              Vl("VL_BC_ICMS_ST"), Vl("VL_ICMS_ST"), Vl("VL_IPI"), Vl("VL_PIS"),
                              Vl("VL_COFINS"), Vl("VL_PIS_ST"), Vl("VL_COFINS_ST")}));
    t.push_back(R("C120", 4, {Cx("COD_DOC_IMP", 1), C("NUM_DOC_IMP", 15), Vl("PIS_IMP"), Vl("COFINS_IMP"),
                              C("NUM_ACDRAW", 20)}));
    // Besides its own rules, C170 has IND_MOV checked against "0;1" and both CSTs against the CST
    // list, through the "*" rules.
    t.push_back(R("C170", 4, {N("NUM_ITEM", 3), C("COD_ITEM", 60), C("DESCR_COMPL"), Dec("QTD", 5),
                              C("UNID", 6), Vl("VL_ITEM"), Vl("VL_DESC"), Cx("IND_MOV", 1),
                              Nx("CST_ICMS", 3), Nx("CFOP", 4), C("COD_NAT", 10), Vl("VL_BC_ICMS"),
                              Dec("ALIQ_ICMS", 2, 6), Vl("VL_ICMS"), Vl("VL_BC_ICMS_ST"),
                              Dec("ALIQ_ST", 2, 6), Vl("VL_ICMS_ST"), Cx("IND_APUR", 1), Cx("CST_IPI", 2),
                              C("COD_ENQ", 3), Vl("VL_BC_IPI"), Dec("ALIQ_IPI", 2, 6), Vl("VL_IPI"),
                              Nx("CST_PIS", 2), Vl("VL_BC_PIS"), Aliq("ALIQ_PIS"), Qtd("QUANT_BC_PIS"),
                              AliqQuant("ALIQ_PIS_QUANT"), Vl("VL_PIS"), Nx("CST_COFINS", 2),
                              Vl("VL_BC_COFINS"), Aliq("ALIQ_COFINS"), Qtd("QUANT_BC_COFINS"),
                              AliqQuant("ALIQ_COFINS_QUANT"), Vl("VL_COFINS"), C("COD_CTA", 60)}));
    t.push_back(R("C175", 4, {Nx("CFOP", 4), Vl("VL_OPR"), Vl("VL_DESC"), Nx("CST_PIS", 2),
                              Vl("VL_BC_PIS"), Aliq("ALIQ_PIS"), Qtd("QUANT_BC_PIS"),
                              AliqQuant("ALIQ_PIS_QUANT"), Vl("VL_PIS"), Nx("CST_COFINS", 2),
                              Vl("VL_BC_COFINS"), Aliq("ALIQ_COFINS"), Qtd("QUANT_BC_COFINS"),
                              AliqQuant("ALIQ_COFINS_QUANT"), Vl("VL_COFINS"), C("COD_CTA", 60),
                              C("INFO_COMPL")}));
    // Coupon summary: NUM_DOC_INI and NUM_DOC_FIN are integers of at most 6 digits.
    t.push_back(R("C380", 3, {Cx("COD_MOD", 2), Dt("DT_DOC_INI"), Dt("DT_DOC_FIN"), N("NUM_DOC_INI", 6),
                              N("NUM_DOC_FIN", 6), Vl("VL_DOC"), Vl("VL_DOC_CANC")}));
    // C381 (PIS) and C385 (COFINS) share one builder.
    t.push_back(R("C381", 4, camposC381(true)));
    t.push_back(R("C385", 4, camposC381(false)));
    // ECF_MOD is a free text cut at 20 characters; ECF_FAB is a code and is refused past 21.
    t.push_back(R("C400", 3, {Cx("COD_MOD", 2), C("ECF_MOD", 20), C("ECF_FAB", 21), N("ECF_CX", 3)}));
    t.push_back(R("C405", 4, {Dt("DT_DOC"), N("CRO", 3), N("CRZ", 6), N("NUM_COO_FIN", 6), Vl("GT_FIN"),
                              Vl("VL_BRT")}));
    // Level 5, one below C405 at level 4.
    t.push_back(R("C481", 5, camposC481(true)));
    t.push_back(R("C485", 5, camposC481(false)));
    // Layout 006 (2020) added the key of the electronic document at the end of C500.
    t.push_back(R("C500", 3, {C("COD_PART", 60), Cx("COD_MOD", 2), Nx("COD_SIT", 2), C("SER", 4),
                              N("SUB", 3), N("NUM_DOC", 9), Dt("DT_DOC"), Dt("DT_ENT"), Vl("VL_DOC"),
                              Vl("VL_ICMS"), C("COD_INF", 6), Vl("VL_PIS"), Vl("VL_COFINS"),
                              desde(Nx("CHV_DOCe", 44), 6)}));
    t.push_back(R("C501", 4, camposC501(true)));
    t.push_back(R("C505", 4, camposC501(false)));
    t.push_back(Encerramento("C990", "QTD_LIN_C"));

    // Block D
    t.push_back(Abertura("D001"));
    t.push_back(R("D010", 2, {Nx("CNPJ", 14)}));
    t.push_back(R("D100", 3, {Cx("IND_OPER", 1), Cx("IND_EMIT", 1), C("COD_PART", 60), Cx("COD_MOD", 2),
                              Nx("COD_SIT", 2), C("SER", 4), C("SUB", 3), N("NUM_DOC", 9),
                              Nx("CHV_CTE", 44), Dt("DT_DOC"), Dt("DT_A_P"), Nx("TP_CT-e", 1),
                              Nx("CHV_CTE_REF", 44), Vl("VL_DOC"), Vl("VL_DESC"), Cx("IND_FRT", 1),
                              Vl("VL_SERV"), Vl("VL_BC_ICMS"), Vl("VL_ICMS"), Vl("VL_NT"), C("COD_INF", 6),
                              C("COD_CTA", 60)}));
    // D101 and D105 share camposD101, while D501 and D505 below reuse the C501 builder.
    t.push_back(R("D101", 4, camposD101(true)));
    t.push_back(R("D105", 4, camposD101(false)));
    t.push_back(R("D500", 3, {Cx("IND_OPER", 1), Cx("IND_EMIT", 1), C("COD_PART", 60), Cx("COD_MOD", 2),
                              Nx("COD_SIT", 2), C("SER", 4), N("SUB", 3), N("NUM_DOC", 9), Dt("DT_DOC"),
                              Dt("DT_A_P"), Vl("VL_DOC"), Vl("VL_DESC"), Vl("VL_SERV"), Vl("VL_SERV_NT"),
                              Vl("VL_TERC"), Vl("VL_DA"), Vl("VL_BC_ICMS"), Vl("VL_ICMS"), C("COD_INF", 6),
                              Vl("VL_PIS"), Vl("VL_COFINS")}));
    t.push_back(R("D501", 4, camposC501(true)));
    t.push_back(R("D505", 4, camposC501(false)));
    t.push_back(Encerramento("D990", "QTD_LIN_D"));

    // Block F
    t.push_back(Abertura("F001"));
    t.push_back(Encerramento("F990", "QTD_LIN_F"));

    // Block I
    t.push_back(Abertura("I001", VERSAO_BLOCOS_I_P));
    t.push_back(Encerramento("I990", "QTD_LIN_I", VERSAO_BLOCOS_I_P));

    // Block M
    t.push_back(Abertura("M001"));
    // The PIS records M100 to M410 pass true; the COFINS counterparts M500 to M810 below reuse the
    // same builders with false.
    t.push_back(R("M100", 2, camposM100(true)));
    t.push_back(R("M105", 3, camposM105(true)));
    t.push_back(R("M200", 2, camposM200()));
    t.push_back(R("M205", 3, camposM205()));
    t.push_back(R("M210", 3, camposM210(true)));
    t.push_back(R("M220", 4, camposM220()));
    t.push_back(R("M400", 2, camposM400(true)));
    t.push_back(R("M410", 3, camposM410()));
    t.push_back(R("M500", 2, camposM100(false)));
    t.push_back(R("M505", 3, camposM105(false)));
    t.push_back(R("M600", 2, camposM200()));
    t.push_back(R("M605", 3, camposM205()));
    t.push_back(R("M610", 3, camposM210(false)));
    t.push_back(R("M620", 4, camposM220()));
    t.push_back(R("M800", 2, camposM400(false)));
    t.push_back(R("M810", 3, camposM410()));
    t.push_back(Encerramento("M990", "QTD_LIN_M"));

    // Block P
    t.push_back(Abertura("P001", VERSAO_BLOCOS_I_P));
    t.push_back(Encerramento("P990", "QTD_LIN_P", VERSAO_BLOCOS_I_P));

    // Block 1
    t.push_back(Abertura("1001"));
    t.push_back(Encerramento("1990", "QTD_LIN_1"));

    // Block 9
    t.push_back(Abertura("9001"));
    // REG_BLC is a 4-character record code and QTD_REG_BLC an integer of any length.
    t.push_back(R("9900", 2, {Cx("REG_BLC", 4), N("QTD_REG_BLC")}));
    t.push_back(Encerramento("9990", "QTD_LIN_9"));
    // 9999 sits at level 0, like 0000.
    t.push_back(R("9999", 0, {N("QTD_LIN")}));
    // Must run after every push, because marcarRegras also makes every field of each opening and
    // closing mandatory.
    marcarRegras(t);
    return t;
}

// Block letters in file order; the index of a letter is that block's order.
const std::string ORDEM_BLOCOS = "0ACDFIMP19";

}  // namespace

// True when the field has no list; otherwise the value must equal one whole ';'-separated entry.
bool CampoLayout::naLista(std::string_view valor) const {
    if (!lista) return true;
    // A value containing ';' would match across entries in the marked copy ("0;1" inside ";0;1;").
    // Such a value, an empty value and a list without a marked copy therefore go through the
    // piece-by-piece comparison instead.
    if (valor.empty() || listaMarcada.empty() || valor.find(';') != std::string_view::npos)
        return nomeNaLista(valor, lista);
    // One search of the whole list: a match counts when ";" stands on both sides of it.
    const std::string_view l(listaMarcada);
    // Starting at 1 keeps l[p - 1] in range. The end index also stays in range, because the copy
    // ends with ';', which a value without ';' cannot cover. For ";01;1B;04;55;65;" and "5", every
    // hit has a digit beside it and the answer is false; "55" has ';' on both sides and is
    // accepted.
    for (size_t p = l.find(valor, 1); p != std::string_view::npos; p = l.find(valor, p + 1))
        if (l[p - 1] == ';' && l[p + valor.size()] == ';') return true;
    return false;
}

// Reads "00d" as version d, so "005" gives 5. Any other length, first two characters other than
// "00", or a digit outside VERSAO_LEIAUTE_MIN..VERSAO_LEIAUTE_MAX gives 0.
int Versao_Leiaute(std::string_view codVer) {
    if (codVer.size() != 3 || codVer[0] != '0' || codVer[1] != '0') return 0;
    const int v = codVer[2] - '0';
    return (v >= VERSAO_LEIAUTE_MIN && v <= VERSAO_LEIAUTE_MAX) ? v : 0;
}

// Pads with "00": 6 gives "006", which Versao_Leiaute reads back as 6 when it is in range. Only
// single-digit versions give three characters.
std::string Codigo_Versao_Leiaute(int versao) {
    return "00" + std::to_string(versao);
}

// Pointers into this record's campos in layout order, REG included. They stay valid as long as the
// record lives, which for the table records is the whole program.
std::vector<const CampoLayout*> RegistroLayout::camposDaVersao(int versao) const {
    std::vector<const CampoLayout*> r;
    r.reserve(campos.size());
    for (const auto& c : campos)
        if (c.naVersao(versao)) r.push_back(&c);
    return r;
}

// Counts the same fields as camposDaVersao without building the list.
size_t RegistroLayout::quantidadeValores(int versao) const {
    size_t n = 0;
    for (const auto& c : campos)
        if (c.naVersao(versao)) ++n;
    return n - 1;   // REG is not a value
}

// reg + 1 skips the block letter: "C001" and "0001" open a block, while "9900" does not (its tail
// is "900").
bool RegistroLayout::abertura() const { return std::strcmp(reg + 1, "001") == 0; }
// "C990" and "9990" close a block; "9999" does not.
bool RegistroLayout::encerramento() const { return std::strcmp(reg + 1, "990") == 0; }

// Built on the first call. Later calls return the same vector, which never changes, so pointers
// into it stay valid.
const std::vector<RegistroLayout>& Layout_Registros() {
    static const std::vector<RegistroLayout> tabela = montarTabela();
    return tabela;
}

// Lookup by record code; an unknown code, or a code with a trailing space, answers nullptr.
const RegistroLayout* Layout_Registro(std::string_view reg) {
    // The keys view the table's code literals and the values point into the static vector, so both
    // outlive the map. If a code repeated, emplace would keep the first record.
    static const std::unordered_map<std::string_view, const RegistroLayout*> indice = [] {
        std::unordered_map<std::string_view, const RegistroLayout*> m;
        for (const auto& r : Layout_Registros()) m.emplace(r.reg, &r);
        return m;
    }();
    auto it = indice.find(reg);
    return it == indice.end() ? nullptr : it->second;
}

// The blocks a version writes, in file order: version 2 gives "0ACDFM19", and version 3 or later
// gives "0ACDFIMP19".
std::string Blocos_do_Leiaute(int versao) {
    std::string r;
    for (char b : ORDEM_BLOCOS) {
        if ((b == 'I' || b == 'P') && versao < VERSAO_BLOCOS_I_P) continue;
        r += b;
    }
    return r;
}

// Position of the letter in ORDEM_BLOCOS whatever the version: '0' is 0, 'M' is 6 and '9' is 9; a
// letter not there gives -1.
int Ordem_do_Bloco(char bloco) {
    auto p = ORDEM_BLOCOS.find(bloco);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

}  // namespace zelta
