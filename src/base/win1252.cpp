#include "base/win1252.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace zelta {

namespace {

bool soAscii(std::string_view s) {
    for (unsigned char c : s) if (c >= 0x80) return false;
    return true;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t tamanhoSequencia(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

class Conversor {
public:
    Conversor(const char* para, const char* de) { cd_ = iconv_open(para, de); }
    ~Conversor() { if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_); }
    // Converts; an input sequence iconv refuses is replaced by '?' and skipped.
    std::string converter(std::string_view in, bool entradaUtf8) {
        std::lock_guard<std::mutex> trava(m_);
        std::string out;
        out.reserve(in.size() + 8);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            for (unsigned char c : in) out += c < 0x80 ? static_cast<char>(c) : '?';
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL: skip one character of the input.
                size_t pular = entradaUtf8 ? tamanhoSequencia(static_cast<unsigned char>(*src)) : 1;
                if (pular > srcLeft) pular = srcLeft;
                src += pular;
                srcLeft -= pular;
                out += '?';
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
    std::mutex m_;
};

}  // namespace

std::string ParaWin1252(std::string_view utf8) {
    if (soAscii(utf8)) return std::string(utf8);
    static Conversor c("WINDOWS-1252//TRANSLIT", "UTF-8");
    return c.converter(utf8, true);
}

std::string DeWin1252(std::string_view bytes) {
    if (soAscii(bytes)) return std::string(bytes);
    static Conversor c("UTF-8", "WINDOWS-1252");
    return c.converter(bytes, false);
}

ArquivoTexto::~ArquivoTexto() { fechar(); }

bool ArquivoTexto::abrir(const std::string& caminho, bool anexar, bool win1252) {
    fechar();
    f_ = std::fopen(caminho.c_str(), anexar ? "ab" : "wb");
    if (!f_) return false;
    // A large buffer: the generation writes millions of short lines.
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    caminho_ = caminho;
    win1252_ = win1252;
    ok_ = true;
    return true;
}

bool ArquivoTexto::escrever(std::string_view texto) {
    if (!f_) return false;
    if (win1252_ && !soAscii(texto)) {
        std::string t = ParaWin1252(texto);
        ok_ = ok_ && std::fwrite(t.data(), 1, t.size(), f_) == t.size();
    } else {
        ok_ = ok_ && std::fwrite(texto.data(), 1, texto.size(), f_) == texto.size();
    }
    return ok_;
}

bool ArquivoTexto::linha(std::string_view texto) {
    escrever(texto);
    return escrever("\r\n");
}

bool ArquivoTexto::fechar() {
    if (!f_) return ok_;
    bool ok = std::fclose(f_) == 0 && ok_;
    f_ = nullptr;
    ok_ = ok;
    return ok;
}

}  // namespace zelta
