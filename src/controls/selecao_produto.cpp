#include "controls/selecao_produto.h"

#include <functional>

#include "base/interacao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"

namespace zelta {

namespace {
void lerLista(Camada_BaseDados& db, const std::string& sql, const char* nome,
              const std::function<void(const std::vector<Valor>&)>& linha) {
    try {
        auto rs = db.CONSULTA_Carregar(sql, true);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            if (Trim(l[0].texto()).empty()) continue;
            linha(l);
        }
    } catch (const ErroBanco& e) {
        ui().mensagem("Ocorreu o erro " + std::to_string(e.numero) + " - " + e.what() + " e a lista de " + nome +
                          " não foi carregada completamente.",
                      Icone::Erro);
    }
}
}  // namespace

ListasSelecao CarregarListasSelecao(Camada_BaseDados& db, bool mostrarFantasia) {
    ListasSelecao l;
    lerLista(db, "Select DISTINCT GRUPO from TABELA_CATEG WHERE TIPO = 1 ORDER BY GRUPO", "Grupos",
             [&](const std::vector<Valor>& v) { l.grupos.push_back(Trim(v[0].texto())); });
    lerLista(db, "Select DISTINCT SUB_GRUPO from TABELA_CATEG WHERE TIPO = 1 ORDER BY SUB_GRUPO", "Subgrupo",
             [&](const std::vector<Valor>& v) { l.subgrupos.push_back(Trim(v[0].texto())); });
    lerLista(db, "Select NOME, CODIGO, GRUPO, SUB_GRUPO from TABELA_CATEG WHERE TIPO = 1 ORDER BY NOME", "Categorias",
             [&](const std::vector<Valor>& v) {
                 l.categorias.push_back({Trim(v[0].texto()), v[1].texto(), Trim(v[2].texto()), Trim(v[3].texto())});
             });
    l.fornecedores.push_back({" (Todos)", -1});
    l.fornecedores.push_back({" (Nenhum)", -2});
    const std::string nome = mostrarFantasia
                                 ? db.Con_IIf(db.Con_IsNull("FANTASIA") + " OR " + db.Con_Trim("FANTASIA") + " = ''",
                                              "NOME", "FANTASIA")
                                 : std::string("NOME");
    lerLista(db,
             "Select " + nome + " as FORNOME, CODIGO from TABELA_FOR WHERE INATIVO = " + db.Con_Boolean(false) +
                 " ORDER BY 1",
             "Fornecedores",
             [&](const std::vector<Valor>& v) { l.fornecedores.push_back({Trim(v[0].texto()), static_cast<long>(v[1].inteiro())}); });
    lerLista(db, "SELECT APLICACAO FROM TABELA_PRO GROUP BY APLICACAO HAVING APLICACAO IS NOT NULL ORDER BY APLICACAO",
             "Aplicações", [&](const std::vector<Valor>& v) { l.aplicacoes.push_back(Trim(v[0].texto())); });
    lerLista(db, "SELECT FAMILIA FROM TABELA_PRO GROUP BY FAMILIA HAVING FAMILIA IS NOT NULL ORDER BY FAMILIA",
             "Famílias", [&](const std::vector<Valor>& v) { l.familias.push_back(Trim(v[0].texto())); });
    return l;
}

CbSelecao::CbSelecao(ListasSelecao listas) : listas_(std::move(listas)) { escolherFornecedor(0); }

bool CbSelecao::opcaoHabilitada(int opcao) const {
    switch (opcao) {
        case Grupo: return !listas_.grupos.empty();
        case Subgrupo: return !listas_.subgrupos.empty();
        case Categoria: return !listas_.categorias.empty();
        default: return true;
    }
}

void CbSelecao::escolherOpcao(int opcao) {
    if (!opcaoHabilitada(opcao)) return;
    Opcao = opcao;
    switch (opcao) {
        case Geral:
            grupo = subgrupo = categoria = -1;
            NomeGrupo.clear();
            NomeSubGrupo.clear();
            NomeCategoria.clear();
            Categoria_ = "0";
            break;
        case Grupo:
            subgrupo = categoria = -1;
            NomeSubGrupo.clear();
            NomeCategoria.clear();
            Categoria_ = "0";
            if (grupo < 0) escolherGrupo(0);
            break;
        case Subgrupo:
            grupo = categoria = -1;
            NomeGrupo.clear();
            NomeCategoria.clear();
            Categoria_ = "0";
            escolherSubgrupo(subgrupo < 0 ? 0 : subgrupo);
            break;
        case Categoria: escolherCategoria(categoria < 0 ? 0 : categoria); break;
        default: break;
    }
}

void CbSelecao::escolherGrupo(int i) {
    if (i < 0 || i >= static_cast<int>(listas_.grupos.size())) return;
    grupo = i;
    NomeGrupo = listas_.grupos[i];
}

void CbSelecao::escolherSubgrupo(int i) {
    if (i < 0 || i >= static_cast<int>(listas_.subgrupos.size())) return;
    subgrupo = i;
    NomeSubGrupo = listas_.subgrupos[i];
}

void CbSelecao::escolherCategoria(int i) {
    if (i < 0 || i >= static_cast<int>(listas_.categorias.size())) return;
    categoria = i;
    const auto& c = listas_.categorias[i];
    NomeCategoria = c.nome;
    Categoria_ = c.codigo.empty() ? "0" : c.codigo;
    grupo = -1;
    NomeGrupo = c.grupo;
    for (size_t g = 0; g < listas_.grupos.size(); ++g)
        if (listas_.grupos[g] == c.grupo) grupo = static_cast<int>(g);
    subgrupo = -1;
    NomeSubGrupo = c.subgrupo;
    for (size_t s = 0; s < listas_.subgrupos.size(); ++s)
        if (listas_.subgrupos[s] == c.subgrupo) subgrupo = static_cast<int>(s);
}

void CbSelecao::escolherFornecedor(int i) {
    if (i < 0 || i >= static_cast<int>(listas_.fornecedores.size())) return;
    fornecedor = i;
    NomeFornecedor = listas_.fornecedores[i].nome;
    FORNECEDOR = listas_.fornecedores[i].codigo;
}

}  // namespace zelta
