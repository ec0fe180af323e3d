// A printed document of 100 pages of 60 receipt lines, as the preview and
// the PDF output meet it. PreviewPages draws every page as the preview does
// (TWinPrinter::DrawBuffer: the page picture and the text of its lines);
// PreviewPagesBaseline draws the same lines with QPainter straight into page
// images of the same size, in the same font and character cells (aim: within
// 1.5x). PdfPages writes the 100 pages into a PDF file as vq7-print does
// (WritePagesPdf); PdfPagesBaseline draws the same lines with QPainter into a
// QPdfWriter, the same page sizes, font and cells (aim: within 1.5x).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../repeat.h"
#include "print/pdprnt.h"
#include "print/qt/pdfout.h"
#include "print/qt/winprnt.h"

namespace {

using namespace vq;

constexpr int kPages = 100;
constexpr int kPageLines = 60;
constexpr int kColumns = 40;

void EnsureGuiApp() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_print";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

std::string ReceiptLine(int page, int i) {
  std::string dish = "Dish " + std::to_string(page * kPageLines + i);
  std::string qty = std::to_string(1 + i % 5) + " x " + std::to_string(10 + i % 40) + ".50";
  std::string sum = std::to_string((1 + i % 5) * (10 + i % 40)) + ".00";
  std::string line = dish + std::string(16 - dish.size(), ' ') + qty;
  line += std::string(kColumns - line.size() - sum.size(), ' ') + sum;
  return line;
}

// The document's pages; every line's text as GetLineText gives it, trimmed.
struct Document {
  TOutBufferList pages;
  Document() {
    for (int p = 0; p < kPages; ++p) {
      auto page = std::make_unique<TOutBuffer>(kColumns, kPageLines);
      for (int i = 0; i < kPageLines; ++i) page->PutText(0, i, ReceiptLine(p, i));
      pages.Add(std::move(page));
    }
  }
};

const Document& Pages() {
  static const Document document;
  return document;
}

QString LineText(const TOutBuffer& page, int i) {
  std::string text = page.GetLineText(i);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void BM_PreviewPages(benchmark::State& state) {
  EnsureGuiApp();
  TWinPrinter printer;
  printer.Width = kColumns;
  printer.DpiX = printer.DpiY = 96;
  const Document& document = Pages();
  for (auto _ : state)
    for (int p = 0; p < kPages; ++p) {
      auto picture = printer.DrawBuffer(*document.pages.Items(p), 100);
      benchmark::DoNotOptimize(picture.get());
    }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PreviewPages)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_PreviewPagesBaseline(benchmark::State& state) {
  EnsureGuiApp();
  const Document& document = Pages();
  // The preview's sizes at 96 dpi and 100 %.
  TWinPrinter printer;
  printer.Width = kColumns;
  const TPrinterCaps& caps = printer.Caps();
  const double h = std::round(96 / 1.28);
  const int lh = std::max(1, static_cast<int>(std::lround(double(caps.CharHeight) / caps.Resolution * 96)));
  const int cw = std::max(1, static_cast<int>(std::lround(double(caps.CharWidth) / caps.Resolution * h)));
  const int width = std::max(1, static_cast<int>(std::lround(printer.PaperWidth() * h / 254)));
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(lh);
  font.setLetterSpacing(QFont::AbsoluteSpacing, cw - QFontMetricsF(font).horizontalAdvance(QLatin1Char('X')));
  const int ascent = QFontMetrics(font).ascent();
  for (auto _ : state)
    for (int p = 0; p < kPages; ++p) {
      const TOutBuffer& page = *document.pages.Items(p);
      QImage image(width, page.LineCount() * lh, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setFont(font);
      for (int i = 0; i < page.LineCount(); ++i) painter.drawText(QPoint(0, i * lh + ascent), LineText(page, i));
      painter.end();
      benchmark::DoNotOptimize(image.bits());
    }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PreviewPagesBaseline)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

std::string PdfPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".pdf")).string();
}

void BM_PdfPages(benchmark::State& state) {
  EnsureGuiApp();
  TWinPrinter printer;
  printer.Width = kColumns;
  const Document& document = Pages();
  const std::string path = PdfPath("vq_bench_pdfpages");
  for (auto _ : state) WritePagesPdf(printer, document.pages, path);
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PdfPages)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_PdfPagesBaseline(benchmark::State& state) {
  EnsureGuiApp();
  TWinPrinter printer;
  printer.Width = kColumns;
  const TPrinterCaps& caps = printer.Caps();
  const Document& document = Pages();
  const std::string path = PdfPath("vq_bench_pdfpagesbase");
  const double lineMm = caps.CharHeight * 25.4 / caps.Resolution;
  const QPageSize size(QSizeF(printer.PaperWidth() / 10.0, kPageLines * lineMm + 2 * printer.TopMargin() / 10.0),
                       QPageSize::Millimeter);
  for (auto _ : state) {
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setResolution(caps.Resolution);
    pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&pdf);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(caps.CharHeight * 5 / 6);
    const int natural = QFontMetrics(font, &pdf).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp(caps.CharWidth * 100 / natural, 1, 4000));
    painter.setFont(font);
    const int ascent = QFontMetrics(font, &pdf).ascent();
    const int left = printer.LeftMargin() * caps.Resolution / 254, top = printer.TopMargin() * caps.Resolution / 254;
    for (int p = 0; p < kPages; ++p) {
      if (p > 0) pdf.newPage();
      const TOutBuffer& page = *document.pages.Items(p);
      for (int i = 0; i < page.LineCount(); ++i)
        painter.drawText(QPoint(left, top + i * caps.CharHeight + ascent), LineText(page, i));
    }
    painter.end();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PdfPagesBaseline)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

}  // namespace
