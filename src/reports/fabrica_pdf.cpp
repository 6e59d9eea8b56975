#include "reports/fabrica_pdf.h"

namespace zelta {

namespace {
FabricaSuperficiePdf& fabrica() {
    static FabricaSuperficiePdf f;
    return f;
}
}  // namespace

void registrarFabricaPdf(FabricaSuperficiePdf f) { fabrica() = std::move(f); }
bool Pdf_Disponivel() { return static_cast<bool>(fabrica()); }

std::unique_ptr<SuperficieImpressao> criarSuperficiePdf(const std::string& arquivo, int orientacao) {
    return fabrica() ? fabrica()(arquivo, orientacao) : nullptr;
}

}  // namespace zelta
