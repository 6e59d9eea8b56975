#include "controls/selecao_unidades_un.h"

#include "base/data.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"

namespace zelta {

bool ComboCheckUN::pCarregaCboUnidadeNegocio(Camada_BaseDados& db, ClassPermissoes& perm, long usuario, int tipo,
                                             bool semTodas, bool propriaUN, long minhaUN, long minhaUNPadrao) {
    std::vector<std::pair<long, std::string>> unidades;
    try {
        // Not every business database has the hub flag; without it no unit is a hub.
        const bool filtraConcentrador =
            Nao_Mostrar_Concentradora && db.Existe_Campo("TABELA_UNIDADE_NEGOCIO", "CONCENTRADOR");
        const std::string filtro = filtraConcentrador ? " AND Concentrador = " + db.Con_Boolean(false) : "";
        std::string sql;
        if (tipo == 2) {
            std::string f = filtro;
            if (!f.empty()) f = " WHERE " + f.substr(5);
            sql = "SELECT DESCRICAO, CODIGO FROM TABELA_UNIDADE_NEGOCIO " + f + " ORDER BY DESCRICAO";
        } else {
            auto todas = db.CONSULTA_Carregar("SELECT CODIGO FROM TABELA_UNIDADE_NEGOCIO", true);
            std::vector<std::string> permitidas;
            for (long i = 0; todas && i < todas->RecordCount(); ++i) {
                long codigo = static_cast<long>(todas->linha(i)[0].inteiro());
                if (perm.Permissoes(7000000 + tipo * 10000 + codigo, usuario, false, true))
                    permitidas.push_back(std::to_string(codigo));
            }
            if (permitidas.empty()) sql = "SELECT DESCRICAO, CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = -1" + filtro;
            else
                sql = "SELECT DESCRICAO, CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO IN (" + Juntar(permitidas, ",") +
                      ") " + filtro + " ORDER BY DESCRICAO";
        }
        auto rs = db.CONSULTA_Carregar(sql, true);
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            unidades.push_back({static_cast<long>(l[1].inteiro()), l[0].texto()});
        }
    } catch (const ErroBanco& e) {
        ui().mensagem("Ocorreu o erro " + std::to_string(e.numero) + " - " + e.what() +
                          " e a lista das unidades de negócio não foi carregada completamente.",
                      Icone::Aviso);
        definirUnidades(unidades, semTodas, propriaUN, minhaUN, minhaUNPadrao);
        return false;
    }
    definirUnidades(unidades, semTodas, propriaUN, minhaUN, minhaUNPadrao);
    return true;
}

void ComboCheckUN::definirUnidades(const std::vector<std::pair<long, std::string>>& unidades, bool semTodas,
                                   bool propriaUN, long minhaUN, long minhaUNPadrao) {
    semTodas_ = semTodas;
    propriaUN_ = propriaUN;
    minhaUN_ = minhaUN;
    minhaUNPadrao_ = minhaUNPadrao;
    entradas_.clear();
    if (!unidades.empty() && MultiplaSelecao) entradas_.push_back({-1, "(Todas)", false});
    for (const auto& u : unidades) entradas_.push_back({u.first, std::to_string(u.first) + " - " + u.second, false});
    MarcarUNInicial();
}

void ComboCheckUN::MarcarUNInicial() {
    for (auto& e : entradas_) e.marcada = false;
    auto marcarCodigo = [&](long codigo) {
        for (size_t i = 0; i < entradas_.size(); ++i)
            if (entradas_[i].codigo == codigo && codigo != -1) {
                entradas_[i].marcada = true;
                recompor(static_cast<int>(i));
                return true;
            }
        return false;
    };
    if (propriaUN_ && marcarCodigo(minhaUN_)) return;
    if (!propriaUN_ && (minhaUNPadrao_ != -1 || !MultiplaSelecao) &&
        marcarCodigo(MultiplaSelecao ? minhaUNPadrao_ : minhaUN_))
        return;
    if (entradas_.empty()) {
        texto_.clear();
        return;
    }
    const int todas = indiceTodas();
    if (semTodas_) {
        int primeira = todas == 0 ? 1 : 0;
        if (primeira < static_cast<int>(entradas_.size())) entradas_[primeira].marcada = true;
        recompor(primeira);
    } else {
        for (auto& e : entradas_) e.marcada = true;
        recompor(0);
    }
}

