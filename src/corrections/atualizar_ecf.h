#pragma once
// Bulk corrections of the printer a coupon belongs to (TABELA_NOTA1.NUMERO_ECF) and of
// whether a printer's documents of a day are coupons at all (TIPO_IMPRESSAO 2 or null).
// Coupons are the rows with TIPO_IMPRESSAO 2 and TIPO 1 or 2.
#include <string>
#include <vector>
#include "db/camada_basedados.h"

namespace zelta {

// ---- assignment of a printer serial to the coupons of a till

// A printer known from the stored closings.
struct ImpressoraReducao {
    std::string marca, numLoja, numSerie, numEcf, unidadeNegocio;
};
// A group of coupons: their serial (possibly empty), till and unit.
struct GrupoCupons {
    std::string numeroEcf, numMaquina, unidadeNegocio;
};

// The two lists of the screen. Answer false when the query failed (logged under
// "frm_Ope_Atualizar_ECF.fBusca_TabelaReducaoZ" / ".fBusca_TabelaNota1").
bool BuscarImpressorasReducao(Camada_BaseDados& db, std::vector<ImpressoraReducao>& lista);
bool BuscarGruposCupons(Camada_BaseDados& db, std::vector<GrupoCupons>& lista);

// Whether the coupons' serial may be replaced by the printer's: an empty coupon serial always
// may; otherwise a part of both is compared, chosen by the printer's brand (Bematech the first
// 15 characters, Daruma the last 12, any other brand the last 8).
bool SeriaisCompativeis(const std::string& marcaImpressora, const std::string& serieImpressora,
                        const std::string& serieCupons);

// The message line once both lists have a choice.
std::string MensagemAtualizacao(const std::string& numMaquina, const std::string& serieImpressora);

// Gives the coupons of the till and unit that carry serieCupons (or no serial, when it is
// empty) the printer's serial. Shows the incompatibility message and answers false when the
// serials do not match; answers the number of coupons changed in *alterados.
bool AtualizarSerieCupons(Camada_BaseDados& db, const ImpressoraReducao& impressora, const GrupoCupons& cupons,
                          long* alterados = nullptr);

// ---- enabling and disabling a printer's documents of one day

// The registered serials, upper case (logged under "frm_Ope_Desabilitar_ECF.Sub_Carrega_Combo_ECF").
std::vector<std::string> SeriesEcfRegistradas(Camada_BaseDados& db);

// The checks of "Gravar" in their order ("Data inválida!", "Uma ECF deve ser definida!",
// "Escolha uma das opções!"), the failure shown with the error icon; answers the field to focus.
enum class CampoDesabilitar { Nenhum, Data, Serie, Opcao };
CampoDesabilitar CriticarDesabilitarEcf(const std::string& dia, const std::string& serie, bool habilitar,
                                        bool desabilitar);

// Habilitar: the printer's documents of the day (FLAG true) without an issue kind become
// coupons. Desabilitar: every such document stops being a coupon and the day's closing of the
// printer is deleted. One transaction. Answers the number of documents changed, -1 on failure
// (logged under "frm_Ope_Desabilitar_ECF.Fun_Executar_Comando").
long HabilitarDesabilitarEcf(Camada_BaseDados& db, const std::string& dia, const std::string& serie,
                             bool habilitar);

}  // namespace zelta
