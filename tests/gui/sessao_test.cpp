// Login screen, per-user ribbon state and themes, and the whole road on the demo database:
// start-up, login from the command line and the generation of the demo month through the
// generation screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/acesso.h"
#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "app/senha.h"
#include "config/class_ini.h"
#include "config/config_ini_sped.h"
#include "db/permissoes.h"
#include "demo/demo.h"
#include "gui/app/frm_cust_senha.h"
#include "gui/app/principal.h"
#include "gui/base/trabalho.h"
#include "gui/app/principal_faixa.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/estilo.h"
#include "fixture_telas.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class LoginTeste : public testing::Test, public FixtureTelas {
protected:
    void SetUp() override {
        amb = std::make_unique<AmbienteSessao>();
        amb->criarBanco();
        amb->sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
        DadosTeste(amb->db).unidade({});
        funcionario(1, "ANA GERENTE", "Senha1", true, 0);
        funcionario(2, "BETO ADMIN", "outra", false, 2891);
        funcionario(3, "CAIO SEM PERMISSAO", "x", true, 0);
        amb->sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, GERENTE, ADMINISTRATIVO) VALUES (4, 'VENDEDOR', " +
                 amb->db.Con_Texto(EmbaralharSenha("v")) + ", 0, 0)");
        for (long f : {1L, 2L}) fPermissao(PERMISSAO_ACESSO_PROGRAMA, f, true, true);
        permissoes().Esquecer();
    }
    void TearDown() override { desmontar(); }
    void funcionario(long codigo, const std::string& nome, const std::string& senha, bool gerente, int tema) {
        amb->sql("INSERT INTO TABELA_FUN (CODIGO, NOME, SENHA, GERENTE, ADMINISTRATIVO, TemaZelta) VALUES (" +
                 std::to_string(codigo) + ", " + amb->db.Con_Texto(nome) + ", " +
                 amb->db.Con_Texto(EmbaralharSenha(senha)) + ", " + (gerente ? "-1, 0" : "0, -1") + ", " +
                 std::to_string(tema) + ")");
    }
    // Runs the dialog modally; gives up after a few seconds so a failed login ends the test.
    int executar(frm_Cust_Senha& d) {
        QTimer::singleShot(500, &d, &QDialog::reject);
        return d.exec();
    }
};

}  // namespace

TEST_F(LoginTeste, LinhaDeComandoEntraSemDigitarMesmoComTracoNoFim) {
    frm_Cust_Senha d(QStringLiteral("LOGIN:USUARIO=1;SENHA=Senha1-"));
    EXPECT_EQ(d.CBFuncionario->count(), 3);   // the salesman is not offered
    EXPECT_EQ(executar(d), QDialog::Accepted);
    EXPECT_EQ(sessao().usuario.codigo, 1);
    EXPECT_EQ(sessao().usuario.nome, "ANA GERENTE");
    EXPECT_TRUE(amb->ui.registros.empty());
}

TEST_F(LoginTeste, RecusasDoLogin) {
    // Beto is preselected: a password of his never logs in someone else's code.
    ClassINI::WriteString("Operação", "Usuario", "0000000002");
    struct Caso { const char* linha; const char* mensagem; } casos[] = {
        {"LOGIN:USUARIO=1;SENHA=errada", "Senha Inválida"},
        {"LOGIN:USUARIO=3;SENHA=x", "Você não tem permissão para acessar esta customização."},
        {"LOGIN:USUARIO=4;SENHA=v", "Selecione o Funcionário!"},   // a salesman is not offered
        {"LOGIN:USUARIO=9;SENHA=outra", "Selecione o Funcionário!"},
        {"LOGIN:USUARIO=;SENHA=outra", "Selecione o Funcionário!"},
    };
    for (const auto& c : casos) {
        amb->ui.registros.clear();
        sessao().usuario = Usuario{};
        frm_Cust_Senha d(QString::fromUtf8(c.linha));
        EXPECT_EQ(executar(d), QDialog::Rejected) << c.linha;
        EXPECT_TRUE(amb->ui.contem(c.mensagem)) << c.linha;
        EXPECT_EQ(sessao().usuario.codigo, 0);
    }
}

