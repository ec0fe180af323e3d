// Pasting 1,000 copied dishes into a category of a 20,000-dish menu through
// the editor window (the paste rule for every entry, the copies made in the
// window's open transaction under the category), beside the baseline of the
// same copies made straight through the reference layer in one open
// transaction. Each iteration takes its copies back by rolling back.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "../task0.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/paste.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

class TBenchCategory : public TClassifierItem {
  VQ_OBJECT(TBenchCategory, TClassifierItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
};

class TBenchDish : public TReferentItem {
  VQ_OBJECT(TBenchDish, TReferentItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
  std::string Name;
};

class TBenchMenu : public TClassifier {
  VQ_OBJECT(TBenchMenu, TClassifier)

 public:
  TBenchMenu() : TClassifier(TBenchCategory::StaticClass(), 64, 64) {}
};

class TBenchDishes : public TReferentCollection {
  VQ_OBJECT(TBenchDishes, TReferentCollection)

 public:
  TBenchDishes() : TReferentCollection(TBenchDish::StaticClass(), 20000, 1024) {}
};

}  // namespace

VQ_BEGIN_CLASS(TBenchCategory)
VQ_PROP(PARENT, &TBenchCategory::GetParent, &TBenchCategory::SetParent);
VQ_END_CLASS
VQ_BEGIN_CLASS(TBenchDish)
VQ_PROP(PARENT, &TBenchDish::GetParent, &TBenchDish::SetParent);
VQ_PROP(Name, &TBenchDish::Name, &TBenchDish::Name);
VQ_END_CLASS
VQ_BEGIN_CLASS(TBenchMenu)
VQ_END_CLASS
VQ_BEGIN_CLASS(TBenchDishes)
VQ_END_CLASS

namespace {

constexpr int kCategories = 20;
constexpr int kDishes = 20000;
constexpr int kCopied = 1000;

class TfmBenchMenu : public TfmRefEdit {
 public:
  explicit TfmBenchMenu(TBenchMenu* menu) : TfmRefEdit(ProgramDialogs()), menu_(menu) {}
  std::string FormClassName() const override { return "TfmBenchMenu"; }
  void InitForm() override {
    SetClassifier(menu_);
    TfmRefEdit::InitForm();
  }

 private:
  TBenchMenu* menu_;
};

// A menu of 20 categories under the root, 1,000 dishes each; the first
// category's dishes are on the clipboard, the last category is the target.
struct TMenu {
  TBenchMenu* menu = nullptr;
  TBenchDishes* dishes = nullptr;
  std::unique_ptr<TfmBenchMenu> window;
  std::vector<TReferentItem*> copied;
  TReferentItem* target = nullptr;

  TMenu() {
    // One task 0 for the process: the menu is made again after another
    // case held the registry, while the earlier one is left as it is.
    bench::EnsureTask0();
    menu = new TBenchMenu;
    menu->SetName("BENCHMENU");
    // The clipboard names the dishes by a collection number: a free one,
    // or the one an earlier menu of this process took.
    bool named = false;
    for (size_t no = 1; no < kRefNoCount && !named; ++no) named = RefCollectionNames()[no] == "BENCHDISHES";
    for (size_t no = kRefNoCount - 1; no > 0 && !named; --no)
      if (RefCollectionNames()[no].empty()) {
        RefCollectionNames()[no] = "BENCHDISHES";
        named = true;
      }
    dishes = new TBenchDishes;
    dishes->SetName("BENCHDISHES");
    menu->GetLeafCollections().AddCollection(dishes);
    menu->SetChildMode(2);
    menu->FindRoot();
    for (int c = 1; c <= kCategories; ++c) {
      auto* category = static_cast<TBenchCategory*>(menu->CreateItem(c));
      menu->AddToIndexes(category);
    }
    for (int i = 1; i <= kDishes; ++i) {
      auto* dish = static_cast<TBenchDish*>(dishes->CreateItem(i));
      dish->Parent = (i - 1) / (kDishes / kCategories) + 1;
      dish->Name = "dish " + std::to_string(i);
      dishes->AddToIndexes(dish);
    }
    menu->MarkLoaded();
    dishes->MarkLoaded();
    // New idents come from a range of the collection's own, as without a server.
    dishes->SetIdentRange(1, 100000000);
    dishes->NoteIdentInUse(kDishes);
    for (int i = 1; i <= kCopied; ++i) copied.push_back(dishes->Find(i));
    target = menu->Find(kCategories);
    window = std::make_unique<TfmBenchMenu>(menu);
    window->AfterConstruction();
    window->FormShow();
    for (size_t i = 0; i < window->TabSet().List().size(); ++i)
      if (window->TabSet().List()[i].Collection == dishes) window->SelectTab(static_cast<int>(i));
    window->SelectGroups({target});
  }
};

// Made once and left to the end of the process: the collections outlive the window.
TMenu& Menu() {
  static TMenu* menu = nullptr;
  if (bench::TakeReferenceRegistry(&menu, false)) menu = new TMenu;
  return *menu;
}

void BM_PasteItems(benchmark::State& state) {
  TMenu& m = Menu();
  TvqCopyPasteProcessor processor(MakeMemoryClipStore(), 1);
  processor.CopyToClipboard(ckCopied, m.copied);
  TRefEditClipCommands commands(*m.window, processor);
  for (auto _ : state) {
    const int pasted = commands.Paste(TvqArea::Items, false);
    if (pasted != kCopied) {
      state.SkipWithError(("pasted " + std::to_string(pasted)).c_str());
      break;
    }
    state.PauseTiming();
    m.window->Session().Rollback();
    m.window->drawListItems();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCopied);
}
BENCHMARK(BM_PasteItems)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

void BM_PasteItemsBaseline(benchmark::State& state) {
  TMenu& m = Menu();
  auto* node = static_cast<TClassifierItem*>(m.target);
  for (auto _ : state) {
    SetRefTransactionActive(true);
    for (TReferentItem* source : m.copied) node->LinkChild(m.dishes->PasteItem(source, 0));
    state.PauseTiming();
    m.window->Session().Rollback();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCopied);
}
BENCHMARK(BM_PasteItemsBaseline)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
