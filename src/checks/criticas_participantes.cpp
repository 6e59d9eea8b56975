#include "checks/criticas_participantes.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "checks/inscricao_estadual.h"
#include "checks/itens_periodo.h"
#include "checks/municipios_ibge.h"
#include "checks/relatorio_validacao.h"
#include "db/leitura_paralela.h"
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

// The three steps of one kind of party (CPF/CNPJ, municipality, state registration) each
// looked at the parties of the period's documents under its own condition. One read per kind
// gives, for each party named by the period's documents, which of the three conditions its
// documents meet and its register row; only the parties some step would look at are kept.
// The documents are read first and the register is reached by its key, so the cost follows the
// month's documents and not the size of the register, whether or not the database has
// statistics. (SQLite keeps the left side of a CROSS JOIN outside; on PostgreSQL it is a plain
// join.)
enum ColunaParte { P_CODIGO, P_NOME, P_CIC, P_CNPJ, P_UF, P_CIDADE, P_CODIGO_CIDADE, P_IE, P_MARCAS };
enum MarcaParte { MP_CPF = 1, MP_IBGE = 2, MP_IE = 4 };

}  // namespace

struct PartesDoPeriodo {
    std::string estado;   // units, period and the database's mark when read
    // In the order of the code: the register columns (ColunaParte) and the marks.
    std::vector<std::vector<Valor>> linhas;
};

