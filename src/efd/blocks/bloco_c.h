#pragma once
// Block C of the EFD-Contribuições file for goods documents (module mod_Bloco_C): the block
// frame, one C010 per business unit, each document as C100 with its import complement
// C120 and its items as C170 (NFC-e: the consolidation C175). While it walks the items it
// feeds the period accumulators that block M turns into the assessment.
//
// Everything is written through the run's record writer (execucao().escritor) and counted
// in the block C counter.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/currency.h"
#include "db/leitura_paralela.h"

namespace zelta {

class CarregadorNotas;
class ClassNota;
class Camada_BaseDados;

// The whole block: C001, per unit C010 and its writers, C990. False when a writer failed
// or the run was stopped (no C990 then).
bool Fun_Bloco_C();
// Lists the first unit's documents and starts reading their first batch in the background
// (the generation calls it before block 0), for Fun_Bloco_C; taken there only when nothing was
// written since. Fun_Descartar_Bloco_C_Adiante lets go of what was not taken.
void Fun_Ler_Bloco_C_Adiante();
void Fun_Descartar_Bloco_C_Adiante();

// The unit's documents for block C, in the file's order (Sql_Links_Notas_Fiscais): those read
// ahead in linksLidos when they still hold, read here otherwise. Nothing when the read failed
// (reported, unless `calado`).
std::optional<std::vector<long>> Links_Notas_Fiscais(const std::string& unidade, LeituraAdiante linksLidos = {},
                                                     bool calado = false);
// C100/C120/C170/C175 of one business unit, its documents `links` read by `carregador`. Once
// the unit's last batch is asked for, `seguinte` (when given) names the next unit's documents,
// whose first batch is then read ahead.
bool Fun_Notas_Fiscais(const std::string& unidade, const std::vector<long>& links, CarregadorNotas& carregador,
                       const std::function<const std::vector<long>&()>& seguinte = nullptr);
// The statement that lists a unit's documents for C100, in the order they are written.
std::string Sql_Links_Notas_Fiscais(Camada_BaseDados& db, const std::string& unidade);

// The WHERE text that selects the documents of a unit for C100 (after "WHERE TIPO <> 45"),
// from the run's options, period and unit filter. `unidade` may also be a list of codes
// joined by "," (the check of CST 4 products selects the documents of all the run's units).
std::string Fun_Filtro_Notas_Fiscais(Camada_BaseDados& db, const std::string& unidade);

// "1" when the document was issued by the other party, "0" when by the company.
std::string Fun_Indicador_Emitente(const ClassNota& nota, const std::string& unidade);

// The CFOP of an entry from the supplier's outgoing CFOP (four digits). Unlisted CFOPs come
// back unchanged.
std::string Fun_Converte_CFOP(const std::string& cfop, bool ehST, const std::string& cstICMS);

// The import declaration number of a document; empty when there is none.
std::string Fun_Busca_Num_Doc_Importacao(long link);

// COD_MOD and COD_SIT of a document.
struct ModeloSituacao {
    std::string modelo;
    std::string situacao;
};
ModeloSituacao Fun_Modelo_Situacao(const ClassNota& nota);

// C175: the NFC-e items consolidated by CFOP, CSTs and rates (one table per document).
struct LinhaC175 {
    std::string cfop;          // four digits
    Currency valorOperacao;
    Currency desconto;
    std::string cstPis;        // "00"
    Currency basePis, aliquotaPis, valorPis;
    std::string cstCofins;
    Currency baseCofins, aliquotaCofins, valorCofins;
    // CST 03 (by quantity): whole units sold and the amount per unit.
    Currency quantidadePis, aliquotaQuantPis, quantidadeCofins, aliquotaQuantCofins;
    std::string codigoConta;   // of the first item of the row
};
using TabelaC175 = std::vector<LinhaC175>;
struct ClassItem;
bool Fun_Add_RegC175(TabelaC175& tabela, const ClassItem& item);
bool Fun_Imprimir_RegC175(const TabelaC175& tabela);

// The product report of the run: products with CST 05 and no rate, written to
// "Produtos_com_Pendencias.txt" in the output folder. True when it wrote the report.
bool Fun_Verifica_PIS_COFINS_C175();

}  // namespace zelta
