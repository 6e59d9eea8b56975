// Fiscal printers (ECF) of block C: C400 per printer, C405 per Redução Z closing and the day's
// coupon items of the printer summed by product and tax treatment (C481, C485).
#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/interacao.h"
#include "base/formato.h"
#include "efd/blocks/bloco_m.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_c_comum.h"
#include "efd/blocks/bloco_c_resumos.h"
#include "db/leitura_paralela.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const R_CUPOM = "Module_Bloco_C.Fun_Notas_Cupom";
const char* const MSG_CAMPOS_EM_BRANCO = "Erro no Lançamento de Reduções Z. Existem campos obrigatórios em branco.";

// The printer of a closing is known by the first 20 characters of its serial number.
constexpr size_t TAMANHO_SERIE = 20;

// A closing without a value the file cannot do without.
struct CampoEmBranco : std::runtime_error {
    explicit CampoEmBranco(const std::string& campo) : std::runtime_error(campo) {}
};

const Valor& obrigatorio(const RowSet& rs, const char* coluna) {
    const Valor& v = rs[coluna];
    if (v.nulo()) throw CampoEmBranco(coluna);
    return v;
}

// Closings of the unit in the period with what the printer register adds: its model when the
// closing has none, and the restart counter. The register is reduced to one row per serial, so
// a serial registered twice does not write its closings twice.
std::unique_ptr<RowSet> reducoesDaUnidade(Camada_BaseDados& db, long long unidade) {
    const std::string z = "TABELA_REDUCAOZ.";
    auto cmd = db.Preparar(
        " SELECT " + z + "IDREDUCAO AS IDREDUCAO, " + z + "GRANDETOTAL AS GRANDETOTAL, " + z +
            "DATAMOVIMENTO AS DATAMOVIMENTO, " + z + "MARCAIMPRESSORA AS MARCAIMPRESSORA, " +
            db.Con_IIf(db.Con_IsNull(z + "MODELOIMPRESSORA"), "ECF.MODELOIMPRESSORA", z + "MODELOIMPRESSORA") +
            " AS MODELOIMPRESSORA, " + z + "NUMSERIE AS NUMSERIE, " + z + "NUMLOJA AS NUMLOJA, " + z +
            "COOINICIAL AS COOINICIAL, " + z + "COOFINAL AS COOFINAL, " + z + "COOREDZ AS COOREDZ, "
            "ECF.COOREINICIO AS COOREINICIO, " + z + "VERSAOIMPRESSORA AS VERSAOIMPRESSORA, " + z +
            "NUMECF AS NUMECF, " + z + "NUMEROREDUCAO AS NUMEROREDUCAO, " + z +
            "TOTALIZADORESTRIBUTADOS AS TOTALIZADORESTRIBUTADOS, " + z + "SUBSTITUICAO AS SUBSTITUICAO, " + z +
            "ISENTOS AS ISENTOS, " + z + "NAOTRIBUTADOS AS NAOTRIBUTADOS, " + z +
            "CANCELAMENTOICMS AS CANCELAMENTOICMS, " + z + "DESCONTOICMS AS DESCONTOICMS, " + z +
            "ACRESCIMOICMS AS ACRESCIMOICMS "
            " FROM TABELA_REDUCAOZ "
            "      LEFT JOIN (SELECT NUMSERIE, MAX(MODELOIMPRESSORA) AS MODELOIMPRESSORA, "
            "                        MAX(COOREINICIO) AS COOREINICIO "
            "                   FROM TABELA_SPED_ECF GROUP BY NUMSERIE) ECF ON ECF.NUMSERIE = TABELA_REDUCAOZ.NUMSERIE "
            " WHERE TABELA_REDUCAOZ.DATAMOVIMENTO BETWEEN ? AND ? "
            "       AND TABELA_REDUCAOZ.UNIDADE_NEGOCIO = ? ",
        true);
    cmd->bind(1, bloco_c::Inicio_Periodo()).bind(2, bloco_c::Fim_Periodo()).bind(3, unidade);
    auto rs = cmd->consultar();
    if (!rs) throw std::runtime_error("A consulta das reduções Z não retornou resultado");
    return rs;
}

