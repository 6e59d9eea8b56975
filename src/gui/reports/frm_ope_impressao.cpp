#include "gui/reports/frm_ope_impressao.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/sessao.h"
#include "gui/base/qt_interacao.h"
#include "gui/reports/superficie_qt.h"

namespace zelta {

SessaoImpressao& sessaoImpressao() {
    static SessaoImpressao s;
    return s;
}

CabecalhoPagina CabecalhoDaSessao() {
    return {sessao().empresa.nome, sessao().versao(), Data::agora()};
}

frm_Ope_Impressao::frm_Ope_Impressao(bool ocultarSeparador, bool ocultarOrientacao, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Ope_Impressao"));
    setWindowTitle(QStringLiteral("Imprimir"));
    auto* abas = new QTabWidget(this);
    auto* geral = new QWidget;
    abas->addTab(geral, QStringLiteral("Geral"));

    auto* gImp = new QGroupBox(QStringLiteral("Selecionar Impressora"), geral);
    lstImpressoras = new QListWidget(gImp);
    lstImpressoras->setObjectName(QStringLiteral("lstImpressoras"));
    const QString padrao = QPrinterInfo::defaultPrinterName();
    for (const QString& n : QPrinterInfo::availablePrinterNames()) {
        lstImpressoras->addItem(n);
        if (n == padrao) lstImpressoras->setCurrentRow(lstImpressoras->count() - 1);
    }
    lstImpressoras->addItem(QString::fromUtf8(SALVAR_PDF));
    if (lstImpressoras->currentRow() < 0) lstImpressoras->setCurrentRow(0);
    (new QVBoxLayout(gImp))->addWidget(lstImpressoras);

    auto* gPapel = new QGroupBox(QStringLiteral("Alimentação do papel"), geral);
    cboAlimentacao = new QComboBox(gPapel);
    cboAlimentacao->setObjectName(QStringLiteral("cboAlimentacao"));
    cboAlimentacao->addItems({QStringLiteral("(Padrão) Usa papel da bandeja padrão atual"),
                              QStringLiteral("Usa papel da bandeja superior"), QStringLiteral("Usa papel da bandeja inferior"),
                              QStringLiteral("Usa papel da bandeja central"),
                              QStringLiteral("Aguarda a inserção manual de cada folha de papel")});
    auto* hPapel = new QHBoxLayout(gPapel);
    hPapel->addWidget(new QLabel(QStringLiteral("Alimentação"), gPapel));
    hPapel->addWidget(cboAlimentacao, 1);

    auto* gOri = new QGroupBox(QStringLiteral("Orientação"), geral);
    optRetrato = new QRadioButton(QStringLiteral("Retrato"), gOri);
    optPaisagem = new QRadioButton(QStringLiteral("Paisagem"), gOri);
    optRetrato->setObjectName(QStringLiteral("optRetrato"));
    optPaisagem->setObjectName(QStringLiteral("optPaisagem"));
    auto* hOri = new QHBoxLayout(gOri);
    hOri->addWidget(optRetrato);
    hOri->addWidget(optPaisagem);
    gOri->setEnabled(!ocultarOrientacao);
    if (!ocultarOrientacao && sessaoImpressao().orientacao > 0)
        (sessaoImpressao().orientacao == 1 ? optRetrato : optPaisagem)->setChecked(true);

    auto* gSep = new QGroupBox(QStringLiteral("Linha separadora"), geral);
    txtIntervalo = new QSpinBox(gSep);
    txtIntervalo->setObjectName(QStringLiteral("txtIntervalo"));
    txtIntervalo->setRange(0, 9999);
    if (sessaoImpressao().intervalo > 0) txtIntervalo->setValue(sessaoImpressao().intervalo);
    auto* hSep = new QHBoxLayout(gSep);
    hSep->addWidget(new QLabel(QStringLiteral("Impressa a cada"), gSep));
    hSep->addWidget(txtIntervalo);
    hSep->addWidget(new QLabel(QStringLiteral("linhas"), gSep));
    gSep->setEnabled(!ocultarSeparador);

    auto* gPadrao = new QGroupBox(QStringLiteral("Impressora padrão"), geral);
    (new QHBoxLayout(gPadrao))->addWidget(new QLabel(QStringLiteral("Não disponível"), gPadrao));

    auto* v = new QVBoxLayout(geral);
    v->addWidget(gImp, 1);
    v->addWidget(gPapel);
    auto* h = new QHBoxLayout;
    h->addWidget(gOri);
    h->addWidget(gSep);
    v->addLayout(h);
    v->addWidget(gPadrao);

    auto* botImprimir = new QPushButton(QStringLiteral("Im&primir"), this);
    botImprimir->setObjectName(QStringLiteral("botImprimir"));
    auto* botCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    botCancelar->setObjectName(QStringLiteral("botCancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(botImprimir);
    botoes->addWidget(botCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(abas, 1);
    raiz->addLayout(botoes);
    connect(botCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(botImprimir, &QPushButton::clicked, this, [this] { botImprimir_Click(); });
    perguntarArquivo = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"), QString(),
                                            QStringLiteral("Arquivo PDF (*.pdf)"));
    };
}

void frm_Ope_Impressao::botImprimir_Click() {
    const QListWidgetItem* item = lstImpressoras->currentItem();
    if (!item) return;
    impressora = ss(item->text());
    if (impressora == SALVAR_PDF) {
        QString f = perguntarArquivo();
        if (f.isEmpty()) return;   // no file: the dialog stays open
        if (!f.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) f += QStringLiteral(".pdf");
        arquivoPdf = ss(f);
    }
    sessaoImpressao().orientacao = optRetrato->isChecked() ? 1 : 2;
    sessaoImpressao().intervalo = std::max(0, txtIntervalo->value());
    Resultado = "OK";
    accept();
}

bool SolicitarImpressora(QWidget* pai, bool ocultarSeparador, bool ocultarOrientacao, DestinoImpressao& d) {
    frm_Ope_Impressao f(ocultarSeparador, ocultarOrientacao, pai);
    f.exec();
    if (f.Resultado != "OK") return false;
    d.impressora = f.impressora;
    d.arquivoPdf = f.arquivoPdf;
    d.orientacao = sessaoImpressao().orientacao;
    d.bandeja = f.cboAlimentacao->currentIndex();
    return true;
}

std::unique_ptr<SuperficieImpressao> AbrirSuperficie(const DestinoImpressao& d, std::unique_ptr<QPrinter>& impressora) {
    if (d.impressora == SALVAR_PDF) return SuperficieQt::pdf(d.arquivoPdf, d.orientacao);
    impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impressora->setPrinterName(QString::fromStdString(d.impressora));
    impressora->setPageOrientation(d.orientacao == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    static const QPrinter::PaperSource bandejas[] = {QPrinter::Auto, QPrinter::Upper, QPrinter::Lower, QPrinter::Middle,
                                                     QPrinter::Manual};
    if (d.bandeja > 0) {
        // A printer that has no such bin keeps its own: that is how a refusal shows.
        impressora->setPaperSource(bandejas[d.bandeja]);
        if (impressora->paperSource() != bandejas[d.bandeja]) {
            ui().mensagem("A alimentação do papel não está disponível nesta impressora.", Icone::Erro);
            return nullptr;
        }
    }
    return std::make_unique<SuperficieQt>(impressora.get());
}

}  // namespace zelta
