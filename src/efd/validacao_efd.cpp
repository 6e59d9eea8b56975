// The validator's reading of the file: lines, fields against the layout table, hierarchy and
// block order, and the counters of block 9 and of the block closings.
#include "efd/validacao_efd.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "base/texto.h"
#include "base/win1252.h"
#include "db/leitura_paralela.h"
#include "efd/validacao_efd_interno.h"

namespace zelta {

namespace validacao {

namespace {

// A line longer than this is garbage: it is reported and skipped without being kept.
constexpr size_t MAXIMO_LINHA = 65536;

// One record known only for reading: its name, its level in the hierarchy, its parent's name and
// its field names.
struct RegistroSoLeitura {
    const char* reg;
    int nivel;
    const char* pai;
    std::vector<const char*> campos;   // after REG
};

// Records other programs write and we do not: enough of their layout to follow the hierarchy,
// the references to block 0 and the PIS/COFINS they carry.
const std::vector<RegistroSoLeitura>& registrosSoLeitura() {
    // Built once, on the first call. descritor searches it for records that are absent from the
    // layout table for the file's version.
    static const std::vector<RegistroSoLeitura> t = {
        {"A010", 2, "A001", {"CNPJ"}},
        {"A100", 3, "A010", {"IND_OPER", "IND_EMIT", "COD_PART", "COD_SIT", "SER", "SUB", "NUM_DOC", "CHV_NFSE",
                             "DT_DOC", "DT_EXE_SERV", "VL_DOC", "IND_PGTO", "VL_DESC", "VL_BC_PIS", "VL_PIS",
                             "VL_BC_COFINS", "VL_COFINS", "VL_PIS_RET", "VL_COFINS_RET", "VL_ISS"}},
        {"A170", 4, "A100", {"NUM_ITEM", "COD_ITEM", "DESCR_COMPL", "VL_ITEM", "VL_DESC", "NAT_BC_CRED",
                             "IND_ORIG_CRED", "CST_PIS", "VL_BC_PIS", "ALIQ_PIS", "VL_PIS", "CST_COFINS",
                             "VL_BC_COFINS", "ALIQ_COFINS", "VL_COFINS", "COD_CTA", "COD_CCUS"}},
        {"C180", 3, "C010", {"COD_MOD", "DT_DOC_INI", "DT_DOC_FIN", "COD_ITEM", "COD_NCM", "EX_IPI", "VL_TOT_ITEM"}},
        {"C181", 4, "C180", {"CST_PIS", "CFOP", "VL_ITEM", "VL_DESC", "VL_BC_PIS", "ALIQ_PIS", "QUANT_BC_PIS",
                             "ALIQ_PIS_QUANT", "VL_PIS", "COD_CTA"}},
        {"C185", 4, "C180", {"CST_COFINS", "CFOP", "VL_ITEM", "VL_DESC", "VL_BC_COFINS", "ALIQ_COFINS",
                             "QUANT_BC_COFINS", "ALIQ_COFINS_QUANT", "VL_COFINS", "COD_CTA"}},
        {"C190", 3, "C010", {"COD_MOD", "DT_REF_INI", "DT_REF_FIN", "COD_ITEM", "COD_NCM", "EX_IPI", "VL_TOT_ITEM"}},
        {"C191", 4, "C190", {"CNPJ_CPF_PART", "CST_PIS", "CFOP", "VL_ITEM", "VL_DESC", "VL_BC_PIS", "ALIQ_PIS",
                             "QUANT_BC_PIS", "ALIQ_PIS_QUANT", "VL_PIS", "COD_CTA"}},
        {"C195", 4, "C190", {"CNPJ_CPF_PART", "CST_COFINS", "CFOP", "VL_ITEM", "VL_DESC", "VL_BC_COFINS",
                             "ALIQ_COFINS", "QUANT_BC_COFINS", "ALIQ_COFINS_QUANT", "VL_COFINS", "COD_CTA"}},
        {"C395", 3, "C010", {"COD_MOD", "COD_PART", "SER", "SUB_SER", "NUM_DOC", "DT_DOC", "VL_DOC"}},
        {"C396", 4, "C395", {"COD_ITEM", "VL_ITEM", "VL_DESC", "NAT_BC_CRED", "CST_PIS", "VL_BC_PIS", "ALIQ_PIS",
                             "VL_PIS", "CST_COFINS", "VL_BC_COFINS", "ALIQ_COFINS", "VL_COFINS", "COD_CTA"}},
        {"C490", 3, "C010", {"DT_DOC_INI", "DT_DOC_FIN", "COD_MOD"}},
        {"C491", 4, "C490", {"COD_ITEM", "CST_PIS", "CFOP", "VL_ITEM", "VL_BC_PIS", "ALIQ_PIS", "QUANT_BC_PIS",
                             "ALIQ_PIS_QUANT", "VL_PIS", "COD_CTA"}},
        {"C495", 4, "C490", {"COD_ITEM", "CST_COFINS", "CFOP", "VL_ITEM", "VL_BC_COFINS", "ALIQ_COFINS",
                             "QUANT_BC_COFINS", "ALIQ_COFINS_QUANT", "VL_COFINS", "COD_CTA"}},
        {"D200", 3, "D010", {"COD_MOD", "COD_SIT", "SER", "SUB", "NUM_DOC_INI", "NUM_DOC_FIN", "CFOP", "DT_REF",
                             "VL_DOC", "VL_DESC"}},
        {"D201", 4, "D200", {"CST_PIS", "VL_ITEM", "VL_BC_PIS", "ALIQ_PIS", "VL_PIS", "COD_CTA"}},
        {"D205", 4, "D200", {"CST_COFINS", "VL_ITEM", "VL_BC_COFINS", "ALIQ_COFINS", "VL_COFINS", "COD_CTA"}},
        {"D600", 3, "D010", {"COD_MOD", "COD_MUN", "SER", "SUB", "IND_REC", "QTD_CONS", "DT_DOC_INI", "DT_DOC_FIN",
                             "VL_DOC", "VL_DESC", "VL_SERV", "VL_SERV_NT", "VL_TERC", "VL_DA", "VL_BC_ICMS",
                             "VL_ICMS", "VL_PIS", "VL_COFINS"}},
        {"D601", 4, "D600", {"COD_CLASS", "VL_ITEM", "VL_DESC", "CST_PIS", "VL_BC_PIS", "ALIQ_PIS", "VL_PIS", "COD_CTA"}},
        {"D605", 4, "D600", {"COD_CLASS", "VL_ITEM", "VL_DESC", "CST_COFINS", "VL_BC_COFINS", "ALIQ_COFINS",
                             "VL_COFINS", "COD_CTA"}},
        {"F010", 2, "F001", {"CNPJ"}},
        {"F100", 3, "F010", {"IND_OPER", "COD_PART", "COD_ITEM", "DT_OPER", "VL_OPER", "CST_PIS", "VL_BC_PIS",
                             "ALIQ_PIS", "VL_PIS", "CST_COFINS", "VL_BC_COFINS", "ALIQ_COFINS", "VL_COFINS",
                             "NAT_BC_CRED", "IND_ORIG_CRED", "COD_CTA", "COD_CCUS", "DESC_DOC_OPER"}},
    };
    return t;
}

// The parent of each record of the layout table (level 2 and below).
const std::unordered_map<std::string, std::string>& pais() {
    // Parent by child name. Level-1 records and 0000 are not listed, so descritor leaves their pai
    // empty and estrutura skips the parent check for them.
    static const std::unordered_map<std::string, std::string> m = {
        {"0100", "0001"}, {"0110", "0001"}, {"0140", "0001"}, {"0500", "0001"},
        {"0150", "0140"}, {"0190", "0140"}, {"0200", "0140"},
        {"C010", "C001"}, {"C100", "C010"}, {"C380", "C010"}, {"C400", "C010"}, {"C500", "C010"},
        {"C120", "C100"}, {"C170", "C100"}, {"C175", "C100"}, {"C381", "C380"}, {"C385", "C380"},
        {"C405", "C400"}, {"C481", "C405"}, {"C485", "C405"}, {"C501", "C500"}, {"C505", "C500"},
        {"D010", "D001"}, {"D100", "D010"}, {"D500", "D010"}, {"D101", "D100"}, {"D105", "D100"},
        {"D501", "D500"}, {"D505", "D500"},
        {"M100", "M001"}, {"M200", "M001"}, {"M400", "M001"}, {"M500", "M001"}, {"M600", "M001"},
        {"M800", "M001"}, {"M105", "M100"}, {"M205", "M200"}, {"M210", "M200"}, {"M220", "M210"},
        {"M410", "M400"}, {"M505", "M500"}, {"M605", "M600"}, {"M610", "M600"}, {"M620", "M610"},
        {"M810", "M800"}, {"9900", "9001"},
    };
    return m;
}

// Fields the layout guide marks as always required ("S"), for the records of our table.
const std::unordered_map<std::string, std::vector<const char*>>& obrigatorios() {
    static const std::unordered_map<std::string, std::vector<const char*>> m = {
        {"0000", {"COD_VER", "TIPO_ESCRIT", "DT_INI", "DT_FIN", "NOME", "CNPJ", "UF", "COD_MUN", "IND_ATIV"}},
        {"0100", {"NOME", "CPF", "CRC", "COD_MUN"}},
        {"0110", {"COD_INC_TRIB"}},
        {"0140", {"NOME", "CNPJ", "UF", "COD_MUN"}},
        {"0150", {"COD_PART", "NOME", "COD_PAIS"}},
        {"0190", {"UNID", "DESCR"}},
        {"0200", {"COD_ITEM", "DESCR_ITEM", "TIPO_ITEM"}},
        {"0500", {"DT_ALT", "COD_NAT_CC", "IND_CTA", "NIVEL", "COD_CTA", "NOME_CTA"}},
        {"C010", {"CNPJ", "IND_ESCRI"}},
        {"C100", {"IND_OPER", "IND_EMIT", "COD_MOD", "COD_SIT", "NUM_DOC"}},
        {"C170", {"NUM_ITEM", "COD_ITEM", "VL_ITEM", "CFOP", "CST_PIS", "CST_COFINS"}},
        {"C175", {"CFOP", "VL_OPR", "CST_PIS", "CST_COFINS"}},
        {"C380", {"COD_MOD", "DT_DOC_INI", "DT_DOC_FIN", "VL_DOC"}},
        {"C381", {"CST_PIS", "COD_ITEM", "VL_ITEM"}},
        {"C385", {"CST_COFINS", "COD_ITEM", "VL_ITEM"}},
        {"C400", {"COD_MOD", "ECF_MOD", "ECF_FAB", "ECF_CX"}},
        {"C405", {"DT_DOC", "CRO", "CRZ", "NUM_COO_FIN", "GT_FIN", "VL_BRT"}},
        {"C481", {"CST_PIS", "VL_ITEM"}},
        {"C485", {"CST_COFINS", "VL_ITEM"}},
        {"C500", {"COD_PART", "COD_MOD", "COD_SIT", "NUM_DOC", "DT_DOC", "DT_ENT", "VL_DOC"}},
        {"C501", {"CST_PIS", "VL_ITEM"}},
        {"C505", {"CST_COFINS", "VL_ITEM"}},
        {"D010", {"CNPJ"}},
        {"D100", {"IND_OPER", "IND_EMIT", "COD_PART", "COD_MOD", "COD_SIT", "NUM_DOC", "DT_DOC", "VL_DOC"}},
        {"D101", {"IND_NAT_FRT", "VL_ITEM", "CST_PIS"}},
        {"D105", {"IND_NAT_FRT", "VL_ITEM", "CST_COFINS"}},
        {"D500", {"IND_OPER", "IND_EMIT", "COD_PART", "COD_MOD", "COD_SIT", "NUM_DOC", "DT_DOC", "VL_DOC"}},
        {"D501", {"CST_PIS", "VL_ITEM"}},
        {"D505", {"CST_COFINS", "VL_ITEM"}},
        {"M100", {"COD_CRED", "IND_CRED_ORI", "VL_CRED", "VL_AJUS_ACRES", "VL_AJUS_REDUC", "VL_CRED_DISP",
                  "IND_DESC_CRED", "VL_CRED_DESC"}},
        {"M500", {"COD_CRED", "IND_CRED_ORI", "VL_CRED", "VL_AJUS_ACRES", "VL_AJUS_REDUC", "VL_CRED_DISP",
                  "IND_DESC_CRED", "VL_CRED_DESC"}},
        {"M105", {"NAT_BC_CRED", "CST_PIS"}},
        {"M505", {"NAT_BC_CRED", "CST_COFINS"}},
        {"M200", {"VL_TOT_CONT_NC_PER", "VL_TOT_CRED_DESC", "VL_TOT_CRED_DESC_ANT", "VL_TOT_CONT_NC_DEV",
                  "VL_RET_NC", "VL_OUT_DED_NC", "VL_CONT_NC_REC", "VL_TOT_CONT_CUM_PER", "VL_RET_CUM",
                  "VL_OUT_DED_CUM", "VL_CONT_CUM_REC", "VL_TOT_CONT_REC"}},
        {"M210", {"COD_CONT", "VL_REC_BRT", "VL_BC_CONT", "VL_CONT_APUR", "VL_AJUS_ACRES", "VL_AJUS_REDUC",
                  "VL_CONT_DIFER", "VL_CONT_DIFER_ANT", "VL_CONT_PER"}},
        {"M220", {"IND_AJ", "VL_AJ", "COD_AJ"}},
        {"M400", {"CST_PIS", "VL_TOT_REC"}},
        {"M410", {"NAT_REC", "VL_REC"}},
        {"M800", {"CST_COFINS", "VL_TOT_REC"}},
        {"M810", {"NAT_REC", "VL_REC"}},
        {"9900", {"REG_BLC", "QTD_REG_BLC"}},
    };
    return m;
}

// Records that sum several documents (or several items of one): their tax must be the line's
// own base × rate, not a sum of values each rounded before.
bool consolidada(std::string_view reg) {
    // std::less<> lets count take the string_view directly, without building a std::string.
    static const std::set<std::string, std::less<>> s = {"C181", "C185", "C191", "C195", "C381", "C385", "C481",
                                                         "C485", "C491", "C495", "C501", "C505", "D101", "D105",
                                                         "D201", "D205", "D501", "D505", "D601", "D605"};
    return s.count(reg) > 0;
}

// Records with PIS/COFINS amounts whose totals this validator does not follow: with them in the
// file, block M cannot be reconciled in full.
bool apuracaoNaoSeguida(std::string_view reg) {
    static const std::set<std::string, std::less<>> s = {
        "C601", "C605", "C810", "C820", "C830", "C870", "C880", "C890", "D300", "D350", "F120", "F130",
        "F150", "F200", "F205", "F210", "F500", "F510", "F525", "F550", "F560", "I100", "I200", "M110",
        "M115", "M211", "M215", "M225", "M230", "M300", "M350", "M510", "M515", "M611", "M615", "M625",
        "M630", "M700"};
    return s.count(reg) > 0;
}

bool nomeDeRegistro(std::string_view reg) {
    // Exactly four characters, each a digit or an uppercase letter. Example: "c100" and "C10" both
    // fail.
    if (reg.size() != 4) return false;
    for (char c : reg)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// A byte sequence that is valid multi-byte UTF-8 (accents written by a UTF-8 program).
bool pareceUtf8(std::string_view s) {
    // Most lines are ASCII alone, and most others carry a few accented letters: only the bytes
    // above ASCII are looked at, reached eight at a time.
    const char* p = s.data();
    const char* const fim = p + s.size();
    while (p < fim) {
        // memcpy reads each 8-byte word without an unaligned access. The loop stops at the first
        // word that has a byte at or above 0x80.
        for (std::uint64_t w; fim - p >= 8; p += 8) {
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL) break;
        }
        while (p < fim && static_cast<unsigned char>(*p) < 0x80) ++p;
        // A high byte in the last position cannot start a two-byte sequence.
        if (fim - p < 2) return false;
        const auto a = static_cast<unsigned char>(p[0]), b = static_cast<unsigned char>(p[1]);
        // True on the first two-byte UTF-8 sequence found. A lone high byte followed by ASCII, as
        // Windows-1252 writes an accent, does not match.
        if (a >= 0xC2 && a <= 0xDF && b >= 0x80 && b <= 0xBF) return true;
        // Steps past a high byte that did not pair, and goes back to skipping.
        ++p;
    }
    return false;
}

std::string num(long long n) { return std::to_string(n); }

}  // namespace

bool Ler_Numero(std::string_view s, int escala, Valor& v) {
    // One pass: an optional sign, 1 to 15 integer digits (the scaled value stays within 64
    // bits, as the layout's amounts), then optionally a comma and at least one digit; the
    // decimals beyond the scale round half up.
    const char* p = s.data();
    const char* const fim = p + s.size();
    const bool negativo = p != fim && *p == '-';
    if (negativo) ++p;
    const char* const inicio = p;
    Valor r = 0;
    // The unsigned cast turns any non-digit, '-' included, into a large value, so one comparison
    // tests for a digit.
    for (; p != fim && static_cast<unsigned>(*p - '0') < 10; ++p) {
        // A 16th integer digit fails.
        if (p - inicio == 15) return false;
        r = r * 10 + (*p - '0');
    }
    const size_t inteiros = static_cast<size_t>(p - inicio);
    // The integer digits plus the scale must not exceed 18, which keeps r below 10^18 even after
    // rounding up. Example: scale 4 allows 14 integer digits.
    if (inteiros == 0 || inteiros + static_cast<size_t>(escala) > 18) return false;
    int decimais = 0;
    bool subir = false;
    if (p != fim) {
        // Only a comma separates the decimals. A dot, or a trailing comma as in "12,", fails.
        if (*p != ',' || ++p == fim) return false;
        for (; p != fim; ++p, ++decimais) {
            const unsigned d = static_cast<unsigned>(*p - '0');
            if (d >= 10) return false;
            if (decimais < escala) r = r * 10 + d;
            else if (decimais == escala) subir = d >= 5;
        }
    }
    // Missing decimals are padded. Example: "-1,5" with scale 2 becomes 150, then -150. Rounding
    // works on the magnitude, so negative values round away from zero.
    for (int i = decimais; i < escala; ++i) r *= 10;
    if (subir) ++r;
    v = negativo ? -r : r;
    return true;
}

namespace {
Valor dividirArredondando(__int128 n, __int128 d) {
    const bool negativo = n < 0;
    if (negativo) n = -n;
    // Rounds half away from zero: n = -250 and d = 100 give q = (250 + 50) / 100 = 3, so the
    // result is -3.
    const __int128 q = (n + d / 2) / d;
    return static_cast<Valor>(negativo ? -q : q);
}
}  // namespace

Valor Imposto_Por_Aliquota(Valor base, Valor aliquota) {
    // cents × (rate × 10^4) / 100 / 10^4
    return dividirArredondando(static_cast<__int128>(base) * aliquota, 1000000);
}

Valor Imposto_Por_Quantidade(Valor quantidade, Valor aliquota) {
    // (quantity × 10^3) × (reais × 10^4) → cents: / 10^5
    return dividirArredondando(static_cast<__int128>(quantidade) * aliquota, 100000);
}

std::string Texto_Mensagem(std::string_view bruto, size_t max) {
    std::string s;
    // max counts raw bytes. Control bytes become '?' before the conversion from Windows-1252, so a
    // message never carries a line break.
    for (char c : bruto.substr(0, max)) {
        const auto u = static_cast<unsigned char>(c);
        s += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    std::string r = DeWin1252(s);
    if (bruto.size() > max) r += "...";
    return r;
}

Validador::Validador(ResultadoValidacao& resultado, size_t limiteListados, Papel papel)
    : res_(resultado), limite_(limiteListados), papel_(papel) {}

void Validador::achado(size_t linha, std::string_view reg, Gravidade g, std::string texto) {
    // The error and warning counts include every finding. Only the first limite_ are kept, and the
    // rest are counted in naoListados.
    if (g == Gravidade::Erro) ++res_.erros;
    else ++res_.avisos;
    if (res_.achados.size() >= limite_) {
        ++res_.naoListados;
        return;
    }
    res_.achados.push_back({linha, nomeDeRegistro(reg) ? std::string(reg) : std::string(), g, std::move(texto)});
    // Origins are pushed alongside achados, so origens_[i] belongs to achados[i]. Findings made at
    // the end of the file get SIZE_MAX, so they sort after every line's findings.
    if (papel_ != Papel::Tudo) origens_.push_back({noFim_ ? SIZE_MAX : numero_, etapa_});
}

const Descritor* Validador::descritor(std::string_view reg) {
    // Descriptors are cached per record name. The cache is cleared when 0000 sets the version,
    // because layout, fields and required fields depend on it.
    auto it = descritores_.find(reg);
    if (it != descritores_.end()) return it->second.get();
    auto d = std::make_unique<Descritor>();
    d->reg = std::string(reg);
    if (const RegistroLayout* rl = Layout_Registro(reg); rl && rl->naVersao(versao_)) {
        d->layout = rl;
        d->conhecido = true;
        d->nivel = rl->nivel;
        const auto campos = rl->camposDaVersao(versao_);
        // Index 0 is REG itself, so field positions count from the first field after REG.
        for (size_t i = 1; i < campos.size(); ++i) {
            d->campos.push_back(campos[i]);
            d->nomes.emplace_back(campos[i]->nome);
        }
        auto p = pais().find(d->reg);
        if (p != pais().end()) d->pai = p->second;
    } else {
        // A record absent from the layout for this version, and absent from this table, keeps
        // conhecido false, and its lines are left unchecked.
        for (const auto& s : registrosSoLeitura()) {
            if (reg != s.reg) continue;
            d->conhecido = true;
            d->nivel = s.nivel;
            d->pai = s.pai;
            for (const char* c : s.campos) d->nomes.emplace_back(c);
        }
    }
    for (size_t i = 0; i < d->nomes.size(); ++i) d->indice.emplace(d->nomes[i], static_cast<int>(i));
    // Required fields are taken only for layout-table records. Read-only records are never checked
    // field by field.
    if (d->layout) {
        auto o = obrigatorios().find(d->reg);
        if (o != obrigatorios().end())
            for (const char* nome : o->second)
                if (const int p = d->pos(nome); p >= 0) d->obrigatorios.push_back(p);
    }

    const char bloco = d->reg.empty() ? 0 : d->reg[0];
    d->codPart = d->pos("COD_PART");
    d->codItem = d->pos("COD_ITEM");
    // Record 0200 takes UNID_INV as its unit field.
    d->unid = d->reg == "0200" ? d->pos("UNID_INV") : d->pos("UNID");
    d->codCta = d->pos("COD_CTA");
    if (bloco == 'A' || bloco == 'C' || bloco == 'D' || bloco == 'F') {
        auto colunas = [&](const char* cst, const char* base, const char* aliq, const char* quant,
                           const char* aliqQuant, const char* valor) {
            ColunasImposto c;
            c.cst = d->pos(cst);
            c.base = d->pos(base);
            c.aliq = d->pos(aliq);
            c.quant = d->pos(quant);
            c.aliqQuant = d->pos(aliqQuant);
            c.valor = d->pos(valor);
            return c;
        };
        d->pis = colunas("CST_PIS", "VL_BC_PIS", "ALIQ_PIS", "QUANT_BC_PIS", "ALIQ_PIS_QUANT", "VL_PIS");
        d->cofins = colunas("CST_COFINS", "VL_BC_COFINS", "ALIQ_COFINS", "QUANT_BC_COFINS", "ALIQ_COFINS_QUANT",
                            "VL_COFINS");
        // A line counts as fiscal when PIS or COFINS has a base column.
        d->linhaFiscal = (d->pis.existe() && d->pis.base >= 0) || (d->cofins.existe() && d->cofins.base >= 0);
        d->consolidada = consolidada(d->reg);
        d->vlItem = d->pos("VL_ITEM");
        // Records without VL_ITEM take their item value from VL_OPR, or else from VL_OPER.
        if (d->vlItem < 0) d->vlItem = d->pos("VL_OPR");
        if (d->vlItem < 0) d->vlItem = d->pos("VL_OPER");
        d->vlDesc = d->pos("VL_DESC");
        d->natBcCred = d->pos("NAT_BC_CRED");
    }
    const Descritor* r = d.get();
    // The Descritor lives on the heap under the map's unique_ptr, so the pointer returned stays
    // valid until the cache is cleared.
    descritores_.emplace(d->reg, std::move(d));
    return r;
}

// "|REG|a|b|" into the line's record and fields. One line's room kept from line to line: its
// fields are views of this line alone.
Linha& Validador::dividirLinha(std::string_view bruta, size_t n) {
    // The one Linha is reused for every line. Its views point into bruta, so they are valid only
    // while the caller's line lives.
    Linha& l = linha_;
    l.numero = n;
    l.d = nullptr;
    // The record's name apart, the fields split from the rest.
    const std::string_view dentro = bruta.substr(1, bruta.size() - 2);
    const size_t barra = dentro.find('|');
    l.reg = dentro.substr(0, barra);
    if (barra == std::string_view::npos) l.v.clear();
    else DividirEm(dentro.substr(barra + 1), '|', l.v);
    return l;
}

void Validador::linhaBruta(std::string_view bruta, bool terminadaLF) {
    // Every line is numbered, ignored ones too, so both halves give each line the same number.
    const size_t n = ++numero_;
    res_.linhas = n;
    etapa_ = 0;
    if (papel_ == Papel::Campos) {
        // Only the fields of a line read as a record: what else is wrong is the other half's.
        if (!bruta.empty() && bruta.back() == '\r') bruta.remove_suffix(1);
        // The Campos half skips malformed lines without a finding, because the other half reports
        // them.
        if (bruta.size() < 2 || bruta.front() != '|' || bruta.back() != '|') return;
        Linha& l = dividirLinha(bruta, n);
        if (nomeDeRegistro(l.reg)) registro(l);
        return;
    }
    // Each line must end in CR LF: a missing LF is reported only on the last line, and a missing
    // CR on any line.
    if (!terminadaLF) erro(n, {}, "a última linha não termina em CR LF");
    if (!bruta.empty() && bruta.back() == '\r') bruta.remove_suffix(1);
    else if (terminadaLF) erro(n, {}, "linha terminada sem CR");
    // Only the first line after 9999 is reported.
    if (viu9999_ && !depois9999_) {
        depois9999_ = true;
        erro(n, {}, "linha depois do registro 9999");
    }
    if (bruta.empty()) {
        erro(n, {}, "linha vazia");
        return;
    }
    if (bruta.size() < 2 || bruta.front() != '|' || bruta.back() != '|') {
        erro(n, {}, "linha fora do formato |REG|...|: " + Texto_Mensagem(bruta, 40));
        return;
    }
    // The first line that looks like UTF-8 is remembered. estruturaFim warns about it once.
    if (!linhaUtf8_ && pareceUtf8(bruta)) linhaUtf8_ = n;

    Linha& l = dividirLinha(bruta, n);
    if (!nomeDeRegistro(l.reg)) {
        erro(n, {}, "registro inválido: " + Texto_Mensagem(l.reg, 20));
        return;
    }
    registro(l);
}

void Validador::linhaLonga(std::string_view inicio, bool terminadaLF) {
    const size_t n = ++numero_;
    res_.linhas = n;
    etapa_ = 0;
    // The Campos half only counts a long line. Reporting it belongs to the other half.
    if (papel_ == Papel::Campos) return;
    if (!terminadaLF) erro(n, {}, "a última linha não termina em CR LF");
    erro(n, {}, "linha com mais de " + num(static_cast<long long>(MAXIMO_LINHA)) + " caracteres: " +
                    Texto_Mensagem(inicio, 40));
}

void Validador::registro(Linha& l) {
    const bool campos = papel_ != Papel::SemCampos, resto = papel_ != Papel::Campos;
    // The version is read from COD_VER only when 0000 is the first line.
    if (l.numero == 1 && l.reg == "0000") {
        const int v = l.v.empty() ? 0 : Versao_Leiaute(l.v[0]);
        if (v) versao_ = v;
        else if (resto) erro(l.numero, l.reg, "COD_VER " + Texto_Mensagem(l.at(0)) + ": versão do leiaute desconhecida");
        descritores_.clear();
    }
    l.d = descritor(l.reg);
    const Descritor& d = *l.d;
    if (!resto) {
        // The Campos half checks only lines whose field count matches. The other half reports
        // count mismatches, so no finding is made twice.
        if (d.conhecido && l.v.size() == d.nomes.size() && d.layout) {
            etapa_ = 1;
            verificarCampos(l);
        }
        return;
    }
    // Counters and structure run before the known and field-count tests, so block counts, 9900
    // totals and the hierarchy cover every line.
    contadores(l);
    estrutura(l);

    if (!d.conhecido) {
        auto& nc = naoConferidos_[d.reg];
        // The count grows on every line of the record, and the line number of its first occurrence
        // is kept for the warning.
        if (!nc.first++) nc.second = l.numero;
        // Only the first such record found is kept as the example.
        if (apuracaoNaoSeguida(d.reg) && !registrosDeApuracaoFora_) {
            registrosDeApuracaoFora_ = true;
            exemploFora_ = d.reg;
        }
        return;
    }
    // A wrong count on a layout record is an error on every line. On a read-only record it is
    // warned once per record name, through the set insert.
    if (l.v.size() != d.nomes.size()) {
        if (d.layout) {
            erro(l.numero, l.reg, num(l.v.size()) + " campos; o leiaute " + Codigo_Versao_Leiaute(versao_) +
                                      " pede " + num(d.nomes.size()));
        } else if (contagemErrada_.insert(d.reg).second) {
            aviso(l.numero, l.reg, num(l.v.size()) + " campos, esperados " + num(d.nomes.size()) +
                                       "; os registros " + d.reg + " não foram conferidos");
        }
        return;
    }
    // etapa_ orders findings within one line: 1 for fields, 2 for references and totals.
    // juntarMetades uses it to merge the two halves.
    etapa_ = 1;
    // In the SemCampos half this is skipped, because the Campos half checks the fields.
    if (d.layout && campos) verificarCampos(l);
    etapa_ = 2;
    referencias(l);
    apuracao(l);
}

void Validador::verificarCampos(const Linha& l) {
    const Descritor& d = *l.d;
    // d.campos lines up with l.v, because registro has already matched the field count.
    for (size_t i = 0; i < l.v.size(); ++i) verificarCampo(l, *d.campos[i], l.v[i]);
    for (int p : d.obrigatorios)
        if (l.v[p].empty()) erro(l.numero, l.reg, std::string(d.campos[p]->nome) + ": campo obrigatório vazio");
}

void Validador::verificarCampo(const Linha& l, const CampoLayout& c, std::string_view v) {
    // An empty field passes here. Whether it is required is checked in verificarCampos.
    if (v.empty()) return;
    // The field's name goes only into messages: built for them alone.
    auto nome = [&c]() { return std::string(c.nome); };
    for (char ch : v) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F) {
            erro(l.numero, l.reg, nome() + ": caractere de controle");
            return;
        }
    }
    // Windows-1252: one byte is one character.
    const size_t n = v.size();
    // A field of exact size must match it. Otherwise a size of 0 means there is no maximum.
    auto tamanho = [&](size_t t) {
        if (c.exato && t != static_cast<size_t>(c.tamanho))
            erro(l.numero, l.reg, nome() + " " + Texto_Mensagem(v) + ": tamanho " + num(t) + ", deve ser " + num(c.tamanho));
        else if (c.tamanho > 0 && t > static_cast<size_t>(c.tamanho))
            erro(l.numero, l.reg, nome() + ": tamanho " + num(t) + ", máximo " + num(c.tamanho));
    };
    if (c.tipo == 'C') {
        tamanho(n);
        return;
    }
    std::string_view s = v;
    // A negative value is reported, then the rest of the field is checked without its sign.
    if (s.front() == '-') {
        erro(l.numero, l.reg, nome() + ": valor negativo " + Texto_Mensagem(v));
        s.remove_prefix(1);
    }
    const size_t virgula = s.find(',');
    const std::string_view inteira = s.substr(0, virgula);
    const std::string_view decimais = virgula == std::string_view::npos ? std::string_view() : s.substr(virgula + 1);
    // A comma is accepted only in fields with decimals greater than 0.
    if (!SoDigitos(inteira) || (virgula != std::string_view::npos && (!SoDigitos(decimais) || c.decimais <= 0))) {
        erro(l.numero, l.reg, nome() + ": não numérico: " + Texto_Mensagem(v));
        return;
    }
    if (c.decimais >= 0 && static_cast<int>(decimais.size()) > c.decimais)
        erro(l.numero, l.reg, nome() + ": mais de " + num(c.decimais) + " decimais: " + Texto_Mensagem(v));
    // The size counts the digits and the comma, but not the sign.
    tamanho(s.size());
    // Dates are DDMMYYYY. Example: "29022023" fails (not a leap year), "31042024" fails, and any
    // year before 1900 fails. A date field of another length gets only the size check. stoi is
    // safe here because the digits were checked above.
    if (c.data && s.size() == 8) {
        const int dia = (s[0] - '0') * 10 + (s[1] - '0'), mes = (s[2] - '0') * 10 + (s[3] - '0');
        const int ano = std::stoi(std::string(s.substr(4)));
        static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
        const bool ok = mes >= 1 && mes <= 12 && dia >= 1 && dia <= dias[mes - 1] &&
                        !(mes == 2 && dia == 29 && !bissexto) && ano >= 1900;
        if (!ok) erro(l.numero, l.reg, nome() + ": data inválida " + Texto_Mensagem(v));
    }
}

void Validador::contadores(const Linha& l) {
    auto contado = porRegistro_.find(l.reg);
    if (contado == porRegistro_.end()) contado = porRegistro_.emplace(std::string(l.reg), 0).first;
    ++contado->second;
    const char b = l.reg[0];
    ++linhasBloco_[b];
    // The x001 record opens a block and x990 closes it. The IND_MOV of an opening record is kept
    // together with its line.
    const bool abertura = l.reg.substr(1) == "001", encerramento = l.reg.substr(1) == "990";
    if (abertura) indMov_[b] = {std::string(l.at(0)), l.numero};
    else if (!encerramento && l.reg != "0000" && l.reg != "9999") ++dadosBloco_[b];
    // 9999 is left out here and added back in estruturaFim.
    if (b == '9' && l.reg != "9999") ++linhasBloco9_;

    long long n = 0;
    if (l.reg == "9900") {
        if (l.v.size() < 2) return;
        const std::string alvo(l.v[0]);
        if (!LerInteiro(l.v[1], n)) return;
        // The first 9900 for a record is kept. A repeat is an error and does not replace the
        // count.
        if (!declarados9900_.emplace(alvo, std::make_pair(n, l.numero)).second)
            erro(l.numero, l.reg, "9900 repetido para " + Texto_Mensagem(alvo));
    } else if (l.reg == "9990") {
        if (!l.v.empty() && LerInteiro(l.v[0], n)) declarado9990_ = n;
        linha9990_ = l.numero;
    } else if (l.reg == "9999") {
        if (!l.v.empty() && LerInteiro(l.v[0], n)) declarado9999_ = n;
        linha9999_ = l.numero;
    } else if (encerramento && b != '9') {
        // The block's lines so far, this closing included.
        const long long real = linhasBloco_[b];
        if (!l.v.empty() && LerInteiro(l.v[0], n) && n != real)
            erro(l.numero, l.reg, "QTD_LIN_" + std::string(1, b) + " " + num(n) + " diferente das " + num(real) +
                                      " linhas do bloco");
        auto im = indMov_.find(b);
        const long long dados = dadosBloco_[b];
        if (im != indMov_.end()) {
            // IND_MOV "1" with data records is an error. "0" with none is a warning.
            if (im->second.first == "1" && dados > 0)
                erro(im->second.second, std::string(1, b) + "001",
                     "IND_MOV 1 (sem dados) num bloco com " + num(dados) + " registros de dados");
            else if (im->second.first == "0" && dados == 0)
                aviso(im->second.second, std::string(1, b) + "001", "IND_MOV 0 num bloco sem registros de dados");
        }
    }
}

void Validador::estrutura(const Linha& l) {
    const char b = l.reg[0];
    const std::string reg(l.reg);
    if (l.reg == "0000") {
        if (viu0000_) erro(l.numero, l.reg, "registro 0000 repetido");
        else if (l.numero != 1) erro(l.numero, l.reg, "o registro 0000 deve ser a primeira linha");
        viu0000_ = true;
        cnpj0000_ = std::string(l.campo("CNPJ"));
    } else if (!viu0000_ && numero_ > 0 && ultimoReg_.empty()) {
        erro(l.numero, l.reg, "o arquivo não começa pelo registro 0000");
        viu0000_ = true;
    }
    if (l.reg == "9999") viu9999_ = true;

    if (Ordem_do_Bloco(b) < 0) {
        erro(l.numero, l.reg, std::string("bloco ") + b + " desconhecido");
    } else if (b != bloco_) {
        if (bloco_ && ultimoReg_ != std::string(1, bloco_) + "990")
            erro(ultimaLinha_, ultimoReg_, std::string("o bloco ") + bloco_ + " não termina em " + bloco_ + "990");
        if (blocosVistos_.count(b))
            erro(l.numero, l.reg, std::string("bloco ") + b + " repetido");
        else if (bloco_ && Ordem_do_Bloco(b) < Ordem_do_Bloco(bloco_))
            erro(l.numero, l.reg, std::string("bloco ") + b + " depois do bloco " + bloco_);
        else if (Blocos_do_Leiaute(versao_).find(b) == std::string::npos)
            erro(l.numero, l.reg, std::string("bloco ") + b + " inexistente no leiaute " + Codigo_Versao_Leiaute(versao_));
        if (l.reg.substr(1) != "001" && l.reg != "0000")
            erro(l.numero, l.reg, std::string("o bloco ") + b + " não começa por " + b + "001");
        blocosVistos_.insert(b);
        bloco_ = b;
        pilha_.clear();
    } else if (l.reg == "0001" && ultimoReg_ != "0000") {
        erro(l.numero, l.reg, "o registro 0001 deve vir logo depois do 0000");
    } else if (l.reg == "9999" && ultimoReg_ != "9990") {
        erro(l.numero, l.reg, "o registro 9999 deve vir logo depois do 9990");
    }

    // An establishment is identified in a block only when it has records there.
    const bool x010 = l.reg.substr(1) == "010" && (b == 'A' || b == 'C' || b == 'D' || b == 'F');
    // A pending x010 is closed by the next x010 or by the block's x990, through fecharX010, before
    // a new one is noted. Any other record clears the pending line number.
    if (x010 || l.reg.substr(1) == "990") {
        fecharX010();
        if (x010) {
            x010SemDocumento_ = l.numero;
            x010Reg_ = reg;
        }
    } else {
        x010SemDocumento_ = 0;
    }

    // Hierarchy: a record of level n sits under the last open record of level n-1, which must
    // be its parent. Records we do not know are left out of the chain.
    const Descritor& d = *l.d;
    if (d.conhecido && d.nivel >= 0) {
        const size_t nivel = static_cast<size_t>(d.nivel);
        if (nivel >= 2 && !d.pai.empty()) {
            // pilha_[k] is the last record seen at level k in the block. Example: C001(1),
            // C010(2), C100(3), then C170(4) expects pilha_[3] == "C100". A C170 right after C010
            // finds the stack too short and is reported as being under C010.
            const std::string aberto = pilha_.size() >= nivel ? pilha_[nivel - 1] : std::string();
            if (aberto != d.pai) {
                // Name the record it actually follows: the deepest one still open.
                std::string sob = aberto;
                for (size_t i = pilha_.size(); sob.empty() && i-- > 0;) sob = pilha_[i];
                erro(l.numero, l.reg, reg + " fora de um registro " + d.pai +
                                          (sob.empty() ? std::string() : " (está sob " + sob + ")"));
            }
        }
        // The resize drops deeper levels, so a new C100 closes the children of the previous one.
        pilha_.resize(nivel + 1);
        pilha_[nivel] = reg;
    }
    ultimoReg_ = reg;
    ultimaLinha_ = l.numero;
}

void Validador::estruturaFim() {
    if (!viu0000_) erro(0, {}, "o arquivo não começa pelo registro 0000");
    if (!viu9999_) erro(numero_, {}, "o arquivo não termina pelo registro 9999");
    else if (bloco_ == '9' && ultimoReg_ != "9999")
        erro(ultimaLinha_, ultimoReg_, "o arquivo não termina pelo registro 9999");
    for (char b : Blocos_do_Leiaute(versao_))
        if (!blocosVistos_.count(b)) erro(0, {}, std::string("bloco ") + b + " ausente");

    // Block 9: 9900 per record, 9990, 9999.
    for (const auto& [reg, qtd] : porRegistro_) {
        auto it = declarados9900_.find(reg);
        if (it == declarados9900_.end()) {
            erro(linha9990_ ? linha9990_ : 0, "9900", "registro " + reg + " (" + num(qtd) + " linhas) sem 9900");
        } else if (it->second.first != qtd) {
            erro(it->second.second, "9900", "QTD_REG_BLC de " + reg + " " + num(it->second.first) + " diferente das " +
                                                num(qtd) + " linhas " + reg + " do arquivo");
        }
    }
    // A 9900 that names a record absent from the file is reported on that 9900's line.
    for (const auto& [reg, dec] : declarados9900_)
        if (!porRegistro_.count(reg))
            erro(dec.second, "9900", "QTD_REG_BLC de " + Texto_Mensagem(reg) + " " + num(dec.first) +
                                         ", mas o arquivo não tem esse registro");
    // The check runs only when QTD_LIN_9 was read. Block 9's lines are counted with 9999 included.
    if (linha9990_ && declarado9990_ >= 0) {
        const long long real = linhasBloco9_ + (viu9999_ ? 1 : 0);
        if (declarado9990_ != real)
            erro(linha9990_, "9990", "QTD_LIN_9 " + num(declarado9990_) + " diferente das " + num(real) +
                                         " linhas do bloco 9");
    }
    // QTD_LIN is compared with every line read, malformed ones included.
    if (linha9999_ && declarado9999_ >= 0 && declarado9999_ != static_cast<long long>(numero_))
        erro(linha9999_, "9999", "QTD_LIN " + num(declarado9999_) + " diferente das " + num(numero_) + " linhas do arquivo");

    for (const auto& [reg, q] : naoConferidos_)
        aviso(q.second, reg, "registro fora da tabela de leiaute (" + num(q.first) + (q.first == 1 ? " linha" : " linhas") +
                                 "): campos não conferidos");
    if (linhaUtf8_)
        aviso(linhaUtf8_, {}, "o texto parece estar em UTF-8; o arquivo deve ser gravado em ISO 8859-1 (Windows-1252)");
}

void Validador::concluir() {
    if (papel_ != Papel::Tudo) {
        // The halves are put in line order when put together.
        if (papel_ == Papel::Campos) return;
        noFim_ = true;
        estruturaFim();
        referenciasFim();
        apuracaoFim();
        return;
    }
    estruturaFim();
    referenciasFim();
    apuracaoFim();
    std::stable_sort(res_.achados.begin(), res_.achados.end(),
                     [](const AchadoValidacao& a, const AchadoValidacao& b) { return a.linha < b.linha; });
}

}  // namespace validacao

