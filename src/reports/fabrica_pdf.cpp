#include "reports/fabrica_pdf.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace zelta {

namespace {
FabricaSuperficiePdf& fabrica() {
    static FabricaSuperficiePdf f;
    return f;
}

// The command line's PDF surface is a module beside the program, loaded the first time a PDF
// is asked for; it registers its maker while it loads. Only that file, by the program's own
// folder: nothing the user passes names what is loaded.
void carregarModulo() {
    static const bool carregado = [] {
        std::error_code ec;
        const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return false;
        const std::filesystem::path modulo = programa.parent_path() / "dravik-pdf.so";
        if (!std::filesystem::is_regular_file(modulo, ec)) return false;
        return dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
    }();
    (void)carregado;
}

FabricaSuperficiePdf& fabricaOuModulo() {
    if (!fabrica()) carregarModulo();
    return fabrica();
}
}  // namespace

void registrarFabricaPdf(FabricaSuperficiePdf f) { fabrica() = std::move(f); }
bool Pdf_Disponivel() { return static_cast<bool>(fabricaOuModulo()); }

std::unique_ptr<SuperficieImpressao> criarSuperficiePdf(const std::string& arquivo, int orientacao) {
    FabricaSuperficiePdf& f = fabricaOuModulo();
    return f ? f(arquivo, orientacao) : nullptr;
}

}  // namespace zelta
