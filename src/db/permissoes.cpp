#include "db/permissoes.h"

#include <exception>
#include <string>

#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
constexpr const char* ROTINA = "ClassPermissoes.Permissoes";
}

bool ClassPermissoes::carregar(long funcionario) {
    auto rs = db().CONSULTA_Carregar("SELECT Codigo, Habilitado FROM Tabela_Habilita WHERE Funcionario = " +
                                     std::to_string(funcionario));
    if (!rs) return false;
    linhas_.clear();
    // A duplicated code keeps its first row, as a lookup on the table would.
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        linhas_.emplace(static_cast<long>((*rs)["Codigo"].inteiro()), (*rs)["Habilitado"].booleano());
    funcionario_ = funcionario;
    return true;
}

bool ClassPermissoes::Permissoes(long numero, long funcionario, bool escrita, bool padrao) {
    if (funcionario == -1) return true;
    try {
        if (funcionario != funcionario_ && !carregar(funcionario)) {
            Esquecer();
            return padrao;
        }
        Camada_BaseDados& b = db();
        auto it = linhas_.find(numero);
        if (it == linhas_.end()) {
            linhas_.emplace(numero, padrao);
            b.COMANDO_Executar("INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (" +
                               std::to_string(numero) + "," + std::to_string(funcionario) + "," +
                               b.Con_Boolean(padrao) + ")");
            // Another workstation may have written the row meanwhile: read again next time.
            if (b.ErroNumero != 0) Esquecer();
            return padrao;
        }
        if (!escrita) return it->second;
        if (it->second != padrao) {
            b.COMANDO_Executar("UPDATE TABELA_HABILITA SET HABILITADO = " + b.Con_Boolean(padrao) +
                               " WHERE CODIGO = " + std::to_string(numero) +
                               " AND FUNCIONARIO = " + std::to_string(funcionario));
            if (b.ErroNumero == 0) it->second = padrao;
            else Esquecer();
        }
        return padrao;
    } catch (const ErroBanco& e) {
        Esquecer();
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
    } catch (const std::exception& e) {
        Esquecer();
        Sub_MsgErr_GravaLog(0, e.what(), ROTINA);
    }
    return padrao;
}

namespace {
ClassPermissoes* permissoesAtuais = nullptr;
}

ClassPermissoes& permissoes() {
    if (permissoesAtuais) return *permissoesAtuais;
    static ClassPermissoes instancia;
    return instancia;
}

void definirPermissoes(ClassPermissoes* p) { permissoesAtuais = p; }

bool fPermissao(long numero, long funcionario, bool escrita, bool padrao) {
    return permissoes().Permissoes(numero, funcionario, escrita, padrao);
}

}  // namespace zelta
