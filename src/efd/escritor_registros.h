#pragma once
// The record writer of the EFD-Contribuições file: builds every line "|REG|v1|...|vn|" against
// the layout table, counts it for block 9 and the block closings, and writes it (Windows-1252,
// CR LF) as soon as it is built. One writer per generation run.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "base/win1252.h"
#include "efd/layout_registros.h"

namespace zelta {

// One field value: a text the block writer already formatted, or a typed value that the
// field's layout formats (amounts with the field's decimals and a decimal comma, codes of fixed
// width left-padded with zeros, dates "ddmmyyyy").
class ValorCampo {
public:
    ValorCampo() = default;
    ValorCampo(std::string texto) : texto_(std::move(texto)) {}
    ValorCampo(const char* texto) : texto_(texto ? texto : "") {}
    ValorCampo(std::string_view texto) : texto_(texto) {}
    ValorCampo(Currency valor) : tipo_(Tipo::Valor), valor_(valor) {}
    ValorCampo(const Data& data) : tipo_(Tipo::Data), data_(data) {}
    template <typename I, typename = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>>
    ValorCampo(I inteiro) : tipo_(Tipo::Inteiro), inteiro_(static_cast<long long>(inteiro)) {}

    std::string formatar(const CampoLayout& campo) const;
    // The same into s, whose room is reused from line to line.
    void formatarEm(const CampoLayout& campo, std::string& s) const;

private:
    // Plain members rather than a variant: lines are built from long brace lists, and this
    // keeps them cheap and free of the compiler's variant warnings.
    enum class Tipo { Texto, Valor, Inteiro, Data };
    Tipo tipo_ = Tipo::Texto;
    std::string texto_;
    Currency valor_;
    long long inteiro_ = 0;
    zelta::Data data_;
};

// The values of one line as a builder hands them over, a brace list or a vector, read where
// they are for the length of the call (a brace list is not copied into a vector first). Only
// a parameter: never kept.
class ValoresCampo {
public:
    // The list's values live until the end of the caller's statement, as long as the call:
    // what the compiler warns of (a view kept longer) cannot happen to a parameter.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    ValoresCampo(std::initializer_list<ValorCampo> l) : p_(l.begin()), n_(l.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ValoresCampo(const std::vector<ValorCampo>& v) : p_(v.data()), n_(v.size()) {}
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const ValorCampo& operator[](size_t i) const { return p_[i]; }

private:
    const ValorCampo* p_;
    size_t n_;
};

// Dates of the file from a "dd/mm/yyyy" text: its digits, every other character dropped.
std::string Fmt_Data_Efd(std::string_view texto);
std::string Fmt_Data_Efd(const Data& data);   // empty for an empty date

// A value must not break its line: every "|" is removed, and each run of CR, LF, tab or other
// control characters becomes one blank; when anything was replaced the value is trimmed.
std::string Neutralizar_Campo(std::string_view valor);

// Layout version of a period by the month of its first day: before July 2012 "002", to May
// 2018 "003", to December 2018 "004", the year 2019 "005", from 2020 "006".
int Versao_Leiaute_Periodo(const Data& inicioPeriodo);

class EscritorEFD {
public:
    struct Contagem {
        std::string reg;
        long qtd = 0;
    };

    EscritorEFD() = default;
    EscritorEFD(const EscritorEFD&) = delete;
    EscritorEFD& operator=(const EscritorEFD&) = delete;

    // Output file: created (an existing one is overwritten), Windows-1252, CR LF.
    bool abrir(const std::string& caminho);
    bool fechar();
    bool aberto() const { return arquivo_.aberto(); }
    // Every byte written to the open file from now on is also handed to copia (ArquivoTexto).
    void copiarPara(std::function<void(std::string_view)> copia) { arquivo_.copiarPara(std::move(copia)); }
    // False once a line could not be written to the file (disk full, no permission).
    bool gravacaoSemFalhas() const { return arquivo_.semFalhas(); }
    const std::string& caminho() const { return arquivo_.caminho(); }

    // Start of a run: counter table and block counters emptied, no build errors.
    void reiniciar();

    // Layout version of the lines built from now on. Building a 0000 also takes its COD_VER.
    void definirVersao(int versao) { versao_ = versao; }
    int versao() const { return versao_; }

