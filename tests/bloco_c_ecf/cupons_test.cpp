// Fiscal printers and their Redução Z closings in block C (C400, C405, C481, C485), from whole
// generations of March 2024 and from the writer alone.
#include <gtest/gtest.h>

#include "base/formato.h"
#include "base/texto.h"
#include "cenarios.h"
#include "efd/blocks/acumuladores.h"
#include "efd/blocks/bloco_c_resumos.h"

namespace zelta {
namespace {

using teste::ArquivoGerado;
using teste::Campos;
using teste::ItemTeste;
using teste::Opcoes;
using V = std::vector<std::string>;

const char* const SERIE_A = "BE0101SC5600000001";
const char* const SERIE_B = "DR0207BR000000456789";
const char* const MSG_EM_BRANCO = "Erro no Lançamento de Reduções Z. Existem campos obrigatórios em branco.";

class CuponsEcf : public ::testing::TestWithParam<teste::Motor> {};
ZELTA_MOTORES(CuponsEcf);

using teste::conferirGerado;
using teste::mensagens;

ItemTeste item(const std::string& codigo, const std::string& valor) {
    ItemTeste i;
    i.codigo = codigo;
    i.valor = valor;
    return i;
}

TEST_P(CuponsEcf, DuasImpressorasEmTresDias) {
    BASE_ECF(b);
    teste::Cenario_Cupons(b);
    const ArquivoGerado a = b.gerar(Opcoes("K"));
    conferirGerado(b, a);
    EXPECT_EQ(a.doBloco("|C"), teste::BLOCO_C_CUPONS);

    // Block M receives what C481/C485 list and nothing else: neither the coupon of the closing
    // without gross sale, nor the day of B without closing, nor the cancelled item.
    EXPECT_EQ(a.campos("M210", "COD_CONT"), (V{"01", "51"}));
    EXPECT_EQ(a.campos("M210", "VL_REC_BRT"), (V{"275,00", "10,00"}));
    EXPECT_EQ(a.campos("M210", "VL_CONT_APUR"), (V{"4,54", "0,07"}));
    EXPECT_EQ(a.campos("M610", "VL_CONT_APUR"), (V{"20,90", "0,30"}));
    EXPECT_EQ(a.campos("M400", "CST_PIS"), (V{"04", "06"}));
    EXPECT_EQ(a.campos("M400", "VL_TOT_REC"), (V{"20,00", "12,34"}));
    EXPECT_EQ(a.campos("M410", "NAT_REC"), (V{"101", "999"}));
    EXPECT_EQ(a.campos("M410", "VL_REC"), (V{"20,00", "12,34"}));
    EXPECT_TRUE(Contem(execucao().log, " - Gravando Cupons Fiscais...OK\r\n")) << execucao().log;
}

TEST(TotalizadoresTributados, SomaDosValores) {
    struct Caso {
        const char* texto;
        const char* soma;   // nullptr: not an amount
    };
    for (const Caso& c : {Caso{"100,00;;50,00", "150"}, Caso{"", "0"}, Caso{";", "0"}, Caso{" 10,00 ; 5 ", "15"},
                          Caso{"1.234,56;0,44", "1235"}, Caso{"12,345;0,001", "12.35"}, Caso{"10,00;abc", nullptr}}) {
        const auto soma = Fun_Soma_Totalizadores(c.texto);
        if (!c.soma) {
            EXPECT_FALSE(soma) << c.texto;
            continue;
        }
        ASSERT_TRUE(soma) << c.texto;
        EXPECT_EQ(*soma, Currency::deTexto(c.soma)) << c.texto;
    }
}

// Every column the closing's records need, left null one at a time: the required ones stop
// the writer with the closings' message, the others are written as 0 or empty.
TEST_P(CuponsEcf, ColunasNulasDoFechamento) {
    struct Caso {
        const char* coluna;
        bool obrigatoria;
        V linhas;
    };
    const std::string c400 = "|C400|2D|MP-4000 TH FI|BE0101SC5600000001|1|";
    const std::string c405 = "|C405|04032024|2|1|3|0,00|10,00|";
    std::vector<Caso> casos = {{"NUMSERIE", true, {}}, {"MODELOIMPRESSORA", true, {}}};
    for (const char* c : {"TOTALIZADORESTRIBUTADOS", "SUBSTITUICAO", "ISENTOS", "NAOTRIBUTADOS", "CANCELAMENTOICMS",
                          "DESCONTOICMS", "ACRESCIMOICMS"})
        casos.push_back({c, true, {c400}});
    casos.push_back({"GRANDETOTAL", false, {c400, c405}});
    casos.push_back({"NUMEROREDUCAO", false, {c400, "|C405|04032024|2|0|3|0,00|10,00|"}});
    casos.push_back({"COOREDZ", false, {c400, "|C405|04032024|2|1|0|0,00|10,00|"}});
    // Without its number the printer's C400 cannot be written (ECF_CX is required): the writer
    // refuses that line, naming it, and the run will fail.
    casos.push_back({"NUMECF", false, {c405}});

    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.coluna);
        BASE_ECF(b);
        // Without the register the model has nowhere to come from.
        if (std::string(caso.coluna) != "MODELOIMPRESSORA") b.impressora(SERIE_A, "MP-4000 TH FI", "2");
        teste::Campos z = {{"TOTALIZADORESTRIBUTADOS", b.txt("10,00")}};
        z[caso.coluna] = "NULL";
        b.reducao(SERIE_A, 4, z);
        b.prepararExecucao(Opcoes("K"));
        EXPECT_EQ(Fun_Notas_Cupom("1"), !caso.obrigatoria);
        EXPECT_EQ(b.linhasEscritas(), caso.linhas);
        EXPECT_EQ(b.ui.contem(MSG_EM_BRANCO), caso.obrigatoria) << mensagens(b);
        if (caso.obrigatoria) {
            EXPECT_TRUE(b.ui.contem("Module_Bloco_C.Fun_Notas_Cupom")) << mensagens(b);
            EXPECT_EQ(b.ui.registros.size(), 1u) << mensagens(b);
        } else if (std::string(caso.coluna) == "NUMECF") {
            EXPECT_TRUE(b.ui.contem("Registro C400 (ECF BE0101SC5600000001): ECF_CX vazio")) << mensagens(b);
            EXPECT_EQ(execucao().escritor.Erros_Construcao(), 1);
        } else {
            EXPECT_TRUE(b.ui.registros.empty()) << mensagens(b);
        }
    }
}

