#pragma once
// Visual themes and the styling step every screen passes through when it opens. A theme's
// style file is a Qt style sheet in a "themes" folder; a theme whose file is missing falls
// back to the built-in look without a message.
#include <QColor>
#include <QStringList>

class QWidget;

namespace zelta {

// Folders searched for style sheets, in order. Default: "themes" under the base directory,
// beside the executable, and the source tree's folder.
QStringList PastasTemas();
void definirPastasTemas(const QStringList& pastas);   // empty restores the default
// Full path of a style sheet file name, empty when no folder holds it.
QString CaminhoEstilo(const QString& arquivo);

// Applies the theme to the whole application and answers the theme actually applied
// (2902 when the style sheet is missing). Sets TemaEmUso().
int AplicarTema(int tema);
// Odd-row colour of grids under the theme in use.
QColor CorLinhaImpar();

// The styling step of a screen: background white under theme 2899, the button-face colour
// under the others; labels transparent; grids with alternating rows in the odd-row colour,
// no drag and drop; the configured screen font, when there is one.
void EstilizarTela(QWidget* tela);

// Screen font of the session (empty name: none configured).
void definirFonteTelas(const QString& nome, int tamanho);

}  // namespace zelta
