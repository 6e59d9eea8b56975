#include "gui/estilo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

#include "app/janela_principal.h"
#include "base/sessao.h"
#include "gui/base/qt_interacao.h"

namespace zelta {

namespace {
QStringList pastasDefinidas;
QString fonteNome;
int fonteTamanho = 0;

bool existeEstilo(const std::string& arquivo) { return !CaminhoEstilo(qs(arquivo)).isEmpty(); }
}  // namespace

QStringList PastasTemas() {
    if (!pastasDefinidas.isEmpty()) return pastasDefinidas;
    QStringList p;
    p << qs(sessao().caminho("themes"));
    if (QCoreApplication::instance()) p << QCoreApplication::applicationDirPath() + QStringLiteral("/themes");
#ifdef ZELTA_DIR_TEMAS
    p << QStringLiteral(ZELTA_DIR_TEMAS);
#endif
    return p;
}

void definirPastasTemas(const QStringList& pastas) { pastasDefinidas = pastas; }

QString CaminhoEstilo(const QString& arquivo) {
    if (arquivo.isEmpty()) return {};
    for (const QString& pasta : PastasTemas()) {
        QString caminho = QDir(pasta).filePath(arquivo);
        if (QFile::exists(caminho)) return caminho;
    }
    return {};
}

int AplicarTema(int tema) {
    int efetivo = TemaEfetivo(tema, existeEstilo);
    Tema dados = DadosTema(efetivo);
    QString folha;
    if (!dados.arquivoEstilo.empty()) {
        QFile f(CaminhoEstilo(qs(dados.arquivoEstilo)));
        if (f.open(QIODevice::ReadOnly)) folha = QString::fromUtf8(f.readAll());
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        QPalette p = QApplication::style()->standardPalette();
        p.setColor(QPalette::AlternateBase, QColor(dados.r, dados.g, dados.b));
        QApplication::setPalette(p);
        app->setStyleSheet(folha);
    }
    TemaEmUso() = efetivo;
    // Screens already open follow the new theme.
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("zeltaTela").toBool()) EstilizarTela(w);
    return efetivo;
}

QColor CorLinhaImpar() {
    Tema t = DadosTema(TemaEmUso() ? TemaEmUso() : TEMA_INTERNO);
    return QColor(t.r, t.g, t.b);
}

void definirFonteTelas(const QString& nome, int tamanho) {
    fonteNome = nome;
    fonteTamanho = tamanho;
}

void EstilizarTela(QWidget* tela) {
    if (!tela) return;
    tela->setProperty("zeltaTela", true);
    QColor fundo = TemaEmUso() == TEMA_OFFICE2013 ? QColor(Qt::white)
                                                 : QApplication::palette().color(QPalette::Button);
    auto pintar = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, fundo);
        w->setPalette(p);
    };
    pintar(tela);
    tela->setAutoFillBackground(true);
    for (QWidget* w : tela->findChildren<QWidget*>()) {
        if (qobject_cast<QFrame*>(w) && !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QLabel*>(w))
            pintar(w);
        else if (qobject_cast<QTabWidget*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QGroupBox*>(w))
            pintar(w);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setAutoFillBackground(false);
        if (auto* grade = qobject_cast<QAbstractItemView*>(w)) {
            grade->setAlternatingRowColors(true);
            QPalette p = grade->palette();
            p.setColor(QPalette::AlternateBase, CorLinhaImpar());
            grade->setPalette(p);
            grade->setDragEnabled(false);
            grade->setDragDropMode(QAbstractItemView::NoDragDrop);
        }
        if (!fonteNome.isEmpty()) w->setFont(QFont(fonteNome, fonteTamanho));
    }
    if (!fonteNome.isEmpty()) tela->setFont(QFont(fonteNome, fonteTamanho));
}

}  // namespace zelta
