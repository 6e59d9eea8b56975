#include "db/camada_basedados.h"

#include <atomic>

#include <string>
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/backend.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const R_BASE = "Camada_BaseDados.BASE_Definir";
const char* const R_CONSULTA = "Camada_BaseDados.CONSULTA_Carregar";
const char* const R_ABRIR = "Camada_BaseDados.CONSULTA_Abrir";
const char* const R_COMANDO = "Camada_BaseDados.COMANDO_Executar";
const char* const R_PREPARAR = "Camada_BaseDados.Preparar";

template <class Op>
bool comRepeticao(Camada_BaseDados& c, std::weak_ptr<int> vida, bool chamador, const char* rotina,
                  const std::string& sql, Op op) {
    return executarRepetindo(Relator{&c, std::move(vida), chamador, rotina, sql}, op);
}

// A bare table name reads the whole table, as the business system's callers expect.
std::string expandirTabela(const std::string& sql) {
    std::string t = Trim(sql);
    if (ComecaCom(t, "TABELA_", true) && t.find_first_of(" \t\r\n") == std::string::npos) return "SELECT * FROM " + t;
    return sql;
}

std::string mensagemAbertura(int numero) {
    switch (numero) {
        case 3049: case 3343: return "A Base de dados precisa ser reparada.";
        case 3024: return "O programa não encontrou a base de dados. Para instalá-la use o CD original do Zelta.";
        case 3043: return "Ocorreu um erro no acesso a base de dados. Reinicialize o seu computador para solucionar este problema.";
        case 3031: return "A base de dados do Zelta não se encontra na versão 9!";
        default:
            return "Ocorreu o erro " + std::to_string(numero) +
                   ". Entre em contato com seu fornecedor, informe o número do erro para solucionar este problema.";
    }
}

Camada_BaseDados* g_banco = nullptr;
Camada_BaseDados* g_bancoSped = nullptr;

}  // namespace

Camada_BaseDados::Camada_BaseDados() = default;

Camada_BaseDados::~Camada_BaseDados() {
    EstruturaTabela.clear();
    EstruturaCampo.clear();
    EstruturaIndice.clear();
    try {
        Fechar();
    } catch (...) {
    }
    if (g_banco == this) g_banco = nullptr;
    if (g_bancoSped == this) g_bancoSped = nullptr;
}

bool Camada_BaseDados::aberto() const { return backend_ != nullptr; }

void Camada_BaseDados::Fechar() {
    if (backend_) {
        try {
            backend_->fechar();
        } catch (...) {
        }
    }
    backend_.reset();
    EmTransacao = false;
}

std::string Camada_BaseDados::Outros_BuscarNumeroMaquinas() const {
    const std::string& n = sessao().numeroEstacao;
    return Trim(n).empty() ? "99" : n;
}

void Camada_BaseDados::Outros_Buscar_Dados_CFG() {
    MinhaUN = 1;
    VersaoBase.clear();
    VersaoCompletaBase.clear();
    if (!Existe_Campo("TABELA_CONFIG", "MINHA_UN") || !Existe_Campo("TABELA_CONFIG", "VERSAO")) return;
    auto rs = CONSULTA_Carregar("SELECT MINHA_UN, VERSAO FROM TABELA_CONFIG", true, 10);
    if (!rs || rs->EOF_()) return;
    const Valor& un = (*rs)["MINHA_UN"];
    MinhaUN = un.nulo() ? 1 : static_cast<short>(un.inteiro());
    VersaoCompletaBase = (*rs)["VERSAO"].texto();
    std::string v = VersaoCompletaBase.substr(0, 2);
    if (v.size() == 2 && v[1] == '.') v.resize(1);
    VersaoBase = v;
}

