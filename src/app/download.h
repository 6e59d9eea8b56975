#pragma once
// The download component: fetches one remote file into a local folder and returns when the
// transfer has ended, letting pending window events run meanwhile.
#include <string>

namespace zelta {

// site: "host", "host:port" or a URL with its scheme ("https://" is assumed without one).
// caminhoRemoto: the path under the site ("download/zelta11/SPED/Sped.dll"); the local file
// takes its last part as name. The file appears only when the whole transfer succeeded (an
// HTTP error or a cut transfer leaves nothing behind). erro receives the reason of a failure.
bool BaixarArquivo(const std::string& site, const std::string& caminhoRemoto,
                   const std::string& pastaLocal, std::string* erro = nullptr);

}  // namespace zelta
