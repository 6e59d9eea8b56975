// The assessment screens on a small database, and the grid print read back from its PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/reports/frm_con_apuracao_cst.h"
#include "gui/reports/frm_con_apuracao_pc_produto.h"
#include "gui/reports/frm_ope_exportar.h"
#include "gui/reports/frm_ope_impressao.h"
#include "gui/reports/superficie_qt.h"
#include "pausa_trabalho.h"
#include "support/ambiente_sessao.h"
#include "support/comando_teste.h"
#include "support/dados_teste.h"

using namespace zelta;
namespace fs = std::filesystem;

namespace {

GradeRelatorio gradeCom(int linhas, int resumo) {
    GradeRelatorio g;
    g.titulo = "Apuração por CST de 01/03/2024 até 31/03/2024";
    g.legenda = "Todas as operações";
    g.colunas = {{"CST", 1200, Alinhamento::Centro, "", true}, {"Valor PIS", 2100, Alinhamento::Direita, "STANDARD", true}};
    for (int i = 1; i <= linhas; ++i)
        g.linhas.push_back({{{"L" + std::to_string(i), {}}, {"", Currency::deInteiro(i)}}});
    for (int i = 1; i <= resumo; ++i) g.resumo.push_back({"Linha de resumo " + std::to_string(i), ""});
    return g;
}

// The text of each page of a PDF.
std::vector<std::string> paginasPdf(const fs::path& pdf, int paginas) {
    std::vector<std::string> v;
    for (int p = 1; p <= paginas; ++p)
        v.push_back(teste::ExecutarComando("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" +
                                               pdf.string() + "' -",
                                           false)
                        .texto);
    return v;
}

int paginasDoPdf(const fs::path& pdf) {
    const auto s = teste::ExecutarComando("pdfinfo '" + pdf.string() + "' | grep '^Pages:'", false);
    return s.codigo == 0 ? std::atoi(s.texto.substr(6).c_str()) : -1;
}

struct PastaTemp {
    fs::path p = fs::temp_directory_path() / ("zelta_rel_gui_" + std::to_string(::getpid()));
    PastaTemp() { fs::create_directories(p); }
    ~PastaTemp() { fs::remove_all(p); }
};

}  // namespace

TEST(ImpressaoPdf, GradeComCabecalhoNumeroDePaginaEResumoNaUltima) {
    PastaTemp t;
    const fs::path arq = t.p / "grade.pdf";
    auto s = SuperficieQt::pdf(arq.string(), 1);
    ASSERT_TRUE(s);
    const TrabalhoImpressao r =
        ImprimirGrade(gradeCom(100, 3), *s, {}, {"EMPRESA TESTE", "11.01.001", Data::de(2024, 4, 2, 9, 5)});
    ASSERT_EQ(r.resultado, ResultadoImpressao::Impresso);
    EXPECT_FALSE(fs::exists(arq.string() + ".tmp.pdf"));
    // Whatever the font's height, the rows fill whole pages of lines-per-page rows.
    const int lpp = r.linhasPorPagina;
    const int paginasLinhas = (100 + lpp - 1) / lpp;
    const int naUltima = 100 - (paginasLinhas - 1) * lpp;
    // Three summary lines need four lines left on the last page.
    const int esperadas = paginasLinhas + (lpp - naUltima < 4 ? 1 : 0);
    EXPECT_EQ(r.paginas, esperadas);
    ASSERT_EQ(paginasDoPdf(arq), r.paginas);
    const auto paginas = paginasPdf(arq, r.paginas);
    for (int p = 0; p < r.paginas; ++p) {
        EXPECT_NE(paginas[p].find("Pág. " + std::to_string(p + 1)), std::string::npos) << p;
        EXPECT_NE(paginas[p].find("EMPRESA TESTE"), std::string::npos);
        EXPECT_NE(paginas[p].find("Apuração por CST de 01/03/2024 até 31/03/2024 [Todas as operações]"), std::string::npos);
        EXPECT_NE(paginas[p].find("Valor PIS"), std::string::npos);
    }
    EXPECT_NE(paginas[0].find("L1"), std::string::npos);
    EXPECT_NE(paginas[paginasLinhas - 1].find("L100"), std::string::npos);
    EXPECT_NE(paginas.back().find("Linha de resumo 3"), std::string::npos);
    EXPECT_EQ(paginas.front().find("Linha de resumo"), std::string::npos);
}

