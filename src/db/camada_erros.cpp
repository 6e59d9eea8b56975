// Error numbers and error treatment of the database layer.
//
// Both engines report their failures in their own terms; the program tests the numbers the
// business system has always used. This table is the one place where they meet.
//
//  number  meaning                         SQLite (extended code / message)        PostgreSQL (SQLSTATE)
//  ------  ------------------------------  --------------------------------------  -----------------------------------
//  3008    record or table locked (busy)   SQLITE_BUSY, SQLITE_LOCKED              55P03 lock_not_available
//  3197    changed by another user (busy)  -                                       40001 serialization_failure
//  1205    deadlock victim (retried)       -                                       40P01 deadlock_detected
//  3022    duplicate key                   CONSTRAINT_UNIQUE, CONSTRAINT_PRIMARYKEY 23505 unique_violation
//  3314    required field left empty       CONSTRAINT_NOTNULL                      23502 not_null_violation
//  3201    related record missing          CONSTRAINT_FOREIGNKEY                   23503 foreign_key_violation
//  3317    validation rule refused value   other CONSTRAINT                        23514 check, 23P01 exclusion
//  3024    database not found              missing file, SQLITE_CANTOPEN           3D000 database does not exist
//  3031    invalid password                -                                       28P01, 28000 (and failed password
//                                                                                  authentication at connection)
//  3049    damaged / not a database        SQLITE_NOTADB, SQLITE_CORRUPT           XX001, XX002 data corrupted
//  3051    read-only / no permission       SQLITE_READONLY, SQLITE_PERM            42501, 25006
//  3026    disk full                       SQLITE_FULL                             53100 disk_full
//  3035    resources exhausted             SQLITE_NOMEM                            other 53xxx
//  3043    disk or network error           SQLITE_IOERR                            -
//  3163    field too small for the data    SQLITE_TOOBIG                           22001 string_data_right_truncation
//  3349    numeric overflow                -                                       22003 numeric_value_out_of_range
//  3464    data type mismatch              SQLITE_MISMATCH                         22P02, 22007, 22008, 42804
//  11      division by zero                -                                       22012 division_by_zero
//  3010    table already exists            "table ... already exists"              42P07 on CREATE TABLE
//  3375    index already exists            "index ... already exists"              42P07 on CREATE INDEX
//  3380    field already exists            "duplicate column name"                 42701 duplicate_column
//  3283    table already has a primary key -                                       42P16 invalid_table_definition
//  3085    undefined function              "no such function"                      42883 undefined_function
//  3075    syntax error, unknown table or  other SQLITE_ERROR while compiling      42601, 42P01, 42703, 42702, 42803
//          column
//  3151    connection to the server failed -                                       connection refused / unreachable
//  10054   connection lost (ends program)  -                                       08xxx, 57P01-57P03, connection gone
//  3146    any other failure               anything else                           anything else (57014 time-out,
//                                                                                  25P02 aborted transaction ...)
#include <sqlite3.h>

#include <string>
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/backend.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

struct Descricao { int numero; const char* texto; };
constexpr Descricao DESCRICOES[] = {
    {3008, "A tabela está bloqueada por outro usuário."},
    {3197, "Os dados foram alterados por outro usuário ao mesmo tempo."},
    {1205, "O comando foi escolhido como vítima de um impasse (deadlock) com outro usuário."},
    {3022, "As alterações solicitadas para a tabela não tiveram êxito porque criariam valores duplicados no índice, chave primária ou relação."},
    {3314, "Um campo obrigatório ficou sem valor."},
    {3201, "O registro depende de um registro relacionado que não existe."},
    {3317, "Um ou mais valores foram recusados pela regra de validação da tabela."},
    {3024, "O arquivo da base de dados não foi encontrado."},
    {3031, "Senha inválida."},
    {3049, "A base de dados está danificada ou não é uma base de dados."},
    {3051, "A base de dados não pode ser alterada (somente leitura ou sem permissão)."},
    {3026, "Não há espaço suficiente em disco."},
    {3035, "Os recursos do sistema se esgotaram."},
    {3043, "Erro de disco ou de rede no acesso à base de dados."},
    {3163, "O campo é pequeno demais para o dado informado."},
    {3349, "O valor numérico não cabe no campo."},
    {3464, "Tipo de dado incompatível na expressão."},
    {11, "Divisão por zero."},
    {3010, "A tabela já existe."},
    {3375, "O índice já existe."},
    {3380, "O campo já existe."},
    {3283, "A tabela já possui chave primária."},
    {3085, "Função indefinida na expressão."},
    {3075, "Erro de sintaxe ou nome desconhecido na instrução SQL."},
    {3151, "Falha na conexão com o servidor de banco de dados."},
    {10054, "A conexão com o servidor de banco de dados foi perdida."},
    {3146, "Falha na chamada ao banco de dados."},
};

