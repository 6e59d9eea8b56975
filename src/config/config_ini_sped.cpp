#include "config/config_ini_sped.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "config/configuracao_sessao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

constexpr const char* SECAO = "SPED_FISCAL";

struct ChaveBool { const char* chave; bool configINIsped::*prop; };
struct ChaveInt { const char* chave; int configINIsped::*prop; int padrao; };

// Booleans whose default is "False". NfEntrada and CFe_CPF default to another key's value and
// NfCompra_DtEntrada is never written: they are handled apart.
constexpr ChaveBool BOOLEANOS[] = {
    {"NfVenda", &configINIsped::SPED_NfVenda},
    {"NfCupom", &configINIsped::SPED_NfCupom},
    {"NfVendaNaoECF", &configINIsped::SPED_NfVendaNaoECF},
    {"ValorBruto", &configINIsped::SPED_ValorBruto},
    {"ValorCadastro", &configINIsped::SPED_Entradas_ValorCadastro},
    {"NFeC170", &configINIsped::SPED_NFeC170},
    {"NaoICMS", &configINIsped::SPED_NaoICMS},
    {"NaoICMS_Imp", &configINIsped::SPED_NaoICMS_Imp},
    {"Nao_IPI", &configINIsped::SPED_Nao_IPI},
    {"Nao_ST", &configINIsped::SPED_Nao_ST},
    {"Nao_Bonificada", &configINIsped::SPED_Nao_Bonificada},
    {"Inventario_ST", &configINIsped::SPED_Inventario_ST},
    {"Diferimento_Aliq", &configINIsped::SPED_Diferimento_Aliq},
    {"GTIN", &configINIsped::SPED_GTIN},
    {"GTIN_CCG", &configINIsped::SPED_GTIN_CCG},
    {"Fatura_Todas", &configINIsped::SPED_Fatura_Todas},
    {"Valor_Cadastro_PC", &configINIsped::SPED_Valor_Cadastro_PC},
};

constexpr ChaveInt INTEIROS[] = {
    {"Contabilista", &configINIsped::SPED_Contab, -1},
    {"IndNatPJ", &configINIsped::SPED_IndNatPJ, -1},
    {"IndTipoAtvPrepod", &configINIsped::SPED_IndTipAtvPrepod, 1},
    {"Perfil", &configINIsped::SPED_Perfil, -1},
    {"IndTipoAtvEspecial", &configINIsped::SPED_IndTipoAtvEspecial, 0},
    {"MotivoInventario", &configINIsped::SPED_MotivoInventario, -1},
};

constexpr int TAMANHO_CONTA = 100;   // buffer of the account text: 99 characters

const char* textoBool(bool v) { return v ? "True" : "False"; }

}  // namespace

configINIsped::configINIsped(const std::string& arquivo)
    : arquivo_(arquivo.empty() ? ClassINI::GetIniFileName() : arquivo) {
    // Nothing is created on reading: a missing file gives the defaults, and its folder is
    // made when the settings are first saved (WriteString), so a mistyped location leaves no
    // trace behind.
    Ler();
}

void configINIsped::Ler() {
    auto lerBool = [this](const char* chave, bool& prop, bool padrao) {
        std::string v = ClassINI::GetString(SECAO, chave, textoBool(padrao), 256, arquivo_);
        if (v.empty()) return;   // nothing to convert: keeps the value it had
        prop = v[0] != 'F';
    };
    auto lerInt = [this](const char* chave, int& prop, int padrao) {
        std::string v = Trim(ClassINI::GetString(SECAO, chave, std::to_string(padrao), 256, arquivo_));
        if (!v.empty() && v[0] == '+') v.erase(0, 1);
        int n = 0;
        auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (erro == std::errc() && fim == v.data() + v.size() && !v.empty()) prop = n;
    };

    for (const ChaveBool& b : BOOLEANOS) lerBool(b.chave, this->*b.prop, false);
    lerBool("NfCompra", SPED_NfCompra, false);
    lerBool("NfCompra_DtEntrada", SPED_NfCompra_DtEntrada, false);
    if (SPED_NfCompra_DtEntrada && !SPED_NfCompra) SPED_NfCompra = true;
    lerBool("NfEntrada", SPED_NfEntrada, SPED_NfCompra);
    lerBool("CFe_CPF", SPED_CFe_CPF, SPED_NFeC170);
    for (const ChaveInt& i : INTEIROS) lerInt(i.chave, this->*i.prop, i.padrao);
    SPED_ContaContabilEstoque = ClassINI::GetString(SECAO, "ContaContabilEstoque", "", TAMANHO_CONTA, arquivo_);
}

