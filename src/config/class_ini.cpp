#include "config/class_ini.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "base/texto.h"
#include "base/win1252.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

enum class TipoLinha { Vazia, Comentario, Secao, Chave, Invalida };

struct Linha {
    std::string texto;      // as it stands in the file (without the line end)
    TipoLinha tipo = TipoLinha::Vazia;
    std::string nome;       // section or key name, trimmed
    std::string valor;      // key value, trimmed
};

struct ArquivoIni {
    std::vector<Linha> linhas;
    bool crlf = false;      // the file's own line ends are kept when it is rewritten
    bool bom = false;
};

bool utf8Valido(const std::string& s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        if (i + extra >= n && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

std::string chave(std::string_view s) { return Maiusculas(Trim(s)); }

Linha classificar(std::string texto) {
    Linha l;
    l.texto = std::move(texto);
    std::string t = Trim(l.texto);
    if (t.empty()) {
        l.tipo = TipoLinha::Vazia;
    } else if (t[0] == ';') {
        l.tipo = TipoLinha::Comentario;
    } else if (t[0] == '[') {
        size_t fim = t.find(']');
        if (fim == std::string::npos) {
            l.tipo = TipoLinha::Invalida;
        } else {
            l.tipo = TipoLinha::Secao;
            l.nome = Trim(std::string_view(t).substr(1, fim - 1));
        }
    } else {
        size_t igual = t.find('=');
        std::string nome = igual == std::string::npos ? std::string() : Trim(std::string_view(t).substr(0, igual));
        if (nome.empty()) {
            l.tipo = TipoLinha::Invalida;
        } else {
            l.tipo = TipoLinha::Chave;
            l.nome = nome;
            l.valor = Trim(std::string_view(t).substr(igual + 1));
        }
    }
    return l;
}

ArquivoIni ler(const std::string& caminho) {
    ArquivoIni a;
    std::ifstream in(caminho, std::ios::binary);
    if (!in) return a;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string conteudo = ss.str();
    if (conteudo.rfind("\xEF\xBB\xBF", 0) == 0) {
        a.bom = true;
        conteudo.erase(0, 3);
    }
    if (!utf8Valido(conteudo)) conteudo = DeWin1252(conteudo);
    size_t pos = 0;
    bool primeira = true;
    while (pos < conteudo.size()) {
        size_t fim = conteudo.find('\n', pos);
        std::string linha = conteudo.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
        bool temCr = !linha.empty() && linha.back() == '\r';
        if (temCr) linha.pop_back();
        if (primeira && fim != std::string::npos) a.crlf = temCr;
        primeira = false;
        a.linhas.push_back(classificar(std::move(linha)));
        if (fim == std::string::npos) break;
        pos = fim + 1;
    }
    return a;
}

// Index of the first section line named secao, or -1.
long acharSecao(const ArquivoIni& a, const std::string& secao) {
    const std::string alvo = chave(secao);
    for (size_t i = 0; i < a.linhas.size(); ++i)
        if (a.linhas[i].tipo == TipoLinha::Secao && chave(a.linhas[i].nome) == alvo) return static_cast<long>(i);
    return -1;
}

// One past the last line of the section that starts at inicio.
size_t fimSecao(const ArquivoIni& a, long inicio) {
    size_t i = static_cast<size_t>(inicio) + 1;
    while (i < a.linhas.size() && a.linhas[i].tipo != TipoLinha::Secao) ++i;
    return i;
}

long acharChave(const ArquivoIni& a, long secao, const std::string& nome) {
    if (secao < 0) return -1;
    const std::string alvo = chave(nome);
    size_t fim = fimSecao(a, secao);
    for (size_t i = static_cast<size_t>(secao) + 1; i < fim; ++i)
        if (a.linhas[i].tipo == TipoLinha::Chave && chave(a.linhas[i].nome) == alvo) return static_cast<long>(i);
    return -1;
}

std::string semAspas(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

const std::string* buscarValor(const ArquivoIni& a, const std::string& secao, const std::string& nome) {
    long k = acharChave(a, acharSecao(a, secao), nome);
    return k < 0 ? nullptr : &a.linhas[static_cast<size_t>(k)].valor;
}

std::string resolverArquivo(const std::string& arquivo) {
    return arquivo.empty() ? ClassINI::GetIniFileName() : arquivo;
}

bool gravar(const std::string& caminho, const ArquivoIni& a) {
    std::error_code ec;
    fs::path p(caminho);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    // Written beside the file and renamed over it, so a failure never leaves half a file.
    std::string temporario = caminho + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (a.bom) out << "\xEF\xBB\xBF";
        const char* fimLinha = a.crlf ? "\r\n" : "\n";
        for (const Linha& l : a.linhas) out << l.texto << fimLinha;
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporario, ec);
            return false;
        }
    }
    fs::rename(temporario, caminho, ec);
    if (ec) {
        fs::remove(temporario, ec);
        return false;
    }
    return true;
}

// Leading whole number ("  -12abc" gives -12, "abc" gives 0).
long long numeroInicial(const std::string& texto) {
    std::string t = Trim(texto);
    char* fim = nullptr;
    long long v = std::strtoll(t.c_str(), &fim, 10);
    if (fim == t.c_str()) return 0;
    return v;   // strtoll already clamps on overflow
}

