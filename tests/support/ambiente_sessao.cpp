#include "support/ambiente_sessao.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/inicializacao.h"
#include "config/config_base.h"
#include "config/config_ini.h"
#include "config/config_ini_sped.h"
#include "db/bases_referencia.h"
#include "db/esquema.h"
#include "db/permissoes.h"
#include "errors/tratamento_erro.h"

namespace zelta::teste {

namespace fs = std::filesystem;

namespace {
void lancarFim(int codigo) { throw FimDoPrograma{codigo}; }
}

AmbienteSessao::AmbienteSessao(Motor motor) : base_(std::make_unique<BaseVazia>(motor)) {
    dir = base_->pasta();
    ini = (dir / "zelta.ini").string();
    setenv("ZELTA_INI", ini.c_str(), 1);
    definirDiretorioBase(dir.string());
    programa.sessao.definirInteracao(&ui);
    definirTratadorFim(lancarFim);
    db.EsperaOcupadoMs = 200;
}

AmbienteSessao::~AmbienteSessao() {
    // The program's session closes its databases and drops its configuration as it ends.
    definirTratadorFim(nullptr);
    limparSegredos();
    unsetenv("ZELTA_INI");
}

Camada_BaseDados& AmbienteSessao::criarBanco(const std::vector<std::string>& tabelas) {
    db.Fechar();
    EXPECT_TRUE(db.BASE_Definir(local(), {}, true, true));
    if (tabelas.empty()) {
        EXPECT_TRUE(esquema::CriarEsquemaNegocio(db));
    } else {
        std::vector<esquema::Tabela> lista;
        for (const std::string& t : tabelas) {
            const esquema::Tabela* def = esquema::tabela(t);
            EXPECT_NE(def, nullptr) << t;
            if (def) lista.push_back(*def);
        }
        EXPECT_TRUE(esquema::CriarTabelas(db, lista));
    }
    return db;
}

void AmbienteSessao::criarSped(const std::string& versao, const std::string& nome) {
    const std::string arquivo = (dir / nome).string();
    EXPECT_TRUE(CriarBaseSped(arquivo));
    Camada_BaseDados s;
    EXPECT_TRUE(s.BASE_Definir(arquivo, {}, true));
    EXPECT_TRUE(s.COMANDO_Executar("UPDATE Tabela_Config SET Versao = " + s.Con_Texto(versao), true));
    s.Fechar();
}

std::string AmbienteSessao::versaoSped(const std::string& nome) {
    Camada_BaseDados s;
    if (!s.BASE_Definir((dir / nome).string(), {}, true)) return {};
    auto rs = s.CONSULTA_Carregar("SELECT Versao FROM Tabela_Config", true);
    return rs && !rs->vazio() ? rs->linha(0)[0].texto() : std::string();
}

void AmbienteSessao::sql(const std::string& comando) {
    EXPECT_TRUE(db.COMANDO_Executar(comando, true)) << comando;
}

std::string AmbienteSessao::valor(const std::string& consulta) {
    auto rs = db.CONSULTA_Carregar(consulta, true);
    return rs && !rs->vazio() ? rs->linha(0)[0].texto() : std::string();
}

double AmbienteSessao::numero(const std::string& consulta) {
    auto rs = db.CONSULTA_Carregar(consulta, true);
    return rs && !rs->vazio() ? rs->linha(0)[0].real() : 0.0;
}

}  // namespace zelta::teste
