#include "checks/recalculo_itens.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "checks/aritmetica_recalculo.h"
#include "checks/contexto_critica.h"
#include "checks/recalculo_conjunto.h"
#include "checks/filtro_periodo.h"
#include "db/backend.h"
#include "db/colunas_distintas.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/bloco_c.h"

namespace zelta {

namespace {

struct ConversaoCST {
    const int* de;
    const int* para;
    size_t n;
};

ConversaoCST tabelaConversao(bool ehIPI) {
    static const int ipiDe[] = {50, 51, 52, 53, 54, 99}, ipiPara[] = {0, 1, 2, 3, 4, 49};
    static const int pcDe[] = {1, 2, 3, 4, 6, 5, 7, 8, 9, 49}, pcPara[] = {50, 50, 50, 73, 73, 75, 71, 74, 72, 98};
    return ehIPI ? ConversaoCST{ipiDe, ipiPara, 6} : ConversaoCST{pcDe, pcPara, 10};
}

const char* const CST_ST = "(10,30,60,70,201,202,203,500)";

// ---------------------------------------------------------------- the read

// Columns of the pass's read, in this order: the stored values as they are, so that the
// database only walks the rows and every rule is decided here.
enum Coluna {
    // the document and its operation type (null when the type is not registered)
    C_NOTA, C_TIPO, C_TIPO_IMPRESSAO, C_SITUACAO, C_SITUACAOECF, C_FLAG, C_CNPJ_FORNECEDOR,
    C_NOTA_BASE_PIS, C_NOTA_BASE_COFINS, C_NOTA_VALOR_PIS, C_NOTA_VALOR_COFINS,
    C_TIPO_ENTRADA, C_TIPO_TERCEIROS, C_TIPO_PIS, C_TIPO_COFINS, C_TIPO_CST_PIS, C_TIPO_CST_COFINS,
    // the item (C_ITEM_LINK null: a document without items)
    C_ID, C_ITEM_LINK, C_ITEM_TIPO, C_ITEM_SITUACAO, C_ITEM_SITUACAOECF, C_QUANTIDADE,
    C_VALOR, C_VALOR_IPI, C_RATEIO_FRETE, C_RATEIO_DESPACESS,
    C_CST_PIS, C_BASE_PIS, C_ALIQ_PIS, C_VALOR_PIS,
    C_CST_COFINS, C_BASE_COFINS, C_ALIQ_COFINS, C_VALOR_COFINS, C_CST_IPI,
    // its product (C_PRO null: not in the register)
    C_PRO, C_PRO_CST_PIS, C_PRO_ALIQ_PIS, C_PRO_VALOR_PIS, C_PRO_CST_COFINS, C_PRO_ALIQ_COFINS, C_PRO_VALOR_COFINS,
    C_TOTAL
};

// The names of the read's tables in its statement: the document, its operation type, its
// supplier, the item and its product.
struct Tabelas {
    const char *nota, *tipo, *fornecedor, *item, *produto;
};
const Tabelas APELIDOS{"N", "T", "FO", "I", "P"};
const Tabelas NOMES{"TABELA_NOTA1", "TABELA_NOTAS", "TABELA_FOR", "TABELA_NOTA2", "TABELA_PRO"};

// The read's amounts, rates and quantities: the column, its name in the server's catalogue and
// whether the pass writes amounts to it.
struct Decimal {
    Coluna coluna;
    const char* nome;
    bool escrita;
};
const Decimal DECIMAIS[] = {
    {C_NOTA_BASE_PIS, "tabela_nota1.base_pis", true},       {C_NOTA_BASE_COFINS, "tabela_nota1.base_cofins", true},
    {C_NOTA_VALOR_PIS, "tabela_nota1.valor_pis", true},     {C_NOTA_VALOR_COFINS, "tabela_nota1.valor_cofins", true},
    {C_BASE_PIS, "tabela_nota2.base_pis", true},            {C_BASE_COFINS, "tabela_nota2.base_cofins", true},
    {C_VALOR_PIS, "tabela_nota2.valor_pis", true},          {C_VALOR_COFINS, "tabela_nota2.valor_cofins", true},
    {C_ALIQ_PIS, "tabela_nota2.aliquota_pis", false},       {C_ALIQ_COFINS, "tabela_nota2.aliquota_cofins", false},
    {C_QUANTIDADE, "tabela_nota2.quantidade", false},       {C_VALOR, "tabela_nota2.valor", false},
    {C_VALOR_IPI, "tabela_nota2.valor_ipi", false},         {C_RATEIO_FRETE, "tabela_nota2.rateio_frete", false},
    {C_RATEIO_DESPACESS, "tabela_nota2.rateio_despacess", false},
    {C_PRO_ALIQ_PIS, "tabela_pro.aliquota_pis", false},     {C_PRO_ALIQ_COFINS, "tabela_pro.aliquota_cofins", false},
    {C_PRO_VALOR_PIS, "tabela_pro.valor_pis", false},       {C_PRO_VALOR_COFINS, "tabela_pro.valor_cofins", false}};

// The name of an item's own address: what the pass's UPDATE finds the row by. The server has
// no rowid; its ctid holds as long as nobody else rewrites the row, and a write that then finds
// nothing fails the recalculation (see passagemEmPartes).
const char* enderecoItem(const Camada_BaseDados& db) {
    return db.TipoBancoDados == TipoBanco::PostgreSQL ? "ctid" : "rowid";
}

// The read's columns, in the order of Coluna. The pass takes the server's NUMERIC as the server's
// own text of each, every decimal kept (Leitor::decimalExato), and computes on them to the digit
// (Exato); the columns are named as the check run's read names them, which then asks for each
// only once.
std::string colunasLeitura(const Camada_BaseDados& db, const Tabelas& t) {
    const std::string N = std::string(t.nota) + ".", T = std::string(t.tipo) + ".", I = std::string(t.item) + ".",
                      P = std::string(t.produto) + ".";
    std::vector<std::string> c(C_TOTAL);
    c[C_NOTA] = N + "LINK";
    c[C_TIPO] = N + "TIPO";
    c[C_TIPO_IMPRESSAO] = N + "TIPO_IMPRESSAO";
    c[C_SITUACAO] = N + "SITUACAO";
    c[C_SITUACAOECF] = N + "SITUACAOECF";
    c[C_FLAG] = N + "FLAG";
    c[C_CNPJ_FORNECEDOR] = db.Con_Len(std::string(t.fornecedor) + ".CNPJ");
    c[C_NOTA_BASE_PIS] = N + "BASE_PIS";
    c[C_NOTA_BASE_COFINS] = N + "BASE_COFINS";
    c[C_NOTA_VALOR_PIS] = N + "VALOR_PIS";
    c[C_NOTA_VALOR_COFINS] = N + "VALOR_COFINS";
    c[C_TIPO_ENTRADA] = T + "ENTRADA";
    c[C_TIPO_TERCEIROS] = T + "NOTA_TERCEIROS";
    c[C_TIPO_PIS] = T + "PIS";
    c[C_TIPO_COFINS] = T + "COFINS";
    c[C_TIPO_CST_PIS] = T + "CST_PIS";
    c[C_TIPO_CST_COFINS] = T + "CST_COFINS";
    c[C_ID] = I + enderecoItem(db);
    c[C_ITEM_LINK] = I + "LINK";
    c[C_ITEM_TIPO] = I + "TIPO";
    c[C_ITEM_SITUACAO] = I + "SITUACAO";
    c[C_ITEM_SITUACAOECF] = I + "SITUACAOECF";
    c[C_QUANTIDADE] = I + "QUANTIDADE";
    c[C_VALOR] = I + "VALOR";
    c[C_VALOR_IPI] = I + "VALOR_IPI";
    c[C_RATEIO_FRETE] = I + "RATEIO_FRETE";
    c[C_RATEIO_DESPACESS] = I + "RATEIO_DESPACESS";
    c[C_CST_IPI] = I + "SITUACAO_TRIBUTARIA_IPI";
    c[C_PRO] = P + "CODIGO";
    for (const char* imposto : {"PIS", "COFINS"}) {
        const bool pis = std::string(imposto) == "PIS";
        const std::string X(imposto);
        c[pis ? C_CST_PIS : C_CST_COFINS] = I + "SITUACAO_TRIBUTARIA_" + X;
        c[pis ? C_BASE_PIS : C_BASE_COFINS] = I + "BASE_" + X;
        c[pis ? C_ALIQ_PIS : C_ALIQ_COFINS] = I + "ALIQUOTA_" + X;
        c[pis ? C_VALOR_PIS : C_VALOR_COFINS] = I + "VALOR_" + X;
        c[pis ? C_PRO_CST_PIS : C_PRO_CST_COFINS] = P + "SITUACAO_TRIBUTARIA_" + X;
        c[pis ? C_PRO_ALIQ_PIS : C_PRO_ALIQ_COFINS] = P + "ALIQUOTA_" + X;
        c[pis ? C_PRO_VALOR_PIS : C_PRO_VALOR_COFINS] = P + "VALOR_" + X;
    }
    std::string colunas;
    for (const std::string& x : c) colunas += (colunas.empty() ? "" : ", ") + x;
    return colunas;
}

// recorte: the conditions that narrow the period to a part of it (FiltroPeriodo::recortes).
std::string sqlLeitura(const Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades,
                       const std::string& recorte = {}) {
    const FiltroPeriodo f{db, run, unidades};
    // Driven from the period's documents, each followed by its items: the document's sums are
    // complete when the next document starts. The operation type and the supplier are looked
    // up once per document (a LEFT JOIN keeps the order written); both are keyed by CODIGO.
    return "SELECT " + colunasLeitura(db, APELIDOS) +
           " FROM TABELA_NOTA1 N LEFT JOIN TABELA_NOTAS T ON T.CODIGO = N.TIPO_NOTA"
           " LEFT JOIN TABELA_FOR FO ON FO.CODIGO = N.FORNECEDOR"
           " LEFT JOIN TABELA_NOTA2 I ON I.LINK = N.LINK LEFT JOIN TABELA_PRO P ON P.CODIGO = I.CODIGO"
           " WHERE N.DIA" + f.entre() + recorte + f.un("N.UNIDADE_NEGOCIO") + " ORDER BY N.DIA, N.LINK";
}

// The columns the recalculation adds to another read of the period (LeituraConjunta): its own,
// then whether the document is of the units recalculated (the other read takes them all).
std::string colunasConjuntas(const Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades) {
    const FiltroPeriodo f{db, run, unidades};
    return colunasLeitura(db, NOMES) + ", CASE WHEN 1 = 1" + f.un("TABELA_NOTA1.UNIDADE_NEGOCIO") +
           " THEN 1 ELSE 0 END";
}
constexpr int C_DAS_UNIDADES = C_TOTAL;

// The other read's rows as the recalculation reads them: its columns where the other's end,
// each row handed to the other read first, the documents of other units passed over.
class LeitorConjunto : public Leitor {
public:
    LeitorConjunto(Leitor& fonte, LeituraConjunta& outra, int parte)
        : fonte_(fonte), outra_(outra), parte_(parte), base_(outra.colunasProprias()) {}
    bool proximo() override {
        while (fonte_.proximo()) {
            outra_.linha(parte_, fonte_);
            if (fonte_[base_ + C_DAS_UNIDADES].inteiro() != 0) return true;
        }
        return false;
    }
    const Colunas& colunas() const override { return fonte_.colunas(); }
    const Valor& operator[](int i) const override { return fonte_[base_ + i]; }
    bool falhou() const override { return fonte_.falhou(); }
    std::string_view decimalExato(int i) const override { return fonte_.decimalExato(base_ + i); }

private:
    Leitor& fonte_;
    LeituraConjunta& outra_;
    int parte_, base_;
};

// The stored flags and codes, and the conditions over them as a WHERE takes them: a null
// (unknown) comparison selects nothing, so "= k", "<> k", "IN" and "NOT IN" are all false
// on a null, and AND/OR of such truths are the SQL ones.
using Inteiro = std::optional<long long>;
constexpr long long V = -1, F = 0;   // the stored booleans

Inteiro lerInteiro(const Valor& v) {
    if (v.nulo()) return std::nullopt;
    if (v.ehTexto()) {
        // A text that is no number equals no code.
        const std::string t = v.texto();
        char* fim = nullptr;
        const long long i = std::strtoll(t.c_str(), &fim, 10);
        if (t.empty() || *fim != '\0') return std::numeric_limits<long long>::min();
        return i;
    }
    return v.inteiro();
}
bool igual(const Inteiro& x, long long k) { return x && *x == k; }
bool diferente(const Inteiro& x, long long k) { return x && *x != k; }
bool em(const Inteiro& x, std::initializer_list<long long> l) {
    return x && std::find(l.begin(), l.end(), *x) != l.end();
}
bool foraDe(const Inteiro& x, std::initializer_list<long long> l) {
    return x && std::find(l.begin(), l.end(), *x) == l.end();
}

// ---------------------------------------------------------------- the rules

template <class A>
struct Imposto {
    using N = typename A::N;
    std::optional<long long> cst;
    std::optional<N> base, aliq, valor;
    bool operator==(const Imposto& o) const { return cst == o.cst && base == o.base && aliq == o.aliq && valor == o.valor; }
};

template <class A>
struct ItemPassagem {
    using N = typename A::N;
    Valor id;
    Imposto<A> pis, cofins, pisLido, cofinsLido;
    std::optional<long long> cstIpi, cstIpiLido;
    std::optional<N> valorItem;
    // The product's values (null when the item has none in the register).
    std::optional<long long> proCst[2];
    std::optional<N> proAliq[2], proValor[2], cst3[2];
    std::optional<N> valorItemArredondado;
    bool cupom, destaca[2], naoDestaca[2], ativo, entradaTipo, pf, tipo36, presumido, ehCst3;
    Imposto<A>& imp(int k) { return k == 0 ? pis : cofins; }
};

template <class A>
struct NotaPassagem {
    using N = typename A::N;
    long long link = 0;
    bool entrada = false, totais = false;
    std::optional<N> base[2], valor[2], baseLida[2], valorLido[2];
    std::vector<ItemPassagem<A>> itens;
};

// a <> b in SQL: true only when both are known and differ.
template <class T>
bool difere(const std::optional<T>& a, const std::optional<T>& b) {
    return a && b && !(*a == *b);
}

template <class T>
bool maiorQueZero(const std::optional<T>& a, const T& zero) {
    return a && zero < *a;
}

// The changes of a part of the period read on another connection, kept until every part is
// read (the program's connection writes them then): the values bound to the item's and the
// document's UPDATE, in that order.
struct Gravacoes {
    std::vector<std::array<Valor, 10>> itens;
    std::vector<std::array<Valor, 5>> notas;
    size_t limite = 0;
    std::atomic<bool>* desistir = nullptr;   // set by the part that kept too many: all stop
    bool excedeu() const { return itens.size() + notas.size() > limite; }
};

template <class A>
class Passagem {
public:
    using N = typename A::N;
    Passagem(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades)
        : db_(db), run_(run), unidades_(unidades) {}

