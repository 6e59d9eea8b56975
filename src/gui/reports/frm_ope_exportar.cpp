#include "gui/reports/frm_ope_exportar.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/arquivos.h"
#include "base/sessao.h"
#include "gui/base/qt_interacao.h"
#include "reports/exportacao.h"

namespace zelta {

frm_Ope_Exportar_ExcelHtml::frm_Ope_Exportar_ExcelHtml(const GradeRelatorio& g, const std::string& nomeSugerido,
                                                       QWidget* parent)
    : QDialog(parent), g_(g), nome_(nomeSugerido) {
    setObjectName(QStringLiteral("frm_Ope_Exportar_ExcelHtml"));
    setWindowTitle(parent ? parent->windowTitle() : QStringLiteral("Exportar"));
    resize(5900 / 15, 4680 / 15);
    optExcel = new QRadioButton(QStringLiteral("  &Excel  "), this);
    optExcel->setObjectName(QStringLiteral("optExcel"));
    optExcel->setToolTip(QStringLiteral("Exporta para Excel"));
    optHtml = new QRadioButton(QStringLiteral("  &Html  "), this);
    optHtml->setObjectName(QStringLiteral("optHtml"));
    optHtml->setToolTip(QStringLiteral("Exporta para Html"));
    optExcel->setChecked(true);
    lblTexto = new QLabel(QStringLiteral("Exporta dados para o Microsoft Excel"), this);
    Botao_Ok = new QPushButton(QStringLiteral("OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    auto* h = new QHBoxLayout;
    h->addWidget(optExcel);
    h->addWidget(optHtml);
    h->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addSpacing(810 / 15 - 30);
    v->addWidget(lblTexto);
    v->addStretch(1);
    auto* hb = new QHBoxLayout;
    hb->addStretch(1);
    hb->addWidget(Botao_Ok);
    v->addLayout(hb);
    connect(optExcel, &QRadioButton::toggled, this, [this](bool excel) {
        lblTexto->setText(excel ? QStringLiteral("Exporta dados para o Microsoft Excel")
                                : QStringLiteral("Exporta dados para Página WEB"));
    });
    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Botao_Ok_Click(); });
    escolherArquivo = [this](const std::string& tipo, const QString& proposto) {
        const bool excel = tipo == "EXCEL";
        // No overwrite question here: the window asks it itself, in its own words.
        return QFileDialog::getSaveFileName(this, windowTitle(), proposto,
                                            excel ? QStringLiteral("Planilha do Excel (*.xlsx)")
                                                  : QStringLiteral("Páginas da WEB (*.htm)"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };
}

bool frm_Ope_Exportar_ExcelHtml::Botao_Ok_Click() {
    Botao_Ok->setEnabled(false);
    const bool ok = ExportarGrade(optHtml->isChecked() ? "HTML" : "EXCEL");
    if (ok) {
        accept();
    } else {
        optExcel->setChecked(true);
        Botao_Ok->setEnabled(true);
    }
    return ok;
}

bool frm_Ope_Exportar_ExcelHtml::ExportarGrade(const std::string& tipo) {
    const bool excel = tipo == "EXCEL";
    const QString pasta = qs(sessao().caminho(excel ? "Excel" : "Html"));
    QDir().mkpath(pasta);
    const QString proposto = pasta + "/" + qs(nome_) + (excel ? ".xlsx" : ".htm");
    const QString arquivo = escolherArquivo(tipo, proposto).trimmed();
    if (arquivo.isEmpty()) return false;   // cancelled
    if (QFileInfo::exists(arquivo)) {
        if (ui().pergunta(ss(arquivo) + " já existe.\nDeseja substituí-lo?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
            return false;
    }
    const QString normal = lblTexto->text();
    lblTexto->setText(QStringLiteral("Criando arquivo, aguarde ..."));
    ui().ocupado(true);
    const CabecalhoRelatorio cab{sessao().empresa.nome, sessao().versao(), Data::agora()};
    std::string erro;
    const bool ok = excel ? Exportar_Xlsx(g_, cab, ss(arquivo), erro) : Exportar_Html(g_, cab, ss(arquivo), erro);
    ui().ocupado(false);
    lblTexto->setText(normal);
    if (!ok) {
        ui().mensagem("Ocorreu o erro " + erro + " e a exportação não foi feita com sucesso!", Icone::Erro);
        return false;
    }
    if (ui().pergunta("Arquivo de exportação gerado com sucesso.\r\n" + ss(arquivo) + "\r\n\r\nVocê deseja abri-lo?",
                      Botoes::SimNao, Resposta::Nao) == Resposta::Sim)
        ui().abrirArquivo(ss(arquivo));
    return true;
}

void Montar_Form_Consulta(QWidget* pai, const GradeRelatorio& g, const std::string& nomeSugerido) {
    frm_Ope_Exportar_ExcelHtml f(g, nomeSugerido, pai);
    f.exec();
}

}  // namespace zelta
