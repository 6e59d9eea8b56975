#pragma once
// The validation report of the check run ("LOGs/SPED_PC_-_Erros_Validacao.txt"): one plain
// text file in Windows-1252 with CR LF, created empty at the start of every check run and
// written only by it. Each check that finds something writes one section:
//   66 plus signs / the centred title / 66 plus signs / empty line / intro / item lines / empty line
#include <string>
#include <string_view>

#include "base/win1252.h"

namespace zelta {

inline constexpr const char* NOME_RELATORIO_VALIDACAO = "SPED_PC_-_Erros_Validacao.txt";

// "++++ NAME ++++" 66 characters wide (counted in characters, not bytes); the extra plus sign
// of an odd width goes to the right. A name too long for the width keeps one "+" each side.
std::string TituloSecao(std::string_view nome, size_t largura = 66);

class RelatorioValidacao {
public:
    // Creates the folder when missing and the file empty (an existing one is replaced).
    bool abrir(const std::string& caminho);
    bool aberto() const { return arquivo_.aberto(); }
    // False when any line could not be written (disk full) or the file not closed.
    bool fechar() { return arquivo_.fechar(); }
    const std::string& caminho() const { return arquivo_.caminho(); }

    // One section. `corpo` holds the item lines, each already ending in CR LF; an empty
    // intro writes no intro line.
    void secao(const std::string& titulo, const std::string& intro, const std::string& corpo);
    // A line of its own (the configuration block at the end of a failed run).
    void linha(std::string_view texto) { arquivo_.linha(texto); }
    void escrever(std::string_view texto) { arquivo_.escrever(texto); }

    int secoes() const { return secoes_; }
    // Item lines written so far (the non-empty lines of every section's body).
    int itens() const { return itens_; }

private:
    ArquivoTexto arquivo_;
    int secoes_ = 0;
    int itens_ = 0;
};

}  // namespace zelta
