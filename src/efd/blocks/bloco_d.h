#pragma once
// Block D (mod_Bloco_D): acquisitions of transport services (D100 with D101/D105) and of
// communication services (D500 with D501/D505) taken from the entry documents of each unit
// of the run; their credit-bearing amounts go to the period accumulators of block M.
// Reads the business database (banco()) and the run's options, period and units.
#include <memory>
#include <string>

#include "db/rowset.h"

namespace zelta {

class EscritorEFD;

// CFOP endings (last three digits) of the documents block D writes.
// Transport: 351 to 356 and 360. Communication: 301 to 306 (acquisition of communication
// services, the CFOPs whose credit base code is 13).
extern const char* const CFOPS_TRANSPORTE;     // "'351','352',...,'360'"
extern const char* const CFOPS_COMUNICACAO;    // "'301',...,'306'"

// D001 ... D990. False on failure (reported under "Module_Bloco_D.Fun_Bloco_D" or the failing
// writer's name; the output file is closed).
bool Fun_Bloco_D(EscritorEFD& arquivo);
// Starts reading every unit's transport and communication documents in the background (block
// C calls it as it begins), for Fun_Bloco_D further on; taken there only when nothing was
// written since. Fun_Descartar_Bloco_D_Adiante lets go of what was not taken.
void Fun_Ler_Bloco_D_Adiante();
void Fun_Descartar_Bloco_D_Adiante();

// Whether the run's period and units have documents for the transport or communication writers.
bool Fun_Verifica_Notas();
// D100 (+ D101/D105) of one unit; lidos: its documents when already read.
bool Fun_Transportes(EscritorEFD& arquivo, const std::string& unidade, std::unique_ptr<RowSet> lidos = nullptr);
// D101 (tax "PIS") or D105 ("COFINS") of one document, by CST.
bool Fun_Transportes_Pis_Cofins(EscritorEFD& arquivo, const std::string& cfop, long link, const std::string& imposto);
// D500 (+ D501/D505) of one unit; lidos: its documents when already read.
bool Fun_Comunicacao(EscritorEFD& arquivo, const std::string& unidade, std::unique_ptr<RowSet> lidos = nullptr);
bool Fun_Comunicacao_Pis_Cofins(EscritorEFD& arquivo, const std::string& cfop, long link, const std::string& imposto);

// COD_MOD and COD_SIT of a transport document: "57" with a CT-e key (situation "02" for
// status 5 or 6), else "08" (situation "02" when cancelled).
struct ModeloSituacaoD100 {
    std::string codMod, codSit;
};
ModeloSituacaoD100 Fun_Modelo_Situacao_D100(const std::string& chave, bool chaveNula, int statusNFe, bool situacao);

// An output CFOP stored on an entry ("5.353") as the matching input one ("1.353").
std::string Fun_CFOP_Entrada(const std::string& cfop);

}  // namespace zelta
