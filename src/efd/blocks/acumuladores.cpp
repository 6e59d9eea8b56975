#include "efd/blocks/acumuladores.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <exception>
#include <optional>
#include <unordered_map>

#include "base/data.h"
#include "base/formato.h"
#include "db/camada_basedados.h"
#include "efd/blocks/nota.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// The accumulators and the credit table belong to the current run.
AcumuladoresApuracao& acum() { return execucao().acumuladores; }
TabelaCreditoRun& tabela() { return execucao().tabelaCredito; }

// A table read anew keeps where it is read from.
void esvaziarTabela() {
    Camada_BaseDados* sped = tabela().sped;
    tabela() = TabelaCreditoRun{};
    tabela().sped = sped;
}

std::string aparar(const std::string& s) {
    size_t i = 0, f = s.size();
    while (i < f && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (f > i && std::isspace(static_cast<unsigned char>(s[f - 1]))) --f;
    return s.substr(i, f - i);
}

void indexar(TabelaCreditoRun& t) {
    t.primeiraLinha.clear();
    for (size_t i = 0; i < t.linhas.size(); ++i) {
        const std::string& lista = t.linhas[i].cfops;
        size_t ini = 0;
        while (ini <= lista.size()) {
            size_t fim = lista.find(';', ini);
            if (fim == std::string::npos) fim = lista.size();
            std::string cfop = aparar(lista.substr(ini, fim - ini));
            if (!cfop.empty()) t.primeiraLinha.emplace(cfop, i);   // the first row wins
            ini = fim + 1;
        }
    }
    t.carregada = true;
}

bool garantirTabela(const std::string& rotina) {
    if (tabela().carregada) return true;
    if (tabela().falhou) return false;
    if (Carregar_Operacoes_Geradoras_Credito(rotina)) return true;
    tabela().falhou = true;
    return false;
}

// Index of the first row that lists the CFOP, or nullopt.
std::optional<size_t> linhaDoCfop(const std::string& cfop) {
    auto it = tabela().primeiraLinha.find(aparar(cfop));
    if (it == tabela().primeiraLinha.end()) return std::nullopt;
    return it->second;
}

bool cstPresumido(int cst) { return cst >= 60 && cst <= 67; }

// Rates are keys as their formatted text; Currency holds four decimals, so equality of the
// rounded values is equality of the texts.
Currency aliquota2(Currency a) { return a.arredondar(2); }
Currency aliquota4(Currency a) { return a.arredondar(4); }

void somarBaseCredito(std::vector<DetalheBaseCredito>& lista, const std::string& codigo, int cst,
                      Currency aliquota, Currency base, bool importacao) {
    for (auto& d : lista) {
        if (d.natBcCred == codigo && d.cst == cst && d.aliquota == aliquota4(aliquota) && d.importacao == importacao) {
            d.base += base;
            return;
        }
    }
    lista.push_back({codigo, cst, aliquota4(aliquota), base.arredondar(2), importacao});
}

void somarCredito(std::vector<TotalCredito>& lista, int cst, Currency base, Currency aliquota, Currency valor,
                  bool importacao) {
    if (!Fun_CST_Credito(cst)) return;
    const std::string cod = Fun_Codigo_Credito(cst, aliquota, importacao);
    for (auto& t : lista) {
        if (t.codCred == cod && t.aliquota == aliquota4(aliquota)) {
            t.base += base.arredondar(2);
            t.valor += valor.arredondar(2);
            return;
        }
    }
    lista.push_back({cod, aliquota4(aliquota), base, valor, cst});
}

void somarContribuicao(std::vector<TotalContribuicao>& lista, int cst, Currency aliquota, Currency receita,
                       Currency base, const char* basicaCumulativa) {
    const std::string cod = Fun_Codigo_Contribuicao(cst, aliquota, basicaCumulativa);
    for (auto& t : lista) {
        if (!t.porQuantidade && t.codCont == cod && t.aliquota == aliquota2(aliquota)) {
            t.receita = (t.receita + receita).arredondar(2);
            t.base = (t.base + base).arredondar(2);
            return;
        }
    }
    TotalContribuicao t;
    t.codCont = cod;
    t.aliquota = aliquota2(aliquota);
    t.receita = receita;
    t.base = base;
    lista.push_back(t);
}

// "000" for a nature-of-revenue code made of digits; any other text stays as it is.
std::string formatarNatRec(const std::string& n) {
    const std::string t = aparar(n);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); }))
        return t;
    return Fmt_Zeros(std::stoll(t.size() > 18 ? t.substr(t.size() - 18) : t), 3);
}

}  // namespace

