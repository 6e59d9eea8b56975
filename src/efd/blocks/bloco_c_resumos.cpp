// Model 02 consumer notes (C380, C381, C385) and electricity, water and gas bills (C500, C501,
// C505) of block C.
#include "efd/blocks/bloco_c_resumos.h"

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
#include "efd/blocks/bloco_c_comum.h"
#include "efd/blocks/bloco_m.h"
#include "efd/escritor_registros.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

using bloco_c::Codigo_Unidade;
using bloco_c::Fim_Periodo;
using bloco_c::Inicio_Periodo;

namespace {

// The tax of an item writer names its columns (SITUACAO_TRIBUTARIA_PIS ...): only these two.
void conferirImposto(const std::string& imposto) {
    if (imposto != "PIS" && imposto != "COFINS") throw std::invalid_argument("Imposto inválido: " + imposto);
}

std::unique_ptr<RowSet> consultar(Comando& cmd) {
    auto rs = cmd.consultar();
    if (!rs) throw std::runtime_error("A consulta não retornou resultado");
    return rs;
}

std::string textoOuVazio(const Valor& v) { return v.nulo() ? std::string() : Trim(v.texto()); }
std::string dataOuVazia(const Valor& v) { return v.nulo() ? std::string() : Fmt_Data_Efd(v.data()); }

// ---------------------------------------------------------------- model 02 notes

// The model 02 notes of a unit: sales without a fiscal printer, with a series, confirmed and
// not cancelled, in the period. Three parameters (period start, period end, unit), or with
// `unidade` their values written in, for a connection of its own.
std::string selecaoModelo02(const Camada_BaseDados& db, std::optional<long long> unidade = std::nullopt) {
    return " WHERE TABELA_NOTA1.TIPO IN (1,2) "
           "      AND " + db.Con_IsNull("TABELA_NOTA1.SERIE", true) +
           "      AND " + db.Con_IsNull("TABELA_NOTA1.TIPO_IMPRESSAO") +
           "      AND TABELA_NOTA1.FLAG = " + db.Con_Boolean(true) +
           "      AND TABELA_NOTA1.SITUACAO = " + db.Con_Boolean(false) +
           "      AND TABELA_NOTA1.DIA BETWEEN " + bloco_c::Periodo_Entre(db, unidade.has_value()) +
           "      AND TABELA_NOTA1.UNIDADE_NEGOCIO = " + (unidade ? std::to_string(*unidade) : std::string("?")) + " ";
}

const char* const JUNCAO_ITENS =
    " FROM TABELA_NOTA2 "
    "      LEFT JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
    "      LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO ";

std::unique_ptr<RowSet> consultarModelo02(Camada_BaseDados& db, const std::string& sql, long long unidade) {
    auto cmd = db.Preparar(sql, true);
    cmd->bind(1, Inicio_Periodo()).bind(2, Fim_Periodo()).bind(3, unidade);
    return consultar(*cmd);
}

// The statements of a unit's model 02 notes, over a selection from selecaoModelo02: the notes'
// count, numbers, dates and total (C380); their items summed by product and each tax's CST and
// rate (C381, C385); and by product and both taxes' treatments (the revenue accumulators).
struct SqlModelo02 {
    std::string notas, pis, cofins, receita;
};

std::string sqlItensModelo02(const Camada_BaseDados& db, const std::string& imposto, const std::string& selecao) {
    const std::string n2 = "TABELA_NOTA2.";
    return "SELECT TABELA_NOTA2.CODIGO AS CODIGO, " + n2 + "SITUACAO_TRIBUTARIA_" + imposto + " AS CST, "
           "       SUM(TABELA_NOTA2.VALOR) AS VALOR_ITENS, SUM(" + n2 + "BASE_" + imposto + ") AS BASE, " + n2 +
           "ALIQUOTA_" + imposto + " AS ALIQUOTA, SUM(" + n2 + "VALOR_" + imposto + ") AS VALOR_IMPOSTO, "
           "       MAX(TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS) AS Cod_Nat_Rec, "
           "       SUM(" + bloco_c::Sql_Quantidade_Inteira(db) + ") AS QUANT_BC, "
           "       MAX(TABELA_PRO.VALOR_" + imposto + ") AS VALOR_UNIDADE " +
           JUNCAO_ITENS + selecao + " GROUP BY TABELA_NOTA2.CODIGO, " + n2 + "SITUACAO_TRIBUTARIA_" + imposto + ", " +
           n2 + "ALIQUOTA_" + imposto;
}

SqlModelo02 sqlModelo02(const Camada_BaseDados& db, const std::string& selecao) {
    SqlModelo02 q;
    q.notas = "SELECT COUNT(*) AS QUANTIDADE, MIN(TABELA_NOTA1.NUMERO) AS NUMERO_INICIAL, "
              "       MAX(TABELA_NOTA1.NUMERO) AS NUMERO_FINAL, "
              "       MIN(TABELA_NOTA1.DIA) AS DIA_INICIAL, MAX(TABELA_NOTA1.DIA) AS DIA_FINAL, "
              "       SUM(TABELA_NOTA1.VALOR) AS VALOR FROM TABELA_NOTA1 " +
              selecao;
    q.pis = sqlItensModelo02(db, "PIS", selecao);
    q.cofins = sqlItensModelo02(db, "COFINS", selecao);
    q.receita =
        "SELECT TABELA_NOTA2.CODIGO AS CODIGO, "
        "       TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS AS CST_PIS, TABELA_NOTA2.ALIQUOTA_PIS AS ALIQ_PIS, "
        "       TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS AS CST_COFINS, TABELA_NOTA2.ALIQUOTA_COFINS AS ALIQ_COFINS, "
        "       SUM(TABELA_NOTA2.VALOR) AS VALOR_ITENS, SUM(TABELA_NOTA2.BASE_PIS) AS BASE_PIS, "
        "       SUM(TABELA_NOTA2.BASE_COFINS) AS BASE_COFINS, "
        "       MAX(TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS) AS COD_NAT_REC, "
        "       SUM(" + bloco_c::Sql_Quantidade_Inteira(db) + ") AS QUANT_BC, "
        "       MAX(TABELA_PRO.VALOR_PIS) AS VALOR_UNIDADE_PIS, MAX(TABELA_PRO.VALOR_COFINS) AS VALOR_UNIDADE_COFINS " +
            std::string(JUNCAO_ITENS) + selecao +
            " GROUP BY TABELA_NOTA2.CODIGO, TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS, TABELA_NOTA2.ALIQUOTA_PIS, "
            "          TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS, TABELA_NOTA2.ALIQUOTA_COFINS";
    return q;
}

// A unit's model 02 statements read at once, each on a connection of its own, while the
// program's connection waits; a set left null (none of them when that cannot be) is read on
// the program's connection where it is used.
struct LidosModelo02 {
    std::unique_ptr<RowSet> notas, pis, cofins, receita;
};

LidosModelo02 lerModelo02(Camada_BaseDados& db, long long unidade, LeiturasEmFundo& adiante) {
    LidosModelo02 l;
    const SqlModelo02 q = sqlModelo02(db, selecaoModelo02(db, unidade));
    l.notas = adiante.tomar(db, q.notas);
    l.pis = adiante.tomar(db, q.pis);
    l.cofins = adiante.tomar(db, q.cofins);
    l.receita = adiante.tomar(db, q.receita);
    if (l.notas && l.pis && l.cofins && l.receita) return l;
    l = {};
    try {
        auto lidos = carregarAoMesmoTempo(db, {q.notas, q.pis, q.cofins, q.receita});
        if (lidos.size() == 4) {
            l.notas = std::move(lidos[0]);
            l.pis = std::move(lidos[1]);
            l.cofins = std::move(lidos[2]);
            l.receita = std::move(lidos[3]);
        }
    } catch (const ErroBanco&) {
        l = {};
    }
    return l;
}

// The sales of the model 02 notes enter the revenue accumulators with the CST, rate and base
// of each tax: grouped by product and both treatments, as the coupons of a printer day are.
bool acumularReceitaModelo02(Camada_BaseDados& db, long long unidade, std::unique_ptr<RowSet> lido) {
    auto rs = lido ? std::move(lido) : consultarModelo02(db, sqlModelo02(db, selecaoModelo02(db)).receita, unidade);
    for (long i : bloco_c::Ordem_Das_Linhas(*rs, {{"CODIGO", false}, {"CST_PIS", true}, {"ALIQ_PIS", true},
                                                   {"CST_COFINS", true}, {"ALIQ_COFINS", true}})) {
        rs->Mover(i);
        const RowSet& g = *rs;
        const int cstPis = static_cast<int>(g["CST_PIS"].inteiro()), cstCofins = static_cast<int>(g["CST_COFINS"].inteiro());
        if (cstPis == 3 || cstCofins == 3) {
            if (!Fun_Receita_Venda_por_Unidade(g["VALOR_ITENS"].dinheiro(), cstPis, cstCofins, g["QUANT_BC"].dinheiro(),
                                               g["VALOR_UNIDADE_PIS"].dinheiro().arredondar(4),
                                               g["VALOR_UNIDADE_COFINS"].dinheiro().arredondar(4)))
                return false;
            continue;
        }
        if (!pSomaReceitaBruta(g["VALOR_ITENS"].dinheiro(), static_cast<int>(g["CST_PIS"].inteiro()),
                               static_cast<int>(g["CST_COFINS"].inteiro()), textoOuVazio(g["COD_NAT_REC"]),
                               g["ALIQ_PIS"].dinheiro(), g["ALIQ_COFINS"].dinheiro(), g["BASE_PIS"].dinheiro(),
                               g["BASE_COFINS"].dinheiro()))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- bills

// Bills: entries whose CFOP ends in 251 to 257, confirmed and not cancelled, of the units and
// the period; one row per document. Two parameters (period start and end), or with comValores
// the period written in, for a connection of its own.
std::string sqlContas(const Camada_BaseDados& db, const std::string& unidades, bool comValores = false) {
    const std::string T = db.Con_Boolean(true);
    return "SELECT TABELA_NOTA1.LINK AS LINK, MAX(TABELA_NOTA1.NUMERO) AS Numero, "
           "       MAX(TABELA_FOR.CNPJ) AS Fornecedor, MAX(TABELA_NOTA1.FORNECEDOR) AS Codigo_Fornecedor, "
           "       MAX(TABELA_NOTA1.DATA_NF_COMPRA) AS Data_Compra, "
           "       MAX(TABELA_NOTA1.DIA) AS Data_Inclusao, MAX(TABELA_NOTA1.VALOR) AS Valor, "
           "       MAX(TABELA_NOTA1.VALOR_ICM) AS Valor_ICM, MAX(TABELA_NOTA1.VALOR_PIS) AS Valor_PIS, "
           "       MAX(TABELA_NOTA1.VALOR_COFINS) AS Valor_Cofins, MAX(TABELA_NOTA1.CFOP) AS Cfop "
           "  FROM TABELA_NOTA1 "
           "       LEFT JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR "
           "       LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
           " WHERE (" + db.Con_Right("TABELA_NOTA1.CFOP", 3) + " IN ('251','252','253','254','255','256','257') "
           "       AND (TABELA_NOTA1.TIPO IN (5,6,36,37) "
           "            OR (TABELA_NOTAS.ENTRADA = " + T + "                OR TABELA_NOTAS.NOTA_TERCEIROS = " + T +
           ")))"
           "   AND TABELA_NOTA1.DIA BETWEEN " + bloco_c::Periodo_Entre(db, comValores) +
           "   AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + bloco_c::Lista_Unidades(unidades) + ") "
           "   AND TABELA_NOTA1.FLAG = " + T +
           "   AND TABELA_NOTA1.SITUACAO = " + db.Con_Boolean(false) +
           " GROUP BY TABELA_NOTA1.LINK "
           " ORDER BY TABELA_NOTA1.LINK";
}

// The items of a bill summed by CST of the tax. The account comes from a CFOP-to-account
// table reduced to one row per CFOP, so a CFOP mapped twice does not count its items twice.
std::string sqlItensConta(const std::string& imposto) {
    const std::string cst = "TABELA_NOTA2.SITUACAO_TRIBUTARIA_" + imposto;
    return "SELECT " + cst + " AS CST, "
           "       SUM(TABELA_NOTA2.VALOR) AS Valor_Itens, SUM(TABELA_NOTA2.BASE_" + imposto + ") AS Base, "
           "       MAX(TABELA_NOTA2.ALIQUOTA_" + imposto + ") AS Aliquota, SUM(TABELA_NOTA2.VALOR_" + imposto +
           ") AS Valor_Imposto, "
           "       MAX(CONTAS.CODIGO_CONTA) AS Conta_Contabil "
           "  FROM TABELA_NOTA2 "
           "       LEFT JOIN (SELECT CFOP, MAX(CODIGO_CONTA) AS CODIGO_CONTA FROM TABELA_SPED_CFOP_CONTA "
           "                  GROUP BY CFOP) CONTAS ON TABELA_NOTA2.CFOP = CONTAS.CFOP "
           " WHERE TABELA_NOTA2.LINK = ? "
           " GROUP BY " + cst +
           " ORDER BY " + cst;
}

bool itensDaConta(Comando& cmd, const std::string& cfop, long link, const std::string& imposto) {
    const std::string cfopDigitos = Fun_Somente_Numeros(cfop);
    const bool pis = imposto == "PIS";
    cmd.bind(1, static_cast<long long>(link));
    auto rs = consultar(cmd);
    // Nulls first, as the file database lists them.
    for (long i : bloco_c::Ordem_Das_Linhas(*rs, {{"CST", true}})) {
        rs->Mover(i);
        const RowSet& g = *rs;
        const Currency base = g["Base"].dinheiro(), aliquota = g["Aliquota"].dinheiro();
        // The line's tax is its own base times its rate, and so is the credit it gives.
        const Currency valor = Fun_Valor_Aliquota(base, aliquota);
        // The CST goes as it is stored.
        Gravar_Registro_Ou_Falhar(pis ? "C501" : "C505",
                                  {textoOuVazio(g["CST"]), g["Valor_Itens"].dinheiro(), "04", base, aliquota, valor,
                                   textoOuVazio(g["Conta_Contabil"])},
                                  pis ? "Module_Bloco_C.Fun_RegC501" : "Module_Bloco_C.Fun_RegC505");
        if (g["CST"].nulo()) continue;
        const int cst = static_cast<int>(g["CST"].inteiro());
        if (!Fun_CST_Credito(cst) || !Fun_CFOP_Gerador_Credito(cfopDigitos)) continue;
        const bool ok = pis ? Fun_Acumula_Credito_Item(cst, base, aliquota, valor, cst, {}, {}, {}, cfopDigitos)
                            : Fun_Acumula_Credito_Item(cst, {}, {}, {}, cst, base, aliquota, valor, cfopDigitos);
        if (!ok) return false;
    }
    return true;
}

// The entry CFOP of a bill written with the supplier's CFOP.
std::string cfopDeEntrada(std::string cfop) {
    cfop = Trim(cfop);
    if (!cfop.empty() && cfop[0] == '5') cfop[0] = '1';
    else if (!cfop.empty() && cfop[0] == '6') cfop[0] = '2';
    return cfop;
}

// ---------------------------------------------------------------- model 02 notes

// itens and receita: the unit's sums already read (lerModelo02), or null to read them here.
std::string notasNaoEcfPisCofins(const std::string& imposto, const std::string& unidade, std::unique_ptr<RowSet> itens,
                                 std::unique_ptr<RowSet> receita) {
    try {
        conferirImposto(imposto);
        Camada_BaseDados& db = banco();
        EscritorEFD& w = execucao().escritor;
        const long long un = Codigo_Unidade(unidade);
        auto rs = itens ? std::move(itens) : consultarModelo02(db, sqlItensModelo02(db, imposto, selecaoModelo02(db)), un);

        const bool pis = imposto == "PIS";
        // The sales go to the accumulators before the lines are built: a failure then leaves
        // no line counted that the file will not hold.
        if (!pis && !acumularReceitaModelo02(db, un, std::move(receita))) return {};
        const std::string& conta = execucao().contaVendas;
        std::vector<std::string> linhas;
        for (long i : bloco_c::Ordem_Das_Linhas(*rs, {{"CODIGO", false}, {"CST", true}, {"ALIQUOTA", true}})) {
            rs->Mover(i);
            const RowSet& g = *rs;
            Currency base = g["BASE"].dinheiro(), aliquota = g["ALIQUOTA"].dinheiro();
            Fun_CST05_Sem_Aliquota(static_cast<int>(g["CST"].inteiro()), pis, aliquota, base);
            // Each line's tax is its own base × rate, or under CST 03 its whole units × the
            // product's amount per unit.
            std::vector<ValorCampo> campos{Fmt_Zeros(g["CST"].inteiro(), 2), Trim(g["CODIGO"].texto()),
                                           g["VALOR_ITENS"].dinheiro()};
            for (auto& v : bloco_c::Campos_Imposto_Consolidado(static_cast<int>(g["CST"].inteiro()), base, aliquota,
                                                               g["QUANT_BC"].dinheiro(), g["VALOR_UNIDADE"].dinheiro()))
                campos.push_back(std::move(v));
            campos.emplace_back(conta);
            std::string linha = w.Fun_Reg(pis ? "C381" : "C385", campos,
                                          pis ? "Module_Bloco_C.Fun_RegC381" : "Module_Bloco_C.Fun_RegC385");
            if (!linha.empty()) linhas.push_back(std::move(linha));
        }
        return Juntar(linhas, "\r\n");
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Notas_Nao_ECF_PIS_COFINS");
        return {};
    }
}

}  // namespace

std::string Fun_Notas_Nao_ECF_PIS_COFINS(const std::string& imposto, const std::string& unidade) {
    return notasNaoEcfPisCofins(imposto, unidade, nullptr, nullptr);
}

LeiturasEmFundo Fun_Ler_Modelo02_Adiante(const std::string& unidade) {
    Camada_BaseDados& db = banco();
    const SqlModelo02 q = sqlModelo02(db, selecaoModelo02(db, Codigo_Unidade(unidade)));
    return LeiturasEmFundo(db, {q.notas, q.pis, q.cofins, q.receita});
}

bool Fun_Notas_Nao_ECF(const std::string& unidade) { return Fun_Notas_Nao_ECF(unidade, LeiturasEmFundo{}); }

bool Fun_Notas_Nao_ECF(const std::string& unidade, LeiturasEmFundo adiante) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        r.mensagem(Hora_Log() + " - Gravando Notas Fiscais Não Emitidas por ECF...", false);
        const long long un = Codigo_Unidade(unidade);
        LidosModelo02 lidos = lerModelo02(db, un, adiante);
        auto rs = lidos.notas ? std::move(lidos.notas)
                              : consultarModelo02(db, sqlModelo02(db, selecaoModelo02(db)).notas, un);
        if (!rs->vazio() && (*rs)["QUANTIDADE"].inteiro() > 0) {
            const RowSet& n = *rs;
            Gravar_Registro_Ou_Falhar("C380",
                                      // The dates of the first and last notes, not the period's bounds.
                                      {"02", Fmt_Data_Efd(n["DIA_INICIAL"].data()), Fmt_Data_Efd(n["DIA_FINAL"].data()),
                                       EsquerdaUtf8(textoOuVazio(n["NUMERO_INICIAL"]), 6),
                                       EsquerdaUtf8(textoOuVazio(n["NUMERO_FINAL"]), 6), n["VALOR"].dinheiro(), "0"},
                                      "Module_Bloco_C.Fun_RegC380");
            // Each text is written in one piece; a failed item writer has reported its error and
            // the consolidation goes on without its lines.
            for (const char* imposto : {"PIS", "COFINS"}) {
                const bool pis = std::string_view(imposto) == "PIS";
                const std::string texto = notasNaoEcfPisCofins(imposto, unidade, std::move(pis ? lidos.pis : lidos.cofins),
                                                               pis ? nullptr : std::move(lidos.receita));
                if (!texto.empty() && !r.escritor.Gravar_Linha(texto))
                    throw std::runtime_error("Não foi possível gravar os registros de itens das notas modelo 02");
            }
        }
        r.mensagem("OK!", true);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Notas_Nao_ECF");
        return false;
    }
}

