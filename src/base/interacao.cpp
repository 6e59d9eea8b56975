#include "base/interacao.h"

#include <unistd.h>

#include <cctype>
#include <iostream>
#include <string>

namespace zelta {

namespace {
InteracaoTerminal& padrao() {
    static InteracaoTerminal t(InteracaoTerminal::Modo::Perguntar);
    return t;
}
Interacao* atual = nullptr;

const char* rotulo(Icone i) {
    switch (i) {
        case Icone::Informacao: return "Informação";
        case Icone::Aviso: return "Aviso";
        case Icone::Erro: return "Erro";
        case Icone::Pergunta: return "Pergunta";
    }
    return "";
}
}  // namespace

Interacao& ui() { return atual ? *atual : padrao(); }
void definirUi(Interacao* impl) { atual = impl; }
Interacao* uiDefinida() { return atual; }

void InteracaoTerminal::mensagem(const std::string& texto, Icone icone, const std::string& titulo) {
    std::cerr << "[" << (titulo.empty() ? rotulo(icone) : titulo) << "] " << texto << std::endl;
}

Resposta InteracaoTerminal::pergunta(const std::string& texto, Botoes botoes, Resposta padrao,
                                     Icone icone, const std::string& titulo) {
    Resposta sim = botoes == Botoes::RepetirCancelar ? Resposta::Repetir : Resposta::Sim;
    Resposta nao = botoes == Botoes::RepetirCancelar ? Resposta::Cancelar : Resposta::Nao;
    if (botoes == Botoes::Ok) { mensagem(texto, icone, titulo); return Resposta::Ok; }
    std::cerr << "[" << (titulo.empty() ? rotulo(icone) : titulo) << "] " << texto;
    if (modo_ == Modo::SempreSim) { std::cerr << " -> sim" << std::endl; return sim; }
    if (modo_ == Modo::SempreNao) { std::cerr << " -> não" << std::endl; return nao; }
    if (!isatty(STDIN_FILENO)) {
        // No one to ask: the documented default is the dialog's default button.
        std::cerr << " -> " << (padrao == sim ? "sim" : "não") << " (padrão)" << std::endl;
        return padrao;
    }
    std::cerr << (botoes == Botoes::RepetirCancelar ? " [r]epetir/[c]ancelar: " : " [s]im/[n]ão: ") << std::flush;
    std::string linha;
    if (!std::getline(std::cin, linha) || linha.empty()) return padrao;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(linha[0])));
    if (c == 's' || c == 'r' || c == 'y') return sim;
    if (c == 'n' || c == 'c') return nao;
    return padrao;
}

void InteracaoTerminal::abrirArquivo(const std::string& caminho) { std::cout << caminho << std::endl; }

void InteracaoRoteirizada::mensagem(const std::string& texto, Icone icone, const std::string& titulo) {
    registros.push_back({texto, icone, titulo, false});
}

Resposta InteracaoRoteirizada::pergunta(const std::string& texto, Botoes, Resposta padrao, Icone icone,
                                        const std::string& titulo) {
    registros.push_back({texto, icone, titulo, true});
    if (respostas.empty()) return padrao;
    Resposta r = respostas.front();
    respostas.pop_front();
    return r;
}

void InteracaoRoteirizada::processarEventos() {
    ++eventos;
    if (aoProcessarEventos) aoProcessarEventos();
}

bool InteracaoRoteirizada::contem(const std::string& trecho) const {
    for (const auto& r : registros)
        if (r.texto.find(trecho) != std::string::npos) return true;
    return false;
}

}  // namespace zelta
