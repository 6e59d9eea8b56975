#include "app/inicializacao.h"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>
#include <system_error>

#include "app/download.h"
#include "app/programa.h"
#include "base/arquivos.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "checks/critica.h"
#include "config/class_ini.h"
#include "config/config_base.h"
#include "config/config_ini.h"
#include "db/bases_referencia.h"
#include "db/manutencao_esquema.h"
#include "errors/tratamento_erro.h"
#include "registers/preenche_ecf.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

constexpr const char* ROTINA_VERSAO_SPED = "ModuloLocal.fVerifica_VersaoSpedDB";
constexpr const char* ARQUIVO_SPED = "Sped.db";
constexpr const char* ARQUIVO_DOWNLOAD = "Sped.dll";
constexpr const char* VERSAO_MINIMA_SPED = "9.02";

std::string variavel(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

// Message for a failure to open Sped.db, by the engine's error number.
void mensagemAberturaSped(int numero, const std::string& arquivo) {
    switch (numero) {
        case 3031:
            ui().mensagem("O banco de dados do Zelta não está na versão correta. Por favor, atualize o banco de dados.",
                          Icone::Erro);
            break;
        case 3024:
            ui().mensagem("O programa não encontrou a base de dados: " + arquivo, Icone::Erro);
            break;
        case 3049:
        case 3343:
            ui().mensagem("A Base de dados precisa ser reparada! Utilize a opção Compacta/Repara base de dados.",
                          Icone::Erro);
            break;
        case 3043:
            ui().mensagem("Ocorreu um erro no acesso a base de dados. Reinicialize o seu computador para solucionar "
                          "este problema.",
                          Icone::Aviso);
            break;
        case 3051:
            ui().mensagem("O banco de dados do Zelta está 'somente para leitura'. Se você estiver em rede, verifique o "
                          "compartilhamento da pasta do Zelta.",
                          Icone::Erro);
            break;
        default:
            ui().mensagem("Ocorreu o erro " + std::to_string(numero) +
                              ". Entre em contato com seu fornecedor, informe o número do erro para solucionar este "
                              "problema.",
                          Icone::Erro, "Atenção");
    }
}

// Message for any other failure while the session is being loaded.
void mensagemCarga(int numero) {
    switch (numero) {
        case 3024:
            ui().mensagem("O programa não encontrou a base de dados. Para instalá-la use o CD original do " +
                              sessao().tituloPrograma + ".",
                          Icone::Erro);
            break;
        case 3043:
            ui().mensagem("Ocorreu um erro no acesso a base de dados. Reinicialize o seu computador para solucionar "
                          "este problema.",
                          Icone::Erro);
            break;
        case 3049:
        case 3343:
            ui().mensagem("A Base de dados precisa ser reparada.", Icone::Aviso);
            break;
        default:
            ui().mensagem("Ocorreu o erro " + std::to_string(numero) +
                              ". Entre em contato com seu fornecedor, informe o número do erro para solucionar este "
                              "problema.",
                          Icone::Erro, "Atenção");
    }
}

// "SELECT Versao FROM Tabela_Config" of Sped.db, first row ("" when there is none).
std::string lerVersaoSped() {
    auto rs = bancoSped().CONSULTA_Carregar("SELECT Versao FROM Tabela_Config", true);
    if (!rs || rs->vazio()) return {};
    return rs->linha(0).empty() ? std::string() : rs->linha(0)[0].texto();
}

// Stored versions compare as text, character by character ("9.01" and "10.00" are older).
bool versaoSpedAntiga(const std::string& versao) { return versao < VERSAO_MINIMA_SPED; }

std::string caminhoSped() { return sessao().caminho(ARQUIVO_SPED); }

long numeroInicial(const std::string& s) {
    std::string t = Trim(s);
    return std::strtol(t.c_str(), nullptr, 10);
}

}  // namespace

// ---------------------------------------------------------------- settings

bool EhConexaoServidor(const std::string& local) {
    return ComecaCom(local, "postgresql://", true) || ComecaCom(local, "postgres://", true) ||
           Contem(local, "dbname=", true) || Contem(local, "host=", true);
}

std::string LocalBancoNegocio(const std::string& opcaoBanco) {
    if (!Trim(opcaoBanco).empty()) return Trim(opcaoBanco);
    std::string v = Trim(variavel("ZELTA_BANCO"));
    if (!v.empty()) return v;
    v = Trim(ClassINI::GetString("Banco", "Conexao", "", 1024));
    if (!v.empty()) return v;
    return sessao().caminho("Zelta.db");
}

std::string SenhaBancoNegocio() {
    std::string v = variavel("ZELTA_BANCO_SENHA");
    if (!v.empty()) return v;
    return ClassINI::GetString("Banco", "Senha", "", 1024);
}

