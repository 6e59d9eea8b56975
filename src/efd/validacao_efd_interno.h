#pragma once
// Inside of the EFD validator: the line view, the per-record descriptors and the validator's
// state, split by concern over validacao_efd.cpp (lines, structure, counters),
// validacao_efd_referencias.cpp (block-0 registers) and validacao_efd_apuracao.cpp (block M).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "efd/layout_registros.h"
#include "efd/validacao_efd.h"

namespace zelta::validacao {

// Amounts as scaled integers: values in cents (2), rates in 1/10000 (4), quantities (3).
using Valor = long long;

// Sums of a whole file: a garbage file of huge values saturates instead of overflowing.
inline void Somar(Valor& total, Valor parcela) {
    if (__builtin_add_overflow(total, parcela, &total)) total = parcela > 0 ? INT64_MAX : INT64_MIN;
}

// Parses "1234,5" with at most `escala` decimals kept (more are rounded half away from zero).
// False when empty or not a number.
bool Ler_Numero(std::string_view s, int escala, Valor& v);
// Base × rate / 100 rounded to cents (base in cents, rate in 1/10000).
Valor Imposto_Por_Aliquota(Valor base, Valor aliquota);
// Quantity (1/1000) × rate per unit (1/10000 of a real), in cents.
Valor Imposto_Por_Quantidade(Valor quantidade, Valor aliquota);
// Raw Windows-1252 bytes of a value, as UTF-8 for a message, cut to a readable size.
std::string Texto_Mensagem(std::string_view bruto, size_t max = 60);

// Columns of one tax on a document line (positions in the values after REG; -1 = absent).
struct ColunasImposto {
    int cst = -1, base = -1, aliq = -1, quant = -1, aliqQuant = -1, valor = -1;
    bool existe() const { return cst >= 0; }
};

// What the validator knows of one record type in the file's layout version.
// Maps keyed by text that are looked up by a view of a line, without copying it.
struct HashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using PorTexto = std::unordered_map<std::string, V, HashTexto, std::equal_to<>>;

struct Descritor {
    std::string reg;
    const RegistroLayout* layout = nullptr;     // in the layout table
    std::vector<const CampoLayout*> campos;     // values after REG (layout records)
    std::vector<std::string> nomes;             // field names after REG
    PorTexto<int> indice;
    bool conhecido = false;                     // layout table or the read-only list below
    int nivel = -1;
    std::string pai;                            // expected parent record ("" = none checked)
    std::vector<int> obrigatorios;

    // References to block 0.
    int codPart = -1, codItem = -1, unid = -1, codCta = -1;
    // Document lines (blocks A, C, D, F) that carry PIS/COFINS.
    bool linhaFiscal = false;
    bool consolidada = false;    // sums of several documents: the tax must be base × rate exactly
    ColunasImposto pis, cofins;
    int vlItem = -1, vlDesc = -1, natBcCred = -1;

    int pos(std::string_view nome) const {
        auto it = indice.find(nome);
        return it == indice.end() ? -1 : it->second;
    }
};

struct Linha {
    size_t numero = 0;
    std::string_view reg;
    std::vector<std::string_view> v;     // values after REG, raw bytes
    const Descritor* d = nullptr;