    // A part of the period, its rows read elsewhere: nothing is written, the changes are kept
    // in g. False when they are more than g may keep (or another part's were).
    bool executar(Leitor& fonte, Gravacoes& g) {
        guardar_ = &g;
        A::reiniciar();
        return percorrer(fonte) && !g.excedeu() && A::exato();
    }

    bool executar() {
        // The row's own address: (LINK, ITEM) need not be unique (ITEM may be null).
        const std::string onde = " WHERE rowid = ?";
        gravaItem_ = db_.Preparar("UPDATE TABELA_NOTA2 SET SITUACAO_TRIBUTARIA_PIS = ?, BASE_PIS = ?, ALIQUOTA_PIS = ?, "
                                  "VALOR_PIS = ?, SITUACAO_TRIBUTARIA_COFINS = ?, BASE_COFINS = ?, ALIQUOTA_COFINS = ?, "
                                  "VALOR_COFINS = ?, SITUACAO_TRIBUTARIA_IPI = ?" + onde);
        gravaNota_ = db_.Preparar("UPDATE TABELA_NOTA1 SET BASE_PIS = ?, BASE_COFINS = ?, VALOR_PIS = ?, VALOR_COFINS = ? "
                                  "WHERE LINK = ?");
        if (!gravaItem_ || !gravaNota_) return false;
        auto leitor = db_.CONSULTA_Abrir(sqlLeitura(db_, run_, unidades_));
        return leitor && percorrer(*leitor);
    }

private:
    bool percorrer(Leitor& leitor) {
        NotaPassagem<A> nota;
        bool aberta = false;
        while (leitor.proximo()) {
            const Leitor& l = leitor;
            const long long link = l[C_NOTA].inteiro();
            if (!aberta || link != nota.link) {
                if (aberta && !fechar(nota)) return false;
                if (guardar_ && guardar_->desistir && guardar_->desistir->load(std::memory_order_relaxed)) return false;
                abrir(nota, l);
                aberta = true;
            }
            if (!l[C_ITEM_LINK].nulo()) nota.itens.push_back(lerItem(l));
        }
        if (leitor.falhou()) return false;
        if (aberta && !fechar(nota)) return false;
        return true;
    }

