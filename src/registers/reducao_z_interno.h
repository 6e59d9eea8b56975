#pragma once
// What the parts of the Redução Z register share (rules and checks, the writing, the register
// behind the screen): the texts the screen types read as the values the table stores and
// back, and the column each field is bound to. Only the register's own files include it.
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"
#include "registers/reducao_z.h"

namespace zelta::reducao_z_interno {

extern const std::string MODULO;   // "frm_Cad_Reducao_Z."
// The error report of a caught exception under MODULO + rotina.
void relatar(const std::exception& e, const char* rotina);

// ---- texts <-> values
long long contador(const std::string& texto);
Valor numeroOuNulo(const std::string& texto);
Valor textoOuNulo(const std::string& texto);
// An amount that is no amount, found before anything is written.
struct ValorInvalido : std::runtime_error {
    ValorInvalido() : std::runtime_error("valor inválido") {}
};
std::optional<Currency> dinheiro(const std::string& texto);
Currency dinheiroOuZero(const std::string& texto);
Valor valorDinheiro(const std::string& texto);
std::optional<Data> dataTexto(const std::string& texto);
Valor dataOuNulo(const std::string& texto);
std::string moeda(Currency v);
std::string textoDinheiro(const Valor& v);
std::string textoData(const Valor& v);

// ---- the columns a screen field is bound to
enum class Tipo { Texto, Numero, Dinheiro, Data };
struct Coluna {
    const char* nome;
    std::string ReducaoZ::*campo;
    Tipo tipo;
    bool restrita;   // written for a stored closing by any user (when it changed)
};

inline const Coluna COLUNAS[] = {
    {"DATAMOVIMENTO", &ReducaoZ::dataMovimento, Tipo::Data, false},
    {"COOREDZ", &ReducaoZ::cooRedZ, Tipo::Numero, true},
    {"COOINICIAL", &ReducaoZ::cooInicial, Tipo::Numero, true},
    {"COOFINAL", &ReducaoZ::cooFinal, Tipo::Numero, true},
    {"NUMEROREDUCAO", &ReducaoZ::numReducao, Tipo::Numero, true},
    {"NAOTRIBUTADOS", &ReducaoZ::naoTributados, Tipo::Dinheiro, true},
    {"ISENTOS", &ReducaoZ::isentos, Tipo::Dinheiro, true},
    {"ISSQN", &ReducaoZ::issqn, Tipo::Dinheiro, true},
    {"SANGRIA", &ReducaoZ::sangria, Tipo::Dinheiro, true},
    {"SUBSTITUICAO", &ReducaoZ::substituicao, Tipo::Dinheiro, true},
    {"SUPRIMENTOS", &ReducaoZ::suprimentos, Tipo::Dinheiro, true},
    {"GRANDETOTAL", &ReducaoZ::grandeTotal, Tipo::Dinheiro, true},
    {"CANCELAMENTOICMS", &ReducaoZ::cancelamentoIcms, Tipo::Dinheiro, true},
    {"CANCELAMENTOISSQN", &ReducaoZ::cancelamentoIssqn, Tipo::Dinheiro, true},
    {"CANCELAMENTONAOFISCAL", &ReducaoZ::cancelamentoNaoFiscal, Tipo::Dinheiro, true},
    {"DESCONTOICMS", &ReducaoZ::descontoIcms, Tipo::Dinheiro, true},
    {"DESCONTOISSQN", &ReducaoZ::descontoIssqn, Tipo::Dinheiro, true},
    {"DESCONTONAOFISCAL", &ReducaoZ::descontoNaoFiscal, Tipo::Dinheiro, true},
    {"ACRESCIMOICMS", &ReducaoZ::acrescimoIcms, Tipo::Dinheiro, true},
    {"ACRESCIMOISSQN", &ReducaoZ::acrescimoIssqn, Tipo::Dinheiro, true},
    {"ACRESCIMONAOFISCAL", &ReducaoZ::acrescimoNaoFiscal, Tipo::Dinheiro, true},
    {"NUMSERIE", &ReducaoZ::numSerie, Tipo::Texto, false},
    {"MARCAIMPRESSORA", &ReducaoZ::marca, Tipo::Texto, false},
    {"MODELOIMPRESSORA", &ReducaoZ::modelo, Tipo::Texto, false},
    {"NUMLOJA", &ReducaoZ::numLoja, Tipo::Numero, false},
    {"NUMECF", &ReducaoZ::numEcf, Tipo::Numero, false},
    {"VERSAOIMPRESSORA", &ReducaoZ::versao, Tipo::Texto, false},
    {"NUM_MAQUINA", &ReducaoZ::numMaquina, Tipo::Numero, false},
    {"UNIDADE_NEGOCIO", &ReducaoZ::unidadeNegocio, Tipo::Numero, false},
    {"DATA_INCLUSAO", &ReducaoZ::dataInclusao, Tipo::Data, false},
};

Valor valorColuna(const Coluna& c, const ReducaoZ& r);
bool mudou(const Coluna& c, const ReducaoZ& r, const ReducaoZ& antes);
// A stored row in the screen's forms.
ReducaoZ daLinha(const RowSet& rs);

// ---- the day's coupons of the closing's till and unit
// Binds till, unit and the first and last moment of the movement day from `primeiro` on.
void bindDia(Comando& cmd, int primeiro, const ReducaoZ& r);
// Gives the day's coupons the closing's serial, as the check planned it.
void amarrarCupons(Camada_BaseDados& db, const ReducaoZ& r, const AmarracaoCupons& a);

// ---- writing
long long escrever(Camada_BaseDados& db, const ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                   const AmarracaoCupons& amarracao);

}  // namespace zelta::reducao_z_interno