    std::string_view at(int pos) const { return pos >= 0 && static_cast<size_t>(pos) < v.size() ? v[pos] : std::string_view(); }
    std::string_view campo(std::string_view nome) const { return d ? at(d->pos(nome)) : std::string_view(); }
};

// Block-0 register of an establishment and whether a record used it.
struct Cadastro {
    size_t linha = 0;
    bool usado = false;
};

struct Estabelecimento {
    std::string cnpj;
    size_t linha = 0;
    std::unordered_map<std::string, Cadastro> participantes, unidades, itens;
};

// Totals of document lines and of block M, per tax ('P' PIS, 'C' COFINS).
struct Soma {
    Valor base = 0, item = 0, itemLiquido = 0;
    size_t linha = 0;     // first line that fed it
    std::string reg;      // and its record
    size_t linhas = 0;
};
using ChaveAliquota = std::tuple<char, Valor>;               // tax, rate
using ChaveCst = std::tuple<char, int>;                      // tax, CST
using ChaveCredito = std::tuple<char, int, Valor>;           // tax, CST, rate
using ChaveNatureza = std::tuple<char, std::string, int, Valor>;  // tax, nature, CST, rate

struct ContribuicaoM210 {
    std::string codCont;
    Valor contPer = 0;
};

struct QuadroM200 {    // M200 / M600 and what block M says under it
    size_t linha = 0;
    std::vector<Valor> campos;   // fields 02..13 in order (index 0 = field 02)
    bool ok = false;
    // M205 / M605: the debits per field of M200 they detail ("08", "12"), with the first line.
    std::map<std::string, std::pair<Valor, size_t>> debitos;
};

struct CreditoM100 {   // the M100 / M500 being read, to total its M105 / M505
    size_t linha = 0;
    char imposto = 0;
    Valor aliq = 0;
    bool aliqOk = false;
    Valor vlBc = 0;
    bool vlBcOk = false;
    Valor somaFilhos = 0;
    size_t filhos = 0;
};

struct AjusteM210 {    // the M210 / M610 being read, to total its M220 / M620
    size_t linha = 0;
    char imposto = 0;
    Valor acres = 0, reduc = 0;
    Valor somaAcres = 0, somaReduc = 0;
    size_t filhos = 0;
};

struct ReceitaM400 {
    size_t linha = 0;
    char imposto = 0;
    Valor total = 0;
    Valor somaFilhos = 0;
    size_t filhos = 0;
};

// What a validator looks at: everything, or one of the two halves two validators share over
// the same lines (each field against its layout; the rest), their findings then put together
// (Juntar_Achados) as the whole would have listed them.
enum class Papel { Tudo, Campos, SemCampos };

// Where a finding was made: the line read then (SIZE_MAX: at the end) and, on that line, before
// (0), during (1) or after (2) the check of its fields: the order one validator finds them in.
struct OrigemAchado {
    size_t linhaLida = 0;
    int etapa = 0;
    bool operator<(const OrigemAchado& o) const {
        return linhaLida != o.linhaLida ? linhaLida < o.linhaLida : etapa < o.etapa;
    }
};

// The whole validation in one pass in the caller's thread (Validar_Conteudo_EFD runs two halves
// at once where the machine can): what the halves put together must equal.
ResultadoValidacao Validar_Conteudo_Num_So(std::string_view bytes, size_t limiteListados);

class Validador {
public:
    Validador(ResultadoValidacao& resultado, size_t limiteListados, Papel papel = Papel::Tudo);
    // Where each listed finding was made, in the order listed (not for Papel::Tudo).
    const std::vector<OrigemAchado>& origens() const { return origens_; }
    // One physical line without its LF; terminadaLF false for a last line without one.
    void linhaBruta(std::string_view bruta, bool terminadaLF);
    // A line too long to be a record: counted and reported, never kept whole.
    void linhaLonga(std::string_view inicio, bool terminadaLF);
    void concluir();

private:
    friend struct AcessoTeste;
    void achado(size_t linha, std::string_view reg, Gravidade g, std::string texto);
    void erro(size_t linha, std::string_view reg, std::string texto) { achado(linha, reg, Gravidade::Erro, std::move(texto)); }
    void aviso(size_t linha, std::string_view reg, std::string texto) { achado(linha, reg, Gravidade::Aviso, std::move(texto)); }

    // ---- lines, structure and counters (validacao_efd.cpp)
    const Descritor* descritor(std::string_view reg);
    Linha& dividirLinha(std::string_view bruta, size_t n);
    void registro(Linha& l);
    void verificarCampos(const Linha& l);
    void verificarCampo(const Linha& l, const CampoLayout& c, std::string_view v);
    void estrutura(const Linha& l);
    void contadores(const Linha& l);
    void estruturaFim();

    // ---- block-0 registers (validacao_efd_referencias.cpp)
    void referencias(const Linha& l);
    void usar(const Linha& l, int pos, const char* oQue, std::unordered_map<std::string, Cadastro> Estabelecimento::*mapa,
              const char* registroCadastro);
    void referenciasFim();
    void chaveDocumento(const Linha& l, const char* campoChave);
    void fecharX010();

