#pragma once
// Product steps of the check run and the normalisation of the product register. The report
// steps list products whose register, or whose items in the period, carry CSTs, rates or codes
// the EFD file cannot take; the two entry-rate steps and Fun_Atualizar_Produtos repair
// TABELA_PRO in place instead.
#include <functional>
#include <string>
#include <vector>

#include "checks/contexto_critica.h"

namespace zelta {

// PIS/COFINS rates of the business system's configuration (TABELA_CONFIG).
bool fVerifica_Config(ContextoCritica& c);

// Sales items of the period with a rate the file cannot take, and CST 5 items whose product
// lacks the nature-of-revenue code.
bool Fun_Verifica_Aliquota_PIS_Saida(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Aliquota_COFINS_Saida(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Cod_Nat_CST5(ContextoCritica& c, const std::string& unidades);

// Entry-rate normalisation (with SPED_Entradas_ValorCadastro): every product with entry CST 50
// gets the most frequent entry rate. The mark only changes the progress line.
bool Fun_Verifica_Aliquota_Cofins_Entrada(ContextoCritica& c, bool creditoPresumido);
bool Fun_Verifica_Aliquota_PIS_Entrada(ContextoCritica& c, bool creditoPresumido);

bool fVerifica_ProCad(ContextoCritica& c);
bool Fun_Verifica_Diff_CST_Produtos(ContextoCritica& c);
bool fVerifica_Pro_CST3(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Codigo_Natureza_Receita_PIS(ContextoCritica& c, const std::string& unidades);
bool Fun_Verifica_Produto_NCM(ContextoCritica& c);

// Products of the period's sales with CST 04 (single-phase taxation) whose NCM is not one the
// single-phase list of Sped.db allows (Tabela_NCM_CST4: eight-digit entries match the whole
// code, shorter ones every NCM that starts with them). It informs and never blocks; without
// Sped.db it does nothing.
bool Fun_Verifica_NCM_CST4(ContextoCritica& c, const std::string& unidades);
// Whether the NCM (any punctuation) is allowed with CST 04 by the entries given.
bool Fun_NCM_Permitido_CST4(const std::string& ncm, const std::vector<std::string>& entradas);

// The fixed list of updates that normalises the PIS/COFINS columns of TABELA_PRO (null to
// zero, rates from the configuration, CSTs and rates made consistent). Each statement runs on
// its own; a failing one is treated by the database layer and the list goes on. `barra`
// receives (0, 32) first and then one step per statement. True when it came to the end.
// `soCodigos`, when given, limits it to those products (the automatic recalculation passes the
// products of the period's items, so its cost follows the month and not the register).
bool Fun_Atualizar_Produtos(Camada_BaseDados& db, const std::function<void(long, long)>& barra = {},
                            const std::vector<std::string>* soCodigos = nullptr);

}  // namespace zelta