bool Camada_BaseDados::BASE_Definir(const std::string& local, const std::string& senha, bool chamadorTrataErro,
                                    bool criarSeAusente) {
    Erro_Limpar();
    linhaErroAbertura = 1;
    try {
        linhaErroAbertura = 2;
        if (aberto()) Fechar();

        linhaErroAbertura = 4;
        std::string senhaNoLocal;
        BancoDados_Local = conexaoSemSenha(local, &senhaNoLocal);
        BancoDados_Senha = senha;
        if (!senha.empty()) registrarSegredo(senha);
        if (!senhaNoLocal.empty()) registrarSegredo(senhaNoLocal);
        std::unique_ptr<Backend> b = ehConexaoPostgres(local) ? criarBackendPostgres() : criarBackendSqlite();
        b->abrir(local, senha, criarSeAusente, EsperaOcupadoMs);
        backend_ = std::move(b);
        localAbertura_ = local;
        TipoBancoDados = backend_->tipo();
        static std::atomic<unsigned long long> aberturas{0};
        aberturas_ = ++aberturas;
        RegistrosGravados = 0;
        EmTransacao = false;

        linhaErroAbertura = 9;
        Outros_Buscar_Dados_CFG();

        linhaErroAbertura = 10;
        MinhaMaquina = Outros_BuscarNumeroMaquinas();
        linhaErroAbertura = 0;
        return true;
    } catch (const ErroBanco& e) {
        // A failed opening leaves nothing half open.
        Fechar();
        ErroNumero = e.numero;
        ErroDescricao = e.what();
        if (chamadorTrataErro) throw;
        TipoBancoDados = ehConexaoPostgres(local) ? TipoBanco::PostgreSQL : TipoBanco::SQLite;
        std::string texto = mensagemAbertura(e.numero) + " Erro na linha: " + std::to_string(linhaErroAbertura);
        if (e.numero == erro::SENHA_INVALIDA && TipoBancoDados == TipoBanco::PostgreSQL) {
            // The server refused the login: nothing to do with the version of the database.
            texto = "O servidor PostgreSQL recusou o usuário ou a senha (" + Trim(e.what()) + ").\r\nVerifique o "
                    "usuário e a senha da conexão (opção --banco, variáveis ZELTA_BANCO e ZELTA_BANCO_SENHA ou "
                    "configuração).\r\n(Base de dados = " + BancoDados_Local + ")";
            texto = removerSegredos(texto);
            sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":" + R_BASE + ")", true, true);
            ui().mensagem(texto, Icone::Erro);
        } else if (e.numero == erro::SENHA_INVALIDA) {
            ui().mensagem(texto, Icone::Erro);
        } else {
            texto += "\r\n(Base de dados = " + BancoDados_Local + ")";
            Erro_Tratar(true, R_BASE, texto, false, false, false, {});
        }
        encerrarPrograma(1);
    }
}

// ---- queries and commands

std::unique_ptr<RowSet> Camada_BaseDados::CONSULTA_Carregar(const std::string& sql, bool chamadorTrataErro,
                                                            int timeOut) {
    if (!aberto()) return nullptr;
    std::string enviado = expandirTabela(sql);
    std::unique_ptr<RowSet> rs;
    bool ok = comRepeticao(*this, vida_, chamadorTrataErro, R_CONSULTA, enviado, [&] {
        backend_->definirTempoLimite(EmTransacao && !TransacaoLonga ? 3 : timeOut);
        rs = backend_->consultar(enviado);
    });
    return ok ? std::move(rs) : nullptr;
}

std::unique_ptr<Leitor> Camada_BaseDados::CONSULTA_Abrir(const std::string& sql, bool chamadorTrataErro) {
    if (!aberto()) return nullptr;
    std::string enviado = expandirTabela(sql);
    Relator r{this, vida_, chamadorTrataErro, R_ABRIR, enviado};
    std::unique_ptr<Leitor> l;
    bool ok = comRepeticao(*this, vida_, chamadorTrataErro, R_ABRIR, enviado, [&] {
        l = backend_->abrirLeitor(enviado, {}, r, EmTransacao);
    });
    return ok ? std::move(l) : nullptr;
}

bool Camada_BaseDados::COMANDO_Executar(const std::string& sql, bool chamadorTrataErro, int timeOut) {
    if (!aberto()) return false;
    RegistrosAfetados = 0;
    return comRepeticao(*this, vida_, chamadorTrataErro, R_COMANDO, sql, [&] {
        RegistrosAfetados = 0;
        backend_->definirTempoLimite(timeOut);
        long n = backend_->executar(sql);
        if (n == 0 && ComecaCom(LTrim(sql), "INSERT", true) && !Contem(sql, "MS ACCESS;DATABASE", true))
            throw ErroBanco(erro::CHAVE_DUPLICADA,
                            "As alterações solicitadas para a tabela não tiveram êxito porque criariam valores "
                            "duplicados no índice, chave primária ou relação.\r\n\r\nRecordsAffected = 0\r\nComando: " +
                                sql);
        RegistrosAfetados = n;
        RegistrosGravados += n;
    });
}

