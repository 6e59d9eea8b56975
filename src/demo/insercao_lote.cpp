#include "demo/insercao_lote.h"

#include <stdexcept>
#include "base/texto.h"

namespace zelta {

void Celula::ligar(Comando& cmd, int posicao) const {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) cmd.bindNulo(posicao);
            else cmd.bind(posicao, x);
        },
        v_);
}

InsercaoLote::InsercaoLote(Camada_BaseDados& db, std::string tabela, std::vector<std::string> colunas,
                           int linhasPorComando)
    : db_(db), tabela_(std::move(tabela)), colunas_(std::move(colunas)), porComando_(linhasPorComando) {
    // Both engines take many thousand parameters per statement; keep well below.
    const int maxLinhas = static_cast<int>(30000 / std::max<size_t>(1, colunas_.size()));
    if (porComando_ > maxLinhas) porComando_ = maxLinhas;
    if (porComando_ < 1) porComando_ = 1;
    pendentes_.reserve(porComando_);
}

int InsercaoLote::indice(const std::string& coluna) const {
    for (size_t i = 0; i < colunas_.size(); ++i)
        if (IguaisSemCaixa(colunas_[i], coluna)) return static_cast<int>(i);
    throw std::out_of_range("coluna " + coluna + " fora da inserção em " + tabela_);
}

std::string InsercaoLote::sqlInsert(int linhas) const {
    std::string valores = "(" + std::string(colunas_.size() * 2 - 1, ',') + ")";
    for (size_t i = 0; i < colunas_.size(); ++i) valores[1 + 2 * i] = '?';
    std::string sql = "INSERT INTO " + tabela_ + " (" + Juntar(colunas_, ", ") + ") VALUES ";
    for (int i = 0; i < linhas; ++i) {
        if (i) sql += ", ";
        sql += valores;
    }
    return sql;
}

void InsercaoLote::adicionar(std::vector<Celula> linha) {
    if (linha.size() != colunas_.size())
        throw std::out_of_range("linha com " + std::to_string(linha.size()) + " valores para " +
                                std::to_string(colunas_.size()) + " colunas de " + tabela_);
    pendentes_.push_back(std::move(linha));
    if (static_cast<int>(pendentes_.size()) == porComando_) descarregar();
}

void InsercaoLote::descarregar() {
    if (pendentes_.empty()) return;
    const bool cheio = static_cast<int>(pendentes_.size()) == porComando_ && porComando_ > 1;
    if (cheio) {
        if (!lote_) lote_ = db_.Preparar(sqlInsert(porComando_), true);
        int p = 1;
        for (const auto& l : pendentes_)
            for (const auto& c : l) c.ligar(*lote_, p++);
        lote_->executar();
    } else {
        if (!unico_) unico_ = db_.Preparar(sqlInsert(1), true);
        for (const auto& l : pendentes_) {
            int p = 1;
            for (const auto& c : l) c.ligar(*unico_, p++);
            unico_->executar();
        }
    }
    total_ += static_cast<long long>(pendentes_.size());
    pendentes_.clear();
}

}  // namespace zelta
