#include "efd/blocks/bloco_d.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/formato.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_0.h"
#include "efd/blocks/bloco_c_comum.h"
#include "efd/blocks/bloco_m.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "efd/geracao.h"

namespace zelta {

const char* const CFOPS_TRANSPORTE = "'351','352','353','354','355','356','360'";
const char* const CFOPS_COMUNICACAO = "'301','302','303','304','305','306'";

namespace {

std::string rotinaReg(const char* reg) { return std::string("Module_Bloco_D.Fun_Reg") + reg; }
void gravar(EscritorEFD& arq, const char* reg, ValoresCampo valores) {
    arq.Gravar(reg, valores, rotinaReg(reg));
}

// The unit codes of the run are numbers; they are bound, never spliced into the statement.
long long codigoUnidade(const std::string& u) {
    const std::string d = Fun_Somente_Numeros(u);
    if (d.empty() || d.size() > 18) return 1;
    return std::stoll(d);
}

// The period of the run: the first day at 00:00:00 to the last at 23:59:59.
using bloco_c::Fim_Periodo;
using bloco_c::Inicio_Periodo;

// Entry documents of the period: purchases, entry operations or documents of other issuers,
// neither cancelled nor left out. The period's two parameters, or its dates written in.
std::string condicaoEntradas(const Camada_BaseDados& db, bool comValores = false) {
    return " AND (TABELA_NOTA1.TIPO IN (5,6,36,37) OR TABELA_NOTAS.ENTRADA = " + db.Con_Boolean(true) +
           " OR TABELA_NOTAS.NOTA_TERCEIROS = " + db.Con_Boolean(true) + ") "
           " AND TABELA_NOTA1.SITUACAO = " + db.Con_Boolean(false) +
           " AND TABELA_NOTA1.FLAG = " + db.Con_Boolean(true) +
           " AND TABELA_NOTA1.DIA BETWEEN " + bloco_c::Periodo_Entre(db, comValores) + " ";
}

// The documents of one unit whose CFOP ends in one of `finais`. Only the columns the records
// use; the supplier's CNPJ under a name of its own (the header has a FORNECEDOR column).
// Three parameters (period start, period end, unit), or with `unidade` their values written in,
// for a connection of its own.
std::string sqlDocumentos(const Camada_BaseDados& db, const char* finais, bool porData,
                          std::optional<long long> unidade = std::nullopt) {
    return "SELECT TABELA_NOTA1.LINK AS LINK, TABELA_NOTA1.NUMERO AS NUMERO, TABELA_NOTA1.CHAVENFE AS CHAVENFE, "
        "TABELA_NOTA1.STATUSNFE AS STATUSNFE, TABELA_NOTA1.SITUACAO AS SITUACAO, "
        "TABELA_NOTA1.DATA_NF_COMPRA AS DATA_NF_COMPRA, TABELA_NOTA1.DIA AS DIA, TABELA_NOTA1.VALOR AS VALOR, "
        "TABELA_NOTA1.DESCONTO AS DESCONTO, TABELA_NOTA1.BASE_ICM AS BASE_ICM, "
        "TABELA_NOTA1.VALOR_ICM AS VALOR_ICM, TABELA_NOTA1.VALOR_PIS AS VALOR_PIS, "
        "TABELA_NOTA1.VALOR_COFINS AS VALOR_COFINS, TABELA_NOTA1.CFOP AS CFOP, "
        "TABELA_FOR.CNPJ AS CNPJ_FORNECEDOR "
        " FROM TABELA_NOTA1 LEFT JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR "
        " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
        " WHERE " + db.Con_Right("TABELA_NOTA1.CFOP", 3) + " IN (" + finais + ") " + condicaoEntradas(db, unidade.has_value()) +
        " AND TABELA_NOTA1.UNIDADE_NEGOCIO = " + (unidade ? std::to_string(*unidade) : std::string("?")) +
        // Nulls first and the key last, so both engines give the same order.
        " ORDER BY " + std::string(porData ? "" : "TABELA_NOTA1.UNIDADE_NEGOCIO, ") +
        "CASE WHEN TABELA_NOTA1.DATA_NF_COMPRA IS NULL THEN 0 ELSE 1 END, TABELA_NOTA1.DATA_NF_COMPRA, "
        "TABELA_NOTA1.LINK";
}

std::unique_ptr<RowSet> documentos(Camada_BaseDados& db, const char* finais, const std::string& unidade,
                                   bool porData) {
    auto cmd = db.Preparar(sqlDocumentos(db, finais, porData), true);
    cmd->bind(1, Inicio_Periodo()).bind(2, Fim_Periodo()).bind(3, codigoUnidade(unidade));
    auto rs = cmd->consultar();
    if (!rs) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    return rs;
}

// The items of a document summed by CST of the tax ("PIS" or "COFINS", a constant of this
// module).
std::unique_ptr<RowSet> itensPorCst(Camada_BaseDados& db, long link, const std::string& imposto) {
    if (imposto != "PIS" && imposto != "COFINS") throw std::invalid_argument("imposto " + imposto);
    const std::string cst = "SITUACAO_TRIBUTARIA_" + imposto;
    auto cmd = db.Preparar("SELECT SUM(VALOR) AS Valor_Itens, " + cst + " AS CST, SUM(BASE_" + imposto +
                               ") AS BASE, MAX(ALIQUOTA_" + imposto + ") AS Aliquota, SUM(VALOR_" + imposto +
                               ") AS Valor_Imposto FROM TABELA_NOTA2 WHERE LINK = ? GROUP BY " + cst +
                               " ORDER BY COALESCE(" + cst + ", -1)",
                           true);
    cmd->bind(1, static_cast<long long>(link));
    auto rs = cmd->consultar();
    if (!rs) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    return rs;
}

std::string v2(const Valor& v) { return Fmt_Decimal(v.dinheiro(), 2); }

// The supplier as block 0 declares it: the digits of its CNPJ (a CNPJ typed with its points
// and bars would otherwise name no 0150).
std::string codigoParticipante(const RowSet& d) { return Fun_Somente_Numeros(d["CNPJ_FORNECEDOR"].texto()); }
std::string v2(Currency v) { return Fmt_Decimal(v, 2); }

// The series a CT-e key holds (its digits 23 to 25), without the leading zeros; empty when
// the text is no key.
std::string serieDaChave(const std::string& chave) {
    const std::string d = Fun_Somente_Numeros(chave);
    if (d.size() != 44) return {};
    const size_t p = d.find_first_not_of('0', 22);
    return p == std::string::npos || p >= 25 ? std::string("0") : d.substr(p, 25 - p);
}

// The nature of a credit line: the one the credit-CFOP table gives its CFOP, as block M totals
// it, so the detail lines and M105/M505 state the same nature.
std::string naturezaDaLinha(const std::string& cfop, bool cstCredito, const char* semCredito) {
    const std::string n = cstCredito ? Fun_Natureza_Credito_CFOP(cfop) : std::string();
    return n.empty() ? std::string(semCredito) : n;
}
// Null written empty (D500).
std::string v2OuVazio(const Valor& v) { return v.nulo() ? std::string() : v2(v); }

// The credit of one CST group, on the side of its tax.
bool acumularCredito(const std::string& cfop, long long cst, const RowSet& g, const std::string& imposto) {
    // The credit is the line's own base times its rate, as the line states it.
    const Currency base = g["BASE"].dinheiro(), aliq = g["Aliquota"].dinheiro();
    const Currency valor = Fun_Valor_Aliquota(base, aliq);
    const int c = static_cast<int>(cst);
    if (imposto == "PIS") return Fun_Acumula_Credito_Item(c, base, aliq, valor, c, {}, {}, {}, cfop);
    return Fun_Acumula_Credito_Item(c, {}, {}, {}, c, base, aliq, valor, cfop);
}

}  // namespace

std::string Fun_CFOP_Entrada(const std::string& cfop) {
    std::string c = cfop;
    if (!c.empty() && c[0] == '5') c[0] = '1';
    else if (!c.empty() && c[0] == '6') c[0] = '2';
    return c;
}

ModeloSituacaoD100 Fun_Modelo_Situacao_D100(const std::string& chave, bool chaveNula, int statusNFe, bool situacao) {
    if (!chaveNula && !chave.empty()) return {"57", (statusNFe == 5 || statusNFe == 6) ? "02" : "00"};
    return {"08", situacao ? "02" : "00"};
}

bool Fun_Verifica_Notas() {
    try {
        auto& db = banco();
        const auto& ex = execucao();
        std::vector<std::string> codigos;
        for (const auto& u : ex.tabelaUnidades) codigos.push_back(std::to_string(codigoUnidade(u.Codigo)));
        if (codigos.empty()) return false;
        const std::string sql = "SELECT TABELA_NOTA1.LINK FROM TABELA_NOTA1 "
                                " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
                                " WHERE " + db.Con_Right("TABELA_NOTA1.CFOP", 3) + " IN (" + CFOPS_TRANSPORTE + "," +
                                CFOPS_COMUNICACAO + ") " + condicaoEntradas(db) +
                                " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + Juntar(codigos, ",") + ") LIMIT 1";
        auto cmd = db.Preparar(sql, true);
        cmd->bind(1, Inicio_Periodo()).bind(2, Fim_Periodo());
        auto rs = cmd->consultar();
        return rs && !rs->vazio();
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Verifica_Notas");
        return false;
    }
}

