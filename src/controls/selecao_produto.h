#pragma once
// The product filter of the report and correction screens: "Geral", "Grupo", "Subgrupo" or
// "Categoria", with the supplier, application and family lists, and the results the screens
// read. No widgets here.
#include <string>
#include <vector>

namespace zelta {

class Camada_BaseDados;

struct CategoriaProduto {
    std::string nome, codigo, grupo, subgrupo;
};
struct FornecedorProduto {
    std::string nome;
    long codigo = 0;
};

struct ListasSelecao {
    std::vector<std::string> grupos, subgrupos, aplicacoes, familias;
    std::vector<CategoriaProduto> categorias;
    std::vector<FornecedorProduto> fornecedores;   // starts with " (Todos)" -1 and " (Nenhum)" -2
};

// Reads the lists (blank texts left out). A list that fails is reported and kept as far as it
// was read.
ListasSelecao CarregarListasSelecao(Camada_BaseDados& db, bool mostrarFantasia);

class CbSelecao {
public:
    enum Opcoes { Geral = 0, Grupo = 1, Subgrupo = 2, Categoria = 3 };
    explicit CbSelecao(ListasSelecao listas);

    const ListasSelecao& listas() const { return listas_; }
    bool opcaoHabilitada(int opcao) const;
    void escolherOpcao(int opcao);
    void escolherGrupo(int i);
    void escolherSubgrupo(int i);
    void escolherCategoria(int i);
    void escolherFornecedor(int i);

    int Opcao = Geral;
    int grupo = -1, subgrupo = -1, categoria = -1, fornecedor = 0;   // indices in the lists
    std::string NomeGrupo, NomeSubGrupo, NomeCategoria, Categoria_ = "0", NomeFornecedor;
    long FORNECEDOR = -1;
    std::string Aplicacao, Familia;

private:
    ListasSelecao listas_;
};

}  // namespace zelta
