#include "app/senha.h"

#include <exception>
#include <vector>

#include "base/interacao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

constexpr int DESLOC_IMPAR = 7;
constexpr int DESLOC_PAR = 11;
constexpr long PERMISSAO_ACESSO = 9999003;

std::vector<char32_t> decodificar(const std::string& s) {
    std::vector<char32_t> r;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        for (size_t k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 0;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        r.push_back(cp);
        i += n + 1;
    }
    return r;
}

std::string codificar(const std::vector<char32_t>& cps) {
    std::string r;
    for (char32_t cp : cps) {
        if (cp < 0x80) {
            r += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r += static_cast<char>(0xC0 | (cp >> 6));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            r += static_cast<char>(0xE0 | (cp >> 12));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (cp >> 18));
            r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}

// Rotates cp within its band by desloc (negative to undo).
char32_t girar(char32_t cp, int desloc) {
    struct Faixa { char32_t inicio, fim; };
    for (Faixa f : {Faixa{0x20, 0x7E}, Faixa{0xA0, 0xFF}}) {
        if (cp >= f.inicio && cp <= f.fim) {
            const int tamanho = static_cast<int>(f.fim - f.inicio + 1);
            int pos = (static_cast<int>(cp - f.inicio) + desloc) % tamanho;
            if (pos < 0) pos += tamanho;
            return f.inicio + static_cast<char32_t>(pos);
        }
    }
    return cp;
}

std::string deslocar(const std::string& texto, int sinal) {
    std::vector<char32_t> cps = decodificar(texto);
    for (size_t i = 0; i < cps.size(); ++i)
        cps[i] = girar(cps[i], sinal * ((i % 2 == 0) ? DESLOC_IMPAR : DESLOC_PAR));   // i = 0 is position 1
    return codificar(cps);
}

// The employee row whose password matches, or nullptr.
std::unique_ptr<RowSet> buscarFuncionario(Camada_BaseDados& db, long codigo, const std::string& senha) {
    const std::string alvo = db.Con_Texto(EmbaralharSenha(senha));
    std::string comparacao = "SENHA = " + alvo;
    if (db.Existe_Campo("TABELA_FUN", "SENHA_AUXILIAR"))
        comparacao = "(" + comparacao + " OR " + db.Con_Concat({"SENHA", "SENHA_AUXILIAR"}) + " = " + alvo + ")";
    auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_FUN WHERE " + comparacao +
                                   " AND (GERENTE = " + db.Con_Boolean(true) +
                                   " OR ADMINISTRATIVO = " + db.Con_Boolean(true) + ")" +
                                   " AND CODIGO = " + std::to_string(codigo));
    if (!rs || rs->vazio()) return nullptr;
    return rs;
}

}  // namespace

std::string EmbaralharSenha(const std::string& senha) { return deslocar(Maiusculas(senha), 1); }

std::string DesembaralharSenha(const std::string& embaralhada) { return deslocar(embaralhada, -1); }

ValidacaoSenha ValidarSenhaFuncionario(long codigo, const std::string& senhaDigitada) {
    return ValidarSenhaFuncionario(codigo, senhaDigitada, banco(), permissoes());
}

ValidacaoSenha ValidarSenhaFuncionario(long codigo, const std::string& senhaDigitada, Camada_BaseDados& db,
                                       ClassPermissoes& perm) {
    ValidacaoSenha r;
    if (codigo <= 0) {
        r.resultado = ResultadoLogin::SemUsuario;
        return r;
    }
    if (senhaDigitada.empty()) {
        r.resultado = ResultadoLogin::SemSenha;
        return r;
    }
    try {
        auto rs = buscarFuncionario(db, codigo, senhaDigitada);
        // Some keyboards' number pads leave a "-" behind the password: try once without it.
        if (!rs && senhaDigitada.size() > 1 && senhaDigitada.back() == '-')
            rs = buscarFuncionario(db, codigo, senhaDigitada.substr(0, senhaDigitada.size() - 1));
        if (!rs) {
            r.resultado = ResultadoLogin::SenhaInvalida;
            return r;
        }
        if (!perm.Permissoes(PERMISSAO_ACESSO, codigo, false, false)) {
            r.resultado = ResultadoLogin::SemPermissao;
            return r;
        }
        r.resultado = ResultadoLogin::Aceito;
        r.usuario.codigo = static_cast<long>((*rs)["CODIGO"].inteiro());
        r.usuario.nome = (*rs)["NOME"].texto();
        if (rs->existeColuna("TemaZelta")) r.usuario.tema = static_cast<int>((*rs)["TemaZelta"].inteiro());
    } catch (const std::exception& e) {
        // A failed lookup leaves the login refused.
        Sub_MsgErr_GravaLog(0, e.what(), "frm_Cust_Senha.Botao_Ok_Click");
        r = ValidacaoSenha{};
    }
    return r;
}

ResultadoLogin EfetuarLoginSenha(long codigo, const std::string& senhaDigitada) {
    ValidacaoSenha v = ValidarSenhaFuncionario(codigo, senhaDigitada);
    switch (v.resultado) {
        case ResultadoLogin::SemUsuario:
            ui().mensagem("Selecione o Funcionário!", Icone::Aviso);
            break;
        case ResultadoLogin::SemSenha:
            ui().mensagem("Informe a Senha!", Icone::Aviso);
            break;
        case ResultadoLogin::SenhaInvalida:
            ui().mensagem("Senha Inválida", Icone::Erro);
            break;
        case ResultadoLogin::SemPermissao:
            ui().mensagem("Você não tem permissão para acessar esta customização.", Icone::Erro);
            break;
        case ResultadoLogin::Aceito:
            sessao().usuario = v.usuario;
            break;
    }
    return v.resultado;
}

}  // namespace zelta