AcumuladoresApuracao& acumuladores() { return acum(); }

void Sub_Zera_Acumuladores() {
    auto ajustesPis = std::move(acum().ajustesPis);
    auto ajustesCofins = std::move(acum().ajustesCofins);
    const Currency totPis = acum().totalAjustesPis, totCofins = acum().totalAjustesCofins;
    acum() = AcumuladoresApuracao{};
    acum().ajustesPis = std::move(ajustesPis);
    acum().ajustesCofins = std::move(ajustesCofins);
    acum().totalAjustesPis = totPis;
    acum().totalAjustesCofins = totCofins;
    if (!tabela().definida) esvaziarTabela();   // read again from Sped.db at its next use
}

void Sub_Zera_Ajustes() {
    acum().ajustesPis.clear();
    acum().ajustesCofins.clear();
    acum().totalAjustesPis = Currency{};
    acum().totalAjustesCofins = Currency{};
}

void Definir_Base_Sped_Credito(Camada_BaseDados* sped) {
    esvaziarTabela();
    tabela().sped = sped;
}

bool Carregar_Operacoes_Geradoras_Credito(const std::string& rotina) {
    try {
        Camada_BaseDados* sped = tabela().sped ? tabela().sped : &bancoSped();
        if (!sped->aberto()) {
            Sub_MsgErr_GravaLog("Ocorreu o erro " + std::to_string(erro::ARQUIVO_NAO_ENCONTRADO) +
                                    " - A base Sped.db não está aberta", rotina);
            return false;
        }
        auto rs = sped->CONSULTA_Carregar(
            "SELECT COD_OPER_GER_CRED, CFOP FROM TABELA_OPER_GER_CRED ORDER BY CODIGO ", true);
        if (!rs) throw ErroBanco(sped->ErroNumero, sped->ErroDescricao);
        TabelaCreditoRun t;
        for (; !rs->EOF_(); rs->MoveNext())
            t.linhas.push_back({(*rs)["COD_OPER_GER_CRED"].texto(), (*rs)["CFOP"].texto()});
        indexar(t);
        t.sped = tabela().sped;
        tabela() = std::move(t);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, rotina);
    }
    return false;
}

void Definir_Operacoes_Geradoras_Credito(std::vector<OperacaoGeradoraCredito> linhas) {
    TabelaCreditoRun t;
    t.linhas = std::move(linhas);
    t.definida = true;
    indexar(t);
    t.sped = tabela().sped;
    tabela() = std::move(t);
}

bool Fun_CST_Credito(int cst) { return (cst >= 50 && cst <= 56) || cstPresumido(cst); }

std::string Fun_Codigo_Credito(int cst, Currency aliquota, bool importacao) {
    if (!Fun_CST_Credito(cst)) return {};
    // The group is the kind of revenue the CST links the credit to: 1xx taxed domestic, 2xx
    // non-taxed domestic, 3xx export. A credit common to several kinds takes the first; block M
    // apportions its base among them.
    const int segundo = cst % 10;
    const char grupo = segundo == 1 || segundo == 5 ? '2' : segundo == 2 ? '3' : '1';
    // Presumed credits have a type of their own (x06), whatever their rate or origin.
    if (cstPresumido(cst)) return std::string(1, grupo) + "06";
    // Imports too (x08), whatever their rate.
    if (importacao) return std::string(1, grupo) + "08";
    static const Currency basicas[] = {Currency::deTexto("1,65"), Currency::deTexto("0,65"),
                                       Currency::deTexto("7,6"), Currency::deTexto("3")};
    const bool basica = std::find(std::begin(basicas), std::end(basicas), aliquota4(aliquota)) != std::end(basicas);
    return std::string(1, grupo) + (basica ? "01" : "02");
}

