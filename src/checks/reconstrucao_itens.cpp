#include "checks/reconstrucao_itens.h"

#include <utility>
#include <vector>

#include "base/texto.h"
#include "config/config_base.h"
#include "config/config_ini.h"

namespace zelta {

ConfigReconstrucao ConfigReconstrucao::doPrograma() {
    const configBASE& b = cfgBASE();
    ConfigReconstrucao c;
    c.UFLocal = b.UFLocal;
    c.UsaIPI = b.UsaIPI;
    c.UsaIPIValor = b.UsaIPIValor;
    c.UtilizaNFE = b.UtilizaNFE;
    c.SimplesNacional = b.SimplesNacional;
    c.Aliquota_ICM_Simples = b.Aliquota_ICM_Simples;
    c.PadraoPro_CSOSN_Simples_NE = b.PadraoPro_CSOSN_Simples_NE;
    c.PadraoPro_CSOSN_Geral_NE = b.PadraoPro_CSOSN_Geral_NE;
    c.PadraoPro_CSOSN_Simples_FE = b.PadraoPro_CSOSN_Simples_FE;
    c.PadraoPro_CSOSN_Geral_FE = b.PadraoPro_CSOSN_Geral_FE;
    c.NFE_Utilizada = cfgINI().NFE_Utilizada;
    return c;
}

namespace {
std::function<ConfigReconstrucao()>* fonteAtual = nullptr;
}

std::function<ConfigReconstrucao()>& fonteConfigReconstrucao() {
    if (fonteAtual) return *fonteAtual;
    static std::function<ConfigReconstrucao()> padrao;
    return padrao;
}

void definirFonteConfigReconstrucaoSessao(std::function<ConfigReconstrucao()>* lugar) { fonteAtual = lugar; }

namespace {

// A null where the business system always keeps a value: the rebuilding stops there, as a
// conversion of a null would.
constexpr int ERRO_USO_NULO = 94;

Currency exigir(const Valor& v, const char* coluna) {
    if (v.nulo()) throw ErroBanco(ERRO_USO_NULO, std::string("Uso inválido de Nulo (") + coluna + ")");
    return v.dinheiro();
}

Currency arred(Currency v) { return v.arredondar(2); }

// The quantity rounded up to a whole number (a whole quantity stays).
Currency paraCima(Currency q) {
    const int64_t e = Currency::ESCALA;
    int64_t inteiro = q.bruto() / e;
    if (q.bruto() % e > 0) ++inteiro;
    return Currency::deInteiro(inteiro);
}

// The columns of the new item; a column assigned twice keeps the last value.
class ItemNovo {
public:
    void numero(const std::string& c, long long v) { por(c, std::to_string(v), CAMPO_NUMERO); }
    void numero(const std::string& c, const Valor& v) { por(c, v.nulo() ? std::string() : std::to_string(v.inteiro()), CAMPO_NUMERO); }
    void valor(const std::string& c, Currency v) { por(c, v.paraSql(), CAMPO_DECIMAL); }
    void texto(const std::string& c, const std::string& v) { por(c, v, CAMPO_TEXTO); }
    void textoOuNulo(const std::string& c, const Valor& v) {
        if (v.nulo()) por(c, {}, CAMPO_NUMERO);
        else por(c, v.texto(), CAMPO_TEXTO);
    }
    void data(const std::string& c, const Data& d) { por(c, d.iso(), CAMPO_DATAHORA); }
    void booleano(const std::string& c, bool v) { por(c, v ? "-1" : "0", CAMPO_BOOLEANO); }

