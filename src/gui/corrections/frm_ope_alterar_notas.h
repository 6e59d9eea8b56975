#pragma once
// "Alteração de Notas": one note found by number, its header and its items in a grid; every
// edited cell is checked at once by the core, the totals follow the items, and the note with
// its items is saved in one transaction.
#include <QDialog>
#include <QWidget>
#include <memory>

#include "corrections/alterar_notas.h"
#include "gui/tela.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace zelta {

// "Lista de CST de <tax>": the codes of one reference; the chosen code goes into the cell.
class frm_Selecionar_CST : public QDialog {
    Q_OBJECT
public:
    frm_Selecionar_CST(const QString& tributo, const std::string& referencia, QWidget* parent = nullptr);
    QString codigoEscolhido() const { return escolhido_; }
    QListWidget* Lista = nullptr;

private:
    QString escolhido_;
};

class frm_Ope_Alterar_Notas : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    explicit frm_Ope_Alterar_Notas(QWidget* parent = nullptr);
    ~frm_Ope_Alterar_Notas() override;

    QLineEdit *txNumero, *txChaveNFe, *txSerie, *txDataEmissao, *txCFOP, *txFrete, *txOrigem, *txDestino;
    QPushButton *btnBuscar, *btnGravar;
    QTableWidget* Grid;
    QLabel *lbItens, *lbResumo;
    // Total boxes in the order of TotaisNota, with their labels.
    std::vector<QLineEdit*> txTotais;
    std::vector<QLabel*> lbTotais;

    bool btnBuscar_Click();
    bool btnGravar_Click();
    // The cell check of the current column, as Enter or leaving the cell runs it.
    bool criticarCelula(int linha, int coluna);
    // F4 in a cell or in the header CFOP.
    void abrirEscolha(int linha, int coluna);
    AlteracaoNotas& editor() { return *editor_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    QString escolher(int linha, int coluna);   // "" when nothing was picked
    void lerCabecalho();
    void mostrarNota();
    void mostrarItens();
    void mostrarTotais();
    void limparTela();
    void ajustarEstado();

    std::unique_ptr<AlteracaoNotas> editor_;
    bool preenchendo_ = false;
};

}  // namespace zelta
