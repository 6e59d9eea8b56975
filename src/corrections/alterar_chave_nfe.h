#pragma once
// The access key of purchase notes received as NF-e: the notes of a period (optionally only
// those holding a product), the key checked against its note (issue year and month, supplier
// CNPJ, note number, check digit) and written at once. Values reach SQL as bound parameters.
#include <string>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

struct NotaChaveNFe {
    long long link = 0;
    Data data;                 // Data_NF_Compra
    long long numero = 0;
    Currency valor;
    std::string fornecedor;    // TABELA_FOR.NOME
    std::string cnpj;          // TABELA_FOR.CNPJ, as stored
    std::string chave;         // "" when null
};

// The period check of the report screens: each date "dd/mm/yyyy" after 1900, start not after
// end. Shows the message and answers the field to focus ("DataIni"/"Datafim"), "" when good.
std::string ConferirPeriodo(const std::string& inicio, const std::string& fim);

// The purchase notes (types 5, 6, 36, 37) whose Data_NF_Compra falls in the period, ordered by
// that date; with a product code only notes holding an item of it. False on failure (reported
// under frm_Ope_Alterar_Chv_NFE.Fun_Carrega_Grid) or with no note (message).
bool Fun_Carrega_Grid(Camada_BaseDados& db, const Data& inicio, const Data& fim, const std::string& produto,
                      std::vector<NotaChaveNFe>& notas);

// The key against its note; shows the length or invalid-key message.
bool Fun_Valida_ChaveNFe(const std::string& chave, const NotaChaveNFe& nota);

// A key typed in the grid: digits only, and no digit beyond 44.
bool AceitaTeclaChave(const std::string& atual, char tecla);

enum class ResultadoAtualizacao { Gravada, Limpa, NaoAfetada, Recusada, Falhou };

// Writes the key of the note (an empty key asks first and stores null). The note's `chave`
// follows what was stored.
ResultadoAtualizacao Sub_Atualiza_Nota(Camada_BaseDados& db, NotaChaveNFe& nota, const std::string& chave);

// Leaving a grid row whose key may have been edited: true when the row may be left (a full
// valid key is offered for saving first).
bool PodeSairDaLinha(Camada_BaseDados& db, NotaChaveNFe& nota, const std::string& chave, bool alterada);

}  // namespace zelta
