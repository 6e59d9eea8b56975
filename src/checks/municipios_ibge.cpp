#include "checks/municipios_ibge.h"

#include <exception>
#include <filesystem>

#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

MunicipiosIBGE::MunicipiosIBGE() = default;
MunicipiosIBGE::~MunicipiosIBGE() {
    busca_.reset();
    db_.Fechar();
}

bool MunicipiosIBGE::abrir(const std::string& caminho) {
    aberto_ = false;
    erro_.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(caminho, ec)) {
        erro_ = "o arquivo não existe";
        return false;
    }
    try {
        if (!db_.BASE_Definir(caminho, {}, true, false)) {
            erro_ = "o arquivo não pôde ser aberto";
            return false;
        }
        if (!db_.Existe_Tabela("TABELA_MUNICIPIOS_IBGE")) {
            erro_ = "o arquivo está vazio ou não tem a lista de municípios (TABELA_MUNICIPIOS_IBGE)";
            return false;
        }
        busca_ = db_.Preparar(
            "SELECT COD_UF, COD_MUNICIPIO FROM TABELA_MUNICIPIOS_IBGE WHERE UF = ? AND (NOMEMUNICIPIO = ? "
            "OR NOMESEMACENTO = ? OR REPLACE(NOMESEMACENTO, '''', '') = ?) LIMIT 1",
            true);
        aberto_ = busca_ != nullptr;
        if (!aberto_) erro_ = "a lista de municípios não pôde ser lida";
    } catch (const ErroBanco& e) {
        aberto_ = false;
        erro_ = e.what();
    }
    return aberto_;
}

std::string MunicipiosIBGE::codigo(const std::string& uf, const std::string& cidade) {
    if (!aberto_) return {};
    const std::string u = Maiusculas(Trim(uf));
    const std::string nome = Maiusculas(Trim(cidade));
    if (u.empty() || nome.empty()) return {};
    const std::string semAcento = Func_Tira_Parce(nome);
    busca_->bind(1, u).bind(2, nome).bind(3, semAcento).bind(4, Substituir(semAcento, "'", ""));
    auto rs = busca_->consultar();
    if (!rs || rs->vazio()) return {};
    // Kept as texts "43" and "14902"; padded in case a copy stored them as numbers.
    return PreencherEsquerda(Trim(rs->linha(0)[0].texto()), 2, '0') +
           PreencherEsquerda(Trim(rs->linha(0)[1].texto()), 5, '0');
}

std::string Func_Get_Codigo_IBGE(std::string_view uf, std::string_view cidade,
                                 std::string_view pais, const BuscaMunicipioIBGE& buscaMunicipio) {
    const std::string u = Maiusculas(Trim(uf));
    const std::string c = Maiusculas(Trim(cidade));
    if (!u.empty() && !c.empty()) {
        if (!buscaMunicipio) return "";
        try {
            return buscaMunicipio(u, c, Func_Tira_Parce(c));
        } catch (const std::exception& e) {
            Sub_MsgErr_GravaLog(0, e.what(), "Module.Func_Get_Codigo_IBGE");
            return "";
        }
    }
    if (!Trim(pais).empty()) return Func_Codigo_Pais_IBGE(pais);
    return "";
}

namespace {
MunicipiosSessao* municipiosAtuais = nullptr;

MunicipiosSessao& municipiosDaSessao() {
    if (municipiosAtuais) return *municipiosAtuais;
    static MunicipiosSessao padrao;
    return padrao;
}
}  // namespace

void definirMunicipiosSessao(MunicipiosSessao* m) { municipiosAtuais = m; }

std::string Func_Get_Codigo_IBGE(std::string_view uf, std::string_view cidade, std::string_view pais) {
    MunicipiosSessao& m = municipiosDaSessao();
    MunicipiosIBGE& ceps = m.lista;
    bool& tentou = m.tentou;
    return Func_Get_Codigo_IBGE(uf, cidade, pais,
                                [&](const std::string& u, const std::string& c, const std::string&) -> std::string {
                                    if (!tentou) {
                                        tentou = true;
                                        const std::string caminho = sessao().caminho("Ceps.db");
                                        if (!ceps.abrir(caminho)) {
                                            const std::string texto =
                                                "A lista de municípios " + caminho + " não pôde ser usada: " +
                                                ceps.erro() + ". Apague o arquivo para que o programa crie a "
                                                "lista de novo.";
                                            sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel +
                                                                     ":Module.Func_Get_Codigo_IBGE)",
                                                          true, true);
                                            ui().mensagem(texto, Icone::Aviso);
                                        }
                                    }
                                    return ceps.codigo(u, c);
                                });
}

}  // namespace zelta