ErroBanco montar(int numero, const std::string& mensagem) {
    std::string d = descricaoErro(numero);
    std::string m = Trim(mensagem);
    if (d.empty()) d = m;
    else if (!m.empty()) d += " (" + m + ")";
    return ErroBanco(numero, d);
}

bool comecaCriarIndice(std::string_view sql) {
    std::string t = Maiusculas(Trim(sql));
    return ComecaCom(t, "CREATE INDEX") || ComecaCom(t, "CREATE UNIQUE INDEX");
}

}  // namespace

std::string descricaoErro(int numero) {
    for (const auto& d : DESCRICOES)
        if (d.numero == numero) return d.texto;
    return {};
}

bool ehErroOcupado(int numero) {
    switch (numero) {
        case 3008: case 3046: case 3072: case 3158: case 3186: case 3187: case 3188: case 3189:
        case 3197: case 3218: case 3260: case 3261: case 3263:
            return true;
        default:
            return false;
    }
}

ErroBanco erroDoSqlite(int codigo, const std::string& mensagem, std::string_view /*sql*/) {
    switch (codigo) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: return montar(3022, mensagem);
        case SQLITE_CONSTRAINT_NOTNULL: return montar(3314, mensagem);
        case SQLITE_CONSTRAINT_FOREIGNKEY: return montar(3201, mensagem);
        default: break;
    }
    switch (codigo & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return montar(3008, mensagem);
        case SQLITE_CONSTRAINT: return montar(3317, mensagem);
        case SQLITE_CANTOPEN: return montar(3024, mensagem);
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return montar(3049, mensagem);
        case SQLITE_READONLY:
        case SQLITE_PERM: return montar(3051, mensagem);
        case SQLITE_FULL: return montar(3026, mensagem);
        case SQLITE_NOMEM: return montar(3035, mensagem);
        case SQLITE_IOERR: return montar(3043, mensagem);
        case SQLITE_TOOBIG: return montar(3163, mensagem);
        case SQLITE_MISMATCH: return montar(3464, mensagem);
        case SQLITE_ERROR: {
            std::string m = Minusculas(mensagem);
            if (Contem(m, "already exists")) return montar(ComecaCom(m, "index") ? 3375 : 3010, mensagem);
            if (Contem(m, "duplicate column name")) return montar(3380, mensagem);
            if (Contem(m, "no such function")) return montar(3085, mensagem);
            if (Contem(m, "no such") || Contem(m, "syntax error") || Contem(m, "ambiguous column") ||
                Contem(m, "misuse of aggregate") || Contem(m, "incomplete input") || Contem(m, "unrecognized token") ||
                Contem(m, "columns but") || Contem(m, "values for") || Contem(m, "wrong number of arguments"))
                return montar(3075, mensagem);
            return montar(3146, mensagem);
        }
        default: return montar(3146, mensagem);
    }
}

