// Block 0 of one establishment: its participants (0150), units of measure (0190) and items
// (0200), and the regime of the period (0110). The participants are one query over the
// period's documents of the unit; the units, items and regime share one read of the period's
// items for all units. The rows are put in order here, byte by byte, so the file database and
// the server give the same file.
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "base/formato.h"
#include "base/numeros_documentos.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "efd/blocks/bloco_0.h"
#include "db/leitura_paralela.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

constexpr auto gravar = Gravar_Registro_Ou_Falhar;

// Unit codes reach the statements as numbers only.
std::string codigoUnidade(const std::string& unidade) {
    const std::string t = Trim(unidade);
    if (!SoDigitos(t) || t.size() > 10) throw std::runtime_error("Unidade de negócio inválida: " + unidade);
    return t;
}

struct PeriodoSql {
    std::string de, ate;
};
PeriodoSql periodoSql(const Camada_BaseDados& db) {
    const ExecucaoSPED& r = execucao();
    return {db.Con_DataHora(r.inicio.soData()),
            db.Con_DataHora(Data::de(r.fim.ano, r.fim.mes, r.fim.dia, 23, 59, 59), true)};
}

std::string periodoItensDoPeriodo(const Camada_BaseDados& db) {
    const PeriodoSql per = periodoSql(db);
    return " BETWEEN " + per.de + " AND " + per.ate;
}

// What a read of the period gathered for block 0 on its way (Fun_Oferecer_...): the rows, with
// the columns and period it read and the database's change mark when it began.
struct LinhasOferecidas {
    std::string colunas, periodo, marca;
    long execucao = -1;
    std::vector<std::vector<Valor>> linhas;

    // Whether they answer this run's columns over the period and the data as they stand.
    bool valem(const Camada_BaseDados& db, const std::vector<std::string>& proprias, const std::string& marcaAgora) const {
        return !marcaAgora.empty() && marca == marcaAgora && execucao == zelta::execucao().numeroExecucao &&
               colunas == Juntar(proprias, ", ") && periodo == periodoItensDoPeriodo(db);
    }
    // Taken once: what was offered, leaving nothing behind.
    LinhasOferecidas tomar() {
        LinhasOferecidas o = std::move(*this);
        *this = {};
        return o;
    }
    void oferecer(const std::vector<std::string>& c, const std::string& p, const std::string& m,
                  std::vector<std::vector<Valor>> l) {
        colunas = Juntar(c, ", ");
        periodo = p;
        marca = m;
        execucao = zelta::execucao().numeroExecucao;
        linhas = std::move(l);
    }
};

// The installations that always write the product's own unit (installation code).
bool sempreUnidadeDoProduto() {
    static const std::vector<std::string> lista = {};
    return std::find(lista.begin(), lista.end(), sessao().codigoInstalacao) != lista.end();
}

// The unit a document item is written with: the product's unit (for 0190 its first 6
// characters) when the item names none or the same one, else the item's own unit.
struct UnidadeDoItem {
    std::string unidade;
    bool daNota = false;
};
UnidadeDoItem unidadeDoItem(const Valor& produto, const Valor& nota, bool seisCaracteres) {
    std::string p = Trim(produto.texto());
    if (seisCaracteres) p = EsquerdaUtf8(p, 6);
    const std::string n = Trim(nota.texto());
    // Text comparison ignores case, as the document loader's does: "kg" and "KG" are one unit.
    if (sempreUnidadeDoProduto() || nota.nulo() || n.empty() || (!produto.nulo() && Maiusculas(p) == Maiusculas(n)))
        return {p, false};
    return {n, true};
}

// ---------------------------------------------------------------- participants

std::string selecaoParte(const std::string& tabela, const std::string& codigo,
                         const std::string& nome, const std::string& pais, const std::string& id) {
    const std::string t = tabela + ".";
    return "SELECT " + codigo + " AS PAR_CODIGO, " + nome + " AS PAR_NOME, " + t + "UF AS PAR_UF, " + t +
           "IE AS PAR_IE, " + t + "CODIGO_CIDADE AS PAR_CODIGO_CIDADE, " + t +
           "ENDERECO_LOGRADOURO AS PAR_ENDERECO_LOGRADOURO, " + t + "ENDERECO_NUMERO AS PAR_ENDERECO_NUMERO, " + t +
           "ENDERECO_COMPLEMENTO AS PAR_ENDERECO_COMPLEMENTO, " + t + "BAIRRO AS PAR_BAIRRO, " + pais +
           " AS PAR_PAIS, " + id + " AS PAR_ID";
}

// One participant: the greatest value of each column among the rows of the same code and
// identifier (a party met through several kinds of document).
struct Participante {
    std::optional<long long> codigo;
    std::string id;
    bool idNulo = true;
    std::string nome, uf, ie, cidade, logradouro, numero, complemento, bairro, pais;
    bool ufNula = true, paisNulo = true;
};

// The documents of the period that name participants, read once for every unit of the run:
// per issuing unit, customer and supplier codes, which kinds of document name them. The kinds
// (flags) are those of block C's documents: sales (NfVenda) by the customer, the supplier or
// the unit the operation type names as the other party; entries and purchases (NfEntrada,
// NfCompra) by the supplier or the customer; transfers a unit received, by the unit that sent
// them.
enum ParteDoc { P_VENDA_CLI, P_VENDA_REM_CLI, P_VENDA_REM_FOR, P_VENDA_REM_UN, P_ENT_FOR, P_ENT_REM_CLI,
                P_ENT_REM_FOR, P_TRANSF, P_QTD };

struct DocumentosComParte {
    std::string chave;   // the statement and the database's mark when read
    long execucao = -1;  // the run it was read for
    struct Linha {
        std::optional<long long> un, cliente, fornecedor;
        bool partes[P_QTD] = {};
    };
    std::vector<Linha> linhas;
    // The registers' rows of the codes met, as the participant lists read them.
    std::map<long long, Participante> clientes, fornecedores, unidades;
};

