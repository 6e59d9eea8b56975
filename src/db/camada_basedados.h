#pragma once
// The one way into a database. The business database is either an SQLite file (set-up 0,
// the embedded default) or a PostgreSQL server (set-up 1); statements are written once, in
// the common subset of the two dialects, with the Con_ builders for every piece that
// differs. The Sped.db and Ceps.db files are opened through their own instances (always
// SQLite).
//
// Errors: every operation clears the previous error first. With chamadorTrataErro = false
// the layer treats a failure itself (message, log) and leaves ErroNumero/ErroDescricao set;
// with true it throws ErroBanco and shows nothing.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "base/currency.h"
#include "base/data.h"
#include "db/rowset.h"
#include "db/valor.h"

namespace zelta {

enum class TipoBanco { SQLite = 0, PostgreSQL = 1 };

// Error numbers of the engines, mapped onto the numbers the rest of the program tests
// (the mapping table is in camada_erros.cpp).
namespace erro {
constexpr int CHAVE_DUPLICADA = 3022;
constexpr int OCUPADO = 3008;            // and the rest of the record-lock family
constexpr int ARQUIVO_NAO_ENCONTRADO = 3024;
constexpr int SENHA_INVALIDA = 3031;
constexpr int BASE_CORROMPIDA = 3049;
constexpr int SOMENTE_LEITURA = 3051;
constexpr int TABELA_EXISTE = 3010;
constexpr int CAMPO_EXISTE = 3380;
constexpr int INDICE_EXISTE = 3375;
constexpr int CONEXAO_PERDIDA = 10054;
constexpr int DEADLOCK = 1205;
constexpr int SQL_INVALIDO = 3075;       // syntax error, unknown column or table
constexpr int GENERICO = 3146;
}  // namespace erro

struct ErroBanco : std::runtime_error {
    int numero;
    ErroBanco(int n, const std::string& descricao) : std::runtime_error(descricao), numero(n) {}
};

// One queued structure change (ESTRUTURA_Executar). comCampo/comValor are the builder's pairs.
struct Camada_BaseDados_Estrutura {
    int TipoOperacao = 0;            // 0 create, 1 delete, 2 rename, 3 default value, 4 size
    std::string Tabela, Campo, Indice, TabelaDestino, CampoDestino, IndiceDestino, ValorPadrao;
    bool CampoTexto = false, Criado = false, Unico = false, Primario = false;
    std::string CamposSeparadosPorVirgula;
    bool IgnorarErro = false;
    std::string comCampo, comValor;
};

// Value kinds of EDITAR_CampoValor.
enum TipoCampo { CAMPO_TEXTO = 0, CAMPO_NUMERO = 1, CAMPO_DECIMAL = 2, CAMPO_DATA = 3,
                 CAMPO_DATAHORA = 4, CAMPO_BOOLEANO = 5, CAMPO_EXPRESSAO = 6 };

class Backend;     // engine-specific part (sqlite_backend.cpp, postgres_backend.cpp)
class Camada_BaseDados;

// A prepared statement with "?" placeholders, reused in loops. Parameters are bound by
// position (1-based) and never spliced into the text.
class Comando {
public:
    virtual ~Comando() = default;
    virtual Comando& bind(int i, const Valor& v) = 0;
    Comando& bindNulo(int i) { return bind(i, Valor()); }
    Comando& bind(int i, long long v) { return bind(i, Valor(v)); }
    Comando& bind(int i, int v) { return bind(i, Valor(static_cast<long long>(v))); }
    Comando& bind(int i, double v) { return bind(i, Valor(v)); }
    Comando& bind(int i, const std::string& v) { return bind(i, Valor(v)); }
    Comando& bind(int i, const char* v) { return bind(i, Valor(std::string(v))); }
    Comando& bind(int i, Currency v);        // as a decimal amount
    Comando& bind(int i, const Data& v);     // as the stored date-time
    // Runs an action statement; answers false on failure (error set on the layer, or thrown
    // when the layer was asked for exceptions). Sets the layer's RegistrosAfetados.
    virtual bool executar() = 0;
    virtual std::unique_ptr<RowSet> consultar() = 0;   // nullptr on failure
    virtual std::unique_ptr<Leitor> abrir() = 0;       // nullptr on failure
};

class Camada_BaseDados {
public:
    Camada_BaseDados();
    ~Camada_BaseDados();
    Camada_BaseDados(const Camada_BaseDados&) = delete;
    Camada_BaseDados& operator=(const Camada_BaseDados&) = delete;

