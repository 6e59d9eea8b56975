#pragma once
// The ribbon of the main window: a row with the application button "ZELTA", the quick-access
// "Janelas" popup, the tab "&SPED" and, at its right end, "Trocar Usuário", "Usuário: …",
// "Versão: …" and the display options; under it the groups of large buttons of the command
// table. Every command comes out as one signal with its identifier.
#include <QMap>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabBar;
class QToolButton;

namespace zelta {

class FaixaComandos : public QWidget {
    Q_OBJECT
public:
    explicit FaixaComandos(QWidget* parent = nullptr);

    // The buttons' Alt letters: off while a screen is active, so that a screen's own letters
    // are never shared with the ribbon's.
    void definirAtalhos(bool ativos);
    void definirUsuario(const QString& nome);
    void definirVersao(const QString& versao, const QString& dica);
    // true: buttons shown; false: the ribbon is minimised to its tabs. Sets the checks of
    // 501/502.
    void definirBotoesVisiveis(bool visiveis);
    bool botoesVisiveis() const { return botoesVisiveis_; }
    bool painelVisivel() const;

    QToolButton* botao(long id) const { return botoes_.value(id, nullptr); }
    QAction* acao(long id) const { return acoes_.value(id, nullptr); }
    QLabel* rotuloUsuario() const { return usuario_; }
    QLabel* rotuloVersao() const { return versao_; }
    QMenu* menuAplicacao() const { return menuAplicacao_; }
    QMenu* menuJanelas() const { return menuJanelas_; }

signals:
    void comando(long id);

protected:
    // A theme changes the font: the captions are wrapped and measured again.
    void changeEvent(QEvent* e) override;

private:
    void ajustarBotao(QToolButton* b);
    QAction* novaAcao(const QString& texto, long id, QObject* dono);
    QToolButton* novoBotaoGrande(long id, const QString& legenda, const QString& dica, int largura);
    QFrame* novoGrupo(const QString& titulo, const QList<QToolButton*>& botoes);

    QMap<long, QToolButton*> botoes_;
    QMap<long, QAction*> acoes_;
    QTabBar* abas_ = nullptr;
    QWidget* painel_ = nullptr;
    QLabel* usuario_ = nullptr;
    QLabel* versao_ = nullptr;
    QMenu* menuAplicacao_ = nullptr;
    QMenu* menuJanelas_ = nullptr;
    bool botoesVisiveis_ = true;
};

// A caption split over two lines where it would not fit the button's width.
QString QuebrarLegenda(const QString& legenda, const QFontMetrics& fm, int largura);

}  // namespace zelta
