#include "corrections/alterar_notas.h"

#include <functional>
#include <optional>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "efd/blocks/bloco_c.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

namespace {
constexpr const char* ROTINA = "frm_Ope_Alterar_Notas.";

void logar(const ErroBanco& e, const char* rotina) {
    Sub_MsgErr_GravaLog(e.numero, e.what(), std::string(ROTINA) + rotina);
}

bool soDigitos(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A cell's number; an empty cell counts as 0.
std::optional<Currency> numero(const std::string& texto) {
    const std::string t = Trim(texto);
    if (t.empty()) return Currency{};
    auto v = Currency::analisar(t);
    // A billion or more in one cell is a typing slip; refusing it keeps base x rate and the
    // note's sums within the fixed-point range.
    if (v && v->abs() >= Currency::deInteiro(1'000'000'000)) return std::nullopt;
    return v;
}
Currency valorCelula(const std::string& texto) { return numero(texto).value_or(Currency{}); }

std::string moeda(Currency v) { return Fmt_Milhar(v, 2); }
std::string dinheiroTexto(const Valor& v) { return Fmt_Decimal(v.dinheiro(), 2); }
std::string taxaTexto(const Valor& v) { return Fmt_Geral(v.dinheiro()); }
std::string inteiroTexto(const Valor& v) { return v.nulo() ? "" : std::to_string(v.inteiro()); }

const char* const TITULOS[ColunaItem::Total] = {
    "Item", "Código", "Descrição", "Qtd.", "Valor Unit.", "Valor Total", "CFOP", "CST ICMS", "Alíquota ICMS",
    "Base ICMS", "Valor ICMS", "Alíquota ICMS ST", "Base ICMS ST", "Valor ICMS ST", "CST IPI", "Alíquota IPI",
    "Base IPI", "Valor IPI", "CST PIS", "Alíquota PIS", "Base PIS", "Valor PIS", "CST COFINS", "Alíquota COFINS",
    "Base COFINS", "Valor COFINS", "", "", "", "", "", "", "Base ST Ret", "Aliq. ST Ret", "Valor ST Ret"};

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

const char* TituloColunaItem(int coluna) {
    return coluna >= 0 && coluna < ColunaItem::Total ? TITULOS[coluna] : "";
}
bool ColunaItemOculta(int coluna) { return coluna >= ColunaItem::Link && coluna <= ColunaItem::RateioRetencao; }
bool ColunaItemBloqueada(int coluna) { return coluna >= 0 && coluna < ColunaItem::Cfop; }

bool CfopTransporte(const std::string& cfop) {
    const std::string d = Fun_Somente_Numeros(cfop);
    if (d.size() < 3) return false;
    const std::string fim = d.substr(d.size() - 3);
    return (fim >= "351" && fim <= "356") || fim == "360";
}

std::pair<std::string, std::string> MunicipiosTransporte(const std::string& justificativa) {
    if (justificativa.size() != 15 || justificativa[7] != '-') return {};
    return {justificativa.substr(0, 7), justificativa.substr(8)};
}

std::string CfopEntrada(const std::string& cfop, const std::string& cstIcms) {
    std::string d = Fun_Converte_CFOP(Fun_Somente_Numeros(cfop), false, cstIcms);
    if (!d.empty() && d[0] >= '5' && d[0] <= '7') d[0] = static_cast<char>(d[0] - 4);
    return FormatarCFOP(d);
}

bool Fun_Tolerancia(Currency calculado, Currency informado, int itens) {
    if (calculado.zero()) return true;
    const __int128 diferenca = static_cast<__int128>(calculado.bruto()) - informado.bruto();
    const __int128 centavos = (diferenca < 0 ? -diferenca : diferenca) * 100;
    return centavos > static_cast<__int128>(itens) * Currency::ESCALA;
}

bool Fun_Verifica_Aliquota_Pis_Cofins(Camada_BaseDados& sped, int cst, Currency aliquota,
                                      const std::string& tributo) {
    if (cst == 4 || cst == 6 || cst == 7 || cst == 49 || (cst >= 70 && cst <= 75) || cst == 98)
        return aliquota.zero();
    if (cst == 99) return true;
    const bool presumido = cst >= 60 && cst <= 67;
    const std::string coluna = tributo == "COFINS" ? "COFINS" : "PIS";
    try {
        // The tables are small: read them whole and compare in fixed point, so a rate stored as
        // a binary real still matches the typed one.
        auto cmd = sped.Preparar(std::string("SELECT ") + coluna + " FROM " +
                                     (presumido ? "TABELA_ALIQUOTAS_CREDITO_PRESUMIDO" : "TABELA_ALIQUOTAS_VALIDAS_COMPRAS"),
                                 true);
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i)
            if (!rs->linha(i)[0].nulo() && rs->linha(i)[0].dinheiro() == aliquota) return true;
        return false;
    } catch (const ErroBanco& e) {
        logar(e, "Fun_Verifica_Aliquota_Pis_Cofins");
        return false;
    }
}

std::vector<std::pair<std::string, std::string>> ListarCST(Camada_BaseDados& db, const std::string& referencia) {
    std::vector<std::pair<std::string, std::string>> lista;
    try {
        auto cmd = db.Preparar("SELECT CODIGO, DESCRICAO FROM TABELA_STATUS WHERE REFERENCIA = ? ORDER BY CODIGO", true);
        cmd->bind(1, referencia);
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i)
            lista.emplace_back(rs->linha(i)[0].texto(), rs->linha(i)[1].texto());
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Selecionar_CST.Carregar");
        lista.clear();
    }
    return lista;
}

AlteracaoNotas::AlteracaoNotas(Camada_BaseDados& db, Camada_BaseDados& sped, const TabelaCFOP* tabela)
    : db_(db), sped_(sped), tabela_(tabela ? tabela : &TabelaCFOP::instancia()) {}

bool AlteracaoNotas::Fun_Buscar_Dados(long long numero, std::vector<NotaAlteracao>& notas) {
    notas.clear();
    try {
        auto cmd = db_.Preparar(
            "SELECT N.LINK, N.NUMERO, N.TIPO, N.DIA, N.TIPO_IMPRESSAO, N.CHAVENFE, N.DATA_NF_COMPRA, N.SERIE, "
            "N.CFOP, N.FRETEDESTINATARIO, N.JUSTIFICATIVA, N.VALOR, N.BASE_ICM, N.VALOR_ICM, N.BASE_ICM_ST, "
            "N.VALOR_ICM_ST, N.VALOR_IPI, N.BASE_PIS, N.VALOR_PIS, N.BASE_COFINS, N.VALOR_COFINS, "
            "N.FORNECEDOR, N.TIPO_NOTA, T.REMETENTE, T.ENTRADA, T.NOTA_TERCEIROS, "
            "F.NOME, F.CNPJ, F.UF, F.REGIME_TRIBUTARIO, "
            "C.NOME, C.CIC, C.CNPJ, C.UF, C.REGIME_TRIBUTARIO, "
            "U.DESCRICAO, U.CNPJ, U.UF, U.REGIME_TRIBUTARIO "
            "FROM TABELA_NOTA1 N "
            "LEFT JOIN TABELA_FOR F ON F.CODIGO = N.FORNECEDOR "
            "LEFT JOIN TABELA_CLI C ON C.CODIGO = N.CLIENTE "
            "LEFT JOIN TABELA_NOTAS T ON T.CODIGO = N.TIPO_NOTA "
            "LEFT JOIN TABELA_UNIDADE_NEGOCIO U ON U.CODIGO = N.UNIDADE_NEGOCIO "
            "WHERE (N.TIPO IN (5,6,36,37) OR N.TIPO_IMPRESSAO IN (1,4) OR T.NOTA_TERCEIROS <> 0) "
            "AND N.NUMERO = ? AND N.SITUACAO = 0 AND N.FLAG <> 0 ORDER BY N.DIA, N.LINK",
            true);
        cmd->bind(1, numero);
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            NotaAlteracao n;
            n.link = l[0].inteiro();
            n.numero = l[1].inteiro();
            n.tipo = static_cast<int>(l[2].inteiro());
            n.dia = l[3].data();
            n.tipoImpressao = static_cast<int>(l[4].inteiro());
            n.chave = Trim(l[5].texto());
            n.dataCompra = l[6].nulo() ? "" : l[6].data().formatar("dd/mm/yyyy");
            n.serie = Trim(l[7].texto());
            n.cfop = Trim(l[8].texto());
            n.frete = Trim(l[9].texto());
            n.justificativa = l[10].texto();
            auto& t = n.totais;
            t.valor = l[11].dinheiro();
            t.baseIcm = l[12].dinheiro();
            t.valorIcm = l[13].dinheiro();
            t.baseIcmSt = l[14].dinheiro();
            t.valorIcmSt = l[15].dinheiro();
            t.valorIpi = l[16].dinheiro();
            t.basePis = l[17].dinheiro();
            t.valorPis = l[18].dinheiro();
            t.baseCofins = l[19].dinheiro();
            t.valorCofins = l[20].dinheiro();

            // Who the counterpart is: the supplier when set, else by the operation's sender kind.
            const bool temFornecedor = !l[21].nulo() && l[21].inteiro() != 0;
            const bool remetenteNulo = l[22].nulo() || l[23].nulo();
            const long long remetente = l[23].inteiro();
            enum { Fornecedor, Cliente, Unidade } quem;
            if (temFornecedor) quem = Fornecedor;
            else if (remetenteNulo || remetente == 0) quem = Cliente;
            else if (remetente == 1) quem = Fornecedor;
            else quem = Unidade;
            const std::string cnpjCliente = l[31].nulo() ? Trim(l[32].texto()) : Trim(l[31].texto());
            long long regime = 0;
            std::string uf;
            switch (quem) {
                case Fornecedor:
                    n.participante = l[26].texto(); n.cnpj = Trim(l[27].texto()); uf = l[28].texto();
                    regime = l[29].inteiro();
                    break;
                case Cliente:
                    n.participante = l[30].texto(); n.cnpj = cnpjCliente; uf = l[33].texto();
                    regime = l[34].inteiro();
                    break;
                case Unidade:
                    n.participante = l[35].texto(); n.cnpj = Trim(l[36].texto()); uf = l[37].texto();
                    regime = l[38].inteiro();
                    break;
            }
            // Only the Simples Nacional regime (1) fills the ICMS column with a CSOSN; the normal
            // regime (3) keeps the CST.
            n.csosn = regime == 1;
            n.mesmaUF = Trim(uf) == "RS";
            if (n.tipo == 20) n.cnpjEmitente = Trim(l[36].texto());
            else if (temFornecedor) n.cnpjEmitente = Trim(l[27].texto());
            else n.cnpjEmitente = l[32].nulo() ? Trim(l[31].texto()) : Trim(l[32].texto());
            if (n.cnpjEmitente.empty()) n.cnpjEmitente = "SEM CNPJ/CPF";
            const bool compra = n.tipo == 5 || n.tipo == 6 || n.tipo == 36 || n.tipo == 37;
            n.entrada = compra || l[24].inteiro() != 0;
            n.emissao = (compra || l[25].inteiro() != 0) ? "Terceiro" : "Própria";
            n.importacao = ComecaCom(Fun_Somente_Numeros(n.cfop), "3");
            notas.push_back(std::move(n));
        }
        return true;
    } catch (const ErroBanco& e) {
        logar(e, "Fun_Buscar_Dados");
        return false;
    }
}

bool AlteracaoNotas::Buscar(const std::string& numeroDigitado) {
    if (carregada_ && alterada_ &&
        ui().pergunta("A nota atual foi alterada. Deseja gravá-la?", Botoes::SimNao, Resposta::Sim) == Resposta::Sim)
        Gravar();
    const std::string digitos = Fun_Somente_Numeros(numeroDigitado);
    std::vector<NotaAlteracao> notas;
    // More digits than any stored number can hold cannot name a note.
    if (digitos.empty() || digitos.size() > 18 || !Fun_Buscar_Dados(std::stoll(digitos), notas) || notas.empty()) {
        ui().mensagem("Nota não encontrada!", Icone::Erro);
        return false;
    }
    if (notas.size() == 1) {
        carregar(notas[0]);
        return carregada_;
    }
    for (const auto& n : notas) {
        const std::string texto = "Deseja carregar a seguinte Nota?\nNúmero: " + std::to_string(n.numero) +
                                  "\nDest./Remet.: " + n.participante + "\nData: " + n.dia.formatar("dd/mm/yyyy") +
                                  "\nValor: " + moeda(n.totais.valor);
        if (ui().pergunta(texto, Botoes::SimNao, Resposta::Sim) == Resposta::Sim) {
            carregar(n);
            return carregada_;
        }
    }
    return false;
}

void AlteracaoNotas::carregar(const NotaAlteracao& n) {
    Limpar();
    nota_ = n;
    cab_.chave = n.chave;
    cab_.serie = n.serie;
    cab_.dataEmissao = n.dataCompra;
    cab_.frete = n.frete;
    cab_.cfop = n.entrada ? CfopEntrada(n.cfop, "000") : FormatarCFOP(n.cfop);
    transporte_ = CfopTransporte(cab_.cfop);
    if (transporte_) std::tie(cab_.origem, cab_.destino) = MunicipiosTransporte(n.justificativa);
    if (!Fun_Preencher_Grid()) {
        Limpar();
        return;
    }
    carregada_ = true;
    Fun_Calcular();
}

bool AlteracaoNotas::Fun_Preencher_Grid() {
    itens_.clear();
    try {
        auto cmd = db_.Preparar(
            "SELECT I.ITEM, I.CODIGO, P.DESCRICAO, I.QUANTIDADE, I.VALOR, I.CFOP, I.SITUACAO_TRIBUTARIA_ICM, "
            "I.ALIQUOTA_ICM, I.BASE_ICM, I.VALOR_ICM, I.ALIQUOTA_ICM_ST, I.BASE_ICM_ST, I.VALOR_ICM_ST, "
            "I.SITUACAO_TRIBUTARIA_IPI, I.ALIQUOTA_IPI, I.BASE_IPI, I.VALOR_IPI, "
            "I.SITUACAO_TRIBUTARIA_PIS, I.ALIQUOTA_PIS, I.BASE_PIS, I.VALOR_PIS, "
            "I.SITUACAO_TRIBUTARIA_COFINS, I.ALIQUOTA_COFINS, I.BASE_COFINS, I.VALOR_COFINS, I.LINK, "
            "I.RATEIO_FRETE, I.RATEIO_SEGURO, I.RATEIO_DESPACESS, I.RATEIO_RETENCAO, "
            "I.BASE_ST_RET, I.ALIQUOTA_ST_RET, I.VALOR_ST_RET "
            "FROM TABELA_NOTA2 I LEFT JOIN TABELA_PRO P ON P.CODIGO = I.CODIGO "
            "WHERE I.TIPO <> 35 AND I.LINK = ? AND I.SITUACAO = 0 ORDER BY I.ITEM",
            true);
        cmd->bind(1, nota_.link);
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            LinhaItemNota c;
            using namespace ColunaItem;
            c[Item] = inteiroTexto(l[0]);
            c[Codigo] = l[1].texto();
            c[Descricao] = l[2].texto();
            const double qtd = l[3].real();
            c[Quantidade] = Fmt_Geral(qtd);
            c[ValorUnitario] = qtd != 0 ? Fmt_Decimal(l[4].dinheiro().paraDouble() / qtd, 2) : "0,00";
            c[ValorTotal] = dinheiroTexto(l[4]);
            c[CstIcms] = inteiroTexto(l[6]);
            c[Cfop] = nota_.entrada ? CfopEntrada(l[5].texto(), Fmt_Zeros(l[6].inteiro(), 3)) : FormatarCFOP(l[5].texto());
            c[AliqIcms] = taxaTexto(l[7]);
            c[BaseIcms] = dinheiroTexto(l[8]);
            c[ValorIcms] = dinheiroTexto(l[9]);
            c[AliqIcmsSt] = taxaTexto(l[10]);
            c[BaseIcmsSt] = dinheiroTexto(l[11]);
            c[ValorIcmsSt] = dinheiroTexto(l[12]);
            c[CstIpi] = inteiroTexto(l[13]);
            c[AliqIpi] = taxaTexto(l[14]);
            c[BaseIpi] = dinheiroTexto(l[15]);
            c[ValorIpi] = dinheiroTexto(l[16]);
            c[CstPis] = inteiroTexto(l[17]);
            c[AliqPis] = taxaTexto(l[18]);
            c[BasePis] = dinheiroTexto(l[19]);
            c[ValorPis] = dinheiroTexto(l[20]);
            c[CstCofins] = inteiroTexto(l[21]);
            c[AliqCofins] = taxaTexto(l[22]);
            c[BaseCofins] = dinheiroTexto(l[23]);
            c[ValorCofins] = dinheiroTexto(l[24]);
            c[Link] = inteiroTexto(l[25]);
            c[Alterado] = "0";
            c[RateioFrete] = dinheiroTexto(l[26]);
            c[RateioSeguro] = dinheiroTexto(l[27]);
            c[RateioDespAcess] = dinheiroTexto(l[28]);
            c[RateioRetencao] = dinheiroTexto(l[29]);
            c[BaseStRet] = dinheiroTexto(l[30]);
            c[AliqStRet] = taxaTexto(l[31]);
            c[ValorStRet] = dinheiroTexto(l[32]);
            itens_.push_back(std::move(c));
        }
        return true;
    } catch (const ErroBanco& e) {
        logar(e, "Fun_Preencher_Grid");
        itens_.clear();
        return false;
    }
}

