// Place All of 500 items on a selector page with "Show Objects Once" on,
// beside making the same 500 buttons at the same places directly.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <string>

#include "../registry.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "designerbench.h"
#include "designers/selectors/selectordesign.h"
#include "domain/halls/halls.h"
#include "domain/halls/selectors.h"
#include "domain/model/startup.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

using bench::Collection;
using bench::EnsureApplication;

constexpr int kItems = 500;
constexpr std::int32_t kPageWidth = 1920;
constexpr std::int32_t kPageHeight = 1080;

// Layouts stay in memory: the bench measures the designer, not the server.
struct TSelectorMemoryStore : ISelectorStore {
  std::string ReadLayout(TSelector*) override { return {}; }
  void SaveForm(TSelector*, const std::vector<std::int32_t>&, const std::string&) override {}
};

// A group of one 1920 x 1080 page whose 500 buttons stand for 500 hall plans.
TSelectorGroup* SelectorSetup() {
  static TSelectorGroup* group = nullptr;
  static TUnattendedProgram program;
  if (bench::TakeReferenceRegistry(&group, false)) {
    EnsureApplication();
    InitDomainModel();
    RegisterCashScreenClasses();
    auto* nodes = Collection<TSelectorHierarhies>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES");
    auto* groups = Collection<TSelectorGroups>(kSelectorGroupsRefNo, "SELECTORGROUPS");
    auto* pages = Collection<TSelectors>(kSelectorsRefNo, "SELECTORS");
    auto* details = Collection<TSelectorDetails>(kSelectorDetailsRefNo, "SELECTORDETAILS");
    auto* plans = Collection<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    static_cast<TSelectorHierarhy*>(nodes->CreateItem(1))->FSelectorType = TSelectorType(1);
    group = static_cast<TSelectorGroup*>(groups->CreateItem(1));
    group->FName = dynstr040("Bench");
    group->FParent = TLinkToSelectorHierarhy(1);
    group->FFormWidth = kPageWidth;
    group->FFormHeight = kPageHeight;
    auto* page = static_cast<TSelector*>(pages->CreateItem(1));
    page->FName = dynstr040("Page");
    page->FSelectorGroup = TLinkToSelectorGroup(1);
    page->FStatus = rsActive;
    for (int i = 1; i <= kItems; ++i) {
      auto* plan = static_cast<THallPlan*>(plans->CreateItem(i));
      plan->FStatus = rsActive;
      plan->FName = dynstr040("Hall " + std::to_string(i));
      auto* d = static_cast<TSelectorDetail*>(details->CreateItem(i));
      d->FSelector = TLinkToSelector(1);
      d->FTradeObject = toHallPlan;
      d->FObjectSifr = i;
    }
  }
  return group;
}

void BM_SelectorPlaceAll(benchmark::State& state) {
  TSelectorGroup* group = SelectorSetup();
  auto* page = ObjectAs<TSelector>(FindItemByRefNo(kSelectorsRefNo, 1, false));
  TSelectorDesign design(std::make_unique<TSelectorMemoryStore>());
  design.Ask = [](const std::string&) { return true; };
  design.OpenSelector(group, page);
  design.SetShowItemsOnce(true);
  for (auto _ : state) {
    // Each round starts from the full palette, as a first Place All does.
    design.ClearAll();
    if (design.PaletteItemCount() != std::size_t(kItems)) state.SkipWithError("the palette lost items");
    design.PlaceAll();
    benchmark::DoNotOptimize(design.Panel()->ControlCount());
  }
  if (design.Panel()->ControlCount() != kItems) state.SkipWithError("not every item was placed");
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SelectorPlaceAll)->Unit(benchmark::kMillisecond);

// The same buttons made at the same places on a page of the same size.
void BM_SelectorPlaceAllBaseline(benchmark::State& state) {
  SelectorSetup();
  TGPanel form;
  auto* panel = new TSavingPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, kPageWidth, kPageHeight);
  const TPlaceAllGrid grid = PlaceAllGridFor(kPageWidth, kPageHeight, kItems);
  for (auto _ : state) {
    panel->ClearChildren();
    for (int i = 0; i < kItems; ++i) {
      auto* b = new THallButton(&form);
      b->SetParent(panel);
      b->SetBounds((grid.Width + 5) * (i % grid.Columns) + 5, (grid.Height + 5) * (i / grid.Columns) + 5, grid.Width,
                   grid.Height);
      b->SetText("Hall " + std::to_string(i + 1));
      b->SetObjID(i + 1);
    }
    benchmark::DoNotOptimize(panel->ControlCount());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SelectorPlaceAllBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