std::string Formatar_Decimal(long long valor, int escala) {
    const bool negativo = valor < 0;
    // The value is negated in unsigned arithmetic, so LLONG_MIN formats correctly.
    unsigned long long u = negativo ? 0ULL - static_cast<unsigned long long>(valor) : static_cast<unsigned long long>(valor);
    std::string s = std::to_string(u);
    if (escala > 0) {
        // Zero-padding leaves at least one digit before the comma. Example: 5 with scale 2 becomes
        // "005" and then "0,05". -150 becomes "-1,50".
        if (s.size() <= static_cast<size_t>(escala)) s.insert(0, static_cast<size_t>(escala) + 1 - s.size(), '0');
        s.insert(s.size() - static_cast<size_t>(escala), ",");
    }
    return negativo ? "-" + s : s;
}

std::string AchadoValidacao::formatar() const {
    std::string s = linha ? "Linha " + std::to_string(linha) : std::string("Arquivo");
    if (!reg.empty()) s += " " + reg;
    s += ": ";
    if (gravidade == Gravidade::Aviso) s += "aviso: ";
    return s + texto;
}

std::string ResultadoValidacao::resumo() const {
    if (!lido) return "Validação: não foi possível ler o arquivo " + caminho + ".";
    auto plural = [](size_t n, const char* um, const char* varios) {
        return std::to_string(n) + " " + (n == 1 ? um : varios);
    };
    std::string s = "Validação: " + plural(linhas, "linha", "linhas") + ", " + plural(erros, "erro", "erros") + ", " +
                    plural(avisos, "aviso", "avisos");
    if (naoListados) s += " (" + std::to_string(naoListados) + " não listados)";
    return s + ".";
}