namespace {

// One condition per step (CPF/CNPJ, municipality, state registration), on the documents' side
// or on the register's.
struct CondicoesPassos {
    std::string cpf, ibge, ie;
};

// The documents' side, as each step selected them (the CPF/CNPJ step's differs between clients
// and suppliers).
CondicoesPassos condicoesDocumento(const ContextoCritica& c, bool clientes) {
    return {condicaoDocumentosDaParte(c) + (clientes ? " AND TABELA_NOTA1.TIPO NOT IN (20,45) "
                                                     : " AND TABELA_NOTA1.TIPO <> 45 "),
            "TABELA_NOTA1.TIPO NOT IN (20,45) AND " + condicaoDocumentosDaParte(c) + semImportacoes(c),
            "TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4) AND TABELA_NOTA1.TIPO <> 45 " + semImportacoes(c)};
}

// The register's side of each step.
CondicoesPassos condicoesRegistro(const ContextoCritica& c, const Parte& p) {
    const std::string t = p.tabela;
    const std::string consumidor = &p == &CLIENTES ? naoConsumidorFinal(c) : std::string();
    return {"1 = 1 " + consumidor,
            "(" + c.db.Con_IsNull(t + ".CODIGO_CIDADE") + " OR " + c.db.Con_Len(t + ".CODIGO_CIDADE") + " < 7) " +
                consumidor,
            "(" + c.db.Con_IsNull(t + ".IE", true) + " OR " + c.db.Con_IsNull(t + ".UF", true) + ") AND " + t +
                ".IE <> '' AND " + c.db.Con_Ucase(c.db.Con_Trim(t + ".IE")) + " NOT IN ('ISENTO')"};
}

// The register columns of a party's row (ColunaParte up to P_IE).
std::string colunasParte(const Parte& p) {
    const std::string t = p.tabela;
    return t + ".CODIGO, " + t + ".NOME, " + (&p == &CLIENTES ? t + ".CIC" : std::string("NULL")) + ", " + t +
           ".CNPJ, " + t + ".UF, " + t + ".CIDADE, " + t + ".CODIGO_CIDADE, " + t + ".IE";
}

// The statement of one kind of party's read.
std::string sqlPartes(const ContextoCritica& c, const std::string& unidades, const Parte& p) {
    const std::string t = p.tabela;
    const CondicoesPassos d = condicoesDocumento(c, &p == &CLIENTES);
    const std::string &cpf = d.cpf, &ibge = d.ibge, &ie = d.ie;
    auto doc = [](const std::string& cond, int bit) {
        return "MAX(CASE WHEN " + cond + " THEN " + std::to_string(bit) + " ELSE 0 END)";
    };
    const std::string documentos =
        " (SELECT TABELA_NOTA1." + std::string(p.colunaNota) + " AS CODIGO, " + doc(cpf, MP_CPF) + " AS M_CPF, " +
        doc(ibge, MP_IBGE) + " AS M_IBGE, " + doc(ie, MP_IE) + " AS M_IE FROM TABELA_NOTA1 "
        " LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA WHERE " +
        c.condicaoParteDoPeriodo(unidades) + " AND ((" + cpf + ") OR (" + ibge + ") OR (" + ie + ")) GROUP BY TABELA_NOTA1." +
        p.colunaNota + ") DOCUMENTOS CROSS JOIN " + t + " ";
    const CondicoesPassos r = condicoesRegistro(c, p);
    const std::string marcas = "(CASE WHEN " + r.cpf + " THEN DOCUMENTOS.M_CPF ELSE 0 END + CASE WHEN " + r.ibge +
                               " THEN DOCUMENTOS.M_IBGE ELSE 0 END + CASE WHEN " + r.ie + " THEN DOCUMENTOS.M_IE ELSE 0 END)";
    return "SELECT " + colunasParte(p) + ", " + marcas + " FROM " + documentos + " WHERE " + condicaoJuncao(p) +
           " ORDER BY " + t + ".CODIGO";
}

// The parties the read of the period met (code -> the documents' marks, MP_...): their
// register rows, read by their key a few hundred at a time, with the marks of the steps that
// look at them. False when a read fails (the caller then reads the statement above, which
// reports it).
bool partesDosCodigos(ContextoCritica& c, const Parte& p, const std::map<long long, int>& codigos,
                      PartesDoPeriodo& r) {
    constexpr size_t POR_VEZ = 500;
    const std::string t = p.tabela;
    const CondicoesPassos q = condicoesRegistro(c, p);
    const std::string selecao = "SELECT " + colunasParte(p) + ", CASE WHEN " + q.cpf + " THEN " +
                                std::to_string(MP_CPF) + " ELSE 0 END + CASE WHEN " + q.ibge + " THEN " +
                                std::to_string(MP_IBGE) + " ELSE 0 END + CASE WHEN " + q.ie + " THEN " +
                                std::to_string(MP_IE) + " ELSE 0 END FROM " + t + " WHERE " + t + ".CODIGO IN (";
    std::vector<std::pair<long long, std::vector<Valor>>> linhas;
    std::vector<std::string> parte;
    for (auto it = codigos.begin(); it != codigos.end();) {
        parte.clear();
        for (; it != codigos.end() && parte.size() < POR_VEZ; ++it) parte.push_back(std::to_string(it->first));
        auto rs = c.db.CONSULTA_Carregar(selecao + Juntar(parte, ",") + ")", true);
        if (!rs) {
            c.db.Erro_Limpar();
            return false;
        }
        for (long i = 0; i < rs->RecordCount(); ++i) {
            const std::vector<Valor>& l = rs->linha(i);
            if (!l[P_CODIGO].ehInteiro()) return false;
            const auto doc = codigos.find(l[P_CODIGO].inteiro());
            if (doc == codigos.end()) return false;
            const long long marcas = l[P_MARCAS].inteiro() & doc->second;
            if (marcas == 0) continue;
            std::vector<Valor> linha(l.begin(), l.begin() + P_MARCAS);
            linha.emplace_back(marcas);
            linhas.emplace_back(doc->first, std::move(linha));
        }
    }
    // In the order of the code, as the statement gives them.
    std::stable_sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [codigo, linha] : linhas) r.linhas.push_back(std::move(linha));
    return true;
}

// The parties a read gives (only those some step looks at).
void lerPartes(Leitor& l, PartesDoPeriodo& r) {
    while (l.proximo()) {
        if (l[P_MARCAS].inteiro() == 0) continue;
        std::vector<Valor> linha;
        for (int i = 0; i <= P_MARCAS; ++i) linha.push_back(l[i]);
        r.linhas.push_back(std::move(linha));
    }
}

