#pragma once
// The running program as the fronts and the tests' fixtures create it: the session
// (sessao/sessao_programa.h), the generation run (efd/execucao.h) and the hooks that the fronts
// and the tests set on the subsystems. While it lives, the run and the hooks are the current
// ones that execucao(), ganchosGeracao(), ganchosCritica() and the others answer; the entry
// points receive `sessao` and `execucao` (Gerar_Arquivo_EFD, Critica_esta_OK,
// Recalcular_Valores ...).
#include <functional>

#include "checks/critica.h"
#include "checks/municipios_ibge.h"
#include "checks/recalculo_valores.h"
#include "checks/reconstrucao_itens.h"
#include "efd/execucao.h"
#include "registers/tabela_cfop.h"
#include "sessao/sessao_programa.h"

namespace zelta {

class Programa {
public:
    Programa();
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    SessaoPrograma sessao;
    ExecucaoSPED execucao;

    // ---- the subsystems' hooks, each answered by its accessor
    GanchosCritica ganchosCritica;                              // ganchosCritica()
    FormaAutomaticaRecalculo formaRecalculo;                    // formaAutomaticaRecalculo()
    std::function<ConfigReconstrucao()> fonteConfigReconstrucao;  // fonteConfigReconstrucao()
    EscolhaCFOP escolhaCFOP;                                    // the CFOP list screen's choice
    MunicipiosSessao municipios;                                // Ceps.db, kept open

private:
    static void instalar(Programa* p);
    Programa* anterior_ = nullptr;
};

}  // namespace zelta
