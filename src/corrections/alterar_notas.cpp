#include "corrections/alterar_notas.h"

#include <functional>
#include <optional>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "corrections/alterar_notas_interno.h"
#include "efd/blocks/bloco_c.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

namespace alterar_notas_interno {

void logar(const ErroBanco& e, const char* rotina) {
    Sub_MsgErr_GravaLog(e.numero, e.what(), std::string(ROTINA) + rotina);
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

}  // namespace alterar_notas_interno

using namespace alterar_notas_interno;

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

void AlteracaoNotas::Limpar() {
    nota_ = {};
    cab_ = {};
    itens_.clear();
    totais_ = {};
    carregada_ = alterada_ = transporte_ = false;
}

}  // namespace zelta