DocumentosComParte& documentosLidos() {
    static DocumentosComParte d;
    return d;
}

// The conditions of the documents that name participants: which documents (onde) and, for
// each kind of document (ParteDoc), whether it is one.
struct CondicoesComParte {
    std::string onde;
    std::string partes[P_QTD];
};

CondicoesComParte condicoesComParte(const Camada_BaseDados& db, const std::string& unidades) {
    const std::string T = db.Con_Boolean(true), F = db.Con_Boolean(false);
    const PeriodoSql per = periodoSql(db);
    const std::string venda = "TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6) AND (" + db.Con_IsNull("TABELA_NOTA1.TIPO_NOTA") +
                              " OR TABELA_NOTAS.ENTRADA = " + F + ")";
    const std::string entrada = "(TABELA_NOTA1.TIPO IN(5,6,36,37) OR TABELA_NOTAS.ENTRADA = " + T +
                                ") AND (TABELA_NOTA1.JUSTIFICATIVA <> " + db.Con_Texto("PRODUTOR") + " OR " +
                                db.Con_IsNull("TABELA_NOTA1.JUSTIFICATIVA") + ")";
    CondicoesComParte c{"TABELA_NOTA1.DIA BETWEEN " + per.de + " AND " + per.ate + " AND TABELA_NOTA1.SITUACAO = " + F +
                            " AND TABELA_NOTA1.FLAG = " + T + " AND (TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + unidades +
                            ") OR (TABELA_NOTA1.TIPO = 20 AND TABELA_NOTA1.CLIENTE IN (" + unidades + ")))",
                        {
        "TABELA_NOTA1.TIPO IN (1,2) AND " + venda,
        "TABELA_NOTAS.REMETENTE = 0 AND " + venda,
        "TABELA_NOTAS.REMETENTE = 1 AND " + venda,
        "TABELA_NOTAS.REMETENTE = 2 AND " + venda,
        entrada,
        "TABELA_NOTAS.REMETENTE = 0 AND " + entrada,
        "TABELA_NOTAS.REMETENTE = 1 AND " + entrada,
        "TABELA_NOTA1.TIPO = 20 AND TABELA_NOTA1.CLIENTE IN (" + unidades + ")"}};
    return c;
}

const char* const CHAVES_COM_PARTE[] = {"TABELA_NOTA1.UNIDADE_NEGOCIO", "TABELA_NOTA1.CLIENTE", "TABELA_NOTA1.FORNECEDOR"};

std::string sqlDocumentosComParte(const Camada_BaseDados& db, const std::string& unidades) {
    const CondicoesComParte q = condicoesComParte(db, unidades);
    std::vector<std::string> chaves(std::begin(CHAVES_COM_PARTE), std::end(CHAVES_COM_PARTE));
    for (const auto& c : q.partes) chaves.push_back("CASE WHEN " + c + " THEN 1 ELSE 0 END");
    std::vector<std::string> colunas;
    for (size_t i = 0; i < chaves.size(); ++i) colunas.push_back(chaves[i] + " AS C" + std::to_string(i));
    // DISTINCT keeps the few distinct rows as the documents pass, where GROUP BY sorts them all.
    return "SELECT DISTINCT " + Juntar(colunas, ", ") +
           " FROM TABELA_NOTA1 LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA WHERE " + q.onde;
}

// The same as columns of a read of the period's documents (and their items): the three codes,
// then the marks: bit k for the kind k of ParteDoc, and bit P_QTD for a document of the
// statement's; 0 for any other.
std::vector<std::string> colunasComParte(const Camada_BaseDados& db, const std::string& unidades) {
    const CondicoesComParte q = condicoesComParte(db, unidades);
    std::string marcas = "CASE WHEN " + q.onde + " THEN (" + std::to_string(1 << P_QTD);
    for (int k = 0; k < P_QTD; ++k)
        marcas += " + CASE WHEN " + q.partes[k] + " THEN " + std::to_string(1 << k) + " ELSE 0 END";
    marcas += ") ELSE 0 END";
    std::vector<std::string> r(std::begin(CHAVES_COM_PARTE), std::end(CHAVES_COM_PARTE));
    r.push_back(marcas);
    return r;
}

Participante participanteDaLinha(const RowSet& c) {
    Participante p;
    if (!c["PAR_CODIGO"].nulo()) p.codigo = c["PAR_CODIGO"].inteiro();
    p.idNulo = c["PAR_ID"].nulo();
    p.id = c["PAR_ID"].texto();
    p.nome = c["PAR_NOME"].texto();
    p.ufNula = c["PAR_UF"].nulo();
    p.uf = c["PAR_UF"].texto();
    p.ie = c["PAR_IE"].texto();
    p.cidade = c["PAR_CODIGO_CIDADE"].texto();
    p.logradouro = c["PAR_ENDERECO_LOGRADOURO"].texto();
    p.numero = c["PAR_ENDERECO_NUMERO"].texto();
    p.complemento = c["PAR_ENDERECO_COMPLEMENTO"].texto();
    p.bairro = c["PAR_BAIRRO"].texto();
    p.paisNulo = c["PAR_PAIS"].nulo();
    p.pais = c["PAR_PAIS"].texto();
    return p;
}

// Reads every row of a statement; nullptr when the read failed (reported, or thrown).
using Leitura = std::function<std::unique_ptr<RowSet>(const std::string&)>;

// The register rows of the codes, a few hundred codes a statement, by their key: so the cost
// follows the parties of the period's documents, not the size of the register.
bool lerCadastros(const Leitura& ler, const std::string& selecao, const std::string& tabela,
                  const std::set<long long>& codigos, std::map<long long, Participante>& destino) {
    constexpr size_t POR_VEZ = 500;
    std::vector<long long> lista(codigos.begin(), codigos.end());
    for (size_t ini = 0; ini < lista.size(); ini += POR_VEZ) {
        std::vector<std::string> parte;
        for (size_t i = ini; i < std::min(lista.size(), ini + POR_VEZ); ++i) parte.push_back(std::to_string(lista[i]));
        auto rs = ler(selecao + " FROM " + tabela + " WHERE " + tabela + ".CODIGO IN (" + Juntar(parte, ",") + ")");
        if (!rs) return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Participante p = participanteDaLinha(*rs);
            if (p.codigo) destino.emplace(*p.codigo, std::move(p));
        }
    }
    return true;
}