    // The changed item's or document's values go to the database now, or are kept.
    bool gravar(const Valor* v, size_t n, Comando* cmd) {
        if (guardar_) {
            if (n == 10) guardar_->itens.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
            else guardar_->notas.push_back({v[0], v[1], v[2], v[3], v[4]});
            if (!guardar_->excedeu()) return true;
            if (guardar_->desistir) guardar_->desistir->store(true);
            return false;
        }
        for (size_t k = 0; k < n; ++k) cmd->bind(static_cast<int>(k + 1), v[k]);
        return cmd->executar();
    }

    void abrir(NotaPassagem<A>& n, const Leitor& l) {
        n.link = l[C_NOTA].inteiro();
        d_.tipo = lerInteiro(l[C_TIPO]);
        d_.impressao = lerInteiro(l[C_TIPO_IMPRESSAO]);
        d_.situacao = lerInteiro(l[C_SITUACAO]);
        d_.situacaoEcf = lerInteiro(l[C_SITUACAOECF]);
        d_.flag = lerInteiro(l[C_FLAG]);
        d_.cnpj = lerInteiro(l[C_CNPJ_FORNECEDOR]);
        d_.entrada = lerInteiro(l[C_TIPO_ENTRADA]);
        d_.terceiros = lerInteiro(l[C_TIPO_TERCEIROS]);
        d_.destaca[0] = lerInteiro(l[C_TIPO_PIS]);
        d_.destaca[1] = lerInteiro(l[C_TIPO_COFINS]);
        d_.cst[0] = lerInteiro(l[C_TIPO_CST_PIS]);
        d_.cst[1] = lerInteiro(l[C_TIPO_CST_COFINS]);
        const Documento& d = d_;
        n.entrada = (em(d.tipo, {5, 6, 36, 37}) || igual(d.entrada, V)) && igual(d.flag, V);
        // The document groups whose totals are the sums of their items.
        const OpcoesGeracao& o = run_.opcoes;
        const bool grupo = (o.NfVenda && diferente(d.tipo, 45) && em(d.impressao, {1, 4, 6}) && igual(d.entrada, F)) ||
                           (o.NfCupom && diferente(d.tipo, 45) && igual(d.impressao, 2)) ||
                           // model 02 notes: their items' amounts (by quantity under CST 03) too
                           (o.NfVendaNaoECF && !d.impressao && em(d.tipo, {1, 2})) ||
                           (o.NfEntrada && (em(d.tipo, {5, 6, 36, 37}) || igual(d.entrada, V)));
        n.totais = igual(d.flag, V) && igual(d.situacao, F) && grupo;
        n.base[0] = n.baseLida[0] = A::ler(l, C_NOTA_BASE_PIS);
        n.base[1] = n.baseLida[1] = A::ler(l, C_NOTA_BASE_COFINS);
        n.valor[0] = n.valorLido[0] = A::ler(l, C_NOTA_VALOR_PIS);
        n.valor[1] = n.valorLido[1] = A::ler(l, C_NOTA_VALOR_COFINS);
        n.itens.clear();
    }

