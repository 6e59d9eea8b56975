// The note editor's checks: each cell as it is left, the header's CFOP, the whole note
// before it is saved, and the totals worked out again.
#include "corrections/alterar_notas.h"

#include "base/formato.h"
#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "corrections/alterar_notas_interno.h"
#include "efd/blocks/bloco_c.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

using namespace alterar_notas_interno;

namespace {

// Rates, bases and the two ST values: numeric and not negative.
struct RegraNumero { int coluna; const char* mensagem; };
const RegraNumero NUMEROS[] = {
    {ColunaItem::AliqIcms, "Alíquota de ICMS inválida!"},
    {ColunaItem::BaseIcms, "Base de ICMS inválida!"},
    {ColunaItem::AliqIcmsSt, "Alíquota de ICMS ST inválida!"},
    {ColunaItem::BaseIcmsSt, "Base de ICMS ST inválida!"},
    {ColunaItem::ValorIcmsSt, "Valor de ICMS ST inválido!"},
    {ColunaItem::AliqIpi, "Alíquota de IPI inválida!"},
    {ColunaItem::BaseIpi, "Base de IPI inválida!"},
    {ColunaItem::BasePis, "Base de PIS inválida!"},
    {ColunaItem::BaseCofins, "Base de COFINS inválida!"},
    {ColunaItem::BaseStRet, "Base de ICMS ST Retido inválida!"},
    {ColunaItem::AliqStRet, "Alíquota de ICMS ST Retido inválida!"},
    {ColunaItem::ValorStRet, "Valor de ICMS ST Retido  inválido!"},
};

// Tax values checked against base x rate.
struct RegraValor { int coluna; const char* tributo; const char* invalido; };
const RegraValor VALORES[] = {
    {ColunaItem::ValorIcms, "ICMS", "Valor de ICMS inválido!"},
    {ColunaItem::ValorIpi, "IPI", "Valor de  IPI inválida!"},
    {ColunaItem::ValorPis, "PIS", "Valor de PIS inválido!"},
    {ColunaItem::ValorCofins, "COFINS", "Valor de COFINS inválido!"},
};

// The order the full check walks the columns of an item.
const int ORDEM_CRITICA[] = {
    ColunaItem::Cfop,       ColunaItem::CstIcms,   ColunaItem::CstIpi,     ColunaItem::CstPis,
    ColunaItem::CstCofins,  ColunaItem::AliqIcms,  ColunaItem::BaseIcms,   ColunaItem::AliqIcmsSt,
    ColunaItem::BaseIcmsSt, ColunaItem::ValorIcmsSt, ColunaItem::AliqIpi,  ColunaItem::BaseIpi,
    ColunaItem::BasePis,    ColunaItem::BaseCofins, ColunaItem::BaseStRet, ColunaItem::AliqStRet,
    ColunaItem::ValorStRet, ColunaItem::AliqPis,   ColunaItem::AliqCofins, ColunaItem::ValorIcms,
    ColunaItem::ValorIpi,   ColunaItem::ValorPis,  ColunaItem::ValorCofins};

const char* perguntaCopia(int coluna) {
    switch (coluna) {
        case ColunaItem::Cfop: return "Você deseja preencher o restante dos itens com o mesmo CFOP?";
        case ColunaItem::CstIcms: return "Você deseja preencher o restante dos itens com a mesma CST de ICMS?";
        case ColunaItem::AliqIcms: return "Você deseja preencher o restante dos itens com a mesma alíquota de ICMS?";
        case ColunaItem::CstIpi: return "Você deseja preencher o restante dos itens com a mesma CST de IPI?";
        case ColunaItem::AliqIpi: return "Você deseja preencher o restante dos itens com a mesma alíquota de IPI?";
        case ColunaItem::CstPis: return "Você deseja preencher o restante dos itens com a mesma CST de PIS?";
        case ColunaItem::AliqPis: return "Você deseja preencher o restante dos itens com a mesma alíquota de PIS?";
        case ColunaItem::CstCofins: return "Você deseja preencher o restante dos itens com a mesma CST de COFINS?";
        case ColunaItem::AliqCofins:
            return "Você deseja preencher o restante dos itens com a mesma alíquota de COFINS?";
        default: return nullptr;
    }
}

}  // namespace

bool AlteracaoNotas::Fun_Verifica_CFOP(const std::string& cfop) const {
    if (!tabela_->existe()) return true;
    return tabela_->contem(Fun_Somente_Numeros(cfop), "I");
}

bool AlteracaoNotas::Fun_Valida_CFOP_Notas(std::string& cfop) {
    try {
        if (!tabela_->existe()) return true;
        const std::string d = Fun_Somente_Numeros(cfop);
        const std::string direcao = nota_.entrada ? (nota_.importacao ? "3" : "12") : "56";
        if (!d.empty() && direcao.find(d[0]) != std::string::npos && tabela_->contem(d, "I")) return true;
        if (!Trim(cfop).empty()) ui().mensagem("O campo CFOP não é valido.", Icone::Informacao);
        const std::string filtro =
            nota_.entrada ? (nota_.importacao ? "3" : nota_.mesmaUF ? "1" : "2") : (nota_.mesmaUF ? "5" : "6");
        std::string escolhido;   // empty: the picker is offered without a second message
        if (!Func_Valida_CFOP(escolhido, "I", true, filtro, *tabela_) || escolhido.empty()) return false;
        cfop = escolhido;
        return true;
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(e.what(), "Rotinas_All.Fun_Valida_CFOP_Notas");
        return false;
    }
}

