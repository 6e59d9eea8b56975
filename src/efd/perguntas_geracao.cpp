#include "efd/perguntas_geracao.h"

#include <string>

#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "config/config_ini.h"

namespace zelta {

namespace {

// Whether this installation's customer code is in the list kept under the key of section
// "Instalacao" of zelta.ini (codes separated by "," or ";").
bool clienteNaLista(const char* chave) {
    const std::string cliente = Trim(cfgINI().CodigoCliente);
    if (cliente.empty()) return false;
    const std::string codigos = Substituir(ClassINI::GetString("Instalacao", chave, "", 4096), ";", ",");
    for (const std::string& codigo : Dividir(codigos, ','))
        if (IguaisSemCaixa(Trim(codigo), cliente)) return true;
    return false;
}

bool perguntaSeNaLista(const char* chave, const char* pergunta) {
    if (!clienteNaLista(chave)) return true;
    return ui().pergunta(pergunta, Botoes::SimNao, Resposta::Sim, Icone::Pergunta) != Resposta::Nao;
}

}  // namespace

bool Fun_Pergunta_Validar_Informacoes() {
    return perguntaSeNaLista("ListaPerguntaValidar", "Você deseja validar as informações?");
}

bool Fun_Pergunta_Gerar_Arquivo() { return perguntaSeNaLista("ListaPerguntaGerar", "Você deseja gerar o arquivo?"); }

}  // namespace zelta