std::string Fun_Codigo_Contribuicao(int cstPis, Currency aliquota, const std::string& aliquotaBasicaCumulativa) {
    const bool basicaCumulativa = Fmt_Decimal(aliquota, 2) == aliquotaBasicaCumulativa;
    if (cstPis == 5) return basicaCumulativa ? "31" : "32";
    if (basicaCumulativa) return "51";
    return cstPis == 2 ? "02" : "01";
}

bool Fun_CFOP_Gerador_Credito(const std::string& cfop) {
    try {
        if (!garantirTabela("ModuloLocal.Fun_CFOP_Gerador_Credito")) return false;
        return linhaDoCfop(cfop).has_value();
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.Fun_CFOP_Gerador_Credito");
        return false;
    }
}

std::string Fun_Natureza_Credito_CFOP(const std::string& cfop) {
    try {
        if (!garantirTabela("ModuloLocal.Fun_CFOP_Gerador_Credito")) return {};
        const auto linha = linhaDoCfop(cfop);
        return linha ? tabela().linhas[*linha].codigo : std::string();
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.Fun_CFOP_Gerador_Credito");
        return {};
    }
}

std::string CodigoBaseCalculoCredito(const std::string& cfop, Currency basePis, Currency baseCofins,
                                     int cstPis, Currency aliquotaPis, Currency aliquotaCofins) {
    const std::string rotina = "Module.CodigoBaseCalculoCredito";
    try {
        if (!garantirTabela(rotina)) return "-1";
        if (tabela().linhas.empty()) return "True";   // no row read: the answer's initial value
        auto linha = linhaDoCfop(cfop);
        // Without a matching row the reading went through the whole table.
        if (!linha) return tabela().linhas.back().codigo;
        const std::string& codigo = tabela().linhas[*linha].codigo;
        if (!(codigo == "12" && cstPresumido(cstPis))) {
            const bool importacao = !aparar(cfop).empty() && aparar(cfop)[0] == '3';
            somarBaseCredito(acum().baseCreditoPis, codigo, cstPis, aliquotaPis, basePis, importacao);
            somarBaseCredito(acum().baseCreditoCofins, codigo, cstPis, aliquotaCofins, baseCofins, importacao);
        }
        return codigo;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, rotina);
        return "-1";
    }
}

bool Fun_Soma_Credito_Periodo(int cstPis, Currency basePis, Currency aliquotaPis, Currency valorPis,
                              int cstCofins, Currency baseCofins, Currency aliquotaCofins,
                              Currency valorCofins, bool importacao) {
    try {
        somarCredito(acum().creditoPis, cstPis, basePis, aliquotaPis, valorPis, importacao);
        somarCredito(acum().creditoCofins, cstCofins, baseCofins, aliquotaCofins, valorCofins, importacao);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.Fun_Soma_Credito_Periodo");
        return false;
    }
}

bool Fun_Acumula_Credito_Item(int cstPis, Currency basePis, Currency aliquotaPis, Currency valorPis,
                              int cstCofins, Currency baseCofins, Currency aliquotaCofins,
                              Currency valorCofins, const std::string& cfop) {
    basePis = basePis.arredondar(2);
    valorPis = valorPis.arredondar(2);
    baseCofins = baseCofins.arredondar(2);
    valorCofins = valorCofins.arredondar(2);
    aliquotaPis = aliquota4(aliquotaPis);
    aliquotaCofins = aliquota4(aliquotaCofins);
    const std::string codigo =
        CodigoBaseCalculoCredito(cfop, basePis, baseCofins, cstPis, aliquotaPis, aliquotaCofins);
    if (codigo == "-1") return false;
    // Presumed credit on returns (code 12) is not a credit of the period.
    if (codigo == "12" && cstPresumido(cstPis)) return true;
    const bool importacao = !cfop.empty() && cfop[0] == '3';
    return Fun_Soma_Credito_Periodo(cstPis, basePis, aliquotaPis, valorPis, cstCofins, baseCofins,
                                    aliquotaCofins, valorCofins, importacao);
}

