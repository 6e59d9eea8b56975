#include "checks/critica.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "checks/criticas_dados.h"
#include "checks/criticas_documentos.h"
#include "checks/criticas_participantes.h"
#include "checks/criticas_produtos.h"
#include "checks/relatorio_validacao.h"
#include "db/camada_basedados.h"
#include "db/transacao_passo.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "efd/perguntas_geracao.h"
#include "efd/trava_execucao.h"
#include "errors/tratamento_erro.h"
#include "sessao/sessao_programa.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {
GanchosCritica* ganchosAtuais = nullptr;
}

GanchosCritica& ganchosCritica() {
    if (ganchosAtuais) return *ganchosAtuais;
    static GanchosCritica padrao;
    return padrao;
}

void definirGanchosCritica(GanchosCritica* g) { ganchosAtuais = g; }

namespace {

// The activity indicator's list comes from Sped.db in code order; its first entry enables the
// NCM check. Without Sped.db the first code of the layout ("0") stands for it.
bool atividadeEhPrimeiraDaLista(Camada_BaseDados* sped, const std::string& codigo) {
    std::string primeiro = "0";
    if (sped) {
        try {
            auto rs = sped->CONSULTA_Carregar(
                "SELECT Cod_Ind_Tip_Atv_Prepo FROM Tabela_Ind_Tip_Atv_Prepo ORDER BY Cod_Ind_Tip_Atv_Prepo LIMIT 1", true);
            if (rs && !rs->vazio()) primeiro = Trim(rs->linha(0)[0].texto());
        } catch (const ErroBanco&) {
        }
    }
    return Trim(codigo) == primeiro;
}

void escreverConfiguracao(RelatorioValidacao& rel, const OpcoesGeracao& o) {
    rel.linha("");
    rel.linha(" ********************* Configuração do SPED  ********************* ");
    rel.linha("");
    if (o.NfVenda) rel.linha(" -> Notas de saída com destaque de PIS/COFINS ");
    if (o.NfCupom) rel.linha(" -> Cupons fiscais");
    if (o.NfVendaNaoECF)
        rel.linha(" -> Notas de saída - Nota fiscal de venda ao consumidor modelo D1 com destaque de PIS/COFINS ");
    if (o.NfCompra) rel.linha(" -> Notas de compra - com destaque de PIS/COFINS");
    if (o.NfEntrada) rel.linha(" -> Notas de entrada - com destaque de PIS/COFINS");
    rel.linha("");
    rel.linha(" *************** Versão do SPED - Pis/Cofins: " + sessao().versao() + " *************** ");
}

}  // namespace

bool Fun_Verifica_Notas(ContextoCritica& c) {
    try {
        c.inicioPasso(" Verificando Notas...");
        c.run.progressoMaximo(3);
        c.run.progresso(1);
        c.run.mensagem("OK!", true);
        c.inicioPasso(" Atualizando Notas...");
        ui().processarEventos();
        // A recalculation the database refused stops the run (its step is undone); any other
        // outcome was reported by the recalculation itself.
        if (!Fun_Recalcular_Valores_Automatico(c, c.run.unidades) && c.db.FalhaDaVigia().houve()) return false;
        c.run.mensagem("OK!", true);
        return true;
    } catch (...) {
        reportarErroPasso("Module.Fun_Verifica_Notas");
        return false;
    }
}

std::string Texto_Fim_Passo(bool passou, int achados) {
    if (passou && achados == 0) return "OK!";
    const std::string palavra = passou ? "AVISO" : "PENDENTE";
    if (achados == 0) return palavra;
    return std::to_string(achados) + " " + palavra + (achados > 1 ? "S" : "");
}

bool Critica_esta_OK() { return Critica_esta_OK(banco(), execucao()); }

