#include "gui/reports/capturas_relatorios.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QAction>
#include <iostream>

#include "app/janela_principal.h"
#include "base/data.h"
#include "gui/app/principal.h"
#include "gui/base/captura_tela.h"
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"
#include "gui/reports/frm_con_apuracao_cst.h"
#include "gui/reports/frm_con_apuracao_pc_produto.h"

namespace zelta {

int GravarCapturasRelatorios(Principal& janela, const QString& pastaTexto, int mes, int ano) {
    QDir pasta(pastaTexto);
    int falhas = 0;
    if (auto* cst = qobject_cast<frm_Con_Apuracao_CST*>(janela.abrirTela(cmd::APURACAO_CST))) {
        PosicionarCaptura(cst, 760, 420);
        cst->MesApuracao->setCurrentIndex(mes - 1);
        cst->AnoApuracao->setValue(ano);
        cst->Botao_Ok->click();
        cst->aguardarTrabalho();
        falhas += !SalvarCaptura(cst, pasta, QStringLiteral("dravik-apuracao-cst.png"));
        cst->cmdResumo->trigger();
        PosicionarCaptura(cst, 760, 620);
        falhas += !SalvarCaptura(cst, pasta, QStringLiteral("dravik-apuracao-cst-resumo.png"));
    } else {
        ++falhas;
    }
    if (auto* p = qobject_cast<frm_Con_Apuracao_PC_Produto*>(janela.abrirTela(cmd::APURACAO_PRODUTO))) {
        PosicionarCaptura(p, 1100, 520);
        const Data ini = Data::de(ano, mes, 1);
        p->DataIni->setText(qs(ini.ddmmyyyy_barras()));
        p->Datafim->setText(qs(ini.somarMeses(1).somarDias(-1).ddmmyyyy_barras()));
        p->Botao_Ok->click();
        p->aguardarTrabalho();
        AjustarColunas(p->Grid);
        falhas += !SalvarCaptura(p, pasta, QStringLiteral("dravik-apuracao-produto.png"));
        p->cmdResumo->trigger();
        falhas += !SalvarCaptura(p, pasta, QStringLiteral("dravik-apuracao-produto-resumo.png"));
    } else {
        ++falhas;
    }
    return falhas;
}

}  // namespace zelta