// The statements of the participants' read, made on the program's connection.
struct ConsultasParticipantes {
    std::string documentos, clientes, fornecedores, unidades;
};

ConsultasParticipantes consultasParticipantes(const Camada_BaseDados& db, const std::string& unidades) {
    // Identifiers: a customer's CNPJ, else its CPF (kept in CIC); a supplier's or unit's CNPJ,
    // else its code.
    const std::string idCli = db.Con_IIf(db.Con_IsNull("TABELA_CLI.CNPJ") + " OR " +
                                             db.Con_Len(db.Con_Trim("TABELA_CLI.CNPJ")) + " = 0",
                                         "TABELA_CLI.CIC", "TABELA_CLI.CNPJ");
    const std::string idFor = db.Con_IIf(db.Con_IsNull("TABELA_FOR.CNPJ"),
                                         db.Con_Ucase(db.Con_ComoTexto("TABELA_FOR.CODIGO")), "TABELA_FOR.CNPJ");
    const std::string idUn = db.Con_IIf(db.Con_IsNull("TABELA_UNIDADE_NEGOCIO.CNPJ"),
                                        db.Con_Ucase(db.Con_ComoTexto("TABELA_UNIDADE_NEGOCIO.CODIGO")),
                                        "TABELA_UNIDADE_NEGOCIO.CNPJ");
    // The unit's name as for the other units: its company name, else its description.
    const std::string nomeUn = db.Con_IIf(db.Con_IsNull("TABELA_UNIDADE_NEGOCIO.RAZAO_SOCIAL"),
                                          "TABELA_UNIDADE_NEGOCIO.DESCRICAO", "TABELA_UNIDADE_NEGOCIO.RAZAO_SOCIAL");
    return {sqlDocumentosComParte(db, unidades),
            selecaoParte("TABELA_CLI", "TABELA_CLI.CODIGO", "TABELA_CLI.NOME", "TABELA_CLI.PAIS", idCli),
            selecaoParte("TABELA_FOR", "TABELA_FOR.CODIGO", "TABELA_FOR.NOME", "TABELA_FOR.PAIS", idFor),
            selecaoParte("TABELA_UNIDADE_NEGOCIO", "TABELA_UNIDADE_NEGOCIO.CODIGO", nomeUn, db.Con_Texto("BRASIL"),
                         idUn)};
}

// The register rows of the parties of the documents' rows.
void lerCadastrosDasLinhas(const Leitura& ler, const ConsultasParticipantes& q, DocumentosComParte& d) {
    std::set<long long> clientes, fornecedores, unidadesParte;
    for (const DocumentosComParte::Linha& x : d.linhas) {
        if (x.cliente) {
            if (x.partes[P_VENDA_CLI] || x.partes[P_VENDA_REM_CLI] || x.partes[P_ENT_REM_CLI]) clientes.insert(*x.cliente);
            if (x.partes[P_VENDA_REM_UN]) unidadesParte.insert(*x.cliente);
        }
        if (x.fornecedor && (x.partes[P_VENDA_REM_FOR] || x.partes[P_ENT_FOR] || x.partes[P_ENT_REM_FOR]))
            fornecedores.insert(*x.fornecedor);
        if (x.un && x.partes[P_TRANSF]) unidadesParte.insert(*x.un);
    }
    if (!lerCadastros(ler, q.clientes, "TABELA_CLI", clientes, d.clientes) ||
        !lerCadastros(ler, q.fornecedores, "TABELA_FOR", fornecedores, d.fornecedores) ||
        !lerCadastros(ler, q.unidades, "TABELA_UNIDADE_NEGOCIO", unidadesParte, d.unidades))
        throw std::runtime_error("Falha ao ler os cadastros dos participantes");
}

// The period's documents and their parties, then the register rows of those parties. Rows
// only: it runs on the program's connection or on another one, in another thread.
DocumentosComParte lerParticipantes(const Leitura& ler, const ConsultasParticipantes& q) {
    DocumentosComParte d;
    auto rs = ler(q.documentos);
    if (!rs) throw std::runtime_error("Falha ao ler os participantes dos documentos do período");
    for (long i = 0; i < rs->RecordCount(); ++i) {
        const std::vector<Valor>& l = rs->linha(i);
        DocumentosComParte::Linha x;
        if (!l[0].nulo()) x.un = l[0].inteiro();
        if (!l[1].nulo()) x.cliente = l[1].inteiro();
        if (!l[2].nulo()) x.fornecedor = l[2].inteiro();
        for (int k = 0; k < P_QTD; ++k) x.partes[k] = l[3 + k].inteiro() == 1;
        d.linhas.push_back(x);
    }
    rs.reset();
    lerCadastrosDasLinhas(ler, q, d);
    return d;
}

// The documents that name participants offered by a read of the period
// (Fun_Oferecer_Documentos_Com_Parte).
LinhasOferecidas& documentosOferecidos() {
    static LinhasOferecidas o;
    return o;
}

bool aproveitouDocumentos = false;

bool oferecidosValem(const Camada_BaseDados& db, const std::string& unidades, const std::string& marca) {
    return documentosOferecidos().valem(db, colunasComParte(db, unidades), marca);
}

// The documents' rows offered, when they hold (taken once); nullopt otherwise.
std::optional<DocumentosComParte> tomarOferecidos(const Camada_BaseDados& db, const std::string& unidades,
                                                  const std::string& marca) {
    const bool valem = oferecidosValem(db, unidades, marca);
    const LinhasOferecidas o = documentosOferecidos().tomar();
    if (!valem) return std::nullopt;
    DocumentosComParte d;
    for (const std::vector<Valor>& l : o.linhas) {
        if (l.size() != 4 || l[3].nulo() || l[3].inteiro() == 0) continue;
        DocumentosComParte::Linha x;
        if (!l[0].nulo()) x.un = l[0].inteiro();
        if (!l[1].nulo()) x.cliente = l[1].inteiro();
        if (!l[2].nulo()) x.fornecedor = l[2].inteiro();
        for (int k = 0; k < P_QTD; ++k) x.partes[k] = (l[3].inteiro() >> k & 1) != 0;
        d.linhas.push_back(x);
    }
    return d;
}