// The closings in the order of serial number (without regard to case, so the closings of one
// printer stay together), movement date and printer number, the same on both engines.
std::vector<long> ordemDasReducoes(const RowSet& rs) {
    const int serie = rs.colunas().indiceObrigatorio("NUMSERIE");
    const int data = rs.colunas().indiceObrigatorio("DATAMOVIMENTO");
    const int ecf = rs.colunas().indiceObrigatorio("NUMECF");
    const int id = rs.colunas().indiceObrigatorio("IDREDUCAO");
    std::vector<long> ordem(static_cast<size_t>(rs.RecordCount()));
    for (long i = 0; i < rs.RecordCount(); ++i) ordem[static_cast<size_t>(i)] = i;
    auto chave = [&](long i) {
        const auto& l = rs.linha(i);
        const Valor& s = l[static_cast<size_t>(serie)];
        return std::make_tuple(!s.nulo(), Maiusculas(s.texto()), l[static_cast<size_t>(data)].data(),
                               !l[static_cast<size_t>(ecf)].nulo(), l[static_cast<size_t>(ecf)].inteiro(),
                               l[static_cast<size_t>(id)].inteiro());
    };
    std::stable_sort(ordem.begin(), ordem.end(), [&](long a, long b) { return chave(a) < chave(b); });
    return ordem;
}

// VL_BRT of a closing: the taxed totalizers plus substitution, exempt, untaxed, cancellations,
// discounts and additions, each rounded to 2 decimals. A null among them stops the block.
Currency valorBruto(const RowSet& z) {
    const std::string totalizadores = obrigatorio(z, "TOTALIZADORESTRIBUTADOS").texto();
    std::optional<Currency> tributado = Fun_Soma_Totalizadores(totalizadores);
    if (!tributado) throw ErroBanco(13, "Tipo incompatível: TOTALIZADORESTRIBUTADOS = " + totalizadores);
    Currency total = *tributado;
    for (const char* coluna : {"SUBSTITUICAO", "ISENTOS", "NAOTRIBUTADOS", "CANCELAMENTOICMS", "DESCONTOICMS",
                               "ACRESCIMOICMS"})
        total += obrigatorio(z, coluna).dinheiro().arredondar(2);
    return total.arredondar(2);
}

// A stored counter, 0 when it is null; `n` cuts it to its first characters.
std::string contador(const Valor& v, size_t n = std::string::npos) {
    return v.nulo() ? "0" : EsquerdaUtf8(Trim(v.texto()), n);
}

