#pragma once
// Which purchase CFOPs give PIS/COFINS credit, and with which nature of the credit base
// (TABELA_OPER_GER_CRED of Sped.db: one row per nature, its CFOPs as a comma-separated list).
#include "registers/cadastro.h"

namespace zelta {

class TabelaCFOP;

class CadastroCfopCredito : public Cadastro {
public:
    explicit CadastroCfopCredito(Camada_BaseDados& sped, const TabelaCFOP* tabela = nullptr);
    bool Critica_esta_OK() override;

    // The natures of the credit base of the EFD-Contribuições (code "01".."18", description).
    static const std::vector<std::pair<std::string, std::string>>& Naturezas();
    // The entry CFOPs of the table (individual CFOPs beginning with 1, 2 or 3).
    std::vector<std::string> CfopsEntrada() const;
    // The list as stored, from the CFOPs ticked (digits, in the order given).
    static std::string JuntarCfops(const std::vector<std::string>& cfops);
    static std::vector<std::string> SepararCfops(const std::string& lista);

protected:
    std::string paraGravar(const std::string& coluna, const std::string& texto) const override;
    std::string mensagemDuplicado() const override { return "Esta natureza de crédito já está cadastrada."; }

private:
    const TabelaCFOP* tabelaCfop_;
};

}  // namespace zelta
