#pragma once
// Replacing a file the way every part of the program does it: a file counts as present when
// it can be opened for reading; deleting waits at most 5 seconds for the file to go, clearing
// its read-only attribute and letting pending window events run between attempts.
#include <string>

namespace zelta {

bool ArquivoPresente(const std::string& caminho);
// True when the file is gone at the end (or was never there).
bool ExcluirArquivoAguardando(const std::string& caminho, int segundos = 5);
// Deletes destino as above, then renames origem to destino. Does nothing (and answers
// false) when origem is absent.
bool RenomearArquivoSubstituindo(const std::string& origem, const std::string& destino);

}  // namespace zelta
