#pragma once
// Picture of the note item editor with a purchase of the demo month loaded, for the
// documentation.
#include <QString>

namespace zelta {

class Principal;

// Saves the PNG file into pasta; false when it could not.
bool GravarCapturaAlterarNotas(Principal& janela, const QString& pasta, int mes, int ano);

}  // namespace zelta
