#include "gui/registers/frm_cad_cfop_conta.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>

#include "db/camada_basedados.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/registers/frm_cad_cfop_credito.h"
#include "gui/registers/frm_listagem_cfop.h"
#include "gui/registers/frm_listagem_registros.h"
#include "registers/tabela_cfop.h"

namespace zelta {

frm_Cad_Cfop_Conta::frm_Cad_Cfop_Conta(QWidget* parent)
    : frm_Cad_Cfop_Conta(std::make_unique<CadastroCfopConta>(banco()), parent) {}

frm_Cad_Cfop_Conta::frm_Cad_Cfop_Conta(std::unique_ptr<CadastroCfopConta> r, QWidget* parent)
    : TelaCadastro(*r, true, parent), registro_(std::move(r)) {
    setObjectName(QStringLiteral("frm_Cad_Cfop_Conta"));
    setWindowTitle(QStringLiteral("Cadastro de CFOPs e contas contábeis"));
    auto* corpo = new QWidget(this);
    TxCFOP = CampoTexto(corpo, "TxCFOP", "Cfop", 5);
    txCodigoConta = CampoTexto(corpo, "txCodigoConta", "Codigo_Conta", 100);
    txDescricao = CampoTexto(corpo, "txDescricao", "Descricao", 60);
    txCodigoReferenciado = CampoTexto(corpo, "txCodigoReferenciado", "Codigo_Referenciado", 60);
    txNivel = CampoTexto(corpo, "txNivel", "Nivel_Conta", 3);
    txNivel->setValidator(new QIntValidator(0, 999, txNivel));
    txtData_atualizacao = CampoTexto(corpo, "txtData_atualizacao", "Data_Atualizado", 10);
    txtData_atualizacao->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    cbNatureza = CampoLista(corpo, "cbNatureza", "Natureza", CadastroCfopConta::Naturezas());
    cbIndicador = CampoLista(corpo, "cbIndicador", "Indicador", CadastroCfopConta::Indicadores());

    imgCFOP = new QToolButton(corpo);
    imgCFOP->setObjectName(QStringLiteral("imgCFOP"));
    imgCFOP->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    imgCFOP->setToolTip(QStringLiteral("Lista de CFOPs (F4)"));
    imgCFOP->setEnabled(TabelaCFOP::instancia().existe());
    imgCarregarConta = new QToolButton(corpo);
    imgCarregarConta->setObjectName(QStringLiteral("imgCarregarConta"));
    imgCarregarConta->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    imgCarregarConta->setToolTip(QStringLiteral("Carregar de conta já cadastrada"));
    btnCfopCredito = new QToolButton(corpo);
    btnCfopCredito->setObjectName(QStringLiteral("btnCfopCredito"));
    btnCfopCredito->setText(QStringLiteral("CFOPs de crédito..."));
    btnCfopCredito->setToolTip(QStringLiteral("CFOPs de compra que geram crédito de PIS/COFINS"));

    auto linha = [corpo](QWidget* a, QWidget* b) {
        auto* w = new QWidget(corpo);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a, 1);
        h->addWidget(b);
        return w;
    };
    auto* f = new QFormLayout(corpo);
    f->addRow(QStringLiteral("CFOP"), linha(TxCFOP, imgCFOP));
    f->addRow(QStringLiteral("Código da conta"), linha(txCodigoConta, imgCarregarConta));
    f->addRow(QStringLiteral("Descrição"), txDescricao);
    f->addRow(QStringLiteral("Código referenciado"), txCodigoReferenciado);
    f->addRow(QStringLiteral("Natureza"), cbNatureza);
    f->addRow(QStringLiteral("Indicador"), cbIndicador);
    f->addRow(QStringLiteral("Nível"), txNivel);
    f->addRow(QStringLiteral("Data de atualização"), txtData_atualizacao);
    f->addRow(QString(), btnCfopCredito);
    TxCFOP->setMaximumWidth(80);

    // The quote, double quote and bar would break the file's lines.
    recusarCaracteres(QStringLiteral("'\"|"));
    montar(corpo);
    TxCFOP->installEventFilter(this);

    connect(imgCFOP, &QToolButton::clicked, this, &frm_Cad_Cfop_Conta::ProcurarCFOP);
    connect(imgCarregarConta, &QToolButton::clicked, this, [this] {
        if (registro_->CarregarDaConta()) {
            const bool alterado = registro_->alterado();
            mostrarRegistro();
            if (alterado) registro_->marcarAlterado();
        }
    });
    connect(btnCfopCredito, &QToolButton::clicked, this, [this] {
        if (auto* p = Principal::instancia()) {
            auto* tela = new frm_Cad_Cfop_Credito;
            if (!tela->aoAbrir()) {
                delete tela;
                return;
            }
            p->area()->addSubWindow(tela)->show();
        }
    });
    resize(560, 380);
}

void frm_Cad_Cfop_Conta::ProcurarCFOP() {
    if (!TabelaCFOP::instancia().existe()) return;
    const QString c = frm_Listagem_CFOP::Escolher(TxCFOP->text().left(1), this);
    if (!c.isEmpty()) TxCFOP->setText(qs(FormatarCFOP(ss(c))));
}

long frm_Cad_Cfop_Conta::Listar() {
    QStringList linhas;
    for (const auto& t : registro_->textosListagem({"CFOP", "CODIGO_CONTA", "DESCRICAO"})) linhas << qs(t);
    frm_Listagem_Registros l(QStringLiteral("CFOP"), linhas, this);
    l.exec();
    return l.resultado() == QLatin1String("CANCELAR") ? -1 : l.resultado().toLong();
}

bool frm_Cad_Cfop_Conta::eventFilter(QObject* alvo, QEvent* e) {
    if (alvo == TxCFOP && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F4) {
            ProcurarCFOP();
            return true;
        }
        const QString t = k->text();
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || t.isEmpty() || !t[0].isPrint())
            return TelaCadastro::eventFilter(alvo, e);
        // Typing goes at the end, in the d.ddd form.
        if (auto novo = DigitarCFOP(ss(TxCFOP->text()), t[0].toLatin1())) TxCFOP->setText(qs(*novo));
        return true;
    }
    return TelaCadastro::eventFilter(alvo, e);
}

}  // namespace zelta
