#pragma once
// Block 0 (mod_Bloco_0): the company and period (0000), the accountant (0100), the incidence
// regime (0110), each establishment (0140) with the participants (0150), units (0190) and items
// (0200) of its documents, and the accounts (0500). While writing it sets the run values the
// later blocks read (execucao(): versaoLayout, codIncTrib, cfopConta, contaVendas).
#include <string>
#include <vector>

#include "db/valor.h"

namespace zelta {

// The whole block; true when it was written completely (else the output file is closed).
bool Fun_Bloco_0();

// 0100 of the run's accountant; false when the accountant is not registered.
bool Fun_Imprimir_Contabilista();
// The 0500 records; also fills the CFOP-to-account table and the sales account of the run.
bool Fun_Imprimir_Conta_Contabil();
// COD_INC_TRIB from the PIS/COFINS rates of the period's products: "1" non-cumulative only,
// "2" cumulative only, "3" both; empty when the items could not be read (reported), so the
// block stops instead of stating a regime nobody checked.
std::string Fun_Verifica_Incidencia_Tributaria();

// The records of one establishment (unit code). The participants are read with one query over
// the period's documents of that unit; the units and items (and the regime above) come from one
// read of the period's items shared by all units, made again only when the database changed.
bool Fun_Imprimir_Participantes(const std::string& unidade);
bool Fun_Imprimir_Unidade_Medidas(const std::string& unidade);
bool Fun_Imprimir_Produtos(const std::string& unidade);

// Starts reading the participants of the run's documents on another connection, when one can
// be had, while block 0 reads the period's items on the program's connection;
// Fun_Imprimir_Participantes takes those rows, or reads them itself when the read ahead could
// not start or failed. Fun_Encerrar_Participantes_Adiante waits for a read nobody took.
void Fun_Ler_Participantes_Adiante();
void Fun_Encerrar_Participantes_Adiante();

// Block 0's product lines come from the distinct rows of these columns over the period's items
// (TABELA_NOTA2 joined with TABELA_NOTA1 and TABELA_NOTAS, TABELA_NOTA1.DIA in the period).
inline constexpr const char* COLUNAS_PRODUTOS_DO_PERIODO[] = {
    "UN_NOTA", "UN_DESTINO", "EM_PADRAO", "EM_MODELO02", "EM_INCIDENCIA_DOC", "COD_PRO", "UNIDADENANOTA"};
// Those columns ("expression AS NAME", in that order) for this run.
std::vector<std::string> Colunas_Produtos_Do_Periodo();
// A read of the whole period's items that gathered those columns on its way offers their rows
// (each distinct row at least once; rows whose three marks are all 0 may be left out), with the
// columns and period (" BETWEEN first AND last") it read and the database's change mark when it
// began. Block 0 then reads
// only the products of those rows, when nothing was written since and the columns and period are
// its own; otherwise it reads the period's items as usual. Taken once.
void Fun_Oferecer_Produtos_Do_Periodo(const std::vector<std::string>& colunas, const std::string& periodo,
                                      const std::string& marca, std::vector<std::vector<Valor>> linhas);
// Whether the last read of block 0's product lines took the offered rows.
bool Fun_Produtos_Do_Periodo_Aproveitados();

// The same for the documents that name block 0's participants: these columns of the period's
// documents (TABELA_NOTA1 joined with TABELA_NOTAS): the unit, customer and supplier codes, then
// marks that are 0 for a document the participants do not come from. A read that gathered them
// offers each distinct row whose marks are not 0 (any order, at least once); block 0 then reads
// only the registers of those codes, on the same conditions as above.
std::vector<std::string> Colunas_Documentos_Com_Parte();
void Fun_Oferecer_Documentos_Com_Parte(const std::vector<std::string>& colunas, const std::string& periodo,
                                       const std::string& marca, std::vector<std::vector<Valor>> linhas);
// Whether the last list of those documents block 0 made came from the offered rows.
bool Fun_Documentos_Com_Parte_Aproveitados();

// The account of a CFOP (four digits, or with its point) in the run's CFOP-to-account table:
// the last entry of that CFOP; empty when it has none.
std::string Fun_Conta_do_CFOP(const std::string& cfop);

// ---- helpers of the item records (mod_SPED)
// The twelve digits followed by their EAN-13 check digit; empty for anything but 12 digits.
std::string Calcular_EAN_13(const std::string& dozeDigitos);
// An 8-digit code whose check (the code followed by five zeros as an EAN-13) holds.
bool Fun_EAN8_Valido(const std::string& oitoDigitos);
// Bar code of an item code: the code itself when it is an EAN-8 or EAN-13 of Brazil
// (prefix 789 or 790) with a right check digit, else empty.
std::string Fun_Codigo_Barras_Item(const std::string& codItem);
// "M²" -> "M2", "M³" -> "M3", otherwise the first 6 characters.
std::string Fun_Normaliza_Unidade(const std::string& unidade);
// NCM of the file: 1 to 7 characters left-padded with zeros to 8, longer ones cut to 8.
std::string Fun_NCM_Item(const std::string& ncm);

}  // namespace zelta