ErroBanco erroDoPostgres(const std::string& sqlstate, const std::string& mensagem, bool conexaoPerdida,
                         std::string_view sql) {
    const std::string& s = sqlstate;
    if (conexaoPerdida || ComecaCom(s, "08") || s == "57P01" || s == "57P02" || s == "57P03")
        return montar(10054, mensagem);
    if (s == "23505") return montar(3022, mensagem);
    if (s == "23502") return montar(3314, mensagem);
    if (s == "23503") return montar(3201, mensagem);
    if (s == "23514" || s == "23P01") return montar(3317, mensagem);
    if (s == "55P03") return montar(3008, mensagem);
    if (s == "40001") return montar(3197, mensagem);
    if (s == "40P01") return montar(1205, mensagem);
    if (s == "28P01" || s == "28000") return montar(3031, mensagem);
    if (s == "3D000") return montar(3024, mensagem);
    if (s == "XX001" || s == "XX002") return montar(3049, mensagem);
    if (s == "42501" || s == "25006") return montar(3051, mensagem);
    if (s == "53100") return montar(3026, mensagem);
    if (ComecaCom(s, "53")) return montar(3035, mensagem);
    if (s == "22001") return montar(3163, mensagem);
    if (s == "22003") return montar(3349, mensagem);
    if (s == "22P02" || s == "22007" || s == "22008" || s == "42804") return montar(3464, mensagem);
    if (s == "22012") return montar(11, mensagem);
    if (s == "42P07") return montar(comecaCriarIndice(sql) ? 3375 : 3010, mensagem);
    if (s == "42701") return montar(3380, mensagem);
    if (s == "42P16") return montar(3283, mensagem);
    if (s == "42883") return montar(3085, mensagem);
    if (s == "42601" || s == "42P01" || s == "42703" || s == "42702" || s == "42803") return montar(3075, mensagem);
    return montar(3146, mensagem);
}

ErroBanco erroDeConexaoPostgres(const std::string& mensagem, bool precisaSenha) {
    // libpq gives no SQLSTATE for a refused connection; the server's texts are English
    // unless its messages were localised, so a missing password is also taken as refusal.
    std::string m = Minusculas(mensagem);
    if (precisaSenha || Contem(m, "password authentication failed") || Contem(m, "autenticação") ||
        (Contem(m, "role") && Contem(m, "does not exist")))
        return montar(3031, mensagem);
    if (Contem(m, "database") && Contem(m, "does not exist")) return montar(3024, mensagem);
    return montar(3151, mensagem);
}

// ---- the layer's error treatment

void Camada_BaseDados::Erro_Limpar() {
    ErroNumero = 0;
    ErroDescricao.clear();
    if (backend_) backend_->limparErrosServidor();
}

void Camada_BaseDados::Erro_Carregar(const ErroBanco& e) {
    ErroNumero = e.numero;
    ErroDescricao = e.what();
    pares_.clear();
}

std::string Camada_BaseDados::Func_Get_Error_DAO() const {
    if (!backend_ || TipoBancoDados != TipoBanco::PostgreSQL) return {};
    return backend_->errosServidor();
}