    // ---- state (names as the rest of the program reads them)
    std::string BancoDados_Local;      // file path, or the server connection without secret
    std::string BancoDados_Senha;      // the secret used to open it (never logged)
    long RegistrosAfetados = 0;
    // Rows written through this layer since it was opened: every action statement adds its
    // RegistrosAfetados (MarcaAlteracoes reads it).
    long long RegistrosGravados = 0;
    int ErroNumero = 0;
    std::string ErroDescricao;
    TipoBanco TipoBancoDados = TipoBanco::SQLite;
    short MinhaUN = 1;
    std::string MinhaMaquina = "99";
    std::string VersaoBase;            // "9" for 9.02, "11" for 11.20
    std::string VersaoCompletaBase;
    bool EmTransacao = false;
    int TimeOutPadrao = 270;
    // How long a statement waits for another user's lock before it reports the database
    // busy (3008, Retry/Cancel). Read when the database is opened.
    int EsperaOcupadoMs = 5000;
    // Pending structure changes (Est_*), applied by ESTRUTURA_Executar.
    std::vector<Camada_BaseDados_Estrutura> EstruturaTabela, EstruturaCampo, EstruturaIndice;

    bool aberto() const;

    // ---- opening
    // local: an SQLite file path, or a PostgreSQL URI ("postgresql://user@host/db") or
    // conninfo ("host=... dbname=..."). senha: the password (PostgreSQL; ignored by SQLite).
    // criarSeAusente: SQLite only, create an empty file (demo, tests) instead of error 3024.
    // Without chamadorTrataErro a failure shows the opening message and ends the program.
    bool BASE_Definir(const std::string& local, const std::string& senha = {},
                      bool chamadorTrataErro = false, bool criarSeAusente = false);
    void Fechar();
    // MinhaUN, VersaoBase and VersaoCompletaBase from TABELA_CONFIG (done by BASE_Definir).
    // Throws ErroBanco on failure.
    void Outros_Buscar_Dados_CFG();
    std::string Outros_BuscarNumeroMaquinas() const;   // the session's workstation, "99" when unknown

    // ---- queries and commands
    // CONSULTA_Carregar fetches the whole result; CONSULTA_Abrir streams it (memory stays
    // flat) and lets other queries and commands, and other Leitores, run while it is open.
    // A Leitor or Comando must not outlive the layer that made it. A statement that is a
    // bare table name ("TABELA_X") reads the whole table. LIKE is case-sensitive in both
    // engines: compare Con_Ucase of both sides for a match without regard to case.
    // COMANDO_Executar: an INSERT that inserts no row fails with 3022 (a prepared Comando
    // does not apply that rule).
    std::unique_ptr<RowSet> CONSULTA_Carregar(const std::string& sql, bool chamadorTrataErro = false,
                                              int timeOut = 270);
    std::unique_ptr<Leitor> CONSULTA_Abrir(const std::string& sql, bool chamadorTrataErro = false);
    bool COMANDO_Executar(const std::string& sql, bool chamadorTrataErro = false, int timeOut = 270);
    std::unique_ptr<Comando> Preparar(const std::string& sql, bool chamadorTrataErro = false);
    // Declared size of a text column; -1 when unknown.
    int CONSULTA_TamanhoCampo(const std::string& tabela, const std::string& campo);

    // ---- INSERT/UPDATE builder
    // tipo: TipoCampo. An empty number, amount or date is written as NULL. An amount with an
    // operator ("/", "*", "-", "+") goes as an expression. UPDATE without a condition is
    // refused (message) except on TABELA_CONFIG and TABELA_NF.
    void EDITAR_CampoValor(const std::string& campo, const std::string& valor, int tipo);
    void EDITAR_CampoNulo(const std::string& campo);
    bool EDITAR_Executar_INSERT(const std::string& tabela, bool chamadorTrataErro = false);
    bool EDITAR_Executar_UPDATE(const std::string& tabela, const std::string& where,
                                bool chamadorTrataErro = false, int timeOut = 270);
    void EDITAR_Limpar();

