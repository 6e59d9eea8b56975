// Demo generator: the writer of documents and the master data.
#include <fmt/format.h>
#include <stdexcept>
#include "base/formato.h"
#include "app/senha.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "demo/gerador_demo.h"
#include "demo/numeros_demo.h"

namespace zelta::demo {

namespace {

Currency dinheiro(double v) { return Currency::deDouble(v); }
Currency r2(Currency v) { return v.arredondar(2); }

const std::vector<std::string> COLUNAS_NOTA1 = {
    "LINK", "TIPO", "TIPO_IMPRESSAO", "TIPO_NOTA", "NUMERO", "SERIE", "DIA", "DATA_NF_COMPRA", "DATA_INCLUSAO",
    "UNIDADE_NEGOCIO", "CLIENTE", "FORNECEDOR", "FUNCIONARIO", "FORMAPGTO", "TRANSPORTADORA", "CFOP", "CHAVENFE",
    "PROTOCOLONFE", "STATUSNFE", "JUSTIFICATIVA", "NUMERO_ECF", "NUM_MAQUINA", "SITUACAO", "SITUACAOECF", "FLAG",
    "VALOR", "DESCONTO", "FRETE", "SEGURO", "DESPACESS", "RETENCAO", "ABATIMENTO", "FRETEDESTINATARIO", "BASE_ICM",
    "VALOR_ICM", "BASE_ICM_ST", "VALOR_ICM_ST", "VALOR_IPI", "BASE_PIS", "VALOR_PIS", "BASE_COFINS", "VALOR_COFINS",
    "VALOR_ISS", "IR", "CONTRIBUICAOSOCIAL", "VALOR_A_VISTA", "VALOR_A_PRAZO"};

const std::vector<std::string> COLUNAS_NOTA2 = {
    "LINK", "ITEM", "TIPO", "NUMERO", "DIA", "UNIDADE_NEGOCIO", "FUNCIONARIO", "NUM_MAQUINA", "CODIGO",
    "UNIDADENANOTA", "QUANTIDADE", "VALOR", "DESCONTO", "RATEIO_FRETE", "RATEIO_SEGURO", "RATEIO_DESPACESS",
    "RATEIO_RETENCAO", "CFOP", "SITUACAO", "SITUACAOECF", "SITUACAO_TRIBUTARIA_PIS", "BASE_PIS", "ALIQUOTA_PIS",
    "VALOR_PIS", "SITUACAO_TRIBUTARIA_COFINS", "BASE_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS",
    "SITUACAO_TRIBUTARIA_ICM", "BASE_ICM", "ALIQUOTA_ICM", "VALOR_ICM", "BASE_ICM_ST", "ALIQUOTA_ICM_ST",
    "VALOR_ICM_ST", "SITUACAO_TRIBUTARIA_IPI", "BASE_IPI", "ALIQUOTA_IPI", "VALOR_IPI", "VALOR_COMPRA",
    "CUSTO_SEM_ICM", "PROCEDENCIA"};

const std::vector<std::string> COLUNAS_MOV = {"TIPO", "DIA", "CLIENTE", "FUNCIONARIO", "COMENTARIO",
                                              "CODIGO", "QUANTIDADE", "VALOR", "UNIDADE_NEGOCIO"};

const std::vector<std::string> COLUNAS_REDUCAO = {
    "NUMSERIE", "NUMECF", "NUMLOJA", "MARCAIMPRESSORA", "MODELOIMPRESSORA", "VERSAOIMPRESSORA", "DATAMOVIMENTO",
    "DATAHORAREDUCAO", "NUMEROREDUCAO", "COOINICIAL", "COOFINAL", "COOREDZ", "GRANDETOTAL",
    "TOTALIZADORESTRIBUTADOS", "ALIQUOTAS", "ISENTOS", "NAOTRIBUTADOS", "SUBSTITUICAO", "ISSQN", "SANGRIA",
    "SUPRIMENTOS", "CANCELAMENTOICMS", "CANCELAMENTOISSQN", "CANCELAMENTONAOFISCAL", "DESCONTOICMS",
    "DESCONTOISSQN", "DESCONTONAOFISCAL", "ACRESCIMOICMS", "ACRESCIMOISSQN", "ACRESCIMONAOFISCAL", "NUM_MAQUINA",
    "UNIDADE_NEGOCIO", "DATA_INCLUSAO"};

template <class T>
Celula opcional(const std::optional<T>& v) {
    return v ? Celula(*v) : Celula();
}
Celula textoOuNulo(const std::string& s) { return s.empty() ? Celula() : Celula(s); }

}  // namespace

Data dia(int d, int h, int mi, int s) { return Data::de(DEMO_ANO, DEMO_MES, d, h, mi, s); }

std::vector<Data> diasDeVenda() {
    std::vector<Data> r;
    for (int d = 1; d <= diasNoMes(DEMO_ANO, DEMO_MES); ++d)
        if (dia(d).diaDaSemana() != 1) r.push_back(dia(d));
    return r;
}

Gerador::Gerador(Camada_BaseDados& banco, const OpcoesDemo& o) : db(banco), opcoes(o) {
    nota1_ = std::make_unique<InsercaoLote>(db, "TABELA_NOTA1", COLUNAS_NOTA1);
    nota2_ = std::make_unique<InsercaoLote>(db, "TABELA_NOTA2", COLUNAS_NOTA2);
    mov_ = std::make_unique<InsercaoLote>(db, "TABELA_MOV", COLUNAS_MOV);
    reducao_ = std::make_unique<InsercaoLote>(db, "TABELA_REDUCAOZ", COLUNAS_REDUCAO);
}

std::string Gerador::t(const std::string& texto) const {
    if (!opcoes.comApostrofos || texto.empty()) return texto;
    // after the first character (UTF-8 aware), so codes and serials keep their length budget
    size_t n = 1;
    while (n < texto.size() && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80) ++n;
    return texto.substr(0, n) + "'" + texto.substr(n);
}

const Produto& Gerador::produto(const std::string& codigoBase) const {
    for (const auto& p : produtos)
        if (p.codigo == codigoBase) return p;
    throw std::out_of_range("produto de demonstração " + codigoBase);
}

long Gerador::novoLink(int unidade) { return unidades.at(unidade - 1).proximoLink++; }

void Gerador::executar(const std::string& sql, const std::vector<Celula>& parametros) {
    auto cmd = db.Preparar(sql, true);
    for (size_t i = 0; i < parametros.size(); ++i) parametros[i].ligar(*cmd, static_cast<int>(i) + 1);
    cmd->executar();
}

void Gerador::tributar(ItemDoc& i, const Produto& p, Regra regra, bool interestadual) const {
    const Currency base = i.valor + i.frete;
    auto aplicar = [&](int cst, double aliqPis, double aliqCofins, bool comBase) {
        i.cstPis = i.cstCofins = cst;
        i.aliqPis = dinheiro(aliqPis);
        i.aliqCofins = dinheiro(aliqCofins);
        i.basePis = i.baseCofins = comBase ? base : Currency();
        i.valorPis = comBase ? r2(percentual(base, i.aliqPis)) : Currency();
        i.valorCofins = comBase ? r2(percentual(base, i.aliqCofins)) : Currency();
    };
    switch (regra) {
    case Regra::Venda:
        aplicar(p.cstPis, p.aliqPis, p.aliqCofins, p.cstPis == 1 || p.cstPis == 2);
        i.cstCofins = p.cstCofins;
        if (p.cstPis == 3) {
            // per unit: the business system rounds the quantity up
            const auto q = static_cast<long long>(i.quantidade + 0.999999);
            i.valorPis = r2(dinheiro(p.valorPisUnidade) * q);
            i.valorCofins = r2(dinheiro(p.valorCofinsUnidade) * q);
        }
        break;
    case Regra::EntradaCredito: aplicar(p.cstEntrada, p.aliqPisEntrada, p.aliqCofinsEntrada, p.cstEntrada <= 56); break;
    case Regra::EntradaSemCredito: aplicar(98, 0, 0, false); break;
    case Regra::Transferencia: aplicar(49, 0, 0, false); break;
    case Regra::Importacao: aplicar(50, 2.1, 9.65, true); break;
    }
    // ICMS: substituted goods and exempt ones carry none; the rest 17% in the state, 12% across.
    i.cstIcm = p.tipo == 1 ? 41 : p.cstIcm;
    if (regra == Regra::Transferencia) i.cstIcm = 41;
    if (i.cstIcm == 0) {
        i.aliqIcm = dinheiro(interestadual ? 12 : 17);
        i.baseIcm = i.valor;
        i.valorIcm = r2(percentual(i.baseIcm, i.aliqIcm));
    }
    i.cstIpi = regra == Regra::Venda || regra == Regra::Transferencia ? 53 : 3;
}

ItemDoc Gerador::item(const Produto& p, double quantidade, const std::string& cfop, Regra regra,
                      bool interestadual) const {
    ItemDoc i;
    i.codigo = codigo(p);
    i.quantidade = quantidade;
    const Currency unitario = regra == Regra::Venda ? p.preco : p.custo;
    i.valor = r2(Currency::deDouble(unitario.paraDouble() * quantidade));
    i.cfop = cfop;
    tributar(i, p, regra, interestadual);
    return i;
}

void Gerador::escrever(Documento& d) {
    Currency valor, desconto, baseIcm, valorIcm, basePis, valorPis, baseCofins, valorCofins;
    // the freight of the note is spread over its items in proportion to their values
    if (!d.frete.zero() && !d.itens.empty()) {
        Currency soma, repartido;
        for (const auto& i : d.itens) soma += i.valor;
        for (size_t k = 0; k < d.itens.size(); ++k) {
            auto& i = d.itens[k];
            i.frete = k + 1 == d.itens.size() ? d.frete - repartido : r2(d.frete * i.valor / soma);
            repartido += i.frete;
            const Produto* p = nullptr;
            for (const auto& x : produtos)
                if (codigo(x) == i.codigo) p = &x;
            if (p) {
                // recompute the taxes on the item amount with its freight share
                const int cstPis = i.cstPis, cstCofins = i.cstCofins;
                const Currency aP = i.aliqPis, aC = i.aliqCofins;
                if (cstPis == 1 || cstPis == 2 || (cstPis >= 50 && cstPis <= 56)) {
                    i.basePis = i.baseCofins = i.valor + i.frete;
                    i.valorPis = r2(percentual(i.basePis, aP));
                    i.valorCofins = r2(percentual(i.baseCofins, aC));
                }
                i.cstPis = cstPis;
                i.cstCofins = cstCofins;
            }
        }
    }
    int n = 0;
    for (const auto& i : d.itens) {
        ++n;
        valor += i.valor;
        desconto += i.desconto;
        baseIcm += i.baseIcm;
        valorIcm += i.valorIcm;
        basePis += i.basePis;
        valorPis += i.valorPis;
        baseCofins += i.baseCofins;
        valorCofins += i.valorCofins;
        nota2_->adicionar({d.link, n, d.tipo, d.numero, d.dia, d.unidade, d.funcionario,
                           d.maquina ? Celula(d.maquina) : Celula(), i.codigo, Celula(), i.quantidade, i.valor,
                           i.desconto, i.frete, Currency(), Currency(), Currency(), i.cfop, Celula::booleano(false),
                           Celula::booleano(false), i.cstPis, i.basePis, i.aliqPis, i.valorPis, i.cstCofins,
                           i.baseCofins, i.aliqCofins, i.valorCofins, i.cstIcm, i.baseIcm, i.aliqIcm, i.valorIcm,
                           Currency(), Currency(), Currency(), i.cstIpi, Currency(), Currency(), Currency(),
                           Currency(), Currency(), 0});
    }
    const Currency total = d.valorForcado.zero() ? valor + d.frete : d.valorForcado;
    const bool temDataCompra = d.dataCompra.ano != 0;
    nota1_->adicionar({d.link, d.tipo, opcional(d.tipoImpressao), opcional(d.tipoNota), d.numero,
                       textoOuNulo(d.serie), d.dia, temDataCompra ? Celula(d.dataCompra) : Celula(), d.dia.soData(),
                       d.unidade, opcional(d.cliente), opcional(d.fornecedor), d.funcionario, d.pagamento,
                       opcional(d.transportadora), textoOuNulo(d.cfop), textoOuNulo(d.chave),
                       d.chave.empty() || d.fornecedor ? Celula() : Celula(fmt::format("1432600{:08}", d.numero)),
                       opcional(d.status), textoOuNulo(d.justificativa), textoOuNulo(d.numeroEcf),
                       d.maquina ? Celula(d.maquina) : Celula(), Celula::booleano(d.situacao),
                       Celula::booleano(false), Celula::booleano(true), total, desconto, d.frete, Currency(),
                       Currency(), Currency(), Currency(), Celula::booleano(false), baseIcm, valorIcm, Currency(),
                       Currency(), Currency(), basePis, valorPis, baseCofins, valorCofins, Currency(), Currency(),
                       Currency(), total, Currency()});
    ++resumo.documentos;
    resumo.itens += n;
}

void Gerador::movimento(const Documento& cupom) {
    for (const auto& i : cupom.itens)
        mov_->adicionar({cupom.tipo, cupom.dia, opcional(cupom.cliente), cupom.funcionario,
                         "Venda " + std::to_string(cupom.numero), i.codigo, i.quantidade, i.valor, cupom.unidade});
}

void Gerador::escreverReducao(Impressora& imp, const Data& d, Currency tributado, Currency substituicao,
                              Currency isentos, long cooInicial, long cooFinal, bool nula) {
    const Currency bruto = tributado + substituicao + isentos;
    imp.grandeTotal += bruto;
    ++imp.crz;
    const long cooRedz = cooFinal + 1;
    reducao_->adicionar({t(imp.serie), imp.numEcf, imp.loja, imp.marca, imp.modelo,
                         nula ? Celula() : Celula(imp.versao), d.soData(), Data::de(d.ano, d.mes, d.dia, 22, 30, 0),
                         imp.crz, cooInicial, cooFinal, cooRedz, imp.grandeTotal,
                         Fmt_Decimal(tributado, 2) + ";", nula ? Celula() : Celula("17;"), isentos, Currency(),
                         substituicao, Currency(), Currency(), Currency(), Currency(), Currency(), Currency(),
                         Currency(), Currency(), Currency(), Currency(), Currency(), Currency(), imp.maquina,
                         imp.unidade, d.soData()});
    imp.coo = cooRedz;   // the closing itself takes a counter
    ++resumo.reducoesZ;
}

void Gerador::descarregar() {
    nota1_->descarregar();
    nota2_->descarregar();
    mov_->descarregar();
    reducao_->descarregar();
}

void Gerador::inserirProduto(const Produto& x, long categoria) {
    const bool base = x.cstPis == 1 || x.cstPis == 2;
    const bool baseEntrada = x.cstEntrada >= 50 && x.cstEntrada <= 56;
    executar(
        "INSERT INTO TABELA_PRO (CODIGO, DESCRICAO, DESCRICAO_REDUZIDA, UNIDADE, NCM, TIPO_DO_PRODUTO, CATEGORIA, "
        "FAMILIA, APLICACAO, FORNECEDOR, GRADE, SERIE, PEDE_SERIE, TAPETES, SITUACAO, PRECO_VENDA, PRECO_COMPRA, "
        "CUSTO_MEDIO, PROCEDENCIA, SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PIS, BASE_PIS, VALOR_PIS, CALCULO_PIS, "
        "SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_COFINS, BASE_COFINS, VALOR_COFINS, CALCULO_COFINS, "
        "SITUACAO_TRIBUTARIA_PIS_ENTRADA, ALIQUOTA_PIS_ENTRADA, BASE_PIS_ENTRADA, VALOR_PIS_ENTRADA, "
        "CALCULO_PIS_ENTRADA, SITUACAO_TRIBUTARIA_COFINS_ENTRADA, ALIQUOTA_COFINS_ENTRADA, BASE_COFINS_ENTRADA, "
        "VALOR_COFINS_ENTRADA, CALCULO_COFINS_ENTRADA, CALCULO_IPI, CALCULO_IPI_ENTRADA, SITUACAO_TRIBUTARIA_IPI, "
        "SITUACAO_TRIBUTARIA_IPI_ENTRADA, ALIQUOTA_IPI_SAIDA, VALOR_IPI, CODIGO_NATUREZA_RECEITA_PIS_COFINS, "
        "GRUPO_NATUREZA_RECEITA_PIS_COFINS, SITUACAO_TRIBUTARIA_ICM_SAIDA_NE, ALIQUOTA_ICM_SAIDA_NE, "
        "BASE_ICM_SAIDA_NE, SITUACAO_TRIBUTARIA_ICM_SAIDA_FE, BASE_ICM_SAIDA_FE, CSOSN_SIMPLES_NE, CSOSN_GERAL_NE, "
        "CSOSN_SIMPLES_FE, CSOSN_GERAL_FE, MODELO_DETERMINACAO_ICM, MODELO_DETERMINACAO_ICM_ST) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, -1, ?, ?, ?, 0, ?, ?, ?, ?, 'P', ?, ?, ?, ?, 'P', "
        "?, ?, ?, 0, 'P', ?, ?, ?, 0, 'P', 'P', 'P', 53, 3, 0, 0, ?, ?, ?, ?, 100, ?, 100, 102, 101, 102, 101, "
        "0, 0)",
        {codigo(x), t(x.descricao), t(EsquerdaUtf8(x.descricao, 20)), x.unidade, x.semNcm ? Celula() : Celula(x.ncm),
         x.tipo, categoria, "GERAL", "REVENDA", 1L, x.preco, x.custo, x.custo, x.cstPis, x.aliqPis,
         base ? 100.0 : 0.0, x.valorPisUnidade, x.cstCofins, x.aliqCofins, base ? 100.0 : 0.0,
         x.valorCofinsUnidade, x.cstEntrada, x.aliqPisEntrada, baseEntrada ? 100.0 : 0.0, x.cstEntrada,
         x.aliqCofinsEntrada, baseEntrada ? 100.0 : 0.0, x.natureza ? Celula(x.natureza) : Celula(),
         Celula(), x.cstIcm, x.cstIcm == 0 ? 17.0 : 0.0, x.cstIcm});
    executar("INSERT INTO TABELA_PROFOR (CODPRO, CODFOR) VALUES (?, 1)", {codigo(x)});
}

void Gerador::cadastros() {
    // ---- business units: head office in Porto Alegre, branch in Caxias do Sul
    unidades = {
        {1, t("ZELTA DEMONSTRAÇÃO COMÉRCIO LTDA"), t("MATRIZ PORTO ALEGRE"), CompletarCnpj("123456780001"),
         CompletarIeRS("096123456"), "10293847", t("AVENIDA BORGES DE MEDEIROS"), "1000", t("CENTRO HISTÓRICO"),
         "90020-023", "PORTO ALEGRE", "4314902", 1, 1001, 1},
        {2, t("ZELTA DEMONSTRAÇÃO COMÉRCIO LTDA"), t("FILIAL CAXIAS DO SUL"), CompletarCnpj("123456780002"),
         CompletarIeRS("029765432"), "56473829", t("RUA SINIMBU"), "1500", t("CENTRO"), "95020-000",
         "CAXIAS DO SUL", "4305108", 10000001, 5001, 1},
    };
    for (const auto& u : unidades)
        executar("INSERT INTO TABELA_UNIDADE_NEGOCIO (CODIGO, RAZAO_SOCIAL, DESCRICAO, CNPJ, IE, INSCRICAOMUNICIPAL, "
                 "ENDERECO_LOGRADOURO, ENDERECO_NUMERO, BAIRRO, CEP, CIDADE, CODIGO_CIDADE, UF, TELEFONE, "
                 "REGIME_TRIBUTARIO, SPED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'RS', ?, 3, -1)",
                 {u.codigo, u.razao, u.descricao, u.cnpj, u.ie, u.municipal, u.logradouro, u.numero, u.bairro, u.cep,
                  u.cidade, u.codigoCidade, "(51) 3210-0000"});

    // ---- configuration row of the business system
    executar("INSERT INTO TABELA_CONFIG (VERSAO, MINHA_UN, UF, SENHA, SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PIS, "
             "SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_COFINS, ALIQUOTA_PIS_ENTRADA, ALIQUOTA_COFINS_ENTRADA, "
             "Aliquota_ICM_Simples, CSOSN_Simples_NE, CSOSN_Geral_NE, CSOSN_Simples_FE, CSOSN_Geral_FE, "
             "DescricaoAplicacao, Legenda_Gerente, Situacao_Tributaria_ICM_Saida_NE, Aliquota_ICM_Saida_NE, "
             "Base_ICM_Saida_NE, MargemLucro, Tamanho_codigo, DigitosInicio, DigitosCodigo, DigitosPreco, "
             "Coletor_Arquivo, Coletor_Codigo, Coletor_Quantidade, Desconto, UltimoCodPro, TaxaJuros, imposto, "
             "Percent1, Percent2, Percent3, TabPreco1, TabPreco2, TabPreco3, ICM_Frete, Dias_Folga, DiasJuros, "
             "Multa, BACKUP_Onde, cfgValores) VALUES ('11.20', 1, 'RS', ?, 1, 1.65, 1, 7.6, 1.65, 7.6, 0, 102, 101, "
             "102, 101, 'Aplicação', 'Gerente', '00', 17, 100, 60, 4, 2, 4, 7, 'Produto', 14, 6, 0, 0, 0, 0, 0, 0, "
             "0, 0, 0, 0, 0, 0, 0, 0, '', ?)",
             {EmbaralharSenha("demo"), "<VlrPercDesc>0,00</VlrPercDesc>\r\n"});

    // ---- employees: the manager who uses this program, a seller, a till operator
    executar("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, GERENTE, ADMINISTRATIVO, VENDEDOR, TemaZelta) "
             "VALUES (1, ?, ?, -1, 0, 0, 0)",
             {t("GERENTE DEMONSTRAÇÃO"), EmbaralharSenha("demo")});
    executar("INSERT INTO TABELA_FUN (CODIGO, NOME, GERENTE, ADMINISTRATIVO, VENDEDOR) VALUES (2, ?, 0, 0, -1)",
             {t("VENDEDOR BALCÃO")});
    executar("INSERT INTO TABELA_FUN (CODIGO, NOME, GERENTE, ADMINISTRATIVO, VENDEDOR) VALUES (3, ?, 0, 0, -1)",
             {t("OPERADORA DE CAIXA")});
    // permission to use this program; switches of employee 0: units in use, NF-e in use
    for (auto [codigo, funcionario] : std::initializer_list<std::pair<long, long>>{{9999003, 1}, {9025, 0}, {9103, 0}})
        executar("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO, ORDEM) VALUES (?, ?, -1, 0)",
                 {codigo, funcionario});

    // ---- payment forms, colours, categories
    int k = 1;
    for (const char* p : {"DINHEIRO", "CARTÃO DE CRÉDITO", "BOLETO BANCÁRIO", "PIX"})
        executar("INSERT INTO TABELA_PGTO (CODIGO, DESCRICAO) VALUES (?, ?)", {k++, p});
    executar("INSERT INTO TABELA_COR (CODIGO, NOME) VALUES (1, 'SEM COR')", {});
    k = 1;
    using Categ = std::tuple<const char*, const char*, const char*>;
    for (auto [nome, grupo, sub] : std::initializer_list<Categ>{{"MERCEARIA", "ALIMENTOS", "SECOS"}, {"BEBIDAS", "ALIMENTOS", "BEBIDAS"},
                                    {"HIGIENE", "HIGIENE E BELEZA", "CABELOS"}, {"LIMPEZA", "LIMPEZA", "ROUPAS"},
                                    {"AUTOMOTIVO", "AUTOMOTIVO", "PNEUS"}, {"SERVIÇOS", "SERVIÇOS", "DESPESAS"}})
        executar("INSERT INTO TABELA_CATEG (CODIGO, NOME, GRUPO, SUB_GRUPO, TIPO) VALUES (?, ?, ?, ?, 1)",
                 {k++, nome, grupo, sub});

    // ---- states (the state's ICMS rate, read when documents are rebuilt)
    using Uf = std::tuple<const char*, const char*, double>;
    for (auto [uf, nome, icm] :
         std::initializer_list<Uf>{{"AC", "ACRE", 19.0}, {"AL", "ALAGOAS", 19.0}, {"AM", "AMAZONAS", 20.0}, {"AP", "AMAPÁ", 18.0},
          {"BA", "BAHIA", 20.5}, {"CE", "CEARÁ", 20.0}, {"DF", "DISTRITO FEDERAL", 20.0},
          {"ES", "ESPÍRITO SANTO", 17.0}, {"GO", "GOIÁS", 19.0}, {"MA", "MARANHÃO", 23.0},
          {"MG", "MINAS GERAIS", 18.0}, {"MS", "MATO GROSSO DO SUL", 17.0}, {"MT", "MATO GROSSO", 17.0},
          {"PA", "PARÁ", 19.0}, {"PB", "PARAÍBA", 20.0}, {"PE", "PERNAMBUCO", 20.5}, {"PI", "PIAUÍ", 22.5},
          {"PR", "PARANÁ", 19.5}, {"RJ", "RIO DE JANEIRO", 22.0}, {"RN", "RIO GRANDE DO NORTE", 20.0},
          {"RO", "RONDÔNIA", 19.5}, {"RR", "RORAIMA", 20.0}, {"RS", "RIO GRANDE DO SUL", 17.0},
          {"SC", "SANTA CATARINA", 17.0}, {"SE", "SERGIPE", 20.0}, {"SP", "SÃO PAULO", 18.0},
          {"TO", "TOCANTINS", 20.0}})
        executar("INSERT INTO TABELA_UF (SIGLA, NOME, ICM) VALUES (?, ?, ?)", {uf, nome, icm});

    // ---- tax-situation references of the item editor's choosers
    struct Ref { const char* referencia; std::vector<std::pair<int, const char*>> codigos; };
    const std::vector<std::pair<int, const char*>> pisSaida = {
        {1, "Operação Tributável com Alíquota Básica"}, {2, "Operação Tributável com Alíquota Diferenciada"},
        {3, "Operação Tributável com Alíquota por Unidade de Medida de Produto"},
        {4, "Operação Tributável Monofásica - Revenda a Alíquota Zero"},
        {5, "Operação Tributável por Substituição Tributária"}, {6, "Operação Tributável a Alíquota Zero"},
        {7, "Operação Isenta da Contribuição"}, {8, "Operação sem Incidência da Contribuição"},
        {9, "Operação com Suspensão da Contribuição"}, {49, "Outras Operações de Saída"},
        {99, "Outras Operações"}};
    const std::vector<std::pair<int, const char*>> pisEntrada = {
        {50, "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno"},
        {51, "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno"},
        {52, "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação"},
        {53, "Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno"},
        {54, "Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação"},
        {55, "Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação"},
        {56, "Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas e de Exportação"},
        {60, "Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada"},
        {70, "Operação de Aquisição sem Direito a Crédito"}, {71, "Operação de Aquisição com Isenção"},
        {72, "Operação de Aquisição com Suspensão"}, {73, "Operação de Aquisição a Alíquota Zero"},
        {74, "Operação de Aquisição sem Incidência da Contribuição"},
        {75, "Operação de Aquisição por Substituição Tributária"}, {98, "Outras Operações de Entrada"},
        {99, "Outras Operações"}};
    const std::vector<Ref> refs = {
        {"SITUAÇÃO TRIBUTÁRIA",
         {{0, "Tributada integralmente"}, {10, "Tributada e com cobrança do ICMS por substituição tributária"},
          {20, "Com redução de base de cálculo"}, {30, "Isenta ou não tributada e com cobrança do ICMS por ST"},
          {40, "Isenta"}, {41, "Não tributada"}, {50, "Suspensão"}, {51, "Diferimento"},
          {60, "ICMS cobrado anteriormente por substituição tributária"},
          {70, "Com redução de base de cálculo e cobrança do ICMS por ST"}, {90, "Outras"}}},
        {"CSOSN",
         {{101, "Tributada pelo Simples Nacional com permissão de crédito"},
          {102, "Tributada pelo Simples Nacional sem permissão de crédito"},
          {500, "ICMS cobrado anteriormente por substituição tributária"}, {900, "Outros"}}},
        {"IPI", {{50, "Saída tributada"}, {52, "Saída isenta"}, {53, "Saída não-tributada"}, {99, "Outras saídas"}}},
        {"IPI-ENTRADA",
         {{0, "Entrada com recuperação de crédito"}, {2, "Entrada isenta"}, {3, "Entrada não-tributada"},
          {49, "Outras entradas"}}},
        {"PIS", pisSaida}, {"COFINS", pisSaida}, {"PIS-ENTRADA", pisEntrada}, {"COFINS-ENTRADA", pisEntrada}};
    for (const auto& r : refs)
        for (const auto& [codigo, descricao] : r.codigos)
            executar("INSERT INTO TABELA_STATUS (CODIGO, REFERENCIA, DESCRICAO) VALUES (?, ?, ?)",
                     {codigo, r.referencia, descricao});

    // ---- products: one per PIS/COFINS situation the file meets
    auto P = [&](std::string cod, std::string desc, std::string un, std::string ncm, double preco, double custo) {
        Produto p;
        p.codigo = std::move(cod);
        p.descricao = std::move(desc);
        p.unidade = std::move(un);
        p.ncm = std::move(ncm);
        p.preco = dinheiro(preco);
        p.custo = dinheiro(custo);
        return p;
    };
    std::vector<std::pair<Produto, long>> lista;
    auto add = [&](Produto p, long categoria) { lista.emplace_back(std::move(p), categoria); };
    {   // basic rates (CST 01 / entry 50)
        add(P("1001", "BISCOITO RECHEADO CHOCOLATE 140G", "UN", "19053100", 4.79, 2.65), 1);
        add(P("1002", "CAFÉ TORRADO E MOÍDO 500G", "UN", "09012100", 18.90, 11.40), 1);
        add(P("1003", "SABÃO EM PÓ 1KG", "UN", "34022000", 14.50, 8.75), 4);
        add(P("1004", "LÂMPADA LED 9W BIVOLT", "UN", "85395000", 12.90, 6.10), 4);
        add(P("1005", "COPO D'ÁGUA DE VIDRO 300ML", "UN", "70134900", 6.50, 3.20), 4);
    }
    {   // single-phase goods resold at zero rate (CST 04 / entry 70), NCMs of the CST 04 list
        Produto a = P("2001", "SHAMPOO ANTICASPA 400ML", "UN", "33051000", 21.90, 12.30);
        Produto b = P("2002", "REFRIGERANTE COLA 2L", "UN", "22021000", 9.49, 5.80);
        Produto c = P("2003", "PNEU 175/70 R13", "UN", "40111000", 389.00, 245.00);
        for (Produto* x : {&a, &b, &c}) {
            x->cstPis = x->cstCofins = 4;
            x->aliqPis = x->aliqCofins = 0;
            x->cstEntrada = 70;
            x->aliqPisEntrada = x->aliqCofinsEntrada = 0;
            x->cstIcm = 60;   // ICMS already paid by substitution
        }
        a.natureza = 202;
        b.natureza = 410;
        c.natureza = 301;
        add(a, 3);
        add(b, 2);
        add(c, 5);
    }
    {   // zero rate (CST 06 / entry 73), basic food exempt from ICMS
        Produto a = P("3001", "ARROZ BRANCO TIPO 1 5KG", "PCT", "10063021", 27.90, 19.50);
        Produto b = P("3002", "FEIJÃO PRETO TIPO 1 1KG", "PCT", "07133319", 8.99, 6.10);
        for (Produto* x : {&a, &b}) {
            x->cstPis = x->cstCofins = 6;
            x->aliqPis = x->aliqCofins = 0;
            x->cstEntrada = 73;
            x->aliqPisEntrada = x->aliqCofinsEntrada = 0;
            x->cstIcm = 40;
        }
        a.natureza = 105;
        b.natureza = 105;
        add(a, 1);
        add(b, 1);
    }
    {   // services and expenses bought (entry 50 only)
        Produto e = P("9001", "ENERGIA ELÉTRICA", "KWH", "27160000", 0, 0.92);
        Produto f = P("9002", "FRETE SOBRE COMPRAS", "SV", "00000000", 0, 1);
        e.tipo = f.tipo = 1;
        for (Produto* x : {&e, &f}) {
            x->cstPis = x->cstCofins = 8;
            x->aliqPis = x->aliqCofins = 0;
            x->natureza = 999;
        }
        add(e, 6);
        add(f, 6);
    }
    produtos.clear();
    for (auto& [p, categoria] : lista) {
        produtos.push_back(p);
        inserirProduto(produtos.back(), categoria);
    }

    // ---- clients
    clientes = {
        {1, t("CONSUMIDOR FINAL"), "", "", "", "", "", "", "", "PORTO ALEGRE", "4314902", "RS", "", "BRASIL", 0},
        {2, t("MARIA DA SILVA SANTOS"), CompletarCpf("123456789"), "", "", t("RUA DOS ANDRADAS"), "742", "AP 301",
         t("CENTRO HISTÓRICO"), "PORTO ALEGRE", "4314902", "RS", "90020-007", "BRASIL", 0},
        {3, t("JOÃO PEDRO D'ÁVILA"), CompletarCpf("987654321"), "", "", t("AVENIDA GUILHERME SCHELL"), "3321", "",
         t("CENTRO"), "CANOAS", "4304606", "RS", "92310-000", "BRASIL", 0},
        {4, t("MERCADO BOM PREÇO LTDA"), "", CompletarCnpj("345678900001"), CompletarIeRS("029112233"),
         t("RUA PINHEIRO MACHADO"), "210", "", t("SÃO PELEGRINO"), "CAXIAS DO SUL", "4305108", "RS", "95020-170",
         "BRASIL", 3},
        {5, t("COMERCIAL CATARINENSE DE ALIMENTOS LTDA"), "", CompletarCnpj("456789010001"),
         CompletarIeSC("25104085"), t("RUA FELIPE SCHMIDT"), "55", "SALA 2", t("CENTRO"), "FLORIANÓPOLIS", "4205407",
         "SC", "88010-000", "BRASIL", 3},
        {6, t("RESTAURANTE SABOR GAÚCHO LTDA"), "", CompletarCnpj("567890120001"), "ISENTO",
         t("RUA XV DE NOVEMBRO"), "600", "", t("CENTRO"), "PELOTAS", "4314407", "RS", "96015-000", "BRASIL", 1},
    };
    for (const auto& c : clientes)
        executar("INSERT INTO TABELA_CLI (CODIGO, NOME, RAZAO, CIC, CNPJ, IE, ENDERECO_LOGRADOURO, ENDERECO_NUMERO, "
                 "ENDERECO_COMPLEMENTO, BAIRRO, CIDADE, CODIGO_CIDADE, UF, CEP, PAIS, REGIME_TRIBUTARIO, EMAIL) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {c.codigo, c.nome, c.cnpj.empty() ? Celula() : Celula(c.nome), textoOuNulo(c.cpf),
                  textoOuNulo(c.cnpj), textoOuNulo(c.ie), textoOuNulo(c.logradouro), textoOuNulo(c.numero),
                  textoOuNulo(c.complemento), textoOuNulo(c.bairro), c.cidade, c.codigoCidade, c.uf,
                  textoOuNulo(c.cep), c.pais, c.regime,
                  c.codigo == 1 ? Celula() : Celula(fmt::format("cliente{}@exemplo.com.br", c.codigo))});

