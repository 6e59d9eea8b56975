#include "registers/cadastro.h"

#include <algorithm>

#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
std::string chaveColuna(const std::string& c) { return Maiusculas(c); }
}  // namespace

Cadastro::Cadastro(Camada_BaseDados& db, std::string tabela, std::string chave, std::string ordem,
                   std::vector<ColunaCadastro> colunas, std::string nomeTela)
    : db_(db), tabela_(std::move(tabela)), chave_(std::move(chave)), ordem_(std::move(ordem)),
      nomeTela_(std::move(nomeTela)), colunas_(std::move(colunas)) {}

bool Cadastro::lerChaves() {
    chaves_.clear();
    try {
        auto rs = db_.CONSULTA_Carregar("SELECT " + chave_ + " FROM " + tabela_ + " ORDER BY " + ordem_ + ", " + chave_,
                                        true);
        for (long i = 0; i < rs->RecordCount(); ++i) chaves_.push_back(rs->linha(i)[0].inteiro());
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), nomeTela_ + ".CARREGA_Dados");
        return false;
    }
}

bool Cadastro::Abrir() {
    if (!lerChaves()) return false;
    if (chaves_.empty()) {
        posicaoAntesInclusao_ = -1;
        limpar();
        inclusao_ = true;
        posicao_ = -1;
        return true;
    }
    return carregarLinha(0);
}

long long Cadastro::chaveAtual() const {
    if (inclusao_ || posicao_ < 0 || posicao_ >= quantidade()) return 0;
    return chaves_[posicao_];
}

long Cadastro::posicaoDaChave(long long chave) const {
    auto it = std::find(chaves_.begin(), chaves_.end(), chave);
    return it == chaves_.end() ? -1 : static_cast<long>(it - chaves_.begin());
}

std::string Cadastro::Mostrador() const {
    if (inclusao_) return " Inclusão";
    return "  Registro " + std::to_string(posicao_ + 1) + "/" + std::to_string(quantidade());
}

bool Cadastro::temColuna(const std::string& coluna) const {
    std::string k = chaveColuna(coluna);
    return std::any_of(colunas_.begin(), colunas_.end(), [&](const ColunaCadastro& c) { return chaveColuna(c.nome) == k; });
}

std::string Cadastro::valor(const std::string& coluna) const {
    auto it = valores_.find(chaveColuna(coluna));
    return it == valores_.end() ? std::string() : it->second;
}

std::string Cadastro::valorOriginal(const std::string& coluna) const {
    auto it = originais_.find(chaveColuna(coluna));
    return it == originais_.end() ? std::string() : it->second;
}

void Cadastro::definir(const std::string& coluna, const std::string& texto) {
    std::string& v = valores_[chaveColuna(coluna)];
    if (v == texto) return;
    v = texto;
    alterado_ = true;
}

void Cadastro::definirSemMarcar(const std::string& coluna, const std::string& texto) {
    valores_[chaveColuna(coluna)] = texto;
}

void Cadastro::limpar() {
    valores_.clear();
    originais_.clear();
    for (const auto& c : colunas_) valores_[chaveColuna(c.nome)] = {};
    alterado_ = false;
    aoLimpar();
}

bool Cadastro::carregarLinha(long pos) {
    if (pos < 0 || pos >= quantidade()) return false;
    try {
        auto cmd = db_.Preparar("SELECT * FROM " + tabela_ + " WHERE " + chave_ + " = ?", true);
        cmd->bind(1, chaves_[pos]);
        auto rs = cmd->consultar();
        limpar();
        if (rs && !rs->vazio()) {
            for (const auto& c : colunas_) {
                if (!rs->existeColuna(c.nome)) continue;
                const Valor& v = (*rs)[c.nome];
                std::string t;
                if (!v.nulo()) {
                    switch (c.tipo) {
                        case TipoColuna::Data: {
                            Data d = v.data();
                            t = d.vazia() ? v.texto() : d.ddmmyyyy_barras();
                            break;
                        }
                        case TipoColuna::Booleano: t = v.booleano() ? "-1" : "0"; break;
                        default: t = v.texto(); break;
                    }
                }
                valores_[chaveColuna(c.nome)] = t;
            }
        }
        originais_ = valores_;
        posicao_ = pos;
        inclusao_ = false;
        aoCarregar();
        alterado_ = false;
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), nomeTela_ + ".CARREGA_Dados");
        return false;
    }
}