std::string AlteracaoNotas::verificarCfop(const std::string& texto) const {
    const std::string d = Substituir(Trim(texto), ".", "");
    if (!SoDigitos(d)) return "CFOP inválido!";
    if (d.size() != 4 && d.size() != 5) return "Tamanho do CFOP inválido!";
    if (nota_.entrada && (d[0] < '1' || d[0] > '3')) return "CFOP inválido para operações de entrada!";
    if (!nota_.entrada && (d[0] < '5' || d[0] > '7')) return "CFOP inválido para operações de saída!";
    if (!Fun_Verifica_CFOP(d)) return "CFOP inválido!";
    return {};
}

bool AlteracaoNotas::Fun_Valida_CST(const std::string& cst, const std::string& referencia) {
    const std::string c = Trim(cst);
    if (!SoDigitos(c) || c.size() > 9) return false;
    try {
        auto cmd = db_.Preparar("SELECT CONTADOR FROM TABELA_STATUS WHERE CODIGO = ? AND REFERENCIA = ?", true);
        cmd->bind(1, std::stoll(c)).bind(2, referencia);
        auto rs = cmd->consultar();
        return rs && rs->RecordCount() > 0;
    } catch (const ErroBanco& e) {
        logar(e, "Fun_Valida_CST");
        return false;
    }
}

