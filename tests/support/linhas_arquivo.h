#pragma once
// The lines of a generated file, without their CR LF.
#include <fstream>
#include <string>
#include <vector>

namespace zelta::teste {

inline std::vector<std::string> linhasDoArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::vector<std::string> linhas;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linhas.push_back(l);
    }
    return linhas;
}

}  // namespace zelta::teste
