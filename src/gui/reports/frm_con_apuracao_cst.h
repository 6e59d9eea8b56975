#pragma once
// "Apuração por CST": the PIS/COFINS of a month's items by PIS CST, entries and exits.
#include "gui/reports/tela_apuracao.h"
#include "reports/apuracao_cst.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace zelta {

class frm_Con_Apuracao_CST : public TelaApuracao {
    Q_OBJECT
public:
    explicit frm_Con_Apuracao_CST(QWidget* parent = nullptr, const Data& hoje = Data::hoje());
    QComboBox* MesApuracao;
    QSpinBox* AnoApuracao;
    QComboBox* cbOperacoes;
    bool Consultar() override;
    const ResultadoApuracaoCST& resultado() const { return resultado_; }

private:
    ResultadoApuracaoCST resultado_;
};

}  // namespace zelta
