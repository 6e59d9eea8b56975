#pragma once
// Generation settings of this program: section "SPED_FISCAL" of zelta.ini. Booleans are
// written "True"/"False" and read back false only when the value starts with an upper-case
// "F"; numbers are written as decimal text. A missing key gives its default; a value that
// cannot be converted (an empty one, a number with letters) keeps the previous value.
#include <string>

namespace zelta {

class configINIsped {
public:
    // arquivo empty: ClassINI::GetIniFileName(). Creates the INI folder when the file does
    // not exist yet, then reads the section.
    explicit configINIsped(const std::string& arquivo = {});

    // Reads the section again (the properties keep their values where a value is unusable).
    void Ler();
    // Writes every key of the section. Answers false when the file could not be written.
    bool SalvarSPED();

    const std::string& arquivo() const { return arquivo_; }

    // Document kinds and options of the generation.
    bool SPED_NfVenda = false;
    bool SPED_NfCompra = false;
    bool SPED_NfCompra_DtEntrada = false;   // read only: turns SPED_NfCompra on
    bool SPED_NfCupom = false;
    bool SPED_NfEntrada = false;            // default: SPED_NfCompra
    bool SPED_NfVendaNaoECF = false;
    bool SPED_ValorBruto = false;
    bool SPED_Entradas_ValorCadastro = false;
    // Indicators chosen last on the generation screen.
    int SPED_Contab = -1;
    int SPED_IndNatPJ = -1;
    int SPED_IndTipAtvPrepod = 1;
    // Further keys of the section, kept so that a save never loses them.
    int SPED_Perfil = -1;
    int SPED_IndTipoAtvEspecial = 0;
    bool SPED_NFeC170 = false;
    bool SPED_CFe_CPF = false;              // default: SPED_NFeC170
    bool SPED_NaoICMS = false;
    bool SPED_NaoICMS_Imp = false;
    bool SPED_Nao_IPI = false;
    bool SPED_Nao_ST = false;
    bool SPED_Nao_Bonificada = false;
    bool SPED_Inventario_ST = false;
    bool SPED_Diferimento_Aliq = false;
    bool SPED_GTIN = false;
    bool SPED_GTIN_CCG = false;
    bool SPED_Fatura_Todas = false;
    bool SPED_Valor_Cadastro_PC = false;
    int SPED_MotivoInventario = -1;
    std::string SPED_ContaContabilEstoque;  // at most 99 characters

private:
    std::string arquivo_;
};

// The document kinds and value choices of the run (from the SPED settings).
struct OpcoesGeracao {
    bool NfVenda = false;
    bool NfEntrada = false;
    bool NfCompra = false;
    bool NfCupom = false;
    bool NfVendaNaoECF = false;
    bool ValorBruto = false;
    bool Entradas_ValorCadastro = false;
};
// The choices as the SPED settings hold them now.
OpcoesGeracao OpcoesDaConfiguracaoSPED();

// The seven choices of the configuration screen.
struct OpcoesConfiguracaoSPED {
    bool nfVenda = false, nfCompra = false, nfEntrada = false, nfVendaNaoECF = false, nfCupom = false;
    bool valorBruto = false, entradasValorCadastro = false;
};

// The configuration screen's "Gravar": refuses with "É necessário ter uma opção selecionada!"
// (information) when none of the five document kinds is chosen; otherwise stores the seven
// choices in cfg, copies the five kinds and the gross-value choice into opcoesRun (the run's
// options, execucao().opcoes, when given) and writes the section. A write failure is reported as
// "configINIsped.SalvarSPED".
bool GravarConfiguracaoSPED(configINIsped& cfg, const OpcoesConfiguracaoSPED& opcoes,
                            OpcoesGeracao* opcoesRun = nullptr);

// The running program's object (created on first use).
configINIsped& cfgSPED();
void liberarCfgSPED();

}  // namespace zelta
