// How the checks read stored dates, CFOPs and NCMs typed by hand.
#include <gtest/gtest.h>

#include "checks/criticas_dados.h"

using namespace zelta;

TEST(ValoresArmazenados, DataNaFormaGuardada) {
    const struct {
        const char* texto;
        const char* esperado;   // dd/mm/yyyy, or "" when it is no date
    } casos[] = {
        {"2026-11-15 10:00:00", "15/11/2026"}, {"2026-11-15", "15/11/2026"}, {"2024-02-29", "29/02/2024"},
        {"2023-02-29", ""}, {"2026-13-01", ""}, {"15/11/2026", ""}, {"abc", ""}, {"", ""}, {"2026-11-1", ""},
        {"2026-11-15X", ""}, {"1899-12-30 00:00:00", "30/12/1899"},
    };
    for (const auto& k : casos) {
        const auto d = Data_Armazenada(k.texto);
        EXPECT_EQ(d ? d->ddmmyyyy_barras() : std::string(), k.esperado) << k.texto;
    }
}

TEST(ValoresArmazenados, CfopENcm) {
    for (const char* cfop : {"5.102", "5102", "1.202", "3.949", "7.101", "6.108"}) EXPECT_TRUE(CFOP_Valido(cfop)) << cfop;
    for (const char* cfop : {"9.999", "4.102", "5.1020", "51020", "5.10", "", "5,102", "0.102", "A.102"})
        EXPECT_FALSE(CFOP_Valido(cfop)) << cfop;
    for (const char* ncm : {"19053100", "1905.31.00"}) EXPECT_TRUE(NCM_Valido(ncm)) << ncm;
    for (const char* ncm : {"1006|302", "1006302", "190531001", "", "ABCDEFGH"}) EXPECT_FALSE(NCM_Valido(ncm)) << ncm;
}
