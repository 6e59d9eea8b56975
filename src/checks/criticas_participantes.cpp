#include "checks/criticas_participantes.h"

#include <unordered_set>

#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "checks/inscricao_estadual.h"
#include "checks/municipios_ibge.h"
#include "checks/relatorio_validacao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const CRLF = "\r\n";

bool vazio(const Valor& v) { return v.nulo() || v.texto().empty(); }

// The words of one kind of party, and the column of TABELA_NOTA1 that names it.
struct Parte {
    const char* tabela;
    const char* colunaNota;
    const char* capitalizada;   // "Clientes"
    const char* maiuscula;      // "CLIENTE"
    const char* minuscula;      // "clientes"
};
const Parte CLIENTES{"TABELA_CLI", "CLIENTE", "Clientes", "CLIENTE", "clientes"};
const Parte FORNECEDORES{"TABELA_FOR", "FORNECEDOR", "Fornecedores", "FORNECEDOR", "fornecedores"};

// Documents that make a party appear in the file: notes and NF-e, purchases, third-party notes.
std::string condicaoDocumentosDaParte(const ContextoCritica& c) {
    return " (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) OR TABELA_NOTA1.TIPO IN(5,6,36,37) OR TABELA_NOTAS.NOTA_TERCEIROS = " +
           c.db.Con_Boolean(true) + ") ";
}

std::string naoConsumidorFinal(const ContextoCritica& c) {
    return " AND " + c.db.Con_Ucase(c.db.Con_Trim("TABELA_CLI.NOME")) + " <> 'CONSUMIDOR FINAL' ";
}

std::string semImportacoes(const ContextoCritica& c) {
    return " AND " + c.db.Con_Left("TABELA_NOTA1.CFOP", 1) + " <> '3' ";
}

// The parties of one kind named by the documents that pass `condicaoDocumentos`, joined to their
// register: the documents are read first and the register is reached by its key, so the cost
// follows the month's documents and not the size of the register, whether or not the database
// has statistics. (SQLite keeps the left side of a CROSS JOIN outside; on PostgreSQL it is a
// plain join.) The caller's WHERE starts with `condicaoJuncao(p)`.
std::string partesDosDocumentos(const Parte& p, const std::string& condicaoDocumentos, bool comTiposDeNota) {
    std::string sql = " (SELECT DISTINCT TABELA_NOTA1." + std::string(p.colunaNota) + " AS CODIGO FROM TABELA_NOTA1 ";
    if (comTiposDeNota) sql += " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA ";
    return sql + " WHERE " + condicaoDocumentos + ") DOCUMENTOS CROSS JOIN " + p.tabela + " ";
}

std::string condicaoJuncao(const Parte& p) { return std::string(p.tabela) + ".CODIGO = DOCUMENTOS.CODIGO "; }

std::string nomeCodigo(const std::string& nome, const std::string& codigo) {
    return " - " + nome + " (" + codigo + ")" + CRLF;
}

// Each name is listed once. The set keeps the test linear in the number of parties.
class ListaNomes {
public:
    void acrescentar(const std::string& nome, const std::string& codigo) {
        if (vistos_.insert(nome).second) texto += nomeCodigo(nome, codigo);
    }
    std::string texto;

private:
    std::unordered_set<std::string> vistos_;
};

// A streaming read that failed half-way reports the layer's error.
bool leituraFalhou(Leitor& l, ContextoCritica& c, const char* rotina) {
    if (!l.falhou()) return false;
    Sub_MsgErr_GravaLog(c.db.ErroNumero, c.db.ErroDescricao, rotina);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- business units

bool fVerifica_UnidadeNegocio(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando Unidade de Negócio...");
        auto rs = c.db.CONSULTA_Carregar("SELECT * FROM Tabela_Unidade_Negocio WHERE SPED = - 1 ORDER BY" +
                                             ContextoCritica::nulosPrimeiro("CNPJ") + ", CODIGO",
                                         true);
        std::string corpo;
        if (!rs || rs->vazio()) {
            corpo = std::string(" - Não existe unidade de negócio matriz cadastrada.") + CRLF;
        } else {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
                std::string linhas;
                if ((*rs)["Razao_social"].nulo() && (*rs)["Descricao"].nulo())
                    linhas += std::string(" - Um nome ou descrição precisa ser definido.") + CRLF;
                if ((*rs)["CNPJ"].nulo())
                    linhas += std::string(" - CNPJ inválido.") + CRLF;
                else if (!Fun_Valida_CNPJ((*rs)["CNPJ"].texto()))
                    linhas += std::string(" - CNPJ Inválido.") + CRLF;
                if ((*rs)["UF"].nulo()) linhas += std::string(" - UF Inválida.") + CRLF;
                if ((*rs)["Codigo_Cidade"].nulo()) linhas += std::string(" - Código da Cidade Inválido.") + CRLF;
                if (!linhas.empty())
                    corpo += " Código Unidade de Negócio: " + (*rs)["Codigo"].texto() + CRLF + linhas;
            }
        }
        c.fimPasso();
        if (corpo.empty()) return true;
        c.relatorio.secao("+++++++++++++++++++++++ UNIDADE DE NEGÓCIO +++++++++++++++++++++++", "", corpo);
        return false;
    } catch (...) {
        reportarErroPasso("Module.fVerifica_UnidadeNegocio");
        return false;
    }
}