void Sub_Soma_Receita_Exportacao(Currency receita) { acum().receitaExportacao += receita.arredondar(2); }

bool Fun_Receita_por_Aliquota_Basica(Currency aliquotaPis, Currency aliquotaCofins, Currency receita,
                                     Currency basePis, Currency baseCofins, int cstPis) {
    try {
        somarContribuicao(acum().contribuicaoPis, cstPis, aliquotaPis, receita, basePis, "0,65");
        somarContribuicao(acum().contribuicaoCofins, cstPis, aliquotaCofins, receita, baseCofins, "3,00");
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Receita_por_Aliquota_Basica");
        return false;
    }
}

Currency Fun_Quantidade_Base_Unidade(double quantidade) {
    if (!(quantidade > 0)) return Currency{};
    const double inteira = std::ceil(quantidade - 1e-9);
    return Currency::deInteiro(static_cast<int64_t>(inteira));
}

Currency Fun_Valor_Quantidade(Currency quantidade, Currency aliquotaQuant) {
    // Both in 1/10000: the product is in 1/10^8 of a real; cents are 10^6 of those units.
    const __int128 prod = static_cast<__int128>(quantidade.bruto()) * aliquotaQuant.bruto();
    const __int128 unidade = 1000000;
    const bool neg = prod < 0;
    const __int128 a = neg ? -prod : prod;
    __int128 centavos = a / unidade;
    if ((a % unidade) * 2 >= unidade) ++centavos;
    const int64_t bruto = static_cast<int64_t>(centavos * 100);
    return Currency::deBruto(neg ? -bruto : bruto);
}

bool Fun_Receita_por_Unidade(bool pis, Currency receita, Currency quantidade, Currency aliquotaQuant) {
    try {
        auto& lista = pis ? acum().contribuicaoPis : acum().contribuicaoCofins;
        const std::string cod = execucao().codIncTrib == "2" ? "53" : "03";
        aliquotaQuant = aliquota4(aliquotaQuant);
        for (auto& t : lista) {
            if (t.porQuantidade && t.codCont == cod && t.aliquotaQuant == aliquotaQuant) {
                t.receita = (t.receita + receita).arredondar(2);
                t.quantidade += quantidade;
                return true;
            }
        }
        TotalContribuicao t;
        t.codCont = cod;
        t.receita = receita.arredondar(2);
        t.porQuantidade = true;
        t.quantidade = quantidade;
        t.aliquotaQuant = aliquotaQuant;
        lista.push_back(t);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Receita_por_Unidade");
        return false;
    }
}

bool Fun_Receita_Venda_por_Unidade(Currency receita, int cstPis, int cstCofins, Currency quantidade,
                                   Currency valorUnidadePis, Currency valorUnidadeCofins) {
    if (cstPis == 3 && !Fun_Receita_por_Unidade(true, receita, quantidade, valorUnidadePis)) return false;
    if (cstCofins == 3 && !Fun_Receita_por_Unidade(false, receita, quantidade, valorUnidadeCofins)) return false;
    Sub_Soma_Receita_Bruta_Tributada(receita);
    return true;
}

void Sub_Soma_Receita_Bruta_Tributada(Currency receita) {
    acum().receitaBrutaTributadaPis += receita.arredondar(2);
    acum().receitaBrutaTributadaCofins += receita.arredondar(2);
}

void Fun_CST05_Sem_Aliquota(int cst, bool pis, Currency& aliquota, Currency& base, Currency& valor) {
    if (cst != 5 || !aliquota.zero()) return;
    aliquota = pis ? Currency::deTexto("0,65") : Currency::deTexto("3");
    base = Currency{};
    valor = Currency{};
}

