#include "gui/registers/capturas_ecf.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <iostream>

#include "app/janela_principal.h"
#include "gui/app/principal.h"
#include "gui/base/captura_tela.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_atualizar_ecf.h"
#include "gui/corrections/frm_ope_desabilitar_ecf.h"
#include "gui/registers/frm_cad_ecf.h"
#include "gui/registers/frm_cad_reducao_z.h"

namespace zelta {

int GravarCapturasEcf(Principal& janela, const QString& pastaTexto) {
    QDir pasta(pastaTexto);
    int falhas = 0;
    if (QWidget* ecf = janela.abrirTela(cmd::ECF)) {
        PosicionarCaptura(ecf, 460, 330);
        falhas += !SalvarCaptura(ecf, pasta, QStringLiteral("dravik-ecf.png"));
        frm_Ope_Atualizar_ECF series(ecf);
        if (series.carregar()) {
            series.grdImpressoras->selectRow(0);
            series.grdCupons->selectRow(0);
            series.show();
            falhas += !SalvarCaptura(&series, pasta, QStringLiteral("dravik-ecf-series.png"));
            series.hide();
        }
    } else {
        ++falhas;
    }
    if (auto* rz = qobject_cast<frm_Cad_Reducao_Z*>(janela.abrirTela(cmd::REDUCAO_Z))) {
        PosicionarCaptura(rz, 1000, 520);
        falhas += !SalvarCaptura(rz, pasta, QStringLiteral("dravik-reducao-z.png"));
        frm_Cad_Reducao_Z_Listagem lista(rz);
        if (lista.carregar()) {
            lista.grdLista->selectRow(0);
            lista.show();
            falhas += !SalvarCaptura(&lista, pasta, QStringLiteral("dravik-reducao-z-lista.png"));
            lista.hide();
        }
        frm_Ope_Desabilitar_ECF desabilitar(rz);
        desabilitar.show();
        falhas += !SalvarCaptura(&desabilitar, pasta, QStringLiteral("dravik-ecf-desabilitar.png"));
        desabilitar.hide();
    } else {
        ++falhas;
    }
    return falhas;
}

}  // namespace zelta
