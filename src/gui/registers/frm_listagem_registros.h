#pragma once
// The generic record list of "&Listar": the register's rows in its order, searchable; answers
// the chosen row's position or "CANCELAR".
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace zelta {

class frm_Listagem_Registros : public QDialog {
    Q_OBJECT
public:
    // linhas: one text per row, in the register's order.
    frm_Listagem_Registros(const QString& tipo, const QStringList& linhas, QWidget* parent = nullptr);
    // The position (0-based) as text, or "CANCELAR".
    QString resultado() const { return resultado_; }

    QLineEdit* txtProcurar = nullptr;
    QListWidget* Lista = nullptr;

private:
    void escolher();
    QString resultado_ = QStringLiteral("CANCELAR");
};

}  // namespace zelta
