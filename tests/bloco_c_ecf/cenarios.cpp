#include "cenarios.h"

namespace zelta::teste {

namespace {
const char* const SERIE_A = "BE0101SC5600000001";
const char* const SERIE_B = "DR0207BR000000456789";

ItemTeste item(const std::string& codigo, const std::string& valor, int cst = 1) {
    ItemTeste i;
    i.codigo = codigo;
    i.valor = valor;
    i.cst = cst;
    if (cst != 1 && cst != 50) i.aliqPis = i.aliqCofins = "0";
    return i;
}
}  // namespace

void Cenario_Cupons(BaseEcf& b) {
    // A's model comes from the register, B's closings carry their own.
    b.impressora(SERIE_A, "MP-4000 TH FI", "2");
    b.impressora(SERIE_B, "OUTRO MODELO", "NULL");

    b.reducao(SERIE_A, 4, {{"NUMEROREDUCAO", "120"}, {"COOREDZ", "4560"}, {"GRANDETOTAL", "150000.5"},
                           {"TOTALIZADORESTRIBUTADOS", b.txt("100,00;;50,00")}, {"SUBSTITUICAO", "20"}});
    b.reducao(SERIE_A, 5, {{"MODELOIMPRESSORA", b.txt("MP-4000 TH FI")}, {"NUMEROREDUCAO", "121"},
                           {"COOREDZ", "4601"}, {"GRANDETOTAL", "150170.5"}, {"TOTALIZADORESTRIBUTADOS", b.txt("50,00")}});
    b.reducao(SERIE_A, 6, {{"MODELOIMPRESSORA", b.txt("MP-4000 TH FI")}, {"NUMEROREDUCAO", "122"},
                           {"COOREDZ", "4602"}, {"GRANDETOTAL", "150220.5"}, {"TOTALIZADORESTRIBUTADOS", b.txt("")}});
    // The reduction counter is cut to its first six digits.
    b.reducao(SERIE_B, 4, {{"NUMECF", "2"}, {"MODELOIMPRESSORA", b.txt("FS700")}, {"NUMEROREDUCAO", "1234567"},
                           {"COOREDZ", "88"}, {"GRANDETOTAL", "9000"}, {"TOTALIZADORESTRIBUTADOS", b.txt("80,00")},
                           {"ACRESCIMOICMS", "5"}});
    b.reducao(SERIE_B, 6, {{"NUMECF", "2"}, {"MODELOIMPRESSORA", b.txt("FS700")}, {"NUMEROREDUCAO", "9"},
                           {"COOREDZ", "95"}, {"GRANDETOTAL", "9012.34"}, {"ISENTOS", "12.34"}});

    // Printer A, the 4th: P1 in two coupons, P3 (CST 04) and a cancelled item of P2.
    b.cupom(1001, SERIE_A, 4, {item("P1", "100"), item("P3", "20", 4)});
    ItemTeste cancelado = item("P2", "30");
    cancelado.extra["SITUACAOECF"] = "-1";
    b.cupom(1002, SERIE_A, 4, {item("P1", "50"), cancelado});
    // The 5th: P1 at the non-cumulative and at the cumulative rates.
    ItemTeste cumulativo = item("P1", "10");
    cumulativo.aliqPis = "0.65";
    cumulativo.aliqCofins = "3";
    b.cupom(1003, SERIE_A, 5, {item("P1", "40")});
    b.cupom(1004, SERIE_A, 5, {cumulativo});
    // The 6th: the closing has no gross sale, so this coupon is left out.
    b.cupom(1005, SERIE_A, 6, {item("P1", "25")});

    // Printer B, the 4th: P2 with its freight share and no expense share recorded.
    ItemTeste frete = item("P2", "80");
    frete.basePis = frete.baseCofins = "85";
    frete.extra = {{"RATEIO_FRETE", "5"}, {"RATEIO_DESPACESS", "NULL"}};
    b.cupom(2001, SERIE_B, 4, {frete});
    // The 5th has no closing of B: not written.
    b.cupom(2002, SERIE_B, 5, {item("P1", "70")});
    b.cupom(2003, SERIE_B, 6, {item("P4", "12.34", 6)});
}

const std::vector<std::string> BLOCO_C_CUPONS = {
    "|C001|0|",
    "|C010|11222333000181|2|",
    "|C400|2D|MP-4000 TH FI|BE0101SC5600000001|1|",
    "|C405|04032024|2|120|4560|150000,50|170,00|",
    "|C481|01|150,00|150,00|1,6500|||2,48|P1|3.1.1.01|",
    "|C481|04|20,00|0,00|0,0000|||0,00|P3|3.1.1.01|",
    "|C485|01|150,00|150,00|7,6000|||11,40|P1|3.1.1.01|",
    "|C485|04|20,00|0,00|0,0000|||0,00|P3|3.1.1.01|",
    "|C405|05032024|2|121|4601|150170,50|50,00|",
    "|C481|01|10,00|10,00|0,6500|||0,07|P1|3.1.1.01|",
    "|C481|01|40,00|40,00|1,6500|||0,66|P1|3.1.1.01|",
    "|C485|01|10,00|10,00|3,0000|||0,30|P1|3.1.1.01|",
    "|C485|01|40,00|40,00|7,6000|||3,04|P1|3.1.1.01|",
    "|C405|06032024|2|122|4602|150220,50|0,00|",
    "|C400|2D|FS700|DR0207BR000000456789|2|",
    "|C405|04032024|0|123456|88|9000,00|85,00|",
    "|C481|01|85,00|85,00|1,6500|||1,40|P2|3.1.1.01|",
    "|C485|01|85,00|85,00|7,6000|||6,46|P2|3.1.1.01|",
    "|C405|06032024|0|9|95|9012,34|12,34|",
    "|C481|06|12,34|0,00|0,0000|||0,00|P4|3.1.1.01|",
    "|C485|06|12,34|0,00|0,0000|||0,00|P4|3.1.1.01|",
    // The branch has no document in block C: it is not identified there.
    "|C990|22|",
};

void Cenario_Modelo02(BaseEcf& b) {
    auto nota = [&](long link, int dia, Campos cab, const ItemTeste& it) {
        Campos c = {{"TIPO", "1"}, {"TIPO_IMPRESSAO", "NULL"}, {"NUMERO", std::to_string(link)},
                    {"SERIE", b.txt("D1")}, {"DIA", b.data(dia)}, {"UNIDADE_NEGOCIO", "1"}, {"CFOP", b.txt("5.102")},
                    {"FLAG", "-1"}, {"SITUACAO", "0"}, {"VALOR", it.valor}};
        for (const auto& [k, v] : cab) c[k] = v;
        b.documento(link, c, {it});
    };
    for (long n = 101; n <= 150; ++n)
        nota(n, static_cast<int>(1 + (n - 101) % 28), {}, n <= 140 ? item("P1", "10") : item("P4", "10", 6));
    // Not model 02 notes here: a coupon, a note without series, a cancelled one, one of April
    // and one not confirmed.
    nota(99, 10, {{"TIPO_IMPRESSAO", "2"}}, item("P1", "1000"));
    nota(160, 10, {{"SERIE", "NULL"}}, item("P1", "1000"));
    nota(170, 10, {{"SITUACAO", "-1"}}, item("P1", "1000"));
    nota(180, 10, {{"DIA", b.data(2, 4)}}, item("P1", "1000"));
    nota(190, 10, {{"FLAG", "0"}}, item("P1", "1000"));
}

const std::vector<std::string> BLOCO_C_MODELO02 = {
    "|C001|0|",
    "|C010|11222333000181|2|",
    // The first and last notes are of the 1st and the 28th. The 40 notes of P1 each had
    // 0,165 rounded to 0,17, but the line's tax is its own 400,00 × 1,65% = 6,60.
    "|C380|02|01032024|28032024|101|150|500,00|0|",
    "|C381|01|P1|400,00|400,00|1,6500|||6,60|3.1.1.01|",
    "|C381|06|P4|100,00|0,00|0,0000|||0,00|3.1.1.01|",
    "|C385|01|P1|400,00|400,00|7,6000|||30,40|3.1.1.01|",
    "|C385|06|P4|100,00|0,00|0,0000|||0,00|3.1.1.01|",
    "|C990|8|",
};

void Cenario_Contas(BaseEcf& b) {
    auto conta = [&](long link, long fornecedor, const std::string& cfop, long numero, int diaCompra, int dia,
                     Campos valores, const std::vector<ItemTeste>& itens) {
        Campos c = {{"TIPO", "5"}, {"TIPO_IMPRESSAO", "NULL"}, {"NUMERO", std::to_string(numero)},
                    {"FORNECEDOR", std::to_string(fornecedor)}, {"DATA_NF_COMPRA", b.data(diaCompra)},
                    {"DIA", b.data(dia)}, {"UNIDADE_NEGOCIO", "1"}, {"CFOP", b.txt(cfop)}, {"FLAG", "-1"},
                    {"SITUACAO", "0"}};
        for (const auto& [k, v] : valores) c[k] = v;
        b.documento(link, c, itens);
    };
    b.produto("E1", 50, "1.65", "7.6");
    b.produto("E2", 50, "1.65", "7.6");
    b.produto("A1", 70, "0", "0");
    conta(300, 20, "1.253", 778899, 2, 5,
          {{"VALOR", "500"}, {"VALOR_ICM", "85"}, {"VALOR_PIS", "8.25"}, {"VALOR_COFINS", "38"}},
          {item("E1", "300", 50), item("E2", "200", 50)});
    conta(301, 21, "1.256", 4455, 10, 12, {{"VALOR", "80"}, {"VALOR_ICM", "0"}, {"VALOR_PIS", "0"}, {"VALOR_COFINS", "0"}},
          {item("A1", "80", 70)});
    conta(302, 20, "1.253", 778900, 20, 21, {{"VALOR", "999"}, {"SITUACAO", "-1"}}, {item("E1", "999", 50)});
}

const std::vector<std::string> BLOCO_C_CONTAS = {
    "|C001|0|",
    "|C010|11222333000181|2|",
    "|C500|33000167000101|06|00|||778899|02032024|05032024|500,00|85,00||8,25|38,00||",
    "|C501|50|500,00|04|500,00|1,6500|8,25|1.1.9.02|",
    "|C505|50|500,00|04|500,00|7,6000|38,00|1.1.9.02|",
    "|C500|21|06|00|||4455|10032024|12032024|80,00|0,00||0,00|0,00||",
    "|C501|70|80,00|04|0,00|0,0000|0,00||",
    "|C505|70|80,00|04|0,00|0,0000|0,00||",
    "|C990|9|",
};

}  // namespace zelta::teste
