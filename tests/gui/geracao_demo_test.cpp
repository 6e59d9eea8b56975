// The generation screen on the demo database as a person uses it: maximised inside the main
// window it generates the demo month while the window keeps turning, and tells the result; on
// the dirty demo the failing checks say so in the log and the report's sections are listed in
// the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "config/class_ini.h"
#include "demo/demo.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/base/trabalho.h"
#include "gui/efd/dlg_pendencias.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "pausa_trabalho.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

bool EsperarAteNoLog(frm_Ope_Gerar_Arquivo* tela, const QString& trecho) {
    QElapsedTimer t;
    t.start();
    while (!tela->txtMensagemGeracao->toPlainText().contains(trecho)) {
        if (t.elapsed() > 120000 || !tela->emExecucao()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class GeracaoDemo : public testing::TestWithParam<bool> {
protected:
    virtual long long itens() const { return 0; }
    void SetUp() override {
        OpcoesDemo demo;
        demo.diretorioBase = amb.dir.string();
        demo.sujo = GetParam();
        demo.itens = itens();
        ASSERT_TRUE(CriarDemo(demo));
        for (const char* chave : {"NfVenda", "NfEntrada", "NfCompra", "NfCupom", "NfVendaNaoECF"})
            ClassINI::WriteString("SPED_FISCAL", chave, "True");
        OpcoesInicio inicio;
        inicio.diretorioBase = amb.dir.string();
        pIniciarSessao(inicio);
        iniciada = true;
        janela = std::make_unique<Principal>();
        janela->definirLinhaComando(QStringLiteral("LOGIN:USUARIO=1;SENHA=demo"));
        janela->resize(1366, 768);
        janela->show();
        janela->montarBarras();
        ASSERT_TRUE(janela->pLogar_Funcionario());
    }
    void TearDown() override {
        TrabalhoSegundoPlano::aguardar();
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (iniciada) pEncerrarSessao();
    }
    // The generation screen, maximised inside the main window, on the demo month.
    frm_Ope_Gerar_Arquivo* geracaoMaximizada() {
        auto* tela = qobject_cast<frm_Ope_Gerar_Arquivo*>(janela->abrirTela(cmd::GERAR_ARQUIVO));
        if (!tela) return nullptr;
        qobject_cast<QMdiSubWindow*>(tela->parentWidget())->showMaximized();
        tela->MesApuracao->setCurrentIndex(DEMO_MES - 1);
        tela->AnoApuracao->setValue(DEMO_ANO);
        for (QComboBox* c : {tela->cbContabilista, tela->cbNaturezaPj, tela->cbTipoAtivPrepo})
            if (c->currentIndex() < 0) c->setCurrentIndex(0);
        return tela;
    }
    AmbienteSessao amb;
    std::unique_ptr<Principal> janela;
    bool iniciada = false;
};

TEST_P(GeracaoDemo, MaximizadaGeraComAJanelaRespondendoEMostraOResultado) {
    auto* tela = geracaoMaximizada();
    ASSERT_NE(tela, nullptr);
    // The window's own timer keeps firing while the run works: its loop is never held up.
    int batidas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(5);
    QStringList ativadas;
    QObject::connect(janela->area(), &QMdiArea::subWindowActivated, [&](QMdiSubWindow* j) {
        if (j && j->widget()) ativadas << j->widget()->windowTitle();
    });

    ASSERT_TRUE(tela->Botao_Gerar_Click());
    const RetornoGeracao r = tela->aguardarGeracao();
    relogio.stop();
    EXPECT_GT(batidas, 0);
    EXPECT_TRUE(ativadas.contains(QStringLiteral("Recalcular Valores"))) << ss(ativadas.join(", "));
    const QString log = tela->txtMensagemGeracao->toPlainText();

    if (!GetParam()) {
        ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << ss(log);
        // The bar stays full and the panel says where the file is and what it holds.
        EXPECT_EQ(tela->ProgressBar->value(), tela->ProgressBar->maximum());
        EXPECT_TRUE(tela->grupoResultado->isVisible());
        const QString painel = tela->lblResultado->text();
        EXPECT_TRUE(painel.contains(QFileInfo(qs(r.caminho)).fileName().toHtmlEscaped())) << ss(painel);
        EXPECT_TRUE(painel.contains(QStringLiteral("PIS a pagar:"))) << ss(painel);
        EXPECT_EQ(tela->resumo().tamanho, std::filesystem::file_size(r.caminho));
        EXPECT_GT(tela->resumo().documentos, 0);
        EXPECT_TRUE(tela->resumo().problemasArquivo.empty());
        EXPECT_TRUE(tela->btnAbrirArquivo->isEnabled());
        tela->btnAbrirArquivo->click();
        ASSERT_FALSE(amb.ui.abertos.empty());
        EXPECT_EQ(amb.ui.abertos.back(), r.caminho);
        return;
    }

    // Dirty demo: the checks block the file and their lines say it.
    ASSERT_EQ(r.resultado, ResultadoGeracao::Bloqueado) << ss(log);
    int pendentes = 0;
    for (const QString& linha : log.split(QLatin1Char('\n'))) {
        if (linha.contains(QStringLiteral("Verificando Clientes CPF/CNPJ..."))) {
            EXPECT_FALSE(linha.endsWith(QStringLiteral("OK!"))) << ss(linha);
        }
        if (linha.contains(QStringLiteral("PENDENTE"))) ++pendentes;
        // One check per line.
        EXPECT_LE(linha.count(QStringLiteral("Verificando")), 1) << ss(linha);
    }
    EXPECT_GE(pendentes, 3) << ss(log);
    EXPECT_EQ(log.count(QStringLiteral("Operação Cancelada!")), 0);

    // The report's sections, with their counts, are listed inside the program.
    EXPECT_TRUE(tela->grupoResultado->isVisible());
    ASSERT_TRUE(tela->btnPendencias->isEnabled());
    dlg_Pendencias pendencias(tela->resumo());
    QTreeWidget* arvore = pendencias.arvore(0);
    ASSERT_NE(arvore, nullptr);
    QStringList titulos;
    for (int i = 0; i < arvore->topLevelItemCount(); ++i) titulos << arvore->topLevelItem(i)->text(0);
    for (const char* secao : {"CLIENTES - CPF/CNPJ (", "UNIDADE DE NEGÓCIO (", "PRODUTOS - NÃO CADASTRADOS ("}) {
        const bool achou = std::any_of(titulos.begin(), titulos.end(),
                                       [&](const QString& t) { return t.startsWith(QString::fromUtf8(secao)); });
        EXPECT_TRUE(achou) << secao << " / " << ss(titulos.join(" | "));
    }
    EXPECT_TRUE(pendencias.abas->tabText(0).startsWith(QStringLiteral("&Verificações (")));
}

INSTANTIATE_TEST_SUITE_P(Demo, GeracaoDemo, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Suja" : "Limpa"; });

}  // namespace

namespace {

// A base large enough to cancel during block C.
class GeracaoGrande : public GeracaoDemo {
protected:
    long long itens() const override { return 30000; }
};

TEST_P(GeracaoGrande, CancelarNoBlocoCDizOQueFicouDoArquivoAnterior) {
    auto* tela = geracaoMaximizada();
    ASSERT_NE(tela, nullptr);
    // A file of this month from an earlier run.
    const std::string pasta = (amb.dir / "SPED Pis-Cofins").string();
    std::filesystem::create_directories(pasta);
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    RetornoGeracao primeiro = tela->aguardarGeracao();
    ASSERT_EQ(primeiro.resultado, ResultadoGeracao::Gerado);

    // The run waits inside block C while Cancel is pressed.
    Pausa pausa;
    bool parou = false;
    tela->aoLogDoTrabalho = [&](const std::string& acrescimo) {
        if (parou || acrescimo.find("Gravando Notas Fiscais...") == std::string::npos) return;
        parou = true;
        pausa.chegar();
    };
    ASSERT_TRUE(tela->Botao_Gerar_Click());
    ASSERT_TRUE(pausa.esperarChegada());
    ASSERT_TRUE(EsperarAteNoLog(tela, QStringLiteral("Gerando Bloco C")));
    amb.ui.respostas = {Resposta::Sim};
    ASSERT_TRUE(tela->Botao_Cancelar->isEnabled());
    tela->Botao_Cancelar->click();
    pausa.liberar();
    const RetornoGeracao r = tela->aguardarGeracao();
    ASSERT_EQ(r.resultado, ResultadoGeracao::Cancelado) << ss(tela->txtMensagemGeracao->toPlainText()) << amb.ui.contem("cancelar a opera");
    const QString log = tela->txtMensagemGeracao->toPlainText();
    EXPECT_EQ(log.count(QStringLiteral("Operação Cancelada!")), 1) << ss(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Gerando Bloco M"))) << ss(log);
    // The panel names the earlier file and says, as the disk shows, whether it was kept.
    EXPECT_TRUE(tela->grupoResultado->isVisible());
    const QString painel = tela->lblResultado->text();
    EXPECT_TRUE(painel.contains(QStringLiteral("Operação cancelada."))) << ss(painel);
    EXPECT_TRUE(painel.contains(qs(primeiro.caminho).toHtmlEscaped())) << ss(painel);
}

INSTANTIATE_TEST_SUITE_P(Grande, GeracaoGrande, testing::Values(false));

}  // namespace