// The participants' read started on another connection while block 0 reads the items on the
// program's connection. The future is declared after its connection and waited for before
// either goes.
struct ParticipantesAdiante {
    std::unique_ptr<ConexaoLeitura> conexao;
    std::future<DocumentosComParte> futuro;
    std::string chave;   // the statement and the database's mark when started
    long execucao = -1;
    void encerrar() {
        if (futuro.valid()) futuro.wait();
        futuro = {};
        conexao.reset();
        chave.clear();
        execucao = -1;
    }
};

ParticipantesAdiante& participantesAdiante() {
    static ParticipantesAdiante a;
    return a;
}

// What the read ahead found, when it read the same statement over the same data and succeeded;
// otherwise the caller reads on the program's connection, which reports its own failures.
std::optional<DocumentosComParte> tomarAdiante(const std::string& chave, long run) {
    ParticipantesAdiante& a = participantesAdiante();
    std::optional<DocumentosComParte> r;
    if (a.futuro.valid()) {
        try {
            DocumentosComParte d = a.futuro.get();
            if (a.chave == chave && a.execucao == run) r = std::move(d);
        } catch (...) {
        }
    }
    a.encerrar();
    return r;
}

// The period's documents and their parties, read again only when the database changed.
const DocumentosComParte& lerDocumentosComParte(Camada_BaseDados& db, const std::string& unidades) {
    const ConsultasParticipantes q = consultasParticipantes(db, unidades);
    const std::string marca = db.MarcaAlteracoes();
    DocumentosComParte& d = documentosLidos();
    const long run = execucao().numeroExecucao;
    const std::string chave = q.documentos + "|" + marca;
    if (!marca.empty() && d.execucao == run && d.chave == chave) return d;
    d = {};
    std::optional<DocumentosComParte> oferecidos = marca.empty() ? std::nullopt : tomarOferecidos(db, unidades, marca);
    std::optional<DocumentosComParte> adiante = marca.empty() ? std::nullopt : tomarAdiante(chave, run);
    aproveitouDocumentos = oferecidos.has_value();
    if (oferecidos) {
        d = std::move(*oferecidos);
        lerCadastrosDasLinhas([&db](const std::string& sql) { return db.CONSULTA_Carregar(sql, true); }, q, d);
    } else if (adiante) {
        d = std::move(*adiante);
    } else {
        d = lerParticipantes([&db](const std::string& sql) { return db.CONSULTA_Carregar(sql, true); }, q);
    }
    if (!marca.empty()) d.chave = chave;
    d.execucao = run;
    return d;
}

}  // namespace

void Fun_Ler_Participantes_Adiante() {
    ParticipantesAdiante& a = participantesAdiante();
    a.encerrar();
    const ExecucaoSPED& r = execucao();
    if (!(r.opcoes.NfVenda || r.opcoes.NfEntrada || r.opcoes.NfCompra) || r.tabelaUnidades.empty()) return;
    try {
        Camada_BaseDados& db = banco();
        if (!ConexaoLeitura::possivel(db) || leiturasSimultaneas() < 2) return;
        ConsultasParticipantes q = consultasParticipantes(db, r.unidades);
        const std::string marca = db.MarcaAlteracoes();
        // Nothing to read when the period's read already gathered the documents.
        if (marca.empty() || oferecidosValem(db, r.unidades, marca)) return;
        auto cons = ConexaoLeitura::abrir(db, 1);
        if (cons.empty()) return;
        a.conexao = std::move(cons.front());
        a.chave = q.documentos + "|" + marca;
        a.execucao = r.numeroExecucao;
        a.futuro = std::async(std::launch::async, [c = a.conexao.get(), q = std::move(q)] {
            return lerParticipantes([c](const std::string& sql) { return c->carregar(sql); }, q);
        });
    } catch (...) {
        // Read on the program's connection when the participants are written.
        a.encerrar();
    }
}

void Fun_Encerrar_Participantes_Adiante() { participantesAdiante().encerrar(); }

namespace {

// The participant rows of one unit's documents. A document whose customer or supplier is not
// registered (or, for the kinds that do not require one, names none) gives a row of nulls; a
// unit as the other party of a sale is always in Brazil.
std::vector<Participante> participantesDaUnidade(Camada_BaseDados& db, const std::string& U) {
    const ExecucaoSPED& r = execucao();
    const bool venda = r.opcoes.NfVenda, entrada = r.opcoes.NfEntrada || r.opcoes.NfCompra;
    std::vector<Participante> lista;
    if (!venda && !entrada) return lista;
    // The run's units in one read; a unit outside the run is read alone.
    bool naExecucao = false;
    for (const auto& c : Dividir(r.unidades, ','))
        if (Trim(c) == U) naExecucao = true;
    const DocumentosComParte& d = lerDocumentosComParte(db, naExecucao ? r.unidades : U);
    const long long un = std::stoll(U);
    Participante semCadastro, unidadeSemCadastro;
    unidadeSemCadastro.pais = "BRASIL";
    unidadeSemCadastro.paisNulo = false;
    auto de = [](const std::map<long long, Participante>& m, const std::optional<long long>& codigo,
                 const Participante& seFaltar) -> const Participante& {
        if (!codigo) return seFaltar;
        auto it = m.find(*codigo);
        return it == m.end() ? seFaltar : it->second;
    };
    for (const auto& x : d.linhas) {
        const bool daUnidade = x.un && *x.un == un;
        if (daUnidade && venda) {
            if (x.cliente && (x.partes[P_VENDA_CLI] || x.partes[P_VENDA_REM_CLI]))
                lista.push_back(de(d.clientes, x.cliente, semCadastro));
            if (x.partes[P_VENDA_REM_FOR]) lista.push_back(de(d.fornecedores, x.fornecedor, semCadastro));
            if (x.cliente && x.partes[P_VENDA_REM_UN]) lista.push_back(de(d.unidades, x.cliente, unidadeSemCadastro));
        }
        if (daUnidade && entrada) {
            if (x.fornecedor && (x.partes[P_ENT_FOR] || x.partes[P_ENT_REM_FOR]))
                lista.push_back(de(d.fornecedores, x.fornecedor, semCadastro));
            if (x.partes[P_ENT_REM_CLI]) lista.push_back(de(d.clientes, x.cliente, semCadastro));
        }
        // Transfers this unit received: the participant is the unit that sent them (their C100
        // names the sender), never the receiving unit itself; an unregistered sender has none.
        if (entrada && x.partes[P_TRANSF] && x.cliente && *x.cliente == un && x.un && *x.un != un &&
            d.unidades.count(*x.un))
            lista.push_back(d.unidades.at(*x.un));
    }
    return lista;
}

}  // namespace

