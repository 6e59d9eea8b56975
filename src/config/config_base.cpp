#include "config/config_base.h"

#include <exception>
#include <memory>
#include <vector>

#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "config/configuracao_sessao.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

constexpr const char* ROTINA = "configBASE.Class_Initialize";

// Runs one read; a value that cannot be read keeps its default and the others go on.
template <typename F>
void tentar(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

struct ColunaPadrao { const char* coluna; std::string valor; int tipo; };

}  // namespace

std::string SenhaPadraoConfiguracao() {
    return ClassINI::GetString("Instalacao", "SenhaConfiguracao", "", 256);
}

configBASE::configBASE(Camada_BaseDados* db, ClassPermissoes* perm) : db_(db), perm_(perm) {}

Camada_BaseDados& configBASE::db() { return db_ ? *db_ : banco(); }

bool configBASE::chave(long numero, bool padrao) {
    ClassPermissoes& p = perm_ ? *perm_ : permissoes();
    return p.Permissoes(numero, 0, false, padrao);
}

bool configBASE::inserirLinhaPadrao() {
    Camada_BaseDados& b = db();
    const std::vector<ColunaPadrao> colunas = {
        {"Situacao_Tributaria_ICM_Saida_NE", "00", CAMPO_TEXTO},
        {"Aliquota_ICM_Saida_NE", "17", CAMPO_NUMERO},
        {"Base_ICM_Saida_NE", "100", CAMPO_NUMERO},
        {"MargemLucro", "60", CAMPO_NUMERO},
        {"UF", "RS", CAMPO_TEXTO},
        {"Tamanho_codigo", "4", CAMPO_NUMERO},
        {"DigitosInicio", "2", CAMPO_NUMERO},
        {"DigitosCodigo", "4", CAMPO_NUMERO},
        {"DigitosPreco", "7", CAMPO_NUMERO},
        {"Versao", EsquerdaUtf8(sessao().versao(), 5), CAMPO_TEXTO},
        {"MINHA_UN", "0", CAMPO_NUMERO},
        {"DescricaoAplicacao", "Aplicação", CAMPO_TEXTO},
        {"Coletor_Arquivo", "Produto", CAMPO_TEXTO},
        {"Coletor_Codigo", "14", CAMPO_NUMERO},
        {"Coletor_Quantidade", "6", CAMPO_NUMERO},
        {"Desconto", "0", CAMPO_NUMERO},
        {"UltimoCodPro", "0", CAMPO_NUMERO},
        {"TaxaJuros", "0", CAMPO_NUMERO},
        {"imposto", "0", CAMPO_NUMERO},
        {"Percent1", "0", CAMPO_NUMERO},
        {"Percent2", "0", CAMPO_NUMERO},
        {"Percent3", "0", CAMPO_NUMERO},
        {"TabPreco1", "0", CAMPO_NUMERO},
        {"TabPreco2", "0", CAMPO_NUMERO},
        {"TabPreco3", "0", CAMPO_NUMERO},
        {"ICM_Frete", "0", CAMPO_NUMERO},
        {"Dias_Folga", "0", CAMPO_NUMERO},
        {"DiasJuros", "0", CAMPO_NUMERO},
        {"Aliquota_PIS", "0", CAMPO_NUMERO},
        {"Aliquota_Cofins", "0", CAMPO_NUMERO},
        {"Multa", "0", CAMPO_NUMERO},
        {"BACKUP_Onde", "", CAMPO_TEXTO},
        {"Senha", SenhaPadraoConfiguracao(), CAMPO_TEXTO},
    };
    // Only the columns this database has: an older table must still get its row.
    b.EDITAR_Limpar();
    int n = 0;
    for (const ColunaPadrao& c : colunas) {
        if (!b.Existe_Campo("TABELA_CONFIG", c.coluna)) continue;
        b.EDITAR_CampoValor(c.coluna, c.valor, c.tipo);
        ++n;
    }
    if (n == 0) return false;
    return b.EDITAR_Executar_INSERT("TABELA_CONFIG") && b.ErroNumero == 0;
}