// A closing with a blank required column stops the run: block C ends where the closing is,
// the run says it could not write the file, and no partly written file is handed in.
TEST_P(CuponsEcf, FechamentoComCampoEmBrancoInterrompeOArquivo) {
    BASE_ECF(b);
    b.impressora(SERIE_A, "MP-4000 TH FI", "2");
    b.reducao(SERIE_A, 4, {{"TOTALIZADORESTRIBUTADOS", b.txt("100,00")}});
    b.reducao(SERIE_B, 4, {{"MODELOIMPRESSORA", b.txt("FS700")}, {"NUMECF", "2"}, {"ISENTOS", "NULL"}});
    b.cupom(1001, SERIE_A, 4, {item("P1", "100")});
    const ArquivoGerado a = b.gerar(Opcoes("K"));

    EXPECT_EQ(a.retorno.resultado, ResultadoGeracao::FalhaEscrita);
    EXPECT_TRUE(b.ui.contem(MSG_EM_BRANCO)) << mensagens(b);
    EXPECT_FALSE(b.ui.contem("Arquivo gerado com sucesso!"));
    EXPECT_TRUE(Contem(execucao().log, " Não foi Possivel Gerar o Arquivo!")) << execucao().log;
    EXPECT_TRUE(a.linhas.empty()) << "no partly written file stays";
    const EscritorEFD& w = execucao().escritor;
    EXPECT_EQ(w.Quantidade_Registros("C400"), 2);
    EXPECT_EQ(w.Quantidade_Registros("C481"), 1);
    EXPECT_EQ(w.Quantidade_Registros("C990"), 0);
    EXPECT_EQ(w.Quantidade_Registros("D001"), 0);
}

// Cancel is seen inside the items of a closing: the writer stops at once, the lines of that
// closing are not written, and a cancelled run hands in no file.
TEST_P(CuponsEcf, CancelarDuranteOsItensDeUmFechamento) {
    BASE_ECF(b);
    b.impressora(SERIE_A, "MP-4000 TH FI", "2");
    b.reducao(SERIE_A, 4, {{"TOTALIZADORESTRIBUTADOS", b.txt("1200,00")}});
    std::vector<ItemTeste> itens;
    for (int i = 1; i <= 120; ++i) itens.push_back(item("X" + Fmt_Zeros(i, 3), "10"));
    b.cupom(1001, SERIE_A, 4, itens);
    b.ui.aoProcessarEventos = [] {
        if (execucao().escritor.Quantidade_Registros("C481") > 0) execucao().cancelar = true;
    };
    const ArquivoGerado a = b.gerar(Opcoes("K"));

    EXPECT_EQ(a.retorno.resultado, ResultadoGeracao::Cancelado);
    // The progress is redrawn (and the screen's events let run) at every hundredth value; it
    // starts at 1, so the 99th item is the last one built.
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("C481"), 99);
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("C405"), 1);
    EXPECT_EQ(execucao().escritor.Quantidade_Registros("C490"), 0);
    EXPECT_TRUE(a.linhas.empty());
    EXPECT_TRUE(Contem(execucao().log, " Operação Cancelada!")) << execucao().log;
}

