#pragma once
// What every picture of the documentation does: let the window draw, save it as PNG and say
// so on standard error; place a screen inside the main window at the size of its picture.
#include <QDir>
#include <QString>

class QWidget;

namespace zelta {

// Saves w's picture as pasta/nome; false (said as "[falha]") when there is no widget or the
// file could not be written.
bool SalvarCaptura(QWidget* w, const QDir& pasta, const QString& nome);
// The screen's frame at (10, 10) with the given size, when it lives in the main window.
void PosicionarCaptura(QWidget* tela, int largura, int altura);

}  // namespace zelta
