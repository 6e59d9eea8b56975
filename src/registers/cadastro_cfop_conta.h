#pragma once
// The accounting account of each CFOP (TABELA_SPED_CFOP_CONTA), as record 0500 writes it:
// several CFOPs may share one account.
#include "registers/cadastro.h"

namespace zelta {

class TabelaCFOP;

class CadastroCfopConta : public Cadastro {
public:
    // tabela: the CFOP table that validates the CFOP (default: the program's).
    explicit CadastroCfopConta(Camada_BaseDados& db, const TabelaCFOP* tabela = nullptr);
    bool Critica_esta_OK() override;

    // "Carregar de conta já cadastrada": the attributes of the first row with the account code
    // typed. False (with the message) when no code is typed; false without one when no row has it.
    bool CarregarDaConta();

    // The accounts' natures and indicators as the lists show them: (code, caption).
    static const std::vector<std::pair<std::string, std::string>>& Naturezas();
    static const std::vector<std::pair<std::string, std::string>>& Indicadores();

protected:
    std::string paraGravar(const std::string& coluna, const std::string& texto) const override;
    std::string mensagemDuplicado() const override { return "Este CFOP já está cadastrado."; }

private:
    const TabelaCFOP* tabelaCfop_;
};

}  // namespace zelta
