#include "checks/inscricao_estadual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelta {
namespace {

struct CasoIE {
    const char* uf;
    const char* ie;
    bool valida;
    const char* porque;
};

// For every valid number the same number with its last check digit changed must fail.
const std::vector<CasoIE> kValidas = {
    {"AC", "0104434874379", true, "13 digits, prefix 01"},
    {"AL", "249917530", true, "prefix 24"},
    {"AM", "894005286", true, "no prefix"},
    {"AP", "030002007", true, "range p=5"},
    {"AP", "030180611", true, "range p=9, remainder 0 gives d=1"},
    {"AP", "030598656", true, "outside the ranges, p=0"},
    {"BA", "82096528", true, "8 digits, modulus 10"},
    {"BA", "98081322", true, "8 digits, modulus 11"},
    {"BA", "782462272", true, "9 digits, modulus 10"},
    {"BA", "172017211", true, "9 digits, modulus 11"},
    {"CE", "077795393", true, "prefix 07 is accepted"},
    {"DF", "0786919703587", true, "prefix 07"},
    {"DF", "0806955741068", true, "prefix 08"},
    {"ES", "907758479", true, ""},
    {"GO", "154944548", true, "prefix 15"},
    {"GO", "276854985", true, "prefix 27"},
    {"GO", "101189291", true, "remainder 1 inside the range gives 1"},
    {"GO", "118033760", true, "remainder 1 outside the range gives 0"},
    {"MA", "125964757", true, "prefix 12"},
    {"MG", "8995518138131", true, ""},
    {"MS", "281507201", true, "prefix 28"},
    {"MS", "509585779", true, "prefix 50"},
    {"MT", "00107962845", true, "11 digits"},
    {"MT", "984547045", true, "9 digits"},
    {"PA", "159252024", true, "prefix 15"},
    {"PA", "780164202", true, "prefix 78"},
    {"PB", "679089349", true, ""},
    {"PE", "050834193", true, "9 digits, two chained digits"},
    {"PE", "75619390202481", true, "14 digits, remainder 0 gives 1"},
    {"PI", "335156894", true, ""},
    {"PR", "6988485371", true, ""},
    {"RJ", "70522322", true, ""},
    {"RN", "207130230", true, "9 digits"},
    {"RN", "2066129100", true, "10 digits"},
    {"RO", "52294098492921", true, "14 digits, remainder 0 gives 1"},
    {"RO", "16295161302820", true, "14 digits, remainder 1 gives 0"},
    {"RO", "261690791", true, "old 9-digit form"},
    {"RR", "249123497", true, "sum mod 9"},
    {"RS", "9277950060", true, ""},
    {"SC", "079266657", true, ""},
    {"SE", "722790287", true, ""},
    {"SP", "269190900591", true, "12 digits"},
    {"SP", "244222400753", true, "first remainder 10 gives 0"},
    {"TO", "291378218", true, "9 digits"},
    {"TO", "29030032687", true, "old 11 digits, type 03"},
};

TEST(InscricaoEstadual, NumerosValidosDeCadaUF) {
    for (const auto& c : kValidas) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie + " " + c.porque);
        EXPECT_EQ(ConsisteInscricaoEstadual(c.ie, c.uf), 0);
        std::string errado = c.ie;
        errado.back() = char('0' + (errado.back() - '0' + 3) % 10);
        EXPECT_NE(ConsisteInscricaoEstadual(errado, c.uf), 0) << errado;
    }
    std::vector<std::string> ufs;
    for (const auto& c : kValidas) ufs.push_back(c.uf);
    std::sort(ufs.begin(), ufs.end());
    ufs.erase(std::unique(ufs.begin(), ufs.end()), ufs.end());
    EXPECT_EQ(ufs.size(), 27u);
}

TEST(InscricaoEstadual, FormaEDigitosFixos) {
    const std::vector<CasoIE> casos = {
        {"AL", "259917532", false, "right digit, prefix 25"},
        {"MA", "135964750", false, "right digit, prefix 13"},
        {"PA", "169252027", false, "right digit, prefix 16"},
        {"RR", "259123490", false, "right digit, prefix 25"},
        {"DF", "0986919703520", false, "right digits, prefix 09"},
        {"AC", "0204434874340", false, "right digits, prefix 02"},
        {"AP", "040598659", false, "right digit, prefix 04"},
        {"GO", "128949295", false, "right digit, prefix 12"},
        {"RN", "217130232", false, "right digit, prefix 21"},
        {"TO", "29040032687", false, "old form with type 04"},
        {"GO", "101189290", false, "inside the range remainder 1 needs 1"},
        {"GO", "110944020", true, "the base issued with both digits"},
        {"GO", "110944021", true, "the base issued with both digits"},
        {"BA", "782462227", false, "check digits swapped"},
        {"BA", "0782462272", false, "10 digits"},
        {"MT", "0984547045", false, "10 digits"},
        {"AC", "104434874379", false, "leading zero lost"},
        {"PE", "0508341934", false, "neither 9 nor 14 digits"},
        {"SP", "P006526849334", true, "rural producer with its P"},
        {"SP", "P006526848334", false, "producer with a wrong check digit"},
        {"SP", "P006526849000", true, "the last three digits are not checked"},
        {"SP", "006526849334", false, "producer digits without the P are the commercial form"},
        {"SC", "P079266657", false, "only SP has a letter form"},
        {"AL", "24.991.753-0", true, "separators are ignored"},
        {" al ", "249917530", true, "UF trimmed and upper-cased"},
        {"AL", "24991753-0A", false, "a letter is not a separator"},
        {"AL", "ISENTO", false, "exemption is the caller's concern"},
        {"AL", "", false, "empty"},
        {"XX", "249917530", false, "unknown UF"},
        {"EX", "249917530", false, "foreign parties are skipped before"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie + " " + c.porque);
        EXPECT_EQ(InscricaoEstadualValida(c.ie, c.uf), c.valida);
    }
}

TEST(InscricaoEstadual, ConsisteIEUsaSoOsDigitos) {
    EXPECT_TRUE(Fun_Consiste_IE("24991753-0A", "AL"));
    EXPECT_TRUE(Fun_Consiste_IE("269.190.900.591", "sp"));
    EXPECT_FALSE(Fun_Consiste_IE("P-00652684.9/334", "SP"));  // the P is lost with the digits
    EXPECT_FALSE(Fun_Consiste_IE("ISENTO", "SP"));
}

}  // namespace
}  // namespace zelta
