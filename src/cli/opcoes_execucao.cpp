#include "cli/opcoes_execucao.h"

#include <cctype>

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

TipoPeriodo tipoDoPeriodo(const OpcoesPeriodo& o) {
    if (o.periodo == "1q") return TipoPeriodo::PrimeiraQuinzena;
    if (o.periodo == "2q") return TipoPeriodo::SegundaQuinzena;
    if (o.periodo == "intervalo" || (o.periodo == "mes" && (!o.de.empty() || !o.ate.empty())))
        return TipoPeriodo::Intervalo;
    return TipoPeriodo::MesCompleto;
}

MesAno mesAnoDoPeriodo(const OpcoesPeriodo& o, const Data& hoje) {
    MesAno r = Fun_Mes_Ano_Inicial(hoje);
    if (tipoDoPeriodo(o) == TipoPeriodo::Intervalo && o.mes <= 0) {
        // An interval has no month of its own; its start names it.
        if (auto d = Data::analisar(Trim(o.de))) r = {d->mes, d->ano};
    }
    if (o.mes > 0) r.mes = o.mes;
    if (o.ano > 0) r.ano = o.ano;
    return r;
}

std::string primeiroCodigo(const std::string& coluna, const std::string& tabela) {
    auto rs = bancoSped().CONSULTA_Carregar("SELECT " + coluna + " FROM " + tabela + " ORDER BY " + coluna + " LIMIT 1",
                                            true);
    return rs && !rs->vazio() ? Trim((*rs)[coluna].texto()) : std::string();
}

bool lerOpcoesGeracao(const std::string& letras, OpcoesGeracao& o, std::string& erro) {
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

bool algumTipoDeDocumento(const OpcoesGeracao& o) {
    return o.NfVenda || o.NfEntrada || o.NfCompra || o.NfCupom || o.NfVendaNaoECF;
}

bool prepararExecucao(const OpcoesPeriodo& o, const std::string& letras, std::string* erro) {
    ExecucaoSPED& r = execucao();
    r.reiniciar();
    if (letras.empty()) {
        r.opcoes = OpcoesDaConfiguracaoSPED();
    } else if (!lerOpcoesGeracao(letras, r.opcoes, *erro)) {
        return false;
    }
    if (!algumTipoDeDocumento(r.opcoes)) {
        *erro = SEM_TIPO_DOCUMENTO;
        return false;
    }
    r.usaUN = cfgBASE().UsaUN;
    // As gerar without --ind-ativ: the first activity of the list.
    r.indAtividade = primeiroCodigo("Cod_Ind_Tip_Atv_Prepo", "Tabela_Ind_Tip_Atv_Prepo");
    if (r.indAtividade.empty()) r.indAtividade = "0";
    r.caminhoRelatorioValidacao = sessao().caminho("LOGs/SPED_PC_-_Erros_Validacao.txt");

    const TipoPeriodo tipo = tipoDoPeriodo(o);
    const Data hoje = Data::hoje();
    const MesAno ma = mesAnoDoPeriodo(o, hoje);
    auto periodo = Fun_Calcula_Periodo(tipo, ma.mes, ma.ano, o.de, o.ate, hoje, erro);
    if (!periodo) return false;
    r.tipoPeriodo = tipo;
    r.mes = ma.mes;
    r.ano = ma.ano;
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