std::string AlteracaoNotas::referenciaCST(int coluna) const {
    const std::string sufixo = nota_.entrada ? "-ENTRADA" : "";
    switch (coluna) {
        case ColunaItem::CstIcms: return nota_.csosn ? "CSOSN" : "SITUAÇÃO TRIBUTÁRIA";
        case ColunaItem::CstIpi: return "IPI" + sufixo;
        case ColunaItem::CstPis: return "PIS" + sufixo;
        case ColunaItem::CstCofins: return "COFINS" + sufixo;
        default: return {};
    }
}

std::vector<std::string> AlteracaoNotas::resumo() const {
    if (!carregada_) return {};
    const std::string doc = Fun_Somente_Numeros(nota_.cnpj);
    return {"Nota: " + std::to_string(nota_.numero),
            "Emissão: " + nota_.emissao,
            "DEST\\REMET: " + Maiusculas(nota_.participante),
            std::string("Tipo da Nota: ") + (nota_.entrada ? "Entrada" : "Saída"),
            (doc.size() == 11 ? "CPF: " : "CNPJ: ") + nota_.cnpj,
            "Data: " + nota_.dia.formatar("dd/mm/yyyy")};
}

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
    if (!soDigitos(d)) return "CFOP inválido!";
    if (d.size() != 4 && d.size() != 5) return "Tamanho do CFOP inválido!";
    if (nota_.entrada && (d[0] < '1' || d[0] > '3')) return "CFOP inválido para operações de entrada!";
    if (!nota_.entrada && (d[0] < '5' || d[0] > '7')) return "CFOP inválido para operações de saída!";
    if (!Fun_Verifica_CFOP(d)) return "CFOP inválido!";
    return {};
}

