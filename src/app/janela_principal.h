#pragma once
// What the main window shows and decides, without any window: the command table of the
// ribbon, the other command identifiers, the captions of the tab row and of the status bar,
// the visual themes and the "Sobre o Programa" page. The desktop front draws them.
#include <functional>
#include <string>
#include <vector>

#include "base/data.h"

namespace zelta {

// ---- commands
namespace cmd {
constexpr long USUARIO = 2000;
constexpr long TROCAR_USUARIO = 2001;
constexpr long VERSAO = 2002;
constexpr long JANELAS = 200;
constexpr long MINIMIZAR_TODAS = 601;
constexpr long RESTAURAR_TODAS = 602;
constexpr long FECHAR_TODAS = 603;
constexpr long MOSTRAR_BOTOES = 501;
constexpr long SOMENTE_MENU = 502;
constexpr long LOCAL_INSTALACAO = 9014;
constexpr long SOBRE = 9015;
constexpr long SAIR = 9016;

constexpr long CONTABILISTA = 9000100;
constexpr long RECALCULAR_VALORES = 9000200;
constexpr long REDUCAO_Z = 9000300;
constexpr long GERAR_ARQUIVO = 9000400;
constexpr long UNIDADES_NEGOCIO = 9000500;
constexpr long ECF = 9000600;
constexpr long APURACAO_PRODUTO = 9000700;
constexpr long CHAVE_NFE_COMPRAS = 9000800;
constexpr long ALTERAR_NOTAS = 9000900;
constexpr long APURACAO_CST = 9001000;
constexpr long CFOP_CONTA = 9001100;

// The ids of the command table lie in this range.
constexpr bool eTela(long id) { return id >= CONTABILISTA && id <= CFOP_CONTA; }
}  // namespace cmd

// The permission that keeps the ribbon's buttons shown (true) or hidden (false) per user.
constexpr long PERMISSAO_FAIXA_VISIVEL = 9999902;

struct ComandoFaixa {
    std::string grupo;
    std::string legenda;
    std::string dica;
    int largura;          // width of the large button, in pixels
    long id;
    std::string tela;     // the screen it opens
};

inline const char* ABA_SPED = "&SPED";
inline const char* LEGENDA_APLICACAO = "ZELTA";

// The ribbon's commands, in the order of their groups and buttons.
const std::vector<ComandoFaixa>& TabelaComandos();
const ComandoFaixa* ComandoPorId(long id);
// The groups in the order they appear.
std::vector<std::string> GruposFaixa();

// ---- tab row and status bar
std::string LegendaUsuario(const std::string& nome);          // "Usuário: " + name
std::string LegendaVersao(const std::string& versao);         // "Versão: " + version
// "Máquina: " workstation, CR LF, "Filial: " own unit formatted "00".
std::string DicaVersao(const std::string& estacao, long minhaUN);
// The status bar's date: "dddd, dd mmmm yyyy." with the first letter upper-cased and a
// blank behind ("Segunda-feira, 05 maio 2025. ").
std::string DataStatus(const Data& d);
// "janeiro" ... "dezembro" / "domingo" ... "sábado" (as the Portuguese calendar writes them).
std::string NomeMesMinusculo(int mes);
std::string NomeDiaSemana(int diaDaSemana);   // 1 = Sunday

// ---- themes
struct Tema {
    int numero;
    std::string arquivoEstilo;   // style sheet in themes/; empty for the built-in styles
    int r, g, b;                 // odd-row colour of grids
};
constexpr int TEMA_OFFICE2013 = 2899;
constexpr int TEMA_INTERNO = 2902;
constexpr int TEMA_SEM_USUARIO = 2892;   // preview of a user who has none
// The theme's data; themes outside the table count as the built-in one.
Tema DadosTema(int numero);
using ExisteArquivo = std::function<bool(const std::string& nomeArquivoEstilo)>;
// The theme at start-up: 2899 when its style sheet is there, else the built-in 2902.
int TemaInicial(const ExisteArquivo& existe);
// The theme actually applied: one whose style sheet is missing becomes 2902, silently.
int TemaEfetivo(int numero, const ExisteArquivo& existe);
// The login dialog's preview of a user's theme (2892 when the user has none).
int TemaPrevia(int temaUsuario);
// The theme after a login: the user's when set and different from the one in use; 2899
// when none is in use at all; otherwise the one in use stays. 0 = nothing to change.
int TemaAposLogin(int temaUsuario, int temaEmUso);

// The theme in use (0 before the first one is applied): a session value (Sessao::temaEmUso).
int& TemaEmUso();

// ---- "Sobre o Programa"
// Below 1000 bytes "n Bytes"; below 1000000 whole kilobytes "n KB"; below 1000000000
// megabytes "n,nn MB"; otherwise gigabytes "n,nn GB" (thousands with ".").
std::string FormatarTamanhoArquivo(long long bytes);

struct DadosPaginaSobre {
    std::string titulo, versao;
    bool servidor = false;                  // PostgreSQL set-up
    std::string servidorNome, baseNome, usuarioNome;
    std::string arquivoBase;                // SQLite file path
    long long tamanhoArquivo = -1;
    bool usaUN = false;
    long minhaUN = 0;
    std::string estacao;
};
// The page as simple HTML: headed blocks "Programa", "Base de Dados", "Filial" (only with
// business units in use) and "Máquina".
std::string HtmlSobrePrograma(const DadosPaginaSobre& d);

// Server, database and user named by a PostgreSQL URI ("postgresql://user@host:port/db") or
// conninfo ("host=... dbname=... user=..."); the password is never part of the answer.
struct PartesConexao {
    std::string servidor, base, usuario;
};
PartesConexao LerPartesConexao(const std::string& conexao);
// The page's data of the running program (session, business database, configuration).
DadosPaginaSobre ColetarDadosSobre();
}  // namespace zelta
