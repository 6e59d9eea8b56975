#pragma once
// The screen tests' small business database: one head office in the run, an accountant and
// one sale of March 2024, Sped.db beside it and the main window on demand; on either engine.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QSpinBox>
#include <memory>

#include "app/janela_principal.h"
#include "config/class_ini.h"
#include "config/config_ini_sped.h"
#include "db/camada_basedados.h"
#include "efd/geracao.h"
#include "gui/app/principal.h"
#include "gui/base/trabalho.h"
#include "gui/efd/frm_ope_gerar_arquivo.h"
#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

namespace zelta::teste {

class FixtureTelas {
protected:
    // False (the caller skips) when the engine is not available.
    bool montar(Motor motor = Motor::SQLite) {
        amb = std::make_unique<AmbienteSessao>(motor);
        if (!amb->disponivel()) return false;
        amb->criarBanco();
        amb->criarSped("9.02");
        EXPECT_TRUE(bancoSped().BASE_Definir((amb->dir / "Sped.db").string(), {}, true));
        return true;
    }
    void desmontar() {
        TrabalhoSegundoPlano::aguardar();
        ganchosGeracao() = GanchosGeracao{};
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        amb.reset();
    }
    void dadosMinimos() {
        NotaT nota;
        nota.dia = Data::de(2024, 3, 5);
        nota.cliente = 1;
        nota.itens = {ItemT{}};
        DadosTeste(amb->db).unidade({}).contabilista({}).produto({}).cliente({}).nota(nota);
        amb->sql("INSERT INTO TABELA_CONFIG (MINHA_UN) VALUES (1)");
    }
    Principal& principal() {
        if (!janela) {
            janela = std::make_unique<Principal>();
            janela->montarBarras();
            janela->show();
        }
        return *janela;
    }
    // "Gerar" and the run's answer, once its job has ended.
    static RetornoGeracao gerar(frm_Ope_Gerar_Arquivo* tela) {
        tela->Botao_Gerar_Click();
        return tela->aguardarGeracao();
    }
    frm_Ope_Gerar_Arquivo* abrirGeracao() {
        return qobject_cast<frm_Ope_Gerar_Arquivo*>(principal().abrirTela(cmd::GERAR_ARQUIVO));
    }
    // The generation screen over the minimal data, sales chosen in the settings, March 2024
    // and the first entry of each list: "Gerar" goes as far as the check run.
    frm_Ope_Gerar_Arquivo* geracaoProntaMarco2024() {
        dadosMinimos();
        ClassINI::WriteString("SPED_FISCAL", "NfVenda", "True");
        liberarCfgSPED();
        auto* tela = abrirGeracao();
        if (!tela) return nullptr;
        tela->MesApuracao->setCurrentIndex(2);
        tela->AnoApuracao->setValue(2024);
        for (QComboBox* c : {tela->cbContabilista, tela->cbNaturezaPj, tela->cbTipoAtivPrepo}) c->setCurrentIndex(0);
        return tela;
    }
    std::unique_ptr<AmbienteSessao> amb;
    std::unique_ptr<Principal> janela;
};

}  // namespace zelta::teste
