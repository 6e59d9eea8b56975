// The note editor's save: the header and the changed items written in one transaction.
#include "corrections/alterar_notas.h"

#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "corrections/alterar_notas_interno.h"
#include "efd/blocks/bloco_c.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

using namespace alterar_notas_interno;

bool AlteracaoNotas::Gravar() {
    if (!carregada_) return false;
    if (!Fun_Critica_Todos()) return false;
    Fun_Calcular();
    if (ui().pergunta("Você deseja gravar as alterações da nota?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    return Fun_Gravar_Alteracoes();
}

bool AlteracaoNotas::Fun_Gravar_Alteracoes() {
    if (!carregada_) return false;
    Fun_Calcular();
    bool gravarTotal = false;
    if (Fmt_Decimal(totais_.valor, 2) != Fmt_Decimal(nota_.totais.valor, 2)) {
        const std::string texto = "Existe diferença entre o novo total e o total original.\nTotal Original = R$ " +
                                  moeda(nota_.totais.valor) + "\nNovo Total = R$ " + moeda(totais_.valor) +
                                  "\nDiferença = R$ " + moeda(nota_.totais.valor - totais_.valor) +
                                  "\nDeseja gravar o NOVO TOTAL?";
        gravarTotal = ui().pergunta(texto, Botoes::SimNao, Resposta::Nao) == Resposta::Sim;
    }
    auto dinheiro2 = [](Currency v) { return v.arredondar(2); };
    auto taxa = [](const std::string& s, int casas) { return valorCelula(s).arredondar(casas); };
    try {
        if (!db_.IniciarTransacao()) throw ErroBanco(0, "A transação não pôde ser iniciada");
        // header: the columns that are always written, then the conditional ones
        using Ligar = std::function<void(Comando&, int)>;
        std::vector<std::pair<std::string, Ligar>> campos;
        auto val = [](Valor v) -> Ligar { return [v](Comando& c, int i) { c.bind(i, v); }; };
        auto din = [](Currency v) -> Ligar { return [v](Comando& c, int i) { c.bind(i, v); }; };
        const std::string chave = Trim(cab_.chave);
        if (chave != nota_.chave) campos.emplace_back("CHAVENFE", val(chave.empty() ? Valor() : Valor(chave)));
        campos.emplace_back("SERIE", val(Valor(Trim(cab_.serie))));
        const std::string frete = Trim(cab_.frete);
        if (SoDigitos(frete) && frete.size() < 10) campos.emplace_back("FRETEDESTINATARIO", val(Valor(std::stoll(frete))));
        if (transporte_) campos.emplace_back("JUSTIFICATIVA", val(Valor(Trim(cab_.origem) + "-" + Trim(cab_.destino))));
        if (auto d = Data::analisar(cab_.dataEmissao); d && Trim(cab_.dataEmissao).size() == 10)
            campos.emplace_back("DATA_NF_COMPRA", [dt = *d](Comando& c, int i) { c.bind(i, dt); });
        campos.emplace_back("CFOP", val(Valor(Trim(cab_.cfop))));
        if (gravarTotal) campos.emplace_back("VALOR", din(dinheiro2(totais_.valor)));
        const std::pair<const char*, Currency> totais[] = {
            {"BASE_ICM", totais_.baseIcm},       {"VALOR_ICM", totais_.valorIcm},
            {"VALOR_ICM_ST", totais_.valorIcmSt}, {"BASE_ICM_ST", totais_.baseIcmSt},
            {"VALOR_IPI", totais_.valorIpi},     {"BASE_PIS", totais_.basePis},
            {"VALOR_PIS", totais_.valorPis},     {"BASE_COFINS", totais_.baseCofins},
            {"VALOR_COFINS", totais_.valorCofins}};
        for (const auto& [nome, v] : totais) campos.emplace_back(nome, din(dinheiro2(v)));
        std::string sql = "UPDATE TABELA_NOTA1 SET ";
        for (size_t i = 0; i < campos.size(); ++i) sql += (i ? ", " : "") + campos[i].first + " = ?";
        sql += " WHERE LINK = ?";
        auto cab = db_.Preparar(sql, true);
        int p = 1;
        for (const auto& campo : campos) campo.second(*cab, p++);
        cab->bind(p, nota_.link);
        cab->executar();
        if (db_.RegistrosAfetados == 0) throw ErroBanco(0, "A nota não foi encontrada para gravação");

        using namespace ColunaItem;
        auto item = db_.Preparar(
            "UPDATE TABELA_NOTA2 SET CFOP = ?, SITUACAO_TRIBUTARIA_ICM = ?, BASE_ICM = ?, "
            "ALIQUOTA_ICM = COALESCE(?, ALIQUOTA_ICM), VALOR_ICM = ?, ALIQUOTA_ICM_ST = ?, BASE_ICM_ST = ?, "
            "VALOR_ICM_ST = ?, SITUACAO_TRIBUTARIA_IPI = ?, BASE_IPI = ?, ALIQUOTA_IPI = ?, VALOR_IPI = ?, "
            "SITUACAO_TRIBUTARIA_PIS = ?, BASE_PIS = ?, ALIQUOTA_PIS = ?, VALOR_PIS = ?, "
            "SITUACAO_TRIBUTARIA_COFINS = ?, BASE_COFINS = ?, ALIQUOTA_COFINS = ?, VALOR_COFINS = ?, "
            "BASE_ST_RET = ?, ALIQUOTA_ST_RET = ?, VALOR_ST_RET = ? WHERE ITEM = ? AND LINK = ?",
            true);
        auto cst = [](const std::string& s) {
            const std::string d = Trim(s);
            return SoDigitos(d) && d.size() < 10 ? Valor(std::stoll(d)) : Valor(0LL);
        };
        for (const auto& c : itens_) {
            auto t = [&](int col) { return c[static_cast<size_t>(col)]; };
            int k = 1;
            item->bind(k++, FormatarCFOP(t(Cfop)));
            item->bind(k++, cst(t(CstIcms)));
            item->bind(k++, taxa(t(BaseIcms), 2));
            if (Trim(t(AliqIcms)).empty()) item->bindNulo(k++);
            else item->bind(k++, taxa(t(AliqIcms), 2));
            item->bind(k++, taxa(t(ValorIcms), 2));
            item->bind(k++, taxa(t(AliqIcmsSt), 2));
            item->bind(k++, taxa(t(BaseIcmsSt), 2));
            item->bind(k++, taxa(t(ValorIcmsSt), 2));
            item->bind(k++, cst(t(CstIpi)));
            item->bind(k++, taxa(t(BaseIpi), 2));
            item->bind(k++, taxa(t(AliqIpi), 2));
            item->bind(k++, taxa(t(ValorIpi), 2));
            item->bind(k++, cst(t(CstPis)));
            item->bind(k++, taxa(t(BasePis), 2));
            item->bind(k++, taxa(t(AliqPis), 3));
            item->bind(k++, taxa(t(ValorPis), 2));
            item->bind(k++, cst(t(CstCofins)));
            item->bind(k++, taxa(t(BaseCofins), 2));
            item->bind(k++, taxa(t(AliqCofins), 3));
            item->bind(k++, taxa(t(ValorCofins), 2));
            item->bind(k++, taxa(t(BaseStRet), 2));
            item->bind(k++, taxa(t(AliqStRet), 3));
            item->bind(k++, taxa(t(ValorStRet), 2));
            const auto n = numero(t(Item));
            item->bind(k++, static_cast<long long>(n ? n->bruto() / Currency::ESCALA : 0));
            item->bind(k++, nota_.link);
            item->executar();
            if (db_.RegistrosAfetados == 0) throw ErroBanco(0, "Item " + t(Item) + " não encontrado para gravação");
        }
        if (!db_.ConfirmarTransacao()) throw ErroBanco(0, "A transação não pôde ser confirmada");
    } catch (const ErroBanco& e) {
        if (db_.EmTransacao) db_.DesfazerTransacao();
        logar(e, "Fun_Gravar_Alteracoes");
        ui().mensagem("Não foi possível gravar as alterações!", Icone::Erro);
        return false;
    }
    ui().mensagem("Nota atualizada com sucesso!", Icone::Informacao);
    Limpar();
    return true;
}

}  // namespace zelta