    ItemPassagem<A> lerItem(const Leitor& l) {
        const Documento& d = d_;
        ItemPassagem<A> i;
        i.id = l[C_ID];
        const Coluna cst[2] = {C_CST_PIS, C_CST_COFINS}, base[2] = {C_BASE_PIS, C_BASE_COFINS},
                     aliq[2] = {C_ALIQ_PIS, C_ALIQ_COFINS}, valor[2] = {C_VALOR_PIS, C_VALOR_COFINS},
                     proCst[2] = {C_PRO_CST_PIS, C_PRO_CST_COFINS}, proAliq[2] = {C_PRO_ALIQ_PIS, C_PRO_ALIQ_COFINS},
                     proValor[2] = {C_PRO_VALOR_PIS, C_PRO_VALOR_COFINS};
        // The product's unit amounts count only for the products taxed per unit.
        const bool temProduto = !l[C_PRO].nulo();
        const Inteiro tipoItem = lerInteiro(l[C_ITEM_TIPO]), situacao = lerInteiro(l[C_ITEM_SITUACAO]),
                      situacaoEcf = lerInteiro(l[C_ITEM_SITUACAOECF]);
        const bool saida = em(d.impressao, {1, 4, 6}) && foraDe(d.tipo, {5, 6, 36, 37, 45}) && igual(d.entrada, F) &&
                           igual(d.situacao, F);
        const bool vendaOuCupom = em(d.impressao, {1, 2, 4, 6});

        // The item's amount: value, IPI, freight and other expenses, a null part as 0, added
        // in that order.
        const N zero = A::zero();
        N vi = zero;
        for (Coluna parte : {C_VALOR, C_VALOR_IPI, C_RATEIO_FRETE, C_RATEIO_DESPACESS})
            vi = A::mais(vi, A::ler(l, parte).value_or(zero));
        i.valorItem = vi;
        // The quantity rounded up to a whole number (a whole number stays).
        const N q = A::ler(l, C_QUANTIDADE).value_or(zero);
        long long qInteira = A::truncar(q);
        if (A::deInteiro(qInteira) < q) ++qInteira;
        if (vendaOuCupom) i.valorItemArredondado = A::arredondar(vi);

        for (int k = 0; k < 2; ++k) {
            Imposto<A>& t = i.imp(k);
            t.cst = lerInteiro(l[cst[k]]);
            t.base = A::ler(l, base[k]);
            t.aliq = A::ler(l, aliq[k]);
            t.valor = A::ler(l, valor[k]);
            i.proCst[k] = lerInteiro(l[proCst[k]]);
            i.proAliq[k] = A::ler(l, proAliq[k]);
            if (vendaOuCupom && i.proAliq[k]) i.proValor[k] = A::arredondar(A::sobreCem(A::vezes(*i.proAliq[k], vi)));
            i.destaca[k] = saida && igual(d.destaca[k], V) && temProduto;
            i.naoDestaca[k] = saida && igual(d.destaca[k], F) && !d.cst[k];
        }
        i.ehCst3 = igual(i.proCst[0], 3) && igual(i.proCst[1], 3) &&
                   ((diferente(d.tipo, 45) && igual(d.impressao, 2) && igual(situacaoEcf, F)) ||
                    (em(d.impressao, {1, 4, 6}) && foraDe(d.tipo, {5, 6, 36, 37, 45}) && igual(d.situacao, F) &&
                     (igual(d.destaca[0], V) || igual(d.destaca[1], V))) ||
                    (!d.impressao && em(d.tipo, {1, 2}) && igual(d.situacao, F)));
        if (i.ehCst3)
            for (int k = 0; k < 2; ++k)
                i.cst3[k] = A::arredondar(A::vezes(A::ler(l, proValor[k]).value_or(zero), A::deInteiro(qInteira)));
        i.pisLido = i.pis;
        i.cofinsLido = i.cofins;
        i.cstIpi = i.cstIpiLido = lerInteiro(l[C_CST_IPI]);
        i.cupom = diferente(d.tipo, 45) && igual(d.impressao, 2) && igual(d.situacaoEcf, F) && igual(d.flag, V) &&
                  temProduto;
        i.ativo = igual(situacao, F);
        i.entradaTipo = i.ativo && (em(tipoItem, {5, 6, 37}) || igual(d.entrada, V)) && igual(d.flag, V);
        i.pf = (em(d.tipo, {5, 6, 37}) || (igual(d.entrada, V) && igual(d.terceiros, F))) && igual(d.situacao, F) &&
               igual(d.cnpj, 11);
        i.tipo36 = em(d.tipo, {36}) && igual(d.situacao, F);
        i.presumido = (em(d.tipo, {5, 6, 36, 37}) || igual(d.entrada, V)) && diferente(d.tipo, 45) && i.ativo;
        return i;
    }

