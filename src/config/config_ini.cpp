#include "config/config_ini.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "config/configuracao_sessao.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {
constexpr const char* SECAO_INSTALACAO = "Instalacao";
constexpr const char* SECAO_OPERACAO = "Operação";

std::string pastaTempDoPerfil() {
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : ".";
    return (fs::path(h) / "Temp").string() + "/";
}
}  // namespace

configINI::configINI(const std::string& arquivo) {
    arquivoPadrao_ = arquivo.empty() ? ClassINI::GetIniFileName() : arquivo;
    arquivo_ = arquivoPadrao_;

    CodigoInstalacao = Trim(ClassINI::GetString(SECAO_INSTALACAO, "Codigo", "", 256, arquivoPadrao_));
    CodigoCliente = Trim(ClassINI::GetString(SECAO_INSTALACAO, "Cliente", "", 256, arquivoPadrao_));
    NumeroEstacao = Trim(ClassINI::GetString(SECAO_INSTALACAO, "Estacao", "", 256, arquivoPadrao_));
    if (NumeroEstacao.empty()) NumeroEstacao = "99";

    if (!CodigoInstalacao.empty() && instalacaoNaLista("ListaPastaPerfil")) {
        std::error_code ec;
        fs::create_directories(pastaTempDoPerfil(), ec);
        arquivo_ = pastaTempDoPerfil() + "zelta.ini";
    }
    std::error_code ec;
    if (!CodigoInstalacao.empty() && instalacaoNaLista("ListaAvisoArquivo") && !fs::exists(arquivo_, ec))
        ui().mensagem("Arquivo " + arquivo_ + " não foi encontrado!", Icone::Erro);

    NFE_Utilizada = ClassINI::GetString("NFe", "Utilizada", "NAO", 256, arquivo_) != "NAO";
}

bool configINI::instalacaoNaLista(const std::string& lista) const {
    std::string codigos = Substituir(ClassINI::GetString(SECAO_INSTALACAO, lista, "", 4096, arquivoPadrao_), ";", ",");
    for (const std::string& c : Dividir(codigos, ','))
        if (!Trim(c).empty() && IguaisSemCaixa(Trim(c), CodigoInstalacao)) return true;
    return false;
}

bool configINI::SalvarUltimoUsuario(long codigo) {
    return ClassINI::WriteString(SECAO_OPERACAO, "Usuario", Fmt_Zeros(codigo, 10), arquivo_);
}

long configINI::UltimoUsuario() const { return ClassINI::GetLong(SECAO_OPERACAO, "Usuario", -1, 11, arquivo_); }

namespace {
std::unique_ptr<configINI>& instancia() { return configuracaoSessao().ini; }
}  // namespace

configINI& cfgINI() {
    if (!instancia()) instancia() = std::make_unique<configINI>();
    return *instancia();
}

void liberarCfgINI() { instancia().reset(); }

}  // namespace zelta