// The coupon items read ahead while the documents are written are taken only when nothing was
// written since the read started: a change in between is read again, and written as it stands.
TEST_P(CuponsEcf, CuponsLidosAdianteSoValemSemEscritaDepois) {
    for (const bool alterados : {false, true}) {
        SCOPED_TRACE(alterados);
        BASE_ECF(b);
        b.impressora(SERIE_A, "MP-4000 TH FI", "2");
        b.reducao(SERIE_A, 4, {{"TOTALIZADORESTRIBUTADOS", b.txt("30,00")}});
        b.reducao(SERIE_A, 5, {{"TOTALIZADORESTRIBUTADOS", b.txt("20,00")}});
        b.cupom(1001, SERIE_A, 4, {item("P1", "30")});
        b.cupom(1002, SERIE_A, 5, {item("P1", "20")});
        b.prepararExecucao(Opcoes("K"));
        CuponsAdiante lidos = Fun_Ler_Cupons_Adiante("1");
        lidos.esperar();
        if (alterados) {
            b.executar("UPDATE TABELA_NOTA2 SET VALOR = 25 WHERE LINK = 1002");
            b.executar("UPDATE TABELA_REDUCAOZ SET TOTALIZADORESTRIBUTADOS = '25,00' "
                       "WHERE TOTALIZADORESTRIBUTADOS = '20,00'");
        }
        ASSERT_TRUE(Fun_Notas_Cupom("1", std::move(lidos))) << mensagens(b);
        std::vector<std::string> c405, c481;
        for (const std::string& l : b.linhasEscritas()) {
            if (l.rfind("|C405|", 0) == 0) c405.push_back(Dividir(l, '|')[7]);
            if (l.rfind("|C481|", 0) == 0) c481.push_back(Dividir(l, '|')[3]);
        }
        // The closings too are those of the database as it is when the coupons are written.
        EXPECT_EQ(c405, (V{"30,00", alterados ? "25,00" : "20,00"}));
        EXPECT_EQ(c481, (V{"30,00", alterados ? "25,00" : "20,00"}));
    }
}

// Coupons whose printer serial was stored cut to its last 15 characters get the full serial
// from the closings before the units are loaded, when a closing is of a Daruma printer.
TEST_P(CuponsEcf, SerieCortadaDosCuponsReparadaPelaGeracao) {
    const std::string cortada = std::string(SERIE_B).substr(5);   // the last 15 characters
    for (const char* marca : {"Daruma", "BEMATECH"}) {
        SCOPED_TRACE(marca);
        BASE_ECF(b);
        const bool daruma = std::string(marca) == "Daruma";
        b.reducao(SERIE_B, 4, {{"MARCAIMPRESSORA", b.txt(marca)}, {"MODELOIMPRESSORA", b.txt("FS700")},
                               {"TOTALIZADORESTRIBUTADOS", b.txt("50,00")}});
        b.cupom(2001, cortada, 4, {item("P1", "50")});
        // Outside the period, and a 15-character serial of another printer: left alone.
        b.cupom(2002, cortada, 2, {item("P1", "1")}, {{"DIA", b.data(2, 4)}});
        b.cupom(2003, "XXX000000456780", 4, {item("P1", "1")});
        const ArquivoGerado a = b.gerar(Opcoes("K"));
        conferirGerado(b, a);

        EXPECT_EQ(b.valor("SELECT NUMERO_ECF FROM TABELA_NOTA1 WHERE LINK = 2001"), daruma ? SERIE_B : cortada);
        EXPECT_EQ(b.valor("SELECT NUMERO_ECF FROM TABELA_NOTA1 WHERE LINK = 2002"), cortada);
        EXPECT_EQ(b.valor("SELECT NUMERO_ECF FROM TABELA_NOTA1 WHERE LINK = 2003"), "XXX000000456780");
        EXPECT_EQ(a.doBloco("|C481|"),
                  daruma ? V{"|C481|01|50,00|50,00|1,6500|||0,83|P1|3.1.1.01|"} : V{});
    }
}

}  // namespace
}  // namespace zelta