bool Fun_Imprimir_Participantes(const std::string& unidade) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        std::vector<Participante> lista = participantesDaUnidade(db, codigoUnidade(unidade));
        if (lista.empty()) return true;

        // Order by identifier (nulls first), then code; then one row per (code, identifier).
        auto chave = [](const Participante& p) { return std::make_tuple(!p.idNulo, p.id, p.codigo.has_value(), p.codigo.value_or(0)); };
        std::sort(lista.begin(), lista.end(), [&](const Participante& a, const Participante& b) { return chave(a) < chave(b); });
        std::vector<Participante> grupos;
        for (auto& p : lista) {
            if (!grupos.empty() && chave(grupos.back()) == chave(p)) {
                Participante& g = grupos.back();
                auto maior = [](std::string& a, const std::string& b) { if (b > a) a = b; };
                maior(g.nome, p.nome);
                maior(g.ie, p.ie);
                maior(g.cidade, p.cidade);
                maior(g.logradouro, p.logradouro);
                maior(g.numero, p.numero);
                maior(g.complemento, p.complemento);
                maior(g.bairro, p.bairro);
                if (!p.ufNula && (g.ufNula || p.uf > g.uf)) { g.uf = p.uf; g.ufNula = false; }
                if (!p.paisNulo && (g.paisNulo || p.pais > g.pais)) { g.pais = p.pais; g.paisNulo = false; }
                continue;
            }
            grupos.push_back(std::move(p));
        }

        r.progressoMaximo(static_cast<long>(grupos.size()));
        std::string anterior;
        std::set<std::string> escritos;
        long n = 0;
        for (const auto& p : grupos) {
            if (++n % 100 == 0) r.progresso(n);
            const std::string id = Fun_Somente_Numeros(p.id);
            // One participant per identifier: a row with the previous row's identifier is
            // skipped, and so is one whose digits were already written under another spelling.
            if (id == anterior) continue;
            anterior = id;
            if (!id.empty() && !escritos.insert(id).second) continue;

            const std::string uf = p.ufNula ? std::string("RS") : Trim(p.uf);
            const std::string pais = uf == "EX" ? (p.paisNulo ? std::string("Brasil") : p.pais) : std::string("Brasil");
            gravar("0150",
                   {id.empty() ? (p.codigo ? std::to_string(*p.codigo) : std::string()) : id, Maiusculas(Trim(p.nome)),
                    Func_Codigo_Pais_IBGE(pais), id.size() == 14 ? id : std::string(),
                    id.size() == 11 ? id : std::string(), Fun_Somente_Numeros(Trim(p.ie)), Fun_Somente_Numeros(p.cidade),
                    "", Maiusculas(Substituir(Trim(p.logradouro), "|", "")), Trim(p.numero),
                    Maiusculas(Substituir(Trim(p.complemento), "\t", "")), Maiusculas(Trim(p.bairro))},
                   "Module_Bloco_0.Fun_Reg0150");
        }
        return true;
    } catch (const std::exception& e) {
        documentosLidos() = {};
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Imprimir_Participantes");
        return false;
    }
}

// ---------------------------------------------------------------- units and items

namespace {

const std::string DE_ITENS =
    " FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
    "INNER JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO "
    "LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA ";

std::string filtroDaUnidade(const std::string& U) {
    const std::string f = Fun_Monta_Where_Padrao(U);
    if (f.empty()) throw std::runtime_error("Filtro de documentos vazio");
    return f;
}

// The model D1 consumer notes of the units (a list of codes) in the period, which the standard
// filter leaves out.
std::string filtroModelo02(const Camada_BaseDados& db, const std::string& U) {
    const PeriodoSql per = periodoSql(db);
    return "WHERE TABELA_NOTA1.TIPO IN (1,2) AND " + db.Con_IsNull("TABELA_NOTA1.SERIE", true) + " AND " +
           db.Con_IsNull("TABELA_NOTA1.TIPO_IMPRESSAO") + " AND TABELA_NOTA1.FLAG = " + db.Con_Boolean(true) +
           " AND TABELA_NOTA1.SITUACAO = " + db.Con_Boolean(false) + " AND TABELA_NOTA1.DIA BETWEEN " + per.de +
           " AND " + per.ate + " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + U + ")";
}

}  // namespace

