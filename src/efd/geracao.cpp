// The block driver (mod_EFD_Pis_Cofins) and the generation run of the "Gerar" button,
// without its screen.
#include "efd/geracao.h"

#include <filesystem>

#include "base/arquivos.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "config/config_ini_sped.h"
#include "db/camada_basedados.h"
#include "db/transacao_passo.h"
#include "efd/blocks/bloco_0.h"
#include "efd/blocks/bloco_c.h"
#include "efd/blocks/bloco_d.h"
#include "efd/blocks/cadastros_usados.h"
#include "efd/blocks/bloco_m.h"
#include "efd/blocks/blocos_vazios.h"
#include "efd/pendencias_nfe.h"
#include "efd/perguntas_geracao.h"
#include "efd/trava_execucao.h"
#include "efd/validacao_geracao.h"
#include "errors/tratamento_erro.h"
#include "sessao/sessao_programa.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

bool soNumero(const std::string& s) {
    const std::string t = Trim(s);
    return !t.empty() && t.size() < 9 && Fun_Somente_Numeros(t) == t;
}

bool escreverBloco(char bloco) {
    switch (bloco) {
        case '0': return Fun_Bloco_0();
        case 'A': return Fun_Bloco_A();
        case 'C': return Fun_Bloco_C();
        case 'D': return Fun_Bloco_D(execucao().escritor);
        case 'M': return Fun_Bloco_M(execucao().escritor);
        case 'F': return Fun_Bloco_F();
        case 'I': return Fun_Bloco_I();
        case 'P': return Fun_Bloco_P();
        case '1': return Fun_Bloco_1();
        case '9': return execucao().escritor.Fun_Bloco_9();
        default: return Fun_Bloco_Sem_Dados(bloco);
    }
}

}  // namespace

void Sub_Reportar_Excecao(const std::exception& e, const std::string& rotina) {
    if (const auto* b = dynamic_cast<const ErroBanco*>(&e)) Sub_MsgErr_GravaLog(b->numero, b->what(), rotina);
    else Sub_MsgErr_GravaLog(0, e.what(), rotina);
}

std::string Hora_Log() { return Data::agora().formatar("hh:nn:ss"); }

bool Gravar_Registro(std::string_view reg, ValoresCampo valores, const std::string& rotina) {
    EscritorEFD& w = execucao().escritor;
    const int errosAntes = w.Erros_Construcao();
    if (w.Gravar(reg, valores, rotina)) return true;
    // The builder refused the line (reported already): the block goes on without it.
    return w.Erros_Construcao() > errosAntes;
}

void Gravar_Registro_Ou_Falhar(std::string_view reg, ValoresCampo valores,
                               const std::string& rotina) {
    if (!Gravar_Registro(reg, valores, rotina))
        throw std::runtime_error("Não foi possível gravar o registro " + std::string(reg));
}

GanchosGeracao& ganchosGeracao() { return execucao().ganchos; }

bool Fun_Executar_Critica() {
    const auto& critica = ganchosGeracao().criticaEstaOK;
    return critica ? critica() : true;
}

bool Fun_Concluir_Arquivos(ArquivosProvisorios& arquivos, const std::vector<std::string>& anteriores,
                           std::string* erro) {
    if (arquivos.falhou()) {
        *erro = arquivos.erro();
        return false;
    }
    if (!arquivos.efetivar(anteriores)) {
        *erro = arquivos.erro();
        return false;
    }
    return true;
}