std::string HostDownload() { return Trim(ClassINI::GetString("Download", "Host", "", 1024)); }

namespace {

// Takes every password out of a connection text and collects them: the one of a URI's user
// part ("scheme://user:password@host") and the values of "password=" (conninfo or URI
// parameter, quoted or not, with the blanks after it).
std::string separarSenhas(const std::string& conexao, std::vector<std::string>* senhas) {
    std::string r = conexao;
    size_t esquema = r.find("://");
    if (esquema != std::string::npos) {
        size_t inicio = esquema + 3;
        size_t fim = r.find_first_of("/?#", inicio);
        if (fim == std::string::npos) fim = r.size();
        size_t arroba = r.rfind('@', fim);
        if (arroba != std::string::npos && arroba >= inicio) {
            size_t doisPontos = r.find(':', inicio);
            if (doisPontos != std::string::npos && doisPontos < arroba) {
                if (senhas && arroba > doisPontos + 1) senhas->push_back(r.substr(doisPontos + 1, arroba - doisPontos - 1));
                r.erase(doisPontos, arroba - doisPontos);
            }
        }
    }
    const std::string chave = "password";
    size_t pos = 0;
    while (pos < r.size()) {
        size_t k = Minusculas(r).find(chave, pos);
        if (k == std::string::npos) break;
        bool inicioToken = k == 0 || std::isspace(static_cast<unsigned char>(r[k - 1])) || r[k - 1] == '?' || r[k - 1] == '&';
        size_t i = k + chave.size();
        while (i < r.size() && r[i] == ' ') ++i;
        if (!inicioToken || i >= r.size() || r[i] != '=') {
            pos = k + 1;
            continue;
        }
        ++i;
        while (i < r.size() && r[i] == ' ') ++i;
        std::string valor;
        if (i < r.size() && r[i] == '\'') {
            ++i;
            while (i < r.size() && r[i] != '\'') {
                if (r[i] == '\\' && i + 1 < r.size()) ++i;
                valor += r[i++];
            }
            if (i < r.size()) ++i;
        } else {
            while (i < r.size() && !std::isspace(static_cast<unsigned char>(r[i])) && r[i] != '&') valor += r[i++];
        }
        while (i < r.size() && std::isspace(static_cast<unsigned char>(r[i]))) ++i;
        if (senhas && !valor.empty()) senhas->push_back(valor);
        r.erase(k, i - k);
        pos = k;
    }
    return Trim(r);
}

}  // namespace

std::string ConexaoSemSenha(const std::string& conexao) { return separarSenhas(conexao, nullptr); }

// ---------------------------------------------------------------- steps

void pDefinirDiretorioBase(const std::string& diretorio) {
    std::error_code ec;
    std::string d = diretorio.empty() ? fs::current_path(ec).string() : diretorio;
    definirDiretorioBase(d);
}

void pVerificarConfiguracao() {
    std::string erro;
    if (!ClassINI::VerificarArquivo(&erro)) {
        // Going on with the defaults would run on another database than the one configured.
        sub_Grava_Log("Err", erro + " (" + sessao().nomeExecutavel + ":pVerificarConfiguracao)", true, true);
        ui().mensagem(erro + ".\r\nCorrija as permissões ou o conteúdo do arquivo (ou remova-o para usar as "
                             "configurações padrão) e tente novamente.",
                      Icone::Erro);
        encerrarPrograma(1);
    }
}

void pCarregarValoresInstalacao() {
    pVerificarConfiguracao();
    configINI& c = cfgINI();
    sessao().codigoInstalacao = c.CodigoInstalacao;
    sessao().codigoCliente = c.CodigoCliente;
    sessao().numeroEstacao = c.NumeroEstacao;
}

void pAbrirBancoNegocio(const std::string& opcaoBanco) {
    pVerificarConfiguracao();
    const std::string local = LocalBancoNegocio(opcaoBanco);
    std::string senha = EhConexaoServidor(local) ? SenhaBancoNegocio() : std::string();
    if (!senha.empty()) registrarSegredo(senha);
    // A password written into the connection itself must not reach the log either.
    std::vector<std::string> naConexao;
    separarSenhas(local, &naConexao);
    for (const std::string& s : naConexao) registrarSegredo(s);
    // The layer shows its own opening message and ends the program on failure.
    banco().BASE_Definir(local, senha);
}