    // The base a coupon item takes from its product: the whole amount (rounded) for CST 1, 2
    // and 3, and for CST 5 with a rate; 0 otherwise (a null CST or rate decides nothing).
    static std::optional<N> baseCupom(const ItemPassagem<A>& i, int k) {
        const auto& cst = i.proCst[k];
        const bool comBase = cst && (*cst == 1 || *cst == 2 || *cst == 3 ||
                                     (*cst == 5 && maiorQueZero(i.proAliq[k], A::zero())));
        return comBase ? i.valorItemArredondado : std::optional<N>(A::zero());
    }
    // A taxed sale's: the whole amount for CST 1 and 2, 0 otherwise.
    static std::optional<N> baseSaida(const ItemPassagem<A>& i, int k) {
        const auto& cst = i.proCst[k];
        return cst && (*cst == 1 || *cst == 2) ? i.valorItemArredondado : std::optional<N>(A::zero());
    }

    // The rules in the order the recalculation has always applied them; each sees what the
    // ones before it wrote.
    bool fechar(NotaPassagem<A>& n) {
        const OpcoesGeracao& o = run_.opcoes;
        const N zero = A::zero();
        auto valorOuZero = [&](const std::optional<N>& v) { return v ? *v : zero; };
        if (o.NfCupom) {
            // Coupons: items whose CST or rate left the product's take the product's values.
            for (auto& i : n.itens) {
                if (!i.cupom) continue;
                bool difereProduto = false;
                for (int k = 0; k < 2; ++k) {
                    const Imposto<A>& t = i.imp(k);
                    difereProduto = difereProduto || difere(t.cst, i.proCst[k]) || difere(t.aliq, i.proAliq[k]) ||
                                    (!t.aliq && i.proAliq[k]) || (!t.cst && i.proCst[k]);
                }
                if (!difereProduto) continue;
                for (int k = 0; k < 2; ++k) {
                    Imposto<A>& t = i.imp(k);
                    t.cst = i.proCst[k];
                    t.aliq = i.proAliq[k];
                    t.base = baseCupom(i, k);
                    t.valor = i.proValor[k];
                }
            }
            // Then coupon items whose two bases differ.
            for (auto& i : n.itens)
                if (i.cupom && difere(i.pis.base, i.cofins.base))
                    for (int k = 0; k < 2; ++k) i.imp(k).base = baseCupom(i, k);
        }
        if (o.NfVenda) {
            // Sales whose operation type carries the tax: items without a positive amount and
            // base take the product's; types that carry neither the tax nor a CST: CST 49.
            for (int k = 0; k < 2; ++k)
                for (auto& i : n.itens) {
                    Imposto<A>& t = i.imp(k);
                    if (i.destaca[k] && (!(zero < valorOuZero(t.valor)) || !(zero < valorOuZero(t.base)))) {
                        t.cst = i.proCst[k];
                        t.aliq = i.proAliq[k];
                        t.base = baseSaida(i, k);
                        t.valor = i.proValor[k];
                    }
                }
            for (int k = 0; k < 2; ++k)
                for (auto& i : n.itens)
                    if (i.naoDestaca[k]) i.imp(k) = Imposto<A>{49, zero, zero, zero};
        }
        if (o.NfEntrada && !entradas(n)) return false;
        for (auto& i : n.itens)
            if (i.ehCst3) {
                i.pis.valor = i.cst3[0];
                i.cofins.valor = i.cst3[1];
            }

        // The document: a negative COFINS total becomes 0, then the groups' totals become the
        // sums of their items' rounded amounts, rounded again.
        if (n.valor[1] && *n.valor[1] < zero) n.valor[1] = zero;
        if (n.totais)
            for (int k = 0; k < 2; ++k) {
                N soma = zero;
                for (auto& i : n.itens)
                    if (i.ativo) soma = A::mais(soma, A::arredondar(valorOuZero(i.imp(k).valor)));
                n.valor[k] = A::arredondar(soma);
            }

        for (auto& i : n.itens) {
            if (i.pis == i.pisLido && i.cofins == i.cofinsLido && i.cstIpi == i.cstIpiLido) continue;
            auto cst = [](const std::optional<long long>& c) { return c ? Valor(*c) : Valor(); };
            const Valor v[] = {cst(i.pis.cst),    A::gravar(i.pis.base),    A::gravar(i.pis.aliq),
                               A::gravar(i.pis.valor), cst(i.cofins.cst), A::gravar(i.cofins.base),
                               A::gravar(i.cofins.aliq), A::gravar(i.cofins.valor), cst(i.cstIpi), i.id};
            if (!gravar(v, std::size(v), gravaItem_.get())) return false;
        }
        if (n.base[0] != n.baseLida[0] || n.base[1] != n.baseLida[1] || n.valor[0] != n.valorLido[0] ||
            n.valor[1] != n.valorLido[1]) {
            const Valor v[] = {A::gravar(n.base[0]), A::gravar(n.base[1]), A::gravar(n.valor[0]), A::gravar(n.valor[1]),
                               Valor(n.link)};
            if (!gravar(v, std::size(v), gravaNota_.get())) return false;
        }
        return true;
    }

