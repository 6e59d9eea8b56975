// The register and correction screens on the demo database, driven through their widgets: the
// ribbon opens them, an accountant typed in its register signs the demo month's file, the CFOP
// field takes its d.ddd form, and a purchase key typed in the grid reaches that note's C100.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "config/class_ini.h"
#include "db/camada_basedados.h"
#include "demo/demo.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_alterar_chv_nfe.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/registers/frm_cad_cfop_conta.h"
#include "gui/controls/controles.h"
#include "gui/registers/frm_cad_contador.h"
#include "gui/registers/frm_listagem_cfop.h"
#include "gui/registers/frm_listagem_registros.h"
#include <QListWidget>
#include <QTreeWidget>
#include "fixture_demo.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

class TelasCadastroDemo : public DemoLogadaTeste {
protected:
    static std::string linhaDe(const std::string& arquivo, const std::string& inicio, const std::string& contendo = {}) {
        std::istringstream in(arquivo);
        std::string l;
        while (std::getline(in, l))
            if (l.rfind(inicio, 0) == 0 && l.find(contendo) != std::string::npos) return l;
        return {};
    }
};

TEST_F(TelasCadastroDemo, FaixaAbreAsTelas) {
    EXPECT_NE(qobject_cast<frm_Cad_Contador*>(janela->abrirTela(cmd::CONTABILISTA)), nullptr);
    EXPECT_NE(qobject_cast<frm_Cad_Cfop_Conta*>(janela->abrirTela(cmd::CFOP_CONTA)), nullptr);
    EXPECT_NE(qobject_cast<frm_Ope_Alterar_Chv_NFE*>(janela->abrirTela(cmd::CHAVE_NFE_COMPRAS)), nullptr);
    EXPECT_FALSE(amb->ui.contem("Esta opção não está disponível nesta versão."));
    auto* c = qobject_cast<frm_Cad_Cfop_Conta*>(janela->telaAberta(cmd::CFOP_CONTA));
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Cadastro de CFOPs e contas contábeis"));
    EXPECT_TRUE(c->Mostrador->text().startsWith(QStringLiteral("  Registro 1/")));
    EXPECT_EQ(c->acao(TelaCadastro::LISTAR)->text(), QStringLiteral("&Listar"));
}

TEST_F(TelasCadastroDemo, ContabilistaDigitadoAssinaOArquivo) {
    auto* tela = qobject_cast<frm_Cad_Contador*>(janela->abrirTela(cmd::CONTABILISTA));
    ASSERT_NE(tela, nullptr);
    tela->acao(TelaCadastro::NOVO)->trigger();
    EXPECT_EQ(tela->Mostrador->text(), QStringLiteral(" Inclusão"));
    EXPECT_FALSE(tela->acao(TelaCadastro::NOVO)->isEnabled());
    QTest::keyClicks(tela->TxNome, QStringLiteral("Joana Contadora Teste"));
    QTest::keyClicks(tela->txtCpf, QStringLiteral("11144477735"));
    QTest::keyClicks(tela->txtCrc, QStringLiteral("RS-099999/O-1"));
    QTest::keyClicks(tela->txtEmail, QStringLiteral("joana@exemplo.com.br"));
    QTest::keyClicks(tela->txtLogradouro, QStringLiteral("RUA DA PRAIA"));
    QTest::keyClicks(tela->txtNumero, QStringLiteral("10"));
    QTest::keyClicks(tela->txtCep, QStringLiteral("90020-000"));
    tela->cbUf->setCurrentIndex(tela->cbUf->findText(QStringLiteral("RS")));
    const int i = tela->cbMunicipio->findText(QStringLiteral("Porto Alegre"), Qt::MatchFixedString);
    ASSERT_GE(i, 0) << tela->cbMunicipio->count();
    tela->cbMunicipio->setCurrentIndex(i);
    emit tela->cbMunicipio->activated(i);
    EXPECT_EQ(tela->txtCodigoCidade->text(), QStringLiteral("4314902"));
    tela->acao(TelaCadastro::GRAVAR)->trigger();
    for (const auto& m : amb->ui.registros) ADD_FAILURE() << m.texto;
    EXPECT_TRUE(tela->Mostrador->text().startsWith(QStringLiteral("  Registro 2/2")));
    EXPECT_EQ(tela->txtCpf->text(), QStringLiteral("111.444.777-35"));
    auto rs = banco().CONSULTA_Carregar("SELECT MAX(CODIGO) FROM TABELA_SPED_CONTABILISTA", true);
    const long codigo = static_cast<long>(rs->linha(0)[0].inteiro());

    const std::string arquivo = gerarMes(codigo);
    const std::string r0100 = linhaDe(arquivo, "|0100|");
    EXPECT_EQ(r0100.rfind("|0100|JOANA CONTADORA TESTE|11144477735|RS-099999/O-1||90020000|RUA DA PRAIA|10|", 0), 0u)
        << r0100;
    EXPECT_NE(r0100.find("|JOANA@EXEMPLO.COM.BR|4314902|"), std::string::npos) << r0100;
}

