#pragma once
// Where a PDF surface comes from. The engine has no drawing of its own: the desktop side
// registers a maker when it is linked in (the command line loads that one small part, a module
// beside it, when a PDF is first asked for), and a program built without it answers that PDF
// is not available.
#include <functional>
#include <memory>
#include <string>

#include "reports/impressao.h"

namespace zelta {

using FabricaSuperficiePdf = std::function<std::unique_ptr<SuperficieImpressao>(const std::string& arquivo, int orientacao)>;

void registrarFabricaPdf(FabricaSuperficiePdf f);
bool Pdf_Disponivel();
// nullptr when no maker is registered or the file cannot be started.
std::unique_ptr<SuperficieImpressao> criarSuperficiePdf(const std::string& arquivo, int orientacao);

}  // namespace zelta
