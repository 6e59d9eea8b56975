#pragma once
// The page layout of printed reports, independent of where the pages go. A drawing surface
// (the printer or a PDF file on the desktop side, a recorder in the tests) answers the page
// size and text sizes in twips and draws; this module decides what goes where: page header,
// column titles, cut cell texts, separator lines, page breaks, the summary lines after the
// last row, and the summary page with its chart.
#include <functional>
#include <string>
#include <vector>

#include "base/data.h"
#include "reports/grade_relatorio.h"

namespace zelta {

class SuperficieImpressao {
public:
    virtual ~SuperficieImpressao() = default;
    virtual int larguraPagina() const = 0;     // printable width, twips
    virtual int alturaPagina() const = 0;      // printable height, twips
    virtual void orientacao(int o) = 0;        // 1 portrait, 2 landscape (0 or less: 1)
    virtual void fonte(const std::string& nome, int tamanho, bool negrito) = 0;
    virtual int larguraTexto(const std::string& texto) const = 0;
    virtual int alturaTexto(const std::string& texto) const = 0;
    // Text whose top-left corner is at (x, y).
    virtual void texto(int x, int y, const std::string& texto, unsigned cor) = 0;
    virtual void linha(int x1, int y1, int x2, int y2, unsigned cor) = 0;
    virtual void fundo(int x1, int y1, int x2, int y2, unsigned cor) = 0;   // filled box
    virtual void novaPagina() = 0;
    // Finishes and sends the document; false when it could not be sent.
    virtual bool finalizar() = 0;
    // Drops the document: nothing is sent.
    virtual void abandonar() = 0;
};

// Settings the print dialog leaves for the rest of the session.
struct ConfigImpressao {
    int orientacao = 1;          // 1 portrait, 2 landscape
    int intervaloSeparador = 0;  // a line every N rows; 0 none
    int tamanhoFonte = 0;        // requested size; below 4 prints as 10
};

struct BarraGrafico;

struct CabecalhoPagina {
    std::string empresa;
    std::string versao;
    Data momento;
};

// What the job reports while it runs and asks about cancelling.
struct AcompanhamentoImpressao {
    std::function<void(double percentual, const std::string& texto)> progresso;
    std::function<bool()> cancelado;                               // asked after every row
    std::function<void(const std::string& texto, bool erro)> mensagem;
};

enum class ResultadoImpressao { Impresso, Cancelado, SemColunas, SemDados, Falhou };

struct TrabalhoImpressao {
    ResultadoImpressao resultado = ResultadoImpressao::Falhou;
    int linhasPorPagina = 0;
    int paginasPrevistas = 0;    // whole part of rows / lines per page, + 1
    int paginas = 0;             // pages actually begun
    int tamanhoFonte = 10;
};

// Prints the grid with its summary lines (g.resumo) on the surface. With a chart, a summary
// page with it (and the summary lines) closes the document.
TrabalhoImpressao ImprimirGrade(const GradeRelatorio& g, SuperficieImpressao& s, const ConfigImpressao& cfg,
                                const CabecalhoPagina& cab, const AcompanhamentoImpressao& a = {},
                                const std::vector<BarraGrafico>* grafico = nullptr);

// A summary page: the header, then each line (label at the margin, value ending at the right
// margin, lines 90 twips apart beyond their height), then, when given, a bar chart of
// amounts by CST.
struct BarraGrafico {
    std::string cst;
    Currency pisCredito, pisDebito, cofinsCredito, cofinsDebito;
};
// Draws the page without finishing the document.
void DesenharResumo(SuperficieImpressao& s, const std::string& titulo, const std::string& legenda,
                    const std::vector<LinhaResumo>& linhas, const std::vector<BarraGrafico>& grafico,
                    const CabecalhoPagina& cab, int pagina = 1);
bool ImprimirResumo(SuperficieImpressao& s, const std::string& titulo, const std::string& legenda,
                    const std::vector<LinhaResumo>& linhas, const std::vector<BarraGrafico>& grafico,
                    const CabecalhoPagina& cab);

// Chart data of each report.
std::vector<BarraGrafico> Grafico_CST(const std::vector<struct LinhaApuracaoCST>& linhas);
std::vector<BarraGrafico> Grafico_Produto(const std::vector<struct ResumoCSTProduto>& resumo);

}  // namespace zelta
