#include "checks/itens_periodo.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "base/texto.h"
#include "checks/criticas_dados.h"
#include "checks/criticas_participantes.h"
#include "checks/passos_documentos.h"
#include "db/colunas_distintas.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/bloco_0.h"
#include "efd/blocks/bloco_c.h"

namespace zelta {

namespace {

int tipo(const Valor& v) { return v.nulo() ? 0 : v.ehInteiro() ? 1 : v.ehReal() ? 2 : 3; }

ChaveValores chave(std::initializer_list<Valor> v) { return ChaveValores{std::vector<Valor>(v)}; }

std::string literal(const Camada_BaseDados& db, const Valor& v, bool texto) {
    if (v.nulo()) return "NULL";
    if (texto) return db.Con_Texto(v.texto());
    return v.texto();
}

// The conditions of the steps as the bits of one column (one value per row to carry, not
// twenty).
class Marcas {
public:
    void operator+=(const std::string& condicao) {
        sql_ += std::string(sql_.empty() ? "" : " + ") + "CASE WHEN " + condicao + " THEN " + std::to_string(1LL << n_++) +
                " ELSE 0 END";
    }
    std::string sql() const { return "(" + sql_ + ")"; }

private:
    std::string sql_;
    int n_ = 0;
};

// Columns of the read after those of the invalid-data check of the documents (documents, then
// items): the item's number, the product's register and the CSTs compared, the marks.
constexpr int D = 35;
constexpr int C_NOTA_NUMERO = 1, C_NOTA_SERIE = 2, C_NOTA_DIA = 3, C_FORNECEDOR = 14, C_CODIGO = 23;
// After the marks, what two later steps read: the purchase date as text, the supplier's
// code and country and whether it is abroad.
// Then block 0's columns of the period's products (COLUNAS_PRODUTOS_DO_PERIODO), and of the
// documents that name its participants (Colunas_Documentos_Com_Parte: three codes and marks).
enum Coluna {
    C_NUMERO = D, C_PRO, C_DESCRICAO, C_NCM, C_UNIDADE, C_NATUREZA, C_ST_PIS, C_ST_COFINS, C_MARCAS,
    C_COMPRA, C_FOR_CODIGO, C_FOR_PAIS, C_FOR_EXTERIOR, C_BLOCO0,
    C_PARTE = C_BLOCO0 + static_cast<int>(std::size(COLUNAS_PRODUTOS_DO_PERIODO)),
    // The party steps' client, supplier and marks (Coluna_Partes_Dos_Documentos).
    C_PARTES_DOC = C_PARTE + 4,
    C_PROPRIAS = C_PARTES_DOC + 3
};
// Block 0's columns by their place among its own.
constexpr int B0_PADRAO = 2, B0_MODELO02 = 3, B0_INCIDENCIA = 4, B0_PRODUTO = 5;
constexpr int C_NOTA_LINK = 0;
// Bits of C_MARCAS, in the order they are added.
enum Marca {
    M_PIS, M_COFINS, M_CST5, M_CST4, M_SEM_CADASTRO, M_STS, M_CST3_FORMULA, M_CST3_SEM_VALOR, M_CST4_NATUREZA,
    M_DOCUMENTO, M_ITEM_ATIVO, M_SONDAS, M_NEGATIVOS = M_SONDAS + 5
};

}  // namespace

const char* const COLUNAS_NEGATIVAS_ITENS[] = {"VALOR_ICM",    "BASE_ICM",    "VALOR_IPI", "VALOR_ICM_ST",
                                               "BASE_ICM_ST",  "VALOR_PIS",   "VALOR_COFINS", "DESCONTO"};

bool ChaveValores::operator<(const ChaveValores& o) const {
    const size_t n = std::min(v.size(), o.v.size());
    for (size_t i = 0; i < n; ++i) {
        const Valor &a = v[i], &b = o.v[i];
        const int ta = tipo(a), tb = tipo(b);
        if (ta != tb) return ta < tb;
        if (ta == 1 && a.inteiro() != b.inteiro()) return a.inteiro() < b.inteiro();
        if (ta == 2 && a.real() != b.real()) return a.real() < b.real();
        if (ta == 3) {
            const int r = a.texto().compare(b.texto());
            if (r != 0) return r < 0;
        }
    }
    return v.size() < o.v.size();
}

namespace {

std::string estadoAtual(ContextoCritica& c, const std::string& unidades) {
    const std::string marcaBanco = c.db.MarcaAlteracoes();
    return marcaBanco.empty() ? std::string() : unidades + "|" + c.entreDatas() + "|" + marcaBanco;
}

}  // namespace

const ItensDoPeriodo* itensDoPeriodoSeAtual(ContextoCritica& c, const std::string& unidades) {
    const std::string estado = estadoAtual(c, unidades);
    return c.itensDoPeriodo && !estado.empty() && c.itensDoPeriodo->estado == estado ? c.itensDoPeriodo.get() : nullptr;
}

namespace {

// Whether the read gathers block 0's product lines: only for the file written right after the
// check run, whose run and database block 0 uses.
bool comBloco0(ContextoCritica& c) {
    return c.run.verificacaoDaGeracao && &c.run == &execucao() && &c.db == &banco() && !Trim(c.run.unidades).empty();
}

// Block 0's columns, or as many NULLs when the read does not gather them.
std::vector<std::string> colunasBloco0(ContextoCritica& c) {
    if (comBloco0(c)) {
        try {
            return Colunas_Produtos_Do_Periodo();
        } catch (const std::exception&) {
            // No standard filter to be had: block 0 reads on its own and reports it.
        }
    }
    return std::vector<std::string>(std::size(COLUNAS_PRODUTOS_DO_PERIODO), "NULL");
}

// Block 0's columns of the documents that name participants, or as many NULLs.
std::vector<std::string> colunasComParte(ContextoCritica& c) {
    if (comBloco0(c)) {
        try {
            std::vector<std::string> r = Colunas_Documentos_Com_Parte();
            if (r.size() == 4) return r;
        } catch (const std::exception&) {
            // Block 0 lists the documents on its own and reports what fails.
        }
    }
    return std::vector<std::string>(4, "NULL");
}

// The statement of the read and where its rows keep each column.
struct LeituraItens {
    std::string sql;
    ColunasDistintas colunas;
};

// The read of the period; `recorte` narrows the period to a part of it (empty: the whole).
// `mais`: columns added after the read's own.
LeituraItens sqlItens(ContextoCritica& c, const std::string& unidades, const std::string& recorte,
                      const std::string& mais = {}) {
    Camada_BaseDados& db = c.db;
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    const std::string V = f.V(), F = f.F();
    const OpcoesGeracao& o = c.run.opcoes;
    const bool comNegativos = o.NfEntrada || o.NfCompra;

    // Each step's condition, as its own statement had it.
    auto aliquotaInvalida = [&](const char* cst, const char* aliquota, const char* validaA, const char* validaB) {
        const std::string s = std::string("TABELA_NOTA2.") + cst, a = std::string("TABELA_NOTA2.") + aliquota;
        return "(TABELA_NOTA1.TIPO <> 45 AND ((" + s + " = 1 AND " + a + " <> " + validaA + " AND " + a + " <> " +
               validaB + ") OR (" + s + " = 2 AND (" + db.Con_IsNull(a) + " OR " + a + " <= 0))))";
    };
    const std::string vendas = "(" + c.condicaoItensVendaDoPeriodo(unidades) + ")";
    const std::string pis = aliquotaInvalida("SITUACAO_TRIBUTARIA_PIS", "ALIQUOTA_PIS", "0.65", "1.65");
    const std::string cofins = aliquotaInvalida("SITUACAO_TRIBUTARIA_COFINS", "ALIQUOTA_COFINS", "3.00", "7.60");
    const std::string cst5 = "((TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS = 5 OR TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS = 5) AND " +
                             db.Con_IsNull("TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS") + ")";
    const std::string cst4 = "(TABELA_PRO.SITUACAO_TRIBUTARIA_PIS = 4 OR TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS = 4)";

    std::string padrao = c.run.filtroPadrao;
    const size_t onde = padrao.find("WHERE");
    padrao = onde == std::string::npos ? Trim(padrao) : padrao.substr(onde + 5);
    // Without the standard filter (made before the checks) no item passes it.
    padrao = "(" + (Trim(padrao).empty() ? std::string("1 = 0") : padrao) + ")";
    const bool doCadastro = o.Entradas_ValorCadastro;
    const std::string stPis = doCadastro ? "TABELA_PRO.Situacao_Tributaria_PIS_Entrada" : "TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS";
    const std::string stCofins =
        doCadastro ? "TABELA_PRO.Situacao_Tributaria_COFINS_Entrada" : "TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS";

    auto semValor = [&](const char* imposto) {
        return std::string("(TABELA_NOTA2.SITUACAO_TRIBUTARIA_") + imposto + " = 3 AND (" +
               db.Con_IsNull("TABELA_PRO.CODIGO") + " OR COALESCE(TABELA_PRO.VALOR_" + imposto + ",0) <= 0))";
    };
    const std::string cst3SemValor =
        "(" + semValor("PIS") + " OR " + semValor("COFINS") + ") AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4,6) OR (" +
        db.Con_IsNull("TABELA_NOTA1.TIPO_IMPRESSAO") + " AND " + db.Con_IsNull("TABELA_NOTA1.SERIE", true) +
        ")) AND TABELA_NOTA1.TIPO NOT IN (5,6,36,37,45) AND TABELA_NOTA2.SITUACAO = " + F + " AND TABELA_NOTA1.FLAG = " +
        V + " AND TABELA_NOTA1.SITUACAO = " + F + " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" +
        ContextoCritica::listaUnidades(unidades) + ")";

    Marcas marcas;
    marcas += pis + " AND " + vendas;
    marcas += cofins + " AND " + vendas;
    marcas += cst5 + " AND " + vendas;
    marcas += cst4 + " AND " + vendas;
    marcas += db.Con_IsNull("TABELA_PRO.CODIGO") + " AND TABELA_NOTA2.SITUACAO = " + F + " AND " + padrao;
    marcas += stPis + " <> " + stCofins + " AND " + padrao;
    marcas += "TABELA_PRO.SITUACAO_TRIBUTARIA_PIS = 3 AND TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS = 3 "
              " AND TABELA_PRO.VALOR_PIS = 0 AND TABELA_PRO.VALOR_COFINS = 0 AND " +
              c.condicaoItensVendaDoPeriodo(unidades, false);
    marcas += cst3SemValor;
    marcas += "TABELA_NOTA2.Situacao_Tributaria_PIS = 4 AND " +
              db.Con_IsNull("TABELA_PRO.Codigo_Natureza_Receita_PIS_Cofins") + " AND TABELA_NOTA1.TIPO <> 45 " +
              Fun_Filtro_Notas_Fiscais(db, unidades);
    marcas += Condicao_Documentos_Do_Periodo(f);
    marcas += "TABELA_NOTA2.SITUACAO = " + F;
    // The probes, in the order of Sonda.
    marcas += Condicao_Notas_Sem_Itens(f);
    marcas += Condicao_Cupons(f) + " AND TABELA_NOTA1.CFOP IS NULL";
    marcas += Condicao_Cupons(f) + " AND TABELA_NOTA2.LINK IS NOT NULL AND TABELA_NOTA2.CFOP IS NULL";
    marcas += Condicao_Importacoes(f);
    marcas += "TABELA_NOTA2.VALOR < 0 AND " + Condicao_Compras_Do_Periodo(f);
    if (comNegativos) {
        const std::string compra = Condicao_Compras(f) + f.un() + " AND TABELA_NOTA1.FLAG = " + V +
                                   " AND TABELA_NOTA2.SITUACAO = " + F + " AND TABELA_NOTA2.TIPO NOT IN (35) ";
        for (const char* n : COLUNAS_NEGATIVAS_ITENS)
            marcas += std::string("(TABELA_NOTA1.") + n + " < 0 OR TABELA_NOTA2." + n + " < 0) AND " + compra;
    }
    // The columns as the rows are read (C_...), each asked of the engine once: the steps and the
    // recalculation name some of the same.
    std::vector<std::string> colunas = Separar_Colunas_Sql(LeituraDadosNotas::colunas());
    for (std::string x : {std::string("TABELA_NOTA2.NUMERO"), std::string("TABELA_PRO.CODIGO"),
                          std::string("TABELA_PRO.DESCRICAO"), std::string("TABELA_PRO.NCM"),
                          std::string("TABELA_PRO.UNIDADE"), std::string("TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS"),
                          stPis, stCofins, marcas.sql(), db.Con_ComoTexto("TABELA_NOTA1.DATA_NF_COMPRA"),
                          std::string("TABELA_FOR.CODIGO"), std::string("TABELA_FOR.PAIS"),
                          "CASE WHEN " + db.Con_Ucase(db.Con_Trim("TABELA_FOR.UF")) + " = 'EX' THEN 1 ELSE 0 END"})
        colunas.push_back(std::move(x));
    for (std::string& x : colunasBloco0(c)) colunas.push_back(std::move(x));
    for (std::string& x : colunasComParte(c)) colunas.push_back(std::move(x));
    colunas.push_back("TABELA_NOTA1.CLIENTE");
    colunas.push_back("TABELA_NOTA1.FORNECEDOR");
    colunas.push_back(Coluna_Partes_Dos_Documentos(c, unidades));
    if (!mais.empty())
        for (std::string& x : Separar_Colunas_Sql(mais)) colunas.push_back(std::move(x));
    LeituraItens r;
    r.colunas = ColunasDistintas(colunas);
    // The documents in their order, each followed by its items, as the invalid-data check of
    // the documents lists them; the other steps take the rows in any order.
    // Every row of this read is of the period: where the marks test it again, the test is true.
    // On the embedded database each row also evaluates the marks' lists of constants, cheaper
    // as equalities.
    std::string lista = Substituir(r.colunas.lista(), "TABELA_NOTA1.DIA" + c.entreDatas(), " 1 = 1 ");
    if (db.TipoBancoDados == TipoBanco::SQLite) lista = Listas_Como_Igualdades(lista);
    r.sql = "SELECT " + lista + " FROM TABELA_NOTA1 " + LeituraDadosNotas::juncoes() +
            " LEFT JOIN TABELA_NOTA2 ON TABELA_NOTA2.LINK = TABELA_NOTA1.LINK "
            " LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
            " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA "
            " WHERE TABELA_NOTA1.DIA" + c.entreDatas() + recorte +
            " ORDER BY TABELA_NOTA1.DIA, TABELA_NOTA1.LINK, TABELA_NOTA2.ITEM";
    return r;
}

// What one part of the read gathers, in its own thread: nothing here reaches the session, the
// log or the check's context.
struct Parcial {
    explicit Parcial(const LeituraDadosNotas& modelo) : dadosNotas(modelo) { r.comPartes = true; }
    ItensDoPeriodo r;
    // Products met for the first time in this part, in the order met: their code as text (what
    // tells two products apart), their register row and whether the file cannot take it.
    struct Produto {
        std::string codigo;
        std::vector<Valor> linha;
        bool problema = false;
    };
    std::vector<Produto> produtos;
    std::unordered_set<std::string> produtosVistos;
    LeituraDadosNotas dadosNotas;
    // The documents' purchase dates (Sql_Datas_Compra's rows) and the foreign suppliers
    // (Sql_Fornecedores_Exterior's), one document at a time: the link of the last one.
    std::vector<std::vector<Valor>> compras;
    std::set<ChaveValores> exterior;
    std::optional<long long> ultimoDocumento;
    // Block 0's rows of the period's products, each distinct row once (by its values as text
    // with their kinds: `chave` is the room reused from row to row).
    std::vector<std::vector<Valor>> produtosBloco0;
    std::unordered_set<std::string> vistosBloco0;
    std::string chave;
    // Block 0's rows of the documents that name participants, each once; the link of the last
    // document met (its items follow it).
    std::set<ChaveValores> comParte;
    std::optional<long long> ultimoComParte;
    // The link of the last document whose parties were noted.
    std::optional<long long> ultimoPartes;
};

// A party of a document with the marks of the steps that look at it.
void anotarParte(const Valor& codigo, int marcas, ItensDoPeriodo& r, std::map<long long, int>& destino) {
    if (codigo.nulo() || marcas == 0) return;
    if (!codigo.ehInteiro()) {
        r.comPartes = false;
        return;
    }
    destino[codigo.inteiro()] |= marcas;
}

// Block 0's columns of an item: kept when the item names a product and falls in one of the
// three sets, and not met before in this part.
void produtoBloco0(const Leitor& x, Parcial& p) {
    if (x[C_BLOCO0 + B0_PRODUTO].nulo()) return;
    if (x[C_BLOCO0 + B0_PADRAO].inteiro() != 1 && x[C_BLOCO0 + B0_MODELO02].inteiro() != 1 &&
        x[C_BLOCO0 + B0_INCIDENCIA].inteiro() != 1)
        return;
    std::string& k = p.chave;
    k.clear();
    constexpr int n = static_cast<int>(std::size(COLUNAS_PRODUTOS_DO_PERIODO));
    for (int i = 0; i < n; ++i) {
        const Valor& v = x[C_BLOCO0 + i];
        k += v.nulo() ? 'n' : v.ehInteiro() ? 'i' : v.ehReal() ? 'r' : 't';
        if (!v.nulo()) k += v.texto();
        k += '\x1f';
    }
    if (!p.vistosBloco0.insert(k).second) return;
    std::vector<Valor> linha;
    linha.reserve(n);
    for (int i = 0; i < n; ++i) linha.push_back(x[C_BLOCO0 + i]);
    p.produtosBloco0.push_back(std::move(linha));
}

void lerLinha(const Leitor& x, Parcial& p, bool comNegativos) {
    ItensDoPeriodo& r = p.r;
    const long long bits = x[C_MARCAS].inteiro();
    auto m = [&](int marca) { return (bits >> marca & 1) != 0; };
    const bool mPis = m(M_PIS), mCofins = m(M_COFINS), mCst5 = m(M_CST5), mCst4 = m(M_CST4);
    if (mPis || mCofins || mCst5 || mCst4) {
        ItensDoPeriodo::Venda& v = r.vendas[chave({x[C_CODIGO], (mPis || mCofins) ? x[C_NUMERO] : Valor()})];
        v.descricao = x[C_DESCRICAO];
        v.ncm = x[C_NCM];
        v.pis |= mPis;
        v.cofins |= mCofins;
        v.cst5 |= mCst5;
        v.cst4 |= mCst4;
    }
    if (m(M_SEM_CADASTRO)) r.semCadastro.insert(chave({x[C_CODIGO]}));
    if (m(M_STS)) r.stsDiferentes.insert(chave({x[C_CODIGO], x[C_NUMERO], x[C_DESCRICAO], x[C_ST_PIS], x[C_ST_COFINS]}));
    if (m(M_CST3_FORMULA)) r.cst3Formula.insert(chave({x[C_PRO], x[C_DESCRICAO]}));
    if (m(M_CST3_SEM_VALOR)) {
        auto& d = r.cst3SemValor[chave({x[C_CODIGO]})];
        if (!x[C_DESCRICAO].nulo()) d.insert(chave({x[C_DESCRICAO]}));
    }
    if (m(M_CST4_NATUREZA)) r.cst4SemNatureza.insert(chave({x[C_CODIGO]}));
    if (m(M_DOCUMENTO)) p.dadosNotas.linha(x, m(M_ITEM_ATIVO));
    produtoBloco0(x, p);
    if (const Valor& parte = x[C_PARTE + 3]; !parte.nulo() && parte.inteiro() != 0) {
        const long long link = x[C_NOTA_LINK].inteiro();
        if (p.ultimoComParte != link) p.comParte.insert(chave({x[C_PARTE], x[C_PARTE + 1], x[C_PARTE + 2], parte}));
        p.ultimoComParte = link;
    }
    if (const long long link = x[C_NOTA_LINK].inteiro(); p.ultimoPartes != link) {
        p.ultimoPartes = link;
        const Valor& v = x[C_PARTES_DOC + 2];
        const int marcas = v.nulo() ? 0 : static_cast<int>(v.inteiro());
        anotarParte(x[C_PARTES_DOC], marcas & 7, r, r.clientesDoc);
        anotarParte(x[C_PARTES_DOC + 1], (marcas & 8 ? 1 : 0) | (marcas & 6), r, r.fornecedoresDoc);
    }
    if (m(M_DOCUMENTO) && !x[C_PRO].nulo() && p.produtosVistos.insert(x[C_PRO].texto()).second) {
        std::vector<Valor> linha{x[C_PRO], x[C_DESCRICAO], x[C_UNIDADE], x[C_NCM], x[C_NATUREZA]};
        const bool problema = !Problemas_Cadastro_Produto(linha).empty();
        p.produtos.push_back({x[C_PRO].texto(), std::move(linha), problema});
    }
    r.sondas |= static_cast<unsigned>(bits >> M_SONDAS) & 31u;
    if (m(M_DOCUMENTO)) {
        const long long link = x[C_NOTA_LINK].inteiro();
        if (p.ultimoDocumento != link && !x[C_COMPRA].nulo())
            p.compras.push_back({x[C_NOTA_LINK], x[C_NOTA_NUMERO], x[C_NOTA_SERIE], x[C_NOTA_DIA], x[C_COMPRA]});
        p.ultimoDocumento = link;
        if (x[C_FOR_EXTERIOR].inteiro() == 1 && !x[C_FOR_CODIGO].nulo())
            p.exterior.insert(chave({x[C_FOR_CODIGO], x[C_FOR_PAIS]}));
    }
    if (comNegativos) {
        for (size_t k = 0; k < std::size(COLUNAS_NEGATIVAS_ITENS); ++k) {
            if (!m(M_NEGATIVOS + static_cast<int>(k))) continue;
            auto& nomes = r.negativos[COLUNAS_NEGATIVAS_ITENS[k]][chave({x[C_NOTA_NUMERO], x[C_NOTA_DIA]})];
            if (!x[C_FORNECEDOR].nulo()) nomes.insert(chave({x[C_FORNECEDOR]}));
        }
    }
}

// The parts put together in their order: what one read of the whole period would have gathered
// (the last row met gives a sale's description, the first one a product's register row, the
// documents' report follows the documents' order).
void juntar(ItensDoPeriodo& r, std::vector<Parcial>& partes) {
    std::unordered_set<std::string> vistos;
    r.comPartes = !partes.empty();
    for (Parcial& p : partes) {
        ItensDoPeriodo& q = p.r;
        for (auto& [k, v] : q.vendas) {
            ItensDoPeriodo::Venda& d = r.vendas[k];
            d.descricao = std::move(v.descricao);
            d.ncm = std::move(v.ncm);
            d.pis |= v.pis;
            d.cofins |= v.cofins;
            d.cst5 |= v.cst5;
            d.cst4 |= v.cst4;
        }
        r.semCadastro.merge(q.semCadastro);
        r.stsDiferentes.merge(q.stsDiferentes);
        r.cst3Formula.merge(q.cst3Formula);
        for (auto& [k, d] : q.cst3SemValor) r.cst3SemValor[k].merge(d);
        r.cst4SemNatureza.merge(q.cst4SemNatureza);
        for (auto& [coluna, notas] : q.negativos)
            for (auto& [nota, nomes] : notas) r.negativos[coluna][nota].merge(nomes);
        for (Parcial::Produto& pr : p.produtos)
            if (vistos.insert(pr.codigo).second && pr.problema) {
                ChaveValores k = chave({pr.linha[0]});
                r.produtosDoPeriodo[std::move(k)] = std::move(pr.linha);
            }
        r.dadosNotas += p.dadosNotas.fim();
        r.sondas |= q.sondas;
        r.comPartes = r.comPartes && q.comPartes;
        for (const auto& [k, m] : q.clientesDoc) r.clientesDoc[k] |= m;
        for (const auto& [k, m] : q.fornecedoresDoc) r.fornecedoresDoc[k] |= m;
    }
}

// What the parts gathered for later steps, kept as the rows of those steps' statements: the
// purchase dates in the documents' order, the foreign suppliers by code.
// `marca`: the database's change mark when the read began (empty: none to tell later whether
// it still holds).
void guardarLinhas(ContextoCritica& c, const std::string& unidades, ItensDoPeriodo& r, std::vector<Parcial>& partes,
                   const std::string& marca) {
    std::vector<std::vector<Valor>> compras, exterior;
    std::set<ChaveValores> fornecedores;
    for (Parcial& p : partes) {
        for (auto& linha : p.compras) compras.push_back(std::move(linha));
        fornecedores.merge(p.exterior);
    }
    for (const ChaveValores& k : fornecedores) exterior.push_back(k.v);
    r.unidades = unidades;
    r.linhas[Sql_Datas_Compra(c, unidades)] = std::make_shared<const RowSet>(
        Colunas({"LINK", "NUMERO", "SERIE", "DIA", "COMPRA"}), std::move(compras));
    r.linhas[Sql_Fornecedores_Exterior(c, unidades)] =
        std::make_shared<const RowSet>(Colunas({"CODIGO", "PAIS"}), std::move(exterior));
    // Block 0's product rows, for the file to come: a row met in two parts is kept twice, which
    // block 0 gathers as it gathers the rows of its own parts.
    if (!marca.empty() && comBloco0(c)) {
        std::vector<std::vector<Valor>> produtos;
        for (Parcial& p : partes)
            for (auto& linha : p.produtosBloco0) produtos.push_back(std::move(linha));
        Fun_Oferecer_Produtos_Do_Periodo(colunasBloco0(c), c.entreDatas(), marca, std::move(produtos));
        std::set<ChaveValores> comParte;
        for (Parcial& p : partes) comParte.merge(p.comParte);
        std::vector<std::vector<Valor>> documentos;
        for (const ChaveValores& k : comParte) documentos.push_back(k.v);
        Fun_Oferecer_Documentos_Com_Parte(colunasComParte(c), c.entreDatas(), marca, std::move(documentos));
    }
}

// Reads one part on a connection of its own (in a worker thread).
void lerParte(ConexaoLeitura& con, const LeituraItens& q, Parcial& p, bool comNegativos) {
    auto bruto = con.consultar(q.sql);
    LeitorReordenado l(*bruto, q.colunas.posicoes());
    while (l.proximo()) lerLinha(l, p, comNegativos);
    if (l.falhou()) throw ErroBanco(erro::GENERICO, "a leitura dos itens do período falhou");
}

// The read done by the recalculation's parts: each part gathers as lerParte would.
class ItensNoRecalculo final : public LeituraConjunta {
public:
    ItensNoRecalculo(ContextoCritica& c, const std::string& unidades)
        : c_(c), unidades_(unidades), modelo_(c.db), comNegativos_(c.run.opcoes.NfEntrada || c.run.opcoes.NfCompra) {}
    std::vector<std::string> recortes(int n) override {
        return filtroDoPasso(c_, unidades_).recortes("TABELA_NOTA1.DIA", n);
    }
    std::string sql(const std::string& recorte, const std::string& colunas) override {
        LeituraItens q = sqlItens(c_, unidades_, recorte, colunas);
        posicoes_ = q.colunas.posicoes();
        return q.sql;
    }
    const std::vector<int>& posicoes() const override { return posicoes_; }
    int colunasProprias() const override { return C_PROPRIAS; }
    void iniciar(int partes) override {
        estado_ = estadoAtual(c_, unidades_);
        marca_ = c_.db.MarcaAlteracoes();
        lidas_.clear();
        lidas_.reserve(static_cast<size_t>(partes));
        for (int i = 0; i < partes; ++i) lidas_.emplace_back(modelo_);
    }
    void linha(int parte, const Leitor& l) override { lerLinha(l, lidas_[static_cast<size_t>(parte)], comNegativos_); }
    void concluir() override {
        if (estado_.empty()) return;   // no mark to tell later whether it still holds
        auto lido = std::make_shared<ItensDoPeriodo>();
        lido->estado = estado_;
        lido->comNegativos = comNegativos_;
        juntar(*lido, lidas_);
        guardarLinhas(c_, unidades_, *lido, lidas_, marca_);
        lido->partes = static_cast<int>(lidas_.size());
        c_.itensDoPeriodo = lido;
    }

private:
    ContextoCritica& c_;
    std::string unidades_;
    const LeituraDadosNotas modelo_;
    const bool comNegativos_;
    std::string estado_, marca_;
    std::vector<Parcial> lidas_;
    std::vector<int> posicoes_;
};

}  // namespace

std::unique_ptr<LeituraConjunta> itensDoPeriodoNoRecalculo(ContextoCritica& c, const std::string& unidades) {
    // A watched job that already failed reads nothing more.
    if (c.db.VigiaAtiva() && c.db.FalhaDaVigia().houve()) return nullptr;
    return std::make_unique<ItensNoRecalculo>(c, unidades);
}

std::string Sql_Itens_Do_Periodo(ContextoCritica& c, const std::string& unidades) {
    return sqlItens(c, unidades, "").sql;
}

std::shared_ptr<const RowSet> linhasDoPeriodo(ContextoCritica& c, const std::string& sql) {
    if (!c.itensDoPeriodo) return nullptr;
    const ItensDoPeriodo* lido = itensDoPeriodoSeAtual(c, c.itensDoPeriodo->unidades);
    if (!lido) return nullptr;
    auto it = lido->linhas.find(sql);
    return it == lido->linhas.end() ? nullptr : it->second;
}

const ItensDoPeriodo& itensDoPeriodo(ContextoCritica& c, const std::string& unidades, int partes) {
    const std::string estado = estadoAtual(c, unidades);
    if (c.itensDoPeriodo && !estado.empty() && c.itensDoPeriodo->estado == estado) return *c.itensDoPeriodo;
    Camada_BaseDados& db = c.db;
    const std::string marca = db.MarcaAlteracoes();
    const bool comNegativos = c.run.opcoes.NfEntrada || c.run.opcoes.NfCompra;
    const LeituraItens inteira = sqlItens(c, unidades, "");
    const std::string& sql = inteira.sql;
    auto lido = std::make_shared<ItensDoPeriodo>();
    lido->estado = estado;
    lido->comNegativos = comNegativos;
    const LeituraDadosNotas modelo(db);

    // Parts of at least one day each, on other connections, when the database lets them read
    // what this one sees; otherwise (or for one part) the whole period here, as one read.
    const std::vector<std::string> r =
        filtroDoPasso(c, unidades).recortes("TABELA_NOTA1.DIA", partes > 0 ? partes : leiturasSimultaneas());
    int n = static_cast<int>(r.size());
    std::vector<std::unique_ptr<ConexaoLeitura>> conexoes;
    // A watched job that already failed reads nothing more: the read below answers that failure.
    if (n > 1 && !(db.VigiaAtiva() && db.FalhaDaVigia().houve())) conexoes = ConexaoLeitura::abrir(db, n);
    std::vector<Parcial> lidas;
    bool umaSo = conexoes.size() != static_cast<size_t>(n) || n < 2;
    if (!umaSo) {
        std::vector<LeituraItens> sqls;
        for (const std::string& s : r) sqls.push_back(sqlItens(c, unidades, s));
        lidas.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) lidas.emplace_back(modelo);
        db.Erro_Limpar();
        try {
            emParalelo(n, [&](int i) {
                const size_t k = static_cast<size_t>(i);
                lerParte(*conexoes[k], sqls[k], lidas[k], comNegativos);
            });
        } catch (const ErroBanco& e) {
            // Reported by this connection as if the whole period's read had failed here: the
            // same error, log line and statement. It throws unless asked to try again, and then
            // the period is read once more here.
            if (!db.falha(e.numero, e.what(), true, "Camada_BaseDados.CONSULTA_Abrir", sql))
                throw ErroBanco(db.ErroNumero, db.ErroDescricao);
            umaSo = true;
        }
        conexoes.clear();
    }
    if (umaSo) {
        n = 1;
        lidas.clear();
        lidas.emplace_back(modelo);
        auto bruto = db.CONSULTA_Abrir(sql, true);
        if (!bruto) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        LeitorReordenado l(*bruto, inteira.colunas.posicoes());
        while (l.proximo()) lerLinha(l, lidas.front(), comNegativos);
        if (l.falhou()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    }
    juntar(*lido, lidas);
    guardarLinhas(c, unidades, *lido, lidas, marca);
    lido->partes = n;
    c.itensDoPeriodo = lido;
    return *lido;
}

std::vector<size_t> ordemDoBanco(Camada_BaseDados& db, const std::vector<std::vector<Valor>>& linhas,
                                 const std::vector<bool>& texto, const std::string& ordem) {
    std::vector<size_t> r;
    if (linhas.empty()) return r;
    if (linhas.size() == 1) return {0};
    const size_t n = texto.size();
    std::string sql = "SELECT column" + std::to_string(n + 1) + " FROM (VALUES ";
    for (size_t i = 0; i < linhas.size(); ++i) {
        sql += i ? ",(" : "(";
        for (size_t k = 0; k < n; ++k) sql += literal(db, linhas[i][k], texto[k]) + ",";
        sql += std::to_string(i) + ")";
    }
    sql += ") AS V ORDER BY " + ordem + ", column" + std::to_string(n + 1);
    auto rs = db.CONSULTA_Carregar(sql, true);
    if (!rs || rs->RecordCount() != static_cast<long>(linhas.size()))
        throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    for (long i = 0; i < rs->RecordCount(); ++i) r.push_back(static_cast<size_t>(rs->linha(i)[0].inteiro()));
    return r;
}

Valor maiorNoBanco(Camada_BaseDados& db, const std::set<ChaveValores>& textos) {
    if (textos.empty()) return Valor();
    if (textos.size() == 1) return textos.begin()->v[0];
    std::vector<std::vector<Valor>> linhas;
    for (const auto& t : textos) linhas.push_back({t.v[0]});
    return linhas[ordemDoBanco(db, linhas, {true}, "column1 DESC").front()][0];
}

}  // namespace zelta
