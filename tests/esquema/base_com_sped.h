#pragma once
// A fresh business database on each engine with a Sped.db built beside it.
#include "db/bases_referencia.h"
#include "support/banco_teste.h"

namespace zelta::teste {

inline long contar(Camada_BaseDados& db, const std::string& sql) {
    auto rs = db.CONSULTA_Carregar(sql, true);
    return rs && !rs->vazio() ? static_cast<long>((*rs)[0].inteiro()) : -1;
}

class BaseComSped : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(CriarBaseSped(base->pasta() + "/Sped.db"));
        ASSERT_TRUE(sped.BASE_Definir(base->pasta() + "/Sped.db", {}, true));
    }
    void TearDown() override {
        sped.Fechar();
        BancoTeste::TearDown();
    }
    long n(const std::string& sql) { return contar(db, sql); }
    // What the layer and the routines showed, for failure messages.
    std::string mensagens() const {
        std::string r;
        for (const auto& m : ui.registros) r += m.texto + "\n";
        return r;
    }
    Camada_BaseDados sped;
};

}  // namespace zelta::teste
