// The inspector's rows for a selection of menu items: rows built and every
// value loaded, beside the baseline of reading the same items' published
// properties, sorted by name, straight through the runtime's records; and
// rebinding the rows to another selection of the same class.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "domain/menuitems.h"
#include "domain/startup.h"
#include "inspector/objinspector.h"
#include "inspector/propreg.h"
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
    TvqInspectorModel inspector;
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
  TvqInspectorModel inspector;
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

BENCHMARK(BM_InspectorRows)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRowsBaseline)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorRebind)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