std::string variavel(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string ClassINI::PastaIni() {
    std::string zi = variavel("ZELTA_INI");
    if (!zi.empty()) {
        std::error_code ec;
        if (zi.back() == '/' || fs::is_directory(zi, ec)) return zi.back() == '/' ? zi : zi + "/";
        fs::path pai = fs::path(zi).parent_path();
        return pai.empty() ? std::string("./") : pai.string() + "/";
    }
    std::string xdg = variavel("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return (fs::path(xdg) / "zelta").string() + "/";
    std::string home = variavel("HOME");
    if (home.empty()) home = ".";
    return (fs::path(home) / ".config" / "zelta").string() + "/";
}

bool ClassINI::VerificarArquivo(std::string* erro, bool* ausente, const std::string& arquivo) {
    const std::string caminho = resolverArquivo(arquivo);
    if (ausente) *ausente = false;
    std::error_code ec;
    const fs::file_status st = fs::status(caminho, ec);
    if (st.type() == fs::file_type::not_found) {
        if (ausente) *ausente = true;
        return true;
    }
    if (ec || st.type() == fs::file_type::directory || st.type() != fs::file_type::regular) {
        if (erro) *erro = "O arquivo de configuração " + caminho + " não pode ser lido: não é um arquivo comum";
        return false;
    }
    std::ifstream in(caminho, std::ios::binary);
    if (!in) {
        if (erro) *erro = "O arquivo de configuração " + caminho + " não pode ser lido: " + std::strerror(errno);
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        if (erro) *erro = "O arquivo de configuração " + caminho + " não pode ser lido: falha na leitura";
        return false;
    }
    // Settings are text: a NUL byte means another kind of file (or a damaged one).
    if (ss.str().find('\0') != std::string::npos) {
        if (erro) *erro = "O arquivo de configuração " + caminho + " não é um arquivo de configuração (contém dados binários)";
        return false;
    }
    return true;
}

std::string ClassINI::GetIniFileName(const std::string& nome) {
    std::string zi = variavel("ZELTA_INI");
    std::error_code ec;
    if (!zi.empty() && zi.back() != '/' && !fs::is_directory(zi, ec) && IguaisSemCaixa(nome, "zelta.ini"))
        return zi;
    std::string pasta = PastaIni();
    // The folder may already hold the file under another spelling of the name.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (IguaisSemCaixa(n, nome) && it->is_regular_file(ec)) return pasta + n;
    }
    return pasta + (IguaisSemCaixa(nome, "zelta.ini") ? std::string("zelta.ini") : nome);
}

bool ClassINI::WriteString(const std::string& secao, const std::string& chaveIni, const std::string& valor,
                           const std::string& arquivo) {
    const std::string caminho = resolverArquivo(arquivo);
    ArquivoIni a = ler(caminho);
    std::string limpo;
    limpo.reserve(valor.size());
    for (char c : valor)
        if (c != '\r' && c != '\n') limpo += c;

    long s = acharSecao(a, secao);
    if (s < 0) {
        if (!a.linhas.empty() && a.linhas.back().tipo != TipoLinha::Vazia) a.linhas.push_back(classificar(""));
        a.linhas.push_back(classificar("[" + secao + "]"));
        a.linhas.push_back(classificar(chaveIni + "=" + limpo));
        return gravar(caminho, a);
    }
    long k = acharChave(a, s, chaveIni);
    if (k >= 0) {
        Linha& l = a.linhas[static_cast<size_t>(k)];
        l = classificar(l.nome + "=" + limpo);   // the key keeps its own spelling
        return gravar(caminho, a);
    }
    // New key: after the section's last non-empty line, so blank separators stay below it.
    size_t fim = fimSecao(a, s);
    size_t pos = fim;
    while (pos > static_cast<size_t>(s) + 1 && a.linhas[pos - 1].tipo == TipoLinha::Vazia) --pos;
    a.linhas.insert(a.linhas.begin() + static_cast<long>(pos), classificar(chaveIni + "=" + limpo));
    return gravar(caminho, a);
}

std::string ClassINI::GetString(const std::string& secao, const std::string& chaveIni, const std::string& padrao,
                                int tamanho, const std::string& arquivo) {
    ArquivoIni a = ler(resolverArquivo(arquivo));
    const std::string* v = buscarValor(a, secao, chaveIni);
    std::string r = v ? semAspas(*v) : padrao;
    if (tamanho <= 0) return {};
    if (TamanhoUtf8(r) > static_cast<size_t>(tamanho - 1)) r = EsquerdaUtf8(r, static_cast<size_t>(tamanho - 1));
    return r;
}

int ClassINI::GetInt(const std::string& secao, const std::string& chaveIni, int padrao, const std::string& arquivo) {
    ArquivoIni a = ler(resolverArquivo(arquivo));
    const std::string* v = buscarValor(a, secao, chaveIni);
    if (!v) return padrao;
    std::string t = semAspas(*v);
    if (Trim(t).empty()) return padrao;
    long long n = numeroInicial(t);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

long ClassINI::GetLong(const std::string& secao, const std::string& chaveIni, long padrao, int tamanho,
                       const std::string& arquivo) {
    std::string t = GetString(secao, chaveIni, "", tamanho, arquivo);
    if (Trim(t).empty()) return padrao;
    return static_cast<long>(numeroInicial(t));
}

bool ClassINI::ExisteChave(const std::string& secao, const std::string& chaveIni, const std::string& arquivo) {
    ArquivoIni a = ler(resolverArquivo(arquivo));
    return buscarValor(a, secao, chaveIni) != nullptr;
}

}  // namespace zelta
