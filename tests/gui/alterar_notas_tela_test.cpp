// The note item editor on the demo database, driven through its widgets: a purchase found by
// its number, an item's PIS CST and rate typed in the grid, the note saved, and the month's
// file carrying the new values in that item's C170 and in block M.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "base/formato.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "db/camada_basedados.h"
#include "demo/demo.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_alterar_notas.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "fixture_demo.h"
#include "support/ambiente_sessao.h"

using namespace zelta;
using namespace zelta::teste;
namespace C = zelta::ColunaItem;

namespace {

class AlterarNotasTela : public DemoLogadaTeste {
protected:
    static std::vector<std::vector<std::string>> registros(const std::string& arquivo, const std::string& nome) {
        std::vector<std::vector<std::string>> r;
        std::istringstream in(arquivo);
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.rfind("|" + nome + "|", 0) == 0) r.push_back(Dividir(l, '|'));
        }
        return r;
    }
    // Types a text into a grid cell through its editor and commits it with Enter.
    void digitar(frm_Ope_Alterar_Notas* tela, int linha, int coluna, const QString& texto) {
        // the editor of the previous cell goes first, so the search below finds the new one
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tela->Grid->setFocus();
        tela->Grid->setCurrentCell(linha, coluna);
        tela->Grid->editItem(tela->Grid->item(linha, coluna));
        auto* editor = tela->Grid->findChild<QLineEdit*>(QStringLiteral("editorCelula"));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_F(AlterarNotasTela, CstEAliquotaDoPisDigitadasChegamAoArquivo) {
    // A demo purchase of the month whose number no other searchable note shares, with a
    // second item that takes PIS at 1,65.
    auto rs = banco().CONSULTA_Carregar(
        "SELECT N.LINK, N.NUMERO, I.BASE_PIS FROM TABELA_NOTA1 N INNER JOIN TABELA_NOTA2 I ON I.LINK = N.LINK "
        "WHERE N.TIPO = 5 AND I.ITEM = 2 AND I.SITUACAO_TRIBUTARIA_PIS = 50 AND N.SITUACAO = 0 "
        "AND (SELECT COUNT(*) FROM TABELA_NOTA1 M WHERE M.NUMERO = N.NUMERO) = 1 ORDER BY N.DIA, N.LINK",
        true);
    ASSERT_GT(rs->RecordCount(), 0);
    const long long link = rs->linha(0)[0].inteiro();
    const std::string numero = rs->linha(0)[1].texto();
    const Currency base = rs->linha(0)[2].dinheiro();
    ASSERT_EQ(banco().CONSULTA_Carregar("SELECT COUNT(*) FROM TABELA_NOTA2 WHERE SITUACAO_TRIBUTARIA_PIS = 51", true)
                  ->linha(0)[0].inteiro(), 0);

    auto* tela = qobject_cast<frm_Ope_Alterar_Notas*>(janela->abrirTela(cmd::ALTERAR_NOTAS));
    ASSERT_NE(tela, nullptr);
    EXPECT_FALSE(tela->btnBuscar->isEnabled());
    EXPECT_FALSE(tela->btnGravar->isEnabled());
    QTest::keyClicks(tela->txNumero, qs(numero) + QStringLiteral("x-"));   // letters are ignored
    EXPECT_EQ(ss(tela->txNumero->text()), numero);
    EXPECT_TRUE(tela->btnBuscar->isEnabled());
    QTest::keyClick(tela->txNumero, Qt::Key_Return);
    ASSERT_TRUE(tela->editor().carregada());
    EXPECT_EQ(tela->editor().nota().link, link);
    EXPECT_TRUE(tela->btnGravar->isEnabled());
    EXPECT_EQ(tela->lbItens->text(), QStringLiteral("Nº de Itens: %1").arg(tela->Grid->rowCount()));
    EXPECT_TRUE(tela->Grid->isColumnHidden(C::Link));
    EXPECT_FALSE(tela->Grid->item(1, C::Codigo)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(tela->Grid->item(1, C::Cfop)->text().at(0), QLatin1Char('1'));   // an entry's CFOP
    EXPECT_FALSE(tela->editor().alterada());

    digitar(tela, 1, C::CstPis, QStringLiteral("51"));
    EXPECT_EQ(tela->Grid->item(1, C::CstPis)->text(), QStringLiteral("51"));
    digitar(tela, 1, C::AliqPis, QStringLiteral("2.1"));   // "." typed as ","
    EXPECT_EQ(tela->Grid->item(1, C::AliqPis)->text(), QStringLiteral("2,1"));
    // 273,60 x 2,1% = 5,7456: typed as 5,75
    const std::string valor = Fmt_Decimal(percentual(base, Currency::deTexto("2,1")), 2);
    digitar(tela, 1, C::ValorPis, qs(valor));
    // the check run wants the same CST for COFINS: 51 at 9,65
    const std::string valorCofins = Fmt_Decimal(percentual(base, Currency::deTexto("9,65")), 2);
    digitar(tela, 1, C::CstCofins, QStringLiteral("51"));
    digitar(tela, 1, C::AliqCofins, QStringLiteral("9,65"));
    digitar(tela, 1, C::ValorCofins, qs(valorCofins));
    EXPECT_TRUE(tela->editor().alterada());
    EXPECT_FALSE(amb->ui.contem("inválid")) << (amb->ui.registros.empty() ? "" : amb->ui.registros.back().texto);
    // the second item offers no copy to the others
    EXPECT_FALSE(amb->ui.contem("preencher o restante"));

    amb->ui.respostas = {Resposta::Sim};   // save
    ASSERT_TRUE(tela->btnGravar_Click()) << (amb->ui.registros.empty() ? "" : amb->ui.registros.back().texto);
    EXPECT_TRUE(amb->ui.contem("Nota atualizada com sucesso!"));
    EXPECT_FALSE(tela->editor().carregada());
    EXPECT_EQ(tela->Grid->rowCount(), 0);
    EXPECT_TRUE(tela->txNumero->text().isEmpty());

    const std::string arquivo = gerarMes();
    ASSERT_FALSE(arquivo.empty());
    // C170: CST_PIS, VL_BC_PIS, ALIQ_PIS and VL_PIS are the fields 25, 26, 27 and 30; CST_COFINS,
    // ALIQ_COFINS and VL_COFINS 31, 33 and 36.
    bool achou = false;
    for (const auto& c : registros(arquivo, "C170"))
        if (c.size() > 30 && c[25] == "51") {
            achou = true;
            EXPECT_EQ(c[2], "2");
            EXPECT_EQ(c[26], Fmt_Decimal(base, 2));
            EXPECT_EQ(c[27], "2,1000");
            EXPECT_EQ(c[30], valor);
            EXPECT_EQ(c[31], "51");
            EXPECT_EQ(c[33], "9,6500");
            EXPECT_EQ(c[36], valorCofins);
        }
    EXPECT_TRUE(achou);
    // block M: the credit base of CST 51 is this item's base
    bool m105 = false;
    for (const auto& c : registros(arquivo, "M105"))
        if (c.size() > 4 && c[3] == "51") {
            m105 = true;
            EXPECT_EQ(c[4], Fmt_Decimal(base, 2));
        }
    EXPECT_TRUE(m105);
}

TEST_F(AlterarNotasTela, FaixaAbreATelaVazia) {
    auto* tela = qobject_cast<frm_Ope_Alterar_Notas*>(janela->abrirTela(cmd::ALTERAR_NOTAS));
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Alteração de Notas"));
    EXPECT_FALSE(tela->Grid->isEnabled());
    QTest::keyClicks(tela->txNumero, QStringLiteral("999999"));
    QTest::keyClick(tela->txNumero, Qt::Key_Return);
    EXPECT_TRUE(amb->ui.contem("Nota não encontrada!"));
    EXPECT_FALSE(tela->editor().carregada());
}

}  // namespace
