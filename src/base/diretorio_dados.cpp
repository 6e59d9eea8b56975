#include "base/diretorio_dados.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>
#include "base/sessao.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

std::string comBarra(std::string d) {
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

bool temDados(const std::string& d) {
    std::error_code ec;
    return !d.empty() && fs::exists(fs::path(d) / "municipios_ibge.csv", ec);
}

}  // namespace

std::string diretorioDados() {
    std::vector<std::string> candidatos;
    if (const char* env = std::getenv("ZELTA_DIR_DADOS"); env && *env) candidatos.emplace_back(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidatos.push_back((exe.parent_path() / "data").string());
    if (!sessao().diretorioBase.empty()) candidatos.push_back(sessao().diretorioBase + "data");
#ifdef ZELTA_DIR_DADOS
    candidatos.emplace_back(ZELTA_DIR_DADOS);
#endif
    for (const auto& c : candidatos)
        if (temDados(c)) return comBarra(c);
#ifdef ZELTA_DIR_DADOS
    return comBarra(ZELTA_DIR_DADOS);
#else
    return comBarra(candidatos.empty() ? "data" : candidatos.back());
#endif
}

}  // namespace zelta
