#pragma once
// Long jobs of the desktop (the generation with its checks, the recalculation) run in a thread
// of their own, so that the window keeps painting, laying out and answering while they work.
// What the core asks of the person travels to the window's thread as queued calls (a question
// makes the job wait for the answer); Cancel only sets a flag the job reads. The window's
// thread never lets events run from inside a job.
//
// The core keeps process-wide state (the run, the settings, the UI port, the database
// connection): one job at a time, and the window starts none while one runs.
#include <QObject>
#include <functional>
#include <memory>

#include "base/interacao.h"

namespace zelta {

// The UI port while a job runs. From the job's thread: messages, questions and opened files go
// to the window's thread and the job waits for them; the busy pointer is posted; letting
// events run does nothing. From the window's thread every call goes straight to the wrapped
// port.
class InteracaoTrabalho : public Interacao {
public:
    explicit InteracaoTrabalho(Interacao& base) : base_(base) {}
    void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) override;
    Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao, Icone icone = Icone::Pergunta,
                      const std::string& titulo = {}) override;
    void ocupado(bool ligado) override;
    void processarEventos() override;
    void abrirArquivo(const std::string& caminho) override;

private:
    Interacao& base_;
};

class TrabalhoSegundoPlano : public QObject {
    Q_OBJECT
public:
    // Starts `tarefa` in a new thread with the job's UI port in place; `aoTerminar` then runs
    // in the window's thread, after the port is restored. False (nothing started) while
    // another job runs.
    static bool iniciar(std::function<void()> tarefa, std::function<void()> aoTerminar);
    static bool emAndamento();
    // Waits for the running job with a local event loop (tests, and the end of the program).
    static void aguardar();
    // True on the window's thread.
    static bool naThreadDaJanela();
    // Runs f on the window's thread and waits for it (directly when already there).
    static void naJanela(const std::function<void()>& f);
    // Posts f to the window's thread without waiting.
    static void postar(std::function<void()> f);
    // Runs f at once on the window's thread, else posts it there.
    static void naJanelaSemEsperar(std::function<void()> f);

signals:
    void terminado();

private:
    TrabalhoSegundoPlano() = default;
    std::unique_ptr<InteracaoTrabalho> porta_;
    Interacao* anterior_ = nullptr;
};

// Progress reported from a job thins out to the changes a bar can show (a thousandth of its
// range, or a new maximum), so that a loop over millions of rows does not flood the window.
class ProgressoFiltrado {
public:
    // True when (valor, maximo) should be shown.
    bool mudou(long valor, long maximo);

private:
    long maximo_ = -1;
    long milesimo_ = -1;
};

}  // namespace zelta
