#include "corrections/alterar_chave_nfe.h"

#include "base/interacao.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
constexpr const char* ROTINA = "frm_Ope_Alterar_Chv_NFE.";

bool dataCompleta(const std::string& t) {
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return false;
    auto d = Data::analisar(t);
    return d && d->ano > 1900;
}
}  // namespace

std::string ConferirPeriodo(const std::string& inicio, const std::string& fim) {
    if (!dataCompleta(inicio)) {
        ui().mensagem("Data inicial inválida!", Icone::Erro);
        return "DataIni";
    }
    if (!dataCompleta(fim)) {
        ui().mensagem("Data final inválida!", Icone::Erro);
        return "Datafim";
    }
    if (*Data::analisar(inicio) > *Data::analisar(fim)) {
        ui().mensagem("Período inválido! A data inicial é maior do que a data final.", Icone::Erro);
        return "DataIni";
    }
    return {};
}

bool Fun_Carrega_Grid(Camada_BaseDados& db, const Data& inicio, const Data& fim, const std::string& produto,
                      std::vector<NotaChaveNFe>& notas) {
    notas.clear();
    try {
        const Data de = inicio.soData();
        const Data ate = Data::de(fim.ano, fim.mes, fim.dia, 23, 59, 59);
        const std::string prod = Trim(produto);
        std::string sql =
            "SELECT TABELA_NOTA1.LINK, TABELA_NOTA1.Data_NF_Compra AS DATA, TABELA_NOTA1.NUMERO, TABELA_NOTA1.VALOR, "
            "TABELA_FOR.NOME, TABELA_FOR.CNPJ, TABELA_NOTA1.CHAVENFE FROM TABELA_NOTA1 "
            "LEFT JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR "
            "WHERE TABELA_NOTA1.TIPO IN (5,6,36,37) AND TABELA_NOTA1.Data_NF_Compra BETWEEN ? AND ?";
        if (!prod.empty())
            sql += " AND TABELA_NOTA1.LINK IN (SELECT TABELA_NOTA2.LINK FROM TABELA_NOTA2 "
                   "INNER JOIN TABELA_NOTA1 N1 ON N1.LINK = TABELA_NOTA2.LINK "
                   "WHERE TABELA_NOTA2.TIPO IN (5,6,36,37) AND N1.Data_NF_Compra BETWEEN ? AND ? "
                   "AND TABELA_NOTA2.CODIGO = ?)";
        sql += " ORDER BY TABELA_NOTA1.Data_NF_Compra, TABELA_NOTA1.LINK";
        auto cmd = db.Preparar(sql, true);
        cmd->bind(1, de).bind(2, ate);
        if (!prod.empty()) cmd->bind(3, de).bind(4, ate).bind(5, prod);
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            NotaChaveNFe n;
            n.link = l[0].inteiro();
            n.data = l[1].data();
            n.numero = l[2].inteiro();
            n.valor = l[3].dinheiro();
            n.fornecedor = l[4].texto();
            n.cnpj = l[5].texto();
            n.chave = Trim(l[6].texto());
            notas.push_back(std::move(n));
        }
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), std::string(ROTINA) + "Fun_Carrega_Grid");
        return false;
    }
    if (notas.empty()) {
        ui().mensagem("Não existem notas de compra no período selecionado!", Icone::Erro);
        return false;
    }
    return true;
}

bool Fun_Valida_ChaveNFe(const std::string& chave, const NotaChaveNFe& nota) {
    const std::string k = Trim(chave);
    if (k.size() != 44) {
        ui().mensagem("A Chave de Acesso da NF-e deve ter o tamanho de 44 caracteres.", Icone::Informacao);
        return false;
    }
    if (!SoDigitos(k) || ConfereChaveNFe(k, nota.data, nota.cnpj, nota.numero) != ResultadoChaveNFe::Valida) {
        ui().mensagem("A chave de acesso informada não é valida.", Icone::Erro);
        return false;
    }
    return true;
}

bool AceitaTeclaChave(const std::string& atual, char tecla) {
    if (tecla < '0' || tecla > '9') return false;
    return Trim(atual).size() < 44;
}

ResultadoAtualizacao Sub_Atualiza_Nota(Camada_BaseDados& db, NotaChaveNFe& nota, const std::string& chave) {
    const std::string k = Trim(chave);
    try {
        std::unique_ptr<Comando> cmd;
        if (!k.empty()) {
            if (!SoDigitos(k)) {
                ui().mensagem("A chave de acesso possuí caracteres inválidos!", Icone::Erro);
                return ResultadoAtualizacao::Recusada;
            }
            if (!Fun_Valida_ChaveNFe(k, nota)) return ResultadoAtualizacao::Recusada;
            cmd = db.Preparar("UPDATE TABELA_NOTA1 SET CHAVENFE = ? WHERE LINK = ?", true);
            cmd->bind(1, k).bind(2, nota.link);
        } else {
            if (ui().pergunta("Você deseja deixar em branco o campo da chave?", Botoes::SimNao, Resposta::Nao) !=
                Resposta::Sim)
                return ResultadoAtualizacao::Recusada;
            cmd = db.Preparar("UPDATE TABELA_NOTA1 SET CHAVENFE = NULL WHERE LINK = ?", true);
            cmd->bind(1, nota.link);
        }
        cmd->executar();
        if (db.RegistrosAfetados == 0) {
            ui().mensagem("Não foi possível atualizar a nota!", Icone::Informacao);
            return ResultadoAtualizacao::NaoAfetada;
        }
        nota.chave = k;
        ui().mensagem("Nota Atualizada com Sucesso!", Icone::Informacao);
        return k.empty() ? ResultadoAtualizacao::Limpa : ResultadoAtualizacao::Gravada;
    } catch (const ErroBanco& e) {
        if (db.EmTransacao) db.DesfazerTransacao();
        Sub_MsgErr_GravaLog(e.numero, e.what(), std::string(ROTINA) + "Sub_Atualiza_Nota");
        return ResultadoAtualizacao::Falhou;
    }
}

bool PodeSairDaLinha(Camada_BaseDados& db, NotaChaveNFe& nota, const std::string& chave, bool alterada) {
    const std::string k = Trim(chave);
    if (k.empty()) return true;
    if (k.size() != 44) {
        ui().mensagem("Chave da NFe inválida!", Icone::Erro);
        return false;
    }
    if (!alterada) return true;
    if (!Fun_Valida_ChaveNFe(k, nota)) return false;
    if (ui().pergunta("Deseja salvar a alteração?", Botoes::SimNao, Resposta::Sim) == Resposta::Sim)
        Sub_Atualiza_Nota(db, nota, k);
    return true;
}

}  // namespace zelta
