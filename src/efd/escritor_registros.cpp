/*
 * Builds each record line of the file from typed or text values, checks it against the layout of
 * the current version, counts it and writes it. Fun_Reg is the core. It finds the record's layout
 * and its cached Forma, formats each value into the reused textos_, and strips pipes and control
 * bytes. It then checks each field (verificarCampo) and the rules that span fields
 * (regrasDoRegistro), and either reports a build error naming the rows the line belongs to, or
 * joins the line and counts it in tabela_ and its block counter. Across calls the writer keeps the
 * version (taken from a 0000's COD_VER), the period and CNPJs of accepted 0000/0140 lines, the
 * last C100's IND_OPER and the context stack. Fun_Bloco_9 reads tabela_, so it must come after
 * every other line.
 */
#include "efd/escritor_registros.h"

#include <cstring>
#include <string>

#include "base/formato.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// The business system's number for an invalid procedure call: a line that does not fit its
// layout is a programming error of the block writer that built it.
constexpr int ERRO_CHAMADA_INVALIDA = 5;

// Maps a block letter to its slot 0..9 in contadores_. An unknown letter gives -1, which
// Contador_Bloco sends to contadorInvalido_, so counting never indexes outside the array.
int indiceBloco(char bloco) {
    switch (bloco) {
        case '0': return 0;
        case 'A': return 1;
        case 'C': return 2;
        case 'D': return 3;
        case 'F': return 4;
        case 'I': return 5;
        case 'M': return 6;
        case 'P': return 7;
        case '1': return 8;
        case '9': return 9;
        default: return -1;
    }
}

// Bytes 0x80 and above are not control bytes here, so the multibyte sequences of UTF-8 text pass
// untouched.
bool controle(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool soAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// A free text cut to n characters of the file, at a character boundary of the converted text.
std::string cortarTexto(const std::string& v, size_t n) {
    // For ASCII text a byte equals a character, so a byte cut is a character cut. Other text is
    // cut in Windows-1252, where each character is one byte, and then converted back, so no UTF-8
    // sequence is split. Blanks exposed at the end are trimmed, so the result can be shorter than
    // n. Example: "Ação X" cut to 5 gives "Ação".
    if (soAscii(v)) return RTrim(v.substr(0, n));
    std::string w = ParaWin1252(v);
    w.resize(n);
    return DeWin1252(RTrim(w));
}

// Takes exactly 8 digits, day, month, year. Example: "29022023" fails because 2023 is not a leap
// year and DIAS[1] is 28; "29022024" passes; 1900 is not a leap year, 2000 is.
bool dataValida(std::string_view ddmmyyyy) {
    if (ddmmyyyy.size() != 8 || !SoDigitos(ddmmyyyy)) return false;
    auto num = [&](size_t ini, size_t n) {
        int r = 0;
        for (size_t i = ini; i < ini + n; ++i) r = r * 10 + (ddmmyyyy[i] - '0');
        return r;
    };
    const int d = num(0, 2), m = num(2, 2), a = num(4, 4);
    // The file covers periods from 2011 on; a year outside this window is a placeholder
    // (30/12/1899, 31/12/9999) or a typing error, never a real document.
    if (a < 1900 || a > 2099 || m < 1 || m > 12 || d < 1) return false;
    static const int DIAS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return d <= DIAS[m - 1] + (m == 2 && bissexto ? 1 : 0);
}

// "ddmmyyyy" -> "yyyymmdd", which compares as text.
std::string ordemData(const std::string& d) { return d.size() == 8 ? d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2) : d; }

