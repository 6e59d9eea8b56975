#pragma once
// The IBGE municipality list of Ceps.db (TABELA_MUNICIPIOS_IBGE): the seven-digit code of a
// town, found by its name with or without accents. The names are bound as parameters, so a
// town such as SANTA BARBARA D'OESTE is looked up like any other.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/camada_basedados.h"

namespace zelta {

class MunicipiosIBGE {
public:
    MunicipiosIBGE();
    ~MunicipiosIBGE();
    // Opens the file when it exists (never creates it). False when it is missing or unreadable.
    bool abrir(const std::string& caminho);
    bool aberto() const { return aberto_; }
    // Why the last abrir failed ("" after a success): the file is missing, damaged, or holds
    // no municipality list.
    const std::string& erro() const { return erro_; }
    // COD_UF followed by COD_MUNICIPIO of the town in the UF; "" when not found. UF and town are
    // trimmed and upper-cased; the town matches the official name, the name without accents,
    // or the name without accents and apostrophes.
    std::string codigo(const std::string& uf, const std::string& cidade);

private:
    Camada_BaseDados db_;
    std::unique_ptr<Comando> busca_;
    bool aberto_ = false;
    std::string erro_;
};

// Finds the seven-digit municipality code of a town: (UF, town, town without accents), all
// trimmed and upper-cased; answers "" when not found.
using BuscaMunicipioIBGE =
    std::function<std::string(const std::string& uf, const std::string& cidade,
                              const std::string& cidadeSemAcento)>;

// Municipality code when UF and town are given (through `buscaMunicipio`), else the country
// code when the country is given, else "". A failing lookup is reported and answers "".
std::string Func_Get_Codigo_IBGE(std::string_view uf, std::string_view cidade,
                                 std::string_view pais, const BuscaMunicipioIBGE& buscaMunicipio);

// The Ceps.db a program keeps open (Programa::municipios): opened at its first use and
// tried once. nullptr in the setter goes back to a process default.
struct MunicipiosSessao {
    MunicipiosIBGE lista;
    bool tentou = false;
};
void definirMunicipiosSessao(MunicipiosSessao* m);

// Municipality code (through the Ceps.db of the base directory, opened on first use and kept
// open by the session) or country code, as block 0 needs it for its participants; "" when not found or when
// Ceps.db cannot be read. Errors are reported as "Module.Func_Get_Codigo_IBGE".
std::string Func_Get_Codigo_IBGE(std::string_view uf, std::string_view cidade, std::string_view pais);

}  // namespace zelta