namespace {

// Splits the bytes ler hands over into lines for v (each without its LF); false when there
// were none at all.
template <class Ler>
bool linhas(Ler&& ler, validacao::Validador& v) {
    std::string pendente;
    bool longa = false;
    std::vector<char> bloco(1 << 20);
    bool vazio = true;
    size_t n;
    // Input is read in 1 MiB chunks. pendente carries a line across chunk boundaries. The LF is
    // dropped and the CR kept, so linhaBruta can check it.
    while ((n = ler(bloco.data(), bloco.size())) > 0) {
        vazio = false;
        size_t inicio = 0;
        while (inicio < n) {
            const char* p = static_cast<const char*>(std::memchr(bloco.data() + inicio, '\n', n - inicio));
            const size_t fim = p ? static_cast<size_t>(p - bloco.data()) : n;
            if (!longa) {
                pendente.append(bloco.data() + inicio, fim - inicio);
                // The test comes after the append, so a line of exactly MAXIMO_LINHA bytes is
                // kept. A longer one keeps its first 40 bytes, and the rest up to its LF is thrown
                // away.
                if (pendente.size() > validacao::MAXIMO_LINHA) {
                    longa = true;
                    pendente.resize(40);
                }
            }
            if (p) {
                if (longa) {
                    v.linhaLonga(pendente, true);
                    longa = false;
                } else {
                    v.linhaBruta(pendente, true);
                }
                pendente.clear();
                inicio = fim + 1;
            } else {
                inicio = n;
            }
        }
    }
    // Text left without a final LF becomes a last line with terminadaLF false. Input that ends in
    // LF adds no empty line.
    if (longa) v.linhaLonga(pendente, false);
    else if (!pendente.empty()) v.linhaBruta(pendente, false);
    return !vazio;
}

// One validator's pass (papel: all of it, or one half); origens: where its listed findings
// were made, for a half.
template <class Ler>
ResultadoValidacao validar(Ler&& ler, size_t limite, validacao::Papel papel = validacao::Papel::Tudo,
                           std::vector<validacao::OrigemAchado>* origens = nullptr) {
    ResultadoValidacao res;
    res.lido = true;
    validacao::Validador v(res, limite, papel);
    if (!linhas(ler, v)) {
        // An empty file gets one error, and not in the Campos half, so the merged result counts it
        // once.
        if (papel != validacao::Papel::Campos) {
            res.achados.push_back({0, {}, Gravidade::Erro, "arquivo vazio"});
            ++res.erros;
            if (origens) origens->push_back({0, 0});
        }
        return res;
    }
    v.concluir();
    // Origins are copied after concluir, so they include the end-of-file findings.
    if (origens) *origens = v.origens();
    return res;
}

// The two halves' findings as one validator would have listed them: in the order it would have
// found them, the first `limite` of them, then in line order.
ResultadoValidacao juntarMetades(ResultadoValidacao resto, const std::vector<validacao::OrigemAchado>& origensResto,
                                 ResultadoValidacao campos, const std::vector<validacao::OrigemAchado>& origensCampos,
                                 size_t limite) {
    // An empty file has its one finding, listed whatever the limit, and no fields.
    if (resto.linhas == 0) return resto;
    struct Item {
        validacao::OrigemAchado origem;
        AchadoValidacao* achado;
    };
    std::vector<Item> todos;
    todos.reserve(resto.achados.size() + campos.achados.size());
    for (size_t i = 0; i < resto.achados.size(); ++i) todos.push_back({origensResto.at(i), &resto.achados[i]});
    for (size_t i = 0; i < campos.achados.size(); ++i) todos.push_back({origensCampos.at(i), &campos.achados[i]});
    // One line's fields are checked at a moment of their own (etapa 1): the halves never tie.
    std::stable_sort(todos.begin(), todos.end(), [](const Item& a, const Item& b) { return a.origem < b.origem; });
    ResultadoValidacao r;
    r.lido = resto.lido && campos.lido;
    r.linhas = resto.linhas;
    r.erros = resto.erros + campos.erros;
    r.avisos = resto.avisos + campos.avisos;
    // The first limite findings in the order a single pass would make them are kept, so the listed
    // set matches a single pass. Everything else is counted as not listed.
    const size_t listados = std::min(limite, todos.size());
    r.achados.reserve(listados);
    for (size_t i = 0; i < listados; ++i) r.achados.push_back(std::move(*todos[i].achado));
    r.naoListados = r.erros + r.avisos - listados;
    std::stable_sort(r.achados.begin(), r.achados.end(),
                     [](const AchadoValidacao& a, const AchadoValidacao& b) { return a.linha < b.linha; });
    return r;
}

// A file of a few megabytes is validated as it is written, not after its last block: the
// blocks are small, and the writer may be a few megabytes ahead.
constexpr size_t TAMANHO_BLOCO_PARALELO = 1 << 17;
// 32 blocks of 128 KiB hold at most 4 MiB ahead of the slower half.
constexpr size_t BLOCOS_NA_FILA = 32;

// The file's bytes in blocks, read by two validators in threads of their own, each at its own
// pace: a block goes once both read it; the writer waits while the slower is a few behind.
class ValidacaoEmDois {
public:
    // Both threads start at once and wait in tirar until blocks arrive.
    explicit ValidacaoEmDois(size_t limite) : limite_(limite) {
        resto_ = std::thread([this] { metade(0, validacao::Papel::SemCampos); });
        campos_ = std::thread([this] { metade(1, validacao::Papel::Campos); });
    }
    ~ValidacaoEmDois() {
        {
            std::lock_guard<std::mutex> trava(m_);
            fim_ = true;
        }
        cv_.notify_all();
        if (resto_.joinable()) resto_.join();
        if (campos_.joinable()) campos_.join();
    }
    ValidacaoEmDois(const ValidacaoEmDois&) = delete;
    ValidacaoEmDois& operator=(const ValidacaoEmDois&) = delete;

