#pragma once
// Pictures of the registers, the CFOP picker, the credit-CFOP screen and the NF-e key
// correction for the documentation (demo month in the key grid).
#include <QString>

namespace zelta {

class Principal;

// Saves the PNG files into pasta; answers how many failed.
int GravarCapturasCadastros(Principal& janela, const QString& pasta, int mes, int ano);

}  // namespace zelta
