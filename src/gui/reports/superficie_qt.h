#pragma once
// The print surface over QPainter: a system printer (QPrinter) or a PDF file (QPdfWriter).
// The layout works in twips; the painter is scaled from the device's resolution. A PDF is
// written under a temporary name and renamed into place only when the document is finished,
// so a cancelled print leaves no half file.
#include <QPainter>
#include <QPagedPaintDevice>
#include <memory>
#include <string>

#include "reports/impressao.h"

class QPdfWriter;
class QPrinter;

namespace zelta {

class SuperficieQt : public SuperficieImpressao {
public:
    // A PDF file. orientacao: 1 portrait, 2 landscape.
    static std::unique_ptr<SuperficieQt> pdf(const std::string& arquivo, int orientacao);
    // A printer already set up by the print dialog.
    explicit SuperficieQt(QPrinter* impressora);
    // A window (the summary drawn on the screen): one page, nothing to send.
    explicit SuperficieQt(QPaintDevice* janela);
    ~SuperficieQt() override;

    int larguraPagina() const override;
    int alturaPagina() const override;
    void orientacao(int o) override;
    void fonte(const std::string& nome, int tamanho, bool negrito) override;
    int larguraTexto(const std::string& texto) const override;
    int alturaTexto(const std::string& texto) const override;
    void texto(int x, int y, const std::string& texto, unsigned cor) override;
    void linha(int x1, int y1, int x2, int y2, unsigned cor) override;
    void fundo(int x1, int y1, int x2, int y2, unsigned cor) override;
    void novaPagina() override;
    bool finalizar() override;
    void abandonar() override;

private:
    SuperficieQt() = default;
    bool comecar();
    QPaintDevice* dispositivo_ = nullptr;
    QPagedPaintDevice* paginado_ = nullptr;
    std::unique_ptr<QPdfWriter> pdf_;
    QPrinter* impressora_ = nullptr;
    QPainter pintor_;
    QFont fonte_;
    double escala_ = 1.0;   // device pixels per twip
    std::string arquivo_, temporario_;
    bool fechado_ = false;
};

// Lets the engine make PDF surfaces (the command line's "--formato pdf"). Starts a headless
// Qt application when the program has none.
void Registrar_Pdf_Qt();

}  // namespace zelta