bool Fun_Verifica_Unidade_Negocio(ContextoCritica& c, const std::string& unidades) {
    static const char* TITULO = "+++++++++++++++++++++++ UNIDADE DE NEGÓCIO +++++++++++++++++++++++";
    try {
        c.inicioPasso(" Verificando Unidade de Negócio...");
        auto rs = c.db.CONSULTA_Carregar("SELECT * FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO IN (" +
                                             ContextoCritica::listaUnidades(unidades) + ") ORDER BY" +
                                             ContextoCritica::nulosPrimeiro("CNPJ") + ", CODIGO",
                                         true);
        if (!rs || rs->vazio()) {
            c.relatorio.secao(TITULO, "", std::string(" - Não existe unidade de negócio cadastrada.") + CRLF);
            c.fimPasso();
            return false;
        }
        rs->MoveFirst();
        std::string linhas;
        auto falta = [&](const char* coluna, const char* texto) {
            if (vazio((*rs)[coluna])) linhas += std::string(texto) + CRLF;
        };
        if (vazio((*rs)["Razao_social"]) && vazio((*rs)["Descricao"]))
            linhas += std::string(" - Uma razão social ou descrição precisa ser definida.") + CRLF;
        if (vazio((*rs)["CNPJ"]))
            linhas += std::string(" - CNPJ Inválido.") + CRLF;
        else if (!Fun_Valida_CNPJ((*rs)["CNPJ"].texto()))
            linhas += std::string(" - CNPJ inválido.") + CRLF;
        falta("Endereco_Logradouro", " - Logradouro inválido.");
        falta("Bairro", " - Bairro inválido.");
        falta("UF", " - UF inválida.");
        falta("CEP", " - CEP inválido.");
        falta("Codigo_Cidade", " - Código da cidade inválido.");
        falta("IE", " - Inscrição estadual inválida.");
        c.fimPasso();
        if (linhas.empty()) return true;
        // The code of the unit examined, so the operator opens the right register.
        c.relatorio.secao(TITULO,
                          " Existem inconsistências no cadastro da unidade de negócio (Código " +
                              (*rs)["Codigo"].texto() + ") : ",
                          linhas);
        return false;
    } catch (...) {
        reportarErroPasso("Module.Fun_Verifica_Unidade_Negocio");
        return false;
    }
}

// ---------------------------------------------------------------- CPF / CNPJ

bool Fun_Verifica_Cli_CPF_CNPJ(ContextoCritica& c, const std::string& unidades) {
    static const char* ROTINA = "Module_SPED.Fun_Verifica_Cli_CPF_CNPJ";
    try {
        c.inicioPasso(" Verificando Clientes CPF/CNPJ...");
        const std::string sql =
            "SELECT TABELA_CLI.CODIGO, TABELA_CLI.NOME, TABELA_CLI.CIC, TABELA_CLI.CNPJ FROM " +
            partesDosDocumentos(CLIENTES,
                                condicaoDocumentosDaParte(c) + " AND TABELA_NOTA1.TIPO NOT IN (20,45) AND " +
                                    c.condicaoParteDoPeriodo(unidades),
                                true) +
            " WHERE " + condicaoJuncao(CLIENTES) + naoConsumidorFinal(c) +
            " GROUP BY TABELA_CLI.CODIGO, TABELA_CLI.NOME, TABELA_CLI.CIC, TABELA_CLI.CNPJ ORDER BY TABELA_CLI.CODIGO";
        auto l = c.db.CONSULTA_Abrir(sql, true);
        ListaNomes lista;
        while (l && l->proximo()) {
            const Valor& cic = (*l)[2];
            const Valor& cnpj = (*l)[3];
            const bool invalido =
                (cic.nulo() && cnpj.nulo()) ||
                (!vazio(cic) && (TamanhoUtf8(cic.texto()) != 11 || !Fun_Valida_CPF(cic.texto()))) ||
                (!vazio(cnpj) && (TamanhoUtf8(cnpj.texto()) != 14 || !Fun_Valida_CNPJ(cnpj.texto())));
            if (invalido) lista.acrescentar((*l)[1].texto(), (*l)[0].texto());
        }
        if (l && leituraFalhou(*l, c, ROTINA)) return false;
        c.fimPasso();
        if (lista.texto.empty()) return true;
        c.relatorio.secao("+++++++++++++++++++++++ CLIENTES - CPF/CNPJ ++++++++++++++++++++++",
                          " Existem clientes com CPF/CNPJ inválidos:", lista.texto);
        return false;
    } catch (...) {
        reportarErroPasso(ROTINA);
        return false;
    }
}

