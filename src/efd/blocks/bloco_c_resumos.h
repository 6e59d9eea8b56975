#pragma once
// Block C writers that work from summaries rather than document by document: model 02
// consumer notes (C380 to C385), utility bills (C500 to C505) and fiscal-printer closings
// (C400 to C485). The block C driver calls them per business unit; each answers true when
// done and false on failure, and a false answer ends block C.
//
// Every query reads a whole period or a whole printer day of a unit and is grouped in the
// database; rows that the file lists in order are put in order here, byte by byte, so the
// file database and the server write the same file.
#include <memory>
#include <optional>
#include <string>

#include "db/leitura_paralela.h"

#include "base/currency.h"

namespace zelta {

// ---- model 02 consumer notes (when SPED_NfVendaNaoECF is set)
// C380 of the unit's model 02 notes of the period, followed by their items summed by product,
// CST and rate (C381, then C385).
bool Fun_Notas_Nao_ECF(const std::string& unidade);
// The unit's model 02 sums, read in the background while its documents are written, for the
// call below; each is taken there only when nothing was written since its read started.
LeiturasEmFundo Fun_Ler_Modelo02_Adiante(const std::string& unidade);
bool Fun_Notas_Nao_ECF(const std::string& unidade, LeiturasEmFundo lidos);
// The C381 ("PIS") or C385 ("COFINS") lines of the unit, joined by CR LF (none after the last);
// empty on error. The COFINS pass also hands the period's sales to the revenue accumulators.
std::string Fun_Notas_Nao_ECF_PIS_COFINS(const std::string& imposto, const std::string& unidade);

// ---- electricity, water and gas bills (when SPED_NfEntrada or SPED_NfCompra is set)
// One C500 per bill of the units (codes joined by ",") with C501/C505, and their credits.
// lidas: the bills read ahead (Fun_Ler_Contas_De_Energia_Adiante); read here otherwise.
bool Fun_Notas_Contas_De_Energia(const std::string& unidades, LeituraAdiante lidas = {});
// Starts reading the units' bills on another connection, for the call above further on.
LeituraAdiante Fun_Ler_Contas_De_Energia_Adiante(const std::string& unidades);
// The C501 ("PIS") or C505 ("COFINS") lines of one bill, items summed by CST; `cfop` is the
// bill's entry CFOP ("1.253" or "1253").
bool Fun_Notas_Contas_De_Energia_Pis_Cofins(const std::string& cfop, long link, const std::string& imposto);

// ---- fiscal printers and their Redução Z closings (when SPED_NfCupom is set)
// C400 per printer, C405 per closing and, for a closing with a gross sale, the day's coupon
// items of the printer summed by product and tax treatment (C481, then C485).
// lidos: the unit's coupon items read ahead (Fun_Ler_Cupons_Adiante); read here otherwise.
class CuponsAdiante;
bool Fun_Notas_Cupom(const std::string& unidade, CuponsAdiante lidos);
bool Fun_Notas_Cupom(const std::string& unidade);
// The coupon items of a unit's printer days, read on another connection while the unit's
// documents are written, for Fun_Notas_Cupom further on. Taken there only when nothing was
// written to the database since the read started; otherwise read there as always.
class CuponsAdiante {
public:
    CuponsAdiante();
    ~CuponsAdiante();
    CuponsAdiante(CuponsAdiante&&) noexcept;
    CuponsAdiante& operator=(CuponsAdiante&&) noexcept;
    // Waits until the read, if any, has ended.
    void esperar() const;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
    friend CuponsAdiante Fun_Ler_Cupons_Adiante(const std::string& unidade);
    friend bool Fun_Notas_Cupom(const std::string& unidade, CuponsAdiante lidos);
};
CuponsAdiante Fun_Ler_Cupons_Adiante(const std::string& unidade);
// The taxed amount of a closing: the sum of the ";"-separated amounts of
// TOTALIZADORESTRIBUTADOS (an empty value counts as 0), rounded to 2 decimals. nullopt when
// a value is not an amount.
std::optional<Currency> Fun_Soma_Totalizadores(const std::string& totalizadores);

}  // namespace zelta