void Camada_BaseDados::ContarPassos(bool ligar) {
    if (aberto()) backend_->contarPassos(ligar);
}

long long Camada_BaseDados::PassosContados() const { return aberto() ? backend_->passos() : -1; }

std::string Camada_BaseDados::MarcaAlteracoes() {
    if (!aberto()) return {};
    try {
        // SQLite: data_version moves when another connection commits; the server: the next
        // transaction id moves with every write transaction.
        auto rs = CONSULTA_Carregar(TipoBancoDados == TipoBanco::PostgreSQL
                                        ? "SELECT CAST(pg_snapshot_xmax(pg_current_snapshot()) AS TEXT)"
                                        : "PRAGMA data_version",
                                    true);
        if (!rs || rs->vazio()) return {};
        return std::to_string(aberturas_) + "/" + std::to_string(RegistrosGravados) + "/" + std::to_string(desfeitas_) +
               "/" + rs->linha(0)[0].texto();
    } catch (const ErroBanco&) {
        return {};
    }
}

std::unique_ptr<Comando> Camada_BaseDados::Preparar(const std::string& sql, bool chamadorTrataErro) {
    if (!aberto()) return nullptr;
    Relator r{this, vida_, chamadorTrataErro, R_COMANDO, sql};
    std::unique_ptr<Comando> c;
    bool ok = comRepeticao(*this, vida_, chamadorTrataErro, R_PREPARAR, sql, [&] { c = backend_->preparar(sql, r); });
    return ok ? std::move(c) : nullptr;
}

int Camada_BaseDados::CONSULTA_TamanhoCampo(const std::string& tabela, const std::string& campo) {
    if (!aberto()) return -1;
    try {
        return backend_->tamanhoCampo(tabela, campo);
    } catch (const ErroBanco&) {
        return -1;
    }
}

Comando& Comando::bind(int i, Currency v) { return bind(i, Valor(v.paraDouble())); }
Comando& Comando::bind(int i, const Data& v) { return v.vazia() ? bindNulo(i) : bind(i, Valor(v.iso())); }

// ---- INSERT/UPDATE builder

void Camada_BaseDados::EDITAR_CampoValor(const std::string& campo, const std::string& valor, int tipo) {
    std::string v = Trim(valor);
    std::string sql;
    switch (tipo) {
        case CAMPO_TEXTO:
            sql = Con_Texto(v);
            break;
        case CAMPO_DECIMAL:
            if (v.empty()) {
                sql = "NULL";
            } else if (v.find_first_of("/*-+") == std::string::npos) {
                auto c = Currency::analisar(v);
                sql = c ? Con_Valor(*c) : Con_Valor(v);
            } else {
                sql = Con_Valor(v);
            }
            break;
        case CAMPO_DATA:
        case CAMPO_DATAHORA:
            sql = v.empty() ? std::string("NULL") : Con_DataHora(v, tipo == CAMPO_DATAHORA, true, true, false);
            break;
        case CAMPO_BOOLEANO:
            sql = Con_Boolean(Valor(v).booleano());
            break;
        default:   // number or expression, as it is
            sql = v.empty() ? std::string("NULL") : v;
            break;
    }
    pares_.push_back({campo, sql});
}

void Camada_BaseDados::EDITAR_CampoNulo(const std::string& campo) { pares_.push_back({campo, "NULL"}); }

void Camada_BaseDados::EDITAR_Limpar() { pares_.clear(); }

bool Camada_BaseDados::EDITAR_Executar_INSERT(const std::string& tabela, bool chamadorTrataErro) {
    std::vector<std::string> campos, valores;
    for (const auto& p : pares_) {
        campos.push_back(p.campo);
        valores.push_back(p.valor);
    }
    pares_.clear();
    std::string sql = "INSERT INTO " + tabela + " (" + Juntar(campos, ", ") + ") VALUES (" + Juntar(valores, ", ") + ")";
    if (!COMANDO_Executar(sql, chamadorTrataErro, TimeOutPadrao)) return false;
    try {
        backend_->ajustarNumeracao(tabela, campos);
    } catch (const ErroBanco&) {
        // The row is in; a counter left behind shows up as a duplicate key on a later insert.
    }
    return true;
}

