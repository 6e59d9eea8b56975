#pragma once
// Block C writers that work from summaries rather than document by document: model 02
// consumer notes (C380 to C385), utility bills (C500 to C505) and fiscal-printer closings
// (C400 to C485). The block C driver calls them per business unit; each answers true when
// done and false on failure, and a false answer ends block C.
#include <string>

namespace zelta {

// Model 02 notes of the unit (when SPED_NfVendaNaoECF is set).
bool Fun_Notas_Nao_ECF(const std::string& unidade);
// Electricity, water and gas bills of the units (when SPED_NfEntrada or SPED_NfCompra is set).
bool Fun_Notas_Contas_De_Energia(const std::string& unidades);
// Fiscal printers and their Redução Z closings of the unit (when SPED_NfCupom is set).
bool Fun_Notas_Cupom(const std::string& unidade);

}  // namespace zelta
