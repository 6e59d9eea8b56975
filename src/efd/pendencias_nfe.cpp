#include "efd/pendencias_nfe.h"

#include <exception>
#include <filesystem>

#include "base/formato.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "base/win1252.h"
#include "db/camada_basedados.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const CRLF = "\r\n";

// NATUREZA of an operation type (types of 500 and above are the company's own).
std::string Fun_Busca_Desc_Tipo_Nota(long tipo) {
    try {
        auto cmd = banco().Preparar("SELECT NATUREZA FROM TABELA_NOTAS WHERE CODIGO = ?", true);
        cmd->bind(1, static_cast<long long>(tipo));
        auto rs = cmd->consultar();
        if (!rs || rs->vazio()) return {};
        return rs->linha(0)[0].texto();
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ModuloLocal.Fun_Busca_Desc_Tipo_Nota");
    }
    return {};
}

std::string nomeDoTipo(const std::string& direcao, long tipo) {
    if (tipo >= 500) return Fun_Busca_Desc_Tipo_Nota(tipo);
    if (Maiusculas(direcao) == "SAÍDA") return tipo == 1 || tipo == 2 ? "Vendas" : "";
    if (tipo == 5 || tipo == 6 || tipo == 36 || tipo == 37) return "Compra";
    if (tipo == 14) return "Devolução";
    if (tipo == 20) return "Transferência";
    return {};
}

}  // namespace

std::string Caminho_NFe_Pendencias() { return execucao().caminhoSaida(Pasta_Saida_SPED() + "NFe_com_Pendencias.txt"); }

bool fNFE_Invalida(const std::string& direcao, long tipo, const std::string& numero,
                   const std::string& data, Currency valor, const std::string& statusNFe,
                   const std::string& erroNFe, const std::string& unidadeOrigem, bool fechamento) {
    ArquivoTexto arq;
    try {
        ExecucaoSPED& r = execucao();
        std::string texto;
        if (!r.nfeDeixadaDeFora) {
            texto += std::string(66, '+') + CRLF;
            texto += std::string("++++++++++++++++++++++ NFe COM PENDÊNCIAS ++++++++++++++++++++++++") + CRLF;
            texto += std::string(66, '+') + CRLF;
            texto += std::string("Existem NFe's com pendências. Essas NFe's NÃO foram inclusas no arquivo! ") + CRLF;
        }
        if (fechamento) {
            texto += CRLF;
            texto += " *************** " + sessao().tituloPrograma + " - v." + sessao().versao() + " *************** ";
        } else {
            std::string nome = nomeDoTipo(direcao, tipo);
            std::string erroTexto = Trim(statusNFe) == "9" ? "Nota em contingência." : erroNFe;
            texto += " - Nº Nota: " + numero + CRLF;
            texto += "   Tipo Nota: " + (nome.empty() ? direcao : nome) + CRLF;
            texto += "   Data Nota: " + data + CRLF;
            texto += "   Valor: R$ " + Fmt_Decimal(valor, 2) + CRLF;
            texto += "   Status NFe: " + statusNFe + CRLF;
            if (!erroTexto.empty()) texto += "   Erro NFe: " + erroTexto + CRLF;
            if (!unidadeOrigem.empty()) texto += "   UN de origem: " + unidadeOrigem + CRLF;
        }
        std::string caminho = Caminho_NFe_Pendencias();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(caminho).parent_path(), ec);
        if (!arq.abrir(caminho, true)) {
            Sub_MsgErr_GravaLog(erro::ARQUIVO_NAO_ENCONTRADO, "Não foi possível abrir o arquivo " + caminho,
                                "Modulo_SPED.fNFE_Invalida");
            if (r.provisorios) r.provisorios->falhar(caminho, "não foi possível abrir o arquivo");
            return false;
        }
        bool ok = arq.linha(texto);
        ok = arq.fechar() && ok;
        if (!ok) {
            Sub_MsgErr_GravaLog(61, "Não foi possível gravar no arquivo " + caminho, "Modulo_SPED.fNFE_Invalida");
            // A report cut short must not be handed in as the run's.
            if (r.provisorios) r.provisorios->falhar(caminho, "falha na gravação (disco cheio?)");
            return false;
        }
        r.nfeDeixadaDeFora = true;
        return true;
    } catch (const std::exception& e) {
        arq.fechar();
        Sub_Reportar_Excecao(e, "Modulo_SPED.fNFE_Invalida");
        return false;
    }
}

}  // namespace zelta