bool Cadastro::SairDoRegistro() {
    if (!alterado_) return true;
    Resposta r = ui().pergunta("O registro atual foi alterado. Deseja gravá-lo?", Botoes::SimNao, Resposta::Sim);
    if (r == Resposta::Sim) return Gravar();
    alterado_ = false;
    return true;
}

bool Cadastro::IrPara(long pos) {
    if (pos < 0 || pos >= quantidade()) return false;
    if (!inclusao_ && pos == posicao_ && !alterado_) return true;
    if (!SairDoRegistro()) return false;
    return carregarLinha(pos);
}

bool Cadastro::Novo() {
    if (inclusao_) return true;
    if (!SairDoRegistro()) return false;
    posicaoAntesInclusao_ = posicao_;
    limpar();
    inclusao_ = true;
    posicao_ = -1;
    return true;
}

void Cadastro::Cancelar() {
    if (inclusao_) {
        long volta = posicaoAntesInclusao_ >= 0 && posicaoAntesInclusao_ < quantidade() ? posicaoAntesInclusao_ : 0;
        if (quantidade() > 0) {
            carregarLinha(volta);
        } else {
            limpar();
        }
        return;
    }
    carregarLinha(posicao_);
}

Valor Cadastro::paraParametro(const ColunaCadastro& c, const std::string& bruto) const {
    std::string texto = paraGravar(c.nome, bruto);
    // An empty input is stored as null, whatever the column's kind.
    if (Trim(texto).empty()) {
        if (c.tipo == TipoColuna::Booleano) return Valor(0LL);
        return Valor();
    }
    switch (c.tipo) {
        case TipoColuna::Numero: {
            std::string n = Trim(texto);
            try {
                size_t usados = 0;
                long long i = std::stoll(n, &usados);
                if (usados == n.size()) return Valor(i);
            } catch (...) {
            }
            return Valor(n);   // the database refuses it as it would any bad number
        }
        case TipoColuna::Data: {
            auto d = Data::analisar(Trim(texto));
            return d ? Valor(d->iso()) : Valor(texto);
        }
        case TipoColuna::Booleano: return Valor(Valor(texto).booleano() ? -1LL : 0LL);
        default: return Valor(texto);
    }
}

bool Cadastro::gravarLinhaNaTransacao(long long& chaveGravada) {
    std::vector<const ColunaCadastro*> gravadas;
    for (const auto& c : colunas_)
        if (gravarColuna(c, inclusao_)) gravadas.push_back(&c);
    if (!inclusao_) chaveGravada = chaves_[posicao_];
    if (!inclusao_ && gravadas.empty()) return gravarJunto(chaveGravada);
    std::string sql;
    if (inclusao_) {
        std::vector<std::string> nomes, marcas;
        for (const auto* c : gravadas) {
            nomes.push_back(c->nome);
            marcas.push_back("?");
        }
        sql = "INSERT INTO " + tabela_ + " (" + Juntar(nomes, ", ") + ") VALUES (" + Juntar(marcas, ", ") + ")";
    } else {
        std::vector<std::string> pares;
        for (const auto* c : gravadas) pares.push_back(c->nome + " = ?");
        sql = "UPDATE " + tabela_ + " SET " + Juntar(pares, ", ") + " WHERE " + chave_ + " = ?";
    }
    auto cmd = db_.Preparar(sql, true);
    int i = 1;
    for (const auto* c : gravadas) cmd->bind(i++, paraParametro(*c, valor(c->nome)));
    if (!inclusao_) cmd->bind(i, chaves_[posicao_]);
    cmd->executar();
    if (inclusao_) {
        // The new row is the one with the greatest key (counters only grow; the transaction
        // keeps another user's row out of sight until it ends).
        auto rs = db_.CONSULTA_Carregar("SELECT MAX(" + chave_ + ") FROM " + tabela_, true);
        chaveGravada = rs->vazio() ? 0 : rs->linha(0)[0].inteiro();
    }
    return gravarJunto(chaveGravada);
}

