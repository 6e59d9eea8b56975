#pragma once
// The pendencies of the last generation shown inside the program: the validation report of
// the checks, the NF-e left out of the file, the products with pendencies and what the file's
// own check found, each section with its count.
#include <QDialog>

#include "gui/efd/resumo_geracao.h"

class QTabWidget;
class QTreeWidget;

namespace zelta {

class dlg_Pendencias : public QDialog {
    Q_OBJECT
public:
    explicit dlg_Pendencias(const ResumoGeracao& resumo, QWidget* parent = nullptr);

    QTabWidget* abas = nullptr;
    // The tree of one tab: a top item per section ("TÍTULO (n)"), the item lines under it.
    QTreeWidget* arvore(int aba) const;
};

}  // namespace zelta