    // ---- suppliers (the carrier is also a supplier: it bills the freight)
    fornecedores = {
        {1, t("DISTRIBUIDORA SUL ALIMENTOS LTDA"), "", CompletarCnpj("612345670001"), CompletarIeRS("096445566"),
         t("AVENIDA SERTÓRIO"), "5500", "", t("SARANDI"), "PORTO ALEGRE", "4314902", "RS", "91110-000", "BRASIL", 3},
        {2, t("COSMÉTICOS BELEZA PURA INDÚSTRIA LTDA"), "", CompletarCnpj("623456780001"), CompletarIeSP("1100424911"),
         t("AVENIDA PAULISTA"), "1500", "CONJ 82", t("BELA VISTA"), "SÃO PAULO", "3550308", "SP", "01310-100",
         "BRASIL", 3},
        {3, t("BEBIDAS SERRANAS LTDA"), "", CompletarCnpj("634567890001"), CompletarIeRS("029778899"),
         t("RUA OS DEZOITO DO FORTE"), "2000", "", t("SÃO PELEGRINO"), "CAXIAS DO SUL", "4305108", "RS",
         "95020-472", "BRASIL", 3},
        {4, t("COMPANHIA ESTADUAL DE ENERGIA DEMONSTRAÇÃO S.A."), "", CompletarCnpj("645678900001"),
         CompletarIeRS("096000123"), t("AVENIDA JOAQUIM PORTO VILLANOVA"), "201", "", t("JARDIM CARVALHO"),
         "PORTO ALEGRE", "4314902", "RS", "91410-400", "BRASIL", 3},
        {5, t("TRANSPORTES RODOSUL LTDA"), "", CompletarCnpj("656789010001"), CompletarIeRS("096246810"),
         t("RUA DR. JOÃO INÁCIO"), "1000", "", t("NAVEGANTES"), "PORTO ALEGRE", "4314902", "RS", "90230-181",
         "BRASIL", 3},
        {6, t("GLOBAL HOUSEWARES TRADING CO. LTD"), "", "", "", t("NO. 88 HUANGPU ROAD"), "88", "", "", "SHANGHAI",
         "", "EX", "", "CHINA", 0},
        {7, t("JOSÉ CARLOS FERREIRA"), "", CompletarCpf("111444777"), "", t("ESTRADA DO VARJÃO"), "S/N", "",
         t("ZONA RURAL"), "SAPUCAIA DO SUL", "4320008", "RS", "93210-000", "BRASIL", 0},
    };
    for (const auto& f : fornecedores)
        executar("INSERT INTO TABELA_FOR (CODIGO, NOME, RAZAO, FANTASIA, CIC, CNPJ, IE, ENDERECO_LOGRADOURO, "
                 "ENDERECO_NUMERO, ENDERECO_COMPLEMENTO, BAIRRO, CIDADE, CODIGO_CIDADE, UF, CEP, PAIS, "
                 "REGIME_TRIBUTARIO, INATIVO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                 // an individual keeps the CPF in the CNPJ column, as the business system does
                 {f.codigo, f.nome, f.nome, EsquerdaUtf8(f.nome, 20), textoOuNulo(f.cpf),
                  f.cpf.empty() ? textoOuNulo(f.cnpj) : Celula(f.cpf), textoOuNulo(f.ie), f.logradouro, f.numero,
                  textoOuNulo(f.complemento), textoOuNulo(f.bairro), f.cidade, textoOuNulo(f.codigoCidade), f.uf,
                  textoOuNulo(f.cep), f.pais, f.regime});
    executar("INSERT INTO TABELA_TRANS (CODIGO, NOME, CNPJ, IE, ENDERECO_LOGRADOURO, ENDERECO_NUMERO, BAIRRO, "
             "CIDADE, CODIGO_CIDADE, UF, CEP, PLACA) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 'RS', ?, 'IXY1A23')",
             {fornecedores[4].nome, fornecedores[4].cnpj, fornecedores[4].ie, fornecedores[4].logradouro,
              fornecedores[4].numero, fornecedores[4].bairro, fornecedores[4].cidade, fornecedores[4].codigoCidade,
              fornecedores[4].cep});

