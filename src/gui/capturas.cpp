#include "gui/capturas.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <iostream>
#include <memory>

#include "app/janela_principal.h"
#include "gui/app/frm_cust_senha.h"
#include "gui/app/principal.h"
#include "gui/base/qt_interacao.h"
#include "gui/config/frm_configuracao_sped.h"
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

void InteracaoCapturas::processarEventos() { QApplication::processEvents(); }

void InteracaoCapturas::abrirArquivo(const std::string& caminho) { std::cerr << "[arquivo] " << caminho << std::endl; }

namespace {

void esperarDesenho() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool salvar(QWidget* w, const QDir& pasta, const QString& nome) {
    esperarDesenho();
    const QString caminho = pasta.filePath(nome);
    const bool ok = w->grab().save(caminho, "PNG");
    std::cerr << (ok ? "[captura] " : "[falha] ") << ss(caminho) << std::endl;
    return ok;
}

}  // namespace

int GravarCapturas(Principal& janela, const QString& pastaTexto, const QString& periodo) {
    QDir pasta(pastaTexto);
    pasta.mkpath(QStringLiteral("."));
    janela.showNormal();
    janela.resize(1280, 800);
    salvar(&janela, pasta, QStringLiteral("dravik-principal.png"));

    auto* tela = qobject_cast<frm_Ope_Gerar_Arquivo*>(janela.abrirTela(cmd::GERAR_ARQUIVO));
    if (!tela) {
        std::cerr << "[falha] a tela de geração não abriu" << std::endl;
        return 1;
    }
    if (auto* j = qobject_cast<QMdiSubWindow*>(tela->parentWidget())) {
        j->move(10, 10);
        j->resize(900, 620);
    }
    const QStringList mesAno = periodo.split(QLatin1Char('/'));
    if (mesAno.size() == 2) {
        tela->MesApuracao->setCurrentIndex(mesAno[0].toInt() - 1);
        tela->AnoApuracao->setValue(mesAno[1].toInt());
    }
    for (QComboBox* c : {tela->cbContabilista, tela->cbNaturezaPj, tela->cbTipoAtivPrepo})
        if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
    RetornoGeracao r = tela->Botao_Gerar_Click();
    std::cerr << "[geração] " << (r.resultado == ResultadoGeracao::Gerado ? "arquivo gerado: " : "sem arquivo: ")
              << r.caminho << std::endl;
    salvar(&janela, pasta, QStringLiteral("dravik-geracao.png"));
    salvar(tela, pasta, QStringLiteral("dravik-geracao-tela.png"));

    frm_Configuracao_SPED configuracao(&janela);
    configuracao.show();
    salvar(&configuracao, pasta, QStringLiteral("dravik-configuracao.png"));
    configuracao.hide();

    if (QWidget* unidades = janela.abrirTela(cmd::UNIDADES_NEGOCIO))
        salvar(unidades, pasta, QStringLiteral("dravik-unidades.png"));

    frm_Cust_Senha login(QString{}, &janela);
    login.show();
    salvar(&login, pasta, QStringLiteral("dravik-login.png"));
    login.hide();

    if (mesAno.size() == 2) GravarCapturasCadastros(janela, pastaTexto, mesAno[0].toInt(), mesAno[1].toInt());
    if (mesAno.size() == 2) GravarCapturasRelatorios(janela, pastaTexto, mesAno[0].toInt(), mesAno[1].toInt());

    std::unique_ptr<QDialog> sobre(Principal::criarDialogoSobre(&janela));
    sobre->show();
    salvar(sobre.get(), pasta, QStringLiteral("dravik-sobre.png"));
    sobre->hide();

    GravarCapturasEcf(janela, pastaTexto);
    return r.resultado == ResultadoGeracao::Gerado ? 0 : 1;
}

}  // namespace zelta
