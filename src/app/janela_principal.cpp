#include "app/janela_principal.h"

#include <cctype>

#include "app/inicializacao.h"
#include "base/currency.h"
#include "base/formato.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_base.h"
#include "db/camada_basedados.h"

namespace zelta {

const std::vector<ComandoFaixa>& TabelaComandos() {
    static const std::vector<ComandoFaixa> tabela = {
        {"SPED", "&Gerar Arquivo", "Gerar o Arquivo do SPED", 65, cmd::GERAR_ARQUIVO, "frm_Ope_Gerar_Arquivo"},
        {"Cadastros", "&Unidades de Negócios", "Unidades de Negócios", 75, cmd::UNIDADES_NEGOCIO,
         "frm_Selecionar_Unidades_Negocio"},
        {"Cadastros", "&Contabilista", "Cadastro do Contabilista", 75, cmd::CONTABILISTA, "frm_Cad_Contador"},
        {"Cadastros", "&Redução Z", "Cadastro de Redução Z", 65, cmd::REDUCAO_Z, "frm_Cad_Reducao_Z"},
        {"Cadastros", "&ECF", "Cadastro de ECF", 65, cmd::ECF, "frm_Cad_Ecf"},
        {"Cadastros", "C&FOPs e Contas", "Cadastro de CFOPs e contas contábeis", 65, cmd::CFOP_CONTA,
         "frm_Cad_Cfop_Conta"},
        {"Consultas", "&Apuração por Produto", "Apuração por Produto", 75, cmd::APURACAO_PRODUTO,
         "frm_Con_Apuracao_PC_Produto"},
        {"Consultas", "Apuração por C&ST", "Apuração por Situação Tributária", 75, cmd::APURACAO_CST,
         "frm_Con_Apuracao_CST"},
        {"Manutenção", "Recalcular &Valores", "Recalcular Valores", 155, cmd::RECALCULAR_VALORES,
         "frm_Ope_Recalcular_Valores"},
        {"Manutenção", "Alterar &Notas", "Alterar os valores das notas", 155, cmd::ALTERAR_NOTAS,
         "frm_Ope_Alterar_Notas"},
        {"Manutenção", "C&have NFe - Compras", "Alterar Chaves de NFe's nas notas de compras", 155,
         cmd::CHAVE_NFE_COMPRAS, "frm_Ope_Alterar_Chv_NFE"},
    };
    return tabela;
}

const ComandoFaixa* ComandoPorId(long id) {
    for (const auto& c : TabelaComandos())
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<std::string> GruposFaixa() {
    std::vector<std::string> grupos;
    for (const auto& c : TabelaComandos())
        if (grupos.empty() || grupos.back() != c.grupo) grupos.push_back(c.grupo);
    return grupos;
}

std::string LegendaUsuario(const std::string& nome) { return "Usuário: " + nome; }
std::string LegendaVersao(const std::string& versao) { return "Versão: " + versao; }

std::string DicaVersao(const std::string& estacao, long minhaUN) {
    return "Máquina: " + estacao + "\r\n" + "Filial: " + Fmt_Zeros(minhaUN, 2);
}

std::string NomeMesMinusculo(int mes) {
    static const char* nomes[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                  "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    return mes >= 1 && mes <= 12 ? nomes[mes - 1] : "";
}

std::string NomeDiaSemana(int diaDaSemana) {
    static const char* nomes[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                  "quinta-feira", "sexta-feira",   "sábado"};
    return diaDaSemana >= 1 && diaDaSemana <= 7 ? nomes[diaDaSemana - 1] : "";
}

std::string DataStatus(const Data& d) {
    // "Domingo, 13 de dezembro de 2026." as a date is said in Portuguese.
    std::string texto = NomeDiaSemana(d.diaDaSemana()) + ", " + Fmt_Zeros(d.dia, 2) + " de " +
                        NomeMesMinusculo(d.mes) + " de " + std::to_string(d.ano) + ".";
    // Every weekday name begins with an ASCII letter.
    if (!texto.empty()) texto[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0])));
    return texto + " ";
}

// ---------------------------------------------------------------- themes

namespace {
const std::vector<Tema>& tabelaTemas() {
    static const std::vector<Tema> temas = {
        {2890, "Office2007Blue.qss", 220, 234, 252},   {2891, "Office2007Silver.qss", 234, 236, 238},
        {2892, "Office2007Black.qss", 229, 229, 229},  {2893, "Office2007Aqua.qss", 234, 236, 238},
        {2895, "Office2010Blue.qss", 220, 234, 252},   {2896, "Office2010Silver.qss", 234, 236, 238},
        {2897, "Office2010Black.qss", 229, 229, 229},  {2899, "Office2013White.qss", 234, 236, 238},
        {2900, "", 220, 234, 252},                     {2901, "", 220, 234, 252},
        {2902, "", 220, 234, 252},                     {2903, "", 220, 234, 252},
    };
    return temas;
}
}  // namespace