const PartesDoPeriodo& partesDoPeriodo(ContextoCritica& c, const std::string& unidades, const Parte& p) {
    const bool clientes = &p == &CLIENTES;
    std::shared_ptr<PartesDoPeriodo>& guardado = clientes ? c.clientesDoPeriodo : c.fornecedoresDoPeriodo;
    const std::string marca = c.db.MarcaAlteracoes();
    const std::string estado = marca.empty() ? std::string() : unidades + "|" + c.entreDatas() + "|" + marca;
    if (guardado && !estado.empty() && guardado->estado == estado) return *guardado;
    // The parties the check run's read of the period met, while nothing was written since.
    if (const ItensDoPeriodo* doPeriodo = estado.empty() ? nullptr : itensDoPeriodoSeAtual(c, unidades);
        doPeriodo && doPeriodo->comPartes) {
        auto lido = std::make_shared<PartesDoPeriodo>();
        lido->estado = estado;
        if (partesDosCodigos(c, p, clientes ? doPeriodo->clientesDoc : doPeriodo->fornecedoresDoc, *lido)) {
            guardado = lido;
            return *lido;
        }
    }
    const std::string sql = sqlPartes(c, unidades, p);
    auto lido = std::make_shared<PartesDoPeriodo>();
    lido->estado = estado;

    // The clients' steps come first; when the suppliers' follow (entries or purchases) and the
    // machine reads two statements at once, their read runs beside this one on other
    // connections. It serves their steps if nothing is written in between; if it fails it is
    // dropped, and their steps read (and report) on their own.
    Camada_BaseDados& db = c.db;
    const bool comFornecedores = clientes && (c.run.opcoes.NfEntrada || c.run.opcoes.NfCompra) && !estado.empty() &&
                                 leiturasSimultaneas() > 1 && !(db.VigiaAtiva() && db.FalhaDaVigia().houve()) &&
                                 !(c.fornecedoresDoPeriodo && c.fornecedoresDoPeriodo->estado == estado);
    if (comFornecedores) {
        auto conexoes = ConexaoLeitura::abrir(db, 2);
        if (conexoes.size() == 2) {
            const std::string sqlFornecedores = sqlPartes(c, unidades, FORNECEDORES);
            auto fornecedores = std::make_shared<PartesDoPeriodo>();
            fornecedores->estado = estado;
            bool fornecedoresLidos = false;
            db.Erro_Limpar();
            try {
                emParalelo(2, [&](int i) {
                    if (i == 0) {
                        auto l = conexoes[0]->consultar(sql);
                        lerPartes(*l, *lido);
                        if (l->falhou()) throw ErroBanco(erro::GENERICO, "a leitura dos clientes do período falhou");
                        return;
                    }
                    try {
                        auto l = conexoes[1]->consultar(sqlFornecedores);
                        lerPartes(*l, *fornecedores);
                        fornecedoresLidos = !l->falhou();
                    } catch (...) {
                    }
                });
                if (fornecedoresLidos) c.fornecedoresDoPeriodo = fornecedores;
                guardado = lido;
                return *lido;
            } catch (const ErroBanco& e) {
                // Reported here as this read's own failure would be; read here again if asked.
                if (!db.falha(e.numero, e.what(), true, "Camada_BaseDados.CONSULTA_Abrir", sql))
                    throw ErroBanco(db.ErroNumero, db.ErroDescricao);
                lido = std::make_shared<PartesDoPeriodo>();
                lido->estado = estado;
            }
        }
    }

    auto l = db.CONSULTA_Abrir(sql, true);
    if (!l) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    lerPartes(*l, *lido);
    if (l->falhou()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
    guardado = lido;
    return *lido;
}

// The parties a step looks at, in the order of their code.
template <class F>
void paraCadaParte(const PartesDoPeriodo& partes, int marca, F&& f) {
    for (const auto& l : partes.linhas)
        if ((l[P_MARCAS].inteiro() & marca) != 0) f(l);
}

}  // namespace