    // ---- structure changes (queued, then applied in order by ESTRUTURA_Executar)
    void Est_Tabela_Criar(const std::string& tabela, const std::string& camposSeparadosPorVirgula,
                          bool ignorarErro = false);
    void Est_Campo_Criar(const std::string& tabela, const std::string& campo, bool ignorarErro = false);
    void Est_Campo_AlterarTamanho(const std::string& tabela, const std::string& campo, int tamanho,
                                  bool ignorarErro = false);
    void Est_Indice_Criar(const std::string& tabela, const std::string& camposSeparadosPorVirgula,
                          const std::string& indice, bool unico = false, bool primario = false,
                          bool ignorarErro = false);
    // Applies the queues (tables, then columns, then indexes). Objects that already exist are
    // skipped; a busy database asks Retry/Cancel; an unrecoverable failure stops, keeps the
    // remaining items and is shown when mostrarErro. Answers false on failure.
    bool ESTRUTURA_Executar(bool mostrarErro = true);
    // A column definition in the business system's type words ("Codigo COUNTER",
    // "Nome Text(50)", "Data DATE", "Valor CURRENCY" ...) in the form of this engine.
    std::string Est_TrocarTipoCampo(const std::string& campo) const;
    // Nothing to do on this platform: there are no linked tables.
    void Est_Tabela_AtualizarVinculos() {}

    // ---- catalogue
    bool Existe_Tabela(const std::string& tabela);
    bool Existe_Campo(const std::string& tabela, const std::string& campo);
    bool Existe_Indice(const std::string& tabela, const std::string& indice);

    // ---- transactions (set EmTransacao while open)
    bool IniciarTransacao();
    bool ConfirmarTransacao();
    bool DesfazerTransacao();
    // A transaction opened for a whole step of a long job keeps each statement's own server
    // time-out instead of the short one of the screens' transactions.
    bool TransacaoLonga = false;

    // ---- watched jobs
    // While a watch is on, a failure is neither shown nor left behind: the first one is kept,
    // written to the error log, and every later statement of the job answers failed at once
    // (a thrown ErroBanco for callers that handle errors) until the watch ends, so the job
    // that set it stops and undoes its step. A busy database may still be waited for (Retry)
    // where the engine can repeat the statement. Watches nest.
    struct FalhaVigiada {
        int numero = 0;
        std::string descricao;   // the engine's text, mapped as ErroDescricao holds it
        std::string rotina;
        bool houve() const { return numero != 0 || !descricao.empty(); }
    };
    void VigiaIniciar();
    void VigiaEncerrar();
    bool VigiaAtiva() const { return vigia_ > 0; }
    const FalhaVigiada& FalhaDaVigia() const { return falhaVigiada_; }

    // ---- errors
    void Erro_Limpar();
    // For callers in the "caller handles errors" mode: loads a caught ErroBanco into
    // ErroNumero/ErroDescricao and drops the pending INSERT/UPDATE pairs.
    void Erro_Carregar(const ErroBanco& e);
    // Returns 4 (retry), 2 (cancel / failed) or 0.
    int Erro_Tratar(bool mostrarErro, const std::string& rotina, const std::string& detalhe = {},
                    bool atualizacao = false, bool linkDuplicado = false, bool msgMovimentacao = false,
                    const std::string& sql = {});
    std::string Func_Get_Error_DAO() const;   // the server's error fields, "" on SQLite

