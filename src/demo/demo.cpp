#include "demo/demo.h"

#include <filesystem>
#include <system_error>
#include "base/interacao.h"
#include "db/bases_referencia.h"
#include "db/esquema.h"
#include "db/manutencao_esquema.h"
#include "demo/gerador_demo.h"
#include "errors/tratamento_erro.h"
#include "registers/preenche_ecf.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

const char* const ROTINA = "Demo.CriarDemo";

// Items of the small base month; --itens asks for copies of its repeating shapes.
constexpr long long ITENS_BASE = 558;

// On a server the program's tables are dropped so the demo starts from an empty schema.
bool apagarTabelas(Camada_BaseDados& db) {
    for (const auto& t : esquema::tabelasNegocio())
        if (db.Existe_Tabela(t.nome) && !db.COMANDO_Executar("DROP TABLE " + t.nome, true)) return false;
    return true;
}

}  // namespace

bool GerarDadosDemo(Camada_BaseDados& db, Camada_BaseDados& sped, const OpcoesDemo& opcoes, ResumoDemo* resumo) {
    try {
        if (!esquema::CriarEsquemaNegocio(db, {.comTabelasSped = false, .comIndices = false})) return false;
        // the registers come the way the program makes them at start-up
        if (!ManutencaoEsquema(db, sped, PreencherTabelaECF).ok) return false;

        demo::Gerador g(db, opcoes);
        if (opcoes.itens > ITENS_BASE) g.fator = static_cast<int>((opcoes.itens + ITENS_BASE / 2) / ITENS_BASE);
        db.IniciarTransacao();
        g.cadastros();
        g.documentos();
        g.cadastrosInativos();
        g.descarregar();
        if (opcoes.sujo) g.sujeira();
        db.ConfirmarTransacao();

        if (!esquema::CriarIndicesNegocio(db)) return false;
        // Only the demo's own tables: a bare ANALYZE on a server walks every schema of the
        // database and waits on the locks of other companies' work.
        for (const auto& t : esquema::tabelasNegocio())
            if (db.Existe_Tabela(t.nome)) db.COMANDO_Executar("ANALYZE " + t.nome, true);
        if (resumo) *resumo = g.resumo;
        return true;
    } catch (const ErroBanco& e) {
        if (db.EmTransacao) db.DesfazerTransacao();
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
    } catch (const std::exception& e) {
        if (db.EmTransacao) db.DesfazerTransacao();
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA);
    }
    return false;
}

bool CriarDemo(const OpcoesDemo& opcoes, ResumoDemo* resumo) {
    std::string base = opcoes.diretorioBase.empty() ? "." : opcoes.diretorioBase;
    if (base.back() != '/') base += '/';
    std::error_code ec;
    fs::create_directories(base, ec);
    if (!CriarBaseSped(base + "Sped.db") || !CriarBaseCeps(base + "Ceps.db")) return false;

    Camada_BaseDados db, sped;
    try {
        if (opcoes.banco.empty()) {
            fs::remove(base + "Zelta.db", ec);
            db.BASE_Definir(base + "Zelta.db", {}, true, true);
        } else {
            db.BASE_Definir(opcoes.banco, opcoes.senhaBanco, true);
            if (!apagarTabelas(db)) return false;
        }
        sped.BASE_Definir(base + "Sped.db", {}, true);
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
        return false;
    }
    return GerarDadosDemo(db, sped, opcoes, resumo);
}

}  // namespace zelta
