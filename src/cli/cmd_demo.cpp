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
    auto* o = &opcoes;
    auto* itens = &itensDemo;
    auto* sujo = &sujoDemo;
    auto* sub = app.add_subcommand("demo", "Cria os bancos de demonstração (Zelta.db, Sped.db, Ceps.db) no diretório base");
    adicionarOpcoesComuns(*sub, *o);
    sub->add_option("--itens", *itens, "Quantidade aproximada de itens no mês (dados sintéticos para medições)");
    sub->add_flag("--sujo", *sujo, "Planta uma falha de cada tipo que a verificação procura");
    sub->callback([o, itens, sujo] {
        prepararInteracao(*o);
        definirDiretorioBase(o->base);
        OpcoesDemo op;
        op.diretorioBase = o->base;
        op.banco = o->banco;
        if (!op.banco.empty()) op.senhaBanco = SenhaBancoNegocio();
        op.itens = *itens;
        op.sujo = *sujo;
        ResumoDemo r;
        if (!CriarDemo(op, &r)) {
            std::cerr << "Não foi possível criar os bancos de demonstração." << std::endl;
            throw CLI::RuntimeError(1);
        }
        std::cerr << "Demonstração criada: " << r.documentos << " documentos, " << r.itens << " itens." << std::endl;
    });
}

}  // namespace zelta::cli
