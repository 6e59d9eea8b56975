#include "cli/comandos.h"

#include <iostream>
#include <memory>

#include "app/inicializacao.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_base.h"
#include "config/config_ini_sped.h"
#include "db/camada_basedados.h"
#include "efd/blocks/acumuladores.h"
#include "efd/geracao.h"

namespace zelta::cli {

namespace {

struct OpcoesCliGerar {
    OpcoesComuns comuns;
    std::string periodo = "mes";
    int mes = 0, ano = 0;
    std::string de, ate;
    long contabilista = -1;
    std::string indNatPJ, indAtiv, indSitEsp;
    std::string opcoes;
};

// The first code of an indicator list of Sped.db (the screen's first entry).
std::string primeiroCodigo(const std::string& coluna, const std::string& tabela) {
    auto rs = bancoSped().CONSULTA_Carregar("SELECT " + coluna + " FROM " + tabela + " ORDER BY " + coluna + " LIMIT 1", true);
    return rs && !rs->vazio() ? Trim((*rs)[coluna].texto()) : std::string();
}

bool lerOpcoes(const std::string& letras, OpcoesGeracao& o, std::string& erro) {
    o = {};
    for (char c : letras) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'V': o.NfVenda = true; break;
            case 'E': o.NfEntrada = true; break;
            case 'C': o.NfCompra = true; break;
            case 'K': o.NfCupom = true; break;
            case 'N': o.NfVendaNaoECF = true; break;
            case 'B': o.ValorBruto = true; break;
            case 'R': o.Entradas_ValorCadastro = true; break;
            case ',': case ' ': break;
            default: erro = std::string("opção desconhecida em --opcoes: ") + c; return false;
        }
    }
    return true;
}

int falhar(const std::string& texto) {
    std::cerr << "dravik-cli gerar: " << texto << std::endl;
    return 1;
}

int executar(const OpcoesCliGerar& c) {
    prepararInteracao(c.comuns);
    OpcoesInicio ini;
    ini.banco = c.comuns.banco;
    ini.diretorioBase = c.comuns.base;
    pIniciarSessao(ini);
    Camada_BaseDados& db = banco();
    // Block M reads the credit-generating CFOPs from Sped.db.
    Definir_Base_Sped_Credito(&bancoSped());

    // What the screen asks before it opens.
    auto un = db.CONSULTA_Carregar("SELECT CODIGO FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = -1", true);
    if (!un || un->vazio()) return falhar("É necessário ter uma Unidade de Negócio selecionada!");
    auto contab = db.CONSULTA_Carregar("SELECT Codigo FROM Tabela_Sped_Contabilista ORDER BY Codigo LIMIT 1", true);
    if (!contab || contab->vazio()) return falhar("É necessário ter um Contabilista cadastrado!");

    ParametrosGeracao p;
    if (c.periodo == "mes") p.tipo = TipoPeriodo::MesCompleto;
    else if (c.periodo == "1q") p.tipo = TipoPeriodo::PrimeiraQuinzena;
    else if (c.periodo == "2q") p.tipo = TipoPeriodo::SegundaQuinzena;
    else if (c.periodo == "intervalo") p.tipo = TipoPeriodo::Intervalo;
    else return falhar("--periodo deve ser mes, 1q, 2q ou intervalo");
    const MesAno inicial = Fun_Mes_Ano_Inicial(Data::hoje());
    p.mes = c.mes ? c.mes : inicial.mes;
    p.ano = c.ano ? c.ano : inicial.ano;
    if (p.tipo != TipoPeriodo::Intervalo && (p.mes < 1 || p.mes > 12)) return falhar("--mes deve estar entre 1 e 12");
    p.dataIni = c.de;
    p.dataFim = c.ate;
    if (p.tipo == TipoPeriodo::Intervalo && !c.mes) {
        // The month and year only name nothing here; keep them those of the start.
        if (auto d = Data::analisar(c.de)) { p.mes = d->mes; p.ano = d->ano; }
    }

    p.contabilista = c.contabilista >= 0 ? c.contabilista : static_cast<long>((*contab)["Codigo"].inteiro());
    p.indNaturezaPJ = c.indNatPJ.empty() ? primeiroCodigo("Cod_Ind_Nat_PJ", "Tabela_Ind_Nat_PJ") : c.indNatPJ;
    p.indAtividade = c.indAtiv.empty() ? primeiroCodigo("Cod_Ind_Tip_Atv_Prepo", "Tabela_Ind_Tip_Atv_Prepo") : c.indAtiv;
    p.indSituacaoEspecial = c.indSitEsp;

    if (c.opcoes.empty()) {
        const configINIsped& s = cfgSPED();
        p.opcoes.NfVenda = s.SPED_NfVenda;
        p.opcoes.NfEntrada = s.SPED_NfEntrada;
        p.opcoes.NfCompra = s.SPED_NfCompra;
        p.opcoes.NfCupom = s.SPED_NfCupom;
        p.opcoes.NfVendaNaoECF = s.SPED_NfVendaNaoECF;
        p.opcoes.ValorBruto = s.SPED_ValorBruto;
        p.opcoes.Entradas_ValorCadastro = s.SPED_Entradas_ValorCadastro;
    } else {
        std::string erro;
        if (!lerOpcoes(c.opcoes, p.opcoes, erro)) return falhar(erro);
    }
    p.usaUN = cfgBASE().UsaUN;
    p.retiraICMS_PISCOFINS = cfgBASE().RetiraICMS_PISCOFINS;
    // The command line states its choices every time; it does not keep them as defaults.
    p.salvarEscolhas = false;

    // The message log's progress lines go to standard error as they come.
    execucao().aoMudarLog = [](const std::string&, const std::string& acrescimo) {
        std::cerr << Substituir(acrescimo, "\r\n", "\n") << std::flush;
    };
    const RetornoGeracao r = Gerar_Arquivo_EFD(p);
    execucao().aoMudarLog = nullptr;

    int codigo = 0;
    switch (r.resultado) {
        case ResultadoGeracao::Gerado: break;
        case ResultadoGeracao::Bloqueado:
            codigo = falhar("a verificação dos dados encontrou inconsistências; veja " + execucao().caminhoRelatorioValidacao);
            break;
        case ResultadoGeracao::SemUnidades: codigo = falhar("Não Foi Possível Carregar as Unidades de Negócio!"); break;
        case ResultadoGeracao::FalhaEscrita: codigo = falhar("Não foi Possivel Gerar o Arquivo!"); break;
        case ResultadoGeracao::Cancelado: codigo = falhar("Operação Cancelada!"); break;
        case ResultadoGeracao::Erro: codigo = falhar("erro na geração; veja LOGs/Log_Err.txt"); break;
        default: codigo = falhar(r.mensagem.empty() ? std::string("o arquivo não foi gerado") : r.mensagem); break;
    }
    Definir_Base_Sped_Credito(nullptr);
    pEncerrarSessao();
    if (codigo == 0) std::cout << r.caminho << std::endl;
    return codigo;
}

}  // namespace