void ComboCheckUN::Marcar(int p, bool marcar) {
    if (p < 0 || p >= static_cast<int>(entradas_.size())) return;
    if (!MultiplaSelecao) {
        for (auto& e : entradas_) e.marcada = false;
        entradas_[p].marcada = true;
        recompor(p);
        return;
    }
    const int todas = indiceTodas();
    entradas_[p].marcada = marcar;
    if (p == todas) {
        // "(Todas)" ticks every unit; unticking it leaves nothing, which the rule below undoes.
        for (auto& e : entradas_) e.marcada = marcar;
    } else if (marcar && todas == 0 && entradas_.size() == 3) {
        // With only two units, one excludes the other.
        entradas_[p == 1 ? 2 : 1].marcada = false;
    }
    recompor(p);
}

void ComboCheckUN::recompor(int p) {
    const int todas = indiceTodas();
    std::vector<std::string> textos;
    bool algum = false;
    for (size_t i = 0; i < entradas_.size(); ++i) {
        if (static_cast<int>(i) == todas) continue;
        if (entradas_[i].marcada) {
            textos.push_back(entradas_[i].texto);
            algum = true;
        } else if (todas >= 0) {
            entradas_[todas].marcada = false;
        }
    }
    if (!algum && p >= 0 && p < static_cast<int>(entradas_.size())) {
        // Never empty: the entry just unticked comes back.
        entradas_[p].marcada = true;
        if (p == todas)
            for (auto& e : entradas_) e.marcada = true;
        recompor(-1);
        return;
    }
    texto_ = textos.empty() ? std::string() : " " + Juntar(textos, ", ");
    if (TodasMarcadas() && !semTodas_) {
        texto_ = " Todas ";
        if (todas >= 0) entradas_[todas].marcada = true;
    }
}

std::string ComboCheckUN::UNsMarcadas() const {
    std::vector<std::string> c;
    for (const auto& e : entradas_)
        if (e.marcada && e.codigo != -1) c.push_back(std::to_string(e.codigo));
    return c.empty() ? "-1" : Juntar(c, ",");
}

bool ComboCheckUN::TodasMarcadas() const {
    bool alguma = false;
    for (const auto& e : entradas_) {
        if (e.codigo == -1) continue;
        if (!e.marcada) return false;
        alguma = true;
    }
    return alguma;
}

int ComboCheckUN::QuantasMarcadas() const {
    int n = 0;
    for (const auto& e : entradas_)
        if (e.marcada && e.codigo != -1) ++n;
    return n;
}

long ComboCheckUN::value() const {
    if (MultiplaSelecao && TodasMarcadas()) return -1;
    for (const auto& e : entradas_)
        if (e.marcada && e.codigo != -1) return e.codigo;
    return -1;
}

void ComboCheckUN::definirUNsMarcadas(const std::string& codigos) {
    if (Trim(codigos).empty()) {
        MarcarUNInicial();
        return;
    }
    for (auto& e : entradas_) e.marcada = false;
    int ultimo = -1;
    for (const auto& c : Dividir(codigos, ',')) {
        try {
            long codigo = std::stol(Trim(c));
            for (size_t i = 0; i < entradas_.size(); ++i)
                if (entradas_[i].codigo == codigo && codigo != -1) {
                    entradas_[i].marcada = true;
                    ultimo = static_cast<int>(i);
                }
        } catch (...) {
        }
    }
    recompor(ultimo);
}

void ComboCheckUN::definirValue(long codigo) {
    if (codigo == -1) {
        MarcarUNInicial();
        return;
    }
    for (size_t i = 0; i < entradas_.size(); ++i)
        if (entradas_[i].codigo == codigo) {
            if (!MultiplaSelecao)
                for (auto& e : entradas_) e.marcada = false;
            entradas_[i].marcada = true;
            recompor(static_cast<int>(i));
            return;
        }
}

std::string DataRapidaHoje(const Data& hoje) { return hoje.ddmmyyyy_barras(); }
std::string DataRapida30Dias(const Data& hoje) { return hoje.somarDias(-29).ddmmyyyy_barras(); }

bool SelecaoComAspas(const std::vector<std::string>& textos) {
    for (const auto& t : textos)
        if (t.find('\'') != std::string::npos) {
            ui().mensagem("O caracter ' não pode ser utilizado nas consultas!", Icone::Aviso);
            return true;
        }
    return false;
}

}  // namespace zelta
