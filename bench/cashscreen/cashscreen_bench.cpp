// PaintButtons: a 10 x 10 grid of ps3dGrad buttons with automatic-size
// captions painted through the screen host into a QImage; PaintButtonsBaseline
// draws the same gradients, edge columns and captions with QPainter straight
// into a QImage. LayoutText: 1,000 layouts of varied captions at varied sizes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "../repeat.h"
#include "captions.h"
#include "cashscreen/bbuttons.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/screenhost.h"

namespace {

using namespace vq;

constexpr int kColumns = 10, kRows = 10, kButtonWidth = 80, kButtonHeight = 50;

void EnsureGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_cashscreen";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

void BM_PaintButtons(benchmark::State& state) {
  EnsureGui();
  auto root = std::make_unique<TGPanel>();
  root->SetBounds(0, 0, kColumns * kButtonWidth, kRows * kButtonHeight);
  for (int i = 0; i < kColumns * kRows; ++i) {
    auto* b = new TGButton(root.get());
    b->SetParent(root.get());
    b->SetBounds(i % kColumns * kButtonWidth, i / kColumns * kButtonHeight, kButtonWidth, kButtonHeight);
    b->SetButtonLayout(blGrad);
    b->SetColor(0x60A0C0);
    b->SetGradColor(screen::TColor(0xFFFFFF));
    b->SetText(bench::DishCaption(i));
  }
  TScreenHostWidget host(std::move(root));
  QImage image(host.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    host.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PaintButtons)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_PaintButtonsBaseline(benchmark::State& state) {
  EnsureGui();
  QImage image(kColumns * kButtonWidth, kRows * kButtonHeight, QImage::Format_RGB32);
  TGFont font;
  font.SetFontType(ftProp13);
  const QFont qfont = RealiseFont(font);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(192, 192, 192));
    p.setFont(qfont);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const QRect r(i % kColumns * kButtonWidth, i / kColumns * kButtonHeight, kButtonWidth, kButtonHeight);
      QLinearGradient g(r.topLeft(), r.bottomLeft());
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(0xC0, 0xA0, 0x60));
      p.fillRect(r.adjusted(1, 0, -1, 0), g);
      p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::white);
      p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(0xC0, 0xA0, 0x60));
      p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(bench::DishCaption(i)));
    }
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PaintButtonsBaseline)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_LayoutText(benchmark::State& state) {
  EnsureGui();
  // Measured with Qt's fonts, as the host measures.
  TQtMeasureCanvas measure;
  struct TMeasureHost : TScreenHost {
    explicit TMeasureHost(TScreenCanvas& c) : canvas(c) {}
    void InvalidateRect(const TScreenRect&) override {}
    TVisualComponent* ActiveControl() const override { return nullptr; }
    bool SetActiveControl(TVisualComponent*) override { return false; }
    void PostMessage(TVisualComponent*, const TScreenMessage&) override {}
    void StartTimer(TVisualComponent*, int, int) override {}
    void StopTimer(TVisualComponent*, int) override {}
    void Forget(TVisualComponent*) override {}
    TScreenCanvas& MeasureCanvas() override { return canvas; }
    TScreenCanvas& canvas;
  } host(measure);
  TGButton button;
  button.SetHost(&host);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      button.SetText(bench::DishCaption(i));
      button.LayoutText(60 + i % 7 * 10, 30 + i % 5 * 10);
      benchmark::DoNotOptimize(button.Segments().size());
    }
  }
  state.counters["layouts/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayoutText)->Unit(benchmark::kMillisecond);

}  // namespace