// What is wrong with one value for its field ("" when it fits). A free text that is too long
// is cut here, in place.
std::string verificarCampo(const CampoLayout& c, std::string& v, bool ascii) {
    // A zero or negative size in the layout turns the size check off.
    const size_t tamanho = c.tamanho > 0 ? static_cast<size_t>(c.tamanho) : 0;
    // Only free-text character fields of maximum size are cut; exact-size fields are reported
    // instead. Length counts Windows-1252 bytes, which are the file's characters. After a cut the
    // ASCII flag is measured again, because the cut may have dropped the only non-ASCII
    // characters.
    if (c.tipo == 'C' && tamanho && c.livre && !c.exato && (ascii ? v.size() : ParaWin1252(v).size()) > tamanho) {
        v = cortarTexto(v, tamanho);
        ascii = soAscii(v);
    }
    // An empty optional field passes without any size, number or table check.
    if (v.empty()) return c.obrigatorio ? "vazio (campo obrigatório)" : "";
    // Numeric fields hold digits only, or one decimal comma when the field has decimals, with at
    // most that many digits after it. Example with 2 decimals: "12,50" passes; "12,505" and "12.5"
    // fail.
    if (c.tipo == 'N') {
        if (v[0] == '-') return "valor negativo \"" + v + "\"";
        const std::string_view t(v);
        const size_t virgula = t.find(',');
        const bool numero = virgula == std::string_view::npos
                                ? SoDigitos(t)
                                : c.decimais > 0 && SoDigitos(t.substr(0, virgula)) &&
                                      SoDigitos(t.substr(virgula + 1)) &&
                                      t.size() - virgula - 1 <= static_cast<size_t>(c.decimais);
        if (!numero) return "valor não numérico \"" + v + "\"";
        // Dates are numeric fields marked as dates, so they are tested here only after the digit
        // check.
        if (c.data && !dataValida(t)) return "data inválida \"" + v + "\"";
    }
    // Exact fields must have the size exactly; others have it as a maximum. Values over 60
    // characters are shortened in the message.
    if (tamanho) {
        const size_t n = ascii ? v.size() : ParaWin1252(v).size();
        if (c.exato && n != tamanho)
            return "\"" + v + "\" deve ter " + std::to_string(tamanho) + " caracteres";
        if (!c.exato && n > tamanho)
            return "\"" + (n > 60 ? EsquerdaUtf8(v, 60) + "..." : v) + "\" tem " + std::to_string(n) +
                   " caracteres, o máximo é " + std::to_string(tamanho);
    }
    // The table check comes last, so a value that is also too long or not numeric reports that
    // problem instead.
    if (!c.naLista(v)) return "código \"" + v + "\" fora da tabela do leiaute";
    return {};
}

// How a record names the row it came from, for the messages: its key fields.
struct Identificacao {
    // Record name this identification applies to; records not listed here name no row.
    const char* reg;
    const char* texto;      // "%CAMPO%" is replaced by the field's value
};
const Identificacao IDENTIFICACOES[] = {
    {"0140", "estabelecimento CNPJ %CNPJ%"},
    {"0150", "participante %COD_PART% (%NOME%)"},
    {"0190", "unidade %UNID%"},
    {"0200", "item %COD_ITEM% (%DESCR_ITEM%)"},
    {"0500", "conta %COD_CTA%"},
    {"C010", "estabelecimento CNPJ %CNPJ%"},
    {"D010", "estabelecimento CNPJ %CNPJ%"},
    {"C100", "documento nº %NUM_DOC% série %SER% de %DT_DOC%, participante %COD_PART%"},
    {"C170", "item %NUM_ITEM% (%COD_ITEM%)"},
    {"C380", "notas D1 de %DT_DOC_INI% a %DT_DOC_FIN%"},
    {"C400", "ECF %ECF_FAB%"},
    {"C405", "redução Z %CRZ% de %DT_DOC%"},
    {"C500", "documento nº %NUM_DOC% série %SER% de %DT_DOC%, participante %COD_PART%"},
    {"D100", "documento nº %NUM_DOC% série %SER% de %DT_DOC%, participante %COD_PART%"},
    {"D500", "documento nº %NUM_DOC% série %SER% de %DT_DOC%, participante %COD_PART%"},
};

// campos[0] is the record's own REG field, so field i holds textos[i-1]. An unknown name gives "",
// the same as an empty value.
std::string valorDe(const std::vector<const CampoLayout*>& campos, const std::vector<std::string>& textos,
                    std::string_view nome) {
    for (size_t i = 1; i < campos.size(); ++i)
        if (nome == campos[i]->nome) return textos[i - 1];
    return {};
}

