#include "base/numeros_documentos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/municipios_ibge.h"

namespace zelta {
namespace {

struct CasoValida {
    const char* numero;
    bool valido;
};

TEST(NumerosDocumentos, CNPJNumericoEAlfanumerico) {
    const std::vector<CasoValida> casos = {
        {"41827365000171", true},      {"41.827.365/0001-71", true},
        {"41827365000172", false},     {"41827365000161", false},
        {"07915236000105", true},      {"4182736500017", false},
        {"418273650001710", false},    {"", false},
        {"12ABC34501DE35", true},      {"12abc34501de35", true},
        {"12.ABC.345/01DE-35", true},  {"A1B2C3D4E5F668", true},
        {"ZZ0XQ7PL000151", true},      {"12ABC34501DE36", false},
        {"12ABD34501DE35", false},     {"12ABC34501DE3A", false},
    };
    for (const auto& c : casos) EXPECT_EQ(Fun_Valida_CNPJ(c.numero), c.valido) << c.numero;

    std::string reduzido;
    EXPECT_TRUE(Fun_Valida_CNPJ("12.abc.345/01de-35", &reduzido));
    EXPECT_EQ(reduzido, "12ABC34501DE35");
}

TEST(NumerosDocumentos, CNPJDeDigitosRepetidos) {
    // Only fourteen zeros satisfy the check digits; the rule itself does not refuse them.
    for (char d = '0'; d <= '9'; ++d)
        EXPECT_EQ(Fun_Valida_CNPJ(std::string(14, d)), d == '0') << d;
}

TEST(NumerosDocumentos, CPF) {
    const std::vector<CasoValida> casos = {
        {"31820564762", true},    {"70411938533", true},   {"00000000191", true},
        {"318.205.647-62", false}, {"31820564763", false}, {"31820564752", false},
        {"3182056476", false},    {"318205647620", false}, {"3182056476X", false},
        {"31820564-62", false},   {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(Fun_Valida_CPF(c.numero), c.valido) << c.numero;
    for (char d = '0'; d <= '9'; ++d) EXPECT_TRUE(Fun_Valida_CPF(std::string(11, d))) << d;
}

TEST(NumerosDocumentos, FormatoDeExibicao) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"31820564762", "318.205.647-62"},
        {"191", "000.000.001-91"},
        {"41827365000171", "41.827.365/0001-71"},
        {"041827365000171", "04.182.736/5000-17"},  // longer: the first 14 characters
        {"318.205.647-62", "318.205.647-62"},
        {"41.827.365/0001-71", "41.827.365/0001-71"},
        {"CPF: 318.205.647-62", "318.205.647-62"},
        {"cnpj 41827365000171", "41.827.365/0001-71"},
        {"12abc34501de35", "12.ABC.345/01DE-35"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [entrada, saida] : casos) EXPECT_EQ(Fun_Formata_CPF_CNPJ(entrada), saida);
}

TEST(NumerosDocumentos, TiraAcentosECaracteresEspeciais) {
    struct Caso {
        const char* entrada;
        bool manterCaixa;
        const char* saida;
    };
    const std::vector<Caso> casos = {
        {"Ação Çedilha", false, "ACAO CEDILHA"},
        {"Ação Çedilha", true, "Acao Cedilha"},
        {"São João & Cia", false, "SAO JOAO E CIA"},
        {"Pingüim ñandu Ìcone", false, "PINGUIM NANDU ICONE"},
        {"Nº 5, 1ª via, § 2", true, "No 5, 1a via, P 2"},
        {"d´agua", true, "d'agua"},
        {"a<b>c=d\\e]f}g^h~i", true, "abcdefghi"},
        {"linha1\r\nlinha2\tx\x7f", true, "linha1\r\nlinha2x"},
        {"Äß€x", true, "x"},
        {"A\xff" "B\xc3", true, "AB"},
        {"[{|}]", true, "[{|"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Func_Tira_Parce(c.entrada, c.manterCaixa), c.saida) << c.entrada;
}

TEST(NumerosDocumentos, DigitoModulo11DaChave) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"3524034182736500017155001000012345187654321", "2"},
        {"3524034182736500017155001000012345125921493", "0"},  // remainder 0
        {"3524034182736500017155001000012345119524849", "0"},  // remainder 1, not 10
        {"", ""},
        {"35240341827365000171550010000123451876543A1", ""},
    };
    for (const auto& [digitos, dv] : casos) EXPECT_EQ(Func_Calcula_DV_Modulo11(digitos), dv);
}

