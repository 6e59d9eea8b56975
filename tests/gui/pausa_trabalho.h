#pragma once
// Screen tests of the jobs that run off the window's thread: a hook of the job stops at a
// Pausa until the test, on the window's thread, has looked at the screen and lets it go on.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <functional>

namespace zelta::teste {

class Pausa {
public:
    // In the job: says it has arrived and waits to be let go.
    void chegar() {
        chegou_.release();
        continuar_.acquire();
    }
    // In the test: runs the window's loop until the job has arrived (false after the limit).
    bool esperarChegada(int limiteMs = 60000) {
        QElapsedTimer t;
        t.start();
        while (!chegou_.tryAcquire()) {
            if (t.elapsed() > limiteMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    void liberar() { continuar_.release(); }

private:
    QSemaphore chegou_, continuar_;
};

// Runs the window's loop until `pronto` holds (false after the limit).
inline bool EsperarAte(const std::function<bool()>& pronto, int limiteMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace zelta::teste
