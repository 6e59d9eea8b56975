#pragma once
// One fiscal document as the file generation sees it. Block C never writes the stored rows
// as they are: Carregar_Nota reads the header, its counterpart and its items and applies
// the normalisations the file needs (direction, import flag, unit and item code, CST and
// rate corrections, entry values from the product register, ICMS out of the base for old
// documents, substitution totals). The other writers (block M adjustments, the item editor,
// the reports) read the same object.
//
// The generation handles millions of items, so documents are read through a
// CarregadorNotas that keeps its prepared statements and can read the headers and items
// of many documents in one go (Antecipar); Carregar_Nota then costs no query at all.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/currency.h"

namespace zelta {

class Camada_BaseDados;

struct ClassItem {
    long Item = 0;                     // ITEM; 0 when null
    std::string Codigo;                // item code of the file: product code, plus the unit
                                       // when the document's unit differs from the product's
    std::string CodigoProduto;         // TABELA_NOTA2.CODIGO as stored
    std::string Descricao;             // trimmed
    std::string Descricao_Reduzida;
    long Tipo_do_Produto = 0;          // 1 = service
    bool ProdutoCadastrado = false;    // the product row exists in TABELA_PRO
    std::string NCM;                   // 8 digits, or empty
    std::string Unidade;               // at most 6 characters
    bool UN_Nota = false;              // the unit comes from the document, not the product
    double Quantidade = 0;             // never 0 (0 is read as 1)
    Currency Valor;                    // net of discount
    Currency Desconto;
    Currency Valor_Bruto;              // Valor + Desconto
    Currency Rateio_frete;
    Currency Rateio_despacess;
    std::string Cfop;                  // as stored ("5.102")

    long Situacao_Tributaria_ICM = -1; // -1 when null
    Currency Base_ICM, Aliquota_ICM, Valor_ICM;
    Currency Base_ICM_ST, Aliquota_ICM_ST, Valor_ICM_ST;

    long Situacao_Tributaria_IPI = 0;  // 3 (entry) or 53 (exit) when null
    Currency Base_IPI, Aliquota_IPI, Valor_IPI;

    long Situacao_Tributaria_PIS = 0;
    Currency Base_PIS, Aliquota_PIS, Valor_PIS;
    long Situacao_Tributaria_Cofins = 0;
    Currency Base_Cofins, Aliquota_Cofins, Valor_Cofins;
    // TABELA_PRO.VALOR_PIS / VALOR_COFINS: the amount per unit of a product taxed by quantity
    // (CST 03); 0 when null or the product is not registered.
    Currency Valor_Unidade_PIS, Valor_Unidade_Cofins;

    long Cod_Nat_Receita = 0;
    long Grp_Nat_Receita = 0;
    long Lista_Servico = 0;
    Currency Valor_II;                 // share of the document's import tax
    std::string Codigo_Conta;          // from TABELA_SPED_CFOP_CONTA by the item CFOP
};

// Ordered collection, 1-based like the rest of the program's lists.
template <class T>
class ColecaoOrdenada {
public:
    void Add(T v) { v_.push_back(std::move(v)); }
    T& Item(long pos) {
        if (pos < 1 || pos > Count()) throw std::out_of_range("ColecaoOrdenada::Item");
        return v_[static_cast<size_t>(pos - 1)];
    }
    const T& Item(long pos) const { return const_cast<ColecaoOrdenada*>(this)->Item(pos); }
    long Count() const { return static_cast<long>(v_.size()); }
    void Clear() { v_.clear(); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }
    T& back() { return v_.back(); }
private:
    std::vector<T> v_;
};

using ClassItens = ColecaoOrdenada<ClassItem>;

class ClassNota {
public:
    long Link = 0;
    long Tipo = 0;
    long Numero = 0;
    std::string Serie;
    std::string Dia;                   // "dd/mm/yyyy" (empty when null)
    std::string Data_NF_Compra;        // "dd/mm/yyyy"
    std::string Data_Inclusao;         // "dd/mm/yyyy"
    long Cliente = 0;
    long FORNECEDOR = 0;
    long Unidade_Negocio = 0;
    long Tipo_Nota = 0;
    std::string Cfop;                  // header CFOP as stored
    std::string CFOPs;                 // header CFOP, then each other item CFOP, ", "-separated
    bool Entrada = false;
    bool NotaDeTerceiros = false;
    std::string Descricao_Nota;
    std::string Natureza;
    bool Situacao = false;             // cancelled
    int Tipo_Impressao = 0;            // 4 NF-e, 6 NFC-e; 0 when null
    std::string ChaveNFe;
    int StatusNFe = 0;
    std::string ErroNFe;
    std::string ProtocoloNFe;
    std::string Justificativa;
    std::string Numero_ECF;
    Currency Valor, Desconto, Frete, Seguro, DespAcess;
    long Formapgto = 0;
    long Funcionario = 0;
    long Transportadora = 0;
    bool FreteDestinatario = false;
    Currency Base_ICM, Valor_ICM, Base_ICM_ST, Valor_ICM_ST, Valor_IPI;
    Currency Base_PIS, Valor_PIS, Base_Cofins, Valor_Cofins;
    Currency Valor_PIS_ST, Valor_Cofins_ST;   // sums of the items under substitution
    Currency Valor_ISS;
    Currency Valor_IR, Valor_II;
    bool bNota_Importacao = false;
    Currency Valor_Mercadorias, Valor_Servicos;
    std::string DadosAdicionais;

