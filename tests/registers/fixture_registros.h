#pragma once
// A business database with the whole schema on one engine, and writers for the rows the
// printer registers work on: printers, closings and coupons of a till.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/ambiente_sessao.h"
#include "support/dados_teste.h"

namespace zelta::teste {

class RegistrosTeste : public testing::TestWithParam<Motor> {
protected:
    void SetUp() override {
        if (GetParam() == Motor::PostgreSQL && servidorPg().empty())
            GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida";
        amb = std::make_unique<AmbienteSessao>(GetParam());
        ASSERT_TRUE(amb->disponivel());
        amb->criarBanco();
    }
    void TearDown() override { amb.reset(); }

    Camada_BaseDados& db() { return amb->db; }
    InteracaoRoteirizada& ui() { return amb->ui; }
    DadosTeste dados() { return DadosTeste(amb->db); }

    void impressora(const std::string& serie, const std::string& marca = "BEMATECH", long numEcf = 1) {
        dados().inserir("TABELA_SPED_ECF", {{"NUMSERIE", Celula(serie)},
                                            {"MARCAIMPRESSORA", Celula(marca)},
                                            {"MODELOIMPRESSORA", Celula(std::string("MP-4000 TH FI"))},
                                            {"NUMECF", Celula(static_cast<long long>(numEcf))},
                                            {"NUMLOJA", Celula(1LL)},
                                            {"VERSAOIMPRESSORA", Celula(std::string("01.00.01"))},
                                            {"COOREINICIO", Celula(1LL)}});
    }
    // A stored closing of the printer on the day of March 2024.
    void reducao(const std::string& serie, int dia, const char* grandeTotal, long numReducao = 10,
                 long numEcf = 1) {
        dados().inserir("TABELA_REDUCAOZ", {{"NUMSERIE", Celula(serie)},
                                            {"NUMECF", Celula(static_cast<long long>(numEcf))},
                                            {"NUMLOJA", Celula(1LL)},
                                            {"MARCAIMPRESSORA", Celula(std::string("BEMATECH"))},
                                            {"MODELOIMPRESSORA", Celula(std::string("MP-4000 TH FI"))},
                                            {"VERSAOIMPRESSORA", Celula(std::string("01.00.01"))},
                                            {"DATAMOVIMENTO", Celula(Data::de(2024, 3, dia))},
                                            {"DATAHORAREDUCAO", Celula(Data::de(2024, 3, dia, 22, 0, 0))},
                                            {"NUMEROREDUCAO", Celula(static_cast<long long>(numReducao))},
                                            {"COOINICIAL", Celula(100LL)},
                                            {"COOFINAL", Celula(150LL)},
                                            {"COOREDZ", Celula(151LL)},
                                            {"GRANDETOTAL", Celula(dinheiro(grandeTotal))},
                                            {"ALIQUOTAS", Celula(std::string("17;"))},
                                            {"TOTALIZADORESTRIBUTADOS", Celula(std::string("100,00;"))},
                                            {"NUM_MAQUINA", Celula(1LL)},
                                            {"UNIDADE_NEGOCIO", Celula(1LL)}});
    }
    // A coupon of till `maquina`, unit 1, on the day of March 2024 at the given hour.
    void cupom(long link, int maquina, std::optional<std::string> serie, int dia, int hora = 10,
               std::optional<int> tipoImpressao = 2, bool flag = true) {
        NotaT n;
        n.link = link;
        n.numero = link;
        n.tipoImpressao = tipoImpressao;
        n.numMaquina = maquina;
        n.numeroEcf = serie;
        n.dia = Data::de(2024, 3, dia, hora, 0, 0);
        n.flag = flag;
        n.itens = {ItemT{}};
        dados().nota(n);
    }
    std::string serieDoCupom(long link) {
        return amb->valor("SELECT NUMERO_ECF FROM TABELA_NOTA1 WHERE LINK = " + std::to_string(link));
    }
    long contar(const std::string& sql) { return static_cast<long>(amb->numero(sql)); }

    std::unique_ptr<AmbienteSessao> amb;
};

}  // namespace zelta::teste
