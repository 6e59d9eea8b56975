#include "support/dados_teste.h"

#include <gtest/gtest.h>

#include "db/esquema.h"

namespace zelta::teste {

namespace {

void ligar(Comando& cmd, int i, const Celula& c) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) cmd.bindNulo(i);
            else cmd.bind(i, v);
        },
        c);
}

Celula pct(const std::optional<Currency>& v) { return celula(v); }

}  // namespace

DadosTeste& DadosTeste::esquema() {
    EXPECT_TRUE(esquema::CriarEsquemaNegocio(db_)) << db_.ErroDescricao;
    return *this;
}

DadosTeste& DadosTeste::inserir(const std::string& tabela,
                                const std::vector<std::pair<std::string, Celula>>& valores) {
    std::string colunas, marcas;
    for (const auto& [coluna, valor] : valores) {
        (void)valor;
        colunas += (colunas.empty() ? "" : ", ") + coluna;
        marcas += marcas.empty() ? "?" : ", ?";
    }
    auto cmd = db_.Preparar("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + marcas + ")", true);
    EXPECT_TRUE(cmd) << tabela;
    if (!cmd) return *this;
    int i = 0;
    for (const auto& [coluna, valor] : valores) ligar(*cmd, ++i, valor);
    EXPECT_TRUE(cmd->executar()) << tabela << ": " << db_.ErroDescricao;
    return *this;
}

DadosTeste& DadosTeste::executar(const std::string& sql) {
    EXPECT_TRUE(db_.COMANDO_Executar(sql, true)) << sql << ": " << db_.ErroDescricao;
    return *this;
}

DadosTeste& DadosTeste::unidade(const UnidadeT& u) {
    return inserir("TABELA_UNIDADE_NEGOCIO",
                   {{"CODIGO", Celula(static_cast<long long>(u.codigo))}, {"RAZAO_SOCIAL", celula(u.razao)},
                    {"DESCRICAO", celula(u.descricao)}, {"CNPJ", celula(u.cnpj)}, {"IE", celula(u.ie)},
                    {"INSCRICAOMUNICIPAL", celula(u.im)}, {"CODIGO_CIDADE", celula(u.codigoCidade)},
                    {"UF", celula(u.uf)}, {"SPED", celula(u.sped)}, {"ENDERECO_LOGRADOURO", celula(u.logradouro)},
                    {"BAIRRO", celula(u.bairro)}, {"CEP", celula(u.cep)}});
}

static std::vector<std::pair<std::string, Celula>> colunasParte(const ParteT& p) {
    return {{"CODIGO", Celula(static_cast<long long>(p.codigo))},
            {"NOME", celula(p.nome)},
            {"CNPJ", celula(p.cnpj)},
            {"CIC", celula(p.cic)},
            {"IE", celula(p.ie)},
            {"ENDERECO_LOGRADOURO", celula(p.logradouro)},
            {"ENDERECO_NUMERO", celula(p.numero)},
            {"ENDERECO_COMPLEMENTO", celula(p.complemento)},
            {"BAIRRO", celula(p.bairro)},
            {"CODIGO_CIDADE", celula(p.codigoCidade)},
            {"UF", celula(p.uf)},
            {"PAIS", celula(p.pais)}};
}

DadosTeste& DadosTeste::cliente(const ParteT& p) { return inserir("TABELA_CLI", colunasParte(p)); }
DadosTeste& DadosTeste::fornecedor(const ParteT& p) { return inserir("TABELA_FOR", colunasParte(p)); }

