#include "gui/base/captura_tela.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPixmap>
#include <iostream>

#include "gui/base/qt_interacao.h"

namespace zelta {

bool SalvarCaptura(QWidget* w, const QDir& pasta, const QString& nome) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString caminho = pasta.filePath(nome);
    const bool ok = w && w->grab().save(caminho, "PNG");
    std::cerr << (ok ? "[captura] " : "[falha] ") << ss(caminho) << std::endl;
    return ok;
}

void PosicionarCaptura(QWidget* tela, int largura, int altura) {
    if (auto* j = qobject_cast<QMdiSubWindow*>(tela ? tela->parentWidget() : nullptr)) {
        j->move(10, 10);
        j->resize(largura, altura);
    }
}

}  // namespace zelta
