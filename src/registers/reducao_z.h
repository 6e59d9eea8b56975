#pragma once
// Rules of the Redução Z register (TABELA_REDUCAOZ): reading the closings into the texts the
// screen shows, the taxed-totalizer texts, the checks of a closing in their fixed order, the
// tying of the day's coupons to the printer, the grand-total check, and the save that writes
// a closing together with its coupon tying. Messages and questions go through ui().
#include <optional>
#include <string>
#include <vector>
#include "base/currency.h"
#include "db/camada_basedados.h"
#include "registers/cadastro.h"

namespace zelta {

// One taxed totalizer: the ICMS rate and its amount, as typed.
struct Aliquota {
    std::string taxa, valor;
};

// One closing as the screen shows it. Amounts in the Brazilian form ("1.234,56"), dates
// "dd/mm/yyyy", the closing time "hh:mm:ss".
struct ReducaoZ {
    long idReducao = 0;   // 0 while a new closing is typed
    std::string dataMovimento, cooRedZ, cooInicial, cooFinal, dataReducao, horaReducao, numReducao;
    std::string naoTributados, isentos, issqn, substituicao, sangria, suprimentos, grandeTotal;
    std::string cancelamentoIcms, cancelamentoIssqn, cancelamentoNaoFiscal;
    std::string descontoIcms, descontoIssqn, descontoNaoFiscal;
    std::string acrescimoIcms, acrescimoIssqn, acrescimoNaoFiscal;
    std::string numSerie, marca, modelo, numLoja, numEcf, versao;
    std::string numMaquina, unidadeNegocio, dataInclusao;
    std::string numAliquotas;
    // The rate boxes; empty until they are laid out (from the stored texts or the count).
    std::vector<Aliquota> aliquotas;
    bool aliquotasCriadas = false;
};

// Fields the checks put the focus on.
enum class CampoReducao {
    Nenhum, DataMovimento, CooRedZ, CooInicial, CooFinal, DataReducao, HoraReducao, NumReducao, GrandeTotal,
    NumSerie, NumMaquina, UnidadeNegocio, NumAliquotas, Aliquota
};

// ---- taxed totalizers
// "17;12;7;" and "100,00;50,00;10,00;": each value trimmed and followed by ";".
std::pair<std::string, std::string> TextosAliquotas(const std::vector<Aliquota>& aliquotas);
// The boxes of the two stored texts; a null or ";" rate text gives one pair {"0", "0"}.
std::vector<Aliquota> LerAliquotas(const std::string& aliquotas, const std::string& totalizadores);
// The number of ";"-terminated entries of a rate text.
int ContarAliquotas(const std::string& aliquotas);
// The label of a rate box: "17,00 %" ("0 %" for the placeholder of no rate).
std::string RotuloAliquota(const std::string& taxa);
constexpr int MAXIMO_ALIQUOTAS = 8;
// The count typed in the rate-count field: 1..8 answers it; 9 or more shows
// "Pode ser Digitado no Máximo Oito Alíquotas!" and answers nullopt; 0 or empty answers 0.
std::optional<int> QuantidadeAliquotas(const std::string& texto);

// ---- support user
// The login name that may correct every field of a stored closing. Read from zelta.ini,
// section "Instalacao", key "UsuarioSuporte"; "SUPORTE" when the key is missing.
std::string NomeUsuarioSuporte();
// The login name, in upper case, equals the support name (the register's extra rights).
bool EhUsuarioSuporte(const std::string& login, const std::string& nomeSuporte);
// The login name, in upper case, contains the support name (the printer-disabling shortcut).
bool AcessaDesabilitarEcf(const std::string& login, const std::string& nomeSuporte);

// ---- reading
// Every closing, in browsing order. Answers false when they could not be read (logged).
bool CarregarReducoes(Camada_BaseDados& db, std::vector<ReducaoZ>& lista);
// The serials offered by the serial list: of the printer register while a new closing is
// typed, of the stored closings while browsing.
std::vector<std::string> SeriesReducao(Camada_BaseDados& db, bool incluindo);
// The tills and units already used in closings.
std::vector<std::string> MaquinasReducao(Camada_BaseDados& db);
std::vector<std::string> UnidadesReducao(Camada_BaseDados& db);
// Copies brand, model, store, printer number and version of the registered printer into r;
// a null column leaves its field as it was. Answers false when the serial is not registered.
bool CopiarDadosEcf(Camada_BaseDados& db, const std::string& serie, ReducaoZ& r);

// One row of the list window.
struct ItemListaReducao {
    std::string dataMovimento, marca, numSerie;
    long idReducao = 0;
};
std::vector<ItemListaReducao> ListarReducoes(Camada_BaseDados& db);

// ---- checks and save
// How the day's coupons of the till get the closing's serial.
struct AmarracaoCupons {
    bool semSerie = false;   // the coupons without a serial
    bool todos = false;      // every coupon of the day (the operator agreed, or none had another)
};

struct ResultadoReducao {
    bool ok = false;
    CampoReducao campo = CampoReducao::Nenhum;
    AmarracaoCupons amarracao;   // for a new closing
};

// The checks in their fixed order; the first failure is shown (information icon) and names
// the field. For a new closing the coupon question is asked here and its answer kept in the
// result; nothing is written. A rate count whose boxes were not laid out lays them out (r is
// changed) and fails.
ResultadoReducao ValidarReducaoZ(Camada_BaseDados& db, ReducaoZ& r, bool nova);

// The grand-total check alone: true when the typed grand total is the previous closing's plus
// this closing's sales, or there is no previous closing, or the operator accepts the difference.
bool ConferirGrandeTotal(Camada_BaseDados& db, const ReducaoZ& r);
// This closing's sales: the rate amounts plus non-taxed, exempt, ISSQN, substitution,
// ICMS cancellations and ICMS discounts.
Currency VendaBrutaReducao(const ReducaoZ& r);

// Checks, then writes in one transaction: a new closing is inserted after its coupons are
// tied (r.idReducao gets the new key); a stored one is updated: every field for the support
// user, else only the counters, the amounts and an empty till or unit, each only when it
// changed from `armazenada`. Failures are shown; *campo names the field to focus.
bool GravarReducaoZ(Camada_BaseDados& db, ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                    CampoReducao* campo = nullptr);

// Asks, then deletes the closing. Answers true only when it was deleted; a refusal of the
// database shows that the row has links and keeps it.
bool DeletarReducaoZ(Camada_BaseDados& db, const ReducaoZ& r);

// The register behind the screen: TABELA_REDUCAOZ browsed by movement date and brand, the
// inputs bound by column. Besides the table's columns it holds the closing's date and time
// apart ("DATAREDUCAO", "HORAREDUCAO") and the rate count ("NUMALIQUOTAS"); the rate boxes
// are `aliquotas`. Saving uses the checks and the writing above.
class RegistroReducaoZ : public Cadastro {
public:
    RegistroReducaoZ(Camada_BaseDados& db, bool suporte);
    bool suporte() const { return suporte_; }
    // The row on screen with its rate boxes.
    ReducaoZ atual() const;
    // The row as stored (empty while a new one is typed).
    const ReducaoZ& armazenada() const { return armazenada_; }
    std::vector<Aliquota> aliquotas;
    bool aliquotasCriadas = false;

    bool Critica_esta_OK() override;
    // The column (or screen field) a check points at.
    static std::string colunaDoCampo(CampoReducao c);

protected:
    void aoCarregar() override;
    void aoLimpar() override;
    bool gravarLinha(long long& chaveGravada) override;
    std::string mensagemDuplicado() const override {
        return "Já existem lançamentos com o mesmo Nº de ECF, Nº de Série e Data Movimento!";
    }

private:
    bool suporte_;
    ReducaoZ armazenada_;
    AmarracaoCupons amarracao_;
};

}  // namespace zelta
