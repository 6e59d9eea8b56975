#include "efd/blocks/blocos_vazios.h"

#include <string>

#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

struct BlocoVazio {
    char bloco;
    std::string modulo;      // "mod_Bloco_A"
    std::string abertura;    // builder names of the error reports
    std::string encerramento;
};

bool escreverVazio(const BlocoVazio& b) {
    ExecucaoSPED& r = execucao();
    const std::string& modulo = b.modulo;
    const std::string letra(1, b.bloco);
    try {
        r.escritor.Iniciar_Bloco(b.bloco);
        r.mensagem(Hora_Log() + " Gerando Bloco " + letra + "...", false);
        Gravar_Registro_Ou_Falhar(letra + "001", {"1"}, modulo + "." + b.abertura);
        Gravar_Registro_Ou_Falhar(letra + "990", {r.escritor.Contador_Bloco(b.bloco) + 1}, modulo + "." + b.encerramento);
        r.mensagem("OK!", true);
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, modulo + ".Fun_Bloco_" + letra);
        r.escritor.fechar();
        return false;
    }
}

}  // namespace

bool Fun_Bloco_A() { return escreverVazio({'A', "mod_Bloco_A", "Fun_RegA001", "Fun_RegA990"}); }
bool Fun_Bloco_F() { return escreverVazio({'F', "mod_Bloco_F", "Fun_RegF001", "Fun_F990"}); }
bool Fun_Bloco_I() { return escreverVazio({'I', "mod_Bloco_I", "Fun_RegI001", "Fun_RegI990"}); }
bool Fun_Bloco_P() { return escreverVazio({'P', "mod_Bloco_P", "Fun_RegP001", "Fun_RegP990"}); }
bool Fun_Bloco_Sem_Dados(char bloco) {
    const std::string l(1, bloco);
    return escreverVazio({bloco, "mod_Bloco_" + l, "Fun_Reg" + l + "001", "Fun_Reg" + l + "990"});
}
bool Fun_Bloco_1() { return escreverVazio({'1', "mod_Bloco_1", "Fun_Reg1001", "Fun_Reg1990"}); }

}  // namespace zelta