// The coupon items of one printer day summed by product and tax treatment. Four parameters:
// unit, printer, first and last moment of the day. A null freight or expense share counts as
// 0: it must not take the item's value out of the sum.
std::string sqlItensDoDia(const Camada_BaseDados& db) {
    const std::string n2 = "TABELA_NOTA2.";
    return " SELECT TABELA_NOTA2.CODIGO AS CODIGO, " + n2 + "SITUACAO_TRIBUTARIA_PIS AS SITUACAO_TRIBUTARIA_PIS, "
           "        SUM(" + n2 + "BASE_PIS) AS BASE_PIS, " + n2 + "ALIQUOTA_PIS AS ALIQUOTA_PIS, SUM(" + n2 +
           "VALOR_PIS) AS VALOR_PIS, " + n2 + "SITUACAO_TRIBUTARIA_COFINS AS SITUACAO_TRIBUTARIA_COFINS, SUM(" + n2 +
           "BASE_COFINS) AS BASE_COFINS, " + n2 + "ALIQUOTA_COFINS AS ALIQUOTA_COFINS, SUM(" + n2 +
           "VALOR_COFINS) AS VALOR_COFINS, "
           "        SUM(COALESCE(TABELA_NOTA2.VALOR, 0) + COALESCE(TABELA_NOTA2.RATEIO_FRETE, 0) + "
           "COALESCE(TABELA_NOTA2.RATEIO_DESPACESS, 0)) AS VALOR_ITEM, "
           "        MAX(TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS) AS COD_NAT_REC, "
           "        SUM(" + bloco_c::Sql_Quantidade_Inteira(db) + ") AS QUANT_BC, "
           "        MAX(TABELA_PRO.VALOR_PIS) AS VALOR_UNIDADE_PIS, MAX(TABELA_PRO.VALOR_COFINS) AS VALOR_UNIDADE_COFINS "
           "   FROM TABELA_NOTA2 "
           "        LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
           "        LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
           "  WHERE TABELA_NOTA1.TIPO <> 45 "
           "        AND TABELA_NOTA1.UNIDADE_NEGOCIO = ? "
           "        AND TABELA_NOTA1.TIPO_IMPRESSAO = 2 "
           "        AND TABELA_NOTA1.NUMERO_ECF = ? "
           "        AND TABELA_NOTA2.SITUACAOECF = " + db.Con_Boolean(false) +
           "        AND TABELA_NOTA1.DIA BETWEEN ? AND ? "
           "  GROUP BY TABELA_NOTA2.CODIGO, " + n2 + "SITUACAO_TRIBUTARIA_PIS, " + n2 + "ALIQUOTA_PIS, " + n2 +
           "SITUACAO_TRIBUTARIA_COFINS, " + n2 + "ALIQUOTA_COFINS";
}

struct Progresso {
    long valor = 1;
};

// C481 and C485 of one closing with the revenue they feed. False when an accumulator failed
// or the run was stopped; the lines of the closing are then not written.
std::unique_ptr<RowSet> lerItensDoDia(Comando& cmd, long long unidade, const std::string& impressora, const Data& dia) {
    cmd.bind(1, unidade).bind(2, impressora).bind(3, dia.soData()).bind(4, bloco_c::Fim_Do_Dia(dia));
    auto rs = cmd.consultar();
    if (!rs) throw std::runtime_error("A consulta dos itens de cupom não retornou resultado");
    return rs;
}

