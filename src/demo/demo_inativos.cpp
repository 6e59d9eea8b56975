// Demo generator: the registers of a real company, where most clients, suppliers and products
// have no movement in the month. They are valid rows (the checks have nothing to say about
// them); their point is the size of the registers that every query of the period must ignore.
#include <fmt/format.h>
#include "base/texto.h"
#include "demo/gerador_demo.h"
#include "demo/numeros_demo.h"

namespace zelta::demo {

namespace {

// Far above the codes of the base set, so the two never meet.
constexpr long PRIMEIRO_CODIGO = 100001;

}  // namespace

void Gerador::cadastrosInativos() {
    const long long n = opcoes.cadastros;
    if (n <= 0) return;

    InsercaoLote cli(db, "TABELA_CLI",
                     {"CODIGO", "NOME", "RAZAO", "CIC", "CNPJ", "IE", "ENDERECO_LOGRADOURO", "ENDERECO_NUMERO",
                      "BAIRRO", "CIDADE", "CODIGO_CIDADE", "UF", "CEP", "PAIS", "REGIME_TRIBUTARIO"});
    for (long long i = 0; i < n; ++i) {
        const long codigo = PRIMEIRO_CODIGO + static_cast<long>(i);
        // alternately a person (CPF only) and a company (CNPJ and state registration)
        const bool pessoa = i % 2 == 0;
        const std::string nome = t(pessoa ? fmt::format("CLIENTE SEM MOVIMENTO {}", codigo)
                                           : fmt::format("EMPRESA SEM MOVIMENTO {} LTDA", codigo));
        cli.adicionar({codigo, nome, pessoa ? Celula() : Celula(nome),
                       pessoa ? Celula(CompletarCpf(fmt::format("{:09d}", 200000000 + i))) : Celula(),
                       pessoa ? Celula() : Celula(CompletarCnpj(fmt::format("{:08d}0001", 20000000 + i))),
                       pessoa ? Celula() : Celula(CompletarIeRS(fmt::format("{:09d}", 100000000 + i))),
                       t("RUA DOS ANDRADAS"), fmt::format("{}", 1 + i % 2000), t("CENTRO HISTÓRICO"), "PORTO ALEGRE",
                       "4314902", "RS", "90020-007", "BRASIL", pessoa ? 0 : 3});
    }
    cli.descarregar();

    InsercaoLote forn(db, "TABELA_FOR",
                      {"CODIGO", "NOME", "RAZAO", "FANTASIA", "CNPJ", "IE", "ENDERECO_LOGRADOURO", "ENDERECO_NUMERO",
                       "BAIRRO", "CIDADE", "CODIGO_CIDADE", "UF", "CEP", "PAIS", "REGIME_TRIBUTARIO", "INATIVO"});
    for (long long i = 0; i < n / 2; ++i) {
        const long codigo = PRIMEIRO_CODIGO + static_cast<long>(i);
        const std::string nome = t(fmt::format("FORNECEDOR SEM MOVIMENTO {} LTDA", codigo));
        forn.adicionar({codigo, nome, nome, EsquerdaUtf8(nome, 20),
                        CompletarCnpj(fmt::format("{:08d}0001", 30000000 + i)),
                        CompletarIeRS(fmt::format("{:09d}", 300000000 + i)), t("AVENIDA SERTÓRIO"),
                        fmt::format("{}", 1 + i % 5000), t("SARANDI"), "PORTO ALEGRE", "4314902", "RS", "91110-000",
                        "BRASIL", 3, 0});
    }
    forn.descarregar();

    // products shaped like the catalogue's (same situations and rates), under new codes; they
    // stay out of `produtos`, so no document draws them
    const std::vector<Produto> modelo = produtos;
    for (long long i = 0; i < 2 * n; ++i) {
        Produto p = modelo[static_cast<size_t>(i) % modelo.size()];
        p.codigo = fmt::format("{}", 500000 + i);
        p.descricao = fmt::format("{} {}", EsquerdaUtf8(p.descricao, 40), p.codigo);
        inserirProduto(p, 1);
    }
}

}  // namespace zelta::demo