// The pieces of a record's identification: literal text (position -1) and the positions, among
// the line's values, of the fields it quotes.
std::vector<std::pair<std::string, int>> pecasIdentificacao(std::string_view reg,
                                                           const std::vector<const CampoLayout*>& campos) {
    // Run once per record type and version, from forma. Example: "unidade %UNID%" with UNID at
    // campos[1] gives [("unidade ", -1), ("", 0)]. A placeholder whose field is not in this
    // version is dropped.
    std::vector<std::pair<std::string, int>> r;
    for (const auto& id : IDENTIFICACOES) {
        if (reg != id.reg) continue;
        std::string texto;
        for (const char* p = id.texto; *p; ++p) {
            if (*p != '%') {
                texto += *p;
                continue;
            }
            const char* fim = std::strchr(p + 1, '%');
            // An unmatched '%' ends the parse; the text after it is lost.
            if (!fim) break;
            const std::string_view nome(p + 1, fim - p - 1);
            // The pending literal is stored before the placeholder so the pieces keep the
            // template's order.
            if (!texto.empty()) r.emplace_back(std::move(texto), -1);
            texto.clear();
            for (size_t i = 1; i < campos.size(); ++i)
                if (nome == campos[i]->nome) {
                    r.emplace_back(std::string(), static_cast<int>(i - 1));
                    break;
                }
            p = fim;
        }
        if (!texto.empty()) r.emplace_back(std::move(texto), -1);
        break;
    }
    return r;
}

// Empty when the record has no identification, and then Fun_Reg pushes no context entry for it.
std::string identificar(const std::vector<std::pair<std::string, int>>& pecas, const std::vector<std::string>& textos) {
    std::string r;
    for (const auto& [texto, i] : pecas) {
        if (i < 0) {
            r += texto;
            continue;
        }
        const std::string& valor = textos[i];
        r += valor.size() > 60 ? EsquerdaUtf8(valor, 60) + "..." : valor;
    }
    return r;
}

// Lets Neutralizar_Campo return most values as a plain copy without rebuilding them.
bool precisaNeutralizar(std::string_view valor) {
    for (unsigned char c : valor)
        if (c == '|' || controle(c)) return true;
    return false;
}

// What one pass over a value tells: whether it must be neutralised, whether it is all ASCII.
enum : unsigned char { B_NEUTRALIZAR = 1, B_NAO_ASCII = 2 };
// The tests of controle and soAscii folded into a 256-entry table built at compile time, so
// Fun_Reg learns both with a single pass per value.
struct ClassesBytes {
    unsigned char c[256];
    constexpr ClassesBytes() : c() {
        for (int i = 0; i < 256; ++i)
            c[i] = static_cast<unsigned char>((i == '|' || i < 0x20 || i == 0x7F ? B_NEUTRALIZAR : 0) |
                                              (i >= 0x80 ? B_NAO_ASCII : 0));
    }
};
constexpr ClassesBytes CLASSES;

// A result of 0 means the value is ASCII with nothing to neutralise.
unsigned char classes(std::string_view valor) {
    unsigned char r = 0;
    for (unsigned char c : valor) r |= CLASSES.c[c];
    return r;
}

}  // namespace

// Allocating form of formatarEm, used for the single COD_VER value of a 0000.
std::string ValorCampo::formatar(const CampoLayout& campo) const {
    std::string s;
    formatarEm(campo, s);
    return s;
}

// s is cleared first so that a text value reuses s's capacity across lines.
void ValorCampo::formatarEm(const CampoLayout& campo, std::string& s) const {
    s.clear();
    switch (tipo_) {
        case Tipo::Texto: s.assign(texto_); return;
        // A negative decimals count in the layout falls back to 2 places.
        case Tipo::Valor: Fmt_Decimal_Em(s, valor_, campo.decimais < 0 ? 2 : campo.decimais); return;
        case Tipo::Inteiro:
            // Only exact-size fields are zero-padded to their size; other integers are formatted
            // with width 0.
            if (campo.exato) Fmt_Zeros_Em(s, inteiro_, campo.tamanho);
            else Fmt_Zeros_Em(s, inteiro_, 0);
            return;
        case Tipo::Data: s.assign(Fmt_Data_Efd(data_)); return;
    }
}

std::string Fmt_Data_Efd(std::string_view texto) { return Fun_Somente_Numeros(texto); }

std::string Fmt_Data_Efd(const Data& data) { return data.vazia() ? std::string() : data.ddmmyyyy(); }