DadosTeste& DadosTeste::produto(const ProdutoT& p) {
    const Currency cem = Currency::deInteiro(100);
    return inserir("TABELA_PRO",
                   {{"CODIGO", Celula(p.codigo)},
                    {"DESCRICAO", celula(p.descricao)},
                    {"UNIDADE", celula(p.unidade)},
                    {"NCM", celula(p.ncm)},
                    {"TIPO_DO_PRODUTO", celula(p.tipo)},
                    {"SITUACAO_TRIBUTARIA_PIS", celula(p.cstPis)},
                    {"ALIQUOTA_PIS", pct(p.aliqPis)},
                    {"BASE_PIS", Celula(cem)},
                    {"CALCULO_PIS", Celula(std::string("P"))},
                    {"SITUACAO_TRIBUTARIA_COFINS", celula(p.cstCofins)},
                    {"ALIQUOTA_COFINS", pct(p.aliqCofins)},
                    {"BASE_COFINS", Celula(cem)},
                    {"CALCULO_COFINS", Celula(std::string("P"))},
                    {"SITUACAO_TRIBUTARIA_PIS_ENTRADA", celula(p.cstPisEntrada)},
                    {"ALIQUOTA_PIS_ENTRADA", pct(p.aliqPisEntrada)},
                    {"BASE_PIS_ENTRADA", Celula(cem)},
                    {"CALCULO_PIS_ENTRADA", Celula(std::string("P"))},
                    {"SITUACAO_TRIBUTARIA_COFINS_ENTRADA", celula(p.cstCofinsEntrada)},
                    {"ALIQUOTA_COFINS_ENTRADA", pct(p.aliqCofinsEntrada)},
                    {"BASE_COFINS_ENTRADA", Celula(cem)},
                    {"CALCULO_COFINS_ENTRADA", Celula(std::string("P"))},
                    {"ALIQUOTA_ICM_SAIDA_NE", pct(p.aliqIcm)},
                    {"CODIGO_NATUREZA_RECEITA_PIS_COFINS", celula(p.naturezaReceita)},
                    {"VALOR_PIS", p.valorPis ? Celula(*p.valorPis) : Celula()},
                    {"VALOR_COFINS", p.valorCofins ? Celula(*p.valorCofins) : Celula()}});
}

DadosTeste& DadosTeste::tipoNota(const TipoNotaT& t) {
    return inserir("TABELA_NOTAS",
                   {{"CODIGO", Celula(static_cast<long long>(t.codigo))},
                    {"DESCRICAO", Celula(t.descricao)},
                    {"ENTRADA", booleano(t.entrada)},
                    {"NOTA_TERCEIROS", booleano(t.terceiros)},
                    {"REMETENTE", celula(t.remetente)},
                    {"PIS", booleano(t.pis)},
                    {"COFINS", booleano(t.cofins)}});
}

