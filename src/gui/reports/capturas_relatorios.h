#pragma once
// Pictures of the assessment screens for the documentation: both grids of the demo month and
// the CST summary with its chart.
#include <QString>

namespace zelta {

class Principal;

// Saves the PNG files into pasta; answers how many failed.
int GravarCapturasRelatorios(Principal& janela, const QString& pasta, int mes, int ano);

}  // namespace zelta