bool configBASE::Carregar() {
    Camada_BaseDados& b = db();
    bool lida = false;
    try {
        auto rs = b.CONSULTA_Carregar("SELECT * FROM TABELA_CONFIG");
        if (rs && rs->vazio()) {
            inserirLinhaPadrao();
            rs = b.CONSULTA_Carregar("SELECT * FROM TABELA_CONFIG");
        }
        if (rs && !rs->vazio()) {
            lida = true;
            const RowSet& r = *rs;
            auto tem = [&](const char* c) { return r.existeColuna(c); };
            auto texto = [&](const char* c, std::string& destino, const std::string& padrao, bool brancoEhNulo) {
                tentar([&] {
                    if (!tem(c) || r[c].nulo()) { destino = padrao; return; }
                    std::string v = r[c].texto();
                    destino = (brancoEhNulo && Trim(v).empty()) ? padrao : v;
                });
            };
            auto inteiro = [&](const char* c, int& destino, int padrao) {
                tentar([&] { destino = (!tem(c) || r[c].nulo()) ? padrao : static_cast<int>(r[c].inteiro()); });
            };

            tentar([&] { MinhaUN = tem("MINHA_UN") && !r["MINHA_UN"].nulo() ? static_cast<long>(r["MINHA_UN"].inteiro()) : 0; });
            tentar([&] {
                Aliquota_ICM_Simples = tem("Aliquota_ICM_Simples") ? r["Aliquota_ICM_Simples"].dinheiro() : Currency();
            });
            inteiro("CSOSN_Simples_NE", PadraoPro_CSOSN_Simples_NE, 102);
            inteiro("CSOSN_Geral_NE", PadraoPro_CSOSN_Geral_NE, 101);
            inteiro("CSOSN_Simples_FE", PadraoPro_CSOSN_Simples_FE, 102);
            inteiro("CSOSN_Geral_FE", PadraoPro_CSOSN_Geral_FE, 101);
            texto("UF", UFLocal, "RS", false);
            texto("DescricaoAplicacao", DescricaoAplicacao, "Aplicação", true);
            texto("Legenda_Gerente", NomeGerente, "Gerente", true);
            tentar([&] {
                if (!tem("Senha")) return;
                if (r["Senha"].nulo()) {
                    Senha = SenhaPadraoConfiguracao();
                    b.COMANDO_Executar("UPDATE TABELA_CONFIG SET Senha = " + b.Con_Texto(Senha));
                } else {
                    Senha = r["Senha"].texto();
                }
            });
            tentar([&] {
                temCfgValores_ = tem("cfgValores");
                cfgValores_ = temCfgValores_ ? r["cfgValores"].texto() : std::string();
            });
        }
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(0, e.what(), ROTINA);
    }

    UsaUN = chave(9025, false);
    MinhaUNPadrao = chave(9073, false) ? -1 : MinhaUN;
    UtilizaNFE = chave(9103, true);
    UsaIPI = chave(9100, false);
    UsaIPIValor = chave(9101, false);
    SimplesNacional = chave(9072, false) && !chave(9122, false);
    RetiraICMS_PISCOFINS = chave(9223, false);
    MostrarFantasia = chave(9198, false);
    Mascara_Preco = std::string("###,###,##0.00") + (chave(9195, false) ? "00" : "");
    API_Consulta_CEP = chave(9245, false);

    if (lida) {
        VlrPercDesc = fCFGbuscar("VlrPercDesc", "0,00");
        PercToleAjusDesc = fCFGbuscar("PercToleAjusDesc", "0,00");
        MarkupPadraoEmbalagem = fCFGbuscar("MarkupPadraoEmbalagem", "60,00");
    }

    if (MinhaUN == 0) {
        ui().mensagem("A unidade de negócio está com valor zero, não é possível prosseguir!", Icone::Erro);
        encerrarPrograma(1);
    }
    return lida;
}

std::string configBASE::fCFGbuscar(const std::string& nome, const std::string& padrao) {
    const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
    size_t i = cfgValores_.find(abre);
    size_t j = i == std::string::npos ? std::string::npos : cfgValores_.find(fecha, i + abre.size());
    if (j == std::string::npos) {
        pCFGeditar(nome, padrao);
        return padrao;
    }
    std::string valor = cfgValores_.substr(i + abre.size(), j - i - abre.size());
    if (Trim(valor).empty() && !Trim(padrao).empty()) {
        pCFGeditar(nome, padrao);
        return padrao;
    }
    return valor;
}

bool configBASE::pCFGeditar(const std::string& nome, const std::string& valor) {
    const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
    const std::string entrada = abre + valor + fecha + "\r\n";
    size_t i = cfgValores_.find(abre);
    size_t j = i == std::string::npos ? std::string::npos : cfgValores_.find(fecha, i + abre.size());
    if (j == std::string::npos) {
        cfgValores_ += entrada;
    } else {
        size_t fim = j + fecha.size();
        if (cfgValores_.compare(fim, 2, "\r\n") == 0) fim += 2;
        cfgValores_.replace(i, fim - i, entrada);
    }
    if (!temCfgValores_) return false;
    try {
        auto cmd = db().Preparar("UPDATE TABELA_CONFIG SET cfgValores = ?");
        return cmd && cmd->bind(1, cfgValores_).executar();
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(0, e.what(), "configBASE.pCFGeditar");
        return false;
    }
}

namespace {
std::unique_ptr<configBASE>& instancia() { return configuracaoSessao().base; }
}  // namespace

configBASE& cfgBASE() {
    if (!instancia()) {
        instancia() = std::make_unique<configBASE>();
        instancia()->Carregar();
    }
    return *instancia();
}

void liberarCfgBASE() { instancia().reset(); }

}  // namespace zelta
