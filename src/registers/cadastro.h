#pragma once
// The register-screen pattern without its widgets: one table browsed row by row in a fixed
// order, the row being typed or edited held as texts by column, a changed mark, and the
// commands New, Cancel, Save, Delete. A register is this class plus its columns and its
// validation; the screen binds its inputs to the columns and shows what this answers.
// Every value reaches the database through bound parameters.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/interacao.h"
#include "db/camada_basedados.h"

namespace zelta {

enum class TipoColuna { Texto, Numero, Data, Booleano };

struct ColunaCadastro {
    std::string nome;
    TipoColuna tipo = TipoColuna::Texto;
};

class Cadastro {
public:
    // chave: the counter column that identifies a row; ordem: the browse order.
    Cadastro(Camada_BaseDados& db, std::string tabela, std::string chave, std::string ordem,
             std::vector<ColunaCadastro> colunas, std::string nomeTela);
    virtual ~Cadastro() = default;
    Cadastro(const Cadastro&) = delete;
    Cadastro& operator=(const Cadastro&) = delete;

    // ---- opening: reads the rows; with none the register starts a new row.
    bool Abrir();

    // ---- state
    long quantidade() const { return static_cast<long>(chaves_.size()); }
    long posicao() const { return posicao_; }          // 0-based; -1 while a new row is typed
    bool emInclusao() const { return inclusao_; }
    bool alterado() const { return alterado_; }
    long long chaveAtual() const;                      // 0 while a new row is typed
    // "  Registro 3/10", or " Inclusão".
    virtual std::string Mostrador() const;
    // The field the last failed validation points at (a column name or a screen field).
    const std::string& campoFoco() const { return campoFoco_; }

    // ---- values of the row on screen (texts; null reads as "")
    const std::vector<ColunaCadastro>& colunas() const { return colunas_; }
    bool temColuna(const std::string& coluna) const;
    std::string valor(const std::string& coluna) const;
    // The value as the row was read (what a browse-mode save compares with); "" while a new
    // row is typed.
    std::string valorOriginal(const std::string& coluna) const;
    // A change by the person: marks the row as changed when the text differs.
    void definir(const std::string& coluna, const std::string& texto);
    // Loading without marking (the screen filling itself from the row).
    void definirSemMarcar(const std::string& coluna, const std::string& texto);
    void marcarAlterado() { alterado_ = true; }

    // ---- commands. Each answers whether it was carried out.
    // Leaving the row (navigation, New, closing): a changed row asks whether to save it;
    // false when the save was asked for and failed (the row stays).
    bool SairDoRegistro();
    bool IrPara(long pos);
    bool Novo();
    bool Gravar();
    void Cancelar();
    // Asks first; a row other data refers to stays, with the message.
    bool Deletar();
    // Position of the row with this key (-1 when absent).
    long posicaoDaChave(long long chave) const;
    // One text per row in browse order (the columns joined by " - "), for the record list.
    std::vector<std::string> textosListagem(const std::vector<std::string>& colunas);

    // Validation of the row on screen: shows its message and sets campoFoco on failure.
    virtual bool Critica_esta_OK() = 0;

protected:
    // Hooks for a register's own conversions.
    virtual void aoCarregar() {}                         // after a row was read into the values
    virtual void aoLimpar() {}                           // after the values were emptied
    virtual std::string paraGravar(const std::string& /*coluna*/, const std::string& texto) const { return texto; }
    virtual bool podeDeletar() { return true; }
    // Which columns a save writes (default: all of them). A register that writes only what
    // changed in browse mode compares valor() with valorOriginal() here.
    virtual bool gravarColuna(const ColunaCadastro& /*coluna*/, bool /*inclusao*/) const { return true; }
    // Runs in the same transaction as the row's INSERT/UPDATE, after it (chave: the row's key);
    // throwing ErroBanco or answering false undoes both.
    virtual bool gravarJunto(long long /*chave*/) { return true; }
    virtual std::string mensagemDuplicado() const = 0;
    // A failure of validation: the message with the error icon, focus on the field.
    bool falhar(const std::string& mensagem, const std::string& campo, Icone icone = Icone::Erro);
    // Writes the row on screen (INSERT while including, else UPDATE of every column) and
    // answers its key; a register with its own way of writing replaces it. Throws ErroBanco.
    // The default writes the chosen columns and gravarJunto in one transaction.
    virtual bool gravarLinha(long long& chaveGravada);
    // The field to focus when the validation has shown its message itself.
    void definirFoco(const std::string& campo) { campoFoco_ = campo; }

    Camada_BaseDados& db_;
    std::string tabela_, chave_, ordem_, nomeTela_;

private:
    bool lerChaves();
    bool carregarLinha(long pos);
    void limpar();
    bool gravarLinhaNaTransacao(long long& chaveGravada);
    Valor paraParametro(const ColunaCadastro& c, const std::string& texto) const;

    std::vector<ColunaCadastro> colunas_;
    std::vector<long long> chaves_;
    std::map<std::string, std::string> valores_;        // upper-cased column -> text
    std::map<std::string, std::string> originais_;      // as read
    long posicao_ = -1;
    long posicaoAntesInclusao_ = -1;
    bool inclusao_ = false;
    bool alterado_ = false;
    std::string campoFoco_;
};

}  // namespace zelta