    void por(std::string bloco) {
        // An empty block would make ler return 0 and end a half's input early, so it is dropped.
        if (bloco.empty()) return;
        auto b = std::make_shared<const std::string>(std::move(bloco));
        std::unique_lock<std::mutex> trava(m_);
        // The writer waits while 32 blocks are queued, or stops when a half has failed, in which
        // case the block is discarded.
        cv_.wait(trava, [&] { return fila_.size() < BLOCOS_NA_FILA || falhou_; });
        if (falhou_) return;
        fila_.push_back(std::move(b));
        cv_.notify_all();
    }
    // Every byte handed over: the result, or nothing when a half could not run.
    std::optional<ResultadoValidacao> concluir() {
        {
            std::lock_guard<std::mutex> trava(m_);
            fim_ = true;
        }
        cv_.notify_all();
        resto_.join();
        campos_.join();
        // A failed or missing half gives nullopt, and the callers then validate in one pass.
        if (falhou_ || !res_[0] || !res_[1]) return std::nullopt;
        return juntarMetades(std::move(*res_[0]), origens_[0], std::move(*res_[1]), origens_[1], limite_);
    }

private:
    std::shared_ptr<const std::string> tirar(int i) {
        std::unique_lock<std::mutex> trava(m_);
        cv_.wait(trava, [&] { return pos_[i] < primeiro_ + fila_.size() || fim_ || falhou_; });
        // After fim_, a half that has read every block gets nullptr. Its ler then returns 0, which
        // ends its input.
        if (falhou_ || pos_[i] >= primeiro_ + fila_.size()) return nullptr;
        auto b = fila_[pos_[i] - primeiro_];
        ++pos_[i];
        // Front blocks read by both halves are dropped. primeiro_ keeps the absolute index so pos_
        // stays valid. Example: primeiro_ 5 with blocks 5 to 7 queued and pos_ {7, 6} drops block
        // 5, and primeiro_ becomes 6.
        while (!fila_.empty() && std::min(pos_[0], pos_[1]) > primeiro_) {
            fila_.pop_front();
            ++primeiro_;
        }
        // Wakes the writer waiting for room, and the other half.
        cv_.notify_all();
        return b;
    }
    void metade(int i, validacao::Papel papel) {
        std::shared_ptr<const std::string> lendo;
        size_t pos = 0;
        // The shared_ptr keeps a block alive after tirar has popped it from the queue.
        auto ler = [&](char* buf, size_t tam) -> size_t {
            if (!lendo || pos == lendo->size()) {
                lendo = tirar(i);
                pos = 0;
                if (!lendo) return 0;
            }
            const size_t n = std::min(tam, lendo->size() - pos);
            std::memcpy(buf, lendo->data() + pos, n);
            pos += n;
            return n;
        };
        try {
            std::vector<validacao::OrigemAchado> origens;
            ResultadoValidacao r = validar(ler, limite_, papel, &origens);
            // Results are stored under the mutex. concluir reads them only after joining.
            std::lock_guard<std::mutex> trava(m_);
            res_[i] = std::move(r);
            origens_[i] = std::move(origens);
        } catch (...) {
            // Without this half there is no result: the writer must not wait for it either.
            std::lock_guard<std::mutex> trava(m_);
            // falhou_ also makes tirar return nullptr to the other half, so that half stops too.
            falhou_ = true;
            cv_.notify_all();
        }
    }

