#include "gui/reports/superficie_qt.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <cstdlib>

#include "reports/fabrica_pdf.h"

namespace zelta {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QColor qcor(unsigned c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
}  // namespace

std::unique_ptr<SuperficieQt> SuperficieQt::pdf(const std::string& arquivo, int orientacao) {
    std::unique_ptr<SuperficieQt> s(new SuperficieQt());
    s->arquivo_ = arquivo;
    s->temporario_ = arquivo + ".tmp.pdf";
    s->pdf_ = std::make_unique<QPdfWriter>(q(s->temporario_));
    s->pdf_->setResolution(1440);
    s->pdf_->setCreator(QStringLiteral("Zelta SPED - Pis/Cofins"));
    s->pdf_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                       orientacao == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    s->dispositivo_ = s->pdf_.get();
    s->paginado_ = s->pdf_.get();
    if (!s->comecar()) return nullptr;
    return s;
}

SuperficieQt::SuperficieQt(QPrinter* impressora)
    : dispositivo_(impressora), paginado_(impressora), impressora_(impressora) {
    comecar();
}

SuperficieQt::SuperficieQt(QPaintDevice* janela) : dispositivo_(janela) {
    comecar();
    pintor_.setRenderHint(QPainter::Antialiasing);
}

SuperficieQt::~SuperficieQt() {
    if (!fechado_) abandonar();
}

bool SuperficieQt::comecar() {
    if (!pintor_.begin(dispositivo_)) return false;
    escala_ = dispositivo_->logicalDpiY() / 1440.0;
    pintor_.scale(escala_, escala_);
    fonte("Times New Roman", 10, false);
    return true;
}

void SuperficieQt::orientacao(int o) {
    // The orientation is fixed when the document starts (the print dialog and the PDF maker
    // take it); a running document keeps its own, as a printer that refuses a change does.
    (void)o;
}

int SuperficieQt::larguraPagina() const { return static_cast<int>(dispositivo_->width() / escala_); }
int SuperficieQt::alturaPagina() const { return static_cast<int>(dispositivo_->height() / escala_); }

void SuperficieQt::fonte(const std::string& nome, int tamanho, bool negrito) {
    fonte_ = QFont(q(nome));
    fonte_.setStyleHint(QFont::Serif);
    // Sized in twips (20 a point): the painter's scale takes it to the device, whatever its
    // resolution, so the window and the paper get the same layout.
    fonte_.setPixelSize(std::max(1, tamanho) * 20);
    fonte_.setBold(negrito);
    pintor_.setFont(fonte_);
}

int SuperficieQt::larguraTexto(const std::string& texto) const {
    return static_cast<int>(QFontMetricsF(fonte_, dispositivo_).horizontalAdvance(q(texto)) + 0.5);
}

int SuperficieQt::alturaTexto(const std::string&) const {
    return static_cast<int>(QFontMetricsF(fonte_, dispositivo_).height() + 0.5);
}

void SuperficieQt::texto(int x, int y, const std::string& texto, unsigned cor) {
    pintor_.setPen(qcor(cor));
    const double ascent = QFontMetricsF(fonte_, dispositivo_).ascent();
    pintor_.drawText(QPointF(x, y + ascent), q(texto));
}

void SuperficieQt::linha(int x1, int y1, int x2, int y2, unsigned cor) {
    pintor_.setPen(QPen(qcor(cor), 15));
    pintor_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void SuperficieQt::fundo(int x1, int y1, int x2, int y2, unsigned cor) {
    pintor_.fillRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), qcor(cor));
}

void SuperficieQt::novaPagina() {
    if (paginado_) paginado_->newPage();
}

bool SuperficieQt::finalizar() {
    fechado_ = true;
    const bool ok = pintor_.end();
    if (!pdf_) return ok;
    pdf_.reset();   // flushes the file
    if (!ok) {
        QFile::remove(q(temporario_));
        return false;
    }
    QFile::remove(q(arquivo_));
    return QFile::rename(q(temporario_), q(arquivo_));
}

void SuperficieQt::abandonar() {
    fechado_ = true;
    if (impressora_) impressora_->abort();
    if (pintor_.isActive()) pintor_.end();
    if (pdf_) {
        pdf_.reset();
        QFile::remove(q(temporario_));
    }
}

void Registrar_Pdf_Qt() {
    registrarFabricaPdf([](const std::string& arquivo, int orientacao) -> std::unique_ptr<SuperficieImpressao> {
        if (!QCoreApplication::instance()) {
            // A command-line run: no display is needed to lay out a PDF.
            if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
            static int argc = 1;
            static char nome[] = "dravik-cli";
            static char* argv[] = {nome, nullptr};
            static QGuiApplication* app = new QGuiApplication(argc, argv);
            (void)app;
        }
        return SuperficieQt::pdf(arquivo, orientacao);
    });
}

}  // namespace zelta