bool itensDoDia(std::unique_ptr<RowSet> rs, Progresso& p) {
    ExecucaoSPED& r = execucao();
    EscritorEFD& w = r.escritor;

    const std::string& conta = r.contaVendas;
    std::vector<std::string> c481, c485;
    for (long i : bloco_c::Ordem_Das_Linhas(*rs, {{"CODIGO", false},
                                                  {"SITUACAO_TRIBUTARIA_PIS", true},
                                                  {"ALIQUOTA_PIS", true},
                                                  {"SITUACAO_TRIBUTARIA_COFINS", true},
                                                  {"ALIQUOTA_COFINS", true}})) {
        rs->Mover(i);
        const RowSet& g = *rs;
        const std::string codigo = Trim(g["CODIGO"].texto());
        const Currency valorItem = g["VALOR_ITEM"].dinheiro();
        const int cstPis = static_cast<int>(g["SITUACAO_TRIBUTARIA_PIS"].inteiro());
        const int cstCofins = static_cast<int>(g["SITUACAO_TRIBUTARIA_COFINS"].inteiro());
        Currency basePis = g["BASE_PIS"].dinheiro(), aliqPis = g["ALIQUOTA_PIS"].dinheiro();
        Currency baseCofins = g["BASE_COFINS"].dinheiro(), aliqCofins = g["ALIQUOTA_COFINS"].dinheiro();
        Fun_CST05_Sem_Aliquota(cstPis, true, aliqPis, basePis);
        Fun_CST05_Sem_Aliquota(cstCofins, false, aliqCofins, baseCofins);

        // A consolidated line states its tax as its own base times its rate (under CST 03 its
        // whole units times the product's amount per unit), not as the sum of the coupons'
        // rounded values.
        const Currency quant = g["QUANT_BC"].dinheiro();
        const Currency unPis = g["VALOR_UNIDADE_PIS"].dinheiro(), unCofins = g["VALOR_UNIDADE_COFINS"].dinheiro();
        auto campos = [&](int cst, Currency base, Currency aliq, Currency valorUnidade) {
            std::vector<ValorCampo> v{Fmt_Zeros(cst, 2), valorItem};
            for (auto& x : bloco_c::Campos_Imposto_Consolidado(cst, base, aliq, quant, valorUnidade))
                v.push_back(std::move(x));
            v.emplace_back(codigo);
            v.emplace_back(conta);
            return v;
        };
        std::string linha = w.Fun_Reg("C481", campos(cstPis, basePis, aliqPis, unPis), "Module_Bloco_C.Fun_RegC481");
        if (!linha.empty()) c481.push_back(std::move(linha));
        linha = w.Fun_Reg("C485", campos(cstCofins, baseCofins, aliqCofins, unCofins), "Module_Bloco_C.Fun_RegC485");
        if (!linha.empty()) c485.push_back(std::move(linha));

        const Valor& natureza = g["COD_NAT_REC"];
        if (cstPis == 3 || cstCofins == 3) {
            if (!Fun_Receita_Venda_por_Unidade(valorItem, cstPis, cstCofins, quant, unPis.arredondar(4),
                                               unCofins.arredondar(4)))
                return false;
        } else if (!pSomaReceitaBruta(valorItem, cstPis, cstCofins,
                                      natureza.nulo() ? std::string() : natureza.texto(), aliqPis, aliqCofins,
                                      basePis, baseCofins)) {
            return false;
        }

        if (++p.valor % 100 == 0) {
            r.progresso(p.valor);
            ui().processarEventos();
        }
        if (r.abortado()) return false;
    }
    for (const auto* lista : {&c481, &c485})
        for (const std::string& l : *lista)
            if (!w.Gravar_Linha(l)) throw std::runtime_error("Não foi possível gravar os registros dos cupons");
    return true;
}

// The printer days whose items are read, in the order of the closings: the printer (its first
// 20 characters) and the day. Empty when a closing lacks what the loop needs: the loop then
// stops on it as always.
struct DiaDeImpressora {
    std::string impressora;
    Data dia;
};

std::vector<DiaDeImpressora> diasComItens(RowSet& z, const std::vector<long>& ordem) {
    std::vector<DiaDeImpressora> dias;
    try {
        for (long i : ordem) {
            z.Mover(i);
            const std::string serie = Maiusculas(obrigatorio(z, "NUMSERIE").texto());
            if (TamanhoUtf8(serie) > TAMANHO_SERIE || valorBruto(z).zero()) continue;
            dias.push_back({EsquerdaUtf8(serie, TAMANHO_SERIE), z["DATAMOVIMENTO"].data()});
        }
    } catch (const std::exception&) {
        dias.clear();
    }
    return dias;
}