    // Record counter table: entry 0 is ("9999", lines counted so far); then each record type
    // in the order it first appeared.
    const std::vector<Contagem>& Tabela_Contadores() const { return tabela_; }
    long Quantidade_Registros(std::string_view reg) const;   // 0 when never counted
    // Line counter of a block ('0', 'A', 'C', 'D', 'F', 'I', 'M', 'P', '1', '9').
    long& Contador_Bloco(char bloco);
    void Sub_Conta_os_Registros(std::string_view reg, long& contadorBloco, bool fechamento);

    // Builds "|REG|v1|...|vn|" and counts it (X990 with the closing flag, 9999 not counted).
    // A record that is not in the current layout, a number of values other than the layout's,
    // or a value that does not fit its field (empty mandatory field, code of the wrong size or
    // outside its table, negative amount, impossible date, document after the period ...) is
    // reported under `rotinaErro`, naming the record, the field and the rows it belongs to, and
    // answers an empty text, uncounted. A free text longer than its field is cut.
    std::string Fun_Reg(std::string_view reg, ValoresCampo valores,
                        const std::string& rotinaErro = {});
    // Appends the line and CR LF. An empty line (a builder that failed) is not written.
    bool Gravar_Linha(std::string_view linha);
    // Fun_Reg and Gravar_Linha; false when nothing was written.
    bool Gravar(std::string_view reg, ValoresCampo valores,
                const std::string& rotinaErro = {});
    // How many lines could not be built in this run.
    int Erros_Construcao() const { return errosConstrucao_; }
    // Their messages, the first MAX_MENSAGENS_ERRO of them.
    static constexpr size_t MAX_MENSAGENS_ERRO = 200;
    const std::vector<std::string>& Mensagens_Erro() const { return mensagensErro_; }

    // Block frame: counter to 0, X001 with IND_MOV "0" (data) or "1" (none) ... X990 with the
    // block's line count.
    void Iniciar_Bloco(char bloco) { Contador_Bloco(bloco) = 0; }
    bool Gravar_Abertura(char bloco, bool temDados, const std::string& rotinaErro = {});
    bool Gravar_Encerramento(char bloco, const std::string& rotinaErro = {});

    // Block 9, written last from the counter table.
    std::string Fun_Reg9001(std::string_view indMov);
    std::string Fun_Reg9900(std::string_view regBlc, long qtd);
    std::string Fun_Reg9990(long qtdLin9);
    std::string Fun_Reg9999(long qtdLin);
    bool Fun_Bloco_9();

    // The run's message log (text, line break after it); nothing is logged when unset.
    std::function<void(const std::string&, bool)> registrarMensagem;

private:
    // What a record type needs on every line, resolved once per layout version: its fields,
    // how it names its row in messages (text pieces and field positions, -1 for text) and
    // where its CFOP is.
    struct Forma {
        std::vector<const CampoLayout*> campos;
        std::vector<std::pair<std::string, int>> identificacao;
        int cfop = -1;
    };
    const Forma& forma(const RegistroLayout& layout);

    void log(const std::string& texto, bool quebra);
    // Rules that take more than one field of the line (conditional fields, period dates).
    std::string regrasDoRegistro(std::string_view reg, const Forma& forma,
                                 const std::vector<std::string>& textos) const;
    bool erroConstrucao(const std::string& descricao, const std::string& rotina);

    ArquivoTexto arquivo_;
    int versao_ = VERSAO_LEIAUTE_MAX;
    std::vector<Contagem> tabela_;
    long contadores_[10] = {};
    long contadorInvalido_ = 0;
    int errosConstrucao_ = 0;
    std::vector<std::string> mensagensErro_;
    // The rows the current line belongs to (document, item ...), by hierarchy level.
    std::vector<std::pair<int, std::string>> contexto_;
    // The period of the file (DT_INI, DT_FIN of its 0000), "ddmmyyyy".
    std::string dtIni_, dtFin_;
    // CNPJ of each establishment written (0140), and IND_OPER of the current C100.
    std::vector<std::string> cnpjs0140_;
    std::string indOperDocumento_;
    // Forms of the record types met so far (layout version formasVersao_); the values of the
    // line being built, kept to reuse their storage.
    std::unordered_map<const RegistroLayout*, Forma> formas_;
    int formasVersao_ = 0;
    std::vector<std::string> textos_;
};

}  // namespace zelta
