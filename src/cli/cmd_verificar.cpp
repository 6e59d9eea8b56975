// dravik-cli verificar: the pre-generation check run alone, for a period. Prints the path of
// the validation report; exit status 0 when the file could be generated, 1 when a check
// blocks it, 2 when the run could not be prepared.
#include <iostream>

#include "app/inicializacao.h"
#include "app/programa.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "checks/critica.h"
#include "cli/comandos.h"
#include "cli/opcoes_execucao.h"
#include "db/bases_referencia.h"
#include "efd/execucao.h"

namespace zelta::cli {

namespace {

int verificar(const OpcoesComuns& comuns, const OpcoesPeriodo& periodo, const std::string& letras,
              Programa& programa) {
    prepararInteracao(comuns);
    OpcoesInicio ini;
    ini.banco = comuns.banco;
    ini.diretorioBase = comuns.base;
    pIniciarSessao(programa, ini);
    // The municipality list the repair of municipality codes reads.
    GarantirBaseCeps(sessao().caminho("Ceps.db"));

    std::string erro;
    if (!prepararExecucao(periodo, letras, &erro)) {
        std::cerr << "dravik-cli verificar: " << erro << std::endl;
        pEncerrarSessao();
        return 2;
    }
    ExecucaoSPED& r = programa.execucao;
    r.aoMudarLog = [](const std::string&, const std::string& acrescimo) {
        std::cerr << Substituir(acrescimo, "\r\n", "\n") << std::flush;
    };
    const bool ok = Critica_esta_OK(programa.sessao, r);
    r.aoMudarLog = nullptr;
    std::cerr << std::endl;
    // A run that could not judge the data (another job, a database error, a report cut
    // short) says why and answers 2: its report says nothing about the month.
    if (!ok && !r.falhaExecucao.empty()) {
        std::cerr << "dravik-cli verificar: " << r.falhaExecucao << std::endl;
        pEncerrarSessao();
        return 2;
    }
    if (!ok) {
        std::cerr << "dravik-cli verificar: a verificação dos dados encontrou inconsistências; veja "
                  << r.caminhoRelatorioValidacao << std::endl;
        // Which checks block the file and where their findings are.
        std::cerr << "Verificações com pendências:" << std::endl;
        for (const auto& f : programa.ganchosCritica.passosFalhos) std::cerr << "  " << f.linha << std::endl;
        if (programa.ganchosCritica.passosFalhos.empty() && r.abortado()) std::cerr << "  Operação Cancelada!" << std::endl;
        std::cerr << "Relatório: " << r.caminhoRelatorioValidacao << std::endl;
    }
    std::cout << r.caminhoRelatorioValidacao << std::endl;
    pEncerrarSessao();
    return ok ? 0 : 1;
}

}  // namespace

void registrarVerificar(CLI::App& app, Programa& programa) {
    static OpcoesComuns comuns;
    static OpcoesPeriodo periodo;
    static std::string letras;
    auto* sub = app.add_subcommand("verificar", "Verifica e corrige os dados do período, sem gerar o arquivo");
    adicionarOpcoesComuns(*sub, comuns);
    adicionarOpcoesPeriodo(*sub, periodo);
    sub->add_option("--opcoes", letras,
                    "Letras: V vendas, E entradas, C compras, K cupons, N modelo D1 não ECF, B valor bruto, "
                    "R valores de entrada do cadastro (padrão: as da configuração do SPED)");
    sub->callback([&programa] {
        const int codigo = verificar(comuns, periodo, letras, programa);
        if (codigo != 0) throw CLI::RuntimeError(codigo);
    });
}

}  // namespace zelta::cli
