// The main window without a database: ribbon contents, command dispatch to child screens,
// the window arrangement commands, themes and the window's smallest size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/janela_principal.h"
#include "base/interacao.h"
#include "gui/app/principal.h"
#include "gui/app/principal_faixa.h"
#include "gui/app/qt_instancia_unica.h"
#include "gui/base/qt_interacao.h"
#include "gui/estilo.h"

using namespace zelta;

namespace {

class PrincipalTeste : public testing::Test {
protected:
    void SetUp() override {
        definirUi(&ui);
        janela = std::make_unique<Principal>();
        janela->montarBarras();
        janela->show();
    }
    void TearDown() override {
        janela.reset();
        definirUi(nullptr);
        definirPastasTemas({});
    }
    InteracaoRoteirizada ui;
    std::unique_ptr<Principal> janela;
};

QString semQuebra(QString s) { return s.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

bool existeEstilo(const std::string& a) { return !CaminhoEstilo(qs(a)).isEmpty(); }

}  // namespace

TEST_F(PrincipalTeste, FaixaTemCadaComandoComLegendaDicaELargura) {
    for (const auto& c : TabelaComandos()) {
        QToolButton* b = janela->faixa()->botao(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(semQuebra(b->text()), qs(c.legenda)) << c.id;
        EXPECT_EQ(b->toolTip(), qs(c.dica));
        EXPECT_GE(b->width(), c.largura) << c.legenda;
        // The caption fits its button: no clipped text.
        for (const QString& linha : b->text().remove(QLatin1Char('&')).split(QLatin1Char('\n')))
            EXPECT_LE(b->fontMetrics().horizontalAdvance(linha), b->width()) << c.legenda;
    }
    EXPECT_EQ(GruposFaixa(), (std::vector<std::string>{"SPED", "Cadastros", "Consultas", "Manutenção"}));
    EXPECT_TRUE(janela->faixa()->rotuloUsuario()->text().startsWith(QStringLiteral("Usuário: ")));
    EXPECT_EQ(janela->faixa()->rotuloVersao()->text(), QStringLiteral("Versão: 11.01.001"));
    EXPECT_TRUE(janela->faixa()->rotuloVersao()->toolTip().startsWith(QStringLiteral("Máquina: 99\r\nFilial: ")));
}

TEST_F(PrincipalTeste, ComandoSemTelaNestaVersaoSoAvisa) {
    // Any screen command of the table that this version does not have yet.
    long id = 0;
    for (const auto& c : TabelaComandos())
        if (cmd::eTela(c.id) && !Principal::telaRegistrada(c.id)) id = c.id;
    if (!id) GTEST_SKIP() << "every screen of the table exists in this version";
    janela->executarComando(id);
    EXPECT_TRUE(ui.contem("não está disponível nesta versão"));
    EXPECT_TRUE(janela->area()->subWindowList().isEmpty());
}

TEST_F(PrincipalTeste, TelaJaAbertaSoVemParaFrente_FecharTodasDeixaAPrincipal) {
    int criadas = 0;
    Principal::registrarTela(cmd::ECF, [&] {
        ++criadas;
        auto* w = new QLabel(QStringLiteral("ECF"));
        w->setWindowTitle(QStringLiteral("Cadastro de ECF"));
        return w;
    });
    Principal::registrarTela(cmd::REDUCAO_Z, [] { return new QLabel(QStringLiteral("Z")); });
    janela->executarComando(cmd::ECF);
    janela->executarComando(cmd::REDUCAO_Z);
    janela->executarComando(cmd::ECF);
    EXPECT_EQ(criadas, 1);
    ASSERT_EQ(janela->area()->subWindowList().size(), 2);
    EXPECT_EQ(janela->area()->activeSubWindow()->widget(), janela->telaAberta(cmd::ECF));

    janela->executarComando(cmd::MINIMIZAR_TODAS);
    for (auto* j : janela->area()->subWindowList()) EXPECT_TRUE(j->isMinimized());
    janela->executarComando(cmd::RESTAURAR_TODAS);
    for (auto* j : janela->area()->subWindowList()) EXPECT_FALSE(j->isMinimized());

    janela->executarComando(cmd::FECHAR_TODAS);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela->area()->subWindowList().isEmpty());
    EXPECT_TRUE(janela->isVisible());
    // A closed screen opens anew.
    janela->executarComando(cmd::ECF);
    EXPECT_EQ(criadas, 2);
}

TEST_F(PrincipalTeste, JanelaNaoFicaMenorQue800Por600) {
    janela->showNormal();
    janela->dimensionar();
    janela->resize(300, 200);
    EXPECT_GE(janela->width(), 800);
    EXPECT_GE(janela->height(), 600);
}

TEST_F(PrincipalTeste, TemaSemArquivoDeEstiloCaiNoInternoSemMensagem) {
    QTemporaryDir vazia, comEstilo;
    QFile f(QDir(comEstilo.path()).filePath(QStringLiteral("Office2013White.qss")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QMdiArea { background: white; }");
    f.close();

    definirPastasTemas({vazia.path()});
    EXPECT_EQ(AplicarTema(2895), TEMA_INTERNO);
    EXPECT_EQ(TemaEmUso(), TEMA_INTERNO);
    EXPECT_EQ(TemaInicial(existeEstilo), TEMA_INTERNO);

    definirPastasTemas({comEstilo.path()});
    EXPECT_EQ(AplicarTema(TemaInicial(existeEstilo)), TEMA_OFFICE2013);
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QMdiArea")));
    EXPECT_EQ(CorLinhaImpar(), QColor(234, 236, 238));
    EXPECT_TRUE(ui.registros.empty());
}

TEST_F(PrincipalTeste, PedidoDeOutraCopiaTrazAJanelaNoTamanhoNormal) {
    for (bool minimizada : {true, false}) {
        if (minimizada) janela->showMinimized();
        else janela->showMaximized();
        janela->ativarJanela();
        EXPECT_FALSE(janela->isMinimized()) << minimizada;
        EXPECT_FALSE(janela->isMaximized()) << minimizada;
        EXPECT_TRUE(janela->isVisible());
    }
}

TEST_F(PrincipalTeste, EstiloDaTelaSegueOTema) {
    struct Caso { int tema; QColor fundo; QColor linhaImpar; };
    const Caso casos[] = {
        {TEMA_OFFICE2013, QColor(Qt::white), QColor(234, 236, 238)},
        {TEMA_INTERNO, QColor(), QColor(220, 234, 252)},   // button face
    };
    for (const auto& c : casos) {
        ASSERT_EQ(AplicarTema(c.tema), c.tema);
        QWidget tela;
        auto* moldura = new QGroupBox(QStringLiteral("Período"), &tela);
        auto* caixa = new QCheckBox(QStringLiteral("Notas"), &tela);
        auto* rotulo = new QLabel(QStringLiteral("Mês"), &tela);
        rotulo->setAutoFillBackground(true);
        auto* grade = new QTableView(&tela);
        grade->setDragEnabled(true);
        EstilizarTela(&tela);
        const QColor fundo = c.fundo.isValid() ? c.fundo : QApplication::palette().color(QPalette::Button);
        for (QWidget* w : {&tela, static_cast<QWidget*>(moldura), static_cast<QWidget*>(caixa)})
            EXPECT_EQ(w->palette().color(QPalette::Window), fundo) << c.tema << " " << w->metaObject()->className();
        EXPECT_FALSE(rotulo->autoFillBackground());
        EXPECT_TRUE(grade->alternatingRowColors());
        EXPECT_EQ(grade->palette().color(QPalette::AlternateBase), c.linhaImpar) << c.tema;
        EXPECT_FALSE(grade->dragEnabled());
    }
}

TEST(InstanciaUnicaTeste, SegundaCopiaPedeAPrimeiraParaVirAFrenteETermina) {
    const QString titulo = QStringLiteral("Zelta SPED - Pis/Cofins teste %1").arg(QCoreApplication::applicationPid());
    InstanciaUnica primeira(titulo);
    ASSERT_FALSE(primeira.outraCopiaEmExecucao());
    int pedidos = 0;
    QObject::connect(&primeira, &InstanciaUnica::ativarPedido, [&] { ++pedidos; });

    // The title is compared without regard to case.
    InstanciaUnica segunda(titulo.toLower());
    EXPECT_EQ(segunda.nomeServidor(), primeira.nomeServidor());
    EXPECT_TRUE(segunda.outraCopiaEmExecucao());
    for (int i = 0; i < 50 && pedidos == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(pedidos, 1);

    InstanciaUnica outroPrograma(titulo + QStringLiteral(" 2"));
    EXPECT_FALSE(outroPrograma.outraCopiaEmExecucao());
}
