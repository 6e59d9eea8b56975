#pragma once
// The business-unit selector behind the unit box of the report and correction screens: the
// units the user may see, the marking rules (one or several units, "(Todas)", never empty)
// and the texts the screens read. No widgets here: the box shows what this answers.
#include <string>
#include <vector>

namespace zelta {

class Camada_BaseDados;
class ClassPermissoes;

struct EntradaUN {
    long codigo = 0;        // -1 for "(Todas)"
    std::string texto;      // "3 - LOJA CENTRO"
    bool marcada = false;
};

class ComboCheckUN {
public:
    bool MultiplaSelecao = true;
    bool Nao_Mostrar_Concentradora = false;

    // Fills the list for the permission kind (2: every unit; 3 to 5: the units whose permission
    // 7000000 + kind x 10000 + code the user holds, read with default true) and marks it.
    // minhaUN / minhaUNPadrao: the configuration's own unit and default unit (-1: all).
    bool pCarregaCboUnidadeNegocio(Camada_BaseDados& db, ClassPermissoes& perm, long usuario, int tipo,
                                   bool semTodas, bool propriaUN, long minhaUN, long minhaUNPadrao);
    // The same from a given list of (code, description), in list order (tests, screens).
    void definirUnidades(const std::vector<std::pair<long, std::string>>& unidades, bool semTodas, bool propriaUN,
                         long minhaUN, long minhaUNPadrao);

    void MarcarUNInicial();
    // The person ticks or unticks entry p (a click in a single-selection list chooses it).
    void Marcar(int p, bool marcar);

    const std::vector<EntradaUN>& entradas() const { return entradas_; }
    bool Enabled() const { return !entradas_.empty(); }
    std::string Text() const { return texto_; }
    std::string UNsMarcadas() const;
    bool TodasMarcadas() const;
    int QuantasMarcadas() const;
    long value() const;
    void definirUNsMarcadas(const std::string& codigos);
    void definirValue(long codigo);

private:
    void recompor(int p);
    int indiceTodas() const { return MultiplaSelecao && !entradas_.empty() && entradas_[0].codigo == -1 ? 0 : -1; }
    std::vector<EntradaUN> entradas_;
    std::string texto_;
    bool semTodas_ = false, propriaUN_ = false;
    long minhaUN_ = 0, minhaUNPadrao_ = 0;
};

// Quick dates: "Hoje" and "Últimos 30 dias" (today and the 29 days before it), "dd/mm/yyyy".
struct Data;
std::string DataRapidaHoje(const Data& hoje);
std::string DataRapida30Dias(const Data& hoje);

// The selection check: true (with the message) when any of the texts holds "'".
bool SelecaoComAspas(const std::vector<std::string>& textos);

}  // namespace zelta
