#pragma once
// The accountant who signs the bookkeeping (TABELA_SPED_CONTABILISTA), as record 0100 writes it.
#include "registers/cadastro.h"

namespace zelta {

class CadastroContador : public Cadastro {
public:
    explicit CadastroContador(Camada_BaseDados& db);
    bool Critica_esta_OK() override;

protected:
    void aoCarregar() override;
    std::string paraGravar(const std::string& coluna, const std::string& texto) const override;
    std::string mensagemDuplicado() const override { return "Este contabilista já está cadastrado."; }

private:
    // Another row holds the same value (compared by digits for CPF and CNPJ).
    bool existeOutro(const std::string& coluna, const std::string& valor, bool soDigitos);
};

// A postal code typed as 8 digits, with or without the dash.
bool CepValido(const std::string& cep);

}  // namespace zelta
