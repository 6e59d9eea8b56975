#pragma once
// Only one copy of the program runs per user: the first copy holds a lock file and listens
// on a local socket; a later copy finds the lock taken, asks the running copy through the
// socket to bring its window forward, and ends without opening any database.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace zelta {

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    // chave: the program title; the comparison ignores case, as the title search did.
    explicit InstanciaUnica(const QString& chave, QObject* parent = nullptr);
    ~InstanciaUnica() override;

    // True when another copy runs (it has been asked to come forward); false when this copy
    // is the first one, and from now on listens for later copies.
    bool outraCopiaEmExecucao();

    QString nomeServidor() const { return nome_; }
    QString arquivoTrava() const;

signals:
    // A later copy asked this one to come forward.
    void ativarPedido();

private:
    bool pedirAtivacao();
    QString nome_;
    std::unique_ptr<QLockFile> trava_;
    QLocalServer* servidor_ = nullptr;
};

}  // namespace zelta
