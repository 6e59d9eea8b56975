#pragma once
// Internal to the demo generator: the catalogue it draws from and the document writer shared by
// the master data, the documents and the planted faults.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "base/currency.h"
#include "base/data.h"
#include "demo/demo.h"
#include "demo/insercao_lote.h"

namespace zelta::demo {

struct Produto {
    std::string codigo, descricao, unidade, ncm;
    int tipo = 0;                     // TIPO_DO_PRODUTO: 1 = service
    int cstPis = 1, cstCofins = 1;    // sales CSTs
    double aliqPis = 1.65, aliqCofins = 7.6;
    int cstEntrada = 50;              // entry CST of PIS and COFINS
    double aliqPisEntrada = 1.65, aliqCofinsEntrada = 7.6;
    long natureza = 0;                // nature-of-revenue code; 0 = none
    int cstIcm = 0;                   // ICMS CST of sales: 0 taxed, 60 already substituted, 40 exempt
    double valorPisUnidade = 0, valorCofinsUnidade = 0;   // CST 03: amount per unit
    Currency preco, custo;
    bool semNcm = false;
};

struct Parte {
    long codigo = 0;
    std::string nome, cpf, cnpj, ie, logradouro, numero, complemento, bairro, cidade, codigoCidade, uf, cep,
        pais = "BRASIL";
    int regime = 3;
};

struct UnidadeDemo {
    int codigo = 0;
    std::string razao, descricao, cnpj, ie, municipal, logradouro, numero, bairro, cep, cidade, codigoCidade;
    long proximoLink = 0, proximaNfe = 0, proximaNfce = 0;
};

struct Impressora {
    std::string serie, marca, modelo, versao;
    int unidade = 1, numEcf = 1, loja = 1, maquina = 1, cro = 1;
    long coo = 0, crz = 0;
    Currency grandeTotal;
    long funcionario = 3;
    bool registrada = true;
};

// One item as written; the tax fields are filled by Gerador::tributar.
struct ItemDoc {
    std::string codigo;               // product code (may be one that is not registered)
    double quantidade = 1;
    Currency valor, desconto, frete;
    std::string cfop;
    int cstPis = 1, cstCofins = 1;
    Currency aliqPis, aliqCofins, basePis, valorPis, baseCofins, valorCofins;
    int cstIcm = 0;
    Currency aliqIcm, baseIcm, valorIcm;
    int cstIpi = 53;
};

struct Documento {
    long link = 0;
    int tipo = 1;
    std::optional<int> tipoImpressao;
    std::optional<int> tipoNota;
    long numero = 0;
    std::string serie;
    Data dia, dataCompra;
    int unidade = 1;
    std::optional<long> cliente, fornecedor;
    long funcionario = 2;
    int pagamento = 1;
    std::optional<long> transportadora;
    std::string cfop, chave, justificativa, numeroEcf;
    std::optional<int> status;
    int maquina = 0;
    bool situacao = false;
    Currency frete;
    Currency valorForcado;            // written as VALOR instead of the items' sum when not zero
    std::vector<ItemDoc> itens;
};

// How the PIS/COFINS of an item is computed.
enum class Regra { Venda, EntradaCredito, EntradaSemCredito, Transferencia, Importacao };

class Gerador {
public:
    Gerador(Camada_BaseDados& db, const OpcoesDemo& opcoes);

    void cadastros();
    void cadastrosInativos();                       // --cadastros: registers without movement
    void documentos();
    void sujeira();
    void descarregar();
    ResumoDemo resumo;

    // ---- used by the three parts
    std::string t(const std::string& texto) const;      // the apostrophe variant of a text
    const Produto& produto(const std::string& codigoBase) const;
    std::string codigo(const Produto& p) const { return t(p.codigo); }
    ItemDoc item(const Produto& p, double quantidade, const std::string& cfop, Regra regra, bool interestadual = false) const;
    void tributar(ItemDoc& i, const Produto& p, Regra regra, bool interestadual) const;
    long novoLink(int unidade);
    void escrever(Documento& d);                    // header and items
    void escreverReducao(Impressora& imp, const Data& dia, Currency tributado, Currency substituicao,
                         Currency isentos, long cooInicial, long cooFinal, bool nula = false);
    void movimento(const Documento& cupom);
    void inserirProduto(const Produto& p, long categoria);
    // The coupons of one printer on one day and the day's closing.
    void cuponsDoDia(Impressora& imp, long deslocamento, const Data& dia, long quantos);
    std::vector<const Produto*> vendaveis() const;   // goods, not services
    long seq = 0;                                     // varies products, quantities and clients
    void executar(const std::string& sql, const std::vector<Celula>& parametros);

    Camada_BaseDados& db;
    const OpcoesDemo& opcoes;
    int fator = 1;                                    // copies of the repeating shapes
    std::vector<UnidadeDemo> unidades;
    std::vector<Produto> produtos;
    std::vector<Parte> clientes, fornecedores;
    std::vector<Impressora> impressoras;
    std::map<std::string, long> documentosMarcados;  // links the fault list points at

private:
    std::unique_ptr<InsercaoLote> nota1_, nota2_, mov_, reducao_;
};

// Days of the demo month on which the shop opens (every day but Sunday).
std::vector<Data> diasDeVenda();
Data dia(int d, int h = 0, int mi = 0, int s = 0);

}  // namespace zelta::demo
