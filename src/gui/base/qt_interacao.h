#pragma once
// The desktop's side of the UI port: message boxes, the busy pointer, letting pending window
// events run and opening files with the desktop's own application.
#include <QString>

#include "base/interacao.h"

class QWidget;

namespace zelta {

class InteracaoQt : public Interacao {
public:
    void mensagem(const std::string& texto, Icone icone, const std::string& titulo = {}) override;
    Resposta pergunta(const std::string& texto, Botoes botoes, Resposta padrao,
                      Icone icone = Icone::Pergunta, const std::string& titulo = {}) override;
    // Nested calls keep the pointer busy until the outermost one ends.
    void ocupado(bool ligado) override;
    void processarEventos() override;
    void abrirArquivo(const std::string& caminho) override;

    int nivelOcupado() const { return nivelOcupado_; }

private:
    int nivelOcupado_ = 0;
};

// The window message boxes belong to: the active modal dialog, else the active window.
QWidget* janelaDonaMensagens();

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace zelta