void Fun_CST05_Sem_Aliquota(int cst, bool pis, Currency& aliquota, Currency& base) {
    Currency valor;
    Fun_CST05_Sem_Aliquota(cst, pis, aliquota, base, valor);
}

bool pSomaReceitaBruta(Currency receita, int cstPis, int cstCofins, const std::string& natRec,
                       Currency aliquotaPis, Currency aliquotaCofins, Currency basePis, Currency baseCofins) {
    try {
        Fun_CST05_Sem_Aliquota(cstPis, true, aliquotaPis, basePis);
        Fun_CST05_Sem_Aliquota(cstCofins, false, aliquotaCofins, baseCofins);
        const bool cst5 = cstPis == 5;
        if (cstPis == 1 || cstPis == 2 || (cst5 && aliquotaPis > Currency{})) {
            Sub_Soma_Receita_Bruta_Tributada(receita);
            return Fun_Receita_por_Aliquota_Basica(aliquotaPis, aliquotaCofins, receita, basePis, baseCofins,
                                                   cstPis);
        }
        const bool naoTributada = cstPis == 4 || cstPis == 6 || cstPis == 7 || cstPis == 8 || cstPis == 9 ||
                                  (cst5 && aliquotaPis.zero());
        if (!naoTributada) return true;

        auto& totais = acum().receitaNaoTributada;
        auto it = std::find_if(totais.begin(), totais.end(), [&](const auto& t) { return t.cstPis == cstPis; });
        if (it != totais.end()) {
            it->receitaPis += receita;
            it->receitaCofins += receita;
        } else {
            totais.push_back({cstPis, receita, cstCofins, receita});
        }

        if (cst5 && basePis > Currency{}) return true;
        std::string n = aparar(natRec);
        if (n.empty()) n = cstPis == 4 ? "4" : "999";
        n = formatarNatRec(n);
        auto& det = acum().receitaNaoTributadaDetalhe;
        auto d = std::find_if(det.begin(), det.end(),
                              [&](const auto& x) { return x.cstPis == cstPis && x.natRec == n; });
        if (d != det.end()) {
            d->receitaPis += receita.arredondar(2);
            d->receitaCofins += receita.arredondar(2);
        } else {
            det.push_back({cstPis, n, receita.arredondar(2), receita.arredondar(2)});
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.pSomaReceitaBruta");
        return false;
    }
}

void Sub_Grava_Ajustes(long numeroDocumento, const std::string& dataInclusao,
                       const std::vector<Currency>& valoresPis, const std::vector<Currency>& valoresCofins) {
    try {
        auto soma = [](const std::vector<Currency>& valores) {
            Currency t;
            for (Currency v : valores) t = (t + v).arredondar(2);
            return t;
        };
        auto data = Data::analisar(aparar(dataInclusao));
        const std::string dtRef = data ? data->ddmmyyyy() : std::string{};
        const std::string num = std::to_string(numeroDocumento);

        const Currency pis = soma(valoresPis);
        acum().ajustesPis.push_back({"0", pis, "06", num, "", dtRef});
        acum().totalAjustesPis += pis;

        const Currency cofins = soma(valoresCofins);
        acum().ajustesCofins.push_back({"0", cofins, "06", num, "", dtRef});
        acum().totalAjustesCofins += cofins;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.Sub_Grava_Ajustes");
    }
}

void Sub_Grava_Ajustes(const ClassNota& nota) {
    std::vector<Currency> pis, cofins;
    pis.reserve(static_cast<size_t>(nota.itens.Count()));
    cofins.reserve(static_cast<size_t>(nota.itens.Count()));
    for (const ClassItem& item : nota.itens) {
        pis.push_back(item.Valor_PIS);
        cofins.push_back(item.Valor_Cofins);
    }
    Sub_Grava_Ajustes(nota.Numero, nota.Data_Inclusao, pis, cofins);
}

}  // namespace zelta