DadosTeste& DadosTeste::nota(const NotaT& n) {
    Currency total, pis, cofins;
    int numero = 0;
    for (const ItemT& it : n.itens) {
        ++numero;
        const Currency base = it.valor;
        const Currency vPis = it.valorPis ? *it.valorPis
                              : it.aliqPis ? percentual(base, *it.aliqPis).arredondar(2) : Currency();
        const Currency vCofins = it.valorCofins ? *it.valorCofins
                                 : it.aliqCofins ? percentual(base, *it.aliqCofins).arredondar(2) : Currency();
        total += it.valor;
        pis += vPis;
        cofins += vCofins;
        inserir("TABELA_NOTA2",
                {{"LINK", Celula(static_cast<long long>(n.link))},
                 {"ITEM", Celula(static_cast<long long>(numero))},
                 {"TIPO", Celula(static_cast<long long>(it.tipo.value_or(n.tipo)))},
                 {"NUMERO", Celula(static_cast<long long>(n.numero))},
                 {"DIA", Celula(n.dia)},
                 {"UNIDADE_NEGOCIO", Celula(static_cast<long long>(n.unidade))},
                 {"CODIGO", Celula(it.codigo)},
                 {"UNIDADENANOTA", celula(it.unidadeNaNota)},
                 {"QUANTIDADE", Celula(it.quantidade)},
                 {"VALOR", Celula(it.valor)},
                 {"DESCONTO", Celula(it.desconto)},
                 {"CFOP", celula(it.cfop)},
                 {"SITUACAO", booleano(it.situacao)},
                 {"SITUACAOECF", booleano(it.situacaoEcf)},
                 {"SITUACAO_TRIBUTARIA_PIS", celula(it.cstPis)},
                 {"BASE_PIS", Celula(base)},
                 {"ALIQUOTA_PIS", pct(it.aliqPis)},
                 {"VALOR_PIS", Celula(vPis)},
                 {"SITUACAO_TRIBUTARIA_COFINS", celula(it.cstCofins)},
                 {"BASE_COFINS", Celula(base)},
                 {"ALIQUOTA_COFINS", pct(it.aliqCofins)},
                 {"VALOR_COFINS", Celula(vCofins)},
                 {"SITUACAO_TRIBUTARIA_ICM", celula(it.cstIcm)}});
    }
    return inserir("TABELA_NOTA1",
                   {{"LINK", Celula(static_cast<long long>(n.link))},
                    {"TIPO", Celula(static_cast<long long>(n.tipo))},
                    {"TIPO_IMPRESSAO", celula(n.tipoImpressao)},
                    {"TIPO_NOTA", celula(n.tipoNota)},
                    {"NUMERO", Celula(static_cast<long long>(n.numero))},
                    {"SERIE", celula(n.serie)},
                    {"DIA", Celula(n.dia)},
                    {"DATA_INCLUSAO", Celula(n.dia)},
                    {"DATA_NF_COMPRA", Celula(n.dia)},
                    {"UNIDADE_NEGOCIO", Celula(static_cast<long long>(n.unidade))},
                    {"CLIENTE", celula(n.cliente)},
                    {"FORNECEDOR", celula(n.fornecedor)},
                    {"CFOP", celula(n.cfop)},
                    {"CHAVENFE", celula(n.chave)},
                    {"JUSTIFICATIVA", celula(n.justificativa)},
                    {"NUMERO_ECF", celula(n.numeroEcf)},
                    {"NUM_MAQUINA", celula(n.numMaquina)},
                    {"SITUACAO", booleano(n.situacao)},
                    {"SITUACAOECF", booleano(n.situacaoEcf)},
                    {"FLAG", booleano(n.flag)},
                    {"VALOR", Celula(total)},
                    {"BASE_PIS", Celula(total)},
                    {"VALOR_PIS", Celula(pis)},
                    {"BASE_COFINS", Celula(total)},
                    {"VALOR_COFINS", Celula(cofins)}});
}

DadosTeste& DadosTeste::contabilista(const ContabilistaT& c) {
    return inserir("Tabela_Sped_Contabilista",
                   {{"Nome", celula(c.nome)},
                    {"Cpf", celula(c.cpf)},
                    {"CRC", celula(c.crc)},
                    {"Cnpj", celula(c.cnpj)},
                    {"Cep", celula(c.cep)},
                    {"Endereco_Logradouro", celula(c.logradouro)},
                    {"Endereco_Numero", celula(c.numero)},
                    {"Endereco_Complemento", celula(c.complemento)},
                    {"Bairro", celula(c.bairro)},
                    {"Telefone", celula(c.telefone)},
                    {"Fax", celula(c.fax)},
                    {"Email", celula(c.email)},
                    {"Codigo_Cidade", celula(c.codigoCidade)}});
}

DadosTeste& DadosTeste::cfopConta(const CfopContaT& c) {
    return inserir("Tabela_Sped_Cfop_Conta",
                   {{"Cfop", Celula(c.cfop)},
                    {"Codigo_Conta", Celula(c.conta)},
                    {"Descricao", celula(c.descricao)},
                    {"Natureza", celula(c.natureza)},
                    {"Indicador", celula(c.indicador)},
                    {"Nivel_Conta", celula(c.nivel)},
                    {"Codigo_Referenciado", celula(c.referenciado)},
                    {"Data_atualizado", Celula(c.atualizado)}});
}

}  // namespace zelta::teste