    // Counterpart (customer, supplier or business unit).
    std::string CNPJDest;              // letters and digits, upper case
    std::string CPFDest;               // digits
    std::string NomeDest;
    std::string IEDest;
    std::string EnderecoDest, NumeroDest, ComplementoDest, BairroDest;
    std::string CidadeDest;            // IBGE municipality code
    std::string UFDest, CEPDest, PaisDest, TelefoneDest, EmailDest;

    ClassItens itens;

    // Loads the document from the business database (banco()) with the run's parameters.
    // unidade: the business unit being written; todasTransportadoras only widens the
    // carrier lookup, which the file does not use; ordemItens: ORDER BY of the items
    // (a column list chosen by the program, never outside input).
    // Errors are reported under "ClassNota.Carregar_Nota"; false means not loaded.
    bool Carregar_Nota(long link, const std::string& unidade, bool todasTransportadoras = false,
                       const std::string& ordemItens = "Item");
};

using ClassNotas = ColecaoOrdenada<ClassNota>;

// What the load depends on besides the rows: the run's options, the configuration and
// block 0's layout version. Taken from the running program by parametrosCargaDaExecucao();
// tests set them directly.
struct ParametrosCarga {
    bool nfEntrada = false;              // SPED_NfEntrada
    bool nfCompra = false;               // SPED_NfCompra
    bool entradasValorCadastro = false;  // SPED_Entradas_ValorCadastro
    bool retiraICMS = false;             // configBASE.RetiraICMS_PISCOFINS
    bool razaoSocialCliente = false;     // customers named by their legal name
    bool unidadeDoCadastro = false;      // installation that always uses the product's unit
    std::string versaoLayout = "006";    // COD_VER of the file
};

// Reads documents with few statements: prepared statements are kept for the life of the
// loader, counterparts are cached, and Antecipar reads many documents in two statements.
class CarregadorNotas {
public:
    CarregadorNotas(Camada_BaseDados& db, ParametrosCarga p);
    ~CarregadorNotas();
    CarregadorNotas(const CarregadorNotas&) = delete;
    CarregadorNotas& operator=(const CarregadorNotas&) = delete;

    const ParametrosCarga& parametros() const { return p_; }
    void definirParametros(const ParametrosCarga& p) { p_ = p; }

    // Reads the headers and items ("Item" order) of these documents in one batch; the
    // following Carregar calls for them read no more rows. Documents not asked before are
    // read one by one. False when the batch could not be read (the error is reported).
    // When LerAdiante already read this batch, its rows are taken as they are.
    bool Antecipar(const std::vector<long>& links);
    // Number of documents one batch reads by default, and for this loader (Lote_Notas() when
    // it was made).
    static constexpr size_t LOTE = 200;
    size_t Lote() const { return lote_; }

    // Starts reading a batch the caller will ask Antecipar for later, in the order asked, on
    // another connection and in another thread, while the caller builds the lines of the
    // current one: the cores share the work, and memory holds the batches of
    // Lotes_Lidos_Adiante and the current one at most. A batch already on its way is not asked
    // again. It does nothing when the database cannot be read from another connection now (in
    // memory, writes not committed, a connection that would not open); Antecipar then reads on
    // the program's connection as always, and so it does when a read ahead failed: a failure
    // is reported by that read, as it always was. The loader waits for the reads ahead before
    // it writes to the database.
    void LerAdiante(const std::vector<long>& links);

    bool Carregar(ClassNota& nota, long link, const std::string& unidade,
                  const std::string& ordemItens = "Item");

    struct Impl;
private:
    Camada_BaseDados& db_;
    ParametrosCarga p_;
    size_t lote_;
    std::unique_ptr<Impl> impl_;
};

// How many batches LerAdiante reads at once on this database (each on a connection of its own).
size_t Lotes_Lidos_Adiante(const Camada_BaseDados& db);

// Documents per batch of the loaders made from now on (0: CarregadorNotas::LOTE). Tests make
// batches small so that a few documents cross batch boundaries.
size_t Lote_Notas();
void Definir_Lote_Notas(size_t n);
// Tests: run in the read-ahead's thread before each read of LerAdiante (the batch's links);
// what it throws is that read's failure. Empty: none.
void Definir_Falha_Leitura_Adiante(std::function<void(const std::vector<long>&)> f);

// The parameters of the current run (options, configuration, layout version).
ParametrosCarga parametrosCargaDaExecucao();

// The run's list of replaced CST products: codes whose CST 05 without rate was written as
// 06, each preceded by ",". Emptied when block C starts; read by the product report.
std::string& ProdutosCSTSubstituidos();

// part × amount / total, rounded to 2 decimals; a total of 0 counts as 1.
Currency fFazerRateio(Currency total, Currency parte, Currency valor);
// True when the value equals an element of the list.
bool fIN(long valor, std::initializer_list<long> lista);

// base × rate / 100 rounded half to even to 2 decimals, computed exactly.
Currency percentualPar(Currency base, Currency taxa);

}  // namespace zelta
