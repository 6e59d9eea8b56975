// Builds the same item and document records a million times and writes them, as the
// generation does for a month's notes: the cost of turning values into the file's lines.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "efd/escritor_registros.h"

int main(int argc, char** argv) {
    using namespace zelta;
    if (argc < 2) {
        std::cerr << "uso: bench_registros <arquivo de saída> [linhas]" << std::endl;
        return 2;
    }
    const long total = argc > 2 ? std::atol(argv[2]) : 1000000;
    EscritorEFD w;
    if (!w.abrir(argv[1])) return 1;
    const Data dia = Data::de(2026, 11, 14);
    const auto t0 = std::chrono::steady_clock::now();
    long linhas = 0;
    for (long d = 0; linhas < total; ++d) {
        w.Gravar("C100", {"1", "0", "P" + std::to_string(d % 500), "55", "00", "1", std::to_string(100000 + d),
                          "3526" + std::string(40, '1').substr(0, 40), dia, dia, Currency::deDouble(1234.56), "0",
                          Currency::deDouble(0), Currency::deDouble(0), Currency::deDouble(1234.56), "9",
                          Currency::deDouble(0), Currency::deDouble(0), Currency::deDouble(0),
                          Currency::deDouble(1000), Currency::deDouble(180), Currency::deDouble(0),
                          Currency::deDouble(0), Currency::deDouble(0), Currency::deDouble(20.37),
                          Currency::deDouble(93.83), Currency::deDouble(0), Currency::deDouble(0)});
        ++linhas;
        for (int i = 1; i <= 4 && linhas < total; ++i, ++linhas) {
            w.Gravar("C170",
                     {i, std::to_string(7000 + (d * 7 + i) % 3000), "PRODUTO DE TESTE NUMERO " + std::to_string(i),
                      Currency::deDouble(2), "UN", Currency::deDouble(308.64), Currency::deDouble(0), "0", "000",
                      "5102", "", Currency::deDouble(308.64), Currency::deDouble(18), Currency::deDouble(55.56),
                      Currency::deDouble(0), Currency::deDouble(0), Currency::deDouble(0), "0", "", "",
                      Currency::deDouble(0), Currency::deDouble(0), Currency::deDouble(0), "01",
                      Currency::deDouble(308.64), Currency::deDouble(1.65), "", "", Currency::deDouble(5.09), "01",
                      Currency::deDouble(308.64), Currency::deDouble(7.6), "", "", Currency::deDouble(23.46),
                      "3.01.01.01"});
        }
    }
    w.fechar();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << linhas << " linhas em " << s << " s (" << w.Erros_Construcao() << " recusadas)" << std::endl;
    return w.Erros_Construcao() == 0 ? 0 : 1;
}
