#pragma once
// Rules of the fiscal-printer register (TABELA_SPED_ECF): which fields a stored printer lets
// the operator change, the save with its checks, and the delete that keeps printers with
// closings. Messages and questions go through ui(); the screen only shows and collects.
#include <string>
#include <vector>
#include "db/camada_basedados.h"
#include "registers/cadastro.h"

namespace zelta {

// One printer as the screen shows it (texts as typed).
struct Ecf {
    long codigo = 0;   // 0 while a new printer is typed
    std::string numEcf, numSerie, marca, modelo, numLoja, versao, cooReinicio;
};

enum class CampoEcf { Nenhum, NumEcf, NumSerie, Marca, Modelo, NumLoja, Versao, COOReinicio };

// Which fields of a shown printer are enabled.
struct TravasEcf {
    bool numEcf = true, numSerie = true, marca = true, modelo = true, numLoja = true, versao = true,
         cooReinicio = true;
};
// A value once stored is kept; only a Bematech serial cut short (fewer than 20 characters)
// may be corrected.
TravasEcf TravasDoRegistro(const Ecf& e);

// The register, filled first from the stored closings when it is empty, in serial order.
// Answers false when it could not be read (reported).
bool CarregarEcfs(Camada_BaseDados& db, std::vector<Ecf>& lista);

// The distinct values already used in one column (for the screen's lists).
enum class ListaEcf { Marca, Modelo, NumLoja, Versao };
std::vector<std::string> ValoresEcf(Camada_BaseDados& db, ListaEcf lista);

// Checks in the screen's order, the first failure shown (error icon); answers the field to
// focus, CampoEcf::Nenhum when everything is right.
CampoEcf ValidarEcf(Camada_BaseDados& db, const Ecf& e, bool incluindo);

// Checks, then updates the printer or adds it (the new key goes into e.codigo). On failure
// the message is shown and *campo (when given) names the field to focus.
bool GravarEcf(Camada_BaseDados& db, Ecf& e, bool incluindo, CampoEcf* campo = nullptr);

// Asks, then deletes the printer; a printer with closings stays (unless its serial is
// registered twice). Answers true only when the row was deleted.
bool DeletarEcf(Camada_BaseDados& db, const Ecf& e);

// Whether the printer may be deleted: not while closings refer to its serial, unless the
// serial is registered twice. Shows nothing.
bool EcfPodeSerApagada(Camada_BaseDados& db, const std::string& numSerie);

// The register behind the screen: TABELA_SPED_ECF in serial order, with the checks above.
class RegistroEcf : public Cadastro {
public:
    explicit RegistroEcf(Camada_BaseDados& db);
    // Fills an empty register from the closings, then opens it.
    bool AbrirRegistro();
    Ecf atual() const;
    bool Critica_esta_OK() override;

protected:
    bool podeDeletar() override { return EcfPodeSerApagada(db_, valor("NumSerie")); }
    std::string mensagemDuplicado() const override { return "Esta ECF já está cadastrada."; }
};

}  // namespace zelta
