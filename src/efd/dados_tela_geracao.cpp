#include "efd/dados_tela_geracao.h"

#include <cstdlib>
#include <exception>

#include "base/interacao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"

namespace zelta {

namespace {

bool temLinha(const std::string& sql) {
    try {
        auto rs = banco().CONSULTA_Carregar(sql, true);
        return rs && !rs->vazio();
    } catch (const ErroBanco&) {
        return false;
    }
}

bool carregar(Camada_BaseDados& db, const std::string& sql, const std::string& prefixoErro,
              const std::string& legenda, std::vector<ItemCodigoDescricao>& itens) {
    itens.clear();
    try {
        auto rs = db.CONSULTA_Carregar(sql, true);
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            itens.push_back({Trim((*rs)[0].texto()), Trim((*rs)[1].texto())});
        return true;
    } catch (const std::exception& e) {
        const auto* b = dynamic_cast<const ErroBanco*>(&e);
        ui().mensagem(prefixoErro + std::to_string(b ? b->numero : 0) + " e a lista de " + legenda +
                          " não foi carregada completamente.",
                      Icone::Erro);
        return false;
    }
}

}  // namespace

bool ExisteUnidadeParticipante() { return temLinha("SELECT CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = -1"); }

bool ExisteContabilistaCadastrado() { return temLinha("SELECT Codigo FROM Tabela_Sped_Contabilista"); }

bool CarregarListaIndicador(const std::string& tabela, const std::string& campoCodigo,
                            const std::string& campoDescricao, const std::string& legenda,
                            std::vector<ItemCodigoDescricao>& itens) {
    return CarregarListaIndicador(bancoSped(), tabela, campoCodigo, campoDescricao, legenda, itens);
}

bool CarregarListaIndicador(Camada_BaseDados& sped, const std::string& tabela, const std::string& campoCodigo,
                            const std::string& campoDescricao, const std::string& legenda,
                            std::vector<ItemCodigoDescricao>& itens) {
    return carregar(sped, "Select " + campoCodigo + ", " + campoDescricao + " from " + tabela, "Ocorreu o erro",
                    legenda, itens);
}

bool CarregarListaContabilistas(std::vector<ItemCodigoDescricao>& itens) {
    return carregar(banco(), "SELECT Codigo, Nome FROM Tabela_Sped_Contabilista", "Ocorreu o erro ", "Contabilista",
                    itens);
}

int PosicaoDoCodigo(const std::vector<ItemCodigoDescricao>& itens, long codigo) {
    for (size_t i = 0; i < itens.size(); ++i) {
        const std::string& c = itens[i].codigo;
        char* fim = nullptr;
        long n = std::strtol(c.c_str(), &fim, 10);
        if (!c.empty() && fim && *fim == '\0' && n == codigo) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace zelta
