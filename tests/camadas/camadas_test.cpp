// The source tree keeps its layers: Qt only under src/gui, and no engine file including a
// folder of a higher layer. Read from the #include lines of the tree itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "caminhos_teste.h"

namespace fs = std::filesystem;

namespace {

// The layer of each folder of src/, lowest first. sessao (the session object over the
// databases and the configuration) sits under every entry point that receives it; efd (the
// run, its parameters and the record writers) under the other subsystems, which build on it;
// cli and gui are the two fronts.
// Folders of one layer may include each other one way only: two that include each other,
// directly or through others of their layer, are one module in two places.
const std::map<std::string, int>& niveis() {
    static const std::map<std::string, int> n = {
        {"base", 0},
        {"errors", 1},
        {"db", 2},
        {"config", 3},
        {"sessao", 4},
        {"efd", 5},
        {"checks", 6}, {"registers", 6}, {"corrections", 6}, {"reports", 6}, {"controls", 6},
        {"app", 7}, {"demo", 7},
        {"cli", 8}, {"gui", 8},
    };
    return n;
}
constexpr int NIVEL_FRENTES = 8;

struct Violacao {
    std::string arquivo;   // relative to src/
    int linha = 0;
    std::string motivo;
};

std::string pastaDe(const std::string& relativo) { return relativo.substr(0, relativo.find('/')); }

bool ehFonte(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".h" || e == ".hpp" || e == ".cpp";
}

std::vector<Violacao> verificarArvore(const fs::path& src) {
    static const std::regex incluiQt(R"(^\s*#\s*include\s*<(Q[A-Za-z]|q[a-z0-9_]*\.h>))");
    static const std::regex incluiLocal(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Violacao> v;

    for (const auto& d : fs::directory_iterator(src))
        if (d.is_directory() && !niveis().count(d.path().filename().string()))
            v.push_back({d.path().filename().string(), 0, "folder without a layer"});

    // Includes between two folders of one layer, the first file that makes each.
    std::map<std::pair<std::string, std::string>, Violacao> mesmaCamada;

    std::vector<fs::path> arquivos;
    for (const auto& e : fs::recursive_directory_iterator(src))
        if (e.is_regular_file() && ehFonte(e.path())) arquivos.push_back(e.path());
    std::sort(arquivos.begin(), arquivos.end());

    for (const fs::path& caminho : arquivos) {
        const std::string rel = fs::relative(caminho, src).generic_string();
        const std::string pasta = pastaDe(rel);
        const auto origem = niveis().find(pasta);
        if (rel.find('/') == std::string::npos || origem == niveis().end()) continue;

        std::ifstream in(caminho);
        std::string texto;
        int n = 0;
        while (std::getline(in, texto)) {
            ++n;
            if (pasta != "gui" && std::regex_search(texto, incluiQt)) {
                v.push_back({rel, n, "Qt outside src/gui: " + texto});
                continue;
            }
            std::smatch m;
            if (!std::regex_search(texto, m, incluiLocal)) continue;
            const std::string alvo = m[1].str();
            if (alvo.find('/') == std::string::npos) continue;
            const std::string pastaAlvo = pastaDe(alvo);
            const auto destino = niveis().find(pastaAlvo);
            if (destino == niveis().end() || pastaAlvo == pasta) continue;
            if (destino->second > origem->second)
                v.push_back({rel, n, pasta + " includes the higher layer " + pastaAlvo + ": " + alvo});
            else if (destino->second == origem->second && origem->second == NIVEL_FRENTES)
                v.push_back({rel, n, "one front includes the other: " + alvo});
            else if (destino->second == origem->second)
                mesmaCamada.emplace(std::make_pair(pasta, pastaAlvo), Violacao{rel, n, alvo});
        }
    }

    // A same-layer include whose target reaches back to its source closes a cycle.
    auto alcanca = [&](const std::string& de, const std::string& para) {
        std::set<std::string> vistos{de};
        std::vector<std::string> pilha{de};
        while (!pilha.empty()) {
            const std::string atual = pilha.back();
            pilha.pop_back();
            if (atual == para) return true;
            for (const auto& [par, primeira] : mesmaCamada)
                if (par.first == atual && vistos.insert(par.second).second) pilha.push_back(par.second);
        }
        return false;
    };
    for (const auto& [par, primeira] : mesmaCamada)
        if (alcanca(par.second, par.first))
            v.push_back({primeira.arquivo, primeira.linha,
                         par.first + " and " + par.second + " include each other: " + primeira.motivo});
    return v;
}

std::string listar(const std::vector<Violacao>& v) {
    std::string s;
    for (const auto& x : v) s += x.arquivo + ":" + std::to_string(x.linha) + ": " + x.motivo + "\n";
    return s;
}

TEST(Camadas, ArvoreDoProgramaRespeitaAsCamadas) {
    const fs::path src = fs::path(ZELTA_DIR_TESTES).parent_path() / "src";
    ASSERT_TRUE(fs::is_directory(src / "base")) << src;
    const auto v = verificarArvore(src);
    EXPECT_TRUE(v.empty()) << listar(v);
}

// The checker itself: a small tree with one file per case.
class ArvoreFalsa : public ::testing::Test {
protected:
    void SetUp() override {
        raiz_ = fs::temp_directory_path() / ("zelta_camadas_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(raiz_);
        for (const auto& [pasta, nivel] : niveis()) fs::create_directories(raiz_ / pasta);
    }
    void TearDown() override { fs::remove_all(raiz_); }
    void escrever(const std::string& rel, const std::string& texto) {
        fs::create_directories((raiz_ / rel).parent_path());
        std::ofstream(raiz_ / rel) << texto;
    }
    fs::path raiz_;
};

TEST_F(ArvoreFalsa, AcusaCadaQuebraDeCamada) {
    struct Caso { const char* arquivo; const char* linha; bool acusa; };
    const Caso casos[] = {
        {"base/a.cpp", "#include <QString>", true},
        {"efd/blocks/b.h", "  #  include <QtWidgets/QWidget>", true},
        {"db/c.cpp", "#include <qglobal.h>", true},
        {"config/d.cpp", "#include \"app/permissoes.h\"", true},
        {"db/e.cpp", "#include \"registers/preenche_ecf.h\"", true},
        {"efd/f.cpp", "#include \"checks/critica.h\"", true},
        {"checks/g.cpp", "#include \"gui/estilo.h\"", true},
        {"cli/h.cpp", "#include \"gui/tela.h\"", true},
        {"gui/app/i.cpp", "#include <QWidget>", false},
        {"gui/j.cpp", "#include \"app/inicializacao.h\"", false},
        {"checks/k.cpp", "#include \"efd/execucao.h\"", false},
        {"checks/l.cpp", "#include \"registers/preenche_ecf.h\"", false},
        {"corrections/m.cpp", "#include \"checks/recalculo_itens.h\"", false},
        // three subsystems in a ring: each include closes the cycle
        {"registers/q.cpp", "#include \"reports/apuracao_cst.h\"", true},
        {"reports/r.cpp", "#include \"controls/selecao_produto.h\"", true},
        {"controls/s.cpp", "#include \"registers/cadastro.h\"", true},
        {"base/n.cpp", "#include <queue>", false},
        {"base/o.cpp", "// #include <QString> in a comment", false},
        {"app/p.cpp", "#include \"efd/geracao.h\"", false},
        {"efd/t.cpp", "#include \"sessao/sessao_programa.h\"", false},
        {"sessao/u.cpp", "#include \"efd/execucao.h\"", true},
    };
    for (const auto& c : casos) escrever(c.arquivo, std::string("#pragma once\n") + c.linha + "\n");
    const auto v = verificarArvore(raiz_);
    for (const auto& c : casos) {
        const bool acusado = std::any_of(v.begin(), v.end(), [&](const Violacao& x) { return x.arquivo == c.arquivo; });
        EXPECT_EQ(acusado, c.acusa) << c.arquivo << ": " << c.linha;
    }
    for (const auto& x : v) EXPECT_EQ(x.linha, 2) << x.arquivo;
}

TEST_F(ArvoreFalsa, PastaNovaPrecisaDeCamada) {
    fs::create_directories(raiz_ / "impostos");
    const auto v = verificarArvore(raiz_);
    ASSERT_EQ(v.size(), 1u) << listar(v);
    EXPECT_EQ(v[0].arquivo, "impostos");
}

}  // namespace
