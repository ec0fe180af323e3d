// ReportRunText: a master band over 10,000 records with four memos a record
// and a footer sum, run to text; ReportRunTextBaseline formats the same values
// into the same fixed-width lines in a plain loop. PageImage draws a page of
// 1,000 lines; PageImageBaseline draws the same lines with QPainter straight
// into a QImage.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/winprnt.h"

namespace {

using namespace vq;

constexpr int kRecords = 10000;
constexpr int kLines = 1000;

void AddMemo(TPDBand* band, int top, int left, int width, const std::string& text, TAlignment alignment) {
  auto* m = new TPDMemo(band);
  m->StoreTop(top);
  m->StoreLeft(left);
  m->SetWidth(width);
  m->Alignment = alignment;
  m->Content()->Add(text);
}

struct Layout {
  TPDReport report;
  TPDDataSource source;
  Layout() {
    auto* d = new TPDDataSet;
    d->SetName("Lines");
    d->FieldDefs()->AddField(TPDVarType::vtString, "Name");
    d->FieldDefs()->AddField(TPDVarType::vtInteger, "Qty");
    d->FieldDefs()->AddField(TPDVarType::vtFrac, "Price");
    d->FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
    d->SetRawRecCount(kRecords);
    for (int r = 0; r < kRecords; ++r) {
      d->SetValueAt(r, 0, VarFromStr("Dish " + std::to_string(r)));
      d->SetValueAt(r, 1, VarFromInt(1 + r % 5));
      d->SetValueAt(r, 2, VarFromFrac(1500000 + r % 100 * 10000));
      d->SetValueAt(r, 3, VarFromFrac((1 + r % 5) * (1500000 + r % 100 * 10000)));
    }
    source.AddDataSet(d);
    report.TwoPasses = false;
    report.SetDataSource(&source);
    TPDDocument* doc = report.AddPage();
    auto* band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->SetDataSetName("Lines");
    band->Footer()->SetSize(1);
    AddMemo(band, 1, 0, 16, "[Name]", taLeftJustify);
    AddMemo(band, 1, 16, 4, "[Qty]", taRightJustify);
    AddMemo(band, 1, 20, 10, "[Price]", taRightJustify);
    AddMemo(band, 1, 30, 10, "[Sum]", taRightJustify);
    AddMemo(band, 3, 0, 40, "[SUM(Sum)]", taRightJustify);
  }
};

std::string Pad(const std::string& s, size_t width, bool right) {
  if (s.size() >= width) return s.substr(0, width);
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

void BM_ReportRunText(benchmark::State& state) {
  Layout layout;
  size_t bytes = 0;
  for (auto _ : state) {
    layout.report.Prepare();
    const std::string text = layout.report.Printer()->OutBufList()->GetText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReportRunText)->Unit(benchmark::kMillisecond);

void BM_ReportRunTextBaseline(benchmark::State& state) {
  Layout layout;
  const TPDDataSet* d = layout.source.GetDataSet(0);
  for (auto _ : state) {
    std::string text;
    int64_t total = 0;
    for (int r = 0; r < kRecords; ++r) {
      std::string line = Pad(VarToText(d->RawValue(r, 0)), 16, false) + Pad(VarToText(d->RawValue(r, 1)), 4, true) +
                         Pad(VarToText(d->RawValue(r, 2)), 10, true) + Pad(VarToText(d->RawValue(r, 3)), 10, true);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\r\n";
      total += d->RawValue(r, 3).Value;
    }
    text += Pad(FormatFracDecimals(4, total), 40, true) + "\r\n";
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReportRunTextBaseline)->Unit(benchmark::kMillisecond);

void EnsureGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_print";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

TOutBuffer& PageOfLines() {
  static TOutBuffer page = [] {
    TOutBuffer b(40, kLines);
    for (int i = 0; i < kLines; ++i) b.PutText(0, i, "Line " + std::to_string(i) + " of the printed page text");
    return b;
  }();
  return page;
}

void BM_PageImage(benchmark::State& state) {
  EnsureGui();
  TWinPrinter printer;
  printer.DpiX = printer.DpiY = 96;
  const TOutBuffer& page = PageOfLines();
  for (auto _ : state) {
    auto picture = printer.DrawBuffer(page, 100);
    benchmark::DoNotOptimize(picture.get());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PageImage)->Unit(benchmark::kMillisecond);

void BM_PageImageBaseline(benchmark::State& state) {
  EnsureGui();
  const TOutBuffer& page = PageOfLines();
  TPDPrinter printer;
  const int lh = 11, width = static_cast<int>(std::lround(printer.PaperWidth() * 75.0 / 254));
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(lh);
  for (auto _ : state) {
    QImage image(width, kLines * lh, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (int i = 0; i < kLines; ++i) {
      std::string text = page.GetLineText(i);
      painter.drawText(QPoint(0, i * lh + lh - 2), QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PageImageBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
