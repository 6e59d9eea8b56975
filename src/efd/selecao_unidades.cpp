/*
 * Keeps the business units read from TABELA_UNIDADE_NEGOCIO as lines of display text plus a ticked
 * flag, and writes the ticks back to the SPED column. pCarregarUN fills linhas_ and clears ok_.
 * TreeView1_NodeCheck changes one tick and works out ok_ again. Botao_Ok_Click writes every line
 * in one transaction, and PodeFechar offers that save while ok_ is set. Matriz and RaizCNPJ read
 * the CNPJ back out of the display text, so every check depends on that text ending in "(CNPJ)".
 */
#include "efd/selecao_unidades.h"

#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
std::string ultimos15(const std::string& texto) { return DireitaUtf8(texto, 15); }
}  // namespace

// Example: for "LOJA (11222333000181)" the last 15 characters are "11222333000181)", and
// characters 9 to 12 of those are "0001", so the line counts as a head office.
bool SelecaoUnidadesNegocio::Matriz(const std::string& texto) { return MeioUtf8(ultimos15(texto), 9, 4) == "0001"; }

// Example: the same text gives "11222333". Two lines belong to the same company only when these
// roots are equal.
std::string SelecaoUnidadesNegocio::RaizCNPJ(const std::string& texto) { return EsquerdaUtf8(ultimos15(texto), 8); }

bool SelecaoUnidadesNegocio::pCarregarUN(Camada_BaseDados& db) {
    // The list is emptied and OK disabled before the query runs, so a failed read leaves no stale
    // lines behind.
    linhas_.clear();
    ok_ = false;
    try {
        // Units without CNPJ first, as the file database sorts nulls, on both engines.
        auto rs = db.CONSULTA_Carregar("SELECT CODIGO, RAZAO_SOCIAL, CNPJ, SPED, DESCRICAO FROM TABELA_UNIDADE_NEGOCIO "
                                       "ORDER BY CASE WHEN CNPJ IS NULL THEN 0 ELSE 1 END, CNPJ, CODIGO",
                                       true);
        // A null result set returns false with the list left empty and nothing logged.
        if (!rs) return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const RowSet& u = *rs;
            LinhaUnidadeNegocio l;
            l.codigo = static_cast<long>(u["CODIGO"].inteiro());
            // DESCRICAO stands in when RAZAO_SOCIAL is null. The CNPJ always goes last, in
            // parentheses, because Matriz and RaizCNPJ read it from the end of the text.
            l.texto = (u["RAZAO_SOCIAL"].nulo() ? u["DESCRICAO"].texto() : u["RAZAO_SOCIAL"].texto()) + " (" +
                      (u["CNPJ"].nulo() ? std::string("SEM CNPJ") : u["CNPJ"].texto()) + ")";
            // A line is ticked only when SPED is exactly -1. Null and any other value leave it
            // unticked.
            l.marcada = !u["SPED"].nulo() && u["SPED"].inteiro() == -1;
            linhas_.push_back(std::move(l));
        }
        return true;
    } catch (const std::exception& e) {
        const auto* b = dynamic_cast<const ErroBanco*>(&e);
        // An exception that is not an ErroBanco is logged with error number 0.
        Sub_MsgErr_GravaLog(b ? b->numero : 0, e.what(), "frm_Selecionar_Unidades_Negocio.pCarregarUN");
        return false;
    }
}

bool SelecaoUnidadesNegocio::algumaMatrizMarcada() const {
    // A head office here is a ticked line whose text passes Matriz.
    for (const auto& l : linhas_)
        if (l.marcada && Matriz(l.texto)) return true;
    return false;
}

void SelecaoUnidadesNegocio::TreeView1_NodeCheck(size_t i, bool marcada) {
    try {
        LinhaUnidadeNegocio& alterada = linhas_.at(i);
        alterada.marcada = marcada;
        // OK is enabled at once. The company check below may disable it again.
        ok_ = true;
        if (!algumaMatrizMarcada()) {
            alterada.marcada = false;
            return;
        }
        // Units of different companies cannot be saved together. Unticking is checked too:
        // taking an unrelated line back must not enable OK over two companies.
        const LinhaUnidadeNegocio* referencia = alterada.marcada ? &alterada : nullptr;
        for (const auto& l : linhas_) {
            if (!l.marcada) continue;
            if (!referencia) referencia = &l;
            else if (RaizCNPJ(l.texto) != RaizCNPJ(referencia->texto)) ok_ = false;
        }
    } catch (const std::exception& e) {
        // An out-of-range index thrown by at() lands here and is only logged.
        Sub_MsgErr_GravaLog(0, e.what(), "frm_Selecionar_Unidades_Negocio.TreeView1_NodeCheck");
    }
}

bool SelecaoUnidadesNegocio::Botao_Ok_Click(Camada_BaseDados& db, const std::function<void()>& aoDesabilitarOk) {
    // This check runs before any transaction, so a refusal writes nothing.
    if (!algumaMatrizMarcada()) {
        ui().mensagem("Uma Matriz deve ser Selecionada!", Icone::Informacao);
        return false;
    }
    bool emTransacao = false;
    try {
        emTransacao = db.IniciarTransacao();
        // Each failure throws an ErroBanco built from the connection's last error, so the catch
        // below can report its number.
        if (!emTransacao) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        auto cmd = db.Preparar("UPDATE TABELA_UNIDADE_NEGOCIO SET SPED = ? WHERE CODIGO = ?", true);
        if (!cmd) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        for (const auto& l : linhas_) {
            // Every line is written, unticked ones as 0, so rows that held -1 before are cleared.
            // The one prepared command is rebound for each row.
            cmd->bind(1, l.marcada ? -1 : 0).bind(2, static_cast<long long>(l.codigo));
            if (!cmd->executar()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        }
        if (!db.ConfirmarTransacao()) throw ErroBanco(db.ErroNumero, db.ErroDescricao);
        // Cleared after the commit so that a later exception does not try to roll back work
        // already committed.
        emTransacao = false;
        ok_ = false;
        // The callback runs before the message box, so the screen greys OK out while the message
        // is showing.
        if (aoDesabilitarOk) aoDesabilitarOk();
        ui().mensagem("Alterações efetuadas com sucesso!", Icone::Informacao);
        return true;
    } catch (const std::exception& e) {
        // Rolls back only a transaction that was started and not yet committed.
        if (emTransacao) db.DesfazerTransacao();
        const auto* b = dynamic_cast<const ErroBanco*>(&e);
        const std::string texto = "Ocorreu um erro " + std::to_string(b ? b->numero : 0) + " - " + e.what() +
                                  " na gravação das permissões e a operação não será concluida!";
        ui().mensagem(texto, Icone::Erro);
        sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":frm_Selecionar_Unidades_Negocio.Botao_Ok_Click)");
        return false;
    }
}

bool SelecaoUnidadesNegocio::PodeFechar(Camada_BaseDados& db) {
    // With OK disabled, nothing has changed since the load or the last save, so closing needs no
    // question.
    if (!ok_) return true;
    // The question is about units; Yes saves and then lets the screen (or the program) close
    // as asked, unless the save failed.
    if (ui().pergunta("As Unidades de Negócio escolhidas foram alteradas. Deseja gravá-las?", Botoes::SimNao,
                      Resposta::Sim) == Resposta::Sim)
        return Botao_Ok_Click(db);
    // A No answer closes without saving.
    return true;
}

}  // namespace zelta
