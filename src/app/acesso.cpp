#include "app/acesso.h"

#include <cctype>
#include <cstdlib>
#include <exception>

#include "app/senha.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"

namespace zelta {

std::vector<FuncionarioAcesso> ListarFuncionariosAcesso(bool ordenarPorNome) {
    std::vector<FuncionarioAcesso> lista;
    Camada_BaseDados& db = banco();
    try {
        auto rs = db.CONSULTA_Carregar("SELECT CODIGO, NOME FROM TABELA_FUN WHERE (ADMINISTRATIVO = " +
                                           db.Con_Boolean(true) + " OR GERENTE = " + db.Con_Boolean(true) +
                                           ") ORDER BY " + (ordenarPorNome ? "NOME" : "CODIGO"),
                                       true);
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            lista.push_back({static_cast<long>((*rs)["CODIGO"].inteiro()), (*rs)["NOME"].texto()});
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cust_Senha.Form_Load");
    }
    return lista;
}

int TemaDoFuncionario(long codigo) {
    Camada_BaseDados& db = banco();
    try {
        if (!db.Existe_Campo("TABELA_FUN", "TemaZelta")) return 0;
        auto rs = db.CONSULTA_Carregar("SELECT TemaZelta FROM Tabela_Fun WHERE Codigo = " + std::to_string(codigo), true);
        if (!rs || rs->vazio()) return 0;
        return static_cast<int>((*rs)["TemaZelta"].inteiro());
    } catch (const ErroBanco&) {
        return 0;   // a theme that cannot be read is no theme
    }
}

std::optional<LoginLinhaComando> LerLoginLinhaComando(const std::string& linha) {
    // ASCII upper-casing keeps every byte position, so the pieces are cut from the original.
    std::string maiusc = linha;
    for (char& c : maiusc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto login = maiusc.find("LOGIN:");
    if (login == std::string::npos) return std::nullopt;
    LoginLinhaComando r;
    const std::string marcaUsuario = "LOGIN:USUARIO=", marcaSenha = ";SENHA=";
    auto u = maiusc.find(marcaUsuario, login);
    auto s = maiusc.find(marcaSenha, u == std::string::npos ? login : u);
    if (u != std::string::npos) {
        auto inicio = u + marcaUsuario.size();
        auto fim = s == std::string::npos ? linha.size() : s;
        r.codigo = std::strtol(Trim(linha.substr(inicio, fim - inicio)).c_str(), nullptr, 10);
    }
    if (s != std::string::npos) r.senha = Trim(linha.substr(s + marcaSenha.size()));
    return r;
}

bool PedeBiometria(const std::string& linha) { return Contem(linha, "BIOMETRIA", true); }

namespace {
LeitorBiometrico* leitorAtual = nullptr;
}
LeitorBiometrico* leitorBiometrico() { return leitorAtual; }
void definirLeitorBiometrico(LeitorBiometrico* leitor) { leitorAtual = leitor; }

// ---------------------------------------------------------------- master password

bool SenhaMestreDataLigada() {
    std::string v = ClassINI::GetString("Instalacao", "SenhaMestreData", "False");
    return !v.empty() && (v[0] == 'T' || v[0] == 't' || v[0] == 'S' || v[0] == 's' || v == "1" || v == "-1");
}

std::string SenhaMestreDoDia(const Data& dia) {
    long long n = (static_cast<long long>(dia.dia) * 7919 + dia.mes * 104729LL + dia.ano * 31LL) % 9999991LL;
    return std::to_string(n);
}

bool SenhaMestreConfere(const std::string& digitada) {
    if (Trim(digitada).empty()) return false;
    if (SenhaMestreDataLigada() && digitada == SenhaMestreDoDia(Data::hoje())) return true;
    Camada_BaseDados& db = banco();
    try {
        auto rs = db.CONSULTA_Carregar("Select senha from tabela_config", true);
        if (!rs || rs->vazio()) {
            ui().mensagem("Não encontrado o registro de configuração.", Icone::Erro);
            return false;
        }
        const std::string guardada = Maiusculas((*rs)["senha"].texto());
        return !guardada.empty() && Maiusculas(EmbaralharSenha(digitada)) == guardada;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cust_Permissoes.Botao_Ok_Click");
        return false;
    }
}

// ---------------------------------------------------------------- save

bool GravarPermissoesAcesso(const std::vector<MarcaPermissao>& marcas) {
    return GravarPermissoesAcesso(marcas, banco());
}

bool GravarPermissoesAcesso(const std::vector<MarcaPermissao>& marcas, Camada_BaseDados& db) {
    bool ok = false;
    try {
        if (!db.IniciarTransacao()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        for (const auto& m : marcas) {
            const std::string onde = " WHERE CODIGO = " + std::to_string(PERMISSAO_ACESSO_PROGRAMA) +
                                     " AND FUNCIONARIO = " + std::to_string(m.funcionario);
            db.COMANDO_Executar("UPDATE TABELA_HABILITA SET HABILITADO = " + db.Con_Boolean(m.habilitado) + onde, true);
            if (db.RegistrosAfetados == 0)
                db.COMANDO_Executar("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (" +
                                        std::to_string(PERMISSAO_ACESSO_PROGRAMA) + "," +
                                        std::to_string(m.funcionario) + "," + db.Con_Boolean(m.habilitado) + ")",
                                    true);
        }
        if (!db.ConfirmarTransacao()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        ok = true;
    } catch (const ErroBanco& e) {
        if (db.EmTransacao) db.DesfazerTransacao();
        ui().mensagem("Ocorreu um erro " + std::to_string(e.numero) + " - " + e.what() +
                          " na gravação das permissões e a operação não será concluida!",
                      Icone::Erro);
    } catch (const std::exception& e) {
        if (db.EmTransacao) db.DesfazerTransacao();
        ui().mensagem(std::string("Ocorreu um erro 0 - ") + e.what() +
                          " na gravação das permissões e a operação não será concluida!",
                      Icone::Erro);
    }
    permissoes().Esquecer();
    if (ok) ui().mensagem("Alterações efetuadas com sucesso!", Icone::Informacao);
    return ok;
}

}  // namespace zelta