bool Camada_BaseDados::EDITAR_Executar_UPDATE(const std::string& tabela, const std::string& where,
                                              bool chamadorTrataErro, int timeOut) {
    std::string tab = Maiusculas(Trim(tabela));
    if (Trim(where).empty() && tab != "TABELA_CONFIG" && tab != "TABELA_NF") {
        ui().mensagem("Erro catastrófico: UPDATE SEM TABELA!\r\nO comando não foi executado!", Icone::Erro, "ATENÇÃO!");
        pares_.clear();
        return false;
    }
    std::vector<std::string> sets;
    for (const auto& p : pares_) sets.push_back(p.campo + " = " + p.valor);
    pares_.clear();
    std::string sql = "UPDATE " + tabela + " SET " + Juntar(sets, ", ");
    if (!Trim(where).empty()) sql += " WHERE " + where;
    return COMANDO_Executar(sql, chamadorTrataErro, timeOut);
}

// ---- catalogue (false when nothing is open or on any error)

bool Camada_BaseDados::Existe_Tabela(const std::string& tabela) {
    if (!aberto()) return false;
    try {
        return backend_->existeTabela(Trim(tabela));
    } catch (const ErroBanco&) {
        return false;
    }
}

bool Camada_BaseDados::Existe_Campo(const std::string& tabela, const std::string& campo) {
    if (!aberto()) return false;
    try {
        return backend_->existeCampo(Trim(tabela), Trim(campo));
    } catch (const ErroBanco&) {
        return false;
    }
}

bool Camada_BaseDados::Existe_Indice(const std::string& tabela, const std::string& indice) {
    if (!aberto()) return false;
    try {
        return backend_->existeIndice(Trim(tabela), Trim(indice));
    } catch (const ErroBanco&) {
        return false;
    }
}

// ---- transactions

bool Camada_BaseDados::IniciarTransacao() {
    if (!aberto()) return false;
    bool ok = comRepeticao(*this, vida_, false, "Camada_BaseDados.IniciarTransacao", "BEGIN",
                           [&] { backend_->iniciarTransacao(); });
    if (ok) {
        EmTransacao = true;
        gravadosAoIniciar_ = RegistrosGravados;
    }
    return ok;
}

bool Camada_BaseDados::ConfirmarTransacao() {
    if (!aberto()) return false;
    // A busy SQLite file can be committed on Retry; a commit that fails for good is over
    // either way: nothing of the transaction stays.
    bool ok = comRepeticao(*this, vida_, false, "Camada_BaseDados.ConfirmarTransacao", "COMMIT",
                           [&] { backend_->confirmarTransacao(); });
    if (!ok) {
        ++desfeitas_;
        try {
            backend_->desfazerTransacao();
        } catch (const ErroBanco&) {
        }
    }
    EmTransacao = false;
    return ok;
}

bool Camada_BaseDados::DesfazerTransacao() {
    if (!aberto()) return false;
    ++desfeitas_;   // what was written is gone: the marks taken inside no longer hold
    Erro_Limpar();
    try {
        backend_->desfazerTransacao();
        EmTransacao = false;
        return true;
    } catch (const ErroBanco& e) {
        EmTransacao = false;
        falha(e.numero, e.what(), false, "Camada_BaseDados.DesfazerTransacao", "ROLLBACK");
        return false;
    }
}

// ---- the program's database

Camada_BaseDados& banco() {
    if (g_banco) return *g_banco;
    static Camada_BaseDados fechado;   // nothing open: every operation answers "nothing"
    return fechado;
}

Camada_BaseDados& bancoSped() {
    if (g_bancoSped) return *g_bancoSped;
    static Camada_BaseDados instancia;
    return instancia;
}

void definirBancoSped(Camada_BaseDados* b) { g_bancoSped = b; }

void definirBanco(Camada_BaseDados* b) {
    g_banco = b;
    // Every error report ends with the server's own errors of the program's database.
    definirFonteErrosServidor([] { return banco().Func_Get_Error_DAO(); });
}

}  // namespace zelta
