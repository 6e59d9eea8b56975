#pragma once
// Rebuilding the items of a fiscal-printer coupon that lost them, from the sales movement
// (TABELA_MOV rows whose comment starts with "Venda " and the coupon's number): each movement
// row becomes an item, with prices, tax situations and rates from the product register, the
// client and the configuration. Statements run one by one without a transaction.
#include <functional>
#include <string>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

// The document whose items are rebuilt (nulls already replaced by 0 or empty).
struct NotaSemItens {
    long tipo = 0;
    long tipoImpressao = 0;
    long numero = 0;
    long cliente = 0;
    long funcionario = 0;
    Data dia;                 // date and time, matched exactly in the movement
    long link = 0;
    std::string cfop;
    long unidade = 0;
};

// The settings the rebuilding reads (configBASE and the workstation's NF-e setting).
struct ConfigReconstrucao {
    std::string UFLocal = "RS";
    bool UsaIPI = false;
    bool UsaIPIValor = false;
    bool UtilizaNFE = true;
    bool SimplesNacional = false;
    Currency Aliquota_ICM_Simples;
    int PadraoPro_CSOSN_Simples_NE = 102;
    int PadraoPro_CSOSN_Geral_NE = 101;
    int PadraoPro_CSOSN_Simples_FE = 102;
    int PadraoPro_CSOSN_Geral_FE = 101;
    bool NFE_Utilizada = false;   // configINI ["NFe"] "Utilizada"

    // The running program's settings (cfgBASE(), cfgINI()).
    static ConfigReconstrucao doPrograma();
};
// Where the check run takes the settings from; tests put their own here. Empty: doPrograma.
std::function<ConfigReconstrucao()>& fonteConfigReconstrucao();
// Where it is kept: the current program's (Programa::fonteConfigReconstrucao); nullptr
// goes back to a process default.
void definirFonteConfigReconstrucaoSessao(std::function<ConfigReconstrucao()>* lugar);

// Answers true when the document was dealt with: items written (also when no movement row
// could be written), or, for a coupon without movement, its print kind cleared so that it no
// longer counts as a coupon. False when it is not a coupon or has no client (nothing read or
// written). It catches nothing: a database error or a null where a value is needed (movement
// value or quantity, the operation's ICMS setting, the rate of a product calculated by
// percentage) throws, and the items already inserted stay.
bool Fun_Recriar_Itens_Venda(Camada_BaseDados& db, const NotaSemItens& nota, const ConfigReconstrucao& cfg);

}  // namespace zelta
