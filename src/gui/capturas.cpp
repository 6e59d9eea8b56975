#include "gui/capturas.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPixmap>
#include <iostream>
#include <memory>

#include "app/janela_principal.h"
#include "gui/app/frm_cust_senha.h"
#include "base/sessao.h"
#include "efd/trava_execucao.h"
#include "gui/app/principal.h"
#include "gui/base/captura_tela.h"
#include "gui/base/espera_execucao.h"
#include "gui/base/qt_interacao.h"
#include "gui/config/frm_configuracao_sped.h"
#include "gui/corrections/capturas_correcoes.h"
#include "gui/efd/dlg_pendencias.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "gui/registers/capturas_ecf.h"
#include "gui/registers/capturas_cadastros.h"
#include "gui/reports/capturas_relatorios.h"

namespace zelta {

void InteracaoCapturas::mensagem(const std::string& texto, Icone, const std::string&) {
    std::cerr << "[mensagem] " << texto << std::endl;
}

Resposta InteracaoCapturas::pergunta(const std::string& texto, Botoes, Resposta padrao, Icone, const std::string&) {
    std::cerr << "[pergunta] " << texto << std::endl;
    return padrao;
}

void InteracaoCapturas::processarEventos() {}

void InteracaoCapturas::abrirArquivo(const std::string& caminho) { std::cerr << "[arquivo] " << caminho << std::endl; }

namespace {

void esperarDesenho() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Another workstation's run holding the base, as the lock file shows it, while the picture of
// the offer to wait is taken.
class OutraExecucaoNaBase {
public:
    OutraExecucaoNaBase() {
        fd_ = open(CaminhoTravaBase(sessao().diretorioBase).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) return;
        const std::string quem = "08:42\nMARIA/CAIXA2\n";
        if (ftruncate(fd_, 0) == 0 && pwrite(fd_, quem.data(), quem.size(), 0) < 0) return;
    }
    ~OutraExecucaoNaBase() {
        if (fd_ < 0) return;
        flock(fd_, LOCK_UN);
        close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace

int GravarCapturas(Principal& janela, const QString& pastaTexto, const QString& periodo, const QSize& tela_) {
    QDir pasta(pastaTexto);
    pasta.mkpath(QStringLiteral("."));
    // The whole screen of the size asked for, as a maximised window would have it.
    const QSize tamanho = tela_.isValid() ? tela_ : QSize(1366, 768);
    janela.showNormal();
    janela.setMinimumSize(0, 0);
    janela.resize(tamanho);
    esperarDesenho();
    SalvarCaptura(&janela, pasta, QStringLiteral("dravik-principal.png"));

    auto* tela = qobject_cast<frm_Ope_Gerar_Arquivo*>(janela.abrirTela(cmd::GERAR_ARQUIVO));
    if (!tela) {
        std::cerr << "[falha] a tela de geração não abriu" << std::endl;
        return 1;
    }
    const QStringList mesAno = periodo.split(QLatin1Char('/'));
    if (mesAno.size() == 2) {
        tela->MesApuracao->setCurrentIndex(mesAno[0].toInt() - 1);
        tela->AnoApuracao->setValue(mesAno[1].toInt());
    }
    for (QComboBox* c : {tela->cbContabilista, tela->cbNaturezaPj, tela->cbTipoAtivPrepo})
        if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
    SalvarCaptura(&janela, pasta, QStringLiteral("dravik-geracao-antes.png"));
    {
        // "Gerar" while another workstation runs: the offer to wait, then the wait itself; the
        // run starts once the other lets go.
        auto outra = std::make_unique<OutraExecucaoNaBase>();
        tela->Botao_Gerar_Click();
        if (EsperaExecucao* e = tela->espera(); e->ativa()) {
            e->dialogo()->adjustSize();
            SalvarCaptura(e->dialogo(), pasta, QStringLiteral("dravik-aguardar.png"));
            e->aguardar();
            // Until the base has been tried again at least once.
            while (e->ativa() && !e->dialogo()->lblSituacao->text().contains(QStringLiteral("tentativa 1,")))
                QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
            SalvarCaptura(e->dialogo(), pasta, QStringLiteral("dravik-aguardando.png"));
            outra.reset();
            while (e->ativa()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        }
    }
    RetornoGeracao r = tela->aguardarGeracao();
    std::cerr << "[geração] " << (r.resultado == ResultadoGeracao::Gerado ? "arquivo gerado: " : "sem arquivo: ")
              << r.caminho << std::endl;
    SalvarCaptura(&janela, pasta, QStringLiteral("dravik-geracao.png"));
    SalvarCaptura(tela, pasta, QStringLiteral("dravik-geracao-tela.png"));
    {
        dlg_Pendencias pendencias(tela->resumo(), &janela);
        pendencias.show();
        SalvarCaptura(&pendencias, pasta, QStringLiteral("dravik-pendencias.png"));
    }

    frm_Configuracao_SPED configuracao(&janela);
    configuracao.show();
    SalvarCaptura(&configuracao, pasta, QStringLiteral("dravik-configuracao.png"));
    configuracao.hide();

    if (janela.abrirTela(cmd::UNIDADES_NEGOCIO)) SalvarCaptura(&janela, pasta, QStringLiteral("dravik-unidades.png"));

    frm_Cust_Senha login(QString{}, &janela);
    login.show();
    SalvarCaptura(&login, pasta, QStringLiteral("dravik-login.png"));
    login.hide();

    if (mesAno.size() == 2) {
        GravarCapturasCadastros(janela, pastaTexto, mesAno[0].toInt(), mesAno[1].toInt());
        GravarCapturaAlterarNotas(janela, pastaTexto, mesAno[0].toInt(), mesAno[1].toInt());
        GravarCapturasRelatorios(janela, pastaTexto, mesAno[0].toInt(), mesAno[1].toInt());
    }

    std::unique_ptr<QDialog> sobre(Principal::criarDialogoSobre(&janela));
    sobre->show();
    SalvarCaptura(sobre.get(), pasta, QStringLiteral("dravik-sobre.png"));
    sobre->hide();

    GravarCapturasEcf(janela, pastaTexto);
    return r.resultado == ResultadoGeracao::Gerado ? 0 : 1;
}

}  // namespace zelta