namespace {

// The period's product lines, read once for block 0: each distinct product and unit written on
// the items, with the establishments it counts for and whether it takes part in the regime's
// rates. One pass over the period's items serves the 0110 and the 0190 and 0200 of every
// establishment, instead of one pass each.
struct ItensDoPeriodo {
    std::string chave;   // the statement and the database's mark when read
    long execucao = -1;  // the run it was read for
    std::shared_ptr<const RowSet> rs;
    int unNota = 0, unDestino = 0, padrao = 0, modelo02 = 0, incidencia = 0;
};

ItensDoPeriodo& itensLidos() {
    static ItensDoPeriodo p;
    return p;
}

std::string semWhere(const std::string& filtro) {
    const std::string t = Trim(filtro);
    return t.compare(0, 6, "WHERE ") == 0 ? t.substr(6) : t;
}

// The columns of a period's item that give block 0's product lines, each "expression AS NAME".
std::vector<std::string> colunasItensDoPeriodo(const Camada_BaseDados& db) {
    const ExecucaoSPED& r = execucao();
    const std::string T = db.Con_Boolean(true), F = db.Con_Boolean(false);
    const std::string padrao = semWhere(filtroDaUnidade(""));
    const std::string modelo02 =
        r.opcoes.NfVendaNaoECF ? semWhere(filtroModelo02(db, r.unidades)) : std::string("1 = 0");
    // The items whose product rates tell the regime of the period (0110): the document's part
    // here, the product's CST after the grouping.
    const std::string incidencia =
        "TABELA_NOTA1.TIPO <> 45 AND (TABELA_NOTA1.TIPO_IMPRESSAO IN (1,2,4) OR TABELA_NOTA1.TIPO IN(5,6,36,37) "
        "OR TABELA_NOTAS.NOTA_TERCEIROS = " + T + ") AND TABELA_NOTA2.SITUACAO = " + F +
        " AND TABELA_NOTA1.FLAG = " + T + " AND TABELA_NOTA1.UNIDADE_NEGOCIO IN (" + r.unidades + ")";
    auto flag = [](const std::string& cond) { return "CASE WHEN (" + cond + ") THEN 1 ELSE 0 END"; };
    const std::vector<std::string> chaves = {
        "TABELA_NOTA1.UNIDADE_NEGOCIO", "CASE WHEN TABELA_NOTA1.TIPO = 20 THEN TABELA_NOTA1.CLIENTE END",
        flag(padrao), flag(modelo02), flag(incidencia), "TABELA_NOTA2.CODIGO", "TABELA_NOTA2.UNIDADENANOTA"};
    std::vector<std::string> colunas;
    for (size_t i = 0; i < chaves.size(); ++i) colunas.push_back(chaves[i] + " AS " + COLUNAS_PRODUTOS_DO_PERIODO[i]);
    return colunas;
}

// The statement over G, the distinct rows of those columns: the product joined after, a look-up
// per product rather than per item; the rows of none of the three sets are left out here, by
// their marks, so that each condition is weighed once per item.
std::string sqlSobreItens(const std::string& g) {
    return "SELECT G.UN_NOTA, G.UN_DESTINO, G.EM_PADRAO, G.EM_MODELO02, CASE WHEN G.EM_INCIDENCIA_DOC = 1 "
           "AND TABELA_PRO.SITUACAO_TRIBUTARIA_PIS IN (1,2) AND TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS IN (1,2) "
           "THEN 1 ELSE 0 END AS EM_INCIDENCIA, TABELA_PRO.CODIGO, "
           "TABELA_PRO.DESCRICAO, TABELA_PRO.UNIDADE, G.UNIDADENANOTA, TABELA_PRO.TIPO_DO_PRODUTO, TABELA_PRO.NCM, "
           "TABELA_PRO.ALIQUOTA_ICM_SAIDA_NE, TABELA_PRO.ALIQUOTA_PIS, TABELA_PRO.ALIQUOTA_COFINS FROM " + g +
           " G INNER JOIN TABELA_PRO ON TABELA_PRO.CODIGO = G.COD_PRO"
           " WHERE G.EM_PADRAO = 1 OR G.EM_MODELO02 = 1 OR G.EM_INCIDENCIA_DOC = 1";
}

// recorte: a condition that narrows the period to a run of its days (RecortesDeDias).
std::string sqlItensDoPeriodo(const Camada_BaseDados& db, const std::string& recorte = {}) {
    // DISTINCT rather than GROUP BY: the engine keeps the few distinct rows as it goes instead of
    // sorting every item. The period stands alone in the filter so that the engine walks the
    // period's documents through its index, whichever of the three sets a row belongs to.
    return sqlSobreItens("(SELECT DISTINCT " + Juntar(colunasItensDoPeriodo(db), ", ") +
                         " FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
                         "LEFT JOIN TABELA_NOTAS ON TABELA_NOTAS.CODIGO = TABELA_NOTA1.TIPO_NOTA WHERE TABELA_NOTA1.DIA" +
                         periodoItensDoPeriodo(db) + recorte + ")");
}

// The product rows offered by a read of the period's items (Fun_Oferecer_Produtos_Do_Periodo).
LinhasOferecidas& produtosOferecidos() {
    static LinhasOferecidas o;
    return o;
}

bool aproveitouOferecidos = false;

// The statement over the offered rows, when they answer this run's statement over the data as
// it stands; empty otherwise. Taken once.
std::string sqlDosOferecidos(const Camada_BaseDados& db, const std::string& marca) {
    const bool valem = produtosOferecidos().valem(db, colunasItensDoPeriodo(db), marca);
    const LinhasOferecidas o = produtosOferecidos().tomar();
    if (!valem) return {};
    // Written into the statement as literals: too many would make a statement longer than
    // reading the period again costs.
    if (o.linhas.size() > 20000) return {};
    std::string valores;
    for (const auto& l : o.linhas) {
        valores += valores.empty() ? "(" : ",(";
        for (size_t i = 0; i < l.size(); ++i) {
            if (i) valores += ',';
            const Valor& v = l[i];
            valores += v.nulo() ? "NULL" : v.ehTexto() ? db.Con_Texto(v.texto()) : v.texto();
        }
        valores += ')';
    }
    // No row at all: a row that joins no product keeps the statement whole.
    if (valores.empty()) valores = "(NULL,NULL,0,0,0,NULL,NULL)";
    std::string nomes;
    for (size_t i = 0; i < std::size(COLUNAS_PRODUTOS_DO_PERIODO); ++i)
        nomes += std::string(i ? ", " : "") + "column" + std::to_string(i + 1) + " AS " + COLUNAS_PRODUTOS_DO_PERIODO[i];
    return sqlSobreItens("(SELECT " + nomes + " FROM (VALUES " + valores + ") V)");
}

// The rows of the period, read again only when the database changed since the last read.
const ItensDoPeriodo& lerItensDoPeriodo(Camada_BaseDados& db) {
    const std::string sql = sqlItensDoPeriodo(db);
    const std::string marca = db.MarcaAlteracoes();
    ItensDoPeriodo& lidos = itensLidos();
    const long run = execucao().numeroExecucao;
    if (!marca.empty() && lidos.rs && lidos.execucao == run && lidos.chave == sql + "|" + marca) return lidos;
    lidos = {};
    std::shared_ptr<const RowSet> rs;
    // The check run's read of the period gathered the distinct rows already: only the products
    // are read here.
    aproveitouOferecidos = false;
    if (const std::string oferecidos = sqlDosOferecidos(db, marca); !oferecidos.empty()) {
        rs = db.CONSULTA_Carregar(oferecidos, true);
        aproveitouOferecidos = rs != nullptr;
        // Refused: the period is read below as if nothing had been offered.
        if (!rs) db.Erro_Limpar();
    }
    // The period in runs of days at once on other connections (the rows of one product may come
    // from several runs: every use below gathers them); on the program's connection in one
    // statement when that cannot be or a part fails, where a failure is reported as usual.
    if (!rs) {
        try {
            const ExecucaoSPED& r = execucao();
            std::vector<std::string> partes;
            for (const std::string& recorte :
                 RecortesDeDias(db, r.inicio, r.fim, "TABELA_NOTA1.DIA", leiturasSimultaneas()))
                partes.push_back(sqlItensDoPeriodo(db, recorte));
            rs = carregarEmPartes(db, partes);
        } catch (const ErroBanco&) {
            rs.reset();
        }
    }
    if (!rs) rs = db.CONSULTA_Carregar(sql, true);
    if (!rs) throw std::runtime_error("Falha ao ler os itens do período");
    const Colunas& c = rs->colunas();
    lidos.unNota = c.indiceObrigatorio("UN_NOTA");
    lidos.unDestino = c.indiceObrigatorio("UN_DESTINO");
    lidos.padrao = c.indiceObrigatorio("EM_PADRAO");
    lidos.modelo02 = c.indiceObrigatorio("EM_MODELO02");
    lidos.incidencia = c.indiceObrigatorio("EM_INCIDENCIA");
    lidos.rs = std::move(rs);
    if (!marca.empty()) lidos.chave = sql + "|" + marca;
    lidos.execucao = run;
    return lidos;
}

// The rows that count for one establishment: those its own standard filter takes (transfers
// count also for the unit that receives them) and its model 02 notes.
std::vector<const std::vector<Valor>*> produtosDaUnidade(Camada_BaseDados& db, const std::string& U) {
    const ExecucaoSPED& r = execucao();
    const ItensDoPeriodo& p = lerItensDoPeriodo(db);
    const long long un = std::stoll(U);
    const bool transferencias = r.opcoes.NfEntrada || r.opcoes.NfCompra;
    auto igual = [un](const Valor& v) { return !v.nulo() && v.inteiro() == un; };
    std::vector<const std::vector<Valor>*> linhas;
    for (long i = 0; i < p.rs->RecordCount(); ++i) {
        const std::vector<Valor>& l = p.rs->linha(i);
        const bool padrao = l[p.padrao].inteiro() == 1 &&
                            (!r.usaUN || igual(l[p.unNota]) || (transferencias && igual(l[p.unDestino])));
        const bool modelo02 = l[p.modelo02].inteiro() == 1 && igual(l[p.unNota]);
        if (padrao || modelo02) linhas.push_back(&l);
    }
    return linhas;
}

}  // namespace

