#include "gui/registers/capturas_cadastros.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <iostream>

#include "app/janela_principal.h"
#include "base/data.h"
#include "gui/app/principal.h"
#include "gui/base/captura_tela.h"
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"
#include "gui/corrections/frm_ope_alterar_chv_nfe.h"
#include "gui/registers/frm_cad_cfop_credito.h"
#include "gui/registers/frm_listagem_cfop.h"

namespace zelta {

int GravarCapturasCadastros(Principal& janela, const QString& pastaTexto, int mes, int ano) {
    QDir pasta(pastaTexto);
    int falhas = 0;
    QWidget* contador = janela.abrirTela(cmd::CONTABILISTA);
    PosicionarCaptura(contador, 820, 420);
    falhas += !SalvarCaptura(contador, pasta, QStringLiteral("dravik-contabilista.png"));

    QWidget* cfop = janela.abrirTela(cmd::CFOP_CONTA);
    PosicionarCaptura(cfop, 600, 420);
    falhas += !SalvarCaptura(cfop, pasta, QStringLiteral("dravik-cfop-conta.png"));

    frm_Listagem_CFOP lista(QStringLiteral("5"), &janela);
    lista.show();
    falhas += !SalvarCaptura(&lista, pasta, QStringLiteral("dravik-lista-cfop.png"));
    lista.hide();

    frm_Cad_Cfop_Credito credito;
    if (credito.aoAbrir()) {
        credito.show();
        falhas += !SalvarCaptura(&credito, pasta, QStringLiteral("dravik-cfop-credito.png"));
        credito.hide();
    }

    auto* chave = qobject_cast<frm_Ope_Alterar_Chv_NFE*>(janela.abrirTela(cmd::CHAVE_NFE_COMPRAS));
    if (chave) {
        PosicionarCaptura(chave, 860, 420);
        const Data d = Data::de(ano, mes, 1);
        chave->DataIni->setText(qs(d.ddmmyyyy_barras()));
        chave->Datafim->setText(qs(d.ultimoDiaDoMes().ddmmyyyy_barras()));
        chave->btnBuscar->click();
        AjustarColunas(chave->Grid, -1);
    }
    falhas += !SalvarCaptura(chave, pasta, QStringLiteral("dravik-chave-nfe.png"));
    return falhas;
}

}  // namespace zelta
