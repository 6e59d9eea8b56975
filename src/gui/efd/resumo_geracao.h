#pragma once
// What the generation screen tells after a run, read back from what the run left on disk: the
// file itself (period, tax to pay, credits carried, documents, its own layout check), the
// validation report of the checks and the NF-e and product pendency reports. Read in the
// job's thread; plain data for the screen.
#include <cstdint>
#include <string>
#include <vector>

#include "base/currency.h"

namespace zelta {

// A section of a plain-text report: its title (plus signs taken off) and its item lines.
struct SecaoRelatorio {
    std::string titulo;
    std::vector<std::string> itens;
};

struct RelatorioLido {
    std::string caminho;
    bool existe = false;
    std::string texto;                 // UTF-8, LF line ends
    std::vector<SecaoRelatorio> secoes;
    int totalItens() const;
};

// Reads a report of the check run or of the pendencies (Windows-1252, CR LF) and splits its
// sections (a line of plus signs, the title, a line of plus signs, then the items).
RelatorioLido LerRelatorio(const std::string& caminho);
// The NF-e left out of the file: one entry per " - Nº Nota: " line.
int ContarNFePendentes(const RelatorioLido& r);

struct ResumoGeracao {
    std::string caminho;
    bool existe = false;
    std::uintmax_t tamanho = 0;        // bytes
    std::string dataInicial, dataFinal;   // "dd/mm/aaaa" from record 0000
    Currency pisAPagar, cofinsAPagar;     // M200 / M600: VL_CONT_NC_REC + VL_CONT_CUM_REC
    Currency creditoPis, creditoCofins;   // M100 / M500: SLD_CRED carried to later periods
    long documentos = 0;               // C100, C500, D100, D500 and A100 records
    long linhas = 0;
    std::vector<std::string> problemasArquivo;   // the file's own layout check
    RelatorioLido validacao;           // the check run's report
    RelatorioLido nfePendentes;        // NFe_com_Pendencias.txt
    RelatorioLido produtosPendentes;   // Produtos_com_Pendencias.txt
    int nfePendentesQtd = 0;
};

// The summary of a generated file and of the reports beside it.
ResumoGeracao LerResumoGeracao(const std::string& caminhoArquivo, const std::string& caminhoValidacao);

// "17,3 MB", "4,0 KB", "512 bytes".
std::string TamanhoLegivel(std::uintmax_t bytes);

}  // namespace zelta