    // ---- SQL fragment builders (one text for both engines wherever possible)
    // Dates: Con_DataHora takes "dd/mm/yyyy[ hh:mm:ss]" (or ISO) text and always writes the
    // full ISO literal " 'YYYY-MM-DD HH:MM:SS' " (the time is dropped unless comHora), so
    // period filters compare alike on SQLite's text and PostgreSQL's timestamp. A text that
    // is no date is written as a quoted text. Con_Valor of an empty text is NULL.
    // Con_ComoTexto of a NUMERIC amount reads "12.5000" on PostgreSQL but "12.5" on SQLite:
    // format amounts in the program, not in SQL.
    std::string Con_Texto(const std::string& texto) const;           // " 'O''Brien' "
    std::string Con_Textos(const std::vector<std::string>& textos) const;   // Con_Texto of each, joined by ","
    std::string Con_Boolean(bool v) const;                           // " -1 " / " 0 "
    std::string Con_DataHora(const std::string& data, bool comHora = false, bool comFormatacao = true,
                             bool comApostrofe = true, bool soHora = false) const;
    std::string Con_DataHora(const Data& d, bool comHora = false) const;
    std::string Con_Valor(const std::string& valor) const;           // "1.234,56" -> "1234.56"
    std::string Con_Valor(Currency v) const;
    std::string Con_IsNull(const std::string& expr, bool negar = false) const;
    std::string Con_IIf(const std::string& cond, const std::string& verdadeiro, const std::string& falso,
                        bool naoFinalizar = false) const;
    std::string Con_Trim(const std::string& expr) const;
    std::string Con_Ucase(const std::string& expr) const;
    std::string Con_Mid(const std::string& expr, int inicio, int tamanho) const;
    std::string Con_Left(const std::string& expr, int n) const;
    std::string Con_Right(const std::string& expr, int n) const;
    std::string Con_Len(const std::string& expr) const;
    std::string Con_InStr(const std::string& expr, const std::string& procurar, int inicio = 0) const;
    std::string Con_CaracterEspecial(const std::string& padrao) const;   // "*" -> "%", "?" -> "_"
    std::string Con_Format(const std::string& expr, int codigo) const;   // 16 dd/mm/yyyy, 23 money 2 dec.
    std::string Con_ArredondaDinheiro(const std::string& expr) const;    // = Con_Format(expr, 23)
    std::string Con_Concat(const std::vector<std::string>& partes) const;
    std::string Con_ComoTexto(const std::string& expr) const;            // CAST(expr AS TEXT/VARCHAR)
    std::string Con_ComoInteiro(const std::string& expr) const;
    std::string Con_Idioma() const { return {}; }

    // Opening-step number of the last failure of BASE_Definir (" Erro na linha: ").
    int linhaErroAbertura = 0;

    // A text that is the same at two moments only when nothing was written to the database
    // in between, by this layer or by any other connection (on the server, conservatively,
    // any write transaction of the cluster changes it). Lets a job skip work that would find
    // the data as it left it. Empty when it cannot tell (not open, query refused).
    std::string MarcaAlteracoes();

    // The engine's work since counting was turned on, so that a test can tell whether a job's
    // cost follows the period's documents or the size of the registers (SQLite: virtual-machine
    // steps, in thousands); -1 when the engine cannot tell.
    void ContarPassos(bool ligar);
    long long PassosContados() const;

    Backend* backend() { return backend_.get(); }
    // Internal: reports a failure (treated, or thrown when chamadorTrataErro); answers true
    // when the operation should be repeated (Retry, deadlock victim).
    bool falha(int numero, const std::string& descricao, bool chamadorTrataErro,
               const std::string& rotina, const std::string& sql);

private:
    friend class ConexaoLeitura;
    std::unique_ptr<Backend> backend_;
    std::string localAbertura_;            // as given to BASE_Definir (may hold the password)
    long long gravadosAoIniciar_ = 0;      // RegistrosGravados when the transaction began
    std::shared_ptr<int> vida_ = std::make_shared<int>(0);   // lets Leitores/Comandos see the layer die
    struct Par { std::string campo, valor; };
    std::vector<Par> pares_;
    int vigia_ = 0;
    FalhaVigiada falhaVigiada_;
    unsigned long long aberturas_ = 0;   // which opening of the process this connection is
    unsigned long long desfeitas_ = 0;   // transactions rolled back
};

// The business database of the running program (opened at start-up): the current session's
// (SessaoPrograma::banco), or the one given to definirBanco.
Camada_BaseDados& banco();
void definirBanco(Camada_BaseDados* b);
// The program's own Sped.db of the running program (always SQLite; opened at start-up): the
// current session's (SessaoPrograma::bancoSped); nullptr in definirBancoSped goes back to a
// process default.
Camada_BaseDados& bancoSped();
void definirBancoSped(Camada_BaseDados* b);

}  // namespace zelta
