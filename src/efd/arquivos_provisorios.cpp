#include "efd/arquivos_provisorios.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zelta {

namespace fs = std::filesystem;

namespace {

// The temporaries of the running generation, as plain buffers a signal handler may read.
constexpr int MAX_PENDENTES = 16;
constexpr size_t TAM_CAMINHO = 4096;
char pendentes[MAX_PENDENTES][TAM_CAMINHO];
volatile sig_atomic_t quantosPendentes = 0;

void anotar(const std::string& caminho) {
    if (quantosPendentes >= MAX_PENDENTES || caminho.size() >= TAM_CAMINHO) return;
    std::memcpy(pendentes[quantosPendentes], caminho.c_str(), caminho.size() + 1);
    quantosPendentes = quantosPendentes + 1;
}

void esquecer(const std::string& caminho) {
    for (int i = 0; i < quantosPendentes; ++i) {
        if (caminho != pendentes[i]) continue;
        for (int j = i; j + 1 < quantosPendentes; ++j) std::memcpy(pendentes[j], pendentes[j + 1], TAM_CAMINHO);
        quantosPendentes = quantosPendentes - 1;
        return;
    }
}

void apagarPendentes() {
    for (int i = 0; i < quantosPendentes; ++i) unlink(pendentes[i]);
    quantosPendentes = 0;
}

extern "C" void aoSinal(int sinal) {
    apagarPendentes();
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

extern "C" void aoSair() { apagarPendentes(); }

}  // namespace

void InstalarLimpezaProvisorios() {
    static bool instalado = false;
    if (instalado) return;
    instalado = true;
    std::atexit(aoSair);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction atual {};
        // A signal the program was told to ignore stays ignored.
        if (sigaction(s, nullptr, &atual) == 0 && atual.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = aoSinal;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
}

ArquivosProvisorios::ArquivosProvisorios() = default;

ArquivosProvisorios::~ArquivosProvisorios() { descartar(); }

std::string ArquivosProvisorios::provisorio(const std::string& final) {
    for (const Par& p : pares_)
        if (p.final == final) return p.temporario;
    const fs::path f(final);
    const std::string temporario =
        (f.parent_path() / ("." + f.filename().string() + "." + std::to_string(getpid()) + ".tmp")).string();
    pares_.push_back({final, temporario});
    anotar(temporario);
    std::error_code ec;
    fs::remove(temporario, ec);   // one left by an earlier process of the same number
    return temporario;
}

bool ArquivosProvisorios::registrado(const std::string& caminho) const {
    for (const Par& p : pares_)
        if (p.final == caminho || p.temporario == caminho) return true;
    return false;
}

void ArquivosProvisorios::falhar(const std::string& final, const std::string& motivo) {
    if (erro_.empty()) erro_ = "O arquivo " + final + " não pôde ser gravado por inteiro: " + motivo;
}

bool ArquivosProvisorios::efetivar(const std::vector<std::string>& apagarAntes) {
    if (falhou()) {
        descartar();
        return false;
    }
    std::error_code ec;
    for (const std::string& a : apagarAntes) {
        if (registrado(a)) continue;
        fs::remove(a, ec);
        if (ec) {
            erro_ = "Não foi possível apagar o arquivo anterior " + a + ": " + ec.message();
            descartar();
            return false;
        }
    }
    // rename() replaces each earlier file in one step: a reader sees the old file or the new.
    for (const Par& p : pares_) {
        if (fs::exists(p.temporario, ec)) {
            fs::rename(p.temporario, p.final, ec);
            if (ec) {
                erro_ = "Não foi possível colocar o arquivo " + p.final + " no lugar: " + ec.message();
                descartar();
                return false;
            }
        } else {
            fs::remove(p.final, ec);
        }
        esquecer(p.temporario);
    }
    pares_.clear();
    return true;
}

void ArquivosProvisorios::descartar() {
    std::error_code ec;
    for (const Par& p : pares_) {
        fs::remove(p.temporario, ec);
        esquecer(p.temporario);
    }
    pares_.clear();
}

}  // namespace zelta