bool Fun_Verifica_For_CPF_CNPJ(ContextoCritica& c, const std::string& unidades) {
    static const char* ROTINA = "Module_SPED.Fun_Verifica_For_CPF_CNPJ";
    try {
        c.inicioPasso(" Verificando Fornecedores CPF/CNPJ...");
        const std::string sql =
            "SELECT TABELA_FOR.CODIGO, TABELA_FOR.NOME, TABELA_FOR.CNPJ, TABELA_FOR.UF FROM " +
            partesDosDocumentos(FORNECEDORES,
                                condicaoDocumentosDaParte(c) + " AND TABELA_NOTA1.TIPO <> 45 AND " +
                                    c.condicaoParteDoPeriodo(unidades),
                                true) +
            " WHERE " + condicaoJuncao(FORNECEDORES) +
            " GROUP BY TABELA_FOR.CODIGO, TABELA_FOR.NOME, TABELA_FOR.CNPJ, TABELA_FOR.UF ORDER BY TABELA_FOR.CODIGO";
        auto l = c.db.CONSULTA_Abrir(sql, true);
        ListaNomes lista;
        while (l && l->proximo()) {
            if (Maiusculas(Trim((*l)[3].texto())) == "EX") continue;   // foreign suppliers have neither
            const Valor& cnpj = (*l)[2];
            bool invalido = cnpj.nulo();
            if (!invalido) {
                const std::string n = cnpj.texto();
                const size_t tam = TamanhoUtf8(n);
                invalido = tam == 11 ? !Fun_Valida_CPF(n) : tam == 14 ? !Fun_Valida_CNPJ(n) : true;
            }
            if (invalido) lista.acrescentar((*l)[1].texto(), (*l)[0].texto());
        }
        if (l && leituraFalhou(*l, c, ROTINA)) return false;
        c.fimPasso();
        if (lista.texto.empty()) return true;
        c.relatorio.secao("++++++++++++++++++++++ FORNECEDORES - CNPJ +++++++++++++++++++++++",
                          " Os seguintes fornecedores com CNPJ inválidos:", lista.texto);
        return false;
    } catch (...) {
        reportarErroPasso(ROTINA);
        return false;
    }
}

// ---------------------------------------------------------------- municipality codes

