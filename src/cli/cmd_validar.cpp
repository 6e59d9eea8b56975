// dravik-cli validar: checks an EFD-Contribuições file (ours or another program's) and prints
// one line per finding and a summary. Exit status 0 when nothing the authority would refuse
// was found (warnings allowed), 1 when there are errors, 2 when the file could not be read.
#include <iostream>

#include "base/sessao.h"
#include "cli/comandos.h"
#include "efd/validacao_efd.h"

namespace zelta::cli {

namespace {

int validar(const std::string& caminho) {
    const ResultadoValidacao r = Validar_Arquivo_EFD(caminho);
    for (const auto& a : r.achados) std::cout << a.formatar() << '\n';
    if (r.naoListados) std::cout << "... e mais " << r.naoListados << " achados não listados\n";
    std::cout << r.resumo() << std::endl;
    if (!r.lido) return 2;
    return r.erros ? 1 : 0;
}

}  // namespace

void registrarValidar(CLI::App& app) {
    static std::string arquivo;
    auto* sub = app.add_subcommand("validar", "Valida um arquivo EFD-Contribuições: leiaute, contadores, "
                                              "registros do bloco 0 e apuração do bloco M");
    sub->add_option("ARQUIVO", arquivo, "O arquivo a validar")->required();
    sub->callback([] {
        if (const int codigo = validar(arquivo)) throw FimDoPrograma{codigo};
    });
}

}  // namespace zelta::cli
