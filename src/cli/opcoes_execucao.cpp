#include "cli/opcoes_execucao.h"

#include "app/inicializacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_base.h"
#include "config/config_ini_sped.h"
#include "efd/execucao.h"
#include "efd/geracao.h"

namespace zelta::cli {

void adicionarOpcoesPeriodo(CLI::App& sub, OpcoesPeriodo& o) {
    sub.add_option("--periodo", o.periodo, "mes, 1q (1ª quinzena), 2q (2ª quinzena) ou intervalo")
        ->check(CLI::IsMember({"mes", "1q", "2q", "intervalo"}));
    sub.add_option("--mes", o.mes, "Mês da apuração (1 a 12)")->check(CLI::Range(1, 12));
    sub.add_option("--ano", o.ano, "Ano da apuração");
    sub.add_option("--de", o.de, "Início do período (dd/mm/aaaa)");
    sub.add_option("--ate", o.ate, "Fim do período (dd/mm/aaaa)");
}

bool prepararExecucao(const OpcoesPeriodo& o, std::string* erro) {
    configINIsped& sped = cfgSPED();
    ExecucaoSPED& r = execucao();
    r.reiniciar();
    r.opcoes.NfVenda = sped.SPED_NfVenda;
    r.opcoes.NfEntrada = sped.SPED_NfEntrada;
    r.opcoes.NfCompra = sped.SPED_NfCompra;
    r.opcoes.NfCupom = sped.SPED_NfCupom;
    r.opcoes.NfVendaNaoECF = sped.SPED_NfVendaNaoECF;
    r.opcoes.ValorBruto = sped.SPED_ValorBruto;
    r.opcoes.Entradas_ValorCadastro = sped.SPED_Entradas_ValorCadastro;
    r.usaUN = cfgBASE().UsaUN;
    // As gerar without --ind-ativ: the first activity of the list.
    auto atividade = bancoSped().CONSULTA_Carregar(
        "SELECT Cod_Ind_Tip_Atv_Prepo FROM Tabela_Ind_Tip_Atv_Prepo ORDER BY Cod_Ind_Tip_Atv_Prepo LIMIT 1", true);
    r.indAtividade = atividade && !atividade->vazio() ? Trim(atividade->linha(0)[0].texto()) : std::string("0");
    r.caminhoRelatorioValidacao = sessao().caminho("LOGs/SPED_PC_-_Erros_Validacao.txt");

    TipoPeriodo tipo = TipoPeriodo::MesCompleto;
    if (o.periodo == "1q") tipo = TipoPeriodo::PrimeiraQuinzena;
    else if (o.periodo == "2q") tipo = TipoPeriodo::SegundaQuinzena;
    else if (o.periodo == "intervalo" || (o.periodo == "mes" && (!o.de.empty() || !o.ate.empty())))
        tipo = TipoPeriodo::Intervalo;
    const Data hoje = Data::hoje();
    const MesAno inicial = Fun_Mes_Ano_Inicial(hoje);
    const int mes = o.mes > 0 ? o.mes : inicial.mes;
    const int ano = o.ano > 0 ? o.ano : inicial.ano;
    auto periodo = Fun_Calcula_Periodo(tipo, mes, ano, o.de, o.ate, hoje, erro);
    if (!periodo) return false;
    r.tipoPeriodo = tipo;
    r.mes = mes;
    r.ano = ano;
    r.dataInicial = periodo->inicio;
    r.dataFinal = periodo->fim;
    r.inicio = *Data::analisar(r.dataInicial);
    r.fim = *Data::analisar(r.dataFinal);

    if (!pPega_Unidade_Negocio()) {
        *erro = "Não Foi Possível Carregar as Unidades de Negócio!";
        return false;
    }
    r.filtroPadrao = Fun_Monta_Where_Padrao();
    return true;
}

}  // namespace zelta::cli
