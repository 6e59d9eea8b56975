#pragma once
// Block M (mod_Bloco_M): the period's PIS and COFINS assessment, written from the period
// accumulators that blocks C and D filled: credits (M100/M105, M500/M505), contribution
// (M200/M205/M210/M220, M600/M605/M610/M620) and revenue without contribution (M400/M410,
// M800/M810). Reads the run's options, period, incidence regime (COD_INC_TRIB) and sales
// account from execucao().
#include <string>

#include "base/currency.h"
#include "base/data.h"

namespace zelta {

class EscritorEFD;
class Camada_BaseDados;

// Writes M001 ... M990. False (reported under "Module_Bloco_M.Fun_Bloco_M", no M990) on error.
bool Fun_Bloco_M(EscritorEFD& arquivo);

// TABELA_CONFIG's Aliquota_PIS and Aliquota_Cofins (first row). Nothing in the file uses them.
bool PegaAliquotas(Camada_BaseDados& db, Currency& aliquotaPis, Currency& aliquotaCofins);

// base × rate / 100, rounded once to two decimals (half away from zero) from the exact product.
Currency Fun_Valor_Aliquota(Currency base, Currency aliquota);

// The M210/M610 layout with the base adjustment fields applies from January 2019 on.
bool Fun_Leiaute_M210_2019(const Data& inicioPeriodo);

// Parts of the block, each for PIS (pis = true) or COFINS. They write through `arquivo`.
// Credits of one tax (M100/M105 or M500/M505); answers the total credit discounted.
Currency Fun_Imprimir_Creditos(EscritorEFD& arquivo, bool pis);
// M200/M205/M210/M220 and M600/M605/M610/M620.
bool Fun_Imprimir_M200_M210(EscritorEFD& arquivo, Currency totalCreditoDescontado);
bool Fun_Imprimir_M600_M610(EscritorEFD& arquivo, Currency totalCreditoDescontado);
// M220 (pis) or M620 lines, one per adjustment.
bool Fun_Imprimir_Ajustes(EscritorEFD& arquivo, bool pis);
// M400/M410 or M800/M810.
bool Fun_Imprimir_Receitas_Nao_Tributadas(EscritorEFD& arquivo, bool pis);

}  // namespace zelta
