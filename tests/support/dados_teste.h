#pragma once
// Builds a small business database for a test, row by row, in a few readable lines:
//
//   DadosTeste(db).esquema()
//       .unidade({.codigo = 1, .cnpj = "11222333000181"})
//       .cliente({.codigo = 7, .nome = "JOSÉ D'ÁVILA", .cic = "52998224725"})
//       .produto({.codigo = "100", .descricao = "ARROZ"})
//       .nota({.link = 1, .numero = 10, .dia = Data::de(2024, 3, 5), .cliente = 7,
//              .itens = {{.codigo = "100", .valor = Currency::deInteiro(50)}}});
//
// Every field has the value a plain taxed sale of the head office would have; a test states
// only what it is about. Nullable columns are std::optional (nullopt writes NULL). Values are
// bound, never spliced, so names with apostrophes or bars go in as they are.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta::teste {

// A cell of an inserted row.
using Celula = std::variant<std::monostate, long long, double, std::string, Currency, Data>;
inline Celula celula(const std::optional<std::string>& s) { return s ? Celula(*s) : Celula(); }
inline Celula celula(const std::optional<long>& v) { return v ? Celula(static_cast<long long>(*v)) : Celula(); }
inline Celula celula(const std::optional<int>& v) { return v ? Celula(static_cast<long long>(*v)) : Celula(); }
inline Celula celula(const std::optional<Currency>& v) { return v ? Celula(*v) : Celula(); }
inline Celula booleano(bool b) { return Celula(b ? -1LL : 0LL); }

inline Currency dinheiro(const char* texto) { return Currency::deTexto(texto); }

struct UnidadeT {
    int codigo = 1;
    std::optional<std::string> razao = "EMPRESA TESTE LTDA";
    std::optional<std::string> descricao = "MATRIZ";
    std::optional<std::string> cnpj = "11222333000181";
    std::optional<std::string> ie = "0960012345";
    std::optional<std::string> im = "12345";
    std::optional<std::string> codigoCidade = "4314902";
    std::optional<std::string> uf = "RS";
    std::optional<int> sped = -1;
    // The address the pre-generation check asks of the first unit.
    std::optional<std::string> logradouro = "RUA A";
    std::optional<std::string> bairro = "CENTRO";
    std::optional<std::string> cep = "90010000";
};

// A customer (TABELA_CLI) or supplier (TABELA_FOR).
struct ParteT {
    long codigo = 1;
    std::optional<std::string> nome = "PARTICIPANTE";
    std::optional<std::string> cnpj{};
    std::optional<std::string> cic{};   // CPF
    std::optional<std::string> ie{};
    std::optional<std::string> logradouro = "RUA A";
    std::optional<std::string> numero = "10";
    std::optional<std::string> complemento{};
    std::optional<std::string> bairro = "CENTRO";
    std::optional<std::string> codigoCidade = "4314902";
    std::optional<std::string> uf = "RS";
    std::optional<std::string> pais = "BRASIL";
};

struct ProdutoT {
    std::string codigo = "1";
    std::optional<std::string> descricao = "PRODUTO";
    std::optional<std::string> unidade = "UN";
    std::optional<std::string> ncm = "10063021";
    std::optional<int> tipo = 0;                     // TIPO_DO_PRODUTO, 1 = service
    std::optional<int> cstPis = 1, cstCofins = 1;
    std::optional<Currency> aliqPis = dinheiro("1,65"), aliqCofins = dinheiro("7,6");
    std::optional<int> cstPisEntrada = 50, cstCofinsEntrada = 50;
    std::optional<Currency> aliqPisEntrada = dinheiro("1,65"), aliqCofinsEntrada = dinheiro("7,6");
    std::optional<Currency> aliqIcm = dinheiro("17");  // ALIQUOTA_ICM_SAIDA_NE
    std::optional<long> naturezaReceita{};
    // Amounts per unit of a product taxed by quantity (CST 03): VALOR_PIS / VALOR_COFINS.
    std::optional<Currency> valorPis{}, valorCofins{};
};

