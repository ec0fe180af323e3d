// ButtonPanelLink: every page of a 10 x 10 button panel over 5,000 show items
// linked (captions, colours, markers) and painted through the screen host
// into a QImage; ButtonPanelLinkBaseline draws the same captions in 100
// framed rectangles per page with QPainter straight into a QImage.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../repeat.h"
#include "captions.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenhost.h"

namespace {

using namespace vq;

constexpr int kCells = 10, kObjects = 5000, kCellWidth = 80, kCellHeight = 50;

void EnsurePanelGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_cashscreen";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

struct TObjects : TObject {
  std::vector<std::unique_ptr<TCShowItem>> Items;
  TList List;
  TObjects() {
    for (int i = 0; i < kObjects; ++i) {
      Items.push_back(std::make_unique<TCShowItem>());
      Items.back()->Text = bench::DishCaption(i);
      Items.back()->Color = i % 2 ? 0x60A0C0 : 0xA0C060;
      Items.back()->FontColor = kShowItemNoColor;
      Items.back()->ButtonStyle = bsPictureLeft;
      List.Add(Items.back().get());
    }
  }
  TList* Childs(TObject*) { return &List; }
};

void BM_ButtonPanelLink(benchmark::State& state) {
  EnsurePanelGui();
  TObjects objects;
  auto panel = std::make_unique<TButtonPanel>();
  TButtonPanel* p = panel.get();
  p->SetBounds(0, 0, kCells * kCellWidth, kCells * kCellHeight);
  p->SetRowCount(kCells);
  p->SetColCount(kCells);
  p->SetShowSpecLabels({slPgUp, slPgDn});
  p->OnGetChilds = MethodOf<&TObjects::Childs>(&objects);
  TScreenHostWidget host(std::move(panel));
  QImage image(host.size(), QImage::Format_RGB32);
  int pages = 0;
  for (auto _ : state) {
    p->RedrawLevel();
    pages = 0;
    for (;;) {
      host.render(&image);
      benchmark::DoNotOptimize(image.bits());
      ++pages;
      if (p->PageStart() + p->PlacedObjects() >= p->LevelObjectCount()) break;
      p->PageNavigation(sbPgDn, 1);
    }
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ButtonPanelLink)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

void BM_ButtonPanelLinkBaseline(benchmark::State& state) {
  EnsurePanelGui();
  QImage image(kCells * kCellWidth, kCells * kCellHeight, QImage::Format_RGB32);
  QFont font;
  font.setPixelSize(13);
  int pages = 0;
  for (auto _ : state) {
    pages = 0;
    for (int start = 0; start < kObjects; start += kCells * kCells) {
      QPainter painter(&image);
      painter.setFont(font);
      painter.fillRect(image.rect(), QColor(0xC0, 0xC0, 0xC0));
      for (int cell = 0; cell < kCells * kCells && start + cell < kObjects; ++cell) {
        const QRect r((cell % kCells) * kCellWidth, (cell / kCells) * kCellHeight, kCellWidth, kCellHeight);
        painter.fillRect(r.adjusted(1, 1, -1, -1),
                         (start + cell) % 2 ? QColor(0xC0, 0xA0, 0x60) : QColor(0x60, 0xC0, 0xA0));
        painter.setPen(Qt::black);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(bench::DishCaption(start + cell)));
      }
      painter.end();
      benchmark::DoNotOptimize(image.bits());
      ++pages;
    }
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ButtonPanelLinkBaseline)->Unit(benchmark::kMillisecond)->Apply(vq::bench::Repeated);

}  // namespace
