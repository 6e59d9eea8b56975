#pragma once
// Pictures of the screens for the documentation, taken with QWidget::grab() (no X server is
// needed on the offscreen platform): the main window, the generation screen after a run, the
// settings and unit screens.
#include <QSize>
#include <QString>

#include "base/interacao.h"

namespace zelta {

class Principal;

// Messages and questions to standard error (questions take their default button). The run
// works in its own thread; the window's loop draws meanwhile.
class InteracaoCapturas : public Interacao {
public:
    void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) override;
    Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao, Icone icone = Icone::Pergunta,
                      const std::string& titulo = {}) override;
    void ocupado(bool) override {}
    void processarEventos() override;
    void abrirArquivo(const std::string& caminho) override;
};

// Saves the PNG files into pasta with the main window at `tamanho` (default 1366x768);
// periodo "MM/AAAA" is the month generated (empty: the screen's preselection). Answers 0 when
// the run wrote its file.
int GravarCapturas(Principal& janela, const QString& pasta, const QString& periodo, const QSize& tamanho = {});

}  // namespace zelta
