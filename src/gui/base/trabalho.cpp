#include "gui/base/trabalho.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <exception>

#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
QPointer<TrabalhoSegundoPlano> g_atual;
}  // namespace

// ---------------------------------------------------------------- UI port of a job

void InteracaoTrabalho::mensagem(const std::string& texto, Icone icone, const std::string& titulo) {
    TrabalhoSegundoPlano::naJanela([&] { base_.mensagem(texto, icone, titulo); });
}

Resposta InteracaoTrabalho::pergunta(const std::string& texto, Botoes botoes, Resposta padrao, Icone icone,
                                     const std::string& titulo) {
    Resposta r = padrao;
    TrabalhoSegundoPlano::naJanela([&] { r = base_.pergunta(texto, botoes, padrao, icone, titulo); });
    return r;
}

void InteracaoTrabalho::ocupado(bool ligado) {
    if (TrabalhoSegundoPlano::naThreadDaJanela()) {
        base_.ocupado(ligado);
        return;
    }
    Interacao* base = &base_;
    TrabalhoSegundoPlano::postar([base, ligado] { base->ocupado(ligado); });
}

void InteracaoTrabalho::processarEventos() {
    // The window has its own event loop; a job never runs it.
    if (TrabalhoSegundoPlano::naThreadDaJanela()) base_.processarEventos();
}

void InteracaoTrabalho::abrirArquivo(const std::string& caminho) {
    TrabalhoSegundoPlano::naJanela([&] { base_.abrirArquivo(caminho); });
}

// ---------------------------------------------------------------- the job

bool TrabalhoSegundoPlano::naThreadDaJanela() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void TrabalhoSegundoPlano::naJanela(const std::function<void()>& f) {
    if (naThreadDaJanela()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void TrabalhoSegundoPlano::postar(std::function<void()> f) {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

void TrabalhoSegundoPlano::naJanelaSemEsperar(std::function<void()> f) {
    if (naThreadDaJanela()) f();
    else postar(std::move(f));
}

bool TrabalhoSegundoPlano::emAndamento() { return !g_atual.isNull(); }

bool TrabalhoSegundoPlano::iniciar(std::function<void()> tarefa, std::function<void()> aoTerminar) {
    if (g_atual) return false;
    auto* t = new TrabalhoSegundoPlano;
    t->anterior_ = &ui();
    t->porta_ = std::make_unique<InteracaoTrabalho>(*t->anterior_);
    definirUi(t->porta_.get());
    g_atual = t;

    QThread* thread = QThread::create([tarefa = std::move(tarefa)] {
        try {
            tarefa();
        } catch (const std::exception& e) {
            Sub_MsgErr_GravaLog(0, e.what(), "TrabalhoSegundoPlano");
        } catch (...) {
            Sub_MsgErr_GravaLog(0, "Erro desconhecido", "TrabalhoSegundoPlano");
        }
    });
    connect(thread, &QThread::finished, t, [t, thread, aoTerminar = std::move(aoTerminar)] {
        thread->wait();
        thread->deleteLater();
        definirUi(t->anterior_);
        if (aoTerminar) aoTerminar();
        g_atual = nullptr;
        emit t->terminado();
        t->deleteLater();
    });
    thread->start();
    return true;
}

void TrabalhoSegundoPlano::aguardar() {
    if (!g_atual) return;
    QEventLoop laco;
    connect(g_atual.data(), &TrabalhoSegundoPlano::terminado, &laco, &QEventLoop::quit);
    laco.exec();
}

// ---------------------------------------------------------------- progress

bool ProgressoFiltrado::mudou(long valor, long maximo) {
    const long m = maximo > 0 ? maximo : 1;
    const long milesimo = valor <= 0 ? 0 : (valor >= m ? 1000 : static_cast<long>(valor * 1000.0 / m));
    if (maximo == maximo_ && milesimo == milesimo_) return false;
    maximo_ = maximo;
    milesimo_ = milesimo;
    return true;
}

}  // namespace zelta