std::string Coluna_Partes_Dos_Documentos(const ContextoCritica& c, const std::string& unidades) {
    const CondicoesPassos cli = condicoesDocumento(c, true), forn = condicoesDocumento(c, false);
    return "CASE WHEN " + c.condicaoParteDoPeriodo(unidades) + " THEN (CASE WHEN " + cli.cpf + " THEN " +
           std::to_string(MP_CPF) + " ELSE 0 END + CASE WHEN " + cli.ibge + " THEN " + std::to_string(MP_IBGE) +
           " ELSE 0 END + CASE WHEN " + cli.ie + " THEN " + std::to_string(MP_IE) + " ELSE 0 END + CASE WHEN " +
           forn.cpf + " THEN 8 ELSE 0 END) ELSE 0 END";
}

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
        ListaNomes lista;
        paraCadaParte(partesDoPeriodo(c, unidades, CLIENTES), MP_CPF, [&](const std::vector<Valor>& l) {
            const Valor& cic = l[P_CIC];
            const Valor& cnpj = l[P_CNPJ];
            const bool invalido =
                (cic.nulo() && cnpj.nulo()) ||
                (!vazio(cic) && (TamanhoUtf8(cic.texto()) != 11 || !Fun_Valida_CPF(cic.texto()))) ||
                (!vazio(cnpj) && (TamanhoUtf8(cnpj.texto()) != 14 || !Fun_Valida_CNPJ(cnpj.texto())));
            if (invalido) lista.acrescentar(l[P_NOME].texto(), l[P_CODIGO].texto());
        });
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
        ListaNomes lista;
        paraCadaParte(partesDoPeriodo(c, unidades, FORNECEDORES), MP_CPF, [&](const std::vector<Valor>& l) {
            if (Maiusculas(Trim(l[P_UF].texto())) == "EX") return;   // foreign suppliers have neither
            const Valor& cnpj = l[P_CNPJ];
            bool invalido = cnpj.nulo();
            if (!invalido) {
                const std::string n = cnpj.texto();
                const size_t tam = TamanhoUtf8(n);
                invalido = tam == 11 ? !Fun_Valida_CPF(n) : tam == 14 ? !Fun_Valida_CNPJ(n) : true;
            }
            if (invalido) lista.acrescentar(l[P_NOME].texto(), l[P_CODIGO].texto());
        });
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
        std::vector<const std::vector<Valor>*> partes;
        paraCadaParte(partesDoPeriodo(c, unidades, p), MP_IBGE, [&](const std::vector<Valor>& l) { partes.push_back(&l); });
        std::string corpo;
        if (!partes.empty()) {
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
            c.run.progressoMaximo(static_cast<long>(partes.size()));
            for (size_t i = 0; i < partes.size(); ++i) {
                const auto& l = *partes[i];
                const Valor& codigo = l[P_CODIGO];
                const Valor& cidade = l[P_CIDADE];
                const Valor& uf = l[P_UF];
                std::string ibge;
                if (reparo && !cidade.nulo() && !uf.nulo()) ibge = ceps.codigo(uf.texto(), cidade.texto());
                if (ibge.empty()) {
                    corpo += nomeCodigo(l[P_NOME].texto(), codigo.texto());
                } else {
                    // A failing update is treated by the layer; the next party follows.
                    reparo->bind(1, ibge).bind(2, codigo.inteiro());
                    reparo->executar();
                }
                c.run.progresso(static_cast<long>(i + 1));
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
        std::string corpo;
        paraCadaParte(partesDoPeriodo(c, unidades, p), MP_IE, [&](const std::vector<Valor>& l) {
            const std::string uf = Maiusculas(Trim(l[P_UF].texto()));
            if (uf == "EX") return;
            if (!Fun_Consiste_IE(l[P_IE].texto(), uf)) corpo += nomeCodigo(l[P_NOME].texto(), l[P_CODIGO].texto());
        });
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