TEST(ImpressaoPdf, CancelarNaoDeixaArquivo) {
    PastaTemp t;
    const fs::path arq = t.p / "cancelado.pdf";
    auto s = SuperficieQt::pdf(arq.string(), 1);
    ASSERT_TRUE(s);
    AcompanhamentoImpressao a;
    int n = 0;
    a.cancelado = [&] { return ++n == 50; };
    EXPECT_EQ(ImprimirGrade(gradeCom(100, 0), *s, {}, {}, a).resultado, ResultadoImpressao::Cancelado);
    s.reset();
    EXPECT_FALSE(fs::exists(arq));
    EXPECT_FALSE(fs::exists(arq.string() + ".tmp.pdf"));
}

namespace {
void dadosDeMarco(teste::AmbienteSessao& amb) {
    amb.criarBanco();
    amb.sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
    teste::DadosTeste d(amb.db);
    d.unidade({}).produto({.codigo = "1", .descricao = "ARROZ"});
    d.nota({.link = 1, .dia = Data::de(2024, 3, 5), .itens = {{.valor = Currency::deInteiro(100)}}});
    d.nota({.link = 2, .tipo = 5, .dia = Data::de(2024, 3, 6), .cfop = "1.102",
            .itens = {{.valor = Currency::deInteiro(200), .cfop = "1.102", .cstPis = 50, .cstCofins = 50}}});
}
}  // namespace

TEST(ApuracaoCSTTela, ConsultaMostraGradeResumoEExporta) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    frm_Con_Apuracao_CST tela(nullptr, Data::de(2024, 3, 20));
    tela.show();
    EXPECT_EQ(tela.MesApuracao->currentText(), QStringLiteral("Março"));
    EXPECT_FALSE(tela.cmdResumo->isEnabled());
    tela.Botao_Ok->click();
    tela.aguardarTrabalho();
    ASSERT_EQ(tela.Grid->rowCount(), 4);
    EXPECT_EQ(tela.Grid->item(0, 0)->text(), QStringLiteral("Entradas"));
    EXPECT_EQ(tela.Grid->item(1, 1)->text(), QStringLiteral("200,00"));
    EXPECT_EQ(tela.Grid->item(3, 2)->text(), QStringLiteral("1,65"));
    EXPECT_TRUE(tela.Grid->isColumnHidden(5));
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Apuração por CST de 01/03/2024 até 31/03/2024"));
    EXPECT_TRUE(tela.cmdResumo->isEnabled());
    tela.cmdResumo->trigger();
    EXPECT_EQ(tela.paginas->currentIndex(), 2);
    tela.resumo->grab();   // draws the summary and its chart on the window

    // Export to HTML: the file is written and the person is offered to open it.
    frm_Ope_Exportar_ExcelHtml exp(tela.grade(), "Apuração por CST");
    const fs::path arq = amb.dir / "cst.htm";
    exp.escolherArquivo = [&](const std::string& tipo, const QString& proposto) {
        EXPECT_EQ(tipo, "HTML");
        EXPECT_TRUE(proposto.endsWith(QStringLiteral("/Html/Apuração por CST.htm"))) << proposto.toStdString();
        return QString::fromStdString(arq.string());
    };
    exp.optHtml->setChecked(true);
    amb.ui.respostas = {Resposta::Sim};
    EXPECT_TRUE(exp.Botao_Ok_Click());
    EXPECT_TRUE(fs::exists(arq));
    EXPECT_EQ(amb.ui.abertos, std::vector<std::string>{arq.string()});
    // The same file again, answered No: nothing is written.
    const auto antes = fs::last_write_time(arq);
    amb.ui.respostas = {Resposta::Nao};
    EXPECT_FALSE(exp.Botao_Ok_Click());
    EXPECT_EQ(fs::last_write_time(arq), antes);
    EXPECT_TRUE(exp.optExcel->isChecked());
}

// The Cancel button of the running job's progress window.
void cancelar(TelaApuracao& tela) {
    ASSERT_NE(tela.progresso(), nullptr);
    auto* botao = tela.progresso()->findChild<QPushButton*>();
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(botao->text(), QStringLiteral("&Cancelar"));
    botao->click();
    EXPECT_EQ(tela.progresso()->labelText(), QStringLiteral("Cancelando..."));
}

