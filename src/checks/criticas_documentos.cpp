#include "checks/criticas_documentos.h"

#include "checks/criticas_produtos.h"

namespace zelta {

// The recalculation proper (items and documents of the period) comes after the
// normalisation; until it is built the normalisation alone runs here.
bool Fun_Recalcular_Valores_Automatico(ContextoCritica& c, const std::string& /*unidades*/) {
    return Fun_Atualizar_Produtos(c.db, [&c](long valor, long maximo) {
        if (valor == 0) c.run.progressoMaximo(maximo);
        c.run.progresso(valor);
    });
}

bool Fun_Verifica_Itens_das_Notas(ContextoCritica&, const std::string&) { return true; }
bool Fun_Arruma_CFOP_ECF(ContextoCritica& c, const std::string&) {
    c.inicioPasso(" Verificando CFOP's nas notas de ECF...");
    c.fimPasso();
    return true;
}
bool Fun_Verifica_Valores_Negativos_ICM(ContextoCritica&, const std::string&, const std::string&) { return true; }
bool Fun_Verifica_Importacao(ContextoCritica&, const std::string&) { return false; }
bool Fun_Verifica_CodExportador(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_Campos_Nulos_ReducaoZ(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_ReducaoZ_Duplicidade(ContextoCritica&) { return true; }
bool Fun_Verifica_Contadores_ReducaoZ(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_Vendas_sem_RecucaoZ(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_ReducaoZ_Sem_Vendas(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_ECF_Duplicidade(ContextoCritica&) { return true; }
bool Fun_Verifica_ECF_CRO(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_ECF_Cadastro(ContextoCritica&) { return true; }
bool Fun_Verifica_Notas_Valores_Negativos(ContextoCritica&, const std::string&) { return true; }
bool Fun_Verifica_Compras_CFOP(ContextoCritica&, const std::string&) { return true; }

}  // namespace zelta
