#include "registers/municipios_uf.h"

#include <filesystem>

#include "base/texto.h"
#include "db/camada_basedados.h"
#include "errors/tratamento_erro.h"

namespace zelta {

std::vector<MunicipioUF> MunicipiosDaUF(const std::string& caminhoCeps, const std::string& uf) {
    std::vector<MunicipioUF> r;
    std::error_code ec;
    if (Trim(uf).empty() || !std::filesystem::is_regular_file(caminhoCeps, ec)) return r;
    try {
        Camada_BaseDados ceps;
        if (!ceps.BASE_Definir(caminhoCeps, {}, true, false)) return r;
        auto cmd = ceps.Preparar(
            "SELECT COD_UF, COD_MUNICIPIO, NOMEMUNICIPIO FROM TABELA_MUNICIPIOS_IBGE WHERE UF = ? ORDER BY NOMESEMACENTO",
            true);
        cmd->bind(1, Maiusculas(Trim(uf)));
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            r.push_back({PreencherEsquerda(Trim(l[0].texto()), 2, '0') + PreencherEsquerda(Trim(l[1].texto()), 5, '0'),
                         Trim(l[2].texto())});
        }
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cad_Contador.CarregaMunicipios");
        r.clear();
    }
    return r;
}

const std::vector<std::string>& SiglasUF() {
    static const std::vector<std::string> s = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return s;
}

}  // namespace zelta