TEST_F(LoginTeste, OkSoComSenhaEUsuarioEPreselecaoDoUltimoUsuario) {
    ClassINI::WriteString("Operação", "Usuario", "0000000002");
    frm_Cust_Senha d(QString{});
    EXPECT_EQ(d.CBFuncionario->currentData().toLongLong(), 2);
    EXPECT_FALSE(d.Botao_Ok->isEnabled());
    d.txtSenha->setText(QStringLiteral("outra"));
    EXPECT_TRUE(d.Botao_Ok->isEnabled());
    EXPECT_EQ(d.txtSenha->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.Botao_Ok_Click());
    EXPECT_EQ(sessao().usuario.codigo, 2);
    EXPECT_EQ(sessao().usuario.tema, 2891);
}

TEST_F(LoginTeste, SenhaTemOFocoEnterEntraEOTemaDaPreviaNaoFica) {
    principal();
    AplicarTema(TEMA_OFFICE2013);
    ClassINI::WriteString("Operação", "Usuario", "0000000001");   // ANA has no theme of her own
    principal().definirLinhaComando(QString{});
    bool focoNaSenha = false;
    QTimer::singleShot(100, [&] {
        auto* d = qobject_cast<frm_Cust_Senha*>(QApplication::activeModalWidget());
        if (!d) return;
        focoNaSenha = d->focusWidget() == d->txtSenha;
        // The preview of a user without a theme is on while the dialog shows.
        EXPECT_EQ(TemaEmUso(), TEMA_SEM_USUARIO);
        QTest::keyClicks(d->txtSenha, QStringLiteral("Senha1"));
        QTest::keyClick(d->txtSenha, Qt::Key_Return);
    });
    ASSERT_TRUE(principal().pLogar_Funcionario());
    EXPECT_TRUE(focoNaSenha);
    EXPECT_EQ(sessao().usuario.codigo, 1);
    EXPECT_EQ(TemaEmUso(), TEMA_OFFICE2013);
}

TEST_F(LoginTeste, BiometriaSemLeitorAvisaEAPistaF2FicaOculta) {
    frm_Cust_Senha d(QStringLiteral("BIOMETRIA"));
    EXPECT_FALSE(d.leitorPresente());
    EXPECT_EQ(executar(d), QDialog::Rejected);
    EXPECT_TRUE(d.lblBiometria->isHidden());
    EXPECT_TRUE(amb->ui.contem(MSG_SEM_LEITOR_BIOMETRICO));

    // F2 asks for a reader only where there is one.
    amb->ui.registros.clear();
    frm_Cust_Senha semLinha(QString{});
    QTest::keyClick(&semLinha, Qt::Key_F2);
    EXPECT_TRUE(amb->ui.registros.empty());
    EXPECT_TRUE(semLinha.CBFuncionario->isEnabled());
}

TEST_F(LoginTeste, PreviaDoTemaAoEscolherOUsuario) {
    principal();
    AplicarTema(TEMA_OFFICE2013);
    frm_Cust_Senha d(QString{});
    const int beto = d.CBFuncionario->findData(2LL), ana = d.CBFuncionario->findData(1LL);
    d.CBFuncionario->setCurrentIndex(beto);
    EXPECT_EQ(TemaEmUso(), 2891);
    d.CBFuncionario->setCurrentIndex(ana);
    EXPECT_EQ(TemaEmUso(), TEMA_SEM_USUARIO);
}

TEST_F(LoginTeste, LoginPelaLinhaDeComandoMantemOTemaDeInicio) {
    principal();
    ClassINI::WriteString("Operação", "Usuario", "0000000002");   // Beto, theme 2891
    AplicarTema(TEMA_OFFICE2013);
    {
        frm_Cust_Senha d(QStringLiteral("LOGIN:USUARIO=1;SENHA=Senha1"));
        EXPECT_EQ(executar(d), QDialog::Accepted);
    }
    janela->reaplicarEstadoUsuario();
    EXPECT_EQ(TemaEmUso(), TEMA_OFFICE2013);

    // Shown to the person, the preselected user's theme is previewed.
    sessao().usuario = Usuario{};
    frm_Cust_Senha d(QString{});
    EXPECT_EQ(executar(d), QDialog::Rejected);
    EXPECT_EQ(TemaEmUso(), 2891);
}