    const size_t limite_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<const std::string>> fila_;
    size_t primeiro_ = 0;        // the place in the file's blocks of fila_.front()
    size_t pos_[2] = {0, 0};     // the next block each half reads
    bool fim_ = false, falhou_ = false;
    std::optional<ResultadoValidacao> res_[2];
    std::vector<validacao::OrigemAchado> origens_[2];
    std::thread resto_, campos_;
};

// Whether the halves run at once: with one core, the whole in one pass costs less.
bool emDois() { return leiturasSimultaneas() >= 2; }

}  // namespace

ResultadoValidacao Validar_Arquivo_EFD(const std::string& caminho, size_t limiteListados) {
    std::FILE* f = std::fopen(caminho.c_str(), "rb");
    if (!f) {
        ResultadoValidacao r;
        r.caminho = caminho;
        return r;
    }
    bool falhou = false;
    auto ler = [&](char* buf, size_t tam) {
        const size_t n = std::fread(buf, 1, tam, f);
        // A read error ends the loop as end of file would, but is remembered.
        if (n == 0 && std::ferror(f)) falhou = true;
        return n;
    };
    std::optional<ResultadoValidacao> dois;
    if (emDois()) {
        ValidacaoEmDois v(limiteListados);
        for (;;) {
            std::string bloco(TAMANHO_BLOCO_PARALELO, '\0');
            const size_t n = ler(bloco.data(), bloco.size());
            if (n == 0) break;
            bloco.resize(n);
            v.por(std::move(bloco));
        }
        // After a read error, concluir is skipped and the destructor joins the halves.
        if (!falhou) dois = v.concluir();
    }
    ResultadoValidacao r;
    if (dois) {
        r = std::move(*dois);
    } else {
        // One core, a failed half or a read error: the file is read again from the start in one
        // pass.
        std::rewind(f);
        falhou = false;
        r = validar(ler, limiteListados);
    }
    std::fclose(f);
    r.caminho = caminho;
    // lido is false when the pass that produced the result hit a read error.
    if (falhou) r.lido = false;
    return r;
}

