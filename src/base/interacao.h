#pragma once
// The one way the core speaks to the person: messages, questions, the busy pointer,
// letting pending events run, opening a file. The desktop, the command line and the tests
// each provide an implementation; the core reaches the current one through ui().
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelta {

enum class Icone { Informacao, Aviso, Erro, Pergunta };
enum class Botoes { Ok, SimNao, RepetirCancelar };
enum class Resposta { Ok, Sim, Nao, Repetir, Cancelar };

class Interacao {
public:
    virtual ~Interacao() = default;
    virtual void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) = 0;
    virtual Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao,
                              Icone icone = Icone::Pergunta, const std::string& titulo = {}) = 0;
    virtual void ocupado(bool ligado) = 0;
    virtual void processarEventos() = 0;
    virtual void abrirArquivo(const std::string& caminho) = 0;
};

// The current implementation; a silent command-line one until a front sets another.
Interacao& ui();
void definirUi(Interacao* impl);   // nullptr restores the default
Interacao* uiDefinida();            // the one given to definirUi (nullptr: the default)

// Command line: messages to standard error; questions answered by the fixed answer given
// (--sim / --nao), else by asking on the terminal, else by the default button.
class InteracaoTerminal : public Interacao {
public:
    enum class Modo { Perguntar, SempreSim, SempreNao };
    explicit InteracaoTerminal(Modo modo = Modo::Perguntar) : modo_(modo) {}
    void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) override;
    Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao,
                      Icone icone = Icone::Pergunta, const std::string& titulo = {}) override;
    void ocupado(bool) override {}
    void processarEventos() override {}
    void abrirArquivo(const std::string& caminho) override;   // prints the path
private:
    Modo modo_;
};

// Tests: records every message and question, answers from a queue (default button when
// the queue is empty), counts processarEventos calls and can run a hook in them.
class InteracaoRoteirizada : public Interacao {
public:
    struct Registro { std::string texto; Icone icone; std::string titulo; bool pergunta; };
    std::vector<Registro> registros;
    std::deque<Resposta> respostas;
    std::vector<std::string> abertos;
    int eventos = 0;
    std::function<void()> aoProcessarEventos;   // e.g. press Cancel at the n-th call
    void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) override;
    Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao,
                      Icone icone = Icone::Pergunta, const std::string& titulo = {}) override;
    void ocupado(bool) override {}
    void processarEventos() override;
    void abrirArquivo(const std::string& caminho) override { abertos.push_back(caminho); }
    bool contem(const std::string& trecho) const;   // any recorded text holds it
};

}  // namespace zelta