// ---------------------------------------------------------------- bills

bool Fun_Notas_Contas_De_Energia_Pis_Cofins(const std::string& cfop, long link, const std::string& imposto) {
    try {
        conferirImposto(imposto);
        auto cmd = banco().Preparar(sqlItensConta(imposto), true);
        return itensDaConta(*cmd, cfop, link, imposto);
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Notas_Contas_De_Energia_Pis_Cofins");
        return false;
    }
}

LeituraAdiante Fun_Ler_Contas_De_Energia_Adiante(const std::string& unidades) {
    return LeituraAdiante(banco(), sqlContas(banco(), unidades, true));
}

bool Fun_Notas_Contas_De_Energia(const std::string& unidades, LeituraAdiante lidas) {
    try {
        Camada_BaseDados& db = banco();
        EscritorEFD& w = execucao().escritor;
        auto rs = lidas.tomar(db, sqlContas(db, unidades, true));
        if (!rs) {
            auto cmd = db.Preparar(sqlContas(db, unidades), true);
            cmd->bind(1, Inicio_Periodo()).bind(2, Fim_Periodo());
            rs = consultar(*cmd);
        }
        if (rs->vazio()) return true;

        // The item statements serve every bill of the unit.
        auto itensPis = db.Preparar(sqlItensConta("PIS"), true);
        auto itensCofins = db.Preparar(sqlItensConta("COFINS"), true);
        // Layout 006 added the electronic document's key at the end; these bills carry none.
        const bool comChave = w.versao() >= 6;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const RowSet& d = *rs;
            // The participant's code as block 0 declares it: the CNPJ's letters and digits, or
            // the supplier's code when it has no CNPJ.
            std::string codPart = Maiusculas(Fun_Somente_Alfanumericos(d["Fornecedor"].texto()));
            if (codPart.empty() && !d["Codigo_Fornecedor"].nulo()) codPart = d["Codigo_Fornecedor"].texto();
            std::vector<ValorCampo> c500 = {
                codPart, "06", "00", "", "",
                textoOuVazio(d["Numero"]), dataOuVazia(d["Data_Compra"]), dataOuVazia(d["Data_Inclusao"]),
                d["Valor"].dinheiro(), d["Valor_ICM"].dinheiro(), "", d["Valor_PIS"].dinheiro(),
                d["Valor_Cofins"].dinheiro()};
            if (comChave) c500.emplace_back("");
            Gravar_Registro_Ou_Falhar("C500", c500, "Module_Bloco_C.Fun_RegC500");

            const std::string cfop = cfopDeEntrada(d["Cfop"].texto());
            const long link = static_cast<long>(d["LINK"].inteiro());
            try {
                if (!itensDaConta(*itensPis, cfop, link, "PIS")) return false;
                if (!itensDaConta(*itensCofins, cfop, link, "COFINS")) return false;
            } catch (const std::exception& e) {
                Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Notas_Contas_De_Energia_Pis_Cofins");
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_C.Fun_Notas_Contas_De_Energia");
        return false;
    }
}

}  // namespace zelta
