// Reads every item of a month joined with its document and writes one pipe-separated line
// per item: the least work any generation of the same rows has to do.
#include <chrono>
#include <iostream>
#include <string>

#include "base/win1252.h"
#include "db/camada_basedados.h"

int main(int argc, char** argv) {
    using namespace zelta;
    if (argc < 3) {
        std::cerr << "uso: bench_piso <Zelta.db ou URI> <arquivo de saída>" << std::endl;
        return 2;
    }
    Camada_BaseDados db;
    if (!db.BASE_Definir(argv[1], {}, true)) return 1;
    auto t0 = std::chrono::steady_clock::now();
    auto leitor = db.CONSULTA_Abrir(
        "SELECT N1.LINK, N1.NUMERO, N1.DIA, N1.CLIENTE, N1.FORNECEDOR, N1.CFOP AS CFOP_NOTA, N2.ITEM, N2.CODIGO, "
        "N2.QUANTIDADE, N2.VALOR, N2.DESCONTO, N2.CFOP, N2.SITUACAO_TRIBUTARIA_PIS, N2.BASE_PIS, N2.ALIQUOTA_PIS, "
        "N2.VALOR_PIS, N2.SITUACAO_TRIBUTARIA_COFINS, N2.BASE_COFINS, N2.ALIQUOTA_COFINS, N2.VALOR_COFINS "
        "FROM TABELA_NOTA1 N1 INNER JOIN TABELA_NOTA2 N2 ON N2.LINK = N1.LINK "
        "ORDER BY N1.LINK, N2.ITEM",
        true);
    ArquivoTexto saida;
    if (!leitor || !saida.abrir(argv[2])) return 1;
    long linhas = 0;
    const int n = leitor->colunas().quantidade();
    std::string linha;
    while (leitor->proximo()) {
        linha = "|";
        for (int i = 0; i < n; ++i) {
            linha += (*leitor)[i].texto();
            linha += '|';
        }
        saida.linha(linha);
        ++linhas;
    }
    saida.fechar();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << linhas << " linhas em " << s << " s" << std::endl;
    return 0;
}
