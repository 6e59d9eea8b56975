// Sales taxed by quantity (CST 03) on coupons (C481/C485) and on model 02 notes (C381/C385):
// whole generations of March 2024 worked by hand. A beer taxed at 0,0950 PIS and 0,4370 COFINS
// a unit; a quantity sold in part counts as a whole unit, as the recalculation of the items
// counts it.
#include <gtest/gtest.h>

#include "cenarios.h"

namespace zelta {
namespace {

using teste::ArquivoGerado;
using teste::ItemTeste;
using teste::Opcoes;
using V = std::vector<std::string>;

const char* const SERIE = "BE0101SC5600000001";

class PorUnidadeConsolidado : public ::testing::TestWithParam<teste::Motor> {};
ZELTA_MOTORES(PorUnidadeConsolidado);

void cerveja(teste::BaseEcf& b) {
    b.produto("P9", 3, "0", "0");
    b.executar("UPDATE TABELA_PRO SET VALOR_PIS = 0.095, VALOR_COFINS = 0.437 WHERE CODIGO = 'P9'");
}

// `quantidade` units of the beer for `valor`, with the amounts the recalculation stores.
ItemTeste cervejas(const std::string& quantidade, const std::string& valor, const std::string& pis,
                   const std::string& cofins) {
    ItemTeste i;
    i.codigo = "P9";
    i.valor = valor;
    i.cst = 3;
    i.aliqPis = i.aliqCofins = "0";
    i.valorPis = pis;
    i.valorCofins = cofins;
    i.extra = {{"QUANTIDADE", quantidade}};
    return i;
}

TEST_P(PorUnidadeConsolidado, CuponsDoDia) {
    BASE_ECF(b);
    cerveja(b);
    b.impressora(SERIE, "MP-4000 TH FI", "2");
    b.reducao(SERIE, 4, {{"TOTALIZADORESTRIBUTADOS", b.txt("62,50")}});
    ItemTeste arroz;
    arroz.codigo = "P1";
    arroz.valor = "20";
    b.cupom(3001, SERIE, 4, {cervejas("6", "30", "0.57", "2.62"), arroz});
    b.cupom(3002, SERIE, 4, {cervejas("2.5", "12.5", "0.29", "1.31")});
    const ArquivoGerado a = b.gerar(Opcoes("K"));
    teste::conferirGerado(b, a);
    // 6 + 3 units: 9 × 0,095 = 0,855 -> 0,86 and 9 × 0,437 = 3,933 -> 3,93; no percentage base
    // or rate. P1 at the basic rates beside it: 0,33 and 1,52.
    V linhas;
    for (const auto& l : a.doBloco("|C48")) linhas.push_back(l);
    EXPECT_EQ(linhas, (V{"|C481|01|20,00|20,00|1,6500|||0,33|P1|3.1.1.01|",
                         "|C481|03|42,50|||9,000|0,0950|0,86|P9|3.1.1.01|",
                         "|C485|01|20,00|20,00|7,6000|||1,52|P1|3.1.1.01|",
                         "|C485|03|42,50|||9,000|0,4370|3,93|P9|3.1.1.01|"}));
    EXPECT_EQ(a.campos("M210", "COD_CONT"), (V{"01", "03"}));
    EXPECT_EQ(a.campos("M210", "QUANT_BC_PIS"), (V{"", "9,000"}));
    EXPECT_EQ(a.campos("M210", "VL_CONT_APUR"), (V{"0,33", "0,86"}));
    EXPECT_EQ(a.campos("M610", "VL_CONT_APUR"), (V{"1,52", "3,93"}));
    EXPECT_EQ(a.campos("M200", "VL_TOT_CONT_NC_PER"), V{"1,19"});
    EXPECT_EQ(a.campos("M600", "VL_TOT_CONT_NC_PER"), V{"5,45"});
}

TEST_P(PorUnidadeConsolidado, NotasModelo02) {
    BASE_ECF(b);
    cerveja(b);
    auto nota = [&](long link, int dia, const ItemTeste& it) {
        b.documento(link,
                    {{"TIPO", "1"}, {"TIPO_IMPRESSAO", "NULL"}, {"NUMERO", std::to_string(link)}, {"SERIE", b.txt("D1")},
                     {"DIA", b.data(dia)}, {"UNIDADE_NEGOCIO", "1"}, {"CFOP", b.txt("5.102")}, {"FLAG", "-1"},
                     {"SITUACAO", "0"}, {"VALOR", it.valor}},
                    {it});
    };
    nota(201, 3, cervejas("10", "50", "0.95", "4.37"));
    nota(202, 9, cervejas("1.2", "6", "0.19", "0.87"));
    const ArquivoGerado a = b.gerar(Opcoes("VN"));
    teste::conferirGerado(b, a);
    // 10 + 2 units: 12 × 0,095 = 1,14 and 12 × 0,437 = 5,244 -> 5,24.
    EXPECT_EQ(a.doBloco("|C38"), (V{"|C380|02|03032024|09032024|201|202|56,00|0|",
                                    "|C381|03|P9|56,00|||12,000|0,0950|1,14|3.1.1.01|",
                                    "|C385|03|P9|56,00|||12,000|0,4370|5,24|3.1.1.01|"}));
    EXPECT_EQ(a.campos("M210", "COD_CONT"), V{"03"});
    EXPECT_EQ(a.campos("M210", "VL_REC_BRT"), V{"56,00"});
    EXPECT_EQ(a.campos("M210", "VL_CONT_APUR"), V{"1,14"});
    EXPECT_EQ(a.campos("M610", "VL_CONT_APUR"), V{"5,24"});
    EXPECT_EQ(a.campos("M200", "VL_CONT_NC_REC"), V{"1,14"});
    EXPECT_EQ(a.campos("M600", "VL_CONT_NC_REC"), V{"5,24"});
}

}  // namespace
}  // namespace zelta