void pAbrirSpedDB() {
    const std::string arquivo = caminhoSped();
    int numero = 0;
    std::string causa;
    try {
        if (!bancoSped().BASE_Definir(arquivo, {}, true)) numero = bancoSped().ErroNumero ? bancoSped().ErroNumero : 3024;
        // An empty file, or another program's database, opens but holds none of our tables.
        else if (!bancoSped().Existe_Tabela("Tabela_Config")) {
            numero = erro::BASE_CORROMPIDA;
            causa = "o arquivo está vazio ou não é a base de dados do SPED (não tem a tabela Tabela_Config)";
        }
    } catch (const ErroBanco& e) {
        numero = e.numero;
        causa = e.what();
    }
    if (numero != 0) {
        if (numero == erro::BASE_CORROMPIDA) {
            bancoSped().Fechar();
            const std::string texto = "A base de dados do SPED " + arquivo + " não pode ser usada: " + causa +
                                      ".\r\nApague ou renomeie o arquivo para que o programa crie um novo, ou "
                                      "restaure uma cópia de segurança.";
            sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":pAbrirSpedDB)", true, true);
            ui().mensagem(texto, Icone::Erro);
        } else {
            mensagemAberturaSped(numero, arquivo);
        }
        encerrarPrograma(1);
    }
}

void pVerificarVersaoBase() {
    const int maior = sessao().versaoMaior;
    if (!banco().Existe_Tabela("TABELA_CONFIG")) {
        // An empty file (or another database) is no old version of ours.
        const bool servidor = banco().TipoBancoDados == TipoBanco::PostgreSQL;
        const std::string texto =
            std::string(servidor ? "O banco de dados " : "O arquivo ") + removerSegredos(ConexaoSemSenha(banco().BancoDados_Local)) +
            (servidor ? " não tem as tabelas do ZELTA (TABELA_CONFIG não existe).\r\nVerifique a conexão configurada "
                        "(opção --banco, variável ZELTA_BANCO ou configuração)."
                      : " está vazio ou não é a base de dados do ZELTA (TABELA_CONFIG não existe).\r\nVerifique o "
                        "diretório base (opção --base) ou restaure uma cópia de segurança.");
        sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":pVerificarVersaoBase)", true, true);
        ui().mensagem(texto, Icone::Erro);
        banco().Fechar();
        encerrarPrograma(1);
    }
    if (numeroInicial(banco().VersaoBase) != maior) {
        ui().mensagem("O banco de dados do ZELTA não está na versão " + std::to_string(maior) + "!", Icone::Erro);
        banco().Fechar();
        encerrarPrograma(1);
    }
}

bool fVerifica_VersaoSpedDB() {
    try {
        if (!versaoSpedAntiga(lerVersaoSped())) return true;
        Resposta r = ui().pergunta("O banco de dados do SPED não está na versão correta.\r\nDeseja fazer o download agora?",
                                   Botoes::SimNao, Resposta::Sim, Icone::Pergunta);
        if (r != Resposta::Sim) encerrarPrograma(1);

        const std::string base = sessao().diretorioBase;
        const std::string baixado = base + ARQUIVO_DOWNLOAD;
        ui().ocupado(true);
        bancoSped().Fechar();
        // A file left by an earlier attempt must not pass for this download.
        ExcluirArquivoAguardando(baixado);
        const std::string host = HostDownload();
        std::string erro;
        bool baixou = false;
        if (!host.empty())
            baixou = BaixarArquivo(host, std::string("download/") + "zelta11/" + "SPED" + "/" + ARQUIVO_DOWNLOAD, base, &erro);
        ui().ocupado(false);
        if (host.empty())
            ui().mensagem("Nenhum endereço de download está configurado (seção \"Download\", chave \"Host\" do arquivo " +
                              ClassINI::GetIniFileName() + ").",
                          Icone::Aviso);
        else if (!baixou)
            sub_Grava_Log("Err", "Download de " + std::string(ARQUIVO_DOWNLOAD) + " em " + host + " falhou: " + erro);

        if (ArquivoPresente(baixado)) {
            // The old file's journal must not be applied to the new one.
            for (const char* sufixo : {"-journal", "-wal", "-shm"}) ExcluirArquivoAguardando(caminhoSped() + sufixo);
            RenomearArquivoSubstituindo(baixado, caminhoSped());
        }
        pAbrirSpedDB();
        if (versaoSpedAntiga(lerVersaoSped())) {
            ui().mensagem("Não foi possível fazer o download da nova versão do Sped.mdb, proceda a atualização através "
                          "do nosso site!",
                          Icone::Informacao);
            encerrarPrograma(1);
        }
        return true;
    } catch (const ErroBanco& e) {
        ui().ocupado(false);
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA_VERSAO_SPED);
    } catch (const std::exception& e) {
        ui().ocupado(false);
        Sub_MsgErr_GravaLog(0, e.what(), ROTINA_VERSAO_SPED);
    }
    return false;
}