    bool entradas(NotaPassagem<A>& n) {
        const N zero = A::zero();
        auto valorOuZero = [&](const std::optional<N>& v) { return v ? *v : zero; };
        // Bases: the smaller of an item's PIS and COFINS bases becomes the larger, rounded;
        // the document's bases become the sums of its items when one of them changed.
        if (n.entrada) {
            struct Novo {
                bool muda;
                std::optional<N> pis, cofins;
            };
            std::vector<Novo> novos;
            bool algum = false;
            for (auto& i : n.itens) {
                const N p = valorOuZero(i.pis.base), c = valorOuZero(i.cofins.base);
                Novo x{i.ativo && p != c, i.pis.base, i.cofins.base};
                if (x.muda) {
                    if (c < p) x.cofins = A::arredondar(p);
                    else x.pis = A::arredondar(c);
                }
                algum = algum || x.muda;
                novos.push_back(x);
            }
            if (algum) {
                for (int k = 0; k < 2; ++k) {
                    std::optional<N> soma;
                    for (const Novo& x : novos) {
                        const std::optional<N>& v = k == 0 ? x.pis : x.cofins;
                        if (v) soma = soma ? A::mais(*soma, *v) : *v;
                    }
                    n.base[k] = A::arredondar(valorOuZero(soma));
                }
                for (size_t j = 0; j < n.itens.size(); ++j)
                    if (novos[j].muda) {
                        n.itens[j].pis.base = novos[j].pis;
                        n.itens[j].cofins.base = novos[j].cofins;
                    }
            }
        }
        // Documents with an item that still carries an outgoing CST: every item gets entry CSTs
        // and zeros where its rates, amounts and bases are null.
        bool converter = false;
        for (auto& i : n.itens) {
            auto menor50 = [](const std::optional<long long>& c) { return !c || *c < 50; };
            if (i.entradaTipo && (menor50(i.pis.cst) || menor50(i.cofins.cst) || !i.cstIpi || *i.cstIpi > 49)) {
                converter = true;
                break;
            }
        }
        if (converter)
            for (auto& i : n.itens) {
                i.cstIpi = Fun_Converter_CST(static_cast<int>(i.cstIpi.value_or(49)), true);
                for (int k = 0; k < 2; ++k) {
                    Imposto<A>& t = i.imp(k);
                    t.cst = Fun_Converter_CST(static_cast<int>(t.cst.value_or(98)), false);
                    t.aliq = valorOuZero(t.aliq);
                    t.valor = valorOuZero(t.valor);
                    t.base = valorOuZero(t.base);
                }
            }
        auto temValorOuBase = [&](const ItemPassagem<A>& i) {
            return maiorQueZero(i.pis.valor, zero) || maiorQueZero(i.cofins.valor, zero) ||
                   maiorQueZero(i.pis.base, zero) || maiorQueZero(i.cofins.base, zero);
        };
        auto zerar = [&](ItemPassagem<A>& i) { i.pis = i.cofins = Imposto<A>{98, zero, zero, zero}; };
        // Purchases from individuals, then type 36 purchases: CST 98 and zeros.
        for (auto& i : n.itens)
            if (i.pf && temValorOuBase(i)) zerar(i);
        for (auto& i : n.itens) {
            auto menor50 = [](const std::optional<long long>& c) { return c && *c < 50; };
            if (i.tipo36 && (temValorOuBase(i) || menor50(i.pis.cst) || menor50(i.cofins.cst) || !i.pis.aliq ||
                             !i.cofins.aliq || !i.pis.cst || !i.cofins.cst))
                zerar(i);
        }
        // Presumed credit (PIS CST 60 to 67): amounts from the item's own rates.
        for (auto& i : n.itens)
            if (i.presumido && i.pis.cst && *i.pis.cst >= 60 && *i.pis.cst <= 67)
                for (int k = 0; k < 2; ++k) {
                    Imposto<A>& t = i.imp(k);
                    if (t.aliq && i.valorItem) t.valor = A::arredondar(A::sobreCem(A::vezes(*t.aliq, *i.valorItem)));
                    else t.valor.reset();
                }
        return true;
    }