// The later half of the printer days read on another connection while the loop reads the
// first half on the program's connection; or, started before the unit's documents are
// written (todos), every day. Rows only cross between the threads; a read that failed there
// is read again by the loop, which reports its own failures.
class DiasAdiante {
public:
    DiasAdiante(Camada_BaseDados& db, long long unidade, std::vector<DiaDeImpressora> dias, bool todos = false)
        : dias_(std::move(dias)), inicio_(todos ? 0 : dias_.size() / 2) {
        if (dias_.size() <= inicio_ || (!todos && dias_.size() < 2) || !ConexaoLeitura::possivel(db) ||
            leiturasSimultaneas() < 2)
            return;
        try {
            auto cons = ConexaoLeitura::abrir(db, 1);
            if (cons.empty()) return;
            conexao_ = std::move(cons.front());
            // One statement for every day, its values bound: planned once, not once a day, and
            // in the reading thread.
            futuro_ = std::async(std::launch::async, [c = conexao_.get(), sql = sqlItensDoDia(db), unidade,
                                                      dias = std::vector<DiaDeImpressora>(
                                                          dias_.begin() + static_cast<long>(inicio_), dias_.end())]() {
                std::unique_ptr<Comando> cmd = c->preparar(sql);
                std::vector<std::unique_ptr<RowSet>> r;
                for (const DiaDeImpressora& d : dias) r.push_back(lerItensDoDia(*cmd, unidade, d.impressora, d.dia));
                return r;   // the statement goes first, before its connection is let go
            });
        } catch (...) {
            encerrar();
        }
    }
    ~DiasAdiante() { encerrar(); }
    DiasAdiante(const DiasAdiante&) = delete;
    DiasAdiante& operator=(const DiasAdiante&) = delete;

    // The rows of the k-th printer day with items, when they were read here; else nullptr.
    std::unique_ptr<RowSet> tomar(size_t k, const std::string& impressora, const Data& dia) {
        if (k < inicio_ || k >= dias_.size() || dias_[k].impressora != impressora || !(dias_[k].dia == dia))
            return nullptr;
        if (futuro_.valid()) {
            try {
                lidos_ = futuro_.get();
            } catch (...) {
                lidos_.clear();
            }
            conexao_.reset();
        }
        const size_t i = k - inicio_;
        return i < lidos_.size() ? std::move(lidos_[i]) : nullptr;
    }

    // Waits until the read, if any, has ended.
    void esperar() const {
        if (futuro_.valid()) futuro_.wait();
    }

private:
    void encerrar() {
        if (futuro_.valid()) futuro_.wait();
        futuro_ = {};
        conexao_.reset();
    }

    std::vector<DiaDeImpressora> dias_;
    size_t inicio_;
    std::unique_ptr<ConexaoLeitura> conexao_;
    std::future<std::vector<std::unique_ptr<RowSet>>> futuro_;
    std::vector<std::unique_ptr<RowSet>> lidos_;
};

}  // namespace

std::optional<Currency> Fun_Soma_Totalizadores(const std::string& totalizadores) {
    Currency soma;
    for (const std::string& parte : Dividir(totalizadores, ';')) {
        if (Trim(parte).empty()) continue;
        const std::optional<Currency> v = Currency::analisar(parte);
        if (!v) return std::nullopt;
        soma += *v;
    }
    return soma.arredondar(2);
}

struct CuponsAdiante::Estado {
    std::string marca;   // the database's mark when the read started
    long long unidade = 0;
    std::unique_ptr<RowSet> reducoes;   // the unit's closings the days were taken from
    std::unique_ptr<DiasAdiante> dias;
};

CuponsAdiante::CuponsAdiante() = default;
CuponsAdiante::~CuponsAdiante() = default;
CuponsAdiante::CuponsAdiante(CuponsAdiante&&) noexcept = default;
CuponsAdiante& CuponsAdiante::operator=(CuponsAdiante&&) noexcept = default;

void CuponsAdiante::esperar() const {
    if (e_ && e_->dias) e_->dias->esperar();
}

CuponsAdiante Fun_Ler_Cupons_Adiante(const std::string& unidade) {
    CuponsAdiante a;
    try {
        Camada_BaseDados& db = banco();
        if (!ConexaoLeitura::possivel(db) || leiturasSimultaneas() < 2) return a;
        const std::string marca = db.MarcaAlteracoes();
        if (marca.empty()) return a;
        auto e = std::make_unique<CuponsAdiante::Estado>();
        e->marca = marca;
        e->unidade = bloco_c::Codigo_Unidade(unidade);
        e->reducoes = reducoesDaUnidade(db, e->unidade);
        RowSet& z = *e->reducoes;
        e->dias = std::make_unique<DiasAdiante>(db, e->unidade, diasComItens(z, ordemDasReducoes(z)), true);
        a.e_ = std::move(e);
    } catch (...) {
        // Fun_Notas_Cupom reads them and reports what fails.
        a = {};
    }
    return a;
}