// The query and the print run off the window's thread behind a progress window: the window
// keeps turning, Cancel drops what the job would have shown, and a finished print is a PDF of
// the grid; a cancelled one leaves no file.
TEST(ApuracaoCSTTela, ConsultaEImpressaoForaDaJanelaComProgressoECancelar) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    frm_Con_Apuracao_CST tela(nullptr, Data::de(2024, 3, 20));
    tela.show();
    teste::Pausa pausa;
    tela.aoIniciarTrabalho = [&] { pausa.chegar(); };
    int batidas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(5);

    // A query cancelled while it runs shows nothing.
    ASSERT_TRUE(tela.Consultar());
    ASSERT_TRUE(pausa.esperarChegada());
    ASSERT_NE(tela.progresso(), nullptr);
    EXPECT_TRUE(tela.progresso()->isVisible());
    EXPECT_EQ(tela.progresso()->windowTitle(), QStringLiteral("Consultando..."));
    EXPECT_FALSE(tela.barra->isEnabled());
    EXPECT_FALSE(tela.Consultar());   // one job at a time
    const int antes = batidas;
    EXPECT_TRUE(teste::EsperarAte([&] { return batidas > antes + 2; }));   // the window's loop runs
    cancelar(tela);
    pausa.liberar();
    EXPECT_TRUE(teste::EsperarAte([&] { return !tela.emExecucao(); }));
    EXPECT_EQ(tela.Grid->rowCount(), 0);
    EXPECT_EQ(tela.paginas->currentIndex(), 0);
    EXPECT_TRUE(tela.barra->isEnabled());
    EXPECT_TRUE(amb.ui.registros.empty());

    // The same query to its end fills the grid.
    ASSERT_TRUE(tela.Consultar());
    ASSERT_TRUE(pausa.esperarChegada());
    pausa.liberar();
    tela.aguardarTrabalho();
    ASSERT_EQ(tela.Grid->rowCount(), 4);
    EXPECT_EQ(tela.resultado().entradas.basePis, Currency::deInteiro(200));

    // The grid printed to a PDF: the progress window says so while the job holds.
    PastaTemp t;
    const fs::path pdf = t.p / "cst.pdf";
    tela.escolherDestino = [&](bool soResumo, DestinoImpressao& d) {
        EXPECT_FALSE(soResumo);
        d.impressora = SALVAR_PDF;
        d.arquivoPdf = pdf.string();
        return true;
    };
    tela.cmdImprimir->trigger();
    ASSERT_TRUE(pausa.esperarChegada());
    ASSERT_NE(tela.progresso(), nullptr);
    EXPECT_EQ(tela.progresso()->windowTitle(), QStringLiteral("Imprimindo"));
    EXPECT_TRUE(sessaoImpressao().imprimindo);
    pausa.liberar();
    tela.aguardarTrabalho();
    EXPECT_FALSE(sessaoImpressao().imprimindo);
    ASSERT_EQ(paginasDoPdf(pdf), 1);
    const std::string texto = paginasPdf(pdf, 1)[0];
    EXPECT_NE(texto.find("Apuração por CST de 01/03/2024 até 31/03/2024"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Valor Pis: R$ 3,30"), std::string::npos) << texto;   // the summary lines after the rows

    // Cancelled before its first row: nothing sent, no file, not even a temporary one.
    const fs::path cancelado = t.p / "cancelado.pdf";
    tela.escolherDestino = [&](bool, DestinoImpressao& d) {
        d.impressora = SALVAR_PDF;
        d.arquivoPdf = cancelado.string();
        return true;
    };
    tela.cmdImprimir->trigger();
    ASSERT_TRUE(pausa.esperarChegada());
    cancelar(tela);
    pausa.liberar();
    tela.aguardarTrabalho();
    EXPECT_FALSE(fs::exists(cancelado));
    EXPECT_FALSE(fs::exists(cancelado.string() + ".tmp.pdf"));
    EXPECT_TRUE(amb.ui.registros.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    relogio.stop();
}

// Closing the screen while its query runs: it goes away at once and is closed for good when
// the query returns; the answer is not shown.
TEST(ApuracaoProdutoTela, FecharDuranteAConsultaFechaQuandoElaVolta) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    QPointer<frm_Con_Apuracao_PC_Produto> tela = new frm_Con_Apuracao_PC_Produto(nullptr, Data::de(2024, 3, 31));
    tela->setAttribute(Qt::WA_DeleteOnClose);
    tela->show();
    teste::Pausa pausa;
    tela->aoIniciarTrabalho = [&] { pausa.chegar(); };
    ASSERT_TRUE(tela->Consultar());
    ASSERT_TRUE(pausa.esperarChegada());
    tela->close();
    EXPECT_FALSE(tela.isNull());
    EXPECT_FALSE(tela->isVisible());
    pausa.liberar();
    EXPECT_TRUE(teste::EsperarAte([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tela.isNull();
    }));
    EXPECT_FALSE(amb.ui.contem("Nenhum registro"));
}

TEST(ApuracaoCSTTela, MesVazioAvisaEFicaNaSelecao) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    frm_Con_Apuracao_CST tela(nullptr, Data::de(2024, 7, 1));
    tela.Botao_Ok->click();
    tela.aguardarTrabalho();
    EXPECT_TRUE(amb.ui.contem("Nenhum registro no período de seleção informado!"));
    EXPECT_EQ(tela.paginas->currentIndex(), 0);
}

