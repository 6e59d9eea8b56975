#include "checks/aliquotas_produtos.h"

#include <map>

#include "base/formato.h"
#include "checks/filtro_periodo.h"
#include "db/leitura_paralela.h"

namespace zelta {

namespace {

struct Aliquota {
    const char* coluna;
    const char* cst;          // the CST column that says whether the sales rates apply
    const char* validaA;      // the two rates of a taxed sale; nullptr for entry rates
    const char* validaB;
};

const Aliquota ALIQUOTAS[] = {
    {"ALIQUOTA_PIS", "SITUACAO_TRIBUTARIA_PIS", "0,65", "1,65"},
    {"ALIQUOTA_COFINS", "SITUACAO_TRIBUTARIA_COFINS", "3,00", "7,60"},
    {"ALIQUOTA_PIS_ENTRADA", nullptr, nullptr, nullptr},
    {"ALIQUOTA_COFINS_ENTRADA", nullptr, nullptr, nullptr},
};

ProdutosDoPeriodo lerProdutosDoPeriodo(Camada_BaseDados& db, const ExecucaoSPED& run);

}  // namespace

ProdutosDoPeriodo Fun_Produtos_Do_Periodo(Camada_BaseDados& db, const ExecucaoSPED& run) {
    // The recalculation and the NCM check of one run ask the same: read again only when the
    // database changed in between (or its mark cannot be had).
    struct Lidos {
        std::string chave;
        ProdutosDoPeriodo produtos;
    };
    static Lidos lidos;
    const std::string marca = db.MarcaAlteracoes();
    const std::string chave = marca.empty() ? std::string()
                                            : std::to_string(run.numeroExecucao) + "|" + run.unidades + "|" +
                                                  run.inicio.isoData() + "|" + run.fim.isoData() + "|" + marca;
    if (!chave.empty() && lidos.chave == chave) return lidos.produtos;
    lidos = {};
    ProdutosDoPeriodo p = lerProdutosDoPeriodo(db, run);
    if (!chave.empty()) lidos = {chave, p};
    return p;
}

namespace {

ProdutosDoPeriodo lerProdutosDoPeriodo(Camada_BaseDados& db, const ExecucaoSPED& run) {
    const FiltroPeriodo f{db, run, run.unidades};
    const std::string un = f.un("TABELA_NOTA2.UNIDADE_NEGOCIO");
    // un is " AND <column> IN (...)": the same test as a value of the row. The distinct pairs
    // are merged by code here: the engine keeps a few dozen pairs, where a GROUP BY would sort
    // every item of the month.
    const std::string dasUnidades = un.empty() ? std::string("1") : "CASE WHEN " + un.substr(5) + " THEN 1 ELSE 0 END";
    auto sql = [&](const std::string& recorte) {
        return "SELECT DISTINCT TABELA_NOTA2.CODIGO, " + dasUnidades +
               " AS DAS_UNIDADES FROM TABELA_NOTA2 WHERE TABELA_NOTA2.CODIGO IS NOT NULL AND TABELA_NOTA2.DIA" +
               f.entre() + recorte;
    };
    // The month in parts at once on other connections, each part's groups merged by code; on
    // the program's connection in one statement when that cannot be.
    std::map<std::string, bool> codigos;
    bool lido = false;
    const std::vector<std::string> partes = f.recortes("TABELA_NOTA2.DIA", leiturasSimultaneas());
    auto conexoes = partes.size() > 1 ? ConexaoLeitura::abrir(db, static_cast<int>(partes.size()))
                                      : std::vector<std::unique_ptr<ConexaoLeitura>>{};
    if (conexoes.size() == partes.size() && partes.size() > 1) {
        std::vector<std::vector<std::pair<std::string, bool>>> lidos(partes.size());
        try {
            emParalelo(static_cast<int>(partes.size()), [&](int i) {
                const size_t k = static_cast<size_t>(i);
                auto l = conexoes[k]->consultar(sql(partes[k]));
                while (l->proximo()) lidos[k].emplace_back((*l)[0].texto(), (*l)[1].inteiro() != 0);
            });
            for (const auto& parte : lidos)
                for (const auto& [codigo, daUnidade] : parte) codigos[codigo] = codigos[codigo] || daUnidade;
            lido = true;
        } catch (const ErroBanco&) {
            codigos.clear();   // read again below, where a failure is reported as usual
        }
    }
    if (!lido) {
        auto rs = db.CONSULTA_Carregar(sql(""), true);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            bool& daUnidade = codigos[l[0].texto()];
            daUnidade = daUnidade || l[1].inteiro() != 0;
        }
    }
    ProdutosDoPeriodo p;
    for (const auto& [codigo, daUnidade] : codigos) {
        p.todos.push_back(codigo);
        if (daUnidade) p.dasUnidades.push_back(codigo);
    }
    return p;
}

}  // namespace

std::vector<std::string> Fun_Produtos_Aliquotas_Invalidas(Camada_BaseDados& db, const std::vector<std::string>& codigos) {
    if (codigos.empty()) return {};
    std::string colunas = "TABELA_PRO.CODIGO, TABELA_PRO.DESCRICAO";
    for (const auto& a : ALIQUOTAS) {
        colunas += std::string(", TABELA_PRO.") + a.coluna;
        if (a.cst) colunas += std::string(", TABELA_PRO.") + a.cst;
    }
    const std::string lista = db.Con_Textos(codigos);
    auto rs = db.CONSULTA_Carregar("SELECT " + colunas + " FROM TABELA_PRO WHERE TABELA_PRO.CODIGO IN (" + lista +
                                       ") ORDER BY TABELA_PRO.CODIGO",
                                   true);
    std::vector<std::string> r;
    const Currency cem = Currency::deInteiro(100);
    for (long i = 0; rs && i < rs->RecordCount(); ++i) {
        const auto& l = rs->linha(i);
        size_t k = 2;
        std::string problemas;
        for (const auto& a : ALIQUOTAS) {
            const Valor& v = l[static_cast<int>(k++)];
            const long long cst = a.cst ? l[static_cast<int>(k++)].inteiro() : 0;
            if (v.nulo()) continue;
            const Currency aliq = v.dinheiro();
            std::string erro;
            if (aliq < Currency{} || aliq > cem) erro = "fora de 0 a 100";
            else if (a.validaA && (cst == 1 || cst == 2) && !aliq.zero() && aliq != Currency::deTexto(a.validaA) &&
                     aliq != Currency::deTexto(a.validaB))
                erro = std::string("deve ser ") + a.validaA + " ou " + a.validaB;
            if (!erro.empty())
                problemas += std::string(problemas.empty() ? "" : "; ") + a.coluna + " " + Fmt_Decimal(aliq, 4) +
                             " (" + erro + ")";
        }
        if (!problemas.empty()) r.push_back(l[0].texto() + " - " + l[1].texto() + ": " + problemas);
    }
    return r;
}

}  // namespace zelta
