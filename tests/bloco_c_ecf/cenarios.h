#pragma once
// The hand-checked data of March 2024 that the tests generate files from, each with the
// block C lines it must give.
#include <string>
#include <vector>

#include "base_ecf.h"

namespace zelta::teste {

// Two printers of unit 1 over three days: printer A closes on the 4th, 5th and 6th (the 6th
// with no gross sale), printer B on the 4th and 6th only, though it sold on the 5th too. The
// 4th has a cancelled coupon item, the 5th one product at two rates, and a coupon item with
// no expense share.
void Cenario_Cupons(BaseEcf& b);
extern const std::vector<std::string> BLOCO_C_CUPONS;

// Model 02 notes 101 to 150 of unit 1, and notes that are not model 02 consolidations.
void Cenario_Modelo02(BaseEcf& b);
extern const std::vector<std::string> BLOCO_C_MODELO02;

// An electricity bill (CFOP 1.253, two items of CST 50) and a water bill from a supplier
// without a CNPJ, with a cancelled bill beside them.
void Cenario_Contas(BaseEcf& b);
extern const std::vector<std::string> BLOCO_C_CONTAS;

}  // namespace zelta::teste