std::vector<std::string> Colunas_Produtos_Do_Periodo() { return colunasItensDoPeriodo(banco()); }

void Fun_Oferecer_Produtos_Do_Periodo(const std::vector<std::string>& colunas, const std::string& periodo,
                                      const std::string& marca, std::vector<std::vector<Valor>> linhas) {
    produtosOferecidos().oferecer(colunas, periodo, marca, std::move(linhas));
}

bool Fun_Produtos_Do_Periodo_Aproveitados() { return aproveitouOferecidos; }

bool Fun_Documentos_Com_Parte_Aproveitados() { return aproveitouDocumentos; }

std::vector<std::string> Colunas_Documentos_Com_Parte() { return colunasComParte(banco(), execucao().unidades); }

void Fun_Oferecer_Documentos_Com_Parte(const std::vector<std::string>& colunas, const std::string& periodo,
                                       const std::string& marca, std::vector<std::vector<Valor>> linhas) {
    documentosOferecidos().oferecer(colunas, periodo, marca, std::move(linhas));
}

std::string Fun_Verifica_Incidencia_Tributaria() {
    try {
        Camada_BaseDados& db = banco();
        const ItensDoPeriodo& p = lerItensDoPeriodo(db);
        const RowSet& rs = *p.rs;
        const int colPis = rs.colunas().indiceObrigatorio("ALIQUOTA_PIS");
        const int colCofins = rs.colunas().indiceObrigatorio("ALIQUOTA_COFINS");
        bool cumulativo = false, naoCumulativo = false;
        for (long i = 0; i < rs.RecordCount(); ++i) {
            const std::vector<Valor>& l = rs.linha(i);
            if (l[p.incidencia].inteiro() != 1) continue;
            const std::string pis = Fmt_Decimal(l[colPis].dinheiro(), 2);
            const std::string cofins = Fmt_Decimal(l[colCofins].dinheiro(), 2);
            if (pis == "0,65" && cofins == "3,00") cumulativo = true;
            if (pis == "1,65" && cofins == "7,60") naoCumulativo = true;
        }
        // Rates of neither regime say nothing about it: the non-cumulative regime, as with
        // no items at all.
        if (cumulativo && naoCumulativo) return "3";
        if (cumulativo) return "2";
        return "1";
    } catch (const std::exception& e) {
        itensLidos() = {};
        Sub_Reportar_Excecao(e, "ModuloLocal.Fun_Verifica_Incidencia_Tributaria");
        return {};
    }
}

