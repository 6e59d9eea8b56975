// Demo generator: the documents of the month. Each shape is written once per copy (fator), so
// the same month grows to any number of items with the same kinds of documents.
#include <fmt/format.h>
#include "demo/gerador_demo.h"
#include "demo/numeros_demo.h"

namespace zelta::demo {

namespace {

Data comHora(const Data& d, long segundos) {
    segundos %= 86400;
    return Data::de(d.ano, d.mes, d.dia, static_cast<int>(segundos / 3600), static_cast<int>(segundos / 60 % 60),
                    static_cast<int>(segundos % 60));
}

int codigoUf(const std::string& uf) {
    if (uf == "SP") return 35;
    if (uf == "SC") return 42;
    return 43;
}

std::string cfopVenda(const Produto& p, bool interestadual) {
    if (interestadual) return "6.102";
    return p.cstIcm == 60 ? "5.405" : "5.102";
}

}  // namespace

std::vector<const Produto*> Gerador::vendaveis() const {
    std::vector<const Produto*> r;
    for (const auto& p : produtos)
        if (p.tipo != 1) r.push_back(&p);
    return r;
}

void Gerador::cuponsDoDia(Impressora& imp, long deslocamento, const Data& d0, long quantos) {
    const auto lista = vendaveis();
    const long intervalo = std::max(1L, 43200L / quantos);
    Currency tributado, substituicao, isentos;
    long primeiro = 0, ultimo = 0;
    for (long c = 0; c < quantos; ++c, ++seq) {
        Documento d;
        d.link = novoLink(imp.unidade);
        d.tipo = 1;
        d.tipoImpressao = 2;
        d.tipoNota = 1;
        d.numero = ++imp.coo;
        if (!primeiro) primeiro = d.numero;
        ultimo = d.numero;
        // printers a second apart, so a sale is found by its moment, client and seller
        d.dia = comHora(d0, 28800 + c * intervalo + deslocamento);
        d.unidade = imp.unidade;
        d.cliente = 1;
        d.funcionario = imp.funcionario;
        d.numeroEcf = t(imp.serie);
        d.maquina = imp.maquina;
        bool todosSt = true;
        for (int k = 0; k < 2; ++k) {
            const Produto& p = *lista[(seq * 2 + k) % lista.size()];
            d.itens.push_back(item(p, 1 + (seq + k) % 2, cfopVenda(p, false), Regra::Venda));
            todosSt = todosSt && p.cstIcm == 60;
            const Currency v = d.itens.back().valor;
            if (p.cstIcm == 60) substituicao += v;
            else if (p.cstIcm == 40) isentos += v;
            else tributado += v;
        }
        d.cfop = todosSt ? "5.405" : "5.102";
        escrever(d);
        movimento(d);
        ++resumo.cupons;
    }
    escreverReducao(imp, d0, tributado, substituicao, isentos, primeiro, ultimo);
}

void Gerador::documentos() {
    const std::vector<Data> dias = diasDeVenda();
    const std::vector<const Produto*> vendaveis = this->vendaveis();
    std::vector<const Produto*> tributados;   // goods with ICMS of their own (sold across the state line)
    for (const Produto* p : vendaveis)
        if (p->cstIcm != 60) tributados.push_back(p);

    // ---- NF-e sales (the branch sells every other day); the 5th note of a run carries freight
    for (auto& u : unidades) {
        for (size_t di = 0; di < dias.size(); ++di) {
            if (u.codigo == 2 && di % 2) continue;
            for (int c = 0; c < fator; ++c, ++seq) {
                const Parte& cli = clientes[1 + seq % 5];
                const bool inter = cli.uf != "RS";
                Documento d;
                d.link = novoLink(u.codigo);
                d.tipo = 1;
                d.tipoImpressao = 4;
                d.tipoNota = 1;
                d.numero = u.proximaNfe++;
                d.serie = "1";
                d.dia = comHora(dias[di], 36000 + c * 11L);
                d.unidade = u.codigo;
                d.cliente = cli.codigo;
                d.pagamento = 3;
                d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, u.cnpj, 55, 1, d.numero);
                d.status = 4;
                const auto& lista = inter ? tributados : vendaveis;
                for (int k = 0; k < 3; ++k) {
                    const Produto& p = *lista[(seq * 3 + k) % lista.size()];
                    d.itens.push_back(item(p, 1 + (seq + k) % 4, cfopVenda(p, inter), Regra::Venda, inter));
                }
                if (seq % 5 == 4) {
                    d.frete = Currency::deInteiro(15);
                    d.transportadora = 1;
                }
                d.cfop = d.itens.front().cfop;
                escrever(d);
                ++resumo.nfeVendas;
            }
        }
    }
    {   // an NF-e cancelled at the tax authority after it was stored: written with situation 02
        auto& u = unidades[0];
        Documento d;
        d.link = novoLink(1);
        d.tipo = 1;
        d.tipoImpressao = 4;
        d.tipoNota = 1;
        d.numero = u.proximaNfe++;
        d.serie = "1";
        d.dia = dia(10, 15, 20);
        d.cliente = 2;
        d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, u.cnpj, 55, 1, d.numero);
        d.status = 6;
        d.itens.push_back(item(produto("1002"), 2, "5.102", Regra::Venda));
        d.cfop = "5.102";
        escrever(d);
        ++resumo.nfeVendas;
    }

    // ---- NFC-e (model 65), to the consumer or to a client with CPF
    for (auto& u : unidades) {
        for (size_t di = 0; di < dias.size(); ++di) {
            if (u.codigo == 2 && di % 2) continue;
            for (int c = 0; c < fator; ++c, ++seq) {
                Documento d;
                d.link = novoLink(u.codigo);
                d.tipo = 1;
                d.tipoImpressao = 6;
                d.tipoNota = 1;
                d.numero = u.proximaNfce++;
                d.serie = "1";
                d.dia = comHora(dias[di], 39600 + c * 7L);
                d.unidade = u.codigo;
                d.cliente = seq % 3 == 0 ? 2 : 1;
                d.pagamento = 2;
                d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, u.cnpj, 65, 1, d.numero);
                d.status = 4;
                for (int k = 0; k < 2; ++k) {
                    const Produto& p = *vendaveis[(seq + k * 4) % vendaveis.size()];
                    d.itens.push_back(item(p, 1 + k, cfopVenda(p, false), Regra::Venda));
                }
                d.cfop = d.itens.front().cfop;
                escrever(d);
                ++resumo.nfce;
            }
        }
    }

    // ---- ECF coupons with the day's closing (Redução Z) of each printer
    for (size_t ip = 0; ip < impressoras.size(); ++ip)
        for (const Data& d0 : dias) cuponsDoDia(impressoras[ip], static_cast<long>(ip), d0, 2L * fator);

    // ---- consumer notes model 02 (series D1, not issued by a printer)
    for (int c = 0; c < 5 * fator; ++c, ++seq) {
        Documento d;
        d.link = novoLink(1);
        d.tipo = 1;
        d.tipoNota = 1;
        d.numero = 101 + c;
        d.serie = "D1";
        d.dia = comHora(dias[c % dias.size()], 50400 + c / static_cast<long>(dias.size()));
        d.cliente = 1;
        for (int k = 0; k < 2; ++k) {
            const Produto& p = *vendaveis[(seq + k * 3) % vendaveis.size()];
            d.itens.push_back(item(p, 1, cfopVenda(p, false), Regra::Venda));
        }
        d.cfop = d.itens.front().cfop;
        escrever(d);
        ++resumo.modelo02;
    }

    // ---- purchases with credit: in the state, from São Paulo, drinks under ICMS-ST
    struct Compra { long fornecedor; std::vector<const char*> produtos; const char* cfop; const char* cfopSt; };
    const std::vector<Compra> compras = {
        {1, {"1001", "1002", "3001", "3002"}, "1.102", "1.403"},
        {2, {"2001", "1003", "1004", "1005"}, "2.102", "2.403"},
        {3, {"2002", "1001", "2002", "1002"}, "1.102", "1.403"},
    };
    for (auto& u : unidades) {
        const int quantas = (u.codigo == 1 ? 8 : 3) * fator;
        for (int c = 0; c < quantas; ++c, ++seq) {
            const Compra& k = compras[c % compras.size()];
            const Parte& f = fornecedores[k.fornecedor - 1];
            const bool inter = f.uf != "RS";
            Documento d;
            d.link = novoLink(u.codigo);
            d.tipo = 5;
            d.tipoNota = 3;
            d.numero = 30000 + seq;
            d.serie = "1";
            d.dia = comHora(dias[(c * 3) % dias.size()], 32400 + c / static_cast<long>(dias.size()));
            d.dataCompra = d.dia.somarDias(-1).soData();
            d.unidade = u.codigo;
            d.fornecedor = f.codigo;
            d.funcionario = 1;
            d.pagamento = 3;
            d.chave = ChaveAcesso(codigoUf(f.uf), DEMO_ANO, d.dataCompra.mes, f.cnpj, 55, 1, d.numero);
            // the first purchase of the head office keeps the supplier's own CFOPs, as typed from
            // the supplier's note (the program turns them into entry CFOPs)
            const bool cfopDoFornecedor = u.codigo == 1 && c == 0;
            for (size_t j = 0; j < k.produtos.size(); ++j) {
                const Produto& p = produto(k.produtos[j]);
                std::string cfop = p.cstIcm == 60 ? k.cfopSt : k.cfop;
                if (cfopDoFornecedor) cfop = p.cstIcm == 60 ? "5.405" : "5.102";
                d.itens.push_back(item(p, 12.0 * (1 + (seq + j) % 3), cfop, Regra::EntradaCredito, inter));
            }
            d.cfop = d.itens.front().cfop;
            escrever(d);
            ++resumo.compras;
        }
    }
    {   // rice bought from a farmer (an individual): no credit
        Documento d;
        d.link = novoLink(1);
        d.tipo = 5;
        d.tipoNota = 3;
        d.numero = 57;
        d.serie = "1";
        d.dia = dia(12, 14, 0);
        d.dataCompra = dia(12);
        d.fornecedor = 7;
        d.funcionario = 1;
        d.justificativa = "AVULSA";
        d.itens.push_back(item(produto("3001"), 40, "1.102", Regra::EntradaSemCredito));
        d.cfop = "1.102";
        escrever(d);
        ++resumo.compras;
    }
    {   // import of glassware with its import declaration
        Documento d;
        d.link = novoLink(1);
        d.tipo = 5;
        d.tipoNota = 7;
        d.numero = unidades[0].proximaNfe++;
        d.serie = "1";
        d.dia = dia(18, 16, 0);
        d.dataCompra = dia(18);
        d.fornecedor = 6;
        d.funcionario = 1;
        d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, unidades[0].cnpj, 55, 1, d.numero);
        d.itens.push_back(item(produto("1005"), 600, "3.102", Regra::Importacao));
        d.cfop = "3.102";
        escrever(d);
        executar("INSERT INTO TABELA_NOTA2_DI (LINK, NUM_DI_DSI_DA) VALUES (?, ?)", {d.link, "2612345678"});
        documentosMarcados["importacao"] = d.link;
        ++resumo.importacoes;
    }

    // ---- sales returns (own entry NF-e), giving credit back
    for (int c = 0; c < 2; ++c) {
        auto& u = unidades[0];
        Documento d;
        d.link = novoLink(1);
        d.tipo = 14;
        d.tipoImpressao = 4;
        d.tipoNota = 2;
        d.numero = u.proximaNfe++;
        d.serie = "1";
        d.dia = dia(20 + 5 * c, 9, 30);
        d.cliente = 4;
        d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, u.cnpj, 55, 1, d.numero);
        d.status = 4;
        // a return gives back the sale's value
        for (auto [cod, q] : std::initializer_list<std::pair<const char*, int>>{{"1001", 10}, {"1003", 5}}) {
            const Produto& p = produto(cod);
            ItemDoc i = item(p, q, "1.202", Regra::EntradaCredito);
            i.valor = (p.preco * q).arredondar(2);
            tributar(i, p, Regra::EntradaCredito, false);
            d.itens.push_back(i);
        }
        d.cfop = "1.202";
        escrever(d);
        ++resumo.devolucoes;
    }

    {   // transfer of goods from the head office to the branch
        auto& u = unidades[0];
        Documento d;
        d.link = novoLink(1);
        d.tipo = 20;
        d.tipoImpressao = 4;
        d.tipoNota = 4;
        d.numero = u.proximaNfe++;
        d.serie = "1";
        d.dia = dia(16, 8, 15);
        d.cliente = 2;   // the receiving unit
        d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, u.cnpj, 55, 1, d.numero);
        d.status = 4;
        d.transportadora = 1;
        for (auto [cod, q] : std::initializer_list<std::pair<const char*, double>>{{"1001", 24}, {"2002", 12}, {"3001", 10}})
            d.itens.push_back(item(produto(cod), q, "5.152", Regra::Transferencia));
        d.cfop = "5.152";
        escrever(d);
        ++resumo.transferencias;
    }

    // ---- electricity bills (one per unit) and freight bills (CT-e) with credit
    for (auto& u : unidades) {
        Documento d;
        d.link = novoLink(u.codigo);
        d.tipo = 5;
        d.tipoNota = 5;
        d.numero = 780000 + u.codigo;
        d.dia = dia(10, 11, 0);
        d.dataCompra = dia(5);
        d.unidade = u.codigo;
        d.fornecedor = 4;
        d.funcionario = 1;
        d.itens.push_back(item(produto("9001"), u.codigo == 1 ? 2850 : 1320, "1.253", Regra::EntradaCredito));
        d.itens.back().cstIcm = 0;
        d.itens.back().aliqIcm = Currency::deInteiro(17);
        d.itens.back().baseIcm = d.itens.back().valor;
        d.itens.back().valorIcm = percentual(d.itens.back().valor, d.itens.back().aliqIcm).arredondar(2);
        d.cfop = "1.253";
        escrever(d);
        ++resumo.energia;
    }
    for (int c = 0; c < 2; ++c) {
        const Parte& f = fornecedores[4];
        Documento d;
        d.link = novoLink(1);
        d.tipo = 5;
        d.tipoNota = 6;
        d.numero = 4500 + c;
        d.serie = "1";
        d.dia = dia(8 + 14 * c, 17, 0);
        d.dataCompra = d.dia.soData();
        d.fornecedor = f.codigo;
        d.funcionario = 1;
        d.chave = ChaveAcesso(43, DEMO_ANO, DEMO_MES, f.cnpj, 57, 1, d.numero);
        d.itens.push_back(item(produto("9002"), c == 0 ? 850 : 1230.5, "1.353", Regra::EntradaCredito));
        d.cfop = "1.353";
        escrever(d);
        ++resumo.transportes;
    }
}

}  // namespace zelta::demo