    // ---- operation types
    struct Tipo { int codigo; const char* descricao; const char* natureza; bool entrada, terceiros; int remetente;
                  bool pis; };
    for (const Tipo& x : std::initializer_list<Tipo>{
             {1, "VENDA", "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS", false, false, 0, true},
             {2, "DEVOLUÇÃO DE VENDA", "DEVOLUÇÃO DE VENDA DE MERCADORIA", true, false, 0, true},
             {3, "COMPRA PARA REVENDA", "COMPRA PARA COMERCIALIZAÇÃO", true, true, 1, true},
             {4, "TRANSFERÊNCIA", "TRANSFERÊNCIA DE MERCADORIA ENTRE ESTABELECIMENTOS", false, false, 2, false},
             {5, "ENERGIA ELÉTRICA", "AQUISIÇÃO DE ENERGIA ELÉTRICA", true, true, 1, true},
             {6, "CONHECIMENTO DE TRANSPORTE", "AQUISIÇÃO DE SERVIÇO DE TRANSPORTE", true, true, 1, true},
             {7, "IMPORTAÇÃO", "COMPRA DO EXTERIOR PARA COMERCIALIZAÇÃO", true, true, 1, true}})
        executar("INSERT INTO TABELA_NOTAS (CODIGO, DESCRICAO, NATUREZA, ENTRADA, NOTA_TERCEIROS, REMETENTE, PIS, "
                 "COFINS, ICM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
                 {x.codigo, x.descricao, x.natureza, Celula::booleano(x.entrada), Celula::booleano(x.terceiros),
                  x.remetente, Celula::booleano(x.pis), Celula::booleano(x.pis)});