    // ---- block M and the documents (validacao_efd_apuracao.cpp)
    void apuracao(const Linha& l);
    void linhaDocumento(const Linha& l);
    void imposto(const Linha& l, char imp, const ColunasImposto& c);
    void conferirValor(const Linha& l, const ColunasImposto& c, const char* nomeBase, bool exato);
    void blocoM(const Linha& l);
    void fecharM100();
    void fecharM210();
    void fecharM400();
    void apuracaoFim();

    ResultadoValidacao& res_;
    size_t limite_;
    Papel papel_;
    int etapa_ = 0;
    bool noFim_ = false;   // the checks of the end, after the last line
    std::vector<OrigemAchado> origens_;
    size_t numero_ = 0;

    int versao_ = VERSAO_LEIAUTE_MAX;
    PorTexto<std::unique_ptr<Descritor>> descritores_;

    // structure
    bool viu0000_ = false, viu9999_ = false, depois9999_ = false;
    char bloco_ = 0;
    std::string ultimoReg_;
    size_t ultimaLinha_ = 0;
    Linha linha_;   // the line being read
    std::set<char> blocosVistos_;
    std::vector<std::string> pilha_;               // records open per level
    std::map<char, long long> linhasBloco_;
    std::map<char, std::pair<std::string, size_t>> indMov_;   // block -> IND_MOV, its line
    std::map<char, long long> dadosBloco_;          // lines between X001 and X990
    PorTexto<long long> porRegistro_;
    std::map<std::string, std::pair<long long, size_t>> declarados9900_;
    long long declarado9990_ = -1, declarado9999_ = -1;
    size_t linha9990_ = 0, linha9999_ = 0;
    long long linhasBloco9_ = 0;
    std::map<std::string, std::pair<long long, size_t>> naoConferidos_;   // unknown records
    std::set<std::string> contagemErrada_;           // read-only records with another field count
    size_t linhaUtf8_ = 0;
    bool registrosDeApuracaoFora_ = false;           // records with PIS/COFINS the validator does not total
    std::string exemploFora_;
    size_t x010SemDocumento_ = 0;                    // an A010/C010/D010/F010 with nothing under it yet
    std::string x010Reg_;

    // block 0
    std::vector<Estabelecimento> estabelecimentos_;
    std::unordered_map<std::string, size_t> porCnpj_;
    int estab0_ = -1;      // 0140 being read in block 0
    int estabDoc_ = -1;    // establishment of the A010/C010/D010/F010 being read
    std::unordered_map<std::string, Cadastro> contas_;
    std::string cnpj0000_;

    // block M
    std::map<ChaveAliquota, Soma> docTributado_;
    std::map<ChaveCst, Soma> docNaoTributado_;
    std::map<ChaveCredito, Soma> docCredito_;
    std::map<ChaveNatureza, Soma> docNatureza_;
    std::map<ChaveAliquota, Soma> m210_;
    // The contribution by quantity (CST 03), keyed by the amount per unit: `base` holds the
    // quantity (three decimals).
    std::map<ChaveAliquota, Soma> docPorUnidade_, m210PorUnidade_;
    std::map<ChaveCst, Soma> m400_;
    std::map<ChaveCredito, Soma> m105_;
    // Some credit base was split between the cumulative and non-cumulative regimes (mixed
    // regime): each M105 states only its share, so the documents' total no longer adds up.
    bool rateioEntreRegimes_ = false;
    std::map<ChaveNatureza, Soma> m105Natureza_;
    std::map<char, Valor> creditoDescontado_;        // sum of M100/M500 VL_CRED_DESC
    std::map<char, std::vector<ContribuicaoM210>> contribuicoes_;
    std::map<char, QuadroM200> m200_;
    CreditoM100 m100_;
    AjusteM210 m210Aberto_;
    ReceitaM400 m400Aberto_;
    bool temBlocoM_ = false;
};

}  // namespace zelta::validacao