TEST_F(TelasCadastroDemo, CampoCfopTomaAFormaComPonto) {
    auto* tela = qobject_cast<frm_Cad_Cfop_Conta*>(janela->abrirTela(cmd::CFOP_CONTA));
    ASSERT_NE(tela, nullptr);
    tela->acao(TelaCadastro::NOVO)->trigger();
    tela->TxCFOP->setFocus();
    QTest::keyClicks(tela->TxCFOP, QStringLiteral("5102"));
    EXPECT_EQ(tela->TxCFOP->text(), QStringLiteral("5.102"));
    QTest::keyClicks(tela->TxCFOP, QStringLiteral(".9"));
    EXPECT_EQ(tela->TxCFOP->text(), QStringLiteral("5.102"));
    // The quote, double quote and bar never reach a field.
    QTest::keyClicks(tela->txDescricao, QStringLiteral("RECEITA 'A' \"B\" | C"));
    EXPECT_EQ(tela->txDescricao->text(), QStringLiteral("RECEITA A B  C"));
    // The demo already maps 5.102: the save is refused and nothing is added.
    auto antes = banco().CONSULTA_Carregar("SELECT COUNT(*) FROM TABELA_SPED_CFOP_CONTA", true)->linha(0)[0].inteiro();
    tela->acao(TelaCadastro::GRAVAR)->trigger();
    EXPECT_TRUE(amb->ui.contem("Este CFOP já está cadastrado!"));
    EXPECT_EQ(tela->focusWidget(), tela->TxCFOP);
    EXPECT_EQ(banco().CONSULTA_Carregar("SELECT COUNT(*) FROM TABELA_SPED_CFOP_CONTA", true)->linha(0)[0].inteiro(), antes);
    // Cancel goes back to the row shown before.
    tela->acao(TelaCadastro::CANCELAR)->trigger();
    EXPECT_TRUE(tela->Mostrador->text().startsWith(QStringLiteral("  Registro 1/")));
}

