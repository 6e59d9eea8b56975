#include "support/geracao_teste.h"

#include <fstream>
#include <sstream>

#include "app/programa.h"
#include "base/sessao.h"

namespace zelta::teste {

void GeracaoTeste::SetUp() {
    BancoTeste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    definirBanco(&db);
    dadosPtr = std::make_unique<DadosTeste>(db);
    dados().esquema();
    ExecucaoSPED& r = execucao();
    r.aoMudarLog = nullptr;
    r.aoProgresso = nullptr;
    r.escritor.fechar();
    r.reiniciar();
    ganchosGeracao() = {};
}

void GeracaoTeste::TearDown() {
    execucao().escritor.fechar();
    ganchosGeracao() = {};
    definirBanco(nullptr);
    dadosPtr.reset();
    BancoTeste::TearDown();
}

void GeracaoTeste::prepararExecucao(const std::string& de, const std::string& ate, const OpcoesGeracao& opcoes,
                                    bool usaUN) {
    ExecucaoSPED& r = execucao();
    r.reiniciar();
    r.dataInicial = de;
    r.dataFinal = ate;
    r.inicio = Data::analisar(de).value();
    r.fim = Data::analisar(ate).value();
    r.tipoPeriodo = TipoPeriodo::MesCompleto;
    r.mes = r.inicio.mes;
    r.ano = r.inicio.ano;
    r.opcoes = opcoes;
    r.usaUN = usaUN;
    r.contabilista = 1;
    r.indNaturezaPJ = "00";
    r.indAtividade = "2";
    r.indSituacaoEspecial = "";
    ASSERT_TRUE(pPega_Unidade_Negocio());
    r.filtroPadrao = Fun_Monta_Where_Padrao();
}

std::string GeracaoTeste::abrirArquivo(const std::string& nome) {
    const std::string caminho = base->pasta() + "/" + nome;
    EXPECT_TRUE(execucao().escritor.abrir(caminho));
    return caminho;
}

ParametrosGeracao GeracaoTeste::parametros(const OpcoesGeracao& opcoes) const { return ParametrosMarco2024(opcoes); }

ParametrosGeracao ParametrosMarco2024(const OpcoesGeracao& opcoes) {
    ParametrosGeracao p;
    p.tipo = TipoPeriodo::MesCompleto;
    p.mes = 3;
    p.ano = 2024;
    p.contabilista = 1;
    p.indNaturezaPJ = "00";
    p.indAtividade = "2";
    p.indSituacaoEspecial = "";
    p.opcoes = opcoes;
    p.usaUN = true;
    p.hoje = Data::de(2024, 4, 20);
    p.salvarEscolhas = false;
    return p;
}

void PeriodoMarco2024(ExecucaoSPED& r, const OpcoesGeracao& opcoes) {
    r.dataInicial = "01/03/2024";
    r.dataFinal = "31/03/2024";
    r.inicio = Data::de(2024, 3, 1);
    r.fim = Data::de(2024, 3, 31);
    r.opcoes = opcoes;
    r.usaUN = true;
}

std::optional<std::string> GerarArquivoEm(Motor motor, const std::function<void(DadosTeste&)>& montar,
                                          const ParametrosGeracao& parametros) {
    BaseVazia base(motor);
    if (!base.disponivel()) return std::nullopt;
    InteracaoRoteirizada tela;
    // A program of its own: the run sees nothing that an earlier one left.
    Programa programa;
    Camada_BaseDados& db = programa.sessao.banco;
    definirDiretorioBase(base.pasta());
    programa.sessao.definirInteracao(&tela);
    std::optional<std::string> bytes;
    if (db.BASE_Definir(base.local(), {}, true, true)) {
        DadosTeste dados(db);
        dados.esquema();
        montar(dados);
        ExecucaoSPED& r = programa.execucao;
        const RetornoGeracao ret = Gerar_Arquivo_EFD(programa.sessao, r, parametros);
        EXPECT_EQ(ret.resultado, ResultadoGeracao::Gerado) << r.log;
        // Nothing went wrong on the way (the free-period warning carries the error icon too).
        for (const auto& m : tela.registros)
            if (m.icone == Icone::Erro && m.texto.find("ATENÇÃO") == std::string::npos)
                ADD_FAILURE() << "mensagem de erro durante a geração: " << m.texto;
        std::ifstream f(ret.caminho, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        bytes = ss.str();
        db.Fechar();
    } else {
        ADD_FAILURE() << "base de testes não abriu: " << db.ErroDescricao;
    }
    return bytes;
}

}  // namespace zelta::teste
