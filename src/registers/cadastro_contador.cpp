#include "registers/cadastro_contador.h"

#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
bool zeroOuVazio(const std::string& s) {
    std::string d = Fun_Somente_Alfanumericos(s);
    return d.find_first_not_of('0') == std::string::npos;
}
}  // namespace

CadastroContador::CadastroContador(Camada_BaseDados& db)
    : Cadastro(db, "TABELA_SPED_CONTABILISTA", "CODIGO", "CODIGO",
               {{"Nome"}, {"CPF"}, {"CNPJ"}, {"CRC"}, {"Email"}, {"Telefone"}, {"FAX"}, {"Endereco_Logradouro"},
                {"Endereco_Numero"}, {"Endereco_Complemento"}, {"Bairro"}, {"Cidade"}, {"Uf"}, {"Cep"},
                {"Codigo_Cidade"}},
               "frm_Cad_Contador") {}

bool CepValido(const std::string& cep) {
    std::string t = Trim(cep);
    if (t.empty()) return true;
    std::string d = Fun_Somente_Numeros(t);
    if (d.size() != 8) return false;
    return t == d || t == d.substr(0, 5) + "-" + d.substr(5);
}

void CadastroContador::aoCarregar() {
    for (const char* c : {"CPF", "CNPJ"}) {
        std::string v = Trim(valor(c));
        if (!v.empty()) definirSemMarcar(c, Fun_Formata_CPF_CNPJ(v));
    }
}

std::string CadastroContador::paraGravar(const std::string& coluna, const std::string& texto) const {
    std::string t = Trim(texto);
    if ((IguaisSemCaixa(coluna, "CPF") || IguaisSemCaixa(coluna, "CNPJ")) && zeroOuVazio(t)) return {};
    if ((IguaisSemCaixa(coluna, "CPF") || IguaisSemCaixa(coluna, "CNPJ")) && !t.empty())
        return Fun_Formata_CPF_CNPJ(t);
    return t;
}

bool CadastroContador::existeOutro(const std::string& coluna, const std::string& v, bool soDigitos) {
    auto chave = [&](const std::string& s) { return soDigitos ? Fun_Somente_Alfanumericos(s) : Maiusculas(Trim(s)); };
    const std::string procurado = chave(v);
    auto cmd = db_.Preparar("SELECT " + coluna + " FROM " + tabela_ + " WHERE " + coluna + " IS NOT NULL", true);
    auto rs = cmd->consultar();
    for (long i = 0; rs && i < rs->RecordCount(); ++i)
        if (chave(rs->linha(i)[0].texto()) == procurado) return true;
    return false;
}

bool CadastroContador::Critica_esta_OK() {
    try {
        if (Trim(valor("Nome")).empty()) return falhar("O nome do Contabilista deve ser definido!", "TxNome");
        if (Trim(valor("Codigo_Cidade")).empty())
            return falhar("O código da cidade deve ser definido!", "cbMunicipio");
        if (!CepValido(valor("Cep"))) return falhar("O CEP deve ter 8 dígitos (00000-000)!", "txtCep");
        if (Trim(valor("Email")).empty()) return falhar("O email deve ser definido!", "txtEmail");
        const std::string cpf = Trim(valor("CPF")), cnpj = Trim(valor("CNPJ"));
        if (zeroOuVazio(cpf) && zeroOuVazio(cnpj)) return falhar("CPF/CNPJ deve ser definido!", "txtCpf");
        if (!zeroOuVazio(cpf)) {
            std::string d = Fun_Somente_Numeros(cpf);
            if (d.size() != 11 || d.size() != Fun_Somente_Alfanumericos(cpf).size())
                return falhar("Tamanho do CPF inválido!", "txtCpf");
            if (!Fun_Valida_CPF(d)) return falhar("CPF inválido. Informe um CPF válido!", "txtCpf");
            if (emInclusao() && existeOutro("CPF", cpf, true))
                return falhar("Não é permitido cadastrar um mesmo número de CPF para contabilistas diferentes!",
                              "txtCpf");
        }
        if (!zeroOuVazio(cnpj)) {
            if (Fun_Somente_Alfanumericos(cnpj).size() != 14) return falhar("Tamanho do CNPJ inválido!", "txtCnpj");
            if (!Fun_Valida_CNPJ(cnpj)) return falhar("CNPJ inválido. Informe um CNPJ válido!", "txtCnpj");
            if (emInclusao() && existeOutro("CNPJ", cnpj, true))
                return falhar("Não é permitido cadastrar um mesmo número de CNPJ para contabilistas diferentes!",
                              "txtCnpj");
        }
        const std::string crc = Trim(valor("CRC"));
        if (crc.empty()) return falhar("O CRC do Contabilista deve ser definido!", "txtCrc");
        if (emInclusao() && existeOutro("CRC", crc, false))
            return falhar("Não é permitido cadastrar um mesmo número de CRC para contabilistas diferentes!", "txtCrc");
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cad_Contador.Critica_esta_OK");
        return false;
    }
}

}  // namespace zelta