    // ---- the SPED registers: accountant, CFOP accounts, printers
    executar("INSERT INTO Tabela_Sped_Contabilista (Nome, Endereco_Logradouro, Endereco_Numero, "
             "Endereco_Complemento, Bairro, Cidade, Codigo_Cidade, Cep, Uf, Telefone, Fax, Email, Cpf, Cnpj, CRC) "
             "VALUES (?, ?, '455', 'SALA 1203', ?, 'PORTO ALEGRE', '4314902', '90010-191', 'RS', '(51)3224-5566', "
             "'', 'contato@contabilidade-demo.com.br', ?, ?, 'RS-054321/O-9')",
             {t("ANA PAULA D'ÁVILA MOREIRA"), t("RUA DOS ANDRADAS"), t("CENTRO HISTÓRICO"),
              Fun_Formata_CPF_CNPJ(CompletarCpf("258369147")), Celula()});
    struct Conta { const char* cfop; const char* conta; const char* descricao; const char* natureza;
                   const char* referencial; };
    for (const Conta& c : std::initializer_list<Conta>{
             {"5.102", "3.1.1.01.001", "RECEITA DE VENDA DE MERCADORIAS", "04", "3.01.01.01.01.01"},
             {"5.405", "3.1.1.01.001", "RECEITA DE VENDA DE MERCADORIAS", "04", "3.01.01.01.01.01"},
             {"6.102", "3.1.1.01.001", "RECEITA DE VENDA DE MERCADORIAS", "04", "3.01.01.01.01.01"},
             {"1.102", "1.1.4.01.001", "ESTOQUE DE MERCADORIAS PARA REVENDA", "01", "1.01.03.01.01"},
             {"2.102", "1.1.4.01.001", "ESTOQUE DE MERCADORIAS PARA REVENDA", "01", "1.01.03.01.01"},
             {"1.403", "1.1.4.01.001", "ESTOQUE DE MERCADORIAS PARA REVENDA", "01", "1.01.03.01.01"},
             {"3.102", "1.1.4.01.001", "ESTOQUE DE MERCADORIAS PARA REVENDA", "01", "1.01.03.01.01"},
             {"1.202", "3.1.2.01.001", "DEVOLUÇÕES DE VENDAS", "04", "3.01.01.01.02.01"},
             {"5.152", "1.1.4.01.002", "MERCADORIAS EM TRANSFERÊNCIA", "01", "1.01.03.01.01"},
             {"1.152", "1.1.4.01.002", "MERCADORIAS EM TRANSFERÊNCIA", "01", "1.01.03.01.01"},
             {"1.253", "4.1.1.05.001", "ENERGIA ELÉTRICA", "04", "3.01.01.03.01.02"},
             {"1.353", "4.1.1.06.001", "FRETES E CARRETOS SOBRE COMPRAS", "04", "3.01.01.03.01.02"}})
        executar("INSERT INTO Tabela_Sped_Cfop_Conta (Cfop, Data_atualizado, Natureza, Indicador, Nivel_Conta, "
                 "Codigo_Conta, Descricao, Codigo_Referenciado) VALUES (?, ?, ?, 'A', 5, ?, ?, ?)",
                 {c.cfop, Data::de(2026, 1, 1), c.natureza, c.conta, c.descricao, c.referencial});

    impressoras = {
        {"BE0910101000112345", "BEMATECH", "MP-4200 TH FI II", "01.01.02", 1, 1, 1, 1, 3, 10000, 850,
         dinheiro(254310.75), 3, true},
        {"EP0811000000001234", "EPSON", "TM-T900F", "01.08.00", 1, 2, 1, 2, 2, 20000, 412, dinheiro(98765.40), 2, true},
        {"BE0910101000167890", "BEMATECH", "MP-4200 TH FI II", "01.01.02", 2, 1, 2, 1, 1, 30000, 120,
         dinheiro(43120.00), 3, true},
    };
    for (const auto& i : impressoras)
        if (i.registrada)
            executar("INSERT INTO Tabela_Sped_Ecf (MarcaImpressora, ModeloImpressora, NumSerie, NumECF, NumLoja, "
                     "VersaoImpressora, COOReinicio) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {i.marca, i.modelo, t(i.serie), i.numEcf, i.loja, i.versao, i.cro});

    // note numbering of the business system
    for (const auto& u : unidades)
        executar("INSERT INTO TABELA_NF (UNIDADE_NEGOCIO, SERIE, NUMERO) VALUES (?, '1', ?)", {u.codigo, u.proximaNfe});
}

}  // namespace zelta::demo