struct ValidacaoEmParalelo::Estado {
    explicit Estado(size_t limite) : dois(limite) {}
    ValidacaoEmDois dois;
};

ValidacaoEmParalelo::ValidacaoEmParalelo(size_t limiteListados) : e_(std::make_unique<Estado>(limiteListados)) {
    bloco_.reserve(TAMANHO_BLOCO_PARALELO);
}

ValidacaoEmParalelo::~ValidacaoEmParalelo() = default;

void ValidacaoEmParalelo::entregar() {
    e_->dois.por(std::move(bloco_));
    // The moved-from string is reset to a known empty state before the new reserve.
    bloco_ = std::string();
    bloco_.reserve(TAMANHO_BLOCO_PARALELO);
}

void ValidacaoEmParalelo::escrever(std::string_view bytes) {
    bloco_.append(bytes);
    // A large write is handed on whole, so a block can be bigger than TAMANHO_BLOCO_PARALELO.
    if (bloco_.size() >= TAMANHO_BLOCO_PARALELO) entregar();
}

std::optional<ResultadoValidacao> ValidacaoEmParalelo::concluir(const std::string& caminho) {
    // Hands on the last, partial block before waiting for the halves.
    if (!bloco_.empty()) entregar();
    std::optional<ResultadoValidacao> r = e_->dois.concluir();
    if (r) r->caminho = caminho;
    return r;
}

ResultadoValidacao validacao::Validar_Conteudo_Num_So(std::string_view bytes, size_t limiteListados) {
    size_t pos = 0;
    return validar(
        [&](char* buf, size_t tam) {
            // Once pos reaches the end, n is 0, which ends the input.
            const size_t n = std::min(tam, bytes.size() - pos);
            std::memcpy(buf, bytes.data() + pos, n);
            pos += n;
            return n;
        },
        limiteListados);
}

ResultadoValidacao Validar_Conteudo_EFD(std::string_view bytes, size_t limiteListados) {
    if (emDois()) {
        ValidacaoEmDois v(limiteListados);
        for (size_t pos = 0; pos < bytes.size(); pos += TAMANHO_BLOCO_PARALELO)
            v.por(std::string(bytes.substr(pos, TAMANHO_BLOCO_PARALELO)));
        // Falls back to one pass when either half failed.
        if (std::optional<ResultadoValidacao> r = v.concluir()) return std::move(*r);
    }
    return validacao::Validar_Conteudo_Num_So(bytes, limiteListados);
}

}  // namespace zelta
