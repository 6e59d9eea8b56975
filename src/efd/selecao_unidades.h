#pragma once
// The choice of the business units that take part in the file (column SPED = -1 of
// TABELA_UNIDADE_NEGOCIO), without its screen: the chosen units must belong to one company and
// include its head office, and the choice is saved all or nothing.
#include <functional>
#include <string>
#include <vector>

namespace zelta {

class Camada_BaseDados;

struct LinhaUnidadeNegocio {
    long codigo = 0;
    std::string texto;      // "RAZAO SOCIAL (11222333000181)", "SEM CNPJ" for a unit without one
    bool marcada = false;   // SPED = -1
};

class SelecaoUnidadesNegocio {
public:
    // Reads the units in CNPJ order (pCarregarUN); OK starts disabled. False on a read error
    // (reported as "frm_Selecionar_Unidades_Negocio.pCarregarUN").
    bool pCarregarUN(Camada_BaseDados& db);

    const std::vector<LinhaUnidadeNegocio>& linhas() const { return linhas_; }
    bool okHabilitado() const { return ok_; }

    // Ticking or unticking line i (TreeView1_NodeCheck): the first unit chosen must be a head
    // office (otherwise the tick is taken back at once), and units of another company disable OK.
    void TreeView1_NodeCheck(size_t i, bool marcada);

    // OK: refuses with "Uma Matriz deve ser Selecionada!" when no head office is ticked;
    // otherwise saves every line in one transaction and shows "Alterações efetuadas com
    // sucesso!". A failure rolls everything back. True when saved. aoDesabilitarOk lets the
    // screen grey OK out before the success message shows.
    bool Botao_Ok_Click(Camada_BaseDados& db, const std::function<void()>& aoDesabilitarOk = {});

    // Closing with unsaved changes asks whether to save the units chosen; Yes saves and closes
    // when the save succeeded, No closes without saving. True when it may close.
    bool PodeFechar(Camada_BaseDados& db);

    // The line text's head-office test and company root (characters 9 to 12 and 1 to 8 of its
    // last 15 characters, the CNPJ and the closing parenthesis).
    static bool Matriz(const std::string& texto);
    static std::string RaizCNPJ(const std::string& texto);

private:
    bool algumaMatrizMarcada() const;
    std::vector<LinhaUnidadeNegocio> linhas_;
    bool ok_ = false;
};

}  // namespace zelta