// Example: "a|b\r\nc " becomes "ab c". The pipe is removed rather than replaced, and the CR LF run
// becomes one blank.
std::string Neutralizar_Campo(std::string_view valor) {
    if (!precisaNeutralizar(valor)) return std::string(valor);

    std::string r;
    r.reserve(valor.size());
    // True inside a run of control bytes, so the whole run gives a single blank.
    bool emControle = false;
    for (unsigned char c : valor) {
        if (c == '|') continue;
        if (controle(c)) {
            if (!emControle) r += ' ';
            emControle = true;
            continue;
        }
        emControle = false;
        r += static_cast<char>(c);
    }
    return Trim(r);
}

// Year and month are folded into one month number so each bound is a single comparison. Example:
// June 2012 is 2012*12+6, below 2012*12+7, so version 2; July 2012 gives 3; June 2018 gives 4.
int Versao_Leiaute_Periodo(const Data& inicio) {
    const int mes = inicio.ano * 12 + inicio.mes;
    if (mes < 2012 * 12 + 7) return 2;
    if (mes < 2018 * 12 + 6) return 3;
    if (inicio.ano < 2019) return 4;
    if (inicio.ano == 2019) return 5;
    return 6;
}

bool EscritorEFD::abrir(const std::string& caminho) {
    if (!arquivo_.abrir(caminho, false, true)) {
        Sub_MsgErr_GravaLog("Não foi possível criar o arquivo " + caminho, "Modulo_SPED.Abrir_Arquivo");
        return false;
    }
    return true;
}

bool EscritorEFD::fechar() { return arquivo_.fechar(); }

// The layout version, the cached forms and the open file are left as they are.
void EscritorEFD::reiniciar() {
    tabela_.clear();
    for (long& c : contadores_) c = 0;
    contadorInvalido_ = 0;
    errosConstrucao_ = 0;
    mensagensErro_.clear();
    contexto_.clear();
    dtIni_.clear();
    dtFin_.clear();
    cnpjs0140_.clear();
    indOperDocumento_.clear();
}

// Entry 0 is the running total stored under "9999", so it is skipped, and "9999" answers 0.
long EscritorEFD::Quantidade_Registros(std::string_view reg) const {
    for (size_t i = 1; i < tabela_.size(); ++i)
        if (tabela_[i].reg == reg) return tabela_[i].qtd;
    return 0;
}

// Returns a reference so that callers reset or increment the counter in place.
long& EscritorEFD::Contador_Bloco(char bloco) {
    const int i = indiceBloco(bloco);
    return i < 0 ? contadorInvalido_ : contadores_[i];
}

void EscritorEFD::Sub_Conta_os_Registros(std::string_view reg, long& contadorBloco, bool fechamento) {
    if (reg.empty()) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "Registro sem nome", "Modulo_SPED.Sub_Conta_os_Registros");
        return;
    }
    // The total entry is made on first use, so the first record counted becomes entry 1.
    if (tabela_.empty()) tabela_.push_back({"9999", 0});
    // A file has a few dozen record types: a linear search costs less than a map here.
    bool achou = false;
    for (size_t i = 1; i < tabela_.size(); ++i) {
        if (tabela_[i].reg == reg) {
            ++tabela_[i].qtd;
            achou = true;
            break;
        }
    }
    if (!achou) tabela_.push_back({std::string(reg), 1});
    // Closing lines (X990) count in the table and the total but not in their block counter;
    // Gravar_Encerramento adds one for them.
    if (!fechamento) ++contadorBloco;
    ++tabela_[0].qtd;
}

// Always answers false so callers can return it directly. The counter counts every error even
// after the message list is full.
bool EscritorEFD::erroConstrucao(const std::string& descricao, const std::string& rotina) {
    ++errosConstrucao_;
    if (mensagensErro_.size() < MAX_MENSAGENS_ERRO) mensagensErro_.push_back(descricao);
    Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, descricao, rotina);
    return false;
}

const EscritorEFD::Forma& EscritorEFD::forma(const RegistroLayout& layout) {
    // The field list depends on the version, so a version change drops every cached form.
    // References handed out stay valid until then, since inserting into an unordered_map does not
    // move its elements.
    if (formasVersao_ != versao_) {
        formas_.clear();
        formasVersao_ = versao_;
    }
    auto it = formas_.find(&layout);
    if (it != formas_.end()) return it->second;
    Forma f;
    f.campos = layout.camposDaVersao(versao_);
    f.identificacao = pecasIdentificacao(layout.reg, f.campos);
    for (size_t i = 1; i < f.campos.size(); ++i)
        if (std::string_view(f.campos[i]->nome) == "CFOP") f.cfop = static_cast<int>(i - 1);
    return formas_.emplace(&layout, std::move(f)).first->second;
}