bool Critica_esta_OK(SessaoPrograma& sessao, ExecucaoSPED& run) {
    SessaoPrograma::EmUso usoSessao(sessao);
    ExecucaoEmUso usoRun(run);
    return Critica_esta_OK(sessao.banco, run);
}

void Registrar_Critica_Na_Geracao() {
    ganchosGeracao().criticaEstaOK = [] { return Critica_esta_OK(); };
}

bool Critica_esta_OK(Camada_BaseDados& db, ExecucaoSPED& run) {
    static const char* ROTINA = "frm_Ope_Gerar_Arquivo.Critica_esta_OK";
    GanchosCritica& g = ganchosCritica();
    g.passosExecutados.clear();
    g.passosFalhos.clear();
    run.falhaExecucao.clear();
    RelatorioValidacao rel;
    Camada_BaseDados sped;
    TravaExecucao trava;
    try {
        // One job at a time over the base (a generation already holds it for its check run).
        if (!trava.adquirir(db, run.inicio, run.fim)) {
            run.falhaExecucao = trava.mensagem();
            sub_Grava_Log("Err", trava.mensagem() + " (" + sessao().nomeExecutavel + ":" + ROTINA + ")", true, true);
            return false;
        }
        // 1. Preparation. The state-registration validator is part of the program, so the two
        //    IE steps always run.
        std::error_code ec;
        fs::create_directories(sessao().caminho("LOGs"), ec);
        if (run.caminhoRelatorioValidacao.empty())
            run.caminhoRelatorioValidacao = sessao().caminho(std::string("LOGs/") + NOME_RELATORIO_VALIDACAO);
        if (!rel.abrir(run.caminhoRelatorioValidacao)) {
            Sub_MsgErr_GravaLog(0, "Não foi possível criar o arquivo " + run.caminhoRelatorioValidacao, ROTINA);
            run.falhaExecucao = "Não foi possível criar o relatório de validação " + run.caminhoRelatorioValidacao;
            return false;
        }
        const bool bibliotecaIE = true;

        // 2. Installations that may skip the checks (and the repairs) altogether.
        if (!Fun_Pergunta_Validar_Informacoes()) {
            rel.fechar();
            return true;
        }

        const std::string caminhoSped = sessao().caminho("Sped.db");
        bool spedAberto = false;
        if (fs::is_regular_file(caminhoSped, ec)) {
            try {
                spedAberto = sped.BASE_Definir(caminhoSped, {}, true, false);
            } catch (const ErroBanco&) {
                spedAberto = false;
            }
        }
        ContextoCritica c{db, run, rel, spedAberto ? &sped : nullptr, sessao().caminho("Ceps.db")};
        c.fimPeloRoteiro = true;

        const OpcoesGeracao& o = run.opcoes;
        const std::string& un = run.unidades;
        bool falhou = false;
        const bool comNCM = atividadeEhPrimeiraDaLista(c.sped, run.indAtividade);

        // How many steps these options call for, so that the front can say "n of m".
        int totalPassos = 2 + 2 + 5 + (comNCM ? 1 : 0);
        if (o.NfVenda || o.NfCupom || o.NfVendaNaoECF) totalPassos += 3 + (o.NfCupom ? 1 : 0);
        if (o.NfEntrada || o.NfCompra) totalPassos += 4 + 2;
        if (o.NfVenda || o.NfEntrada || o.NfCompra || o.NfVendaNaoECF) {
            totalPassos += 4 + 1;
            if (o.NfEntrada || o.NfCompra) totalPassos += 3 + 8;
        }
        if (o.NfCupom) totalPassos += 8;
        int numeroPasso = 0;

        // Runs one step: pending events first, then the step (or the test's answer for it), in
        // one transaction: a statement the database refuses undoes the whole step and stops
        // the run with the step's name and the engine's error. Its progress line ends with
        // what it found, one step per line.
        auto passo = [&](const std::string& nome, bool conta, const std::function<bool()>& fn) {
            ui().processarEventos();
            g.passosExecutados.push_back(nome);
            ++numeroPasso;
            if (g.aoPasso) g.aoPasso(numeroPasso, std::max(numeroPasso, totalPassos));
            const size_t inicioLog = run.log.size();
            const int itensAntes = rel.itens();
            c.fimPendente = false;
            TransacaoPasso transacao(db);
            std::optional<bool> simulado = g.simularPasso ? g.simularPasso(nome) : std::nullopt;
            const bool ok = simulado ? *simulado : (!transacao.falhou() && fn());
            if (run.abortado()) transacao.desfazer();
            // The embedded database ends a step's transaction only once no other connection
            // reads the file, even when the step wrote nothing: the reads ahead end first, here,
            // rather than in the engine's retries, which give up after a while.
            if (db.TipoBancoDados == TipoBanco::SQLite) c.esperarLeiturasAdiante();
            if (!transacao.confirmar() && transacao.falhou()) {
                run.falhaExecucao = "Na verificação dos dados, etapa " + nome + ": " + transacao.erro() +
                                    ". As correções desta etapa foram desfeitas.";
                run.mensagem("", true);
                run.mensagem(" " + run.falhaExecucao, true);
                return false;
            }
            const int achados = rel.itens() - itensAntes;
            if (c.fimPendente) run.mensagem(Texto_Fim_Passo(ok || !conta, achados), true);
            else if (!run.log.empty() && run.log.back() != '\n') run.mensagem("", true);
            if (conta && !ok) {
                falhou = true;
                std::string linha = run.log.size() >= inicioLog ? Trim(run.log.substr(inicioLog)) : std::string();
                linha = Substituir(linha, "\r\n", " ");
                g.passosFalhos.push_back({nome, linha.empty() ? nome : linha, achados});
            }
            return ok;
        };
        // The cancel point after each step, and the stop after a step the database refused.
        auto interrompido = [&]() {
            if (!run.falhaExecucao.empty()) {
                rel.fechar();
                return true;
            }
            if (run.cancelar) {
                run.mensagem(" Operação Cancelada!", true);
                if (g.reabilitarControles) g.reabilitarControles();
                rel.fechar();
                return true;
            }
            if (run.janelaFechada) {
                rel.fechar();
                return true;
            }
            return false;
        };
#define PASSO(nome, conta, chamada)                          \
    do {                                                     \
        passo(nome, conta, [&]() { return (chamada); });     \
        if (interrompido()) return false;                    \
    } while (0)

        // 3, 4. Configuration and business units.
        const bool configOK = passo("fVerifica_Config", true, [&] { return fVerifica_Config(c); });
        if (interrompido()) return false;
        PASSO("fVerifica_UnidadeNegocio", true, fVerifica_UnidadeNegocio(c));

        // 5. Recalculation, notes without items and the rates: not on a broken configuration.
        if (configOK) {
            PASSO("Fun_Verifica_Notas", true, Fun_Verifica_Notas(c));
            PASSO("Fun_Verifica_Itens_das_Notas", true, Fun_Verifica_Itens_das_Notas(c, un));
            if (o.NfVenda || o.NfCupom || o.NfVendaNaoECF) {
                PASSO("Fun_Verifica_Aliquota_PIS_Saida", true, Fun_Verifica_Aliquota_PIS_Saida(c, un));
                PASSO("Fun_Verifica_Aliquota_COFINS_Saida", true, Fun_Verifica_Aliquota_COFINS_Saida(c, un));
                PASSO("Fun_Verifica_Cod_Nat_CST5", true, Fun_Verifica_Cod_Nat_CST5(c, un));
                if (o.NfCupom) PASSO("Fun_Arruma_CFOP_ECF", true, Fun_Arruma_CFOP_ECF(c, un));
            }
            // The entry-rate normalisation repairs; its answers never count.
            if (o.NfEntrada || o.NfCompra) {
                PASSO("Fun_Verifica_Aliquota_Cofins_Entrada", false, Fun_Verifica_Aliquota_Cofins_Entrada(c, false));
                PASSO("Fun_Verifica_Aliquota_Cofins_Entrada(Créd.Pres)", false,
                      Fun_Verifica_Aliquota_Cofins_Entrada(c, true));
                PASSO("Fun_Verifica_Aliquota_PIS_Entrada", false, Fun_Verifica_Aliquota_PIS_Entrada(c, false));
                PASSO("Fun_Verifica_Aliquota_PIS_Entrada(Créd.Pres)", false, Fun_Verifica_Aliquota_PIS_Entrada(c, true));
            }
        }

        // The heavier statements of steps further on start now, at once, on other connections
        // (on the server they go on while the next steps run); each step takes its rows when
        // nothing was written in between, or reads them itself.
        if (o.NfCupom) c.lerAdiante(Sql_Vendas_Sem_ReducaoZ(c, un));
        if ((o.NfEntrada || o.NfCompra) && c.sped) c.lerAdiante(Sql_Compras_CFOP(c, un));
        if (db.TipoBancoDados == TipoBanco::SQLite) c.lerAdiante(Sql_Datas_Ilegiveis(c, un));
        c.lerAdiante(Sql_Datas_Compra(c, un));
        c.lerAdiante(Sql_Fornecedores_Exterior(c, un));

        // 6. Products, always.
        PASSO("fVerifica_ProCad", true, fVerifica_ProCad(c));
        PASSO("Fun_Verifica_Diff_CST_Produtos", true, Fun_Verifica_Diff_CST_Produtos(c));
        PASSO("fVerifica_Pro_CST3", true, fVerifica_Pro_CST3(c, un));
        PASSO("Fun_Verifica_Codigo_Natureza_Receita_PIS", true, Fun_Verifica_Codigo_Natureza_Receita_PIS(c, un));
        PASSO("Fun_Verifica_NCM_CST4", false, Fun_Verifica_NCM_CST4(c, un));

        // 7. NCM, for the first activity indicator.
        if (comNCM)
            PASSO("Fun_Verifica_Produto_NCM", true, Fun_Verifica_Produto_NCM(c));

        // 8. Parties, for notes (not for coupons alone).
        if (o.NfVenda || o.NfEntrada || o.NfCompra || o.NfVendaNaoECF) {
            PASSO("Fun_Verifica_Unidade_Negocio", true, Fun_Verifica_Unidade_Negocio(c, un));
            PASSO("Fun_Verifica_Cli_CPF_CNPJ", true, Fun_Verifica_Cli_CPF_CNPJ(c, un));
            PASSO("Fun_Verifica_IBGE(TABELA_CLI)", true, Fun_Verifica_IBGE(c, un, "TABELA_CLI"));
            if (bibliotecaIE) PASSO("Fun_Verifica_IE(TABELA_CLI)", true, Fun_Verifica_IE(c, un, "TABELA_CLI"));
            if (o.NfEntrada || o.NfCompra) {
                PASSO("Fun_Verifica_For_CPF_CNPJ", true, Fun_Verifica_For_CPF_CNPJ(c, un));
                PASSO("Fun_Verifica_IBGE(TABELA_FOR)", true, Fun_Verifica_IBGE(c, un, "TABELA_FOR"));
                if (bibliotecaIE) PASSO("Fun_Verifica_IE(TABELA_FOR)", true, Fun_Verifica_IE(c, un, "TABELA_FOR"));
                const std::vector<std::string> negativas = {"VALOR_ICM", "BASE_ICM", "VALOR_IPI", "VALOR_ICM_ST",
                                                            "BASE_ICM_ST", "VALOR_PIS", "VALOR_COFINS", "DESCONTO"};
                // One pass over the purchases serves the eight steps; should it fail, each step
                // reads (and reports) on its own.
                std::optional<NegativosCompras> lidos;
                try {
                    lidos = Fun_Busca_Negativos_Compras(c, negativas, un);
                } catch (...) {
                }
                for (const auto& coluna : negativas)
                    PASSO("Fun_Verifica_Valores_Negativos_ICM(" + coluna + ")", true,
                          Fun_Verifica_Valores_Negativos_ICM(c, coluna, un, lidos ? &*lidos : nullptr));
            }
            // Its answer only says whether there are import notes to look at.
            const bool temImportacao = passo("Fun_Verifica_Importacao", false, [&] { return Fun_Verifica_Importacao(c, un); });
            if (interrompido()) return false;
            if (temImportacao) PASSO("Fun_Verifica_CodExportador", true, Fun_Verifica_CodExportador(c, un));
        }

        // 9. Fiscal printers and their Redução Z closings.
        if (o.NfCupom) {
            PASSO("Fun_Verifica_Campos_Nulos_ReducaoZ", true, Fun_Verifica_Campos_Nulos_ReducaoZ(c, un));
            PASSO("Fun_Verifica_ReducaoZ_Duplicidade", true, Fun_Verifica_ReducaoZ_Duplicidade(c));
            PASSO("Fun_Verifica_Contadores_ReducaoZ", true, Fun_Verifica_Contadores_ReducaoZ(c, un));
            PASSO("Fun_Verifica_Vendas_sem_RecucaoZ", true, Fun_Verifica_Vendas_sem_RecucaoZ(c, un));
            PASSO("Fun_Verifica_ReducaoZ_Sem_Vendas", true, Fun_Verifica_ReducaoZ_Sem_Vendas(c, un));
            PASSO("Fun_Verifica_ECF_Duplicidade", true, Fun_Verifica_ECF_Duplicidade(c));
            PASSO("Fun_Verifica_ECF_CRO", true, Fun_Verifica_ECF_CRO(c, un));
            // Informs, never blocks.
            PASSO("Fun_Verifica_ECF_Cadastro", false, Fun_Verifica_ECF_Cadastro(c));
        }

        // 10. Entries and purchases.
        if (o.NfEntrada || o.NfCompra) {
            PASSO("Fun_Verifica_Notas_Valores_Negativos", true, Fun_Verifica_Notas_Valores_Negativos(c, un));
            PASSO("Fun_Verifica_Compras_CFOP", true, Fun_Verifica_Compras_CFOP(c, un));
        }

        // Data the file cannot hold, named row by row before anything is written.
        PASSO("Fun_Verifica_Datas_Notas", true, Fun_Verifica_Datas_Notas(c, un));
        PASSO("Fun_Verifica_Dados_Notas", true, Fun_Verifica_Dados_Notas(c, un));
        PASSO("Fun_Verifica_Dados_Cadastros", true, Fun_Verifica_Dados_Cadastros(c, un));
        if (o.NfCupom) PASSO("Fun_Verifica_Valores_ReducaoZ", true, Fun_Verifica_Valores_ReducaoZ(c, un));
#undef PASSO

        // 11, 12. Outcome.
        if (falhou) escreverConfiguracao(rel, o);
        if (!rel.fechar()) {
            // A report cut short (disk full) would list fewer problems than were found.
            run.falhaExecucao = "O relatório de validação " + run.caminhoRelatorioValidacao +
                                " não pôde ser gravado por inteiro (disco cheio ou sem permissão?)";
            sub_Grava_Log("Err", run.falhaExecucao + " (" + sessao().nomeExecutavel + ":" + ROTINA + ")", true, true);
            return false;
        }
        return !falhou;
    } catch (...) {
        reportarErroPasso(ROTINA);
        rel.fechar();
        if (run.falhaExecucao.empty()) run.falhaExecucao = "Erro na verificação dos dados; veja LOGs/Log_Err.txt";
        return false;
    }
}

}  // namespace zelta
