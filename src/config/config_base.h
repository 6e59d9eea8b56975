#pragma once
// The business system's configuration: the single row of TABELA_CONFIG and the numbered
// switches kept as permissions of employee 0. Read once; this program writes only a missing
// row, a missing password and the cfgValores entries it reads.
#include <string>

#include "base/currency.h"

namespace zelta {

class Camada_BaseDados;
class ClassPermissoes;

class configBASE {
public:
    // db / perm null: the running program's business database and permission store.
    explicit configBASE(Camada_BaseDados* db = nullptr, ClassPermissoes* perm = nullptr);

    // Reads the row (adding it with the business system's defaults when the table is empty)
    // and the switches. MINHA_UN null or 0 shows "A unidade de negócio está com valor zero,
    // não é possível prosseguir!" and ends the program. Answers false when the table could
    // not be read (the properties keep their defaults).
    bool Carregar();

    // ---- switches (permissions of employee 0)
    bool UsaUN = false;                  // 9025
    bool UtilizaNFE = true;              // 9103
    bool UsaIPI = false;                 // 9100
    bool UsaIPIValor = false;            // 9101
    bool SimplesNacional = false;        // 9072 on and 9122 (sub-limit exceeded) off
    bool RetiraICMS_PISCOFINS = false;   // 9223
    bool MostrarFantasia = false;        // 9198
    bool API_Consulta_CEP = false;       // 9245
    std::string Mascara_Preco = "###,###,##0.00";   // + "00" with switch 9195
    // ---- columns of TABELA_CONFIG
    long MinhaUN = 0;                    // MINHA_UN
    long MinhaUNPadrao = 0;              // -1 (all units) with switch 9073, else MinhaUN
    Currency Aliquota_ICM_Simples;       // 0 when null
    int PadraoPro_CSOSN_Simples_NE = 102;
    int PadraoPro_CSOSN_Geral_NE = 101;
    int PadraoPro_CSOSN_Simples_FE = 102;
    int PadraoPro_CSOSN_Geral_FE = 101;
    std::string UFLocal = "RS";
    std::string DescricaoAplicacao = "Aplicação";
    std::string NomeGerente = "Gerente";
    std::string Senha;                   // as stored (scrambled)
    // ---- cfgValores entries
    std::string VlrPercDesc = "0,00";
    std::string PercToleAjusDesc = "0,00";
    std::string MarkupPadraoEmbalagem = "60,00";

    // cfgValores: "<name>value</name>" CR LF entries. fCFGbuscar answers the value of nome;
    // when the entry is missing, or its value is blank and padrao is not, the entry is
    // written with padrao and padrao is answered. pCFGeditar replaces the whole entry or
    // appends it at the end, and stores the column.
    std::string fCFGbuscar(const std::string& nome, const std::string& padrao);
    bool pCFGeditar(const std::string& nome, const std::string& valor);
    const std::string& cfgValores() const { return cfgValores_; }

private:
    Camada_BaseDados& db();
    bool chave(long numero, bool padrao);
    bool inserirLinhaPadrao();

    Camada_BaseDados* db_;
    ClassPermissoes* perm_;
    std::string cfgValores_;
    bool temCfgValores_ = false;
};

// The value written into TABELA_CONFIG.Senha when the row is created or its password is null:
// the setting ["Instalacao"] "SenhaConfiguracao" of zelta.ini (the stored, scrambled form;
// empty unless the installation sets it).
std::string SenhaPadraoConfiguracao();

// The running program's object: created and loaded on first use over banco().
configBASE& cfgBASE();
void liberarCfgBASE();

}  // namespace zelta
