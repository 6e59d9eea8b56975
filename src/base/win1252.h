#pragma once
// Text files in Windows-1252 with CR LF line ends, written line by line.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace zelta {

// Converts UTF-8 to Windows-1252. A character Windows-1252 cannot hold is transliterated
// (iconv //TRANSLIT) or, failing that, replaced by "?"; invalid UTF-8 bytes become "?".
// Never throws, never shortens the text silently.
std::string ParaWin1252(std::string_view utf8);
std::string DeWin1252(std::string_view bytes);
// A letter followed by a combining accent becomes the composed letter ("E" + U+0301 -> "É"),
// for the letters Windows-1252 holds; everything else is left as it is. ParaWin1252 does this
// first.
std::string ComporAcentos(std::string_view utf8);

class ArquivoTexto {
public:
    ArquivoTexto() = default;
    ~ArquivoTexto();
    ArquivoTexto(const ArquivoTexto&) = delete;
    ArquivoTexto& operator=(const ArquivoTexto&) = delete;

    // anexar = append to an existing file. Answers false when it cannot be opened.
    bool abrir(const std::string& caminho, bool anexar = false, bool win1252 = true);
    bool aberto() const { return f_ != nullptr; }
    // Writes the text and CR LF. Answers false on a write failure (disk full ...).
    bool linha(std::string_view texto);
    bool escrever(std::string_view texto);   // no line end
    bool fechar();
    // Every byte written from now on is also handed to copia, as it goes to the file (none: no
    // copy). abrir and fechar end the copy.
    void copiarPara(std::function<void(std::string_view)> copia) { copia_ = std::move(copia); }
    // False once a write (or the closing) failed since the file was opened.
    bool semFalhas() const { return ok_; }
    const std::string& caminho() const { return caminho_; }

private:
    std::FILE* f_ = nullptr;
    bool win1252_ = true;
    bool ok_ = true;
    std::string caminho_;
    std::function<void(std::string_view)> copia_;
};

}  // namespace zelta
