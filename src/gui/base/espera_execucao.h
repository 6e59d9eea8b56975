#pragma once
// Before a screen starts a run (generation, check, recalculation) it takes the base here, on
// the window's thread, and keeps it until the run has ended: the run's own lock joins it, so
// no other workstation can slip in between. When another run holds the base, the person is
// told who holds it and since when, and may wait: the lock is tried again every few seconds,
// from a timer (the window goes on answering), and the run starts as soon as the base is free.
// Cancelling leaves everything as it was.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "base/data.h"
#include "efd/trava_execucao.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace zelta {

class Camada_BaseDados;

// The dialog that says the base is taken: the holder's message, "Aguardar" and "Cancelar";
// once waiting, a moving bar and when it last tried. Not modal: the rest of the program stays
// usable while a screen waits.
class dlg_Aguardar_Execucao : public QDialog {
    Q_OBJECT
public:
    explicit dlg_Aguardar_Execucao(QWidget* parent);
    void mostrarMensagem(const QString& texto);
    // Waiting: the bar moves and the situation line says when the base was last tried.
    void mostrarEspera(const QString& situacao);

    QLabel* lblMensagem = nullptr;
    QLabel* lblSituacao = nullptr;
    QProgressBar* barra = nullptr;
    QPushButton* btnAguardar = nullptr;
    QPushButton* btnCancelar = nullptr;
};

class EsperaExecucao : public QObject {
    Q_OBJECT
public:
    // The run, started with the lock it must keep until it ends (null when the lock could not
    // be made for another reason than a holder: the run then says so itself).
    // Answers whether the run started.
    using Inicio = std::function<bool(std::shared_ptr<TravaExecucao> trava)>;

    explicit EsperaExecucao(QWidget* tela);
    ~EsperaExecucao() override;

    // Takes the base for the period (dates inclusive) on db. Free: `iniciar` runs at once and
    // its answer is the answer. Held by another run: the dialog is offered and the answer is
    // false; `iniciar` runs later, if the person waits and the base frees.
    bool tentar(Camada_BaseDados& db, const Data& inicio, const Data& fim, Inicio iniciar);

    // The dialog is up (asking or waiting).
    bool ativa() const;
    // Waiting for the base (the person chose "Aguardar").
    bool aguardando() const { return aguardando_; }
    // Gives up the wait, as "Cancelar" does (the screen closing, tests).
    void cancelar();
    // "Aguardar": start trying again periodically.
    void aguardar();

    dlg_Aguardar_Execucao* dialogo() const;
    // The holder's message of the last refusal.
    const QString& mensagem() const { return mensagem_; }

    // Time between two tries (tests shorten it).
    static int& intervaloMs();

signals:
    // The person chose to wait (the screen locks its inputs and says it is waiting).
    void esperaIniciada();
    // The dialog went away: iniciou true when the run has just been started, false on cancel.
    void esperaEncerrada(bool iniciou);

private:
    void tentarDeNovo();
    void fecharDialogo();

    QWidget* tela_;
    Camada_BaseDados* db_ = nullptr;
    Data inicio_, fim_;
    Inicio iniciar_;
    QString mensagem_;
    bool aguardando_ = false;
    int tentativas_ = 0;
    QTimer* relogio_ = nullptr;
    QPointer<dlg_Aguardar_Execucao> dialogo_;
};

}  // namespace zelta
