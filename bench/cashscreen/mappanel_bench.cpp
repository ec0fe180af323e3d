// MapPanelPaint: 500 map items with pictures, blended touch zones and
// captions painted through the screen host into a QImage;
// MapPanelPaintBaseline draws the same pictures, blended ellipses and
// captions with QPainter straight into a QImage. TouchedItemAt: hit-tests
// over the same 500 items.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "cashscreen/mappanel.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/screenhost.h"

namespace {

using namespace vq;

constexpr int kItems = 500, kMapColumns = 25, kStep = 48, kWidth = kMapColumns * kStep + 40,
              kHeight = (kItems / kMapColumns) * kStep + 40;

void EnsureMapGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_cashscreen";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

QImage TablePicture() {
  QImage picture(20, 16, QImage::Format_RGB32);
  picture.fill(QColor(40, 90, 160));
  picture.setPixel(0, 15, qRgb(255, 255, 255));
  return picture;
}

struct ImageSource : TObject {
  void Image(TObject*, std::int32_t, TBMP* image) { image->SetImage(TablePicture()); }
};

int PointX(int i) { return 30 + (i % kMapColumns) * kStep; }
int PointY(int i) { return 30 + (i / kMapColumns) * kStep; }

std::unique_ptr<TMapPanel> MakePanel(ImageSource& source) {
  auto panel = std::make_unique<TMapPanel>();
  panel->SetBounds(0, 0, kWidth, kHeight);
  panel->SetOnGetImage(MethodOf<&ImageSource::Image>(&source));
  panel->SetShowTouch(true);
  panel->BeginUpdate();
  for (int i = 0; i < kItems; ++i) {
    TMapItem* item = panel->AddItem(i + 1);
    item->SetTouchRange(18);
    item->SetPosition(PointX(i), PointY(i));
    item->SetTextAlign(mtaBottom);
    item->SetText(std::to_string(100 + i));
  }
  panel->EndUpdate();
  return panel;
}

void BM_MapPanelPaint(benchmark::State& state) {
  EnsureMapGui();
  ImageSource source;
  TScreenHostWidget host(MakePanel(source));
  QImage image(host.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    host.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MapPanelPaint)->Unit(benchmark::kMillisecond);

void BM_MapPanelPaintBaseline(benchmark::State& state) {
  EnsureMapGui();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QImage picture = TablePicture().convertToFormat(QImage::Format_ARGB32);
  picture.setPixel(0, 15, 0);
  QFont font("Liberation Mono");
  font.setPixelSize(13);
  font.setBold(true);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setFont(font);
    for (int i = kItems - 1; i >= 0; --i) {
      const int x = PointX(i), y = PointY(i);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 0, 0, 150));
      p.drawEllipse(x - 18, y - 18, 35, 35);
      p.drawImage(x - 10, y - 8, picture);
      p.setPen(Qt::black);
      p.drawText(x - 12, y + 20, 24, 16, Qt::AlignLeft | Qt::AlignTop, QString::number(100 + i));
      p.setBrush(Qt::NoBrush);
      p.setPen(Qt::red);
      p.drawEllipse(x - 18, y - 18, 35, 35);
    }
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MapPanelPaintBaseline)->Unit(benchmark::kMillisecond);

void BM_TouchedItemAt(benchmark::State& state) {
  EnsureMapGui();
  ImageSource source;
  std::unique_ptr<TMapPanel> panel = MakePanel(source);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(panel->TouchedItemAt(PointX(i) + 3, PointY(i) - 2));
    i = (i + 37) % kItems;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TouchedItemAt);

}  // namespace