bool Fun_Blocos_Layout_EFD(const std::string& caminho) {
    ExecucaoSPED& r = execucao();
    EscritorEFD& w = r.escritor;
    // Block C's first batch of documents is read in the background from block 0 on, block D's
    // documents from the start of block C; what was not taken is let go with the file, however
    // it ends.
    struct SemLeiturasAdiante {
        ~SemLeiturasAdiante() {
            Fun_Descartar_Bloco_C_Adiante();
            Fun_Descartar_Bloco_D_Adiante();
        }
    } semLeiturasAdiante;
    try {
        std::error_code ec;
        fs::remove(fs::path(caminho), ec);
        if (!w.abrir(caminho)) {
            r.mensagem("", true);
            return false;
        }
        r.caminhoArquivo = caminho;
        // What the records refer to is gathered while they are written, for the registers'
        // rewrite at the end.
        CadastrosUsadosEmParalelo usados;
        w.copiarPara([&usados](std::string_view bytes) { usados.escrever(bytes); });
        struct SemCopia {
            EscritorEFD& w;
            ~SemCopia() { w.copiarPara(nullptr); }
        } semCopia{w};
        const Data inicio = Data::analisar(r.dataInicial).value_or(Data{});
        for (char bloco : Blocos_do_Leiaute(Versao_Leiaute_Periodo(inicio))) {
            ui().processarEventos();
            if (bloco == '0') Fun_Ler_Bloco_C_Adiante();
            if (bloco == 'C') Fun_Ler_Bloco_D_Adiante();
            const bool ok = escreverBloco(bloco);
            // Cancel and the closing of the screen are seen between blocks: nothing more is
            // written once either was asked for.
            if (r.abortado()) {
                w.fechar();
                return false;
            }
            if (!ok) {
                w.fechar();
                r.mensagem("", true);
                return false;
            }
        }
        const bool fechado = w.fechar();
        // A line whose data could not give valid values was left out: the file would be refused
        // by the authority's validator, so the run fails and names every row to fix.
        if (w.Erros_Construcao() > 0) {
            r.mensagem("", true);
            r.mensagem(" " + std::to_string(w.Erros_Construcao()) +
                           " registro(s) com dados inválidos; corrija-os e gere o arquivo de novo:", true);
            for (const std::string& m : w.Mensagens_Erro()) r.mensagem("  - " + m, true);
            if (w.Erros_Construcao() > static_cast<int>(w.Mensagens_Erro().size())) r.mensagem("  ...", true);
            std::error_code ec2;
            fs::remove(fs::path(caminho), ec2);
            return false;
        }
        if (!fechado) return false;
        // Registers that no record of the finished file refers to are taken out.
        ResultadoDepuracao depuracao = Fun_Depurar_Cadastros(caminho, r.linha0111, ACHADOS_NO_LOG, &usados);
        r.validacaoDoArquivo = std::move(depuracao.validacao);
        if (!depuracao.ok) {
            Sub_MsgErr_GravaLog(0, "Não foi possível retirar os cadastros não usados do arquivo " + caminho,
                                "mod_EFD_Pis_Cofins.Fun_Blocos_Layout_EFD");
            r.mensagem("", true);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        w.fechar();
        r.mensagem("", true);
        Sub_Reportar_Excecao(e, "mod_EFD_Pis_Cofins.Fun_Blocos_Layout_EFD");
        return false;
    }
}

RetornoGeracao Gerar_Arquivo_EFD(SessaoPrograma& sessao, ExecucaoSPED& run, const ParametrosGeracao& p) {
    SessaoPrograma::EmUso usoSessao(sessao);
    ExecucaoEmUso usoRun(run);
    return Gerar_Arquivo_EFD(p);
}

RetornoGeracao Gerar_Arquivo_EFD(const ParametrosGeracao& p) {
    ExecucaoSPED& r = execucao();
    Interacao& tela = ui();
    RetornoGeracao ret;
    TravaExecucao trava;
    // The run's temporaries live on this function's stack: no pointer to them outlives it.
    struct SemProvisorios {
        ExecucaoSPED& r;
        ~SemProvisorios() { r.provisorios = nullptr; }
    } semProvisorios{r};
    auto parar = [&](ResultadoGeracao resultado, const std::string& texto, Icone icone) {
        if (!texto.empty()) tela.mensagem(texto, icone);
        ret.resultado = resultado;
        ret.mensagem = texto;
        tela.ocupado(false);
        return ret;
    };
    // A failure the person sees once (the message) and the log keeps.
    auto registrar = [](const std::string& texto) {
        sub_Grava_Log("Err", texto + " (" + sessao().nomeExecutavel + ":frm_Ope_Gerar_Arquivo.Botao_Gerar_Click)", true, true);
    };
    // A step the database refused: nothing of it stays, the message names it.
    auto falhaBanco = [&](const std::string& passo, const std::string& erro) {
        r.falhaExecucao = passo + ": " + erro;
        r.mensagem("", true);
        r.mensagem(" " + r.falhaExecucao, true);
        r.mensagem(" Não foi possível gerar o arquivo!", true);
        r.linhaFim();
        return parar(ResultadoGeracao::FalhaBanco, r.falhaExecucao, Icone::Erro);
    };
    auto cancelado = [&]() {
        // The check run may have said it already at its cancel point.
        if (r.log.find(" Operação Cancelada!") == std::string::npos) {
            r.mensagem("", true);
            r.mensagem(" Operação Cancelada!", true);
        }
        r.linhaFim();
        r.progresso(r.progressoMax);
        ret.resultado = ResultadoGeracao::Cancelado;
        tela.ocupado(false);
        return ret;
    };

    try {
        const OpcoesGeracao& o = p.opcoes;
        if (!o.NfVenda && !o.NfEntrada && !o.NfCompra && !o.NfCupom && !o.NfVendaNaoECF)
            return parar(ResultadoGeracao::SemOpcao, "É necessário ter alguma opção selecionada na configuração!",
                         Icone::Informacao);

        tela.ocupado(true);
        r.reiniciar();
        r.opcoes = o;
        r.usaUN = p.usaUN;
        r.retiraICMS_PISCOFINS = p.retiraICMS_PISCOFINS;
        r.contabilista = p.contabilista;
        r.tipoPeriodo = p.tipo;
        r.mes = p.mes;
        r.ano = p.ano;
        r.caminhoRelatorioValidacao = sessao().caminho("LOGs/SPED_PC_-_Erros_Validacao.txt");
        r.caminhoArquivo.clear();
        if (p.salvarEscolhas) {
            configINIsped& cfg = cfgSPED();
            cfg.SPED_Contab = static_cast<int>(p.contabilista);
            if (soNumero(p.indNaturezaPJ)) cfg.SPED_IndNatPJ = std::stoi(Trim(p.indNaturezaPJ));
            if (soNumero(p.indAtividade)) cfg.SPED_IndTipAtvPrepod = std::stoi(Trim(p.indAtividade));
            cfg.SalvarSPED();
        }

        std::string erro;
        const Data hoje = p.hoje.vazia() ? Data::hoje() : p.hoje;
        auto periodo = Fun_Calcula_Periodo(p.tipo, p.mes, p.ano, p.dataIni, p.dataFim, hoje, &erro);
        if (!periodo) return parar(ResultadoGeracao::PeriodoInvalido, erro, Icone::Informacao);
        r.dataInicial = periodo->inicio;
        r.dataFinal = periodo->fim;
        r.inicio = *Data::analisar(r.dataInicial);
        r.fim = *Data::analisar(r.dataFinal);
        // Only a period that could be read earns the warning about the validator.
        if (p.tipo != TipoPeriodo::MesCompleto)
            tela.mensagem("******** ATENÇÃO ******** \nEsse arquivo NÃO PODERÁ ser validado no PVA. "
                          "Para validar escolha o período COMPLETO do mês.",
                          Icone::Erro);

        Camada_BaseDados& db = banco();
        // One job at a time over the base and, on the server, over the company's month.
        if (!trava.adquirir(db, r.inicio, r.fim)) {
            r.falhaExecucao = trava.mensagem();
            registrar(trava.mensagem());
            return parar(trava.ocupada() ? ResultadoGeracao::EmAndamento : ResultadoGeracao::Erro, trava.mensagem(),
                         Icone::Aviso);
        }
        // Daruma printers stored their serial cut to 15 characters in the coupons; the brand is
        // compared without regard to case, as the register keeps it as typed.
        {
            TransacaoPasso passo(db);
            auto daruma = db.CONSULTA_Carregar("SELECT MarcaImpressora FROM TABELA_REDUCAOZ WHERE " +
                                               db.Con_Ucase("MarcaImpressora") + " = " + db.Con_Texto("DARUMA") +
                                               " LIMIT 1");
            if (daruma && !daruma->vazio()) sAtualizaSerialDaruma_Nota1();
            if (!passo.confirmar()) return falhaBanco("Atualizando o número de série dos cupons Daruma", passo.erro());
        }

        if (!pPega_Unidade_Negocio()) {
            r.mensagem("Não Foi Possível Carregar as Unidades de Negócio!", true);
            r.linhaFim();
            return parar(ResultadoGeracao::SemUnidades, {}, Icone::Informacao);
        }

        const int ano = p.tipo == TipoPeriodo::Intervalo ? r.inicio.ano : p.ano;
        if (ano >= 2100 || ano <= 2010)
            return parar(ResultadoGeracao::AnoInvalido, "O ANO da Apuração tem que ser Maior ou Igual a 2011!",
                         Icone::Informacao);

        const Data fimDia = Data::de(r.fim.ano, r.fim.mes, r.fim.dia, 23, 59, 59);
        auto notas = db.CONSULTA_Carregar(" SELECT Link  FROM TABELA_NOTA1  WHERE DIA BETWEEN " +
                                          db.Con_DataHora(r.inicio) + " AND " + db.Con_DataHora(fimDia, true) +
                                          " AND UNIDADE_NEGOCIO IN (" + r.unidades + ")  LIMIT 1");
        if (!notas || notas->vazio())
            return parar(ResultadoGeracao::SemNotas,
                         "Não Existem Notas para o Período Escolhido e/ou não existem notas para a(s) unidade(s) "
                         "escolhida(s).",
                         Icone::Erro);

        if (p.contabilista < 0)
            return parar(ResultadoGeracao::SemIndicador, "O Contabilista precisa ser definido!", Icone::Erro);
        if (Trim(p.indNaturezaPJ).empty())
            return parar(ResultadoGeracao::SemIndicador, "O Indicador da Natureza precisa ser definido!",
                         Icone::Informacao);
        if (!p.indSituacaoEspecial)
            return parar(ResultadoGeracao::SemIndicador,
                         "O Indicador de Tipo de Atividade Especial precisa ser definido!", Icone::Informacao);
        if (Trim(p.indAtividade).empty())
            return parar(ResultadoGeracao::SemIndicador, "O Indicador de Tipo de Atividade precisa ser definido!",
                         Icone::Informacao);

        r.linhaInicio();
        r.filtroPadrao = Fun_Monta_Where_Padrao();
        // The check run reads the chosen activity (its NCM check depends on it).
        r.indAtividade = Trim(p.indAtividade);
        const auto criticar = [&r] {
            r.verificacaoDaGeracao = true;
            struct Fim {
                ExecucaoSPED& r;
                ~Fim() { r.verificacaoDaGeracao = false; }
            } fim{r};
            return Fun_Executar_Critica();
        };
        if (!p.semVerificacao && !criticar()) {
            if (r.janelaFechada) return parar(ResultadoGeracao::JanelaFechada, {}, Icone::Informacao);
            if (r.cancelar) return cancelado();
            // The check run could not judge the data: a database error is no inconsistency.
            if (!r.falhaExecucao.empty()) {
                r.mensagem(" Não foi possível gerar o arquivo!", true);
                r.linhaFim();
                ret.resultado = ResultadoGeracao::FalhaBanco;
                ret.mensagem = r.falhaExecucao;
                tela.ocupado(false);
                tela.mensagem(ret.mensagem, Icone::Erro);
                return ret;
            }
            r.mensagem(" Não foi possível gerar o arquivo!", true);
            r.linhaFim();
            tela.ocupado(false);
            tela.mensagem("Existem Inconsistências nas informações dos cadastros que impossibilitam a geração do "
                          "arquivo. \n Verifique o arquivo de log e corrija essas informações!",
                          Icone::Informacao);
            tela.abrirArquivo(r.caminhoRelatorioValidacao);
            ret.resultado = ResultadoGeracao::Bloqueado;
            return ret;
        }

        if (!Fun_Pergunta_Gerar_Arquivo()) return cancelado();
        r.indNaturezaPJ = Trim(p.indNaturezaPJ);
        r.indAtividade = Trim(p.indAtividade);
        r.indSituacaoEspecial = Trim(*p.indSituacaoEspecial);
        tela.ocupado(false);

        const std::string pasta = Pasta_Saida_SPED();
        std::error_code ec;
        fs::create_directories(fs::path(pasta), ec);
        const std::string nome = Fun_Nome_Arquivo("PC", Nome_Mes(p.mes), std::to_string(p.ano));
        ret.caminho = pasta + nome;
        // Everything handed to the person is written aside and replaces the earlier files
        // only at the end of a run that succeeded.
        ArquivosProvisorios arquivos;
        r.provisorios = &arquivos;
        const std::string provisorio = arquivos.provisorio(ret.caminho);
        arquivos.provisorio(pasta + "NFe_com_Pendencias.txt");
        arquivos.provisorio(pasta + "Produtos_com_Pendencias.txt");

        // The blocks only read: a refused read must not leave a file with rows missing.
        db.VigiaIniciar();
        const bool escrito = Fun_Blocos_Layout_EFD(provisorio);
        const Camada_BaseDados::FalhaVigiada falhaLeitura = db.FalhaDaVigia();
        db.VigiaEncerrar();
        if (r.janelaFechada) return parar(ResultadoGeracao::JanelaFechada, {}, Icone::Informacao);
        if (r.cancelar) return cancelado();
        if (falhaLeitura.houve()) return falhaBanco("Gerando o arquivo", TextoFalhaBanco(db, falhaLeitura));
        if (!escrito) {
            r.mensagem(" Não foi Possivel Gerar o Arquivo!", true);
            r.linhaFim();
            const std::string texto =
                r.escritor.gravacaoSemFalhas()
                    ? "Não foi possível gerar o arquivo " + ret.caminho + ": a gravação dos blocos foi interrompida "
                      "(veja as mensagens anteriores e LOGs/Log_Err.txt). Os arquivos anteriores do período foram "
                      "mantidos."
                    : "Não foi possível gravar o arquivo " + ret.caminho + " por inteiro (disco cheio ou sem "
                      "permissão?). Os arquivos anteriores do período foram mantidos.";
            registrar(texto);
            return parar(ResultadoGeracao::FalhaEscrita, texto, Icone::Erro);
        }

        const GanchosGeracao& g = ganchosGeracao();
        if (r.nfeDeixadaDeFora) {
            if (g.fecharRelatorioNFe) g.fecharRelatorioNFe();
            else fNFE_Invalida("", 0, "", "", {}, "", "", "", true);
        }
        const bool produtosPendentes = g.verificarProdutosC175 ? g.verificarProdutosC175() : Fun_Verifica_PIS_COFINS_C175();
        // A file our validator refuses is never reported as generated, nor put in the place of
        // the earlier one: it is kept aside under the error name.
        if (ganchosGeracao().arquivoFechado) {
            // What it does to the file is validated anew.
            ganchosGeracao().arquivoFechado(provisorio);
            r.validacaoDoArquivo.reset();
        }
        const ValidacaoArquivoGerado validacao = Validar_Arquivo_Gerado(provisorio, ret.caminho);
        if (!validacao.aprovado) {
            ret.caminho = validacao.caminho;
            r.mensagem(" O arquivo gerado tem erros de validação!", true);
            r.linhaFim();
            registrar("O arquivo gerado tem erros de validação (" + validacao.resumo + "): " + validacao.caminho);
            return parar(ResultadoGeracao::ComErros,
                         "O arquivo gerado tem erros que o validador da Receita recusaria (" + validacao.resumo +
                             ").\nEle foi mantido em " + validacao.caminho +
                             " para conferência. Veja os erros no log da geração.",
                         Icone::Erro);
        }

        std::string erroConclusao;
        if (!Fun_Concluir_Arquivos(arquivos, Arquivos_do_Mes(nome, pasta), &erroConclusao)) {
            r.mensagem(" Não foi Possivel Gerar o Arquivo!", true);
            r.linhaFim();
            const std::string texto = erroConclusao + ". Os arquivos anteriores do período foram mantidos.";
            registrar(texto);
            return parar(ResultadoGeracao::FalhaEscrita, texto, Icone::Erro);
        }
        r.provisorios = nullptr;

        r.mensagem(" Arquivo Gerado com Sucesso!", true);
        r.progresso(r.progressoMax);
        r.linhaFim();
        tela.mensagem("Arquivo gerado com sucesso!", Icone::Informacao);
        if (r.nfeDeixadaDeFora) {
            tela.mensagem("Existem NFe's com pendências. Essas NFe's não foram inclusas no arquivo!", Icone::Informacao);
            tela.abrirArquivo(pasta + "NFe_com_Pendencias.txt");
        }
        if (produtosPendentes) {
            tela.mensagem("Existem Produtos com pendências.", Icone::Informacao);
            tela.abrirArquivo(pasta + "Produtos_com_Pendencias.txt");
        }
        ret.resultado = ResultadoGeracao::Gerado;
        return ret;
    } catch (const std::exception& e) {
        tela.ocupado(false);
        Sub_Reportar_Excecao(e, "frm_Ope_Gerar_Arquivo.Botao_Gerar_Click");
        ret.resultado = ResultadoGeracao::Erro;
        return ret;
    }
}

}  // namespace zelta