bool Fun_Transportes_Pis_Cofins(EscritorEFD& arq, const std::string& cfop, long link, const std::string& imposto) {
    try {
        const std::string c = Fun_Somente_Numeros(cfop);
        auto g = itensPorCst(banco(), link, imposto);
        const char* reg = imposto == "PIS" ? "D101" : "D105";
        const std::string conta = Fun_Conta_do_CFOP(c);
        for (; !g->EOF_(); g->MoveNext()) {
            const Valor& cst = (*g)["CST"];
            const bool credito = !cst.nulo() && Fun_CST_Credito(static_cast<int>(cst.inteiro()));
            const Currency base = (*g)["BASE"].dinheiro(), aliquota = (*g)["Aliquota"].dinheiro();
            gravar(arq, reg,
                   {"9", v2((*g)["Valor_Itens"]), cst.nulo() ? std::string() : Fmt_Zeros(cst.inteiro(), 2),
                    naturezaDaLinha(c, credito, ""), v2(base), Fmt_Decimal(aliquota, 4),
                    v2(Fun_Valor_Aliquota(base, aliquota)), conta});
            if (credito && Fun_CFOP_Gerador_Credito(c))
                if (!acumularCredito(c, cst.inteiro(), *g, imposto)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Transportes_Pis_Cofins");
        return false;
    }
}

bool Fun_Transportes(EscritorEFD& arq, const std::string& unidade, std::unique_ptr<RowSet> lidos) {
    try {
        auto rs = lidos ? std::move(lidos) : documentos(banco(), CFOPS_TRANSPORTE, unidade, false);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const RowSet& d = *rs;
            const auto ms = Fun_Modelo_Situacao_D100(d["CHAVENFE"].texto(), d["CHAVENFE"].nulo(),
                                                     static_cast<int>(d["STATUSNFE"].inteiro()),
                                                     d["SITUACAO"].booleano());
            const std::string dtDoc = Fmt_Data_Efd(d["DATA_NF_COMPRA"].data());
            const std::string numero = d["NUMERO"].nulo() ? std::string() : std::to_string(d["NUMERO"].inteiro());
            const std::string cfop = Fun_CFOP_Entrada(d["CFOP"].texto());
            // A CT-e states its series in its key and is a normal one (TP_CT-e 0); CHV_CTE_REF
            // names another CT-e this one complements, which these documents never do. The
            // service value is the document's.
            const bool cte = ms.codMod == "57";
            gravar(arq, "D100",
                   {"0", "1", codigoParticipante(d), ms.codMod, ms.codSit,
                    cte ? serieDaChave(d["CHAVENFE"].texto()) : std::string(), "", numero, d["CHAVENFE"].texto(),
                    dtDoc, dtDoc, cte ? "0" : "", "", v2(d["VALOR"]), v2(d["DESCONTO"]), "2", v2(d["VALOR"]),
                    v2(d["BASE_ICM"]), v2(d["VALOR_ICM"]), "", "", Fun_Conta_do_CFOP(Fun_Somente_Numeros(cfop))});
            const long link = static_cast<long>(d["LINK"].inteiro());
            if (!Fun_Transportes_Pis_Cofins(arq, cfop, link, "PIS")) return false;
            if (!Fun_Transportes_Pis_Cofins(arq, cfop, link, "COFINS")) return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Transportes");
        return false;
    }
}

bool Fun_Comunicacao_Pis_Cofins(EscritorEFD& arq, const std::string& cfop, long link, const std::string& imposto) {
    try {
        const std::string c = Fun_Somente_Numeros(Trim(cfop));
        auto g = itensPorCst(banco(), link, imposto);
        const char* reg = imposto == "PIS" ? "D501" : "D505";
        const std::string conta = Fun_Conta_do_CFOP(c);
        for (; !g->EOF_(); g->MoveNext()) {
            const Valor& cst = (*g)["CST"];
            if (cst.nulo() || !Fun_CST_Credito(static_cast<int>(cst.inteiro()))) continue;
            const Currency base = (*g)["BASE"].dinheiro(), aliquota = (*g)["Aliquota"].dinheiro();
            gravar(arq, reg,
                   {std::to_string(cst.inteiro()), v2OuVazio((*g)["Valor_Itens"]), naturezaDaLinha(c, true, "13"),
                    v2(base), Fmt_Decimal(aliquota, 2), v2(Fun_Valor_Aliquota(base, aliquota)), conta});
            if (Fun_CFOP_Gerador_Credito(c))
                if (!acumularCredito(c, cst.inteiro(), *g, imposto)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Comunicacao_Pis_Cofins");
        return false;
    }
}

bool Fun_Comunicacao(EscritorEFD& arq, const std::string& unidade, std::unique_ptr<RowSet> lidos) {
    try {
        auto rs = lidos ? std::move(lidos) : documentos(banco(), CFOPS_COMUNICACAO, unidade, true);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const RowSet& d = *rs;
            const std::string numero = d["NUMERO"].nulo() ? std::string() : std::to_string(d["NUMERO"].inteiro());
            gravar(arq, "D500",
                   {"0", "1", codigoParticipante(d), "21", "00", "", "", numero,
                    Fmt_Data_Efd(d["DATA_NF_COMPRA"].data()), Fmt_Data_Efd(d["DIA"].data()), v2OuVazio(d["VALOR"]),
                    v2OuVazio(d["DESCONTO"]), v2OuVazio(d["VALOR"]), "", "", "", v2OuVazio(d["BASE_ICM"]),
                    v2OuVazio(d["VALOR_ICM"]), "", v2OuVazio(d["VALOR_PIS"]), v2OuVazio(d["VALOR_COFINS"])});
            const std::string cfop = Fun_CFOP_Entrada(Trim(d["CFOP"].texto()));
            const long link = static_cast<long>(d["LINK"].inteiro());
            if (!Fun_Comunicacao_Pis_Cofins(arq, cfop, link, "PIS")) return false;
            if (!Fun_Comunicacao_Pis_Cofins(arq, cfop, link, "COFINS")) return false;
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Comunicacao");
        return false;
    }
}

namespace {

// Every unit's statements of Fun_Bloco_D, transport then communication.
std::vector<std::string> sqlDoBlocoD() {
    std::vector<std::string> sql;
    for (const auto& u : execucao().tabelaUnidades) {
        sql.push_back(sqlDocumentos(banco(), CFOPS_TRANSPORTE, false, codigoUnidade(u.Codigo)));
        sql.push_back(sqlDocumentos(banco(), CFOPS_COMUNICACAO, true, codigoUnidade(u.Codigo)));
    }
    return sql;
}

LeiturasEmFundo& leiturasAdiante() {
    static LeiturasEmFundo l;
    return l;
}

}  // namespace

void Fun_Ler_Bloco_D_Adiante() {
    Fun_Descartar_Bloco_D_Adiante();
    const auto& ex = execucao();
    if (!ex.opcoes.NfEntrada && !ex.opcoes.NfCompra) return;
    leiturasAdiante() = LeiturasEmFundo(banco(), sqlDoBlocoD());
}

void Fun_Descartar_Bloco_D_Adiante() { leiturasAdiante() = LeiturasEmFundo{}; }

bool Fun_Bloco_D(EscritorEFD& arq) {
    try {
        auto& ex = execucao();
        arq.Iniciar_Bloco('D');
        ex.mensagem(Hora_Log() + " Gerando Bloco D...", false);
        const bool temDados = (ex.opcoes.NfEntrada || ex.opcoes.NfCompra) && Fun_Verifica_Notas();
        gravar(arq, "D001", {temDados ? "0" : "1"});
        if (temDados) {
            // Every unit's transport and communication documents read at once on other
            // connections; each writer reads its own on the program's connection when that
            // cannot be.
            const std::vector<std::string> sql = sqlDoBlocoD();
            std::vector<std::unique_ptr<RowSet>> lidos;
            // Those read in the background, when all of them hold.
            LeiturasEmFundo adiante = std::move(leiturasAdiante());
            Fun_Descartar_Bloco_D_Adiante();
            for (const std::string& s : sql) lidos.push_back(adiante.tomar(banco(), s));
            if (std::find(lidos.begin(), lidos.end(), nullptr) != lidos.end()) lidos.clear();
            try {
                if (lidos.empty()) lidos = carregarAoMesmoTempo(banco(), sql);
            } catch (const ErroBanco&) {
                lidos.clear();
            }
            lidos.resize(sql.size());
            for (size_t i = 0; i < ex.tabelaUnidades.size(); ++i) {
                const auto& u = ex.tabelaUnidades[i];
                gravar(arq, "D010", {u.CNPJ});
                // The writer has reported its failure; the block driver closes the file.
                if (!Fun_Transportes(arq, u.Codigo, std::move(lidos[2 * i])) ||
                    !Fun_Comunicacao(arq, u.Codigo, std::move(lidos[2 * i + 1])))
                    return false;
            }
        }
        Fun_Descartar_Bloco_D_Adiante();
        arq.Gravar_Encerramento('D', rotinaReg("D990"));
        ex.mensagem("OK!", true);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_D.Fun_Bloco_D");
        arq.fechar();
        return false;
    }
}

}  // namespace zelta
