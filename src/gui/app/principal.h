#pragma once
// The main window: a multi-document frame with the ribbon across its top and the status bar
// along its bottom. Every screen opens inside it as a child window, one per command.
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>

class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace zelta {

class FaixaComandos;

class Principal : public QMainWindow {
    Q_OBJECT
public:
    explicit Principal(QWidget* parent = nullptr);
    ~Principal() override;

    // The main window of the running program (nullptr when none).
    static Principal* instancia();

    // ---- start-up
    // Size (90% of the screen, maximised below 800 pixels) and caption.
    void dimensionar();
    // The ribbon's user-independent parts, the status bar and the start-up theme.
    void montarBarras();
    // Login (also the change of user, command 2001). False: cancelled, the program must end.
    bool pLogar_Funcionario();
    // Ribbon state, user caption and theme of the user now logged in.
    void reaplicarEstadoUsuario();
    // The login dialog's preview of the theme of the user picked in its list.
    void previaTemaUsuario(int temaUsuario);

    // The text the login screen reads for "LOGIN:" and "BIOMETRIA" (default: the program's
    // arguments).
    void definirLinhaComando(const QString& linha) { linhaComando_ = linha; }
    QString linhaComando() const { return linhaComando_; }

    // ---- commands and screens
    void executarComando(long id);
    // Opens the screen of a command of the table, or brings the open one forward. Answers the
    // screen (nullptr when it did not open or does not exist in this version).
    QWidget* abrirTela(long id);
    QWidget* telaAberta(long id) const;
    QMdiArea* area() const { return area_; }
    FaixaComandos* faixa() const { return faixa_; }
    QLabel* painelStatus(int i) const { return paineis_.value(i, nullptr); }
    bool arranjandoJanelas() const { return arranjando_; }

    using FabricaTela = std::function<QWidget*()>;
    static void registrarTela(long id, FabricaTela fabrica);
    static bool telaRegistrada(long id);

    // Long operations (the generation run) tell the window, so that closing it waits for
    // them to stop.
    void execucaoIniciada();
    void execucaoTerminada();
    // Shutdown steps run by encerrar() before the event loop ends (the session's own).
    void definirAoEncerrar(std::function<void()> f) { aoEncerrar_ = std::move(f); }

    // The "Sobre o Programa" page (not shown yet).
    static QDialog* criarDialogoSobre(QWidget* pai);

    // A later copy of the program asked this one to come forward.
    void ativarJanela();
    // Ends the program (shutdown steps, then the event loop).
    void encerrar();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void mostrarSobre();
    void arranjarJanelas(long id);
    void alternarFaixa();
    void encaixarNaArea(QMdiSubWindow* j);

    QMdiArea* area_ = nullptr;
    FaixaComandos* faixa_ = nullptr;
    QList<QLabel*> paineis_;
    QMap<long, QPointer<QMdiSubWindow>> telas_;
    QString linhaComando_;
    bool arranjando_ = false;
    bool encerrando_ = false;
    int temaAntesLogin_ = 0;
    int execucoes_ = 0;
    bool fecharAposExecucao_ = false;
    std::function<void()> aoEncerrar_;
};

// Registers the screens this version has (src/gui/telas.cpp).
void registrarTelasPadrao();

}  // namespace zelta
