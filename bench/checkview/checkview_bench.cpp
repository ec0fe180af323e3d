// BM_CheckViewPaint: a receipt of 200 dishes with a modifier each, laid out
// and painted by the check view through the QPainter canvas into a QImage of
// its full height. BM_CheckViewPaintBaseline: QPainter filling the same rows and
// drawing the same texts at the same places. BM_CalcItemPositions: the layout
// of 1,000 dish lines with their modifier rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "cashscreen/qtcanvas.h"
#include "check/dishes.h"
#include "checkview/checkview.h"

namespace {

using namespace vq;

constexpr int kWidth = 300, kDishHeight = 20, kModiHeight = 15;

void EnsureGui() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_checkview";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  RegisterCheckViewClasses();
  FillLineKinds(7);
}

TFieldFormat* Field(TFormatContainer* in, const char* field, int left, int width, int height) {
  auto* f = new TFieldFormat(in->Owner());
  f->SetParent(in);
  f->SetBounds(left, 0, width, height);
  f->SetFieldName(field);
  return f;
}

// Dish name and sum; the modifier's name in a cycle.
std::string FormatText() {
  TDfmFormat panel;
  auto line = [&](int no, int height) {
    auto* l = new TLineFormat(&panel);
    l->SetParent(&panel);
    l->SetLine(static_cast<std::uint8_t>(no));
    l->SetBounds(0, 0, kWidth, height);
    return l;
  };
  TLineFormat* dish = line(3, kDishHeight);
  Field(dish, "Name", 0, 100, kDishHeight);
  Field(dish, "PRListSum", 200, 60, kDishHeight)->SetHorAlign(thRight);
  TLineFormat* modi = line(6, kModiHeight);
  auto* cycle = new TCycleFormat(&panel);
  cycle->SetParent(modi);
  cycle->SetBounds(20, 0, 100, kModiHeight);
  Field(cycle, "Name", 0, 60, kModiHeight);
  return panel.SaveToString();
}

// A view showing count dishes with a modifier each (the list owns nothing).
std::unique_ptr<TCheckView> ReceiptView(int count, std::vector<std::unique_ptr<TDish>>& dishes) {
  auto view = std::make_unique<TCheckView>();
  view->SetScrollBarWidth(0);
  view->SetFormat(FormatText());
  auto* list = new TCheckItemList;
  for (int i = 0; i < count; ++i) {
    auto dish = std::make_unique<TDish>();
    dish->PRListSum = TMoney(100 + i);
    auto* modi = new TModiItem;
    modi->SrcModiCnt = 1;
    dish->GetModifiers()->Add(modi);
    list->AddItem(dish.get());
    dishes.push_back(std::move(dish));
  }
  view->SetItems(list);
  view->SetBounds(0, 0, kWidth, count * (kDishHeight + kModiHeight));
  return view;
}

void BM_CheckViewPaint(benchmark::State& state) {
  EnsureGui();
  std::vector<std::unique_ptr<TDish>> dishes;
  auto view = ReceiptView(200, dishes);
  QImage image(view->Width(), view->Height(), QImage::Format_RGB32);
  const TScreenRegion all{TScreenRect::Bounds(0, 0, view->Width(), view->Height())};
  for (auto _ : state) {
    view->CalcItemPositions();
    QPainter painter(&image);
    TQtScreenCanvas canvas(painter);
    PaintScreenTree(view.get(), canvas, all);
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
  view->SetItems(nullptr);
}
BENCHMARK(BM_CheckViewPaint)->Unit(benchmark::kMillisecond);

void BM_CheckViewPaintBaseline(benchmark::State& state) {
  EnsureGui();
  constexpr int kDishes = 200;
  QImage image(kWidth, kDishes * (kDishHeight + kModiHeight), QImage::Format_RGB32);
  TGFont font;
  const QFont qfont = RealiseFont(font);
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(qfont);
    for (int i = 0; i < kDishes; ++i) {
      const int top = i * (kDishHeight + kModiHeight);
      p.fillRect(QRect(0, top, kWidth, kDishHeight + kModiHeight), QColor(255, 255, 255));
      p.fillRect(QRect(0, top, kWidth, kDishHeight), QColor(255, 255, 210));
      p.drawText(QRect(0, top, 100, kDishHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dish"));
      p.drawText(QRect(200, top, 60, kDishHeight), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromStdString(std::to_string(1 + i / 100) + "." + std::to_string(i % 100)));
      p.fillRect(QRect(0, top + kDishHeight, kWidth, kModiHeight), QColor(255, 255, 210));
      p.fillRect(QRect(20, top + kDishHeight, 100, kModiHeight), QColor(255, 255, 215));
      p.drawText(QRect(20, top + kDishHeight, 60, kModiHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("Modifier"));
    }
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_CheckViewPaintBaseline)->Unit(benchmark::kMillisecond);

void BM_CalcItemPositions(benchmark::State& state) {
  EnsureGui();
  std::vector<std::unique_ptr<TDish>> dishes;
  auto view = ReceiptView(1000, dishes);
  for (auto _ : state) {
    view->CalcItemPositions();
    benchmark::DoNotOptimize(view->Positions().data());
  }
  state.counters["lines/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
  view->SetItems(nullptr);
}
BENCHMARK(BM_CalcItemPositions)->Unit(benchmark::kMillisecond);

}  // namespace
