#pragma once
// The register screen: a command bar (Novo, Cancelar, Gravar, Deletar and, where the register
// has it, Listar), the record scroll bar "Barra" and the "Mostrador" panel around the screen's
// own inputs. Inputs named TX… (text), CB… (list) or CK… (check box) that carry the property
// "campoDados" are bound to the register's column of that name: loading fills them (empty for
// null), a change by the person marks the row as changed. A screen is its inputs plus its core
// register (validation and columns).
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "gui/tela.h"
#include "registers/cadastro.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolBar;
class QVBoxLayout;

namespace zelta {

class TelaCadastro : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    enum Comando { NOVO = 1, CANCELAR = 2, GRAVAR = 3, DELETAR = 4, LISTAR = 5 };

    TelaCadastro(Cadastro& cadastro, bool comListar, QWidget* parent = nullptr);

    bool aoAbrir() override;
    // The commands by number, as the command bar calls them.
    void Executar_Comando(int id);

    QToolBar* barraComandos = nullptr;
    QScrollBar* Barra = nullptr;
    QLabel* Mostrador = nullptr;
    QAction* acao(int id) const;

    // Shows the row now current in the register (controls, panel, commands).
    void mostrarRegistro();
    // The input bound to the column (or named so), nullptr when none.
    QWidget* campo(const QString& nomeOuColuna) const;
    // Refuses these characters in every text input of the screen.
    void recusarCaracteres(const QString& caracteres) { recusados_ = caracteres; }

protected:
    // Places the screen's inputs between the command bar and the scroll bar and binds them.
    void montar(QWidget* corpo);
    // After the bound inputs were filled from the row (display forms, lists).
    virtual void aoMostrar() {}
    // "&Listar": the position of the chosen row, or -1.
    virtual long Listar() { return -1; }
    // After a command ran (focus rules of the screen).
    virtual void aposComando(int /*id*/) {}
    void focarFalha();

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

    Cadastro& cadastro_;
    bool carregando_ = false;

private:
    void vincular();
    void controlesParaRegistro(QWidget* w);
    void habilitarComandos();
    QList<QWidget*> vinculados_;
    QString recusados_;
    bool comListar_;
};

// A text input bound to the column; maximo limits its length (0: no limit of its own).
QLineEdit* CampoTexto(QWidget* pai, const char* nome, const char* coluna, int maximo = 0);
// A list bound to the column, its entries (code, text), none chosen.
QComboBox* CampoLista(QWidget* pai, const char* nome, const char* coluna,
                      const std::vector<std::pair<std::string, std::string>>& itens = {});

// The column a bound input edits ("" when it is not bound).
QString ColunaDoCampo(const QWidget* w);
// The register's text of an input: a line's text, a list's code (its item data) or text,
// "-1"/"0" for a check box.
QString TextoDoCampo(const QWidget* w);
void DefinirTextoDoCampo(QWidget* w, const QString& texto);

}  // namespace zelta
