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
#include "gui/base/qt_interacao.h"
#include "gui/controls/controles.h"
#include "gui/reports/frm_con_apuracao_cst.h"
#include "gui/reports/frm_con_apuracao_pc_produto.h"

namespace zelta {

namespace {
bool salvar(QWidget* w, const QDir& pasta, const QString& nome) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString caminho = pasta.filePath(nome);
    const bool ok = w && w->grab().save(caminho, "PNG");
    std::cerr << (ok ? "[captura] " : "[falha] ") << ss(caminho) << std::endl;
    return ok;
}
void posicionar(QWidget* tela, int largura, int altura) {
    if (auto* j = qobject_cast<QMdiSubWindow*>(tela ? tela->parentWidget() : nullptr)) {
        j->move(10, 10);
        j->resize(largura, altura);
    }
}
}  // namespace

int GravarCapturasRelatorios(Principal& janela, const QString& pastaTexto, int mes, int ano) {
    QDir pasta(pastaTexto);
    int falhas = 0;
    if (auto* cst = qobject_cast<frm_Con_Apuracao_CST*>(janela.abrirTela(cmd::APURACAO_CST))) {
        posicionar(cst, 760, 420);
        cst->MesApuracao->setCurrentIndex(mes - 1);
        cst->AnoApuracao->setValue(ano);
        cst->Botao_Ok->click();
        cst->aguardarTrabalho();
        falhas += !salvar(cst, pasta, QStringLiteral("dravik-apuracao-cst.png"));
        cst->cmdResumo->trigger();
        posicionar(cst, 760, 620);
        falhas += !salvar(cst, pasta, QStringLiteral("dravik-apuracao-cst-resumo.png"));
    } else {
        ++falhas;
    }
    if (auto* p = qobject_cast<frm_Con_Apuracao_PC_Produto*>(janela.abrirTela(cmd::APURACAO_PRODUTO))) {
        posicionar(p, 1100, 520);
        const Data ini = Data::de(ano, mes, 1);
        p->DataIni->setText(qs(ini.ddmmyyyy_barras()));
        p->Datafim->setText(qs(ini.somarMeses(1).somarDias(-1).ddmmyyyy_barras()));
        p->Botao_Ok->click();
        p->aguardarTrabalho();
        AjustarColunas(p->Grid);
        falhas += !salvar(p, pasta, QStringLiteral("dravik-apuracao-produto.png"));
        p->cmdResumo->trigger();
        falhas += !salvar(p, pasta, QStringLiteral("dravik-apuracao-produto-resumo.png"));
    } else {
        ++falhas;
    }
    return falhas;
}

}  // namespace zelta
