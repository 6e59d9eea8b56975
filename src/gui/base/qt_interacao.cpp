#include "gui/base/qt_interacao.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "base/sessao.h"

namespace zelta {

namespace {

QMessageBox::Icon iconeQt(Icone i) {
    switch (i) {
        case Icone::Informacao: return QMessageBox::Information;
        case Icone::Aviso: return QMessageBox::Warning;
        case Icone::Erro: return QMessageBox::Critical;
        case Icone::Pergunta: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Message boxes carry the program title when the caller gives none.
QString tituloOuPadrao(const std::string& titulo) {
    return qs(titulo.empty() ? sessao().tituloPrograma : titulo);
}

// A box shown while the pointer is busy must still be usable with the normal pointer.
class PonteiroNormal {
public:
    PonteiroNormal() : ativo_(QApplication::overrideCursor() != nullptr) {
        if (ativo_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~PonteiroNormal() {
        if (ativo_) QApplication::restoreOverrideCursor();
    }
private:
    bool ativo_;
};

}  // namespace

QWidget* janelaDonaMensagens() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    return QApplication::activeWindow();
}

void InteracaoQt::mensagem(const std::string& texto, Icone icone, const std::string& titulo) {
    PonteiroNormal normal;
    QMessageBox caixa(iconeQt(icone), tituloOuPadrao(titulo), qs(texto), QMessageBox::Ok, janelaDonaMensagens());
    caixa.exec();
}

Resposta InteracaoQt::pergunta(const std::string& texto, Botoes botoes, Resposta padrao, Icone icone,
                               const std::string& titulo) {
    PonteiroNormal normal;
    QMessageBox caixa(iconeQt(icone), tituloOuPadrao(titulo), qs(texto), QMessageBox::NoButton,
                      janelaDonaMensagens());
    struct Par { QMessageBox::StandardButton botao; Resposta resposta; };
    std::vector<Par> pares;
    switch (botoes) {
        case Botoes::Ok: pares = {{QMessageBox::Ok, Resposta::Ok}}; break;
        case Botoes::SimNao: pares = {{QMessageBox::Yes, Resposta::Sim}, {QMessageBox::No, Resposta::Nao}}; break;
        case Botoes::RepetirCancelar:
            pares = {{QMessageBox::Retry, Resposta::Repetir}, {QMessageBox::Cancel, Resposta::Cancelar}};
            break;
    }
    for (const auto& p : pares) {
        QPushButton* b = caixa.addButton(p.botao);
        if (p.botao == QMessageBox::Yes) b->setText(QStringLiteral("&Sim"));
        if (p.botao == QMessageBox::No) b->setText(QStringLiteral("&Não"));
        if (p.botao == QMessageBox::Retry) b->setText(QStringLiteral("&Repetir"));
        if (p.botao == QMessageBox::Cancel) b->setText(QStringLiteral("&Cancelar"));
        if (p.resposta == padrao) caixa.setDefaultButton(b);
    }
    // Escape answers the negative button.
    caixa.setEscapeButton(caixa.button(pares.back().botao));
    caixa.exec();
    auto clicado = caixa.standardButton(caixa.clickedButton());
    for (const auto& p : pares)
        if (p.botao == clicado) return p.resposta;
    return pares.back().resposta;
}

void InteracaoQt::ocupado(bool ligado) {
    if (ligado) {
        ++nivelOcupado_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (nivelOcupado_ > 0) {
        --nivelOcupado_;
        QApplication::restoreOverrideCursor();
    }
}

void InteracaoQt::processarEventos() { QApplication::processEvents(); }

void InteracaoQt::abrirArquivo(const std::string& caminho) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qs(caminho)).absoluteFilePath()));
}

}  // namespace zelta
