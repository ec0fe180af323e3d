// The inspector's rows for a selection of menu items: rows built and every
// value loaded, beside the baseline of reading the same items' published
// properties, sorted by name, straight through the runtime's records; and
// rebinding the rows to another selection of the same class. The object
// grid over 20,000 menu items: a sort by a text column whose cells come
// through the editors beside the same values read through the property
// records and sorted with the same comparison; building the grid and the
// first paint of its view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "domain/menu/menuitems.h"
#include "domain/model/startup.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "rtl/object.h"

namespace vq {
namespace {

struct TItems {
  std::vector<std::unique_ptr<TVQ7MenuItem>> owned;
  std::vector<TObject*> objects;
};

TItems MakeItems(int count, int firstIdent) {
  static bool started = false;
  if (!started) {
    started = true;
    InitDomainModel();
    RegisterStandardPropertyEditors();
  }
  TItems items;
  for (int i = 0; i < count; ++i) {
    items.owned.push_back(std::make_unique<TVQ7MenuItem>(firstIdent + i));
    items.owned.back()->FComment = String100("Dish " + std::to_string(i % 7));
    items.objects.push_back(items.owned.back().get());
  }
  return items;
}

void BM_InspectorRows(benchmark::State& state) {
  const TItems items = MakeItems(int(state.range(0)), 1);
  for (auto _ : state) {
    TvqInspectorModel inspector{ProgramDialogs()};
    inspector.SetInspectedObjects(items.objects);
    for (TvqInspectorRow* row : inspector.Rows()) inspector.LoadValue(row);
    benchmark::DoNotOptimize(inspector.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_InspectorRowsBaseline(benchmark::State& state) {
  const TItems items = MakeItems(int(state.range(0)), 1);
  for (auto _ : state) {
    std::size_t sink = 0;
    for (TObject* item : items.objects) {
      std::vector<const TPropInfo*> props(item->ClassType()->Properties().begin(),
                                          item->ClassType()->Properties().end());
      std::stable_sort(props.begin(), props.end(),
                       [](const TPropInfo* a, const TPropInfo* b) { return CompareText(a->Name, b->Name) < 0; });
      for (const TPropInfo* p : props) {
        if (!p->HasGetter()) continue;
        switch (p->Family) {
          case TValueFamily::Ordinal:
            sink += std::size_t(GetInt64Prop(item, p));
            break;
          case TValueFamily::Float:
            sink += std::size_t(GetFloatProp(item, p));
            break;
          case TValueFamily::String:
            sink += GetStrProp(item, p).size();
            break;
          default:
            break;
        }
      }
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The rows stay; only the editors are bound to the other items.
void BM_InspectorRebind(benchmark::State& state) {
  const TItems first = MakeItems(int(state.range(0)), 1);
  const TItems second = MakeItems(int(state.range(0)), 100000);
  TvqInspectorModel inspector{ProgramDialogs()};
  inspector.OnFillClassesList = [](const TvqComponentList& objects, std::vector<TClass>& classes) {
    for (TObject* o : objects.Items())
      if (std::find(classes.begin(), classes.end(), o->ClassType()) == classes.end()) classes.push_back(o->ClassType());
  };
  inspector.SetInspectedObjects(first.objects);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    inspector.SetInspectedObjects(flip ? second.objects : first.objects);
    benchmark::DoNotOptimize(inspector.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Names in no particular order, so the sort has work to do.
void NameItems(TItems& items) {
  const TPropInfo* name = TVQ7MenuItem::StaticClass()->FindProperty("Name");
  std::uint32_t seed = 12345;
  for (TObject* item : items.objects) {
    seed = seed * 1103515245u + 12345u;
    SetStrProp(item, name, "Dish " + std::to_string((seed >> 8) % 100000));
  }
}

void BM_ObjectGridSort(benchmark::State& state) {
  TItems items = MakeItems(int(state.range(0)), 1);
  NameItems(items);
  TvqObjectGrid grid{ProgramDialogs()};
  grid.SetObjects(items.objects);
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  for (auto _ : state) {
    state.PauseTiming();
    grid.SortBy(nullptr, soNone);
    grid.RefreshRows();  // every cell is read through its editor again
    state.ResumeTiming();
    grid.SortBy(name, soAscending);
    benchmark::DoNotOptimize(grid.RowObject(0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ObjectGridSortBaseline(benchmark::State& state) {
  TItems items = MakeItems(int(state.range(0)), 1);
  NameItems(items);
  const TPropInfo* name = TVQ7MenuItem::StaticClass()->FindProperty("Name");
  for (auto _ : state) {
    std::vector<std::pair<std::string, Variant>> values;
    values.reserve(items.objects.size());
    for (TObject* item : items.objects) {
      std::string text = GetStrProp(item, name);
      Variant native(text);
      values.emplace_back(std::move(text), std::move(native));
    }
    std::vector<int> rows(values.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      const auto& va = values[size_t(a)];
      const auto& vb = values[size_t(b)];
      return CompareGridValues(va.first, va.second, vb.first, vb.second) < 0;
    });
    benchmark::DoNotOptimize(rows.front());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ObjectGridBuild(benchmark::State& state) {
  TItems items = MakeItems(int(state.range(0)), 1);
  for (auto _ : state) {
    TvqObjectGrid grid{ProgramDialogs()};
    grid.SetObjects(items.objects);
    benchmark::DoNotOptimize(grid.Columns().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

QApplication& Application() {
  static int argc = 1;
  static char name[] = "bench_inspector";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// The view made and painted once: what the user waits for after the grid is built.
void BM_ObjectGridFirstPaint(benchmark::State& state) {
  Application();
  TItems items = MakeItems(int(state.range(0)), 1);
  TvqObjectGrid grid{ProgramDialogs()};
  grid.SetObjects(items.objects);
  for (auto _ : state) {
    grid.RefreshRows();
    std::unique_ptr<QWidget> view(CreateObjectGridView(grid));
    view->resize(1200, 800);
    benchmark::DoNotOptimize(view->grab().width());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ObjectGridSort)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectGridSortBaseline)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectGridBuild)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectGridFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRows)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRowsBaseline)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRebind)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
