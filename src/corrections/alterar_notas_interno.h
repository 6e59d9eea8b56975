#pragma once
// What the parts of the note editor share (loading and grid, cell checks, saving): the
// routine prefix of its error reports, the column titles and the reading of a cell's number.
// Only the editor's own files include it.
#include <optional>
#include <string>

#include "base/currency.h"
#include "corrections/alterar_notas.h"
#include "db/camada_basedados.h"

namespace zelta::alterar_notas_interno {

inline constexpr const char* ROTINA = "frm_Ope_Alterar_Notas.";

void logar(const ErroBanco& e, const char* rotina);
std::optional<Currency> numero(const std::string& texto);
Currency valorCelula(const std::string& texto);
std::string moeda(Currency v);
std::string dinheiroTexto(const Valor& v);
std::string taxaTexto(const Valor& v);
std::string inteiroTexto(const Valor& v);

inline const char* const TITULOS[ColunaItem::Total] = {
    "Item", "Código", "Descrição", "Qtd.", "Valor Unit.", "Valor Total", "CFOP", "CST ICMS", "Alíquota ICMS",
    "Base ICMS", "Valor ICMS", "Alíquota ICMS ST", "Base ICMS ST", "Valor ICMS ST", "CST IPI", "Alíquota IPI",
    "Base IPI", "Valor IPI", "CST PIS", "Alíquota PIS", "Base PIS", "Valor PIS", "CST COFINS", "Alíquota COFINS",
    "Base COFINS", "Valor COFINS", "", "", "", "", "", "", "Base ST Ret", "Aliq. ST Ret", "Valor ST Ret"};

}  // namespace zelta::alterar_notas_interno
