// The screens of this version, by the command that opens them. A command of the ribbon
// whose screen is not listed here answers that it is not available in this version.
#include "app/janela_principal.h"
#include "app/principal.h"

namespace zelta {

void registrarTelasPadrao() {
}

}  // namespace zelta
