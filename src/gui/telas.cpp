// The screens of this version, by the command that opens them. A command of the ribbon
// whose screen is not listed here answers that it is not available in this version.
#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/corrections/frm_ope_alterar_chv_nfe.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/efd/frm_selecionar_unidades_negocio.h"
#include "gui/registers/frm_cad_ecf.h"
#include "gui/registers/frm_cad_reducao_z.h"
#include "gui/reports/frm_con_apuracao_cst.h"
#include "gui/reports/frm_con_apuracao_pc_produto.h"
#include "gui/registers/frm_cad_cfop_conta.h"
#include "gui/registers/frm_cad_contador.h"
#include "gui/registers/frm_listagem_cfop.h"

namespace zelta {

void registrarTelasPadrao() {
    Principal::registrarTela(cmd::GERAR_ARQUIVO, [] { return new frm_Ope_Gerar_Arquivo; });
    Principal::registrarTela(cmd::UNIDADES_NEGOCIO, [] { return new frm_Selecionar_Unidades_Negocio; });
    Principal::registrarTela(cmd::RECALCULAR_VALORES, [] { return new frm_Ope_Recalcular_Valores; });
    Principal::registrarTela(cmd::REDUCAO_Z, [] { return new frm_Cad_Reducao_Z; });
    Principal::registrarTela(cmd::ECF, [] { return new frm_Cad_Ecf; });
    Principal::registrarTela(cmd::APURACAO_CST, [] { return new frm_Con_Apuracao_CST; });
    Principal::registrarTela(cmd::APURACAO_PRODUTO, [] { return new frm_Con_Apuracao_PC_Produto; });
    Principal::registrarTela(cmd::CONTABILISTA, [] { return new frm_Cad_Contador; });
    Principal::registrarTela(cmd::CFOP_CONTA, [] { return new frm_Cad_Cfop_Conta; });
    Principal::registrarTela(cmd::CHAVE_NFE_COMPRAS, [] { return new frm_Ope_Alterar_Chv_NFE; });
    // The CFOP check of the core offers the picker on the desktop.
    RegistrarEscolhaCFOP();
    // The check run shows the recalculation screen in its automatic form.
    formaAutomaticaRecalculo() = [](Camada_BaseDados& db, ExecucaoSPED& run, const AcompanhamentoRecalculo& a) {
        return frm_Ope_Recalcular_Valores::ExecutarAutomatico(db, run, a);
    };
}

}  // namespace zelta
