#pragma once
// What the generation screen reads before a run, without the screen: whether a unit takes
// part and an accountant exists, and the lists of accountants and declarant indicators.
#include <string>
#include <vector>

namespace zelta {

class Camada_BaseDados;

struct ItemCodigoDescricao {
    std::string codigo;
    std::string descricao;
};

// "SELECT CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = -1" returns a row.
bool ExisteUnidadeParticipante();
// "SELECT Codigo FROM Tabela_Sped_Contabilista" returns a row.
bool ExisteContabilistaCadastrado();

// "Select <codigo>, <descricao> from <tabela>" of Sped.db. A failure shows "Ocorreu o erro<n> e a
// lista de <legenda> não foi carregada completamente." and keeps the rows read so far.
bool CarregarListaIndicador(const std::string& tabela, const std::string& campoCodigo,
                            const std::string& campoDescricao, const std::string& legenda,
                            std::vector<ItemCodigoDescricao>& itens);
bool CarregarListaIndicador(Camada_BaseDados& sped, const std::string& tabela, const std::string& campoCodigo,
                            const std::string& campoDescricao, const std::string& legenda,
                            std::vector<ItemCodigoDescricao>& itens);
// The accountants (Codigo, Nome) of the business database; failure: "Ocorreu o erro <n> e a lista
// de Contabilista não foi carregada completamente.".
bool CarregarListaContabilistas(std::vector<ItemCodigoDescricao>& itens);

// Position of the entry whose code is the saved number (the settings keep codes as numbers);
// -1 when none.
int PosicaoDoCodigo(const std::vector<ItemCodigoDescricao>& itens, long codigo);

// The three indicator lists of the screen.
struct ListaIndicador {
    const char* tabela;
    const char* campoCodigo;
    const char* campoDescricao;
    const char* legenda;
};
inline constexpr ListaIndicador LISTA_NATUREZA_PJ{"Tabela_Ind_Nat_PJ", "Cod_Ind_Nat_PJ", "Descricao",
                                                  "Indicador da Natureza da Pessoa Jurídica"};
inline constexpr ListaIndicador LISTA_ATIVIDADE{"Tabela_Ind_Tip_Atv_Prepo", "Cod_Ind_Tip_Atv_Prepo", "Descricao",
                                                "Indicador de Tipo de Atividade Preponderante"};
inline constexpr ListaIndicador LISTA_ESPECIAL{"Tabela_Ind_Especial", "Cod_Ind_Especial", "Descricao",
                                               "Indicador de Tipo de Atividade Especial"};

}  // namespace zelta