int Camada_BaseDados::Erro_Tratar(bool mostrarErro, const std::string& rotina, const std::string& detalhe,
                                  bool atualizacao, bool linkDuplicado, bool msgMovimentacao,
                                  const std::string& sql) {
    const bool servidor = TipoBancoDados == TipoBanco::PostgreSQL;
    const bool semConexao = ErroNumero == 3151 || ErroNumero == erro::CONEXAO_PERDIDA;
    std::string t = "Ocorreu o erro " + std::to_string(ErroNumero) + (atualizacao ? " na ATUALIZAÇÃO da" : " na") +
                    " base de dados " + (servidor ? "(PostgreSQL)." : "(SQLite).") + " " + ErroDescricao;
    if (!Trim(detalhe).empty()) t += "\r\n\r\n" + detalhe;
    if (!semConexao && msgMovimentacao) {
        t += "\r\n\r\nA movimentação não foi efetuada. Você deve refazer a operação.";
    } else {
        t += "\r\n";
        if (servidor && semConexao) t += "Não foi possível se conectar ao PostgreSQL.";
    }
    if (!Trim(rotina).empty()) t += "\r\n(" + rotina + ")";
    ErroDescricao = t;

    if (ehErroOcupado(ErroNumero)) {
        sub_Grava_Log("Err", t + (sql.empty() ? std::string() : sql), true, true);
        // Cancel is the default: a front without a person must not retry for ever.
        Resposta r = ui().pergunta("A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n" + t,
                                   Botoes::RepetirCancelar, Resposta::Cancelar, Icone::Aviso);
        return r == Resposta::Repetir ? 4 : 2;
    }
    if (linkDuplicado && ErroNumero == erro::CHAVE_DUPLICADA) return 4;
    if (servidor) {
        if (ErroNumero == erro::DEADLOCK) return 4;
        if (semConexao) {
            sub_Grava_Log("Err", t + (sql.empty() ? std::string() : sql), true, true);
            ui().mensagem(t + "\r\n\r\nO programa será encerrado!", Icone::Erro, "A T E N Ç Ã O");
            encerrarPrograma(1);
        }
    }
    if (mostrarErro) ui().mensagem(t, Icone::Erro);
    if (!Trim(sql).empty()) sub_Grava_Log("Err", t + sql, true);
    return 2;
}

void Camada_BaseDados::VigiaIniciar() {
    if (vigia_++ == 0) falhaVigiada_ = {};
}

void Camada_BaseDados::VigiaEncerrar() {
    if (vigia_ > 0 && --vigia_ == 0) falhaVigiada_ = {};
}

bool Camada_BaseDados::falha(int numero, const std::string& descricao, bool chamadorTrataErro,
                             const std::string& rotina, const std::string& sql) {
    ErroNumero = numero;
    ErroDescricao = descricao;
    pares_.clear();
    if (vigia_ > 0) {
        if (!falhaVigiada_.houve()) {
            const bool servidor = TipoBancoDados == TipoBanco::PostgreSQL;
            const std::string texto = "Ocorreu o erro " + std::to_string(numero) + " na base de dados " +
                                      (servidor ? "(PostgreSQL). " : "(SQLite). ") + descricao;
            // Another user's lock may be waited for, where the statement can simply run again.
            if (ehErroOcupado(numero) && (!EmTransacao || (backend_ && backend_->podeRepetirEmTransacao()))) {
                sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":" + rotina + ")", true, true);
                Resposta r = ui().pergunta(
                    "A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n" + texto,
                    Botoes::RepetirCancelar, Resposta::Cancelar, Icone::Aviso);
                if (r == Resposta::Repetir) return true;
            }
            falhaVigiada_ = {numero, descricao, rotina};
            std::string detalhe = Func_Get_Error_DAO();
            sub_Grava_Log("Err", texto + detalhe + " (" + sessao().nomeExecutavel + ":" + rotina + ")" +
                                     (sql.empty() ? std::string() : " SQL = " + sql),
                          true, true);
        }
        if (chamadorTrataErro) throw ErroBanco(numero, descricao);
        return false;
    }
    if (chamadorTrataErro) throw ErroBanco(numero, descricao);
    std::string detalhe = rotina == "Camada_BaseDados.COMANDO_Executar" ? Func_Get_Error_DAO() : std::string();
    int r = Erro_Tratar(true, rotina, detalhe, false, false, true, sql.empty() ? std::string() : " SQL = " + sql);
    return r == 4 && (!EmTransacao || (backend_ && backend_->podeRepetirEmTransacao()));
}

void avisarFalhaFinal(const Camada_BaseDados& c) { ui().mensagem(c.ErroDescricao, Icone::Erro); }

bool Relator::reportar(const ErroBanco& e) const {
    if (Camada_BaseDados* c = viva()) return c->falha(e.numero, e.what(), chamadorTrataErro, rotina, sql);
    if (chamadorTrataErro) throw e;
    return false;
}

}  // namespace zelta