    void inserir(Camada_BaseDados& db) {
        db.EDITAR_Limpar();
        for (const auto& [c, v] : colunas_) db.EDITAR_CampoValor(c, v.first, v.second);
        db.EDITAR_Executar_INSERT("TABELA_NOTA2", true);
    }

private:
    void por(const std::string& c, const std::string& v, int tipo) {
        for (auto& [nome, valor] : colunas_)
            if (nome == c) {
                valor = {v, tipo};
                return;
            }
        colunas_.push_back({c, {v, tipo}});
    }
    std::vector<std::pair<std::string, std::pair<std::string, int>>> colunas_;
};

// What the document's operation and client fix once for all its items.
struct Venda {
    int icms = 0;                      // TABELA_NOTAS.ICM of the document's type
    bool clienteSimples = false;
    bool naoContribuinte = false;
    bool interestadualContribuinte = false;
    Currency aliquotaInterestadual;
};

// The client is a contributor when the start of its registration is a number ("ISENTO" and
// blanks are not).
bool contribuinte(const Valor& ie) {
    const std::string inicio = Trim(EsquerdaUtf8(ie.nulo() || Trim(ie.texto()).empty() ? "ISENTO" : ie.texto(), 2));
    if (inicio.empty()) return false;
    for (char ch : inicio)
        if (ch < '0' || ch > '9') return false;
    return true;
}

Venda lerVenda(Camada_BaseDados& db, const NotaSemItens& n, const ConfigReconstrucao& cfg) {
    Venda v;
    auto op = db.Preparar("SELECT ICM FROM TABELA_NOTAS WHERE CODIGO = ?", true);
    op->bind(1, static_cast<long long>(n.tipo));
    auto rsOp = op->consultar();
    if (rsOp && !rsOp->vazio()) v.icms = static_cast<int>(exigir(rsOp->linha(0)[0], "ICM").bruto() / Currency::ESCALA);

    auto cli = db.Preparar("SELECT REGIME_TRIBUTARIO, IE, UF FROM TABELA_CLI WHERE CODIGO = ?", true);
    cli->bind(1, static_cast<long long>(n.cliente));
    auto rsCli = cli->consultar();
    if (!rsCli || rsCli->vazio()) return v;   // neither Simples nor non-contributor, no interstate sale
    const auto& c = rsCli->linha(0);
    v.clienteSimples = !c[0].nulo() && c[0].inteiro() == 1;
    const bool ehContribuinte = contribuinte(c[1]);
    v.naoContribuinte = !ehContribuinte;
    const std::string uf = EsquerdaUtf8(c[2].nulo() ? cfg.UFLocal : c[2].texto(), 2);
    if (uf != cfg.UFLocal && ehContribuinte) {
        auto est = db.Preparar("SELECT ICM FROM TABELA_UF WHERE SIGLA LIKE ?", true);
        est->bind(1, uf);
        auto rsUf = est->consultar();
        if (rsUf && !rsUf->vazio()) {
            v.interestadualContribuinte = true;
            v.aliquotaInterestadual = rsUf->linha(0)[0].dinheiro();
        }
    }
    return v;
}

// ICMS of goods: situation, rate and base percentage by the company's regime and the sale.
void icmsMercadoria(ItemNovo& it, const RowSet& p, const Venda& venda, const ConfigReconstrucao& cfg, Currency v) {
    const bool simples = cfg.SimplesNacional && cfg.UtilizaNFE && cfg.NFE_Utilizada;
    long s = 0;
    Currency aliquota, percentual;
    if (simples) {
        const bool fe = venda.interestadualContribuinte;
        const char* coluna = fe ? (venda.clienteSimples ? "CSOSN_SIMPLES_FE" : "CSOSN_GERAL_FE")
                                : (venda.clienteSimples ? "CSOSN_SIMPLES_NE" : "CSOSN_GERAL_NE");
        const int padrao = fe ? (venda.clienteSimples ? cfg.PadraoPro_CSOSN_Simples_FE : cfg.PadraoPro_CSOSN_Geral_FE)
                              : (venda.clienteSimples ? cfg.PadraoPro_CSOSN_Simples_NE : cfg.PadraoPro_CSOSN_Geral_NE);
        s = p[coluna].nulo() ? padrao : static_cast<long>(p[coluna].inteiro());
        percentual = Currency::deInteiro(100);
        aliquota = s == 101 ? arred(cfg.Aliquota_ICM_Simples) : Currency();
    } else if (venda.interestadualContribuinte) {
        s = static_cast<long>(p["SITUACAO_TRIBUTARIA_ICM_SAIDA_FE"].inteiro());
        aliquota = venda.aliquotaInterestadual;
        percentual = p["BASE_ICM_SAIDA_FE"].dinheiro();
        if (s == 20) {
            s = 0;
            percentual = Currency::deInteiro(100);
        }
    } else {
        s = static_cast<long>(p["SITUACAO_TRIBUTARIA_ICM_SAIDA_NE"].inteiro());
        aliquota = p["ALIQUOTA_ICM_SAIDA_NE"].dinheiro();
        percentual = p["BASE_ICM_SAIDA_NE"].dinheiro();
    }

    auto zerarIcms = [&](bool proprio, bool st) {
        if (proprio)
            for (const char* c : {"BASE_ICM", "ALIQUOTA_ICM", "VALOR_ICM"}) it.valor(c, Currency());
        if (st)
            for (const char* c : {"BASE_ICM_ST", "VALOR_ICM_ST", "ALIQUOTA_ICM_ST"}) it.valor(c, Currency());
    };
    if (venda.icms != 0 && venda.icms != 3) {
        // The operation bears no ICMS.
        zerarIcms(true, true);
        const long cst = simples ? (venda.icms == 1 ? 400 : 900) : (s != 0 && s != 20 ? s : 41);
        it.numero("SITUACAO_TRIBUTARIA_ICM", cst);
        return;
    }
    it.numero("SITUACAO_TRIBUTARIA_ICM", s);
    if (s == 10 || s == 30 || s == 70) {
        zerarIcms(false, true);
    } else if (s == 0 || s == 20 || s == 101) {
        // The gross value V is the base also when the client is a non-contributor and the
        // price holds IPI: for a final consumer the IPI belongs to the ICMS base.
        const Currency base = v * percentual / Currency::deInteiro(100);
        it.valor("ALIQUOTA_ICM", aliquota);
        it.valor("BASE_ICM", base);
        it.valor("VALOR_ICM", arred(base * aliquota / Currency::deInteiro(100)));
    } else {
        zerarIcms(true, true);
    }
}

// PIS or COFINS of the item, when the product has the tax's situation.
void pisCofins(ItemNovo& it, const RowSet& p, const std::string& t, Currency v, Currency qCima) {
    if (p["SITUACAO_TRIBUTARIA_" + t].nulo()) return;
    it.numero("SITUACAO_TRIBUTARIA_" + t, p["SITUACAO_TRIBUTARIA_" + t]);
    const Currency base = arred(p["BASE_" + t].dinheiro() * v / Currency::deInteiro(100));
    it.valor("BASE_" + t, base);
    if (p["CALCULO_" + t].texto() == "P") {
        const Currency aliquota = exigir(p["ALIQUOTA_" + t], ("ALIQUOTA_" + t).c_str());
        it.valor("ALIQUOTA_" + t, aliquota);
        it.valor("VALOR_" + t, arred(base * aliquota / Currency::deInteiro(100)));
    } else {
        // An amount per unit of the product.
        it.valor("ALIQUOTA_" + t, Currency());
        it.valor("VALOR_" + t, qCima * p["VALOR_" + t].dinheiro());
    }
}

}  // namespace

bool Fun_Recriar_Itens_Venda(Camada_BaseDados& db, const NotaSemItens& n, const ConfigReconstrucao& cfg) {
    if (n.tipoImpressao != 2 || n.cliente == 0) return false;

    auto mov = db.Preparar("SELECT CODIGO, QUANTIDADE, VALOR FROM TABELA_MOV WHERE TIPO = ? AND DIA = ? "
                           "AND CLIENTE = ? AND FUNCIONARIO = ? AND COMENTARIO LIKE ? ORDER BY CONTADOR",
                           true);
    // The comment starts with "Venda " and the number, whatever follows.
    mov->bind(1, static_cast<long long>(n.tipo))
        .bind(2, n.dia)
        .bind(3, static_cast<long long>(n.cliente))
        .bind(4, static_cast<long long>(n.funcionario))
        .bind(5, "Venda " + std::to_string(n.numero) + "%");
    auto movimento = mov->consultar();
    if (!movimento || movimento->vazio()) {
        // No sale behind it: it stops being a coupon.
        auto cmd = db.Preparar("UPDATE TABELA_NOTA1 SET TIPO_IMPRESSAO = NULL WHERE LINK = ? AND TIPO_IMPRESSAO = 2", true);
        cmd->bind(1, static_cast<long long>(n.link)).executar();
        return true;
    }

    const Venda venda = lerVenda(db, n, cfg);
    const bool nfe = cfg.UtilizaNFE && cfg.NFE_Utilizada;
    auto produto = db.Preparar("SELECT * FROM TABELA_PRO WHERE CODIGO = ?", true);
    long contador = 0;
    for (long i = 0; i < movimento->RecordCount(); ++i) {
        const auto& m = movimento->linha(i);
        ++contador;   // also for rows that end up skipped
        Currency v = exigir(m[2], "VALOR");
        const Currency q = exigir(m[1], "QUANTIDADE");
        const std::string codigo = m[0].texto();
        produto->bind(1, codigo);
        auto rs = produto->consultar();
        if (!rs || rs->vazio()) continue;   // a product no longer registered is skipped
        const RowSet& p = *rs;
        if (v.zero()) v = q * p["PRECO_VENDA"].dinheiro();
        const Currency qCima = paraCima(q);

        ItemNovo it;
        it.numero("TIPO", n.tipo);
        it.numero("NUMERO", n.numero);
        it.data("DIA", n.dia);
        it.texto("CODIGO", codigo);
        it.valor("QUANTIDADE", q);
        it.valor("VALOR", v);
        it.numero("LINK", n.link);
        it.booleano("SITUACAO", false);
        it.numero("UNIDADE_NEGOCIO", n.unidade);
        it.numero("ITEM", contador);
        it.texto("CFOP", n.cfop);
        it.numero("FUNCIONARIO", n.funcionario);
        it.valor("VALOR_COMPRA", p["PRECO_COMPRA"].dinheiro());
        it.valor("CUSTO_SEM_ICM", p["CUSTO_MEDIO"].dinheiro());
        it.numero("PROCEDENCIA", Trim(p["PROCEDENCIA"].texto()).empty() ? 0 : p["PROCEDENCIA"].inteiro());

        // IPI: contained in the price, or a fixed amount per unit.
        if (cfg.UsaIPI && cfg.NFE_Utilizada) {
            const Valor& aliqIpi = p["ALIQUOTA_IPI_SAIDA"];
            if (!aliqIpi.nulo() && aliqIpi.dinheiro() > Currency()) {
                const Currency taxa = aliqIpi.dinheiro();
                const Currency ipi =
                    cfg.UsaIPIValor ? qCima * p["VALOR_IPI"].dinheiro()
                                    : v - arred(v / (Currency::deInteiro(1) + taxa / Currency::deInteiro(100)));
                it.valor("VALOR_IPI", ipi);
                it.valor("ALIQUOTA_IPI", taxa);
                it.valor("VALOR", v - ipi);
                it.valor("BASE_IPI", v);
                it.numero("SITUACAO_TRIBUTARIA_IPI", p["SITUACAO_TRIBUTARIA_IPI"]);
            }
        } else if (nfe) {
            it.numero("SITUACAO_TRIBUTARIA_IPI", p["SITUACAO_TRIBUTARIA_IPI"]);
        }

        if (p["TIPO_DO_PRODUTO"].inteiro() == 1 && !p["TIPO_DO_PRODUTO"].nulo()) {
            // A service bears ISS, not ICMS.
            const Currency baseIss = arred(p["BASE_ISS"].dinheiro() * v / Currency::deInteiro(100));
            const Currency aliqIss = p["ALIQUOTA_ISS"].dinheiro();
            it.valor("BASE_ISS", baseIss);
            it.valor("ALIQUOTA_ISS", aliqIss);
            it.valor("VALOR_ISS", arred(baseIss * aliqIss / Currency::deInteiro(100)));
            it.numero("LISTA_SERVICO", p["LISTA_SERVICO"]);
            it.valor("QT_RETORNADA", q);
            it.numero("SITUACAO_TRIBUTARIA_ICM", 41);
        } else {
            icmsMercadoria(it, p, venda, cfg, v);
        }
        pisCofins(it, p, "PIS", v, qCima);
        pisCofins(it, p, "COFINS", v, qCima);
        it.inserir(db);
    }
    return true;
}

}  // namespace zelta
