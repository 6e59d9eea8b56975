/*
 * Fills a combo box with employees, preselects one, and logs in either by password through
 * EfetuarLoginSenha or by fingerprint through the reader's identificar. On first show it defers
 * aoAtivar to the event loop. aoAtivar may log in straight from the command-line text before the
 * operator touches anything, and otherwise previews the chosen employee's theme. Changing the
 * selection previews that employee's theme on the main window, except while aoAtivar selects
 * silently. An event filter handles Enter: on the combo it moves focus to the password, and on the
 * password it attempts the login. Permissões opens the permission editor modally over this dialog.
 */
#include "gui/app/frm_cust_senha.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/acesso.h"
#include "app/senha.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "config/config_ini.h"
#include "db/camada_basedados.h"
#include "db/permissoes.h"
#include "gui/app/frm_cust_permissoes.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/estilo.h"

namespace zelta {

namespace {
// Kept here because LoginBiometrico replaces the label text and restores it from this string.
const char* INSTRUCAO = "Escolha o usuário e digite a senha para acessar o Zelta.";
}

frm_Cust_Senha::frm_Cust_Senha(const QString& linhaComando, QWidget* parent)
    : QDialog(parent), linhaComando_(linhaComando) {
    setObjectName(QStringLiteral("frm_Cust_Senha"));
    setWindowTitle(qs(sessao().tituloAplicacao));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* titulo = new QLabel(qs(sessao().tituloPrograma), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    titulo->setFont(f);

    lblInstrucao = new QLabel(qs(INSTRUCAO), this);
    lblInstrucao->setObjectName(QStringLiteral("lblInstrucao"));

    auto* rotuloFun = new QLabel(QStringLiteral("Funcionários"), this);
    CBFuncionario = new QComboBox(this);
    CBFuncionario->setObjectName(QStringLiteral("CBFuncionario"));
    CBFuncionario->setMinimumWidth(280);
    rotuloFun->setBuddy(CBFuncionario);

    auto* rotuloSenha = new QLabel(QStringLiteral("Senha"), this);
    txtSenha = new QLineEdit(this);
    txtSenha->setObjectName(QStringLiteral("txtSenha"));
    txtSenha->setEchoMode(QLineEdit::Password);
    rotuloSenha->setBuddy(txtSenha);

    lblBiometria = new QLabel(QStringLiteral("Pressione F2 para leitor biométrico"), this);
    lblBiometria->setObjectName(QStringLiteral("lblBiometria"));
    lblBiometria->hide();
    picDigital = new QLabel(this);
    picDigital->setObjectName(QStringLiteral("picDigital"));
    picDigital->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    picDigital->hide();

    Botao_Ok = new QPushButton(QStringLiteral("&OK"), this);
    Botao_Ok->setObjectName(QStringLiteral("Botao_Ok"));
    // No button is default or auto-default, so Enter never presses a button by itself. The event
    // filter and keyPressEvent decide what it does.
    Botao_Ok->setDefault(false);
    Botao_Ok->setAutoDefault(false);
    Botao_cancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    Botao_cancela->setObjectName(QStringLiteral("Botao_cancela"));
    Botao_cancela->setAutoDefault(false);
    botao_Permissoes = new QPushButton(QStringLiteral("&Permissões"), this);
    botao_Permissoes->setObjectName(QStringLiteral("botao_Permissoes"));
    botao_Permissoes->setAutoDefault(false);

    auto* grade = new QGridLayout;
    grade->addWidget(rotuloFun, 0, 0);
    grade->addWidget(CBFuncionario, 0, 1);
    grade->addWidget(rotuloSenha, 1, 0);
    grade->addWidget(txtSenha, 1, 1);
    grade->addWidget(picDigital, 0, 2, 2, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(botao_Permissoes);
    botoes->addStretch(1);
    botoes->addWidget(Botao_Ok);
    botoes->addWidget(Botao_cancela);
    auto* v = new QVBoxLayout(this);
    v->addWidget(titulo);
    v->addWidget(lblInstrucao);
    v->addLayout(grade);
    v->addWidget(lblBiometria);
    v->addLayout(botoes);

    connect(Botao_Ok, &QPushButton::clicked, this, [this] { Botao_Ok_Click(); });
    connect(Botao_cancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(botao_Permissoes, &QPushButton::clicked, this, &frm_Cust_Senha::abrirPermissoes);
    connect(txtSenha, &QLineEdit::textChanged, this, &frm_Cust_Senha::atualizarOk);
    // Filters Enter on these two widgets. See eventFilter.
    CBFuncionario->installEventFilter(this);
    txtSenha->installEventFilter(this);

    // Filled before the preselection below, which looks codes up in the list.
    carregarFuncionarios();

    // Preselection: the current user, else the last one saved, else the first entry. Its
    // theme is shown on activation, unless a login from the command line gets in first.
    long inicial = sessao().usuario.codigo;
    if (inicial == 0) inicial = cfgINI().UltimoUsuario();
    // Both -1 and 0 mean nobody. For example, a last user 57 who is no longer listed falls back to
    // the first entry, and an empty list gives index -1.
    if (inicial == -1 || inicial == 0 || CBFuncionario->findData(static_cast<qlonglong>(inicial)) < 0)
        CBFuncionario->setCurrentIndex(CBFuncionario->count() > 0 ? 0 : -1);
    else
        selecionarCodigo(inicial);
    // Connected after the preselection, so building the screen does not preview a theme. The first
    // preview comes from aoAtivar.
    connect(CBFuncionario, &QComboBox::currentIndexChanged, this, [this](int) {
        atualizarOk();
        if (!selecaoSilenciosa_) previaTema();
    });

    // The fingerprint reader counts only when the table of fingerprints exists and the
    // device answers.
    LeitorBiometrico* leitor = leitorBiometrico();
    // Short-circuit order: iniciar is called only when a reader object exists and the fingerprint
    // table is present.
    leitorPresente_ = leitor && banco().Existe_Tabela("TABELA_DIGITALFUN") && leitor->iniciar();
    lblBiometria->setVisible(leitorPresente_);
    // The password is still empty here, so OK starts disabled.
    atualizarOk();
    EstilizarTela(this);
    // From the first key: with a user preselected, what is typed is the password.
    if (CBFuncionario->currentIndex() >= 0) txtSenha->setFocus();
}

void frm_Cust_Senha::carregarFuncionarios() {
    // Blocks index-change signals while the list is cleared and refilled, so the rebuild triggers
    // neither previews nor OK updates.
    const QSignalBlocker bloqueio(CBFuncionario);
    CBFuncionario->clear();
    for (const auto& f : ListarFuncionariosAcesso())
        CBFuncionario->addItem(QStringLiteral("%1 - %2").arg(f.codigo).arg(qs(f.nome)), static_cast<qlonglong>(f.codigo));
}

void frm_Cust_Senha::selecionarCodigo(long codigo) {
    int i = CBFuncionario->findData(static_cast<qlonglong>(codigo));
    // An unknown code leaves the current selection as it is.
    if (i >= 0) CBFuncionario->setCurrentIndex(i);
}

void frm_Cust_Senha::previaTema() {
    // Nobody chosen: nothing to preview.
    if (codigoSelecionado() == 0) return;
    if (auto* p = Principal::instancia()) p->previaTemaUsuario(TemaDoFuncionario(codigoSelecionado()));
}

long frm_Cust_Senha::codigoSelecionado() const {
    // Index -1 (nothing chosen) maps to code 0, which every caller here treats as nobody.
    return CBFuncionario->currentIndex() < 0 ? 0 : static_cast<long>(CBFuncionario->currentData().toLongLong());
}

// OK needs both a chosen employee and a non-empty password.
void frm_Cust_Senha::atualizarOk() { Botao_Ok->setEnabled(!txtSenha->text().isEmpty() && codigoSelecionado() != 0); }

bool frm_Cust_Senha::Botao_Ok_Click() {
    // Each refusal moves focus to where the operator must act: the combo for user problems, and
    // the password field otherwise. The field is cleared only when the password was wrong.
    switch (EfetuarLoginSenha(codigoSelecionado(), ss(txtSenha->text()))) {
        case ResultadoLogin::Aceito:
            accept();
            return true;
        case ResultadoLogin::SemUsuario:
        case ResultadoLogin::SemPermissao:
            CBFuncionario->setFocus();
            break;
        case ResultadoLogin::SemSenha:
            txtSenha->setFocus();
            break;
        case ResultadoLogin::SenhaInvalida:
            txtSenha->clear();
            txtSenha->setFocus();
            break;
    }
    return false;
}

bool frm_Cust_Senha::LoginBiometrico() {
    LeitorBiometrico* leitor = leitorBiometrico();
    // Also reached through the command line, where the reader may be absent.
    if (!leitorPresente_ || !leitor) {
        ui().mensagem(MSG_SEM_LEITOR_BIOMETRICO, Icone::Informacao);
        return false;
    }
    picDigital->show();
    // Everything is disabled while the reader works, so no second login can start meanwhile.
    for (QWidget* w : {static_cast<QWidget*>(CBFuncionario), static_cast<QWidget*>(txtSenha),
                       static_cast<QWidget*>(Botao_Ok), static_cast<QWidget*>(Botao_cancela),
                       static_cast<QWidget*>(botao_Permissoes)})
        w->setEnabled(false);
    lblInstrucao->setText(QStringLiteral("Insira o dedo no leitor."));
    // Lets the label and picture repaint before identificar runs on this same thread.
    ui().processarEventos();

    bool entrou = false;
    long codigo = leitor->identificar();
    // Code 0 means no fingerprint matched, and it is reported like a wrong password.
    if (codigo != 0) {
        if (fPermissao(PERMISSAO_ACESSO_PROGRAMA, codigo, false, false)) {
            // Unlike the password path, this path fills the session user here: code, then name,
            // then theme.
            sessao().usuario.codigo = codigo;
            // If the code is not in the access list, the session name stays what it was.
            for (const auto& f : ListarFuncionariosAcesso())
                if (f.codigo == codigo) sessao().usuario.nome = f.nome;
            sessao().usuario.tema = TemaDoFuncionario(codigo);
            entrou = true;
        } else {
            ui().mensagem("Você não tem permissão para acessar esta customização.", Icone::Erro);
        }
    } else {
        ui().mensagem("Senha inválida!", Icone::Erro);
    }
    picDigital->hide();
    // OK is left out; atualizarOk re-enables it only if a user and a password are still set.
    for (QWidget* w : {static_cast<QWidget*>(CBFuncionario), static_cast<QWidget*>(txtSenha),
                       static_cast<QWidget*>(Botao_cancela), static_cast<QWidget*>(botao_Permissoes)})
        w->setEnabled(true);
    atualizarOk();
    lblInstrucao->setText(qs(INSTRUCAO));
    if (entrou) accept();
    return entrou;
}

void frm_Cust_Senha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show runs the activation; later shows do nothing extra.
    if (!ativado_) {
        ativado_ = true;
        // After the window is up, as the activation of the screen.
        QTimer::singleShot(0, this, &frm_Cust_Senha::aoAtivar);
    }
}

void frm_Cust_Senha::aoAtivar() {
    const std::string linha = ss(linhaComando_);
    if (PedeBiometria(linha)) {
        // A failed fingerprint login falls through to the normal preview and focus below.
        if (LoginBiometrico()) return;
    } else if (auto login = LerLoginLinhaComando(linha); login && sessao().usuario.codigo == 0) {
        // The employee named there, or nobody: the password must never be tried against the
        // preselected one. A login that gets in this way keeps the theme in use.
        selecaoSilenciosa_ = true;
        const int i = CBFuncionario->findData(static_cast<qlonglong>(login->codigo));
        // A code missing from the list also yields -1. Either way the selection becomes nobody
        // rather than whoever was preselected.
        CBFuncionario->setCurrentIndex(login->codigo > 0 ? i : -1);
        selecaoSilenciosa_ = false;
        txtSenha->setText(qs(login->senha));
        // On failure the screen stays with the command-line password still typed, unless the
        // result was a wrong password, which clears it.
        if (Botao_Ok_Click()) return;
    }
    // Runs only when no login got in above.
    previaTema();
    // The user is usually preselected: what is typed at once is the password.
    if (CBFuncionario->currentIndex() >= 0) txtSenha->setFocus();
    else CBFuncionario->setFocus();
}

void frm_Cust_Senha::keyPressEvent(QKeyEvent* e) {
    // Escape goes through the Cancel button, which rejects the dialog.
    if (e->key() == Qt::Key_Escape) {
        Botao_cancela->click();
        return;
    }
    // Only a bare F2 counts; F2 with modifiers goes to the base class.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        // Without a reader F2 does nothing (its hint is hidden too).
        if (leitorPresente_) LoginBiometrico();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frm_Cust_Senha::eventFilter(QObject* alvo, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the combo moves focus to the password instead of attempting a login.
            if (alvo == CBFuncionario) {
                txtSenha->setFocus();
                return true;
            }
            if (alvo == txtSenha) {
                // Selected so that after a refusal the next typing replaces the text. With OK
                // disabled, the login routine still runs and reacts to the missing user or
                // password.
                txtSenha->selectAll();
                if (Botao_Ok->isEnabled()) Botao_Ok->click();
                else Botao_Ok_Click();
                return true;
            }
        }
    }
    // Every other event and key takes the default handling.
    return QDialog::eventFilter(alvo, e);
}

void frm_Cust_Senha::abrirPermissoes() {
    // Modal over the login screen, and destroyed when exec returns.
    frm_Cust_Permissoes editor(this);
    editor.exec();
}

}  // namespace zelta
