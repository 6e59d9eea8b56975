#pragma once
// "Alterar Chave NFe": the purchase notes of a period (optionally of one product) with their
// NF-e access keys, typed or pasted in the grid, checked against the note and saved at once.
#include <QWidget>
#include <vector>

#include "corrections/alterar_chave_nfe.h"
#include "gui/tela.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zelta {

class DataInicialWidget;

class frm_Ope_Alterar_Chv_NFE : public QWidget, public TelaMdi {
    Q_OBJECT
public:
    enum Coluna { LINK = 0, DATA = 1, NUMERO = 2, VALOR = 3, FORNECEDOR = 4, CNPJ = 5, CHAVE = 6 };
    explicit frm_Ope_Alterar_Chv_NFE(QWidget* parent = nullptr);

    QLineEdit *DataIni, *Datafim, *txProduto;
    DataInicialWidget* QuickData;
    QPushButton* btnBuscar;
    QTableWidget* Grid;

    // The search button: period check, then the grid. False when nothing was loaded.
    bool btnBuscar_Click();
    // Enter in the key column: writes the current row's key.
    void Sub_Atualiza_Nota();
    // Moving to another row: false when the edited row cannot be left.
    bool sairDaLinha(int linha);
    const std::vector<NotaChaveNFe>& notas() const { return notas_; }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    std::vector<NotaChaveNFe> notas_;
    std::vector<bool> alteradas_;
    bool carregando_ = false;
    bool voltando_ = false;
};

}  // namespace zelta
