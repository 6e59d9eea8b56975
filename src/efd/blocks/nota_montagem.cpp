// The building of a document from its rows: the header, the counterpart and every item with
// the normalisations the file needs (Carregar_Nota's rules). The rows come from nota.cpp.
#include <cstdlib>
#include <exception>

#include "base/data.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/nota_interno.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {
namespace nota_detalhe {

bool ehCompra(long tipo) { return tipo == 5 || tipo == 6 || tipo == 36 || tipo == 37; }
bool cstCredito(long cst) { return (cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 67); }

// "dd/mm/yyyy" of a stored date; empty when null or not a date.
std::string textoData(const Valor& v) {
    if (v.nulo()) return {};
    Data d = v.data();
    return d.vazia() ? std::string() : d.ddmmyyyy_barras();
}

long codigoUnidade(const std::string& unidade) {
    std::string t = Trim(unidade);
    if (t.empty()) return -1;
    char* fim = nullptr;
    long v = std::strtol(t.c_str(), &fim, 10);
    return (fim && *fim == '\0') ? v : -1;
}

std::string normalizarNCM(const std::string& ncm) {
    std::string d = Fun_Somente_Numeros(ncm);
    if (d.empty()) return d;
    if (d.size() < 8) return std::string(8 - d.size(), '0') + d;
    return d.substr(0, 8);
}

std::string normalizarUnidade(const std::string& un) {
    if (un == "M²" || un == "m²") return "M2";
    if (un == "M³" || un == "m³") return "M3";
    return EsquerdaUtf8(un, 6);
}

// Import CFOPs that do not make a document an import (returns and the like).
bool cfopImportacao(const std::string& cfop) {
    std::string t = Trim(cfop);
    if (t.empty() || t[0] != '3') return false;
    std::string d = Fun_Somente_Numeros(t);
    return d != "3201" && d != "3202" && d != "3211" && d != "3503" && d != "3553";
}

bool contemElemento(const std::string& lista, const std::string& elemento, const std::string& sep) {
    size_t ini = 0;
    while (ini <= lista.size()) {
        size_t fim = lista.find(sep, ini);
        if (fim == std::string::npos) fim = lista.size();
        if (lista.compare(ini, fim - ini, elemento) == 0) return true;
        if (fim == lista.size()) break;
        ini = fim + sep.size();
    }
    return false;
}

int versaoNumerica(const std::string& codVer) {
    std::string d = Fun_Somente_Numeros(codVer);
    return d.empty() || d.size() > 4 ? 0 : std::atoi(d.c_str());
}


std::string colunaTexto(const RowSet& rs, const char* nome) {
    int i = rs.colunas().indice(nome);
    return i < 0 ? std::string() : rs.linha(0)[static_cast<size_t>(i)].texto();
}
bool colunaNula(const RowSet& rs, const char* nome) {
    int i = rs.colunas().indice(nome);
    return i < 0 || rs.linha(0)[static_cast<size_t>(i)].nulo();
}

Contraparte lerContraparte(const RowSet& rs, int tipo, bool razaoSocialCliente) {
    Contraparte c;
    if (rs.vazio()) return c;
    c.achado = true;
    c.cnpj = colunaTexto(rs, "CNPJ");
    c.ie = colunaTexto(rs, "IE");
    c.endereco = colunaTexto(rs, "ENDERECO_LOGRADOURO");
    c.numero = colunaTexto(rs, "ENDERECO_NUMERO");
    c.complemento = colunaTexto(rs, "ENDERECO_COMPLEMENTO");
    c.bairro = colunaTexto(rs, "BAIRRO");
    c.cidade = colunaTexto(rs, "CODIGO_CIDADE");
    c.uf = colunaTexto(rs, "UF");
    c.cep = colunaTexto(rs, "CEP");
    c.telefone = colunaTexto(rs, "TELEFONE");
    c.email = colunaTexto(rs, "EMAIL");
    if (tipo == 0) {   // customer
        c.cpf = colunaTexto(rs, "CIC");
        c.nome = colunaTexto(rs, "NOME");
        if (razaoSocialCliente) {
            std::string razao = colunaTexto(rs, "RAZAO");
            if (!colunaNula(rs, "RAZAO") && !razao.empty()) c.nome = razao;
        }
        c.pais = colunaTexto(rs, "PAIS");
    } else if (tipo == 1) {   // supplier
        c.nome = colunaTexto(rs, "NOME");
        c.pais = colunaTexto(rs, "PAIS");
    } else {   // business unit
        c.nome = colunaNula(rs, "RAZAO_SOCIAL") ? colunaTexto(rs, "DESCRICAO") : colunaTexto(rs, "RAZAO_SOCIAL");
        c.pais = "Brasil";
    }
    return c;
}

// Counterpart (customer, business unit or supplier) of the document.
bool destinatario(Camada_BaseDados& db, const ParametrosCarga& p, CarregadorNotas::Impl& m, ClassNota& n,
                  const std::string& unidade) {
    try {
        const Contraparte* c = nullptr;
        auto buscar = [&](std::unordered_map<long, Contraparte>& cache, std::unique_ptr<Comando>& cmd,
                          const char* tabela, long codigo, int tipo) -> const Contraparte* {
            auto it = cache.find(codigo);
            if (it != cache.end()) return &it->second;
            if (!cmd) {
                cmd = db.Preparar(std::string("SELECT * FROM ") + tabela + " WHERE CODIGO = ?");
                if (!cmd) return nullptr;
            }
            cmd->bind(1, static_cast<long long>(codigo));
            auto rs = cmd->consultar();
            if (!rs) return nullptr;
            // The cache is only a shortcut: it never grows past a size that matters.
            if (cache.size() > 50000) cache.clear();
            return &(cache[codigo] = lerContraparte(*rs, tipo, p.razaoSocialCliente));
        };
        if (n.Tipo != 20 && n.Cliente != 0) {
            c = buscar(m.cacheCli, m.cliente, "TABELA_CLI", n.Cliente, 0);
        } else if (n.Tipo == 20 && n.Cliente != 0) {
            long un = n.Cliente == codigoUnidade(unidade) ? n.Unidade_Negocio : n.Cliente;
            c = buscar(m.cacheUn, m.unidade, "TABELA_UNIDADE_NEGOCIO", un, 2);
        } else if (n.FORNECEDOR != 0) {
            c = buscar(m.cacheFor, m.fornecedor, "TABELA_FOR", n.FORNECEDOR, 1);
        } else {
            ui().mensagem("Erro, não foi localizado o Destinatario da Nota Fiscal n°:" + std::to_string(n.Numero),
                          Icone::Erro);
            return true;
        }
        if (!c) return false;
        n.CNPJDest = Maiusculas(Fun_Somente_Alfanumericos(c->cnpj));
        n.CPFDest = Fun_Somente_Numeros(c->cpf);
        n.NomeDest = c->nome;
        n.IEDest = c->ie;
        n.EnderecoDest = c->endereco;
        n.NumeroDest = c->numero;
        n.ComplementoDest = c->complemento;
        n.BairroDest = c->bairro;
        n.CidadeDest = c->cidade;
        n.UFDest = c->uf;
        n.CEPDest = c->cep;
        n.PaisDest = c->pais;
        n.TelefoneDest = c->telefone;
        n.EmailDest = c->email;
        // A CPF typed into the CNPJ column.
        if (Trim(n.CPFDest).empty() && n.CNPJDest.size() == 11) {
            n.CPFDest = n.CNPJDest;
            n.CNPJDest.clear();
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, R_DESTINATARIO);
        return false;
    }
}

bool montar(Camada_BaseDados& db, const ParametrosCarga& p, CarregadorNotas::Impl& m, ClassNota& n,
            const std::vector<Valor>& cab, const Posicoes<H_QTD>& pc, const RowSet& itens,
            const Posicoes<I_QTD>& pi, size_t ini, size_t qtd, const std::string& unidade) {
    auto h = [&](size_t campo) -> const Valor& { return pc(cab, campo); };

    n.Link = static_cast<long>(h(H_LINK).inteiro());
    n.Tipo = static_cast<long>(h(H_TIPO).inteiro());
    n.Numero = static_cast<long>(h(H_NUMERO).inteiro());
    n.Serie = h(H_SERIE).texto();
    n.Dia = textoData(h(H_DIA));
    n.Data_NF_Compra = textoData(h(H_DATA_NF_COMPRA));
    n.Data_Inclusao = textoData(h(H_DATA_INCLUSAO));
    n.Cliente = static_cast<long>(h(H_CLIENTE).inteiro());
    n.FORNECEDOR = static_cast<long>(h(H_FORNECEDOR).inteiro());
    n.Unidade_Negocio = static_cast<long>(h(H_UNIDADE_NEGOCIO).inteiro());
    n.Tipo_Nota = static_cast<long>(h(H_TIPO_NOTA).inteiro());
    n.Cfop = h(H_CFOP).texto();
    n.CFOPs = n.Cfop;
    n.NotaDeTerceiros = h(H_N_TERCEIROS).booleano();
    n.Descricao_Nota = h(H_N_DESCRICAO).texto();
    n.Natureza = h(H_N_NATUREZA).texto();
    n.Situacao = h(H_SITUACAO).booleano();
    n.Tipo_Impressao = static_cast<int>(h(H_TIPO_IMPRESSAO).inteiro());
    n.ChaveNFe = h(H_CHAVENFE).texto();
    n.StatusNFe = static_cast<int>(h(H_STATUSNFE).inteiro());
    n.ErroNFe = h(H_ERRONFE).texto();
    n.ProtocoloNFe = h(H_PROTOCOLONFE).texto();
    n.Justificativa = h(H_JUSTIFICATIVA).texto();
    n.Numero_ECF = h(H_NUMERO_ECF).texto();
    n.Valor = h(H_VALOR).dinheiro();
    n.Desconto = h(H_DESCONTO).dinheiro();
    n.Frete = h(H_FRETE).dinheiro();
    n.Seguro = h(H_SEGURO).dinheiro();
    n.DespAcess = h(H_DESPACESS).dinheiro();
    n.Formapgto = static_cast<long>(h(H_FORMAPGTO).inteiro());
    n.Funcionario = static_cast<long>(h(H_FUNCIONARIO).inteiro());
    n.Transportadora = static_cast<long>(h(H_TRANSPORTADORA).inteiro());
    n.FreteDestinatario = h(H_FRETEDESTINATARIO).booleano();
    n.Base_ICM = h(H_BASE_ICM).dinheiro();
    n.Valor_ICM = h(H_VALOR_ICM).dinheiro();
    n.Base_ICM_ST = h(H_BASE_ICM_ST).dinheiro();
    n.Valor_ICM_ST = h(H_VALOR_ICM_ST).dinheiro();
    n.Valor_IPI = h(H_VALOR_IPI).dinheiro();
    n.Base_PIS = h(H_BASE_PIS).dinheiro();
    n.Valor_PIS = h(H_VALOR_PIS).dinheiro();
    n.Base_Cofins = h(H_BASE_COFINS).dinheiro();
    n.Valor_Cofins = h(H_VALOR_COFINS).dinheiro();
    n.Valor_ISS = h(H_VALOR_ISS).dinheiro();
    n.DadosAdicionais = h(H_DADOSADICIONAIS).texto();
    Currency ir = h(H_IR).dinheiro();
    if (!Trim(n.Cfop).empty() && Trim(n.Cfop)[0] == '3') n.Valor_II = ir;
    else n.Valor_IR = ir;

    // Entry document (entry values from the register) and old document (ICMS out of the base).
    bool entradaDoc = ehCompra(n.Tipo) || (h(H_N_ENTRADA).booleano() && !n.NotaDeTerceiros);
    Data dia = h(H_DIA).nulo() ? Data() : h(H_DIA).data();
    bool antigo = !dia.vazia() && dia.ano < 2020;

    long un = codigoUnidade(unidade);
    if (ehCompra(n.Tipo) || ((p.nfEntrada || p.nfCompra) && n.Tipo == 20 && n.Cliente == un))
        n.Entrada = true;
    else
        n.Entrada = h(H_N_ENTRADA).booleano();

    if (!destinatario(db, p, m, n, unidade)) return false;

    // Old documents: the item loop rebuilds the PIS/COFINS totals without the ICMS. The
    // total is compared as a whole number, the way the document's ICMS was always tested.
    bool totaisRefeitos = false;
    if (antigo && n.Valor_ICM.arredondarPar(0) != Currency()) {
        n.Base_PIS = n.Valor_PIS = n.Base_Cofins = n.Valor_Cofins = Currency();
        totaisRefeitos = true;
    }
    bool valoresDoCadastro = entradaDoc && p.entradasValorCadastro;

    for (size_t k = 0; k < qtd; ++k) {
        const std::vector<Valor>& r = itens.linha(static_cast<long>(ini + k));
        auto c = [&](size_t campo) -> const Valor& { return pi(r, campo); };
        ClassItem it;

        // 1. product
        it.CodigoProduto = c(I_CODIGO).texto();
        it.ProdutoCadastrado = !c(I_PRO_CODIGO).nulo();
        it.Tipo_do_Produto = static_cast<long>(c(I_PRO_TIPO).inteiro());
        it.Descricao = Trim(c(I_PRO_DESCRICAO).texto());
        it.Descricao_Reduzida = c(I_PRO_DESCRICAO_REDUZIDA).texto();
        it.NCM = normalizarNCM(c(I_PRO_NCM).texto());

        // 2. unit: the one typed on the document wins when it differs from the product's.
        std::string unNota = Trim(c(I_UNIDADENANOTA).texto());
        std::string unPro = Trim(c(I_PRO_UNIDADE).texto());
        if (p.unidadeDoCadastro || unNota.empty() ||
            (!c(I_PRO_UNIDADE).nulo() && Maiusculas(unPro) == Maiusculas(unNota))) {
            it.Unidade = unPro;
            it.UN_Nota = false;
        } else {
            it.Unidade = unNota;
            it.UN_Nota = true;
        }
        it.Unidade = normalizarUnidade(it.Unidade);

        // 3. item code
        it.Codigo = it.CodigoProduto + (it.UN_Nota ? it.Unidade : std::string());

        // 4. quantity and values
        it.Quantidade = c(I_QUANTIDADE).real();
        if (it.Quantidade == 0) it.Quantidade = 1;
        it.Desconto = c(I_DESCONTO).dinheiro();
        it.Valor = c(I_VALOR).dinheiro();
        it.Valor_Bruto = it.Valor + it.Desconto;
        if (it.Tipo_do_Produto == 1) n.Valor_Servicos += it.Valor_Bruto;
        else n.Valor_Mercadorias += it.Valor_Bruto;

        // 5. shares, item number, CFOP, import
        it.Rateio_frete = c(I_RATEIO_FRETE).dinheiro();
        it.Rateio_despacess = c(I_RATEIO_DESPACESS).dinheiro();
        it.Item = static_cast<long>(c(I_ITEM).inteiro());
        it.Cfop = c(I_CFOP).texto();
        if (!n.bNota_Importacao && cfopImportacao(it.Cfop)) n.bNota_Importacao = true;
        if (!Trim(it.Cfop).empty() && !contemElemento(n.CFOPs, it.Cfop, ", ")) n.CFOPs += ", " + it.Cfop;

        // 6. ICMS
        it.Valor_ICM = c(I_VALOR_ICM).dinheiro();
        it.Base_ICM = c(I_BASE_ICM).dinheiro();
        it.Aliquota_ICM = c(I_ALIQ_ICM).dinheiro();
        it.Situacao_Tributaria_ICM = c(I_CST_ICM).nulo() ? -1 : static_cast<long>(c(I_CST_ICM).inteiro());
        it.Valor_ICM_ST = fIN(it.Situacao_Tributaria_ICM, {10, 30, 60, 70, 201, 202, 205, 500})
                              ? c(I_VALOR_ICM_ST).dinheiro() : Currency();
        it.Base_ICM_ST = c(I_BASE_ICM_ST).dinheiro();
        it.Aliquota_ICM_ST = c(I_ALIQ_ICM_ST).dinheiro();

        // 7. IPI
        it.Valor_IPI = c(I_VALOR_IPI).dinheiro();
        it.Base_IPI = c(I_BASE_IPI).dinheiro();
        it.Aliquota_IPI = c(I_ALIQ_IPI).dinheiro();
        it.Situacao_Tributaria_IPI = c(I_CST_IPI).nulo() ? (n.Entrada ? 3 : 53)
                                                         : static_cast<long>(c(I_CST_IPI).inteiro());

        // 8. PIS/COFINS as stored
        it.Valor_PIS = c(I_VALOR_PIS).dinheiro();
        it.Base_PIS = c(I_BASE_PIS).dinheiro();
        it.Aliquota_PIS = c(I_ALIQ_PIS).dinheiro();
        it.Situacao_Tributaria_PIS = static_cast<long>(c(I_CST_PIS).inteiro());
        it.Valor_Cofins = c(I_VALOR_COFINS).dinheiro();
        it.Base_Cofins = c(I_BASE_COFINS).dinheiro();
        it.Aliquota_Cofins = c(I_ALIQ_COFINS).dinheiro();
        it.Situacao_Tributaria_Cofins = static_cast<long>(c(I_CST_COFINS).inteiro());
        // The product's amount per unit, the rate of a contribution by quantity (CST 03).
        it.Valor_Unidade_PIS = c(I_PRO_VALOR_PIS).dinheiro();
        it.Valor_Unidade_Cofins = c(I_PRO_VALOR_COFINS).dinheiro();

        // Entry values from the product register.
        bool semICMS = false;
        if (valoresDoCadastro) {
            Currency icms = p.retiraICMS ? it.Valor_ICM : Currency();
            Currency base = it.Valor + it.Rateio_frete + it.Rateio_despacess - icms;
            semICMS = p.retiraICMS && !icms.zero();
            if (!c(I_PRO_CST_PIS_ENT).nulo()) it.Situacao_Tributaria_PIS = static_cast<long>(c(I_PRO_CST_PIS_ENT).inteiro());
            if (!c(I_PRO_ALIQ_PIS_ENT).nulo()) it.Aliquota_PIS = c(I_PRO_ALIQ_PIS_ENT).dinheiro();
            it.Base_PIS = cstCredito(it.Situacao_Tributaria_PIS) ? base : Currency();
            it.Valor_PIS = percentualPar(it.Base_PIS, it.Aliquota_PIS);
            if (!c(I_PRO_CST_COFINS_ENT).nulo()) it.Situacao_Tributaria_Cofins = static_cast<long>(c(I_PRO_CST_COFINS_ENT).inteiro());
            if (!c(I_PRO_ALIQ_COFINS_ENT).nulo()) it.Aliquota_Cofins = c(I_PRO_ALIQ_COFINS_ENT).dinheiro();
            it.Base_Cofins = cstCredito(it.Situacao_Tributaria_Cofins) ? base : Currency();
            it.Valor_Cofins = percentualPar(it.Base_Cofins, it.Aliquota_Cofins);
        }

        // ICMS out of the base of old documents (once: a base the register rule already
        // took the ICMS from is not reduced again).
        if (antigo) {
            if (it.Valor_ICM > Currency() && !semICMS) {
                if (it.Base_PIS > it.Valor_ICM) {
                    it.Base_PIS -= it.Valor_ICM;
                    it.Valor_PIS = percentualPar(it.Base_PIS, it.Aliquota_PIS);
                }
                if (it.Base_Cofins > it.Valor_ICM) {
                    it.Base_Cofins -= it.Valor_ICM;
                    it.Valor_Cofins = percentualPar(it.Base_Cofins, it.Aliquota_Cofins);
                }
            }
            if (totaisRefeitos) {
                n.Base_PIS += it.Base_PIS;
                n.Valor_PIS += it.Valor_PIS;
                n.Base_Cofins += it.Base_Cofins;
                n.Valor_Cofins += it.Valor_Cofins;
            }
        }
        it.Cod_Nat_Receita = static_cast<long>(c(I_PRO_COD_NAT).inteiro());

        // 10. substitution totals
        if (it.Situacao_Tributaria_PIS == 5 || it.Situacao_Tributaria_PIS == 75) n.Valor_PIS_ST += it.Valor_PIS;
        if (it.Situacao_Tributaria_Cofins == 5 || it.Situacao_Tributaria_Cofins == 75)
            n.Valor_Cofins_ST += it.Valor_Cofins;

        // 11. service list: an empty one is filled from the product, here and in the row.
        it.Lista_Servico = static_cast<long>(c(I_LISTA_SERVICO).inteiro());
        const Valor& listaPro = c(I_PRO_LISTA_SERVICO);
        if (it.Lista_Servico == 0 && !listaPro.nulo() && !Trim(listaPro.texto()).empty() &&
            Trim(listaPro.texto()) != "0") {
            it.Lista_Servico = static_cast<long>(listaPro.inteiro());
            if (!m.listaServico) {
                m.listaServico = db.Preparar(" UPDATE TABELA_NOTA2  SET LISTA_SERVICO = ? WHERE LINK = ? and Item = ?");
                if (!m.listaServico) return false;
            }
            m.esperarAdiante();
            m.listaServico->bind(1, listaPro).bind(2, static_cast<long long>(n.Link))
                .bind(3, static_cast<long long>(it.Item));
            if (!m.listaServico->executar()) return false;
        }

        // 12. nature of revenue of the untaxed CSTs (by the CST stored in the row)
        long cstGravado = static_cast<long>(c(I_CST_PIS).inteiro());
        if (!c(I_CST_PIS).nulo() && cstGravado >= 4 && cstGravado <= 9) {
            if (c(I_PRO_COD_NAT).inteiro() == 0) {
                it.Cod_Nat_Receita = cstGravado == 4 ? 4 : 999;
                it.Grp_Nat_Receita = 900;
            } else {
                it.Cod_Nat_Receita = static_cast<long>(c(I_PRO_COD_NAT).inteiro());
                it.Grp_Nat_Receita = static_cast<long>(c(I_PRO_GRP_NAT).inteiro());
            }
        }

        // 14. account of the item CFOP
        it.Codigo_Conta = c(I_CODIGO_CONTA).texto();

        // 15. CST 05 without rate: a sale under substitution stays CST 05, with base 0 at the
        // basic cumulative rates (totalled in M210/M610, not as revenue without contribution).
        Fun_CST05_Sem_Aliquota(static_cast<int>(it.Situacao_Tributaria_PIS), true, it.Aliquota_PIS, it.Base_PIS,
                               it.Valor_PIS);
        Fun_CST05_Sem_Aliquota(static_cast<int>(it.Situacao_Tributaria_Cofins), false, it.Aliquota_Cofins,
                               it.Base_Cofins, it.Valor_Cofins);

        // 16. CST 01 without rate takes the basic rate (base and value stay).
        if (it.Situacao_Tributaria_PIS == 1 && it.Aliquota_PIS.zero()) it.Aliquota_PIS = Currency::deBruto(16500);
        if (it.Situacao_Tributaria_Cofins == 1 && it.Aliquota_Cofins.zero()) it.Aliquota_Cofins = Currency::deBruto(76000);

        n.itens.Add(std::move(it));
    }

    // 13. import tax share: the last item takes what the rounding of the others left.
    if (!n.Valor_II.zero() && n.itens.Count() > 0) {
        Currency total = n.Valor - n.Frete - n.Seguro - n.DespAcess;
        Currency soma;
        long k = 0;
        for (ClassItem& it : n.itens) {
            if (++k == n.itens.Count()) it.Valor_II = n.Valor_II - soma;
            else {
                it.Valor_II = fFazerRateio(total, it.Valor + it.Valor_IPI, n.Valor_II);
                soma += it.Valor_II;
            }
        }
    }

    if (valoresDoCadastro) {
        n.Valor_PIS = Currency();
        n.Valor_Cofins = Currency();
        for (const ClassItem& it : n.itens) {
            n.Valor_PIS += it.Valor_PIS;
            n.Valor_Cofins += it.Valor_Cofins;
        }
    }
    return true;
}

}  // namespace nota_detalhe
}  // namespace zelta
