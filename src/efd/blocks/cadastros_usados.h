#pragma once
// Block 0 lists the participants, units and items of an establishment from queries over the
// period's documents, and the accounts from the CFOP-to-account register, before the documents
// are written. Some of them end up referred to by no record (a bill or a freight line carries
// no item code, an account mapped to a CFOP nobody used). The validator refuses such records,
// so once the file is complete the unused 0150, 0190, 0200 and 0500 are taken out and the
// counters of block 0 and block 9 follow.
#include <string>

namespace zelta {

struct ResultadoDepuracao {
    bool ok = false;
    long removidos = 0;   // lines taken out
};

// Rewrites the finished file in place (through a temporary file beside it). A participant,
// unit or item stays when a record under an establishment of the same CNPJ refers to it (a
// unit also when a kept 0200 does); an account stays when any record refers to it. An
// establishment of block C or D with nothing under its C010/D010 is not identified there.
// `linha0111`, when given, is put after the 0110, whose IND_APRO_CRED then says the credits are
// apportioned by gross revenue ("2"): block 0 is written before the revenue it states is known,
// and before anyone knows whether a credit is common to several kinds of revenue.
ResultadoDepuracao Fun_Depurar_Cadastros(const std::string& caminho, const std::string& linha0111 = {});

}  // namespace zelta