TEST_F(TelasCadastroDemo, ChaveCorrigidaNaGradeChegaAoC100) {
    // A demo purchase of the demo month loses its key; the operator types it back in the grid.
    auto compras = banco().CONSULTA_Carregar(
        "SELECT LINK, Data_NF_Compra, CHAVENFE FROM TABELA_NOTA1 WHERE TIPO IN (5,6,36,37) AND CHAVENFE IS NOT NULL "
        "ORDER BY Data_NF_Compra, LINK",
        true);
    long long link = 0;
    std::string chave;
    Data dia;
    for (long i = 0; i < compras->RecordCount() && !link; ++i) {
        const auto& l = compras->linha(i);
        if (l[1].data().mes == DEMO_MES && l[1].data().ano == DEMO_ANO) {
            link = l[0].inteiro();
            dia = l[1].data();
            chave = l[2].texto();
        }
    }
    ASSERT_NE(link, 0);
    ASSERT_EQ(chave.size(), 44u);
    banco().COMANDO_Executar("UPDATE TABELA_NOTA1 SET CHAVENFE = NULL WHERE LINK = " + std::to_string(link), true);

    auto* tela = qobject_cast<frm_Ope_Alterar_Chv_NFE*>(janela->abrirTela(cmd::CHAVE_NFE_COMPRAS));
    ASSERT_NE(tela, nullptr);
    tela->DataIni->setText(qs(dia.primeiroDiaDoMes().ddmmyyyy_barras()));
    tela->Datafim->setText(qs(dia.ultimoDiaDoMes().ddmmyyyy_barras()));
    tela->btnBuscar->click();
    int linha = -1;
    for (int r = 0; r < tela->Grid->rowCount(); ++r)
        if (tela->Grid->item(r, frm_Ope_Alterar_Chv_NFE::LINK)->text().toLongLong() == link) linha = r;
    ASSERT_GE(linha, 0);
    EXPECT_TRUE(tela->Grid->item(linha, frm_Ope_Alterar_Chv_NFE::CHAVE)->text().isEmpty());

    tela->Grid->setFocus();
    tela->Grid->setCurrentCell(linha, frm_Ope_Alterar_Chv_NFE::CHAVE);
    tela->Grid->editItem(tela->Grid->item(linha, frm_Ope_Alterar_Chv_NFE::CHAVE));
    auto* editor = tela->Grid->findChild<QLineEdit*>(QStringLiteral("editorChave"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QString::fromStdString(chave) + QStringLiteral("77x"));   // beyond 44 and a letter
    EXPECT_EQ(editor->text(), QString::fromStdString(chave));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(amb->ui.contem("Nota Atualizada com Sucesso!"));
    EXPECT_EQ(banco().CONSULTA_Carregar("SELECT CHAVENFE FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link), true)
                  ->linha(0)[0].texto(),
              chave);

    auto rs = banco().CONSULTA_Carregar("SELECT CODIGO FROM TABELA_SPED_CONTABILISTA ORDER BY CODIGO LIMIT 1", true);
    const std::string arquivo = gerarMes(static_cast<long>(rs->linha(0)[0].inteiro()));
    EXPECT_NE(linhaDe(arquivo, "|C100|", "|" + chave + "|"), "");
}

TEST_F(TelasCadastroDemo, SemContabilistaAGeracaoAbreOCadastro) {
    banco().COMANDO_Executar("DELETE FROM TABELA_SPED_CONTABILISTA", true);
    EXPECT_EQ(janela->abrirTela(cmd::GERAR_ARQUIVO), nullptr);
    EXPECT_TRUE(amb->ui.contem("É necessário ter um Contabilista cadastrado!"));
    auto* tela = qobject_cast<frm_Cad_Contador*>(janela->telaAberta(cmd::CONTABILISTA));
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->Mostrador->text(), QStringLiteral(" Inclusão"));
    EXPECT_FALSE(tela->Barra->isEnabled());
    EXPECT_FALSE(tela->acao(TelaCadastro::DELETAR)->isEnabled());
}

TEST_F(TelasCadastroDemo, F4EListarEscolhem) {
    auto* tela = qobject_cast<frm_Cad_Cfop_Conta*>(janela->abrirTela(cmd::CFOP_CONTA));
    ASSERT_NE(tela, nullptr);
    tela->acao(TelaCadastro::NOVO)->trigger();
    // F4: the picker, filtered by the digit typed; a group cannot be chosen, a CFOP can.
    QTest::keyClicks(tela->TxCFOP, QStringLiteral("6"));
    bool grupoRecusado = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frm_Listagem_CFOP*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ASSERT_GT(d->Arvore->topLevelItemCount(), 0);
        QTreeWidgetItem* grupo = d->Arvore->topLevelItem(0);
        EXPECT_TRUE(grupo->text(0).startsWith(QStringLiteral("6.")));
        d->Arvore->setCurrentItem(grupo);
        grupoRecusado = !d->btnOk->isEnabled();
        QTreeWidgetItem* cfop = grupo->child(0)->child(0);
        d->Arvore->setCurrentItem(cfop);
        d->btnOk->click();
    });
    QTest::keyClick(tela->TxCFOP, Qt::Key_F4);
    EXPECT_TRUE(grupoRecusado);
    EXPECT_TRUE(tela->TxCFOP->text().startsWith(QStringLiteral("6."))) << ss(tela->TxCFOP->text());
    EXPECT_EQ(tela->TxCFOP->text().size(), 5);
    tela->acao(TelaCadastro::CANCELAR)->trigger();

    // Listar: the third row of the list is the third row of the register.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<frm_Listagem_Registros*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Lista->setCurrentRow(2);
        emit d->Lista->itemDoubleClicked(d->Lista->item(2));
    });
    tela->acao(TelaCadastro::LISTAR)->trigger();
    EXPECT_TRUE(tela->Mostrador->text().startsWith(QStringLiteral("  Registro 3/")));
    EXPECT_EQ(tela->Barra->value(), 2);
}

TEST_F(TelasCadastroDemo, CaixaDeUnidades) {
    ComboCheckUNWidget caixa;
    caixa.pCarregaCboUnidadeNegocio(3, false, false);
    ASSERT_TRUE(caixa.isEnabled());
    const int unidades = static_cast<int>(caixa.regras().entradas().size()) - 1;
    ASSERT_GE(unidades, 1);
    EXPECT_EQ(caixa.count(), unidades + 1);
    EXPECT_EQ(caixa.itemText(0), QStringLiteral("(Todas)"));
    int mudancas = 0;
    QObject::connect(&caixa, &ComboCheckUNWidget::mudou, [&] { ++mudancas; });
    caixa.marcar(0, true);
    EXPECT_EQ(caixa.toolTip(), QStringLiteral(" Todas "));
    EXPECT_EQ(mudancas, 1);
    const QString unica = QString::number(caixa.regras().entradas()[1].codigo);
    caixa.definirUNsMarcadas(unica);
    EXPECT_EQ(caixa.UNsMarcadas(), unica);
    EXPECT_EQ(caixa.itemData(1, Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));

    DataInicialWidget datas;
    QString recebido;
    QObject::connect(&datas, &DataInicialWidget::clicado, [&] { recebido = datas.Resultado; });
    datas.btn30Dias->click();
    EXPECT_EQ(recebido, qs(Data::hoje().somarDias(-29).ddmmyyyy_barras()));
}

}  // namespace