void registrarGerar(CLI::App& app) {
    static OpcoesCliGerar opcoes;
    OpcoesCliGerar* o = &opcoes;
    CLI::App* cmd = app.add_subcommand("gerar", "Gera o arquivo EFD-Contribuições (SPED Pis/Cofins) de um período");
    adicionarOpcoesComuns(*cmd, o->comuns);
    cmd->add_option("--periodo", o->periodo, "mes, 1q (1ª quinzena), 2q (2ª quinzena) ou intervalo")
        ->check(CLI::IsMember({"mes", "1q", "2q", "intervalo"}));
    cmd->add_option("--mes", o->mes, "Mês da apuração (1 a 12; padrão: o da tela de geração)");
    cmd->add_option("--ano", o->ano, "Ano da apuração");
    cmd->add_option("--de", o->de, "Início do período livre (dd/mm/aaaa)");
    cmd->add_option("--ate", o->ate, "Fim do período livre (dd/mm/aaaa)");
    cmd->add_option("--contabilista", o->contabilista, "Código do contabilista (padrão: o primeiro cadastrado)");
    cmd->add_option("--ind-nat-pj", o->indNatPJ, "Indicador da natureza da pessoa jurídica (padrão: o primeiro)");
    cmd->add_option("--ind-ativ", o->indAtiv, "Indicador do tipo de atividade preponderante (padrão: o primeiro)");
    cmd->add_option("--ind-sit-esp", o->indSitEsp, "Indicador de situação especial (padrão: nenhuma)");
    cmd->add_option("--opcoes", o->opcoes,
                    "Letras: V vendas, E entradas, C compras, K cupons, N modelo D1 não ECF, B valor bruto, "
                    "R valores de entrada do cadastro (padrão: as da configuração do SPED)");
    cmd->callback([o] {
        // A failed run ends the program with its own exit status (main answers it).
        if (const int codigo = executar(*o)) throw FimDoPrograma{codigo};
    });
}

}  // namespace zelta::cli