TEST(NumerosDocumentos, ChaveNFeContraANota) {
    const std::string chave = "35240341827365000171550010000123451876543212";
    const Data marco = Data::de(2024, 3, 15);
    const char* cnpj = "41.827.365/0001-71";
    struct Caso {
        std::string chave;
        Data emissao;
        const char* cnpj;
        long long numero;
        ResultadoChaveNFe esperado;
    };
    const std::vector<Caso> casos = {
        {chave, marco, cnpj, 12345, ResultadoChaveNFe::Valida},
        {chave, marco, "41827365000171", 12345, ResultadoChaveNFe::Valida},
        {chave.substr(0, 43), marco, cnpj, 12345, ResultadoChaveNFe::TamanhoInvalido},
        {chave + "0", marco, cnpj, 12345, ResultadoChaveNFe::TamanhoInvalido},
        {chave.substr(0, 43) + "3", marco, cnpj, 12345, ResultadoChaveNFe::Invalida},
        {chave, Data::de(2024, 4, 1), cnpj, 12345, ResultadoChaveNFe::Invalida},
        {chave, Data::de(2014, 3, 1), cnpj, 12345, ResultadoChaveNFe::Invalida},
        {chave, marco, cnpj, 12346, ResultadoChaveNFe::Invalida},
        {chave, marco, "07915236000105", 12345, ResultadoChaveNFe::Invalida},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConfereChaveNFe(c.chave, c.emissao, c.cnpj, c.numero), c.esperado) << c.chave;
}

TEST(NumerosDocumentos, GTIN) {
    const std::vector<CasoValida> casos = {
        {"7891234567802", true},  {"4006381333931", true},  {"96385074", true},
        {"55123457", true},       {"036000291452", true},   {"17891234567809", true},
        {"7891234567803", false}, {"96385075", false},      {"17891234567808", false},
        {"03600029145", false},   {"789123456780X", false}, {"", false},
        {"789123456780", false},  // a 12-digit body read as UPC-A has another digit
    };
    for (const auto& c : casos) EXPECT_EQ(Fun_Valida_GTIN(c.numero), c.valido) << c.numero;
    EXPECT_EQ(Func_Calcula_DV_GTIN("789123456780"), "2");
    EXPECT_EQ(Func_Calcula_DV_GTIN("12a"), "");
}

TEST(NumerosDocumentos, CodigoDoPais) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"BRASIL", "1058"},   {" Taiwan ", "1619"}, {"formosa", "1619"},
        {"ARGENTINA", "639"}, {"Japão", "3999"},    {"AFRICA DO SUL", "7560"},
        {"Narnia", ""},       {"", ""},
    };
    for (const auto& [pais, codigo] : casos) EXPECT_EQ(Func_Codigo_Pais_IBGE(pais), codigo) << pais;
}

TEST(NumerosDocumentos, CodigoIBGEMunicipioOuPais) {
    std::vector<std::string> pedidos;
    BuscaMunicipioIBGE busca = [&](const std::string& uf, const std::string& cidade,
                                   const std::string& semAcento) {
        pedidos.push_back(uf + "|" + cidade + "|" + semAcento);
        return cidade == "SÃO PAULO" ? std::string("3550308") : std::string();
    };
    EXPECT_EQ(Func_Get_Codigo_IBGE(" sp ", "São Paulo ", "Brasil", busca), "3550308");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0], "SP|SÃO PAULO|SAO PAULO");
    // A town that is not found gives nothing, not the country's code.
    EXPECT_EQ(Func_Get_Codigo_IBGE("SP", "Atlantida", "Brasil", busca), "");
    pedidos.clear();
    EXPECT_EQ(Func_Get_Codigo_IBGE("", "Taipei", "Taiwan", busca), "1619");
    EXPECT_EQ(Func_Get_Codigo_IBGE("SP", "  ", "BRASIL", busca), "1058");
    EXPECT_EQ(Func_Get_Codigo_IBGE("", "", "", busca), "");
    EXPECT_TRUE(pedidos.empty());
}

}  // namespace
}  // namespace zelta
