#pragma once
// "Imprimir": the printer (the installed ones and, always, "Salvar como PDF"), paper source,
// orientation and separator interval, and the surface for the chosen target.
#include <QDialog>
#include <memory>
#include <string>

#include "reports/impressao.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QPrinter;
class QRadioButton;
class QSpinBox;

namespace zelta {

// The print settings of the session (kept from one confirmed dialog to the next).
struct SessaoImpressao {
    int orientacao = 0;     // 0 before the first choice
    int intervalo = 0;
    bool imprimindo = false;
    bool cancelar = false;
};
SessaoImpressao& sessaoImpressao();

inline const char* SALVAR_PDF = "Salvar como PDF";

class frm_Ope_Impressao : public QDialog {
    Q_OBJECT
public:
    frm_Ope_Impressao(bool ocultarSeparador, bool ocultarOrientacao, QWidget* parent = nullptr);
    QListWidget* lstImpressoras;
    QComboBox* cboAlimentacao;
    QRadioButton *optRetrato, *optPaisagem;
    QSpinBox* txtIntervalo;
    std::string Resultado = "CANCELADO";
    // The chosen target: a printer name, or SALVAR_PDF with the file.
    std::string impressora, arquivoPdf;
    // The file name asked for "Salvar como PDF" (tests answer it without a dialog).
    std::function<QString()> perguntarArquivo;

    void botImprimir_Click();
};

// Shows the dialog; true when the person pressed "Imprimir". Fills the target.
struct DestinoImpressao {
    std::string impressora, arquivoPdf;
    int orientacao = 1;
    int bandeja = 0;
};
bool SolicitarImpressora(QWidget* pai, bool ocultarSeparador, bool ocultarOrientacao, DestinoImpressao& d);

// A surface for the chosen target (a PDF file or the printer); nullptr when it cannot start.
std::unique_ptr<SuperficieImpressao> AbrirSuperficie(const DestinoImpressao& d, std::unique_ptr<QPrinter>& impressora);

CabecalhoPagina CabecalhoDaSessao();

}  // namespace zelta
