// Dravik: the desktop front of the program.
//
//   Dravik [--base DIR] [--banco CONEXAO] [LOGIN:USUARIO=<código>;SENHA=<senha>] [BIOMETRIA]
//   Dravik ... --capturas DIR [--periodo MM/AAAA] [--tamanho LARGURAxALTURA]
//
// --capturas saves pictures of the main window and of the generation screen after a run of
// the period given (PNG files in DIR) and ends; its messages go to standard error.
#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include "app/inicializacao.h"
#include "app/programa.h"
#include "base/sessao.h"
#include "efd/arquivos_provisorios.h"
#include "gui/aplicacao.h"
#include "gui/app/principal.h"
#include "gui/app/qt_instancia_unica.h"
#include "gui/base/qt_interacao.h"
#include "gui/capturas.h"

int main(int argc, char** argv) {
    using namespace zelta;
    // A run ended by a signal or an exit leaves no temporary behind.
    InstalarLimpezaProvisorios();
    // The session and the run of this copy of the program: the screens reach them through the
    // accessors (sessao(), banco(), execucao() ...), the start-up receives them.
    Programa programa;
    AplicacaoZelta app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravik"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(qs(sessao().tituloPrograma));
    opcoes.addHelpOption();
    QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Diretório base (bancos, LOGs, arquivos)."),
                            QStringLiteral("DIR"));
    QCommandLineOption banco(QStringLiteral("banco"), QStringLiteral("Base de dados do negócio."),
                             QStringLiteral("CONEXAO"));
    QCommandLineOption capturas(QStringLiteral("capturas"), QStringLiteral("Salva imagens das telas e termina."),
                                QStringLiteral("DIR"));
    QCommandLineOption periodo(QStringLiteral("periodo"), QStringLiteral("Mês da geração das capturas."),
                               QStringLiteral("MM/AAAA"));
    QCommandLineOption tamanho(QStringLiteral("tamanho"), QStringLiteral("Tamanho da janela nas capturas."),
                               QStringLiteral("LARGURAxALTURA"), QStringLiteral("1366x768"));
    opcoes.addOptions({base, banco, capturas, periodo, tamanho});
    opcoes.addPositionalArgument(QStringLiteral("LOGIN:USUARIO=...;SENHA=..."), QStringLiteral("Login sem o diálogo."));
    opcoes.process(app);

    const bool modoCapturas = opcoes.isSet(capturas);
    InteracaoQt interacaoQt;
    InteracaoCapturas interacaoCapturas;
    programa.sessao.definirInteracao(modoCapturas ? static_cast<Interacao*>(&interacaoCapturas) : &interacaoQt);

    // Steps 1 to 4: title, one copy only, version, the main window.
    InstanciaUnica instancia(qs(sessao().tituloPrograma));
    if (!modoCapturas && instancia.outraCopiaEmExecucao()) return 0;

    Principal janela;
    janela.definirLinhaComando(opcoes.positionalArguments().join(QLatin1Char(' ')));
    QObject::connect(&instancia, &InstanciaUnica::ativarPedido, &janela, &Principal::ativarJanela);
    janela.dimensionar();
    janela.show();
    ui().processarEventos();

    // Steps 5 to 10 (a failure shows its message and ends the program), 11 and 12.
    sessao().carregandoJanela = true;
    OpcoesInicio inicio;
    inicio.diretorioBase = ss(opcoes.value(base));
    inicio.banco = ss(opcoes.value(banco));
    pIniciarSessao(programa, inicio);
    janela.montarBarras();
    if (!janela.pLogar_Funcionario()) {
        pEncerrarSessao();
        return 0;
    }
    sessao().carregandoJanela = false;
    janela.definirAoEncerrar(pEncerrarSessao);

    if (modoCapturas) {
        const QStringList lxa = opcoes.value(tamanho).split(QLatin1Char('x'));
        const QSize tam = lxa.size() == 2 ? QSize(lxa[0].toInt(), lxa[1].toInt()) : QSize();
        int codigo = GravarCapturas(janela, opcoes.value(capturas), opcoes.value(periodo), tam);
        pEncerrarSessao();
        return codigo;
    }
    return app.exec();
}