std::string AlteracaoNotas::verificarCelula(int linha, int coluna, bool todos) {
    auto& c = itens_.at(static_cast<size_t>(linha));
    std::string& texto = c[static_cast<size_t>(coluna)];
    if (Trim(texto).empty()) texto = "0";
    using namespace ColunaItem;
    if (coluna == Cfop) return verificarCfop(texto);
    if (coluna == CstIcms || coluna == CstIpi || coluna == CstPis || coluna == CstCofins) {
        if (Fun_Valida_CST(texto, referenciaCST(coluna))) return {};
        switch (coluna) {
            case CstIcms: return nota_.csosn ? "CSOSN inválida!" : "CST de ICMS inválida!";
            case CstIpi: return "CST de IPI inválida!";
            case CstPis: return "CST de PIS inválida!";
            default: return "CST de COFINS inválida!";
        }
    }
    for (const auto& r : NUMEROS)
        if (r.coluna == coluna) {
            auto v = numero(texto);
            return (!v || *v < Currency{}) ? r.mensagem : "";
        }
    if (coluna == AliqPis || coluna == AliqCofins) {
        const bool pis = coluna == AliqPis;
        auto v = numero(texto);
        if (!v) return pis ? "Alíquota de PIS inválida!" : "Alíquota de COFINS inválida!";
        const auto cst = numero(c[static_cast<size_t>(pis ? CstPis : CstCofins)]);
        const int codigo = cst ? static_cast<int>(cst->bruto() / Currency::ESCALA) : -1;
        if (!Fun_Verifica_Aliquota_Pis_Cofins(sped_, codigo, *v, pis ? "PIS" : "COFINS"))
            return pis ? "Alíquota de PIS inválida ou incompatível com a CST escolhida!"
                       : "Alíquota de COFINS inválida ou incompatível com a CST escolhida!";
        return {};
    }
    for (const auto& r : VALORES)
        if (r.coluna == coluna) {
            auto v = numero(texto);
            if (!v || *v < Currency{}) return r.invalido;
            const Currency calculado = percentual(valorCelula(c[static_cast<size_t>(coluna - 1)]),
                                                  valorCelula(c[static_cast<size_t>(coluna - 2)]));
            if (Fmt_Decimal(calculado, 2) == Fmt_Decimal(*v, 2)) return {};
            if (calculado <= Currency{}) return std::string("Valor calculado de ") + r.tributo + " é zero!";
            if (Fun_Tolerancia(calculado, *v, static_cast<int>(itens_.size()))) {
                const std::string cab = todos ? "Item: " + c[Item] + "\nColuna: " + TITULOS[coluna] +
                                                    "\nValor informado está incorreto.\n"
                                              : std::string("Valor de ") + r.tributo + " informado está incorreto.\n";
                const std::string texto2 = cab + "Valor calculado = R$ " + moeda(calculado) + "\nValor informado = R$ " +
                                           moeda(*v) + "\nDeseja utilizar o valor informado?";
                if (ui().pergunta(texto2, Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
                    texto = Fmt_Decimal(calculado, 2);
            }
            return {};
        }
    return {};
}

bool AlteracaoNotas::CriticarCelula(int linha, int coluna) {
    if (!carregada_ || linha < 0 || linha >= static_cast<int>(itens_.size()) || coluna < 0 ||
        coluna >= ColunaItem::Total || ColunaItemBloqueada(coluna) || ColunaItemOculta(coluna))
        return false;
    const std::string erro = verificarCelula(linha, coluna, false);
    if (!erro.empty()) {
        ui().mensagem(erro, Icone::Erro);
        return false;
    }
    itens_[static_cast<size_t>(linha)][ColunaItem::Alterado] = "1";
    alterada_ = true;
    Sub_Preencher_Todos_Itens(linha, coluna);
    Fun_Calcular();
    return true;
}

bool AlteracaoNotas::Sub_Preencher_Todos_Itens(int linha, int coluna) {
    const char* pergunta = perguntaCopia(coluna);
    if (!pergunta || itens_.size() < 2 || linha < 0 || linha >= static_cast<int>(itens_.size()) ||
        Trim(itens_[static_cast<size_t>(linha)][ColunaItem::Item]) != "1")
        return false;
    if (ui().pergunta(pergunta, Botoes::SimNao, Resposta::Sim) != Resposta::Sim) return false;
    std::string valor = itens_[static_cast<size_t>(linha)][static_cast<size_t>(coluna)];
    if (coluna == ColunaItem::Cfop) valor = FormatarCFOP(valor);
    for (auto& it : itens_) {
        it[static_cast<size_t>(coluna)] = valor;
        it[ColunaItem::Alterado] = "1";
    }
    alterada_ = true;
    return true;
}

bool AlteracaoNotas::CriticarCfopCabecalho() {
    const std::string erro = verificarCfop(cab_.cfop);
    if (!erro.empty()) {
        ui().mensagem(erro, Icone::Erro);
        return false;
    }
    return true;
}

void AlteracaoNotas::Fun_Calcular() {
    TotaisNota t;
    using namespace ColunaItem;
    auto v = [](const LinhaItemNota& c, int col) { return valorCelula(c[static_cast<size_t>(col)]).arredondar(2); };
    for (const auto& c : itens_) {
        t.baseIcm += v(c, BaseIcms);
        t.valorIcm += v(c, ValorIcms);
        t.baseIcmSt += v(c, BaseIcmsSt);
        t.valorIcmSt += v(c, ValorIcmsSt);
        t.valorIpi += v(c, ValorIpi);
        t.basePis += v(c, BasePis);
        t.valorPis += v(c, ValorPis);
        t.baseCofins += v(c, BaseCofins);
        t.valorCofins += v(c, ValorCofins);
        t.valor += v(c, ValorTotal) + v(c, RateioFrete) + v(c, RateioSeguro) + v(c, RateioDespAcess) +
                   v(c, RateioRetencao);
    }
    t.valor += t.valorIcmSt + t.valorIpi;
    totais_ = t;
}

bool AlteracaoNotas::Fun_Critica_Todos() {
    if (!carregada_) return false;
    // 1. the access key of an own NF-e or of a note issued by the other party
    const std::string emissao = Maiusculas(nota_.emissao);
    const std::string chave = Trim(cab_.chave);
    if (((nota_.tipoImpressao == 4 && emissao == "PRÓPRIA") || emissao == "TERCEIRO") && !chave.empty()) {
        if (chave.size() != 44) {
            ui().mensagem("Tamanho da chave de NFe inválida!", Icone::Erro);
            return false;
        }
        if (nota_.cnpjEmitente != "SEM CNPJ/CPF") {
            Data data = nota_.dia;
            if (emissao != "PRÓPRIA") {
                auto d = Data::analisar(cab_.dataEmissao);
                if (d) data = *d;
            }
            if (!SoDigitos(chave) ||
                ConfereChaveNFe(chave, data, nota_.cnpjEmitente, nota_.numero) != ResultadoChaveNFe::Valida) {
                ui().mensagem("A chave de acesso informada não é valida.", Icone::Erro);
                return false;
            }
        }
    }
    // 2. freight indicator
    const std::string frete = Trim(cab_.frete);
    if (!frete.empty() && !SoDigitos(frete)) {
        ui().mensagem("A informação do Indicador de Frete é inválida!", Icone::Erro);
        return false;
    }
    // 3. without the CFOP table the CFOPs go unchecked, and the operator is told so
    if (!tabela_->existe())
        ui().mensagem("Não foi encontrada a CFOPs.dll. As informações de CFOP não serão validadas.", Icone::Erro);
    // 4. header CFOP
    if (!CriticarCfopCabecalho()) return false;
    // 5. every item, every column
    for (size_t i = 0; i < itens_.size(); ++i)
        for (int coluna : ORDEM_CRITICA) {
            const std::string erro = verificarCelula(static_cast<int>(i), coluna, true);
            if (!erro.empty()) {
                ui().mensagem("Item: " + itens_[i][ColunaItem::Item] + "\nColuna: " + TITULOS[coluna] +
                                  "\nErro: " + erro + "\n",
                              Icone::Erro);
                return false;
            }
        }
    return true;
}

}  // namespace zelta
