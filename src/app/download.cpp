#include "app/download.h"

// The library is called through pointers taken from it at run time: the checking macros of
// its header would stand in for the calls.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/biblioteca_sistema.h"
#include "base/interacao.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

size_t escrever(char* dados, size_t tamanho, size_t n, void* destino) {
    return std::fwrite(dados, tamanho, n, static_cast<std::FILE*>(destino)) * tamanho;
}

int progresso(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    ui().processarEventos();
    return 0;
}

// libcurl, loaded the first time a file is fetched: a run that fetches nothing (nearly all of
// them) starts without it and the dozen libraries it brings.
#define FUNCOES_CURL(X) \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_cleanup) \
    X(curl_easy_strerror)

struct Curl {
    FUNCOES_CURL(ZELTA_FUNCAO_DE_BIBLIOTECA)
    std::string erro;   // why it is not there
};

const Curl& curl() {
    static const Curl c = [] {
        Curl c = carregarTabela<Curl>("libcurl.so.4", "libcurl", [](BibliotecaDoSistema& lib, Curl& t) {
            bool ok = true;
            FUNCOES_CURL(ZELTA_TOMAR_DE_BIBLIOTECA)
            return ok;
        });
        if (c.curl_global_init) c.curl_global_init(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return c;
}

std::string montarUrl(const std::string& site, const std::string& caminho) {
    std::string url = site.find("://") == std::string::npos ? "https://" + site : site;
    while (!url.empty() && url.back() == '/') url.pop_back();
    size_t i = 0;
    while (i < caminho.size() && caminho[i] == '/') ++i;
    return url + "/" + caminho.substr(i);
}

}  // namespace

bool BaixarArquivo(const std::string& site, const std::string& caminhoRemoto, const std::string& pastaLocal,
                   std::string* erro) {
    auto falhar = [&](const std::string& motivo) {
        if (erro) *erro = motivo;
        return false;
    };
    const Curl& cu = curl();
    if (!cu.curl_easy_init) return falhar(cu.erro);

    std::string nome = fs::path(caminhoRemoto).filename().string();
    if (nome.empty()) return falhar("caminho remoto sem nome de arquivo");
    fs::path destino = fs::path(pastaLocal) / nome;
    fs::path parcial = destino;
    parcial += ".parcial";

    std::FILE* f = std::fopen(parcial.c_str(), "wb");
    if (!f) return falhar("não foi possível criar " + parcial.string());

    CURL* c = cu.curl_easy_init();
    if (!c) {
        std::fclose(f);
        std::error_code ec;
        fs::remove(parcial, ec);
        return falhar("libcurl não iniciou");
    }
    char mensagem[CURL_ERROR_SIZE] = {0};
    const std::string url = montarUrl(site, caminhoRemoto);
    cu.curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    cu.curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, escrever);
    cu.curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    cu.curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    cu.curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    cu.curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled transfer ends after a minute without data instead of hanging the start-up.
    cu.curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    cu.curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    cu.curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    cu.curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresso);
    cu.curl_easy_setopt(c, CURLOPT_ERRORBUFFER, mensagem);
    CURLcode r = cu.curl_easy_perform(c);
    cu.curl_easy_cleanup(c);
    bool gravado = std::fclose(f) == 0;

    std::error_code ec;
    if (r != CURLE_OK || !gravado) {
        fs::remove(parcial, ec);
        return falhar(r != CURLE_OK ? std::string(mensagem[0] ? mensagem : cu.curl_easy_strerror(r))
                                    : std::string("falha ao gravar ") + destino.string());
    }
    fs::rename(parcial, destino, ec);
    if (ec) {
        fs::remove(parcial, ec);
        return falhar("não foi possível renomear para " + destino.string());
    }
    return true;
}

}  // namespace zelta
