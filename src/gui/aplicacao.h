#pragma once
// The desktop's application object. Whatever a click or a key sets off, an error that gets
// out of a screen's handler is shown and logged here and the program goes on, instead of
// ending in the middle of the person's work.
#include <QApplication>

namespace zelta {

class AplicacaoZelta : public QApplication {
public:
    AplicacaoZelta(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* alvo, QEvent* evento) override;
};

// Shows and logs the exception being handled under the routine's name (call inside a catch
// block). The end of the program (FimDoPrograma) is passed on.
void RelatarExcecao(const char* rotina);

}  // namespace zelta