TEST_F(LoginTeste, ErroDeBancoNumComandoAvisaRegistraEAJanelaContinua) {
    sessao().usuario = Usuario{1, "ANA GERENTE", 0};
    principal().reaplicarEstadoUsuario();
    amb->sql("DROP TABLE TABELA_HABILITA");
    permissoes().Esquecer();
    // The store cannot write the ribbon's state: the layer says so, the ribbon still folds.
    janela->executarComando(cmd::SOMENTE_MENU);
    EXPECT_FALSE(janela->faixa()->botoesVisiveis());
    EXPECT_FALSE(amb->ui.registros.empty());

    // A screen that fails while it opens: shown, logged, nothing left half open.
    amb->ui.registros.clear();
    Principal::registrarTela(cmd::APURACAO_CST, []() -> QWidget* {
        throw ErroBanco(1, "no such table: TABELA_APURACAO");
    });
    janela->executarComando(cmd::APURACAO_CST);
    ASSERT_EQ(amb->ui.registros.size(), 1u);
    EXPECT_NE(amb->ui.registros[0].texto.find("Ocorreu o erro 1 - no such table: TABELA_APURACAO"), std::string::npos);
    EXPECT_EQ(amb->ui.registros[0].icone, Icone::Erro);
    EXPECT_TRUE(janela->area()->subWindowList().isEmpty());
    std::ifstream log(amb->dir / "LOGs" / "Log_Err.txt");
    std::string conteudo((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(conteudo.find("TABELA_APURACAO"), std::string::npos);

    // The window goes on: the next command works.
    Principal::registrarTela(cmd::APURACAO_CST, [] { return new QLabel(QStringLiteral("CST")); });
    janela->executarComando(cmd::APURACAO_CST);
    EXPECT_EQ(janela->area()->subWindowList().size(), 1);
    janela->executarComando(cmd::MOSTRAR_BOTOES);
    EXPECT_TRUE(janela->faixa()->botoesVisiveis());
}

TEST_F(LoginTeste, ErroQueEscapaDeUmCliqueEhMostradoSemDerrubarOPrograma) {
    QPushButton botao(QStringLiteral("Gravar"));
    QObject::connect(&botao, &QPushButton::clicked, [] { throw ErroBanco(3043, "falha de disco"); });
    botao.show();
    QTest::mouseClick(&botao, Qt::LeftButton);
    EXPECT_TRUE(amb->ui.contem("Ocorreu o erro 3043 - falha de disco"));
    // Still answering.
    int cliques = 0;
    QObject::disconnect(&botao, nullptr, nullptr, nullptr);
    QObject::connect(&botao, &QPushButton::clicked, [&] { ++cliques; });
    QTest::mouseClick(&botao, Qt::LeftButton);
    EXPECT_EQ(cliques, 1);
}

TEST_F(LoginTeste, DesistirDaTrocaDeUsuarioEncerraOPrograma) {
    sessao().usuario = Usuario{1, "ANA GERENTE", 0};
    bool encerrou = false;
    principal().definirAoEncerrar([&] { encerrou = true; });
    principal().definirLinhaComando(QString{});
    auto desistir = [] {
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
    };
    // A generation is running: the session closes only once it has stopped.
    janela->execucaoIniciada();
    // No: the program goes on with the user it had.
    desistir();
    amb->ui.respostas = {Resposta::Nao};
    janela->executarComando(cmd::TROCAR_USUARIO);
    EXPECT_TRUE(amb->ui.contem("Deseja encerrar o programa?"));
    EXPECT_EQ(sessao().usuario.codigo, 1);
    EXPECT_TRUE(janela->isVisible());
    desistir();
    amb->ui.respostas = {Resposta::Sim};
    janela->executarComando(cmd::TROCAR_USUARIO);
    EXPECT_FALSE(encerrou);
    janela->execucaoTerminada();
    for (int i = 0; i < 5 && !encerrou; ++i) QApplication::processEvents();
    EXPECT_TRUE(encerrou);
    EXPECT_FALSE(janela->isVisible());
}

TEST_F(LoginTeste, FaixaMinimizadaFicaGuardadaPorUsuario) {
    sessao().usuario = Usuario{1, "ANA GERENTE", 0};
    principal().reaplicarEstadoUsuario();
    EXPECT_TRUE(janela->faixa()->botoesVisiveis());   // default: buttons shown
    janela->executarComando(cmd::SOMENTE_MENU);
    EXPECT_FALSE(janela->faixa()->botoesVisiveis());
    EXPECT_FALSE(janela->faixa()->painelVisivel());
    EXPECT_TRUE(janela->faixa()->acao(cmd::SOMENTE_MENU)->isChecked());
    EXPECT_EQ(amb->valor("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9999902 AND FUNCIONARIO = 1"), "0");

    janela.reset();
    permissoes().Esquecer();
    principal().reaplicarEstadoUsuario();
    EXPECT_FALSE(janela->faixa()->botoesVisiveis());
    janela->executarComando(cmd::MOSTRAR_BOTOES);
    EXPECT_TRUE(janela->faixa()->botoesVisiveis());
    EXPECT_EQ(amb->valor("SELECT HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9999902 AND FUNCIONARIO = 1"), "-1");
    EXPECT_EQ(janela->faixa()->rotuloUsuario()->text(), QStringLiteral("Usuário: ANA GERENTE"));
}

// ---------------------------------------------------------------- the whole road

TEST(SessaoDemo, EntraPelaLinhaDeComandoEGeraOMesDeDemonstracao) {
    AmbienteSessao amb;
    OpcoesDemo demo;
    demo.diretorioBase = amb.dir.string();
    const bool criado = CriarDemo(demo);
    for (const auto& m : amb.ui.registros) std::cerr << "  [ui] " << m.texto << "\n";
    ASSERT_TRUE(criado);
    for (const char* chave : {"NfVenda", "NfEntrada", "NfCompra", "NfCupom", "NfVendaNaoECF"})
        ClassINI::WriteString("SPED_FISCAL", chave, "True");

    OpcoesInicio inicio;
    inicio.diretorioBase = amb.dir.string();
    pIniciarSessao(inicio);
    {
        Principal janela;
        janela.definirLinhaComando(QStringLiteral("LOGIN:USUARIO=1;SENHA=demo"));
        janela.dimensionar();
        janela.show();
        janela.montarBarras();
        QTimer::singleShot(8000, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        ASSERT_TRUE(janela.pLogar_Funcionario());
        EXPECT_EQ(sessao().usuario.codigo, 1);
        EXPECT_TRUE(janela.faixa()->rotuloUsuario()->text().startsWith(QStringLiteral("Usuário: ")));
        EXPECT_TRUE(janela.painelStatus(0)->text().startsWith(QLatin1Char(' ')));

        auto* tela = qobject_cast<frm_Ope_Gerar_Arquivo*>(janela.abrirTela(cmd::GERAR_ARQUIVO));
        ASSERT_NE(tela, nullptr);
        tela->MesApuracao->setCurrentIndex(DEMO_MES - 1);
        tela->AnoApuracao->setValue(DEMO_ANO);
        for (QComboBox* c : {tela->cbContabilista, tela->cbNaturezaPj, tela->cbTipoAtivPrepo})
            if (c->currentIndex() < 0) c->setCurrentIndex(0);
        // The check run shows the recalculation screen in its automatic form, then the
        // generation screen is in front again.
        QStringList ativadas;
        QObject::connect(janela.area(), &QMdiArea::subWindowActivated, [&](QMdiSubWindow* j) {
            if (j && j->widget()) ativadas << j->widget()->windowTitle();
        });
        ASSERT_TRUE(tela->Botao_Gerar_Click());
        RetornoGeracao r = tela->aguardarGeracao();
        EXPECT_TRUE(ativadas.contains(QStringLiteral("Recalcular Valores"))) << ss(ativadas.join(", "));
        EXPECT_EQ(janela.area()->activeSubWindow()->widget(), tela);
        ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado);
        EXPECT_TRUE(std::filesystem::exists(r.caminho)) << r.caminho;
        EXPECT_TRUE(amb.ui.contem("Arquivo gerado com sucesso!"));
        for (const auto& m : amb.ui.registros)
            EXPECT_EQ(m.texto.find("Ocorreu o erro"), std::string::npos) << m.texto;
        EXPECT_TRUE(tela->txtMensagemGeracao->toPlainText().contains(QStringLiteral(" Arquivo Gerado com Sucesso!")));
        EXPECT_TRUE(tela->Botao_Gerar->isEnabled());
    }
    pEncerrarSessao();
}

// Every command of the window and then every button of every screen it opened, in turn, on
// the demo database: whatever the answer to a question and whatever a modal window does, the
// program goes on and its commands still work.
TEST(SessaoDemo, CadaComandoECadaBotaoSemDerrubarOPrograma) {
    AmbienteSessao amb;
    OpcoesDemo demo;
    demo.diretorioBase = amb.dir.string();
    ASSERT_TRUE(CriarDemo(demo));
    ClassINI::WriteString("SPED_FISCAL", "NfVenda", "True");
    OpcoesInicio inicio;
    inicio.diretorioBase = amb.dir.string();
    pIniciarSessao(inicio);
    {
        Principal janela;
        janela.definirLinhaComando(QStringLiteral("LOGIN:USUARIO=1;SENHA=demo"));
        janela.show();
        janela.montarBarras();
        ASSERT_TRUE(janela.pLogar_Funcionario());
        // Modal windows (settings, about) are sent away as soon as they show.
        QTimer fecharModais;
        QObject::connect(&fecharModais, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
                else m->close();
            }
        });
        fecharModais.start(20);

        for (const auto& c : TabelaComandos()) janela.executarComando(c.id);
        for (long id : {cmd::SOBRE, cmd::LOCAL_INSTALACAO, cmd::SOMENTE_MENU, cmd::MOSTRAR_BOTOES})
            janela.executarComando(id);
        const auto janelas = janela.area()->subWindowList();
        EXPECT_GE(janelas.size(), 3);
        // The screens that run over a month take the demo month, so their buttons do the work.
        for (QMdiSubWindow* j : janelas) {
            if (auto* g = qobject_cast<frm_Ope_Gerar_Arquivo*>(j->widget())) {
                g->MesApuracao->setCurrentIndex(DEMO_MES - 1);
                g->AnoApuracao->setValue(DEMO_ANO);
                for (QComboBox* c : {g->cbContabilista, g->cbNaturezaPj, g->cbTipoAtivPrepo})
                    if (c->currentIndex() < 0) c->setCurrentIndex(0);
            } else if (auto* r = qobject_cast<frm_Ope_Recalcular_Valores*>(j->widget())) {
                r->MesApuracao->setCurrentIndex(DEMO_MES - 1);
                r->AnoApuracao->setValue(DEMO_ANO);
            }
        }
        for (int rodada = 0; rodada < 2; ++rodada) {
            // First every question answered Yes, then every question with its default.
            amb.ui.respostas.assign(rodada == 0 ? 200 : 0, Resposta::Sim);
            for (QMdiSubWindow* j : janela.area()->subWindowList()) {
                if (!j->widget()) continue;
                for (QAbstractButton* b : j->widget()->findChildren<QAbstractButton*>()) {
                    if (!b->isVisible() || !b->isEnabled()) continue;
                    b->click();
                    // A job started by the button ends before the next button is tried.
                    TrabalhoSegundoPlano::aguardar();
                }
            }
        }
        for (long id : {cmd::MINIMIZAR_TODAS, cmd::RESTAURAR_TODAS, cmd::FECHAR_TODAS}) janela.executarComando(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(janela.area()->subWindowList().isEmpty());
        EXPECT_TRUE(amb.ui.contem("Arquivo gerado com sucesso!"));
        EXPECT_TRUE(amb.ui.contem("Valores Atualizados com Sucesso"));
        for (const auto& m : amb.ui.registros) {
            EXPECT_EQ(m.texto.find("Ocorreu o erro"), std::string::npos) << m.texto;
            EXPECT_EQ(m.texto.find("Erro desconhecido"), std::string::npos) << m.texto;
        }

        // Still answering: the generation screen opens again, or, when the accountant
        // register's Delete (answered Yes) took the only accountant, it sends the person to
        // that register instead.
        if (banco().CONSULTA_Carregar("SELECT CODIGO FROM TABELA_SPED_CONTABILISTA", true)->vazio()) {
            EXPECT_EQ(janela.abrirTela(cmd::GERAR_ARQUIVO), nullptr);
            EXPECT_NE(janela.telaAberta(cmd::CONTABILISTA), nullptr);
        } else {
            EXPECT_NE(janela.abrirTela(cmd::GERAR_ARQUIVO), nullptr);
        }
        fecharModais.stop();
    }
    pEncerrarSessao();
}