bool Cadastro::gravarLinha(long long& chaveGravada) {
    // The row and the register's own write go together or not at all.
    const bool propria = !db_.EmTransacao;
    if (propria && !db_.IniciarTransacao())
        throw ErroBanco(db_.ErroNumero ? db_.ErroNumero : erro::GENERICO, db_.ErroDescricao);
    try {
        if (!gravarLinhaNaTransacao(chaveGravada)) {
            if (propria) db_.DesfazerTransacao();
            return false;
        }
    } catch (...) {
        if (propria && db_.EmTransacao) db_.DesfazerTransacao();
        throw;
    }
    if (propria && !db_.ConfirmarTransacao())
        throw ErroBanco(db_.ErroNumero ? db_.ErroNumero : erro::GENERICO, db_.ErroDescricao);
    return true;
}

bool Cadastro::Gravar() {
    if (!alterado_ && !inclusao_) return true;
    campoFoco_.clear();
    if (!Critica_esta_OK()) return false;
    long long chave = 0;
    try {
        if (!gravarLinha(chave)) return false;
    } catch (const ErroBanco& e) {
        if (e.numero == erro::CHAVE_DUPLICADA) {
            ui().mensagem(mensagemDuplicado(), Icone::Erro);
        } else {
            ui().mensagem("Ocorreu o erro " + std::to_string(e.numero) + " e a operação será cancelada!", Icone::Erro);
            sub_Grava_Log("Err", nomeTela_ + ".Gravar: " + std::to_string(e.numero) + " - " + e.what());
        }
        return false;   // still in edit mode, nothing changed
    }
    if (!lerChaves()) return false;
    long pos = posicaoDaChave(chave);
    if (pos < 0) pos = 0;
    inclusao_ = false;
    alterado_ = false;
    return carregarLinha(pos);
}

bool Cadastro::Deletar() {
    if (inclusao_ || posicao_ < 0) return false;
    if (ui().pergunta("Deseja deletar o registro selecionado?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    if (!podeDeletar()) {
        ui().mensagem("Este registro não pode ser apagado pois existem vinculações a ele.", Icone::Informacao);
        return false;
    }
    try {
        auto cmd = db_.Preparar("DELETE FROM " + tabela_ + " WHERE " + chave_ + " = ?", true);
        cmd->bind(1, chaves_[posicao_]);
        cmd->executar();
    } catch (const ErroBanco&) {
        ui().mensagem("Este registro não pode ser apagado pois existem vinculações a ele.", Icone::Informacao);
        return false;
    }
    long antes = posicao_;
    if (!lerChaves()) return false;
    if (chaves_.empty()) {
        posicaoAntesInclusao_ = -1;
        limpar();
        inclusao_ = true;
        posicao_ = -1;
        return true;
    }
    return carregarLinha(std::min(antes, quantidade() - 1));
}

std::vector<std::string> Cadastro::textosListagem(const std::vector<std::string>& colunas) {
    std::vector<std::string> r;
    try {
        auto rs = db_.CONSULTA_Carregar("SELECT " + Juntar(colunas, ", ") + " FROM " + tabela_ + " ORDER BY " + ordem_ +
                                            ", " + chave_,
                                        true);
        for (long i = 0; i < rs->RecordCount(); ++i) {
            std::vector<std::string> partes;
            for (const auto& v : rs->linha(i)) partes.push_back(Trim(v.texto()));
            r.push_back(Juntar(partes, " - "));
        }
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), nomeTela_ + ".FUNCAO_LISTAR");
    }
    return r;
}

bool Cadastro::falhar(const std::string& mensagem, const std::string& campo, Icone icone) {
    ui().mensagem(mensagem, icone);
    campoFoco_ = campo;
    return false;
}

}  // namespace zelta