// An operation type (TABELA_NOTAS).
struct TipoNotaT {
    int codigo = 1;
    std::string descricao = "VENDA";
    bool entrada = false;
    bool terceiros = false;
    std::optional<int> remetente = 0;   // 0 customer, 1 supplier, 2 business unit
    bool pis = true, cofins = true;
};

struct ItemT {
    std::string codigo = "1";
    double quantidade = 1;
    Currency valor = Currency::deInteiro(100);
    Currency desconto{};
    std::optional<std::string> unidadeNaNota{};
    std::optional<std::string> cfop = "5.102";
    bool situacao = false;                       // cancelled item
    bool situacaoEcf = false;
    std::optional<int> cstPis = 1, cstCofins = 1;
    std::optional<Currency> aliqPis = dinheiro("1,65"), aliqCofins = dinheiro("7,6");
    std::optional<int> cstIcm = 0;
    std::optional<int> tipo{};                     // TIPO of the item; the note's when unset
    // Stored PIS/COFINS amounts when not base × rate (a contribution by quantity).
    std::optional<Currency> valorPis{}, valorCofins{};
};

struct NotaT {
    long link = 1;
    int tipo = 1;                                // 1 sale, 5 purchase, 20 transfer ...
    std::optional<int> tipoImpressao = 4;        // 1 printed, 2 coupon, 4 NF-e
    std::optional<int> tipoNota{};
    long numero = 1;
    std::optional<std::string> serie = "1";
    Data dia = Data::de(2024, 3, 5);
    int unidade = 1;
    std::optional<long> cliente{};
    std::optional<long> fornecedor{};
    std::optional<std::string> cfop = "5.102";
    std::optional<std::string> chave{};
    std::optional<std::string> justificativa{};
    std::optional<std::string> numeroEcf{};
    std::optional<int> numMaquina{};
    bool situacao = false;                       // cancelled
    bool situacaoEcf = false;
    bool flag = true;
    std::vector<ItemT> itens{};
};

struct ContabilistaT {
    std::optional<std::string> nome = "CONTADOR TESTE";
    std::optional<std::string> cpf = "529.982.247-25";
    std::optional<std::string> crc = "RS-012345/O-6";
    std::optional<std::string> cnpj{};
    std::optional<std::string> cep = "90010-000";
    std::optional<std::string> logradouro = "RUA DOS ANDRADAS";
    std::optional<std::string> numero = "100";
    std::optional<std::string> complemento = "SALA 2";
    std::optional<std::string> bairro = "CENTRO";
    std::optional<std::string> telefone = "(51) 3333-4444";
    std::optional<std::string> fax{};
    std::optional<std::string> email = "contador@exemplo.com.br";
    std::optional<std::string> codigoCidade = "4314902";
};

struct CfopContaT {
    std::string cfop = "5.102";
    std::string conta = "3.1.1.01";
    std::optional<std::string> descricao = "RECEITA DE VENDAS";
    std::optional<std::string> natureza = "04";
    std::optional<std::string> indicador = "A";
    std::optional<int> nivel = 4;
    std::optional<std::string> referenciado{};
    Data atualizado = Data::de(2024, 1, 1);
};

class DadosTeste {
public:
    explicit DadosTeste(Camada_BaseDados& db) : db_(db) {}

    // The whole business schema, SPED registers included. Fails the test when it cannot.
    DadosTeste& esquema();
    DadosTeste& unidade(const UnidadeT& u);
    DadosTeste& cliente(const ParteT& p);
    DadosTeste& fornecedor(const ParteT& p);
    DadosTeste& produto(const ProdutoT& p);
    DadosTeste& tipoNota(const TipoNotaT& t);
    // The header and its items (ITEM numbered from 1; the header's totals are the items' sums).
    DadosTeste& nota(const NotaT& n);
    DadosTeste& contabilista(const ContabilistaT& c);   // Codigo is the counter: 1, 2 ...
    DadosTeste& cfopConta(const CfopContaT& c);
    // Any other row.
    DadosTeste& inserir(const std::string& tabela, const std::vector<std::pair<std::string, Celula>>& valores);
    // Any statement (fails the test when it fails).
    DadosTeste& executar(const std::string& sql);

    Camada_BaseDados& db() { return db_; }

private:
    Camada_BaseDados& db_;
};

}  // namespace zelta::teste
