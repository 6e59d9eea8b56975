#include "registers/cadastro_cfop_conta.h"

#include "base/texto.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

CadastroCfopConta::CadastroCfopConta(Camada_BaseDados& db, const TabelaCFOP* tabela)
    : Cadastro(db, "TABELA_SPED_CFOP_CONTA", "CODIGO", "CFOP",
               {{"Cfop"},
                {"Codigo_Conta"},
                {"Descricao"},
                {"Codigo_Referenciado"},
                {"Natureza"},
                {"Indicador"},
                {"Nivel_Conta", TipoColuna::Numero},
                {"Data_Atualizado", TipoColuna::Data}},
               "frm_Cad_Cfop_Conta"),
      tabelaCfop_(tabela ? tabela : &TabelaCFOP::instancia()) {}

const std::vector<std::pair<std::string, std::string>>& CadastroCfopConta::Naturezas() {
    static const std::vector<std::pair<std::string, std::string>> n = {
        {"01", "01 - Contas de ativo"},       {"02", "02 - Contas de passivo"},
        {"03", "03 - Patrimônio líquido"},    {"04", "04 - Contas de resultado"},
        {"05", "05 - Contas de compensação"}, {"09", "09 - Outras"}};
    return n;
}

const std::vector<std::pair<std::string, std::string>>& CadastroCfopConta::Indicadores() {
    static const std::vector<std::pair<std::string, std::string>> i = {{"A", "Analítica"}, {"S", "Sintética"}};
    return i;
}

std::string CadastroCfopConta::paraGravar(const std::string& coluna, const std::string& texto) const {
    if (IguaisSemCaixa(coluna, "Cfop") && !Trim(texto).empty()) return FormatarCFOP(texto);
    return Trim(texto);
}

bool CadastroCfopConta::Critica_esta_OK() {
    try {
        std::string cfop = Trim(valor("Cfop"));
        if (Fun_Somente_Numeros(cfop).empty()) return falhar("O código do CFOP deve ser informado!", "TxCFOP");
        if (!Func_Valida_CFOP(cfop, "I", false, {}, *tabelaCfop_))
            return falhar("O campo CFOP não é valido.", "TxCFOP");
        // The same CFOP in another row (its digits, however it was typed).
        auto cmd = db_.Preparar("SELECT CODIGO, CFOP FROM TABELA_SPED_CFOP_CONTA WHERE CODIGO <> ?", true);
        cmd->bind(1, chaveAtual());
        auto rs = cmd->consultar();
        for (long i = 0; rs && i < rs->RecordCount(); ++i)
            if (Fun_Somente_Numeros(rs->linha(i)[1].texto()) == Fun_Somente_Numeros(cfop))
                return falhar("Este CFOP já está cadastrado!", "TxCFOP");
        if (Trim(valor("Codigo_Conta")).empty())
            return falhar("O código da conta contábil deve ser informado!", "txCodigoConta");
        if (Trim(valor("Descricao")).empty())
            return falhar("A descrição da conta contábil deve ser informada!", "txDescricao");
        if (Trim(valor("Natureza")).empty())
            return falhar("A natureza da conta contábil deve ser informada!", "cbNatureza");
        if (Trim(valor("Indicador")).empty())
            return falhar("O indicador da conta contábil deve ser informado!", "cbIndicador");
        long long nivel = 0;
        try {
            nivel = std::stoll(Trim(valor("Nivel_Conta")));
        } catch (...) {
        }
        if (nivel <= 0) return falhar("O nível da conta contábil deve ser informado!", "txNivel");
        if (!Data::analisar(Trim(valor("Data_Atualizado"))))
            return falhar("A data de atualização é inválida!", "txtData_atualizacao");
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cad_Cfop_Conta.Critica_esta_OK");
        return false;
    }
}

bool CadastroCfopConta::CarregarDaConta() {
    const std::string conta = Trim(valor("Codigo_Conta"));
    if (conta.empty()) {
        ui().mensagem("Informe o código da conta contábil!", Icone::Informacao);
        return false;
    }
    try {
        auto cmd = db_.Preparar(
            "SELECT DESCRICAO, CODIGO_REFERENCIADO, NATUREZA, INDICADOR, NIVEL_CONTA, DATA_ATUALIZADO "
            "FROM TABELA_SPED_CFOP_CONTA WHERE CODIGO_CONTA = ? ORDER BY CODIGO LIMIT 1",
            true);
        cmd->bind(1, conta);
        auto rs = cmd->consultar();
        if (!rs || rs->vazio()) return false;
        const auto& l = rs->linha(0);
        definir("Descricao", l[0].texto());
        definir("Codigo_Referenciado", l[1].texto());
        definir("Natureza", l[2].texto());
        definir("Indicador", l[3].texto());
        definir("Nivel_Conta", l[4].texto());
        Data d = l[5].data();
        definir("Data_Atualizado", d.vazia() ? std::string() : d.ddmmyyyy_barras());
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cad_Cfop_Conta.imgCarregarConta_Click");
        return false;
    }
}

}  // namespace zelta