std::string EscritorEFD::Fun_Reg(std::string_view reg, ValoresCampo valores,
                                 const std::string& rotinaErro) {
    // Built only for a message: most lines have none.
    auto rotinaDe = [&]() { return rotinaErro.empty() ? "Modulo_SPED.Fun_Reg" + std::string(reg) : rotinaErro; };
    const RegistroLayout* layout = Layout_Registro(reg);
    if (!layout) {
        erroConstrucao("O registro " + std::string(reg) + " não faz parte do leiaute", rotinaDe());
        return {};
    }
    // The file's version is the COD_VER of its opening record.
    if (reg == "0000" && !valores.empty()) {
        // The version is taken before the version check below, so a 0000 is built with its own
        // COD_VER and sets it for every later line. A COD_VER for which Versao_Leiaute answers 0
        // keeps the current version.
        const CampoLayout codVer = layout->campos[1];
        const int v = Versao_Leiaute(valores[0].formatar(codVer));
        if (v) versao_ = v;
    }
    if (!layout->naVersao(versao_)) {
        erroConstrucao("O registro " + std::string(reg) + " não existe no leiaute " +
                           Codigo_Versao_Leiaute(versao_), rotinaDe());
        return {};
    }
    const Forma& f = forma(*layout);
    const auto& campos = f.campos;
    // campos includes the REG field, so a record with n layout fields takes n-1 values.
    if (valores.size() != campos.size() - 1) {
        erroConstrucao("O registro " + std::string(reg) + " recebeu " + std::to_string(valores.size()) +
                           " campos e o leiaute " + Codigo_Versao_Leiaute(versao_) + " pede " +
                           std::to_string(campos.size() - 1), rotinaDe());
        return {};
    }

    // A member vector, so each value's storage is reused from one line to the next.
    std::vector<std::string>& textos = textos_;
    textos.resize(valores.size());
    std::string problemas;
    for (size_t i = 0; i < valores.size(); ++i) {
        valores[i].formatarEm(*campos[i + 1], textos[i]);
        unsigned char cl = classes(textos[i]);
        // Values are cleaned before they are checked, so size and table checks see the text that
        // would be written.
        if (cl & B_NEUTRALIZAR) {
            textos[i] = Neutralizar_Campo(textos[i]);
            cl = classes(textos[i]);
        }
        const std::string p = verificarCampo(*campos[i + 1], textos[i], (cl & B_NAO_ASCII) == 0);
        // Every field is checked, so a single message lists all problems of the line, separated by
        // "; ".
        if (!p.empty()) problemas += std::string(problemas.empty() ? "" : "; ") + campos[i + 1]->nome + " " + p;
    }
    const std::string p = regrasDoRegistro(reg, f, textos);
    if (!p.empty()) problemas += (problemas.empty() ? "" : "; ") + p;

    // The rows this line belongs to, so a refusal names what to fix.
    while (!contexto_.empty() && contexto_.back().first >= layout->nivel) contexto_.pop_back();
    const std::string proprio = identificar(f.identificacao, textos);
    if (!problemas.empty()) {
        std::string onde;
        for (const auto& [nivel, texto] : contexto_) onde += (onde.empty() ? "" : ", ") + texto;
        if (!proprio.empty()) onde += (onde.empty() ? "" : ", ") + proprio;
        erroConstrucao("Registro " + std::string(reg) + (onde.empty() ? "" : " (" + onde + ")") + ": " + problemas,
                       rotinaDe());
    }
    // Pushed even when the line is refused, so errors in its child lines still name it.
    if (!proprio.empty()) contexto_.emplace_back(layout->nivel, proprio);
    // IND_OPER is kept even from a refused C100, so its C170 items are still checked for CFOP
    // direction.
    if (reg == "C100") indOperDocumento_ = valorDe(campos, textos, "IND_OPER");
    if (!problemas.empty()) return {};
    // The period and the CNPJ list take values only from accepted lines. The 0140 rule runs before
    // this push, so a CNPJ never clashes with itself.
    if (reg == "0000") {
        dtIni_ = valorDe(campos, textos, "DT_INI");
        dtFin_ = valorDe(campos, textos, "DT_FIN");
    } else if (reg == "0140") {
        cnpjs0140_.push_back(valorDe(campos, textos, "CNPJ"));
    }

    std::string linha;
    linha.reserve(8 + valores.size() * 8);
    linha += '|';
    linha += reg;
    linha += '|';
    for (const std::string& t : textos) {
        linha += t;
        linha += '|';
    }

    // Only accepted lines are counted, each under the block its layout names; 9999 is never
    // counted.
    if (reg != "9999") Sub_Conta_os_Registros(reg, Contador_Bloco(layout->bloco()), layout->encerramento());
    return linha;
}

