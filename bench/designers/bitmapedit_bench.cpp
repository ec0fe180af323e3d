#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "designers/bitmaps/bitmapeditmodel.h"
#include "kernel/programcontext.h"

namespace vq {
namespace {

constexpr int kMoves = 100;

QPoint StrokePoint(int i) { return {20 + i * 9, 30 + (i * 37) % 700}; }

// 100 pencil moves over a 1024 x 768 picture of 8 bits through the editor's model.
void BM_PencilStroke(benchmark::State& state) {
  TUnattendedProgram program;
  TBitmapEditModel model(ProgramDialogs(), ProgramRandom());
  model.SetPicture(TIndexedRaster(1024, 768, 8));
  for (auto _ : state) {
    model.Press(StrokePoint(0), true);
    for (int i = 1; i <= kMoves; ++i) model.Move(StrokePoint(i), false);
    model.Release(true);
    benchmark::DoNotOptimize(model.Picture().Index(20, 30));
  }
}
BENCHMARK(BM_PencilStroke)->Unit(benchmark::kMicrosecond);

// The same segments drawn straight on an RGB image of that size.
void BM_PencilStrokeBaseline(benchmark::State& state) {
  QImage image(1024, 768, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int i = 1; i <= kMoves; ++i) {
      painter.drawLine(StrokePoint(i - 1), StrokePoint(i));
      painter.drawPoint(StrokePoint(i));
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(20, 30));
  }
}
BENCHMARK(BM_PencilStrokeBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vq
