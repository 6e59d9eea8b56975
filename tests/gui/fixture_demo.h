#pragma once
// Screen tests on the demo database with the demo manager logged in through the command line,
// every document kind chosen in the settings; gerarMes runs the generation screen over the
// demo month and answers the file's text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QSpinBox>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/inicializacao.h"
#include "app/janela_principal.h"
#include "config/class_ini.h"
#include "demo/demo.h"
#include "gui/app/principal.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "support/ambiente_sessao.h"

namespace zelta::teste {

// The demo databases in the environment's base folder and the session opened over them.
inline bool CriarEIniciarDemo(AmbienteSessao& amb) {
    OpcoesDemo demo;
    demo.diretorioBase = amb.dir.string();
    if (!CriarDemo(demo)) return false;
    OpcoesInicio inicio;
    inicio.diretorioBase = amb.dir.string();
    pIniciarSessao(inicio);
    return true;
}

class DemoLogadaTeste : public testing::Test {
protected:
    void SetUp() override {
        amb = std::make_unique<AmbienteSessao>();
        for (const char* chave : {"NfVenda", "NfEntrada", "NfCompra", "NfCupom", "NfVendaNaoECF"})
            ClassINI::WriteString("SPED_FISCAL", chave, "True");
        ASSERT_TRUE(CriarEIniciarDemo(*amb));
        iniciada = true;
        janela = std::make_unique<Principal>();
        janela->definirLinhaComando(QStringLiteral("LOGIN:USUARIO=1;SENHA=demo"));
        janela->show();
        janela->montarBarras();
        ASSERT_TRUE(janela->pLogar_Funcionario());
    }
    void TearDown() override {
        if (janela) {
            janela->area()->closeAllSubWindows();
            janela.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (iniciada) pEncerrarSessao();
        amb.reset();
    }
    // The demo month through the generation screen, signed by the accountant of this code (the
    // screen's choice, or the first, when none is given).
    std::string gerarMes(std::optional<long> contabilista = std::nullopt) {
        auto* tela = qobject_cast<frm_Ope_Gerar_Arquivo*>(janela->abrirTela(cmd::GERAR_ARQUIVO));
        EXPECT_NE(tela, nullptr);
        if (!tela) return {};
        tela->MesApuracao->setCurrentIndex(DEMO_MES - 1);
        tela->AnoApuracao->setValue(DEMO_ANO);
        for (QComboBox* c : {tela->cbNaturezaPj, tela->cbTipoAtivPrepo})
            if (c->currentIndex() < 0) c->setCurrentIndex(0);
        if (contabilista) {
            tela->cbContabilista->setCurrentIndex(tela->cbContabilista->findData(QString::number(*contabilista)));
            EXPECT_GE(tela->cbContabilista->currentIndex(), 0);
        } else if (tela->cbContabilista->currentIndex() < 0) {
            tela->cbContabilista->setCurrentIndex(0);
        }
        EXPECT_TRUE(tela->Botao_Gerar_Click());
        RetornoGeracao r = tela->aguardarGeracao();
        EXPECT_EQ(r.resultado, ResultadoGeracao::Gerado) << r.mensagem;
        std::ifstream f(r.caminho, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::unique_ptr<AmbienteSessao> amb;
    std::unique_ptr<Principal> janela;
    bool iniciada = false;
};

}  // namespace zelta::teste
