#pragma once
// "Apuração por Produto": credit and debit of PIS and COFINS of every product moved in a date
// range, with the summary by CST.
#include "gui/reports/tela_apuracao.h"
#include "reports/apuracao_produto.h"

class QLabel;
class QLineEdit;

namespace zelta {

class CbSelecaoWidget;
class DataInicialWidget;

class frm_Con_Apuracao_PC_Produto : public TelaApuracao {
    Q_OBJECT
public:
    explicit frm_Con_Apuracao_PC_Produto(QWidget* parent = nullptr, const Data& hoje = Data::hoje());
    QLineEdit *DataIni, *Datafim;
    DataInicialWidget* QuickData;
    CbSelecaoWidget* CbSelecao;
    bool Consultar() override;
    const ResultadoApuracaoProduto& resultado() const { return resultado_; }

private:
    ResultadoApuracaoProduto resultado_;
};

}  // namespace zelta