TEST(ApuracaoProdutoTela, ConsultaComGruposDeColunasEAspasRecusadas) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    frm_Con_Apuracao_PC_Produto tela(nullptr, Data::de(2024, 3, 31));
    tela.Botao_Ok->click();
    tela.aguardarTrabalho();
    ASSERT_EQ(tela.Grid->rowCount(), 2);   // the group row and ARROZ
    EXPECT_EQ(tela.Grid->item(0, 5)->text(), QStringLiteral("PIS"));
    EXPECT_EQ(tela.Grid->columnSpan(0, 5), 4);
    EXPECT_EQ(tela.Grid->item(1, 1)->text(), QStringLiteral("ARROZ"));
    EXPECT_EQ(tela.Grid->item(1, 5)->text(), QStringLiteral("R$ 3,30"));
    EXPECT_EQ(tela.Grid->item(1, 7)->text(), QStringLiteral("R$ 1,65"));
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Apuração por Produto de 01/03/2024 até 31/03/2024"));

    tela.DataIni->setText(QStringLiteral("31/03/2024"));
    tela.Datafim->setText(QStringLiteral("01/03/2024"));
    tela.Botao_Ok->click();
    EXPECT_FALSE(tela.emExecucao());
    EXPECT_TRUE(amb.ui.contem("Período inválido! A data inicial é maior do que a data final."));
}

TEST(RelatoriosFaixa, ComandosAbremAsTelasDeApuracao) {
    teste::AmbienteSessao amb;
    dadosDeMarco(amb);
    Principal janela;
    janela.show();
    janela.executarComando(cmd::APURACAO_CST);
    EXPECT_NE(qobject_cast<frm_Con_Apuracao_CST*>(janela.telaAberta(cmd::APURACAO_CST)), nullptr);
    janela.executarComando(cmd::APURACAO_PRODUTO);
    EXPECT_NE(qobject_cast<frm_Con_Apuracao_PC_Produto*>(janela.telaAberta(cmd::APURACAO_PRODUTO)), nullptr);
    EXPECT_FALSE(amb.ui.contem("não está disponível nesta versão"));
}

TEST(DialogoImpressao, SalvarComoPdfSempreNaListaEConfiguracaoGuardada) {
    sessaoImpressao() = {};
    {
        frm_Ope_Impressao d(false, false);
        ASSERT_GE(d.lstImpressoras->count(), 1);
        EXPECT_EQ(d.lstImpressoras->item(d.lstImpressoras->count() - 1)->text(), QStringLiteral("Salvar como PDF"));
        d.lstImpressoras->setCurrentRow(d.lstImpressoras->count() - 1);
        // No file chosen: the dialog stays open, nothing is kept.
        d.perguntarArquivo = [] { return QString(); };
        d.botImprimir_Click();
        EXPECT_EQ(d.Resultado, "CANCELADO");
        d.perguntarArquivo = [] { return QStringLiteral("/tmp/relatorio"); };
        d.optPaisagem->setChecked(true);
        d.txtIntervalo->setValue(5);
        d.botImprimir_Click();
        EXPECT_EQ(d.Resultado, "OK");
        EXPECT_EQ(d.arquivoPdf, "/tmp/relatorio.pdf");
    }
    EXPECT_EQ(sessaoImpressao().orientacao, 2);
    EXPECT_EQ(sessaoImpressao().intervalo, 5);
    // The next dialog starts from the kept choices; the summary print hides both groups.
    frm_Ope_Impressao outro(false, false);
    EXPECT_TRUE(outro.optPaisagem->isChecked());
    EXPECT_EQ(outro.txtIntervalo->value(), 5);
    frm_Ope_Impressao resumo(true, true);
    EXPECT_FALSE(resumo.optRetrato->parentWidget()->isEnabled());
    EXPECT_FALSE(resumo.txtIntervalo->parentWidget()->isEnabled());
    sessaoImpressao() = {};
}