bool Fun_Notas_Cupom(const std::string& unidade) { return Fun_Notas_Cupom(unidade, CuponsAdiante{}); }

bool Fun_Notas_Cupom(const std::string& unidade, CuponsAdiante lidos) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        const long long un = bloco_c::Codigo_Unidade(unidade);
        std::unique_ptr<DiasAdiante> lidosAntes;
        std::unique_ptr<RowSet> z;
        if (lidos.e_ && lidos.e_->unidade == un && lidos.e_->marca == db.MarcaAlteracoes()) {
            lidosAntes = std::move(lidos.e_->dias);
            z = std::move(lidos.e_->reducoes);
        }
        lidos = {};
        if (!z) z = reducoesDaUnidade(db, un);
        r.progresso(1);
        if (!z->vazio()) r.mensagem(Hora_Log() + " - Gravando Cupons Fiscais...", false);

        std::unique_ptr<Comando> itens;
        std::optional<std::string> impressora;   // the printer whose C400 was written last
        Progresso progresso;
        const std::vector<long> ordem = ordemDasReducoes(*z);
        std::optional<DiasAdiante> lidosAqui;
        if (!lidosAntes) lidosAqui.emplace(db, un, diasComItens(*z, ordem));
        DiasAdiante& adiante = lidosAntes ? *lidosAntes : *lidosAqui;
        size_t diaComItens = 0;
        for (long i : ordem) {
            z->Mover(i);
            const RowSet& reducao = *z;
            const std::string serie = Maiusculas(obrigatorio(reducao, "NUMSERIE").texto());
            const std::string serie20 = EsquerdaUtf8(serie, TAMANHO_SERIE);
            if (serie20 != impressora) {
                const std::string modelo = obrigatorio(reducao, "MODELOIMPRESSORA").texto();
                const Valor& numEcf = reducao["NUMECF"];
                Gravar_Registro_Ou_Falhar("C400",
                                          {"2D", Trim(EsquerdaUtf8(modelo, 20)), serie20,
                                           numEcf.nulo() ? std::string() : Trim(numEcf.texto())},
                                          "Module_Bloco_C.Fun_RegC400");
                impressora = serie20;
            }

            // The totalizers are those of the printer's closing of the day: a serial longer
            // than the printer's 20 characters has none.
            const Currency vlBrt = TamanhoUtf8(serie) > TAMANHO_SERIE ? Currency() : valorBruto(reducao);
            const Data dia = reducao["DATAMOVIMENTO"].data();
            Gravar_Registro_Ou_Falhar("C405",
                                      {Fmt_Data_Efd(dia), contador(reducao["COOREINICIO"]),
                                       contador(reducao["NUMEROREDUCAO"], 6),
                                       contador(reducao["COOREDZ"], 6), reducao["GRANDETOTAL"].dinheiro(),
                                       vlBrt},
                                      "Module_Bloco_C.Fun_RegC405");

            if (vlBrt.zero()) continue;
            std::unique_ptr<RowSet> rs = adiante.tomar(diaComItens++, *impressora, dia);
            if (!rs) {
                if (!itens) itens = db.Preparar(sqlItensDoDia(db), true);
                rs = lerItensDoDia(*itens, un, *impressora, dia);
            }
            if (!itensDoDia(std::move(rs), progresso)) return false;
        }
        r.mensagem("OK", true);
        return true;
    } catch (const CampoEmBranco&) {
        Sub_MsgErr_GravaLog(MSG_CAMPOS_EM_BRANCO, R_CUPOM);
        return false;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, R_CUPOM);
        return false;
    }
}

}  // namespace zelta