bool configINIsped::SalvarSPED() {
    bool ok = true;
    auto gravar = [&](const char* chave, const std::string& valor) {
        ok = ClassINI::WriteString(SECAO, chave, valor, arquivo_) && ok;
    };
    for (const ChaveBool& b : BOOLEANOS) gravar(b.chave, textoBool(this->*b.prop));
    gravar("NfCompra", textoBool(SPED_NfCompra));
    gravar("NfEntrada", textoBool(SPED_NfEntrada));
    gravar("CFe_CPF", textoBool(SPED_CFe_CPF));
    for (const ChaveInt& i : INTEIROS) gravar(i.chave, std::to_string(this->*i.prop));
    gravar("ContaContabilEstoque", EsquerdaUtf8(SPED_ContaContabilEstoque, TAMANHO_CONTA - 1));
    if (!ok) Sub_MsgErr_GravaLog("Não foi possível gravar o arquivo " + arquivo_, "configINIsped.SalvarSPED");
    return ok;
}

bool GravarConfiguracaoSPED(configINIsped& cfg, const OpcoesConfiguracaoSPED& o, OpcoesGeracao* opcoesRun) {
    if (!(o.nfVenda || o.nfCompra || o.nfEntrada || o.nfVendaNaoECF || o.nfCupom)) {
        ui().mensagem("É necessário ter uma opção selecionada!", Icone::Informacao);
        return false;
    }
    cfg.SPED_NfVenda = o.nfVenda;
    cfg.SPED_NfCompra = o.nfCompra;
    cfg.SPED_NfEntrada = o.nfEntrada;
    cfg.SPED_NfVendaNaoECF = o.nfVendaNaoECF;
    cfg.SPED_NfCupom = o.nfCupom;
    cfg.SPED_ValorBruto = o.valorBruto;
    cfg.SPED_Entradas_ValorCadastro = o.entradasValorCadastro;
    if (opcoesRun) {
        opcoesRun->NfVenda = o.nfVenda;
        opcoesRun->NfCompra = o.nfCompra;
        opcoesRun->NfEntrada = o.nfEntrada;
        opcoesRun->NfVendaNaoECF = o.nfVendaNaoECF;
        opcoesRun->NfCupom = o.nfCupom;
        opcoesRun->ValorBruto = o.valorBruto;
    }
    return cfg.SalvarSPED();   // a failure was reported by the save
}

namespace {
std::unique_ptr<configINIsped>& instancia() { return configuracaoSessao().sped; }
}  // namespace

configINIsped& cfgSPED() {
    if (!instancia()) instancia() = std::make_unique<configINIsped>();
    return *instancia();
}

void liberarCfgSPED() { instancia().reset(); }

OpcoesGeracao OpcoesDaConfiguracaoSPED() {
    const configINIsped& s = cfgSPED();
    OpcoesGeracao o;
    o.NfVenda = s.SPED_NfVenda;
    o.NfEntrada = s.SPED_NfEntrada;
    o.NfCompra = s.SPED_NfCompra;
    o.NfCupom = s.SPED_NfCupom;
    o.NfVendaNaoECF = s.SPED_NfVendaNaoECF;
    o.ValorBruto = s.SPED_ValorBruto;
    o.Entradas_ValorCadastro = s.SPED_Entradas_ValorCadastro;
    return o;
}

}  // namespace zelta