bool Fun_Imprimir_Unidade_Medidas(const std::string& unidade) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        const auto linhas = produtosDaUnidade(db, codigoUnidade(unidade));
        const Colunas& c = itensLidos().rs->colunas();
        const int colUnidade = c.indiceObrigatorio("UNIDADE"), colNaNota = c.indiceObrigatorio("UNIDADENANOTA");
        // Units that normalise alike ("m²" and "M2") are one 0190.
        std::set<std::string> unidades;
        for (const auto* l : linhas)
            unidades.insert(Maiusculas(Trim(Fun_Normaliza_Unidade(
                unidadeDoItem((*l)[colUnidade], (*l)[colNaNota], true).unidade))));
        r.progressoMaximo(static_cast<long>(unidades.size()));
        long n = 0;
        for (const auto& u : unidades) {
            r.progresso(++n);
            const std::string unid = EsquerdaUtf8(u, 6);
            gravar("0190", {unid, unid + " - DESC"}, "Module_Bloco_0.Fun_Reg0190");
        }
        return true;
    } catch (const std::exception& e) {
        itensLidos() = {};
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Imprimir_Unidade_Medidas");
        return false;
    }
}

bool Fun_Imprimir_Produtos(const std::string& unidade) {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        const auto linhas = produtosDaUnidade(db, codigoUnidade(unidade));
        const Colunas& cols = itensLidos().rs->colunas();
        const int colCodigo = cols.indiceObrigatorio("CODIGO"), colDescricao = cols.indiceObrigatorio("DESCRICAO"),
                  colUnidade = cols.indiceObrigatorio("UNIDADE"), colNaNota = cols.indiceObrigatorio("UNIDADENANOTA"),
                  colTipo = cols.indiceObrigatorio("TIPO_DO_PRODUTO"), colNcm = cols.indiceObrigatorio("NCM"),
                  colAliq = cols.indiceObrigatorio("ALIQUOTA_ICM_SAIDA_NE");

        struct Item {
            std::string descricaoOrdem;
            std::vector<ValorCampo> campos;
            std::string codItem;
        };
        std::vector<Item> itens;
        itens.reserve(linhas.size());
        for (const auto* l : linhas) {
            const std::vector<Valor>& c = *l;
            const UnidadeDoItem un = unidadeDoItem(c[colUnidade], c[colNaNota], false);
            const std::string unid = Fun_Normaliza_Unidade(un.unidade);
            std::string codItem;
            if (!c[colCodigo].nulo()) codItem = Trim(c[colCodigo].texto()) + (un.daNota ? unid : std::string());
            codItem = Trim(codItem);
            const Valor& aliq = c[colAliq];
            itens.push_back({c[colDescricao].texto(),
                             {codItem, Maiusculas(Trim(c[colDescricao].texto())), Fun_Codigo_Barras_Item(codItem), "",
                              Maiusculas(Trim(unid)), c[colTipo].inteiro() == 1 ? "09" : "00",
                              Fun_NCM_Item(c[colNcm].texto()), "", "", "",
                              aliq.nulo() ? std::string() : Fmt_Decimal(aliq.dinheiro(), 2)},
                             codItem});
        }
        std::sort(itens.begin(), itens.end(), [](const Item& a, const Item& b) {
            return std::tie(a.descricaoOrdem, a.codItem) < std::tie(b.descricaoOrdem, b.codItem);
        });

        r.progressoMaximo(static_cast<long>(itens.size()));
        // An item code is declared once, even when two spellings of a unit lead to it.
        std::set<std::string> escritos;
        long n = 0;
        for (const auto& it : itens) {
            if (++n % 100 == 0) r.progresso(n);
            if (!escritos.insert(it.codItem).second) continue;
            gravar("0200", it.campos, "Module_Bloco_0.Fun_Reg0200");
        }
        return true;
    } catch (const std::exception& e) {
        itensLidos() = {};
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Imprimir_Produtos");
        return false;
    }
}

// ---------------------------------------------------------------- helpers

std::string Calcular_EAN_13(const std::string& dozeDigitos) {
    const std::string t = Trim(dozeDigitos);
    if (t.size() != 12 || !SoDigitos(t)) return {};
    int soma = 0;
    for (size_t i = 0; i < 12; ++i) soma += (t[i] - '0') * (i % 2 == 0 ? 1 : 3);
    const int dv = (10 - soma % 10) % 10;
    return t + static_cast<char>('0' + dv);
}

bool Fun_EAN8_Valido(const std::string& oitoDigitos) {
    if (oitoDigitos.size() != 8 || !SoDigitos(oitoDigitos)) return false;
    const std::string treze = oitoDigitos + "00000";
    return Calcular_EAN_13(treze.substr(0, 12)) == treze;
}

std::string Fun_Codigo_Barras_Item(const std::string& codItem) {
    if (!SoDigitos(codItem)) return {};
    if (codItem.compare(0, 3, "789") != 0 && codItem.compare(0, 3, "790") != 0) return {};
    if (codItem.size() == 8 && Fun_EAN8_Valido(codItem)) return codItem;
    if (codItem.size() == 13 && Calcular_EAN_13(codItem.substr(0, 12)) == codItem) return codItem;
    return {};
}

std::string Fun_Normaliza_Unidade(const std::string& unidade) {
    const std::string m = Maiusculas(unidade);
    if (m == "M²") return "M2";
    if (m == "M³") return "M3";
    return EsquerdaUtf8(unidade, 6);
}

std::string Fun_NCM_Item(const std::string& ncm) {
    const std::string t = Trim(ncm);
    const size_t n = TamanhoUtf8(t);
    if (n >= 1 && n <= 7) return PreencherEsquerda(t, 8, '0');
    if (n > 8) return EsquerdaUtf8(t, 8);
    return t;
}

}  // namespace zelta
