#include <iostream>

#include "app/inicializacao.h"
#include "base/sessao.h"
#include "cli/comandos.h"
#include "demo/demo.h"

namespace zelta::cli {

void registrarDemo(CLI::App& app) {
    // Option storage lives as long as the program.
    static OpcoesComuns opcoes;
    static long long itensDemo = 0;
    static bool sujoDemo = false;
    static long long cadastrosDemo = 0;
    auto* o = &opcoes;
    auto* itens = &itensDemo;
    auto* sujo = &sujoDemo;
    auto* cadastros = &cadastrosDemo;
    auto* sub = app.add_subcommand("demo", "Cria os bancos de demonstração (Zelta.db, Sped.db, Ceps.db) no diretório base");
    adicionarOpcoesComuns(*sub, *o);
    sub->add_option("--itens", *itens, "Quantidade aproximada de itens no mês (dados sintéticos para medições)");
    sub->add_option("--cadastros", *cadastros,
                    "Acrescenta N clientes, N/2 fornecedores e 2N produtos sem movimento no mês (medições)")
        ->check(CLI::NonNegativeNumber);
    sub->add_flag("--sujo", *sujo, "Planta uma falha de cada tipo que a verificação procura");
    sub->callback([o, itens, sujo, cadastros] {
        prepararInteracao(*o);
        definirDiretorioBase(o->base);
        OpcoesDemo op;
        op.diretorioBase = o->base;
        op.banco = o->banco;
        if (!op.banco.empty()) op.senhaBanco = SenhaBancoNegocio();
        op.itens = *itens;
        op.sujo = *sujo;
        op.cadastros = *cadastros;
        ResumoDemo r;
        if (!CriarDemo(op, &r)) {
            std::cerr << "Não foi possível criar os bancos de demonstração." << std::endl;
            throw CLI::RuntimeError(1);
        }
        std::cerr << "Demonstração criada: " << r.documentos << " documentos, " << r.itens << " itens." << std::endl;
    });
}

}  // namespace zelta::cli