bool Fun_Verifica_IBGE(ContextoCritica& c, const std::string& unidades, const std::string& tabela) {
    static const char* ROTINA = "Module_SPED.Fun_Verifica_IBGE";
    const Parte& p = Maiusculas(Trim(tabela)) == "TABELA_CLI" ? CLIENTES : FORNECEDORES;
    const std::string t = p.tabela;
    try {
        c.inicioPasso(std::string(" Verificando ") + p.capitalizada + " Códigos de Municípios...");
        std::string sql = "SELECT " + t + ".CODIGO, MAX(" + t + ".NOME) AS NOME, MAX(" + t + ".CIDADE) AS CIDADE, MAX(" +
                          t + ".UF) AS UF, MAX(" + t + ".CODIGO_CIDADE) AS CODIGO_CIDADE FROM " +
                          partesDosDocumentos(p,
                                              "TABELA_NOTA1.TIPO NOT IN (20,45) AND " + condicaoDocumentosDaParte(c) +
                                                  " AND " + c.condicaoParteDoPeriodo(unidades) + semImportacoes(c),
                                              true) +
                          "WHERE " + condicaoJuncao(p) + " AND (" + c.db.Con_IsNull(t + ".CODIGO_CIDADE") + " OR " +
                          c.db.Con_Len(t + ".CODIGO_CIDADE") + " < 7) ";
        if (&p == &CLIENTES) sql += naoConsumidorFinal(c);
        sql += " GROUP BY " + t + ".CODIGO ORDER BY " + t + ".CODIGO";
        auto rs = c.db.CONSULTA_Carregar(sql, true);

        std::string corpo;
        if (rs && !rs->vazio()) {
            MunicipiosIBGE ceps;
            if (!ceps.abrir(c.caminhoCeps)) {
                // Without the list no code can be repaired: say so, rather than leave the
                // parties below looking as if their towns were unknown.
                const std::string texto = "A lista de municípios " + c.caminhoCeps + " não pôde ser usada: " +
                                          ceps.erro() + ". Os códigos de município não foram corrigidos. Apague o "
                                          "arquivo para que o programa crie a lista de novo.";
                sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":Fun_Verifica_IBGE)", true, true);
                ui().mensagem(texto, Icone::Aviso);
            }
            std::unique_ptr<Comando> reparo;
            if (ceps.aberto())
                reparo = c.db.Preparar("UPDATE " + t + " SET CODIGO_CIDADE = ? WHERE CODIGO = ?", false);
            c.run.progressoMaximo(rs->RecordCount());
            for (long i = 0; i < rs->RecordCount(); ++i) {
                const auto& l = rs->linha(i);
                const Valor& codigo = l[0];
                const Valor& cidade = l[2];
                const Valor& uf = l[3];
                std::string ibge;
                if (reparo && !cidade.nulo() && !uf.nulo()) ibge = ceps.codigo(uf.texto(), cidade.texto());
                if (ibge.empty()) {
                    corpo += nomeCodigo(l[1].texto(), codigo.texto());
                } else {
                    // A failing update is treated by the layer; the next party follows.
                    reparo->bind(1, ibge).bind(2, codigo.inteiro());
                    reparo->executar();
                }
                c.run.progresso(i + 1);
            }
        }
        c.fimPasso();
        if (corpo.empty()) return true;
        c.relatorio.secao(std::string("++++++++++++++++++++ ") + p.maiuscula + " - CÓD. MUNICÍPIO ++++++++++++++++++++",
                          std::string(" Os seguintes ") + p.minuscula + " estão com o código de município inválido:",
                          corpo);
        return false;
    } catch (...) {
        reportarErroPasso(ROTINA);
        return false;
    }
}

// ---------------------------------------------------------------- state registrations

bool Fun_Verifica_IE(ContextoCritica& c, const std::string& unidades, const std::string& tabela) {
    static const char* ROTINA = "Modulo_SPED.Fun_Verifica_IE";
    const Parte& p = Maiusculas(Trim(tabela)) == "TABELA_FOR" ? FORNECEDORES : CLIENTES;
    const std::string t = p.tabela;
    try {
        c.inicioPasso(std::string(" Verificando ") + p.capitalizada + " IE's...");
        const std::string sql =
            "SELECT " + t + ".CODIGO, MAX(" + t + ".Nome) AS NOME, MAX(" + t + ".Ie) AS IE, MAX(" + t + ".Uf) AS UF FROM " +
            partesDosDocumentos(p,
                                "TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) AND TABELA_NOTA1.TIPO <> 45 AND " +
                                    c.condicaoParteDoPeriodo(unidades) + semImportacoes(c),
                                false) +
            "WHERE " + condicaoJuncao(p) + " AND (" + c.db.Con_IsNull(t + ".IE", true) + " OR " +
            c.db.Con_IsNull(t + ".UF", true) + ") AND " + t + ".IE <> '' AND " + c.db.Con_Ucase(c.db.Con_Trim(t + ".IE")) +
            " NOT IN ('ISENTO') GROUP BY " + t + ".CODIGO ORDER BY " + t + ".CODIGO";
        auto l = c.db.CONSULTA_Abrir(sql, true);
        std::string corpo;
        while (l && l->proximo()) {
            const std::string uf = Maiusculas(Trim((*l)[3].texto()));
            if (uf == "EX") continue;
            if (!Fun_Consiste_IE((*l)[2].texto(), uf)) corpo += nomeCodigo((*l)[1].texto(), (*l)[0].texto());
        }
        if (l && leituraFalhou(*l, c, ROTINA)) return false;
        c.fimPasso();
        if (corpo.empty()) return true;
        c.relatorio.secao(std::string("++++++++++++++++++++++++ ") + p.maiuscula + " - I.E ++++++++++++++++++++++++",
                          std::string(" Os seguintes ") + p.minuscula + " estão com a inscrição estadual inválida: ",
                          corpo);
        return false;
    } catch (...) {
        reportarErroPasso(ROTINA);
        return false;
    }
}

}  // namespace zelta