    Camada_BaseDados& db_;
    const ExecucaoSPED& run_;
    std::string unidades_;
    std::unique_ptr<Comando> gravaItem_, gravaNota_;
    Gravacoes* guardar_ = nullptr;
    // The document being read: its columns and its operation type's.
    struct Documento {
        Inteiro tipo, impressao, situacao, situacaoEcf, flag, cnpj, entrada, terceiros, destaca[2], cst[2];
    } d_;
};

// The pass over parts of the period read at once on other connections (the machine's other
// cores), the changes then written through the program's connection. Answers false, having
// written nothing, when it does not apply: fewer than two parts, no other connection (a
// database in memory, uncommitted writes), a read that failed, or more changes than a part
// may keep (a month never recalculated), or values the arithmetic A cannot reproduce: the
// caller then does the work otherwise (the single pass, writing as it reads; on the server the
// set-based statements) and reports a failure as usual. *ok: whether the changes were written.
template <class A>
bool passagemEmPartes(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades,
                      const PartesRecalculo& p, bool* ok) {
    const int quantas = p.partes > 0 ? p.partes : leiturasSimultaneas();
    if (quantas < 2) return false;
    LeituraConjunta* outra = p.conjunta;
    const std::vector<std::string> recortes =
        outra ? outra->recortes(quantas) : FiltroPeriodo{db, run, unidades}.recortes("N.DIA", quantas);
    const int n = static_cast<int>(recortes.size());
    if (n < 2) return false;
    auto conexoes = ConexaoLeitura::abrir(db, n);
    if (static_cast<int>(conexoes.size()) != n) return false;
    std::vector<std::string> sql;
    const std::string colunas = outra ? colunasConjuntas(db, run, unidades) : std::string();
    for (const std::string& r : recortes) sql.push_back(outra ? outra->sql(r, colunas) : sqlLeitura(db, run, unidades, r));
    if (outra) outra->iniciar(n);
    std::atomic<bool> desistir{false};
    std::vector<Gravacoes> g(static_cast<size_t>(n));
    for (Gravacoes& x : g) {
        x.limite = p.limiteGravacoes;
        x.desistir = &desistir;
    }
    std::vector<char> completa(static_cast<size_t>(n), 0);
    try {
        emParalelo(n, [&](int i) {
            const size_t k = static_cast<size_t>(i);
            auto leitor = conexoes[k]->consultar(sql[k]);
            if (!outra) {
                completa[k] = Passagem<A>(db, run, unidades).executar(*leitor, g[k]);
                return;
            }
            LeitorReordenado ordenado(*leitor, outra->posicoes());
            LeitorConjunto conjunto(ordenado, *outra, i);
            completa[k] = Passagem<A>(db, run, unidades).executar(conjunto, g[k]);
        });
    } catch (...) {
        // The single pass reads again and reports what fails there.
        return false;
    }
    for (char c : completa)
        if (!c) return false;
    if (p.emPartes) *p.emPartes = true;
    if (outra) outra->concluir();
    conexoes.clear();   // no other reader while the program's connection writes
    auto gravaItem = db.Preparar("UPDATE TABELA_NOTA2 SET SITUACAO_TRIBUTARIA_PIS = ?, BASE_PIS = ?, ALIQUOTA_PIS = ?, "
                                 "VALOR_PIS = ?, SITUACAO_TRIBUTARIA_COFINS = ?, BASE_COFINS = ?, ALIQUOTA_COFINS = ?, "
                                 "VALOR_COFINS = ?, SITUACAO_TRIBUTARIA_IPI = ? WHERE " + std::string(enderecoItem(db)) +
                                 " = ?");
    auto gravaNota = db.Preparar("UPDATE TABELA_NOTA1 SET BASE_PIS = ?, BASE_COFINS = ?, VALOR_PIS = ?, VALOR_COFINS = ? "
                                 "WHERE LINK = ?");
    // On the server a row another workstation rewrote since the read is no longer at the address
    // read: its new values were computed from data that no longer are, so the whole
    // recalculation is undone rather than half written.
    const bool conferir = db.TipoBancoDados == TipoBanco::PostgreSQL;
    auto gravou = [&](Comando& cmd) {
        if (!cmd.executar()) return false;
        if (conferir && db.RegistrosAfetados != 1)
            throw std::runtime_error("um documento do período foi alterado em outra estação durante o recálculo; "
                                     "recalcule de novo");
        return true;
    };
    *ok = gravaItem && gravaNota;
    for (const Gravacoes& x : g) {
        for (size_t j = 0; *ok && j < x.itens.size(); ++j) {
            for (size_t c = 0; c < 10; ++c) gravaItem->bind(static_cast<int>(c + 1), x.itens[j][c]);
            *ok = gravou(*gravaItem);
        }
        for (size_t j = 0; *ok && j < x.notas.size(); ++j) {
            for (size_t c = 0; c < 5; ++c) gravaNota->bind(static_cast<int>(c + 1), x.notas[j][c]);
            *ok = gravou(*gravaNota);
        }
    }
    return true;
}

// Whether the server's columns the pass reads and writes are decimals it can reproduce: every
// amount, rate and quantity a NUMERIC (or an integer), the amounts written keeping at least
// the two decimals of a rounded value, and an item's rates as many as its product's (a rate
// copied from the product is then stored as it is). The set-based statements see the stored
// values between rules; the pass sees its own, and these are the same only then.
bool decimaisDoServidor(Camada_BaseDados& db) {
    // The type of each column of the three tables as the session's search path finds them:
    // "numeric" (-1: any number of decimals), else the type's name.
    auto rs = db.CONSULTA_Carregar(
        "SELECT C.RELNAME, A.ATTNAME, T.TYPNAME, CASE WHEN A.ATTTYPMOD < 4 THEN -1 ELSE (A.ATTTYPMOD - 4) % 65536 END "
        "FROM PG_ATTRIBUTE A JOIN PG_CLASS C ON C.OID = A.ATTRELID JOIN PG_TYPE T ON T.OID = A.ATTTYPID "
        "WHERE A.ATTRELID IN (TO_REGCLASS('tabela_nota1'), TO_REGCLASS('tabela_nota2'), TO_REGCLASS('tabela_pro')) "
        "AND A.ATTNUM > 0 AND NOT A.ATTISDROPPED",
        true);
    if (!rs) return false;
    std::map<std::string, std::pair<std::string, int>> tipos;
    for (long i = 0; i < rs->RecordCount(); ++i) {
        const auto& l = rs->linha(i);
        tipos[l[0].texto() + "." + l[1].texto()] = {l[2].texto(), static_cast<int>(l[3].inteiro())};
    }
    auto escala = [&](const std::string& coluna) -> std::optional<int> {
        auto it = tipos.find(coluna);
        if (it == tipos.end()) return std::nullopt;
        const std::string& t = it->second.first;
        if (t == "int2" || t == "int4" || t == "int8") return 0;
        if (t != "numeric") return std::nullopt;
        return it->second.second < 0 ? 1000 : it->second.second;
    };
    for (const Decimal& d : DECIMAIS) {
        const auto e = escala(d.nome);
        if (!e || (d.escrita && *e < 2)) return false;
    }
    // Both rates are among the columns just looked at.
    for (const char* t : {"pis", "cofins"})
        if (*escala(std::string("tabela_nota2.aliquota_") + t) < *escala(std::string("tabela_pro.aliquota_") + t))
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- items and documents

bool Fun_Recalcular_Itens_Notas(Camada_BaseDados& db, const ExecucaoSPED& run, const std::string& unidades,
                                const PartesRecalculo& partes) {
    try {
        bool ok = false;
        if (partes.emPartes) *partes.emPartes = false;
        if (db.TipoBancoDados == TipoBanco::PostgreSQL) {
            // The server's values are exact decimals: the pass reads the month in parts on other
            // connections and computes them as the server would, when the columns are such
            // decimals. Otherwise, or when many rows change (a month never recalculated: one
            // UPDATE per row would cost a round trip each), the set-based statements, each a
            // pass inside the server.
            if (decimaisDoServidor(db) && passagemEmPartes<Exato>(db, run, unidades, partes, &ok)) return ok;
            if (!conjunto::Fun_Atualizar_Nota2_PIS_COFINS(db, run, unidades)) return false;
            conjunto::Sub_Valor_Negatico_COFINS(db, run, unidades);
            return conjunto::Fun_Atualizar_Nota1_PIS_COFINS(db, run, unidades);
        }
        if (passagemEmPartes<Real>(db, run, unidades, partes, &ok)) return ok;
        return Passagem<Real>(db, run, unidades).executar();
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Nota2_PIS_COFINS");
        return false;
    }
}

bool Fun_Notas_Sem_Unidade(Camada_BaseDados& db, const ExecucaoSPED& run) {
    try {
        const FiltroPeriodo f{db, run, {}};
        return db.COMANDO_Executar("UPDATE TABELA_NOTA1 SET UNIDADE_NEGOCIO = 1 WHERE TABELA_NOTA1.SITUACAO = " + f.F() +
                                   " AND TABELA_NOTA1.UNIDADE_NEGOCIO IS NULL" + f.periodo());
    } catch (...) {
        reportarErroPasso("Module.Fun_Atualizar_Nota1_PIS_COFINS");
        return false;
    }
}

int Fun_Converter_CST(int cst, bool ehIPI) {
    const ConversaoCST t = tabelaConversao(ehIPI);
    for (size_t i = 0; i < t.n; ++i)
        if (t.de[i] == cst) return t.para[i];
    return cst;
}

// ---------------------------------------------------------------- purchases' CFOPs

std::string Fun_CFOP_Entrada(const std::string& cfop, bool ehST) {
    const std::string digitos = Fun_Somente_Numeros(cfop);
    if (digitos.empty() || digitos.size() > 15) return {};
    std::string c = Fun_Converte_CFOP(digitos, ehST, "");
    if (c != "5605" && !c.empty()) {
        if (c[0] == '5') c[0] = '1';
        else if (c[0] == '6') c[0] = '2';
    }
    // Written as the number with the thousands point ("1102" -> "1.102").
    const std::string n = Fun_Somente_Numeros(c);
    if (n.empty()) return {};
    return Fmt_Milhar(Currency::deInteiro(std::stoll(n)), 0);
}

bool Fun_Atualiza_CFOPs_Entradas(Camada_BaseDados& db, const ExecucaoSPED& run, bool soPeriodo) {
    Interacao& tela = ui();
    tela.ocupado(true);
    try {
        const FiltroPeriodo f{db, run, {}};
        // Purchases, or documents of an operation type issued by the other party.
        auto deTerceiros = [&](const std::string& n) {
            return " (" + n + ".TIPO IN (5,6,36,37) OR " + n +
                   ".TIPO_NOTA IN (SELECT CODIGO FROM TABELA_NOTAS WHERE NOTA_TERCEIROS = " + f.V() + ")) AND " + n +
                   ".FLAG = " + f.V();
        };
        // One UPDATE per distinct CFOP (not per document): the conversion depends on the CFOP
        // alone (and, for items, on whether the item bears ICMS substitution).
        const std::string docs = deTerceiros("TABELA_NOTA1") + " AND TABELA_NOTA1.SITUACAO = " + f.F() + " AND " +
                                 db.Con_Left("TABELA_NOTA1.CFOP", 1) + " >= '5'" + (soPeriodo ? f.periodo() : "");
        auto rs = db.CONSULTA_Carregar("SELECT TABELA_NOTA1.CFOP FROM TABELA_NOTA1 WHERE" + docs +
                                           " AND TABELA_NOTA1.CFOP IS NOT NULL GROUP BY TABELA_NOTA1.CFOP",
                                       true, 6300);
        auto cmdDoc = db.Preparar("UPDATE TABELA_NOTA1 SET CFOP = ? WHERE TABELA_NOTA1.CFOP = ? AND" + docs, true);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const std::string antigo = rs->linha(i)[0].texto();
            const std::string novo = Fun_CFOP_Entrada(antigo, false);
            if (novo.empty() || novo == antigo) continue;
            cmdDoc->bind(1, novo).bind(2, antigo).executar();
        }

        // Items: every item (not cancelled) of a document that has an item with an outgoing CFOP.
        const std::string links = "SELECT I.LINK FROM TABELA_NOTA2 I INNER JOIN TABELA_NOTA1 N ON N.LINK = I.LINK WHERE" +
                                  deTerceiros("N") + " AND I.SITUACAO = " + f.F() + " AND " + db.Con_Left("I.CFOP", 1) +
                                  " >= '5'" + (soPeriodo ? f.periodo("I.DIA") : "");
        const std::string st = "TABELA_NOTA2.SITUACAO_TRIBUTARIA_ICM IN " + std::string(CST_ST);
        const std::string itens = " TABELA_NOTA2.SITUACAO = " + f.F() + " AND TABELA_NOTA2.LINK IN (" + links + ")";
        auto pares = db.CONSULTA_Carregar("SELECT TABELA_NOTA2.CFOP, " + db.Con_IIf(st, "1", "0") +
                                              " AS ST FROM TABELA_NOTA2 WHERE TABELA_NOTA2.CFOP IS NOT NULL AND" + itens +
                                              " GROUP BY TABELA_NOTA2.CFOP, " + db.Con_IIf(st, "1", "0"),
                                          true, 6300);
        struct Par {
            std::string cfop;
            bool st;
        };
        std::vector<Par> lista;
        for (long i = 0; pares && i < pares->RecordCount(); ++i)
            lista.push_back({pares->linha(i)[0].texto(), pares->linha(i)[1].inteiro() != 0});
        // Items whose CFOP is already an incoming one go first: while the outgoing ones wait,
        // their documents stay selected.
        std::stable_partition(lista.begin(), lista.end(), [](const Par& p) { return p.cfop.empty() || p.cfop[0] < '5'; });
        auto cmdSt = db.Preparar("UPDATE TABELA_NOTA2 SET CFOP = ? WHERE TABELA_NOTA2.CFOP = ? AND " + st + " AND" + itens, true);
        auto cmdNaoSt = db.Preparar("UPDATE TABELA_NOTA2 SET CFOP = ? WHERE TABELA_NOTA2.CFOP = ? AND " +
                                        db.Con_IIf(st, "1", "0") + " = 0 AND" + itens,
                                    true);
        for (const Par& p : lista) {
            const std::string novo = Fun_CFOP_Entrada(p.cfop, p.st);
            if (novo.empty() || novo == p.cfop) continue;
            (p.st ? cmdSt : cmdNaoSt)->bind(1, novo).bind(2, p.cfop).executar();
        }
        tela.ocupado(false);
        return true;
    } catch (...) {
        tela.ocupado(false);
        reportarErroPasso("Modulo_SPED.Fun_Atualiza_CFOPs_Entradas");
        return false;
    }
}

}  // namespace zelta
