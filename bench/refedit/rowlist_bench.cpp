// A click on a row of an editor window's item list over 20,000 items, shown
// offscreen in the window's own view (the selection goes to the window, the
// inspector shows the item, the list shows the selection), beside the
// baseline of the same selection made on the window alone, without a view.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "../task0.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

class TRowBenchItem : public TReferentItem {
  VQ_OBJECT(TRowBenchItem, TReferentItem)

 public:
  std::string Name;
};

class TRowBenchItems : public TReferentCollection {
  VQ_OBJECT(TRowBenchItems, TReferentCollection)

 public:
  TRowBenchItems() : TReferentCollection(TRowBenchItem::StaticClass(), 20000, 1024) {}
};

}  // namespace

VQ_BEGIN_CLASS(TRowBenchItem)
VQ_PROP(Name, &TRowBenchItem::Name, &TRowBenchItem::Name);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRowBenchItems)
VQ_END_CLASS

namespace {

constexpr int kItems = 20000;
// The rows clicked in turn: all in sight at the top of the list.
constexpr int kClicked = 10;

// Left to the end of the process, as the rows are: destroyed at exit, it
// would outlive the input devices its test clicks made.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "bench_refedit";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* const app = new QApplication(argc, argv);
  return *app;
}

class TfmRowBench : public TfmRefEdit {
 public:
  explicit TfmRowBench(TRowBenchItems* items) : TfmRefEdit(ProgramDialogs()), items_(items) {}
  std::string FormClassName() const override { return "TfmRowBench"; }
  void InitForm() override {
    SetCollections({items_});
    TfmRefEdit::InitForm();
  }

 private:
  TRowBenchItems* items_;
};

// 20,000 named items in a window without tree, shown in its view.
struct TRows {
  TRowBenchItems* items = nullptr;
  std::unique_ptr<TfmRowBench> window;
  std::unique_ptr<TfmRefEditView> view;
  // The same window without a view.
  std::unique_ptr<TfmRowBench> bare;

  TRows() {
    bench::EnsureTask0();
    Application();
    items = new TRowBenchItems;
    items->SetName("ROWBENCHITEMS");
    for (int i = 1; i <= kItems; ++i) {
      auto* item = static_cast<TRowBenchItem*>(items->CreateItem(i));
      item->Name = "item " + std::to_string(i);
      items->AddToIndexes(item);
    }
    items->MarkLoaded();
    window = std::make_unique<TfmRowBench>(items);
    window->AfterConstruction();
    window->FormShow();
    view = std::make_unique<TfmRefEditView>(*window);
    view->resize(900, 600);
    view->show();
    QApplication::processEvents();
    bare = std::make_unique<TfmRowBench>(items);
    bare->AfterConstruction();
    bare->FormShow();
  }
};

// Made once and left to the end of the process: the collection outlives the window.
TRows& Rows() {
  static TRows* rows = nullptr;
  if (bench::TakeReferenceRegistry(&rows, false)) rows = new TRows;
  return *rows;
}

void BM_RowListClick(benchmark::State& state) {
  TRows& r = Rows();
  auto* list = static_cast<QListView*>(r.view->List());
  int clicked = 0;
  for (auto _ : state) {
    const QRect row = list->visualRect(list->model()->index(clicked, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QApplication::processEvents();
    if (r.window->Rows().Selected().size() != 1 ||
        r.window->Rows().RowOf(r.window->Rows().Selected().front()) != clicked) {
      state.SkipWithError("the click selected another row");
      break;
    }
    clicked = (clicked + 1) % kClicked;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowListClick)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

void BM_RowListClickBaseline(benchmark::State& state) {
  TfmRefEdit& w = *Rows().bare;
  int clicked = 0;
  for (auto _ : state) {
    const int previous = w.Rows().Selected().empty() ? -1 : w.Rows().RowOf(w.Rows().Selected().front());
    if (previous >= 0) w.SelectRows({previous}, false);
    w.SelectRows({clicked}, true);
    clicked = (clicked + 1) % kClicked;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowListClickBaseline)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
