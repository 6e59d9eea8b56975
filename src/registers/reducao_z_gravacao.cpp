// The writing of the Redução Z register: a closing saved together with the tying of its day's
// coupons, in one transaction, and the deletion.
#include "registers/reducao_z.h"

#include "base/interacao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"
#include "registers/reducao_z_interno.h"

namespace zelta {

namespace reducao_z_interno {

void amarrarCupons(Camada_BaseDados& db, const ReducaoZ& r, const AmarracaoCupons& a) {
    if (!a.todos && !a.semSerie) return;
    std::string sql = std::string("UPDATE TABELA_NOTA1 SET NUMERO_ECF = ? WHERE NUM_MAQUINA = ? AND UNIDADE_NEGOCIO = ? "
                                  "AND TIPO_IMPRESSAO = 2 AND TIPO IN (1,2) AND DIA BETWEEN ? AND ? ");
    if (!a.todos) sql += "AND (NUMERO_ECF IS NULL OR NUMERO_ECF = '')";
    auto cmd = db.Preparar(sql, true);
    cmd->bind(1, Trim(r.numSerie));
    bindDia(*cmd, 2, r);
    cmd->executar();
}

// Writes the closing (and, for a new one, ties its coupons first) in one transaction and
// answers its key. Throws ValorInvalido before any write when an amount is no amount, and
// ErroBanco when the database refuses; nothing stays half-written.
long long escrever(Camada_BaseDados& db, const ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                   const AmarracaoCupons& amarracao) {
    std::vector<std::string> nomes;
    std::vector<Valor> valores;
    const bool tudo = nova || suporte;
    for (const Coluna& c : COLUNAS) {
        if (!tudo) {
            if (!c.restrita) {
                // The till and the unit may be filled in while they are still empty.
                const bool vaziaAntes =
                    armazenada && ((c.campo == &ReducaoZ::numMaquina && Trim(armazenada->numMaquina).empty()) ||
                                   (c.campo == &ReducaoZ::unidadeNegocio && Trim(armazenada->unidadeNegocio).empty()));
                if (!vaziaAntes) continue;
            }
            if (armazenada && !mudou(c, r, *armazenada)) continue;
        } else if (!nova && c.campo == &ReducaoZ::dataInclusao && Trim(r.dataInclusao).empty()) {
            continue;
        }
        nomes.push_back(c.nome);
        valores.push_back(valorColuna(c, r));
    }
    if (tudo) {
        auto dh = Data::analisar(Trim(r.dataReducao) + " " + Trim(r.horaReducao));
        nomes.push_back("DATAHORAREDUCAO");
        valores.emplace_back();
        if (dh) valores.back() = Valor(dh->iso());
        std::vector<Aliquota> caixas;
        if (contador(r.numAliquotas) > 0) caixas = r.aliquotas;
        for (const Aliquota& a : caixas) dinheiro(a.valor);
        const auto textos = TextosAliquotas(caixas);
        nomes.push_back("ALIQUOTAS");
        valores.push_back(textoOuNulo(textos.first));
        // Never null, for the same reason as the amounts.
        nomes.push_back("TOTALIZADORESTRIBUTADOS");
        valores.emplace_back(textos.second);
    }

    if (!db.IniciarTransacao()) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
    try {
        long long chave = r.idReducao;
        if (nova) {
            amarrarCupons(db, r, amarracao);
            std::string sql = "INSERT INTO TABELA_REDUCAOZ (" + Juntar(nomes, ", ") + ") VALUES (";
            for (size_t i = 0; i < nomes.size(); ++i) sql += i ? ", ?" : "?";
            sql += ")";
            auto cmd = db.Preparar(sql, true);
            for (size_t i = 0; i < valores.size(); ++i) cmd->bind(static_cast<int>(i + 1), valores[i]);
            cmd->executar();
            auto rs = db.CONSULTA_Carregar("SELECT MAX(IDREDUCAO) FROM TABELA_REDUCAOZ", true);
            chave = rs && !rs->vazio() ? (*rs)[0].inteiro() : 0;
        } else if (!nomes.empty()) {
            std::string sql = "UPDATE TABELA_REDUCAOZ SET ";
            for (size_t i = 0; i < nomes.size(); ++i) sql += (i ? ", " : "") + nomes[i] + " = ?";
            sql += " WHERE IDREDUCAO = ?";
            auto cmd = db.Preparar(sql, true);
            for (size_t i = 0; i < valores.size(); ++i) cmd->bind(static_cast<int>(i + 1), valores[i]);
            cmd->bind(static_cast<int>(valores.size() + 1), static_cast<long long>(r.idReducao));
            cmd->executar();
        }
        if (!db.ConfirmarTransacao())
            throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
        return chave;
    } catch (...) {
        db.DesfazerTransacao();
        throw;
    }
}

}  // namespace reducao_z_interno

using namespace reducao_z_interno;

bool GravarReducaoZ(Camada_BaseDados& db, ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                    CampoReducao* campo) {
    if (campo) *campo = CampoReducao::Nenhum;
    if (nova && Trim(r.dataInclusao).empty()) r.dataInclusao = Data::hoje().ddmmyyyy_barras();
    ResultadoReducao res = ValidarReducaoZ(db, r, nova);
    if (!res.ok) {
        if (campo) *campo = res.campo;
        return false;
    }
    try {
        r.idReducao = static_cast<long>(escrever(db, r, nova, armazenada, suporte, res.amarracao));
        return true;
    } catch (const ValorInvalido&) {
        ui().mensagem("Os campos devem ser preenchidos corretamente.", Icone::Informacao);
        if (campo) *campo = CampoReducao::NumSerie;
    } catch (const std::exception& e) {
        sub_Grava_Log("Err", std::string("Ocorreu o erro ") + e.what() + " (" + MODULO + "Atualiza_ReducaoZ)");
        ui().mensagem(std::string("Ocorreu o erro ") + e.what() + " e a operação será cancelada!", Icone::Erro);
    }
    return false;
}

bool DeletarReducaoZ(Camada_BaseDados& db, const ReducaoZ& r) {
    if (ui().pergunta("Deseja deletar o registro selecionado?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    try {
        auto cmd = db.Preparar("DELETE FROM TABELA_REDUCAOZ WHERE IDREDUCAO = ?", true);
        cmd->bind(1, static_cast<long long>(r.idReducao)).executar();
        return true;
    } catch (const std::exception& e) {
        sub_Grava_Log("Err", std::string(e.what()) + " (" + MODULO + "Deleta_Registro)");
        ui().mensagem("Este registro não pode ser apagado pois existem vinculações a ele.", Icone::Informacao);
        return false;
    }
}

}  // namespace zelta