std::string EscritorEFD::regrasDoRegistro(std::string_view reg, const Forma& forma,
                                          const std::vector<std::string>& textos) const {
    auto v = [&](std::string_view nome) { return valorDe(forma.campos, textos, nome); };
    std::string r;
    auto problema = [&](const std::string& p) { r += (r.empty() ? "" : "; ") + p; };
    auto noPeriodo = [&](const char* campo, bool desdeInicio) {
        const std::string d = v(campo);
        // Skipped until a 0000 has set the period, or when the field is not a full date.
        if (d.size() != 8 || dtFin_.size() != 8) return;
        // The dates compare as "yyyymmdd" text. When desdeInicio is false, only the end of the
        // period is checked.
        if (ordemData(d) > ordemData(dtFin_)) problema(std::string(campo) + " " + d + " depois do fim do período");
        else if (desdeInicio && dtIni_.size() == 8 && ordemData(d) < ordemData(dtIni_))
            problema(std::string(campo) + " " + d + " antes do início do período");
    };

    if (reg == "C100") {
        const std::string sit = v("COD_SIT"), mod = v("COD_MOD");
        // Cancelled, denied and unused numbers carry only their identification.
        const bool soNumero = sit == "02" || sit == "03" || sit == "04" || sit == "05";
        if (!soNumero) {
            // Model 65 documents may have no participant.
            if (v("COD_PART").empty() && mod != "65") problema("COD_PART vazio (participante não localizado)");
            if (v("DT_DOC").empty()) problema("DT_DOC vazio");
        }
        if ((mod == "55" || mod == "65") && v("CHV_NFE").empty()) problema("CHV_NFE vazio num documento eletrônico");
        noPeriodo("DT_DOC", false);
    } else if (reg == "0140") {
        const std::string cnpj = v("CNPJ");
        // Compares only with earlier 0140 lines; Fun_Reg adds the current one after this check
        // passes.
        for (const std::string& outro : cnpjs0140_)
            if (outro == cnpj) problema("CNPJ " + cnpj + " de um segundo estabelecimento (CNPJ repetido)");
    } else if (reg == "C500" || reg == "D100" || reg == "D500") {
        noPeriodo("DT_DOC", false);
    } else if (reg == "C405") {
        noPeriodo("DT_DOC", true);
    } else if (reg == "C380") {
        noPeriodo("DT_DOC_INI", true);
        noPeriodo("DT_DOC_FIN", true);
    } else if (reg == "0200") {
        const std::string ncm = v("COD_NCM");
        if (!ncm.empty() && (ncm.size() != 8 || !SoDigitos(ncm))) problema("COD_NCM \"" + ncm + "\" não tem 8 dígitos");
    }
    // The first digit of a CFOP says entry (1, 2, 3) or exit (5, 6, 7), and an item's must
    // agree with its document's IND_OPER.
    const std::string cfop = forma.cfop >= 0 ? textos[forma.cfop] : std::string();
    // Applies to any record with a CFOP field. A C170 then checks against the last C100: IND_OPER
    // "0" needs a first digit 1 to 3. Example: IND_OPER "1" with CFOP "1102" gives "de entrada num
    // documento de saída".
    if (!cfop.empty() && std::string_view("123567").find(cfop[0]) == std::string_view::npos)
        problema("CFOP \"" + cfop + "\" inválido");
    else if (reg == "C170" && !cfop.empty() && !indOperDocumento_.empty() &&
             (indOperDocumento_ == "0") != (cfop[0] <= '3'))
        problema("CFOP " + cfop + (indOperDocumento_ == "0" ? " de saída num documento de entrada"
                                                              : " de entrada num documento de saída"));
    return r;
}

