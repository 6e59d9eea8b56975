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

// A letter followed by a combining accent (the decomposed form some keyboards and imports
// produce) becomes the one composed letter, so it converts as such and not as "?". Only the
// compositions Windows-1252 can hold are needed.
struct Composicao {
    char32_t marca;
    const char* bases;        // ASCII letters
    const char32_t* compostas; // one per base, same order
};

const char32_t GRAVE[] = {0xC0, 0xC8, 0xCC, 0xD2, 0xD9, 0xE0, 0xE8, 0xEC, 0xF2, 0xF9};
const char32_t AGUDO[] = {0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD};
const char32_t CIRCUNFLEXO[] = {0xC2, 0xCA, 0xCE, 0xD4, 0xDB, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
const char32_t TIL[] = {0xC3, 0xD1, 0xD5, 0xE3, 0xF1, 0xF5};
const char32_t TREMA[] = {0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0x178, 0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF};
const char32_t ANEL[] = {0xC5, 0xE5};
const char32_t CEDILHA[] = {0xC7, 0xE7};
const char32_t CARON[] = {0x160, 0x17D, 0x161, 0x17E};

const Composicao COMPOSICOES[] = {
    {0x300, "AEIOUaeiou", GRAVE},
    {0x301, "AEIOUYaeiouy", AGUDO},
    {0x302, "AEIOUaeiou", CIRCUNFLEXO},
    {0x303, "ANOano", TIL},
    {0x308, "AEIOUYaeiouy", TREMA},
    {0x30A, "Aa", ANEL},
    {0x327, "Cc", CEDILHA},
    {0x30C, "SZsz", CARON},
};

void acrescentarUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The combining mark (U+0300..U+036F, two bytes CC 80 .. CD AF) at position i, or 0.
char32_t marcaEm(std::string_view s, size_t i) {
    if (i + 1 >= s.size()) return 0;
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    if ((a != 0xCC && a != 0xCD) || (b & 0xC0) != 0x80) return 0;
    const char32_t cp = ((a & 0x1F) << 6) | (b & 0x3F);
    return cp >= 0x300 && cp <= 0x36F ? cp : 0;
}

char32_t compor(char base, char32_t marca) {
    for (const auto& c : COMPOSICOES) {
        if (c.marca != marca) continue;
        for (size_t k = 0; c.bases[k]; ++k)
            if (c.bases[k] == base) return c.compostas[k];
    }
    return 0;
}

}  // namespace

std::string ComporAcentos(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            const char32_t marca = marcaEm(utf8, i + 1);
            const char32_t composta = marca ? compor(c, marca) : 0;
            if (composta) {
                acrescentarUtf8(out, composta);
                i += 2;   // the mark's two bytes
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace {

// Text whose letters are all ASCII or of U+00A0..U+00FF (the accented letters of Portuguese),
// without combining marks: Windows-1252 holds those at the code point's own value. False,
// having written part of `out`, for anything else.
bool latin1Direto(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (i + 1 >= utf8.size()) return false;
        const auto d = static_cast<unsigned char>(utf8[i + 1]);
        if (c == 0xC2 && d >= 0xA0 && d <= 0xBF) out += static_cast<char>(d);
        else if (c == 0xC3 && d >= 0x80 && d <= 0xBF) out += static_cast<char>(d + 0x40);
        else return false;
        ++i;
    }
    return true;
}

}  // namespace

std::string ParaWin1252(std::string_view utf8) {
    if (soAscii(utf8)) return std::string(utf8);
    std::string direto;
    if (latin1Direto(utf8, direto)) return direto;
    static Conversor c("WINDOWS-1252//TRANSLIT", "UTF-8");
    return c.converter(ComporAcentos(utf8), true);
}

std::string DeWin1252(std::string_view bytes) {
    if (soAscii(bytes)) return std::string(bytes);
    static Conversor c("UTF-8", "WINDOWS-1252");
    return c.converter(bytes, false);
}

ArquivoTexto::~ArquivoTexto() { fechar(); }

bool ArquivoTexto::abrir(const std::string& caminho, bool anexar, bool win1252) {
    fechar();
    copia_ = nullptr;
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
    std::string convertido;
    if (win1252_ && !soAscii(texto)) {
        convertido = ParaWin1252(texto);
        texto = convertido;
    }
    ok_ = ok_ && std::fwrite(texto.data(), 1, texto.size(), f_) == texto.size();
    if (copia_) copia_(texto);
    return ok_;
}

bool ArquivoTexto::linha(std::string_view texto) {
    escrever(texto);
    return escrever("\r\n");
}

bool ArquivoTexto::fechar() {
    copia_ = nullptr;
    if (!f_) return ok_;
    bool ok = std::fclose(f_) == 0 && ok_;
    f_ = nullptr;
    ok_ = ok;
    return ok;
}

}  // namespace zelta
