#include "gui/app/qt_instancia_unica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <unistd.h>

namespace zelta {

namespace {
constexpr char PEDIDO[] = "ATIVAR\n";
}

InstanciaUnica::InstanciaUnica(const QString& chave, QObject* parent) : QObject(parent) {
    // One name per user and title; upper-cased so that titles differing only in case meet.
    QByteArray base = chave.toUpper().toUtf8() + ':' + QByteArray::number(static_cast<qlonglong>(getuid()));
    nome_ = QStringLiteral("zelta-") +
            QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha1).toHex().left(16));
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::arquivoTrava() const { return QDir(QDir::tempPath()).filePath(nome_ + QStringLiteral(".lock")); }

bool InstanciaUnica::outraCopiaEmExecucao() {
    trava_ = std::make_unique<QLockFile>(arquivoTrava());
    trava_->setStaleLockTime(0);   // a lock left by a copy that died is taken over at once
    if (!trava_->tryLock(0)) {
        trava_.reset();
        pedirAtivacao();
        return true;
    }
    QLocalServer::removeServer(nome_);
    servidor_ = new QLocalServer(this);
    servidor_->setSocketOptions(QLocalServer::UserAccessOption);
    servidor_->listen(nome_);
    connect(servidor_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = servidor_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("ATIVAR")) emit ativarPedido();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return false;
}

bool InstanciaUnica::pedirAtivacao() {
    // The running copy may still be starting: try for about four seconds.
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        QLocalSocket s;
        s.connectToServer(nome_);
        if (s.waitForConnected(1000)) {
            s.write(PEDIDO);
            s.waitForBytesWritten(1000);
            s.waitForDisconnected(1000);
            return true;
        }
        QThread::msleep(250);
    }
    return false;
}

}  // namespace zelta