bool EscritorEFD::Gravar_Linha(std::string_view linha) {
    // An empty line was already reported by Fun_Reg, so it fails without another message.
    if (linha.empty()) return false;
    if (!arquivo_.aberto()) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "O arquivo de saída não está aberto",
                            "Modulo_SPED.Gravar_Linha");
        return false;
    }
    if (!arquivo_.linha(linha)) {
        Sub_MsgErr_GravaLog(61, "Não foi possível gravar no arquivo " + arquivo_.caminho(),
                            "Modulo_SPED.Gravar_Linha");
        return false;
    }
    return true;
}

bool EscritorEFD::Gravar(std::string_view reg, ValoresCampo valores,
                         const std::string& rotinaErro) {
    return Gravar_Linha(Fun_Reg(reg, valores, rotinaErro));
}

bool EscritorEFD::Gravar_Abertura(char bloco, bool temDados, const std::string& rotinaErro) {
    // IND_MOV "0" when the block has data, "1" when it has none.
    return Gravar(std::string(1, bloco) + "001", {temDados ? "0" : "1"}, rotinaErro);
}

bool EscritorEFD::Gravar_Encerramento(char bloco, const std::string& rotinaErro) {
    // + 1: the closing line itself, which its block counter does not count.
    return Gravar(std::string(1, bloco) + "990", {Contador_Bloco(bloco) + 1}, rotinaErro);
}

std::string EscritorEFD::Fun_Reg9001(std::string_view indMov) {
    return Fun_Reg("9001", {indMov}, "mod_Bloco_9.Fun_Reg9001");
}

std::string EscritorEFD::Fun_Reg9900(std::string_view regBlc, long qtd) {
    return Fun_Reg("9900", {regBlc, qtd}, "mod_Bloco_9.Fun_Reg9900");
}

std::string EscritorEFD::Fun_Reg9990(long qtdLin9) {
    return Fun_Reg("9990", {qtdLin9}, "mod_Bloco_9.Fun_Reg9990");
}

std::string EscritorEFD::Fun_Reg9999(long qtdLin) {
    return Fun_Reg("9999", {qtdLin}, "Module_EFD_PIS_COFINS.Fun_Reg9999");
}

void EscritorEFD::log(const std::string& texto, bool quebra) {
    if (registrarMensagem) registrarMensagem(texto, quebra);
}

bool EscritorEFD::Fun_Bloco_9() {
    // Resets block 9's counter, so 9001 and the 9900 lines are counted from zero.
    Iniciar_Bloco('9');
    log(Data::agora().formatar("hh:nn:ss") + " Gerando o Bloco 9...", false);

    bool ok = Gravar_Linha(Fun_Reg9001("0"));
    // The 9900 lines written here must not extend the walk: its end is fixed before it starts.
    const size_t n = tabela_.size();
    for (size_t i = 1; ok && i < n; ++i) {
        // Copied out because Fun_Reg9900 appends to tabela_, which may reallocate and leave
        // references dangling.
        const std::string reg = tabela_[i].reg;
        const long qtd = tabela_[i].qtd;
        ok = Gravar_Linha(Fun_Reg9900(reg, qtd));
    }
    // 9990 and 9999 are written after this block, so each gets a fixed count of 1.
    ok = ok && Gravar_Linha(Fun_Reg9900("9990", 1));
    ok = ok && Gravar_Linha(Fun_Reg9900("9999", 1));
    // + 1: this 9900 line itself.
    ok = ok && Gravar_Linha(Fun_Reg9900("9900", Quantidade_Registros("9900") + 1));
    // + 2: 9990 (counted with the closing flag) and 9999.
    ok = ok && Gravar_Linha(Fun_Reg9990(Contador_Bloco('9') + 2));
    // + 1: 9999 itself, which is not counted.
    ok = ok && Gravar_Linha(Fun_Reg9999((tabela_.empty() ? 0 : tabela_[0].qtd) + 1));
    // A partial block 9 closes the file; on success the file stays open for the caller.
    if (!ok) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "O bloco 9 não foi gravado completamente",
                            "mod_Bloco_9.Fun_Bloco_9");
        fechar();
        return false;
    }
    log("OK!", true);
    return true;
}

}  // namespace zelta
