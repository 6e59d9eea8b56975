#pragma once
// Pictures of the fiscal-printer screens for the documentation (capture mode).
class QString;

namespace zelta {

class Principal;

// Saves the printer register, the closing register and its list, the serial assignment and the
// enabling/disabling screens as dravik-*.png in the folder. Answers how many failed.
int GravarCapturasEcf(Principal& janela, const QString& pasta);

}  // namespace zelta