bool AlteracaoNotas::Fun_Valida_CST(const std::string& cst, const std::string& referencia) {
    const std::string c = Trim(cst);
    if (!soDigitos(c) || c.size() > 9) return false;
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
            if (!soDigitos(chave) ||
                ConfereChaveNFe(chave, data, nota_.cnpjEmitente, nota_.numero) != ResultadoChaveNFe::Valida) {
                ui().mensagem("A chave de acesso informada não é valida.", Icone::Erro);
                return false;
            }
        }
    }
    // 2. freight indicator
    const std::string frete = Trim(cab_.frete);
    if (!frete.empty() && !soDigitos(frete)) {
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

bool AlteracaoNotas::Gravar() {
    if (!carregada_) return false;
    if (!Fun_Critica_Todos()) return false;
    Fun_Calcular();
    if (ui().pergunta("Você deseja gravar as alterações da nota?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    return Fun_Gravar_Alteracoes();
}

bool AlteracaoNotas::Fun_Gravar_Alteracoes() {
    if (!carregada_) return false;
    Fun_Calcular();
    bool gravarTotal = false;
    if (Fmt_Decimal(totais_.valor, 2) != Fmt_Decimal(nota_.totais.valor, 2)) {
        const std::string texto = "Existe diferença entre o novo total e o total original.\nTotal Original = R$ " +
                                  moeda(nota_.totais.valor) + "\nNovo Total = R$ " + moeda(totais_.valor) +
                                  "\nDiferença = R$ " + moeda(nota_.totais.valor - totais_.valor) +
                                  "\nDeseja gravar o NOVO TOTAL?";
        gravarTotal = ui().pergunta(texto, Botoes::SimNao, Resposta::Nao) == Resposta::Sim;
    }
    auto dinheiro2 = [](Currency v) { return v.arredondar(2); };
    auto taxa = [](const std::string& s, int casas) { return valorCelula(s).arredondar(casas); };
    try {
        if (!db_.IniciarTransacao()) throw ErroBanco(0, "A transação não pôde ser iniciada");
        // header: the columns that are always written, then the conditional ones
        using Ligar = std::function<void(Comando&, int)>;
        std::vector<std::pair<std::string, Ligar>> campos;
        auto val = [](Valor v) -> Ligar { return [v](Comando& c, int i) { c.bind(i, v); }; };
        auto din = [](Currency v) -> Ligar { return [v](Comando& c, int i) { c.bind(i, v); }; };
        const std::string chave = Trim(cab_.chave);
        if (chave != nota_.chave) campos.emplace_back("CHAVENFE", val(chave.empty() ? Valor() : Valor(chave)));
        campos.emplace_back("SERIE", val(Valor(Trim(cab_.serie))));
        const std::string frete = Trim(cab_.frete);
        if (soDigitos(frete) && frete.size() < 10) campos.emplace_back("FRETEDESTINATARIO", val(Valor(std::stoll(frete))));
        if (transporte_) campos.emplace_back("JUSTIFICATIVA", val(Valor(Trim(cab_.origem) + "-" + Trim(cab_.destino))));
        if (auto d = Data::analisar(cab_.dataEmissao); d && Trim(cab_.dataEmissao).size() == 10)
            campos.emplace_back("DATA_NF_COMPRA", [dt = *d](Comando& c, int i) { c.bind(i, dt); });
        campos.emplace_back("CFOP", val(Valor(Trim(cab_.cfop))));
        if (gravarTotal) campos.emplace_back("VALOR", din(dinheiro2(totais_.valor)));
        const std::pair<const char*, Currency> totais[] = {
            {"BASE_ICM", totais_.baseIcm},       {"VALOR_ICM", totais_.valorIcm},
            {"VALOR_ICM_ST", totais_.valorIcmSt}, {"BASE_ICM_ST", totais_.baseIcmSt},
            {"VALOR_IPI", totais_.valorIpi},     {"BASE_PIS", totais_.basePis},
            {"VALOR_PIS", totais_.valorPis},     {"BASE_COFINS", totais_.baseCofins},
            {"VALOR_COFINS", totais_.valorCofins}};
        for (const auto& [nome, v] : totais) campos.emplace_back(nome, din(dinheiro2(v)));
        std::string sql = "UPDATE TABELA_NOTA1 SET ";
        for (size_t i = 0; i < campos.size(); ++i) sql += (i ? ", " : "") + campos[i].first + " = ?";
        sql += " WHERE LINK = ?";
        auto cab = db_.Preparar(sql, true);
        int p = 1;
        for (const auto& campo : campos) campo.second(*cab, p++);
        cab->bind(p, nota_.link);
        cab->executar();
        if (db_.RegistrosAfetados == 0) throw ErroBanco(0, "A nota não foi encontrada para gravação");

        using namespace ColunaItem;
        auto item = db_.Preparar(
            "UPDATE TABELA_NOTA2 SET CFOP = ?, SITUACAO_TRIBUTARIA_ICM = ?, BASE_ICM = ?, "
            "ALIQUOTA_ICM = COALESCE(?, ALIQUOTA_ICM), VALOR_ICM = ?, ALIQUOTA_ICM_ST = ?, BASE_ICM_ST = ?, "
            "VALOR_ICM_ST = ?, SITUACAO_TRIBUTARIA_IPI = ?, BASE_IPI = ?, ALIQUOTA_IPI = ?, VALOR_IPI = ?, "
            "SITUACAO_TRIBUTARIA_PIS = ?, BASE_PIS = ?, ALIQUOTA_PIS = ?, VALOR_PIS = ?, "
            "SITUACAO_TRIBUTARIA_COFINS = ?, BASE_COFINS = ?, ALIQUOTA_COFINS = ?, VALOR_COFINS = ?, "
            "BASE_ST_RET = ?, ALIQUOTA_ST_RET = ?, VALOR_ST_RET = ? WHERE ITEM = ? AND LINK = ?",
            true);
        auto cst = [](const std::string& s) {
            const std::string d = Trim(s);
            return soDigitos(d) && d.size() < 10 ? Valor(std::stoll(d)) : Valor(0LL);
        };
        for (const auto& c : itens_) {
            auto t = [&](int col) { return c[static_cast<size_t>(col)]; };
            int k = 1;
            item->bind(k++, FormatarCFOP(t(Cfop)));
            item->bind(k++, cst(t(CstIcms)));
            item->bind(k++, taxa(t(BaseIcms), 2));
            if (Trim(t(AliqIcms)).empty()) item->bindNulo(k++);
            else item->bind(k++, taxa(t(AliqIcms), 2));
            item->bind(k++, taxa(t(ValorIcms), 2));
            item->bind(k++, taxa(t(AliqIcmsSt), 2));
            item->bind(k++, taxa(t(BaseIcmsSt), 2));
            item->bind(k++, taxa(t(ValorIcmsSt), 2));
            item->bind(k++, cst(t(CstIpi)));
            item->bind(k++, taxa(t(BaseIpi), 2));
            item->bind(k++, taxa(t(AliqIpi), 2));
            item->bind(k++, taxa(t(ValorIpi), 2));
            item->bind(k++, cst(t(CstPis)));
            item->bind(k++, taxa(t(BasePis), 2));
            item->bind(k++, taxa(t(AliqPis), 3));
            item->bind(k++, taxa(t(ValorPis), 2));
            item->bind(k++, cst(t(CstCofins)));
            item->bind(k++, taxa(t(BaseCofins), 2));
            item->bind(k++, taxa(t(AliqCofins), 3));
            item->bind(k++, taxa(t(ValorCofins), 2));
            item->bind(k++, taxa(t(BaseStRet), 2));
            item->bind(k++, taxa(t(AliqStRet), 3));
            item->bind(k++, taxa(t(ValorStRet), 2));
            const auto n = numero(t(Item));
            item->bind(k++, static_cast<long long>(n ? n->bruto() / Currency::ESCALA : 0));
            item->bind(k++, nota_.link);
            item->executar();
            if (db_.RegistrosAfetados == 0) throw ErroBanco(0, "Item " + t(Item) + " não encontrado para gravação");
        }
        if (!db_.ConfirmarTransacao()) throw ErroBanco(0, "A transação não pôde ser confirmada");
    } catch (const ErroBanco& e) {
        if (db_.EmTransacao) db_.DesfazerTransacao();
        logar(e, "Fun_Gravar_Alteracoes");
        ui().mensagem("Não foi possível gravar as alterações!", Icone::Erro);
        return false;
    }
    ui().mensagem("Nota atualizada com sucesso!", Icone::Informacao);
    Limpar();
    return true;
}

void AlteracaoNotas::Limpar() {
    nota_ = {};
    cab_ = {};
    itens_.clear();
    totais_ = {};
    carregada_ = alterada_ = transporte_ = false;
}

}  // namespace zelta
