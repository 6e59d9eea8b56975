#include "gui/corrections/frm_ope_desabilitar_ecf.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "corrections/atualizar_ecf.h"
#include "db/camada_basedados.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

frm_Ope_Desabilitar_ECF::frm_Ope_Desabilitar_ECF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Ope_Desabilitar_ECF"));
    setWindowTitle(QStringLiteral("Habilitar\\Desabilitar ECF's"));
    DataIni = new QLineEdit(this);
    DataIni->setObjectName(QStringLiteral("DataIni"));
    DataIni->setInputMask(QStringLiteral("99/99/9999;_"));
    cbNum_Serie = new QComboBox(this);
    cbNum_Serie->setObjectName(QStringLiteral("cbNum_Serie"));
    for (const std::string& s : SeriesEcfRegistradas(banco())) cbNum_Serie->addItem(qs(s));
    cbNum_Serie->setCurrentIndex(-1);
    auto* opcoes = new QGroupBox(QStringLiteral("Opções"), this);
    optHabilitar = new QRadioButton(QStringLiteral("Habilitar"), opcoes);
    optHabilitar->setObjectName(QStringLiteral("optHabilitar"));
    optDesabilitar = new QRadioButton(QStringLiteral("Desabilitar"), opcoes);
    optDesabilitar->setObjectName(QStringLiteral("optDesabilitar"));
    auto* ho = new QHBoxLayout(opcoes);
    ho->addWidget(optHabilitar);
    ho->addWidget(optDesabilitar);
    cmdGravar = new QPushButton(QStringLiteral("Gravar"), this);
    cmdGravar->setObjectName(QStringLiteral("cmdGravar"));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Data"), DataIni);
    f->addRow(QStringLiteral("Nº Série"), cbNum_Serie);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(opcoes);
    v->addWidget(cmdGravar, 0, Qt::AlignRight);
    connect(cmdGravar, &QPushButton::clicked, this, [this] { cmdGravar_Click(); });
    QTimer::singleShot(0, DataIni, [this] { DataIni->setFocus(); });
}

long frm_Ope_Desabilitar_ECF::cmdGravar_Click() {
    switch (CriticarDesabilitarEcf(ss(DataIni->text()), ss(cbNum_Serie->currentText()), optHabilitar->isChecked(),
                                   optDesabilitar->isChecked())) {
        case CampoDesabilitar::Nenhum: break;
        case CampoDesabilitar::Data: DataIni->setFocus(); return -1;
        case CampoDesabilitar::Serie: cbNum_Serie->setFocus(); return -1;
        case CampoDesabilitar::Opcao: optHabilitar->setFocus(); return -1;
    }
    return HabilitarDesabilitarEcf(banco(), ss(DataIni->text()), ss(cbNum_Serie->currentText()),
                                   optHabilitar->isChecked());
}

}  // namespace zelta
