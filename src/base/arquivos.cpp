#include "base/arquivos.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/interacao.h"

namespace zelta {

namespace fs = std::filesystem;

bool ArquivoPresente(const std::string& caminho) {
    std::FILE* f = std::fopen(caminho.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool ExcluirArquivoAguardando(const std::string& caminho, int segundos) {
    const auto inicio = std::chrono::steady_clock::now();
    std::error_code ec;
    while (fs::exists(caminho, ec)) {
        if (std::chrono::steady_clock::now() - inicio >= std::chrono::seconds(segundos)) return false;
        fs::permissions(caminho, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        ui().processarEventos();
        fs::remove(caminho, ec);
        if (fs::exists(caminho, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool RenomearArquivoSubstituindo(const std::string& origem, const std::string& destino) {
    if (!ArquivoPresente(origem)) return false;
    if (!ExcluirArquivoAguardando(destino)) return false;
    std::error_code ec;
    fs::rename(origem, destino, ec);
    return !ec;
}

}  // namespace zelta