void pManutencaoEsquema() { pCriar_Tabelas_SPED(banco(), bancoSped(), PreencherTabelaECF); }

void pMontarNomeEmpresa() {
    configBASE& cfg = cfgBASE();
    Empresa e;
    auto rs = banco().CONSULTA_Carregar("SELECT * FROM TABELA_UNIDADE_NEGOCIO WHERE CODIGO = " +
                                        std::to_string(cfg.MinhaUN));
    if (rs && !rs->vazio()) {
        const RowSet& r = *rs;
        auto col = [&](const char* c) { return r.existeColuna(c) ? Trim(r[c].texto()) : std::string(); };
        e.nome = col("RAZAO_SOCIAL");
        if (e.nome.empty()) e.nome = col("DESCRICAO");
        e.cnpj = col("CNPJ");
        e.ie = col("IE");
        e.endereco = col("ENDERECO_LOGRADOURO");
        if (!col("ENDERECO_NUMERO").empty()) e.endereco += ", " + col("ENDERECO_NUMERO");
        if (!col("ENDERECO_COMPLEMENTO").empty()) e.endereco += " " + col("ENDERECO_COMPLEMENTO");
        e.bairro = col("BAIRRO");
        e.cidade = col("CIDADE");
        e.uf = col("UF");
        e.cep = col("CEP");
        e.telefone = col("TELEFONE");
        if (e.telefone.empty()) e.telefone = col("FONE");
    }
    sessao().empresa = e;
    sessao().nomeEmpresaExibicao = e.nome + (cfg.UsaUN ? " Loja: " + Fmt_Zeros(cfg.MinhaUN, 2) : std::string());
}

void pIniciarSessao(const OpcoesInicio& opcoes) {
    try {
        pDefinirDiretorioBase(opcoes.diretorioBase);
        pCarregarValoresInstalacao();
        pAbrirBancoNegocio(opcoes.banco);
        if (opcoes.criarSpedAusente && !fs::exists(caminhoSped())) GarantirBaseSped(caminhoSped());
        pAbrirSpedDB();
        pVerificarVersaoBase();
        if (!fVerifica_VersaoSpedDB()) encerrarPrograma(1);
        pManutencaoEsquema();
        pMontarNomeEmpresa();
        // Every generation of the session goes through the pre-generation check run.
        Registrar_Critica_Na_Geracao();
    } catch (const ErroBanco& e) {
        mensagemCarga(e.numero);
        encerrarPrograma(1);
    } catch (const std::exception& e) {
        sub_Grava_Log("Err", std::string("Falha na inicialização: ") + e.what());
        mensagemCarga(0);
        encerrarPrograma(1);
    }
}

void pIniciarSessao(Programa& programa, const OpcoesInicio& opcoes) {
    SessaoPrograma::EmUso usoSessao(programa.sessao);
    ExecucaoEmUso usoRun(programa.execucao);
    pIniciarSessao(opcoes);
}

void pEncerrarSessao() {
    try {
        // Nobody logged in (the first login given up): the last user saved, which the
        // business system shares, stays as it was.
        if (sessao().usuario.codigo != 0) cfgINI().SalvarUltimoUsuario(sessao().usuario.codigo);
    } catch (...) {
    }
    try {
        bancoSped().Fechar();
    } catch (...) {
    }
    try {
        liberarCfgBASE();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- about

DadosSobre fDadosSobre() {
    DadosSobre d;
    d.titulo = sessao().tituloPrograma;
    d.versao = sessao().versao();
    const Camada_BaseDados& b = banco();
    if (b.TipoBancoDados == TipoBanco::PostgreSQL) {
        d.tipoBanco = "PostgreSQL";
        d.banco = removerSegredos(ConexaoSemSenha(b.BancoDados_Local));
    } else {
        d.tipoBanco = "SQLite";
        d.banco = b.BancoDados_Local;
        std::error_code ec;
        auto t = fs::file_size(d.banco, ec);
        if (!ec) d.tamanhoArquivo = static_cast<long long>(t);
    }
    d.unidade = Fmt_Zeros(b.MinhaUN, 2);
    d.estacao = sessao().numeroEstacao;
    return d;
}

std::string DadosSobre::texto() const {
    std::string t;
    t += "Programa: " + titulo + "\r\n";
    t += "Versão: " + versao + "\r\n";
    t += "Banco de dados (" + tipoBanco + "): " + banco + "\r\n";
    if (tamanhoArquivo >= 0) t += "Tamanho do arquivo: " + Fmt_Milhar(Currency::deInteiro(tamanhoArquivo), 0) + " bytes\r\n";
    t += "Unidade de negócio: " + unidade + "\r\n";
    t += "Estação: " + estacao + "\r\n";
    return t;
}

}  // namespace zelta
