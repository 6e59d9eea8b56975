#include "gui/corrections/capturas_correcoes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <iostream>
#include <vector>

#include "app/janela_principal.h"
#include "corrections/alterar_chave_nfe.h"
#include "db/camada_basedados.h"
#include "gui/app/principal.h"
#include "gui/base/captura_tela.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_alterar_notas.h"

namespace zelta {

bool GravarCapturaAlterarNotas(Principal& janela, const QString& pastaTexto, int mes, int ano) {
    auto* tela = qobject_cast<frm_Ope_Alterar_Notas*>(janela.abrirTela(cmd::ALTERAR_NOTAS));
    if (!tela) return false;
    PosicionarCaptura(tela, 1200, 640);
    // The month's first purchase, as the key correction lists them.
    std::vector<NotaChaveNFe> compras;
    const Data de = Data::de(ano, mes, 1);
    if (Fun_Carrega_Grid(banco(), de, de.ultimoDiaDoMes(), {}, compras) && !compras.empty()) {
        tela->txNumero->setText(QString::number(compras.front().numero));
        tela->btnBuscar_Click();
        tela->Grid->resizeColumnsToContents();
    }
    const bool ok = SalvarCaptura(tela, QDir(pastaTexto), QStringLiteral("dravik-alterar-notas.png"));
    if (auto* j = qobject_cast<QMdiSubWindow*>(tela->parentWidget())) j->close();
    return ok;
}

}  // namespace zelta
