#include "cli/comandos.h"
#include "cli/opcoes_execucao.h"

#include <iostream>
#include <memory>

#include "app/inicializacao.h"
#include "app/programa.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_base.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "efd/geracao.h"

namespace zelta::cli {

namespace {

struct OpcoesCliGerar {
    OpcoesComuns comuns;
    OpcoesPeriodo periodo;
    long contabilista = -1;
    std::string indNatPJ, indAtiv, indSitEsp;
    std::string opcoes;
    bool semVerificacao = false;
};

int falhar(const std::string& texto) {
    std::cerr << "dravik-cli gerar: " << texto << std::endl;
    return 1;
}

int executar(const OpcoesCliGerar& c, Programa& programa) {
    prepararInteracao(c.comuns);
    OpcoesInicio ini;
    ini.banco = c.comuns.banco;
    ini.diretorioBase = c.comuns.base;
    pIniciarSessao(programa, ini);
    Camada_BaseDados& db = programa.sessao.banco;
    ExecucaoSPED& run = programa.execucao;
    // Block M reads the credit-generating CFOPs from Sped.db.
    Definir_Base_Sped_Credito(&programa.sessao.bancoSped);

    // What the screen asks before it opens.
    auto un = db.CONSULTA_Carregar("SELECT CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = -1", true);
    if (!un || un->vazio()) return falhar("É necessário ter uma Unidade de Negócio selecionada!");
    auto contab = db.CONSULTA_Carregar("SELECT Codigo FROM Tabela_Sped_Contabilista ORDER BY Codigo LIMIT 1", true);
    if (!contab || contab->vazio()) return falhar("É necessário ter um Contabilista cadastrado!");

    ParametrosGeracao p;
    p.tipo = tipoDoPeriodo(c.periodo);
    const MesAno ma = mesAnoDoPeriodo(c.periodo, Data::hoje());
    p.mes = ma.mes;
    p.ano = ma.ano;
    p.dataIni = c.periodo.de;
    p.dataFim = c.periodo.ate;

    p.contabilista = c.contabilista >= 0 ? c.contabilista : static_cast<long>((*contab)["Codigo"].inteiro());
    p.indNaturezaPJ = c.indNatPJ.empty() ? primeiroCodigo("Cod_Ind_Nat_PJ", "Tabela_Ind_Nat_PJ") : c.indNatPJ;
    p.indAtividade = c.indAtiv.empty() ? primeiroCodigo("Cod_Ind_Tip_Atv_Prepo", "Tabela_Ind_Tip_Atv_Prepo") : c.indAtiv;
    p.indSituacaoEspecial = c.indSitEsp;

    if (c.opcoes.empty()) {
        p.opcoes = OpcoesDaConfiguracaoSPED();
    } else {
        std::string erro;
        if (!lerOpcoesGeracao(c.opcoes, p.opcoes, erro)) return falhar(erro);
    }
    p.usaUN = cfgBASE().UsaUN;
    p.retiraICMS_PISCOFINS = cfgBASE().RetiraICMS_PISCOFINS;
    // The command line states its choices every time; it does not keep them as defaults.
    p.salvarEscolhas = false;
    p.semVerificacao = c.semVerificacao;
    if (c.semVerificacao) std::cerr << "Verificação dos dados omitida (--sem-verificacao)." << std::endl;

    // The message log's progress lines go to standard error as they come.
    run.aoMudarLog = [](const std::string&, const std::string& acrescimo) {
        std::cerr << Substituir(acrescimo, "\r\n", "\n") << std::flush;
    };
    const RetornoGeracao r = Gerar_Arquivo_EFD(programa.sessao, run, p);
    run.aoMudarLog = nullptr;

    int codigo = 0;
    switch (r.resultado) {
        case ResultadoGeracao::Gerado: break;
        case ResultadoGeracao::Bloqueado:
            codigo = falhar("a verificação dos dados encontrou inconsistências; veja " + run.caminhoRelatorioValidacao);
            break;
        case ResultadoGeracao::SemUnidades: codigo = falhar("Não Foi Possível Carregar as Unidades de Negócio!"); break;
        case ResultadoGeracao::FalhaEscrita:
            codigo = falhar(r.mensagem.empty() ? std::string("Não foi Possivel Gerar o Arquivo!") : r.mensagem);
            break;
        case ResultadoGeracao::ComErros:
            codigo = falhar("o arquivo gerado tem erros de validação; ficou em " + r.caminho);
            break;
        case ResultadoGeracao::FalhaBanco:
        case ResultadoGeracao::EmAndamento: codigo = falhar(r.mensagem); break;
        case ResultadoGeracao::Cancelado: codigo = falhar("Operação Cancelada!"); break;
        case ResultadoGeracao::Erro:
            codigo = falhar(r.mensagem.empty() ? std::string("erro na geração; veja LOGs/Log_Err.txt") : r.mensagem);
            break;
        default: codigo = falhar(r.mensagem.empty() ? std::string("o arquivo não foi gerado") : r.mensagem); break;
    }
    Definir_Base_Sped_Credito(nullptr);
    pEncerrarSessao();
    if (codigo == 0) std::cout << r.caminho << std::endl;
    return codigo;
}

}  // namespace

void registrarGerar(CLI::App& app, Programa& programa) {
    static OpcoesCliGerar opcoes;
    OpcoesCliGerar* o = &opcoes;
    CLI::App* cmd = app.add_subcommand("gerar", "Gera o arquivo EFD-Contribuições (SPED Pis/Cofins) de um período");
    adicionarOpcoesComuns(*cmd, o->comuns);
    adicionarOpcoesPeriodo(*cmd, o->periodo);
    cmd->add_option("--contabilista", o->contabilista, "Código do contabilista (padrão: o primeiro cadastrado)");
    cmd->add_option("--ind-nat-pj", o->indNatPJ, "Indicador da natureza da pessoa jurídica (padrão: o primeiro)");
    cmd->add_option("--ind-ativ", o->indAtiv, "Indicador do tipo de atividade preponderante (padrão: o primeiro)");
    cmd->add_option("--ind-sit-esp", o->indSitEsp, "Indicador de situação especial (padrão: nenhuma)");
    cmd->add_option("--opcoes", o->opcoes,
                    "Letras: V vendas, E entradas, C compras, K cupons, N modelo D1 não ECF, B valor bruto, "
                    "R valores de entrada do cadastro (padrão: as da configuração do SPED)");
    cmd->add_flag("--sem-verificacao", o->semVerificacao,
                  "Não executa a verificação dos dados (para quem acabou de rodar 'verificar'); o arquivo é o mesmo");
    cmd->callback([o, &programa] {
        // A failed run ends the program with its own exit status (main answers it).
        if (const int codigo = executar(*o, programa)) throw FimDoPrograma{codigo};
    });
}

}  // namespace zelta::cli