Tema DadosTema(int numero) {
    for (const auto& t : tabelaTemas())
        if (t.numero == numero) return t;
    return {TEMA_INTERNO, "", 220, 234, 252};
}

int TemaEfetivo(int numero, const ExisteArquivo& existe) {
    Tema t = DadosTema(numero);
    if (!t.arquivoEstilo.empty() && !(existe && existe(t.arquivoEstilo))) return TEMA_INTERNO;
    return t.numero;
}

int TemaInicial(const ExisteArquivo& existe) { return TemaEfetivo(TEMA_OFFICE2013, existe); }

int TemaPrevia(int temaUsuario) { return temaUsuario > 0 ? temaUsuario : TEMA_SEM_USUARIO; }

int TemaAposLogin(int temaUsuario, int temaEmUso) {
    if (temaUsuario > 0 && temaUsuario != temaEmUso) return temaUsuario;
    if (temaEmUso == 0) return TEMA_OFFICE2013;
    return 0;
}

int& TemaEmUso() { return sessao().temaEmUso; }

// ---------------------------------------------------------------- "Sobre o Programa"

std::string FormatarTamanhoArquivo(long long bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " Bytes";
    if (bytes < 1000000) return std::to_string(bytes / 1024) + " KB";
    if (bytes < 1000000000)
        return Fmt_Milhar(Currency::deDouble(static_cast<double>(bytes) / 1048576.0), 2) + " MB";
    return Fmt_Milhar(Currency::deDouble(static_cast<double>(bytes) / 1073741824.0), 2) + " GB";
}

namespace {
std::string html(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '&': r += "&amp;"; break;
            default: r += c;
        }
    }
    return r;
}
std::string bloco(const std::string& titulo, const std::string& corpo) {
    return "<p><b>" + html(titulo) + "</b><br>" + corpo + "</p>\n";
}
}  // namespace

std::string HtmlSobrePrograma(const DadosPaginaSobre& d) {
    std::string h = "<html><body>\n";
    h += bloco("Programa", html(d.titulo + " versão " + d.versao));
    if (d.servidor) {
        h += bloco("Base de Dados (PostgreSQL)", html("Servidor: " + d.servidorNome) + "<br>" +
                                                     html("Base de Dados: " + d.baseNome) + "<br>" +
                                                     html("Usuário: " + d.usuarioNome));
    } else {
        std::string corpo = html(d.arquivoBase);
        if (d.tamanhoArquivo >= 0) corpo += "<br>" + html("(" + FormatarTamanhoArquivo(d.tamanhoArquivo) + ")");
        h += bloco("Base de Dados", corpo);
    }
    if (d.usaUN) h += bloco("Filial", Fmt_Zeros(d.minhaUN, 2));
    h += bloco("Máquina", html(d.estacao));
    return h + "</body></html>\n";
}

PartesConexao LerPartesConexao(const std::string& conexao) {
    PartesConexao p;
    const std::string c = Trim(conexao);
    auto esquema = c.find("://");
    if (esquema != std::string::npos) {
        std::string resto = c.substr(esquema + 3);
        auto barra = resto.find('/');
        std::string autoridade = resto.substr(0, barra);
        if (barra != std::string::npos) p.base = resto.substr(barra + 1, resto.find('?', barra) - barra - 1);
        auto arroba = autoridade.rfind('@');
        if (arroba != std::string::npos) {
            std::string usuario = autoridade.substr(0, arroba);
            p.usuario = usuario.substr(0, usuario.find(':'));
            p.servidor = autoridade.substr(arroba + 1);
        } else {
            p.servidor = autoridade;
        }
        return p;
    }
    for (const std::string& par : Dividir(c, ' ')) {
        auto igual = par.find('=');
        if (igual == std::string::npos) continue;
        std::string chave = Minusculas(Trim(par.substr(0, igual))), valor = Trim(par.substr(igual + 1));
        if (chave == "host" || chave == "hostaddr") p.servidor = valor;
        else if (chave == "dbname") p.base = valor;
        else if (chave == "user") p.usuario = valor;
    }
    return p;
}

DadosPaginaSobre ColetarDadosSobre() {
    const DadosSobre s = fDadosSobre();
    DadosPaginaSobre d;
    d.titulo = s.titulo;
    d.versao = s.versao;
    d.estacao = s.estacao;
    d.servidor = s.tipoBanco == "PostgreSQL";
    if (d.servidor) {
        const PartesConexao p = LerPartesConexao(s.banco);
        d.servidorNome = p.servidor;
        d.baseNome = p.base;
        d.usuarioNome = p.usuario;
    } else {
        d.arquivoBase = s.banco;
        d.tamanhoArquivo = s.tamanhoArquivo;
    }
    d.usaUN = cfgBASE().UsaUN;
    d.minhaUN = banco().MinhaUN;
    return d;
}

}  // namespace zelta
