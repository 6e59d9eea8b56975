#include "checks/relatorio_validacao.h"

#include <filesystem>

#include "base/texto.h"

namespace zelta {

std::string TituloSecao(std::string_view nome, size_t largura) {
    const size_t tamanho = TamanhoUtf8(nome) + 2;   // the blank on each side
    size_t sobra = largura > tamanho ? largura - tamanho : 2;
    if (sobra < 2) sobra = 2;
    const size_t esquerda = sobra / 2;
    return std::string(esquerda, '+') + " " + std::string(nome) + " " + std::string(sobra - esquerda, '+');
}

bool RelatorioValidacao::abrir(const std::string& caminho) {
    std::error_code ec;
    const auto pasta = std::filesystem::path(caminho).parent_path();
    if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
    secoes_ = 0;
    return arquivo_.abrir(caminho, false, true);
}

void RelatorioValidacao::secao(const std::string& titulo, const std::string& intro, const std::string& corpo) {
    const std::string mais(66, '+');
    arquivo_.linha(mais);
    arquivo_.linha(titulo);
    arquivo_.linha(mais);
    arquivo_.linha("");
    if (!intro.empty()) arquivo_.linha(intro);
    arquivo_.escrever(corpo);
    arquivo_.linha("");
    ++secoes_;
    size_t inicio = 0;
    while (inicio < corpo.size()) {
        size_t fim = corpo.find('\n', inicio);
        if (fim == std::string::npos) fim = corpo.size();
        const std::string_view l(corpo.data() + inicio, fim - inicio);
        if (l.find_first_not_of(" \r\t") != std::string_view::npos) ++itens_;
        inicio = fim + 1;
    }
}

}  // namespace zelta
