// The cube fields editor's source structure: three levels of a scheme with
// 100 links per level (a check table, then collections), each level's
// components made, put in the master tree with their stubs and their
// fields listed; beside walking the same links by key and reading the
// same property lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../registry.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "olap/editors/reportfields.h"
#include "olap/editors/vqmaster.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"

namespace vq {

// An item class of the linked collections: a dozen published properties.
class TBenchLevelItem : public TReferentItem {
  VQ_OBJECT(TBenchLevelItem, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName, FAltName, FNote;
  int32_t FA = 0, FB = 0, FC = 0, FD = 0;
  double FE = 0, FF = 0;
  TMoney FPrice;
  TQuantity FAmount;
  TDateTime FMade{};
};

VQ_BEGIN_CLASS(TBenchLevelItem)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(AltName, &Self::FAltName, &Self::FAltName);
VQ_PROP(Note, &Self::FNote, &Self::FNote);
VQ_PROP(A, &Self::FA, &Self::FA);
VQ_PROP(B, &Self::FB, &Self::FB);
VQ_PROP(C, &Self::FC, &Self::FC);
VQ_PROP(D, &Self::FD, &Self::FD);
VQ_PROP(E, &Self::FE, &Self::FE);
VQ_PROP(F, &Self::FF, &Self::FF);
VQ_PROP(Price, &Self::FPrice, &Self::FPrice);
VQ_PROP(Amount, &Self::FAmount, &Self::FAmount);
VQ_PROP(Made, &Self::FMade, &Self::FMade);
VQ_END_CLASS

namespace {

constexpr int kLinksPerLevel = 100;
constexpr int32_t kRootTable = 300;
constexpr int32_t kLevelCollections[] = {10, 11, 12};

struct TStructureSetup {
  TCheckTable* root = nullptr;
  TRefLinks* links = nullptr;
};

// Made again whenever another case of the program held the registry
// meanwhile: its collections went with it.
TStructureSetup& StructureSetup() {
  static TStructureSetup* setup = nullptr;
  if (!bench::TakeReferenceRegistry(&setup, false)) return *setup;
  delete setup;
  setup = [] {
    auto reg = [](auto* c, int32_t refNo, const char* name) {
      RefCollectionNames()[size_t(refNo)] = name;
      c->SetName(name);
      c->MarkLoaded();
      return c;
    };
    auto* s = new TStructureSetup;
    s->links = reg(new TRefLinks, kRefLinksRefNo, "REFLINKS");
    auto* tables = reg(new TCheckTables, kCheckTablesRefNo, "CHECKTABLES");
    s->root = static_cast<TCheckTable*>(tables->CreateItem(kRootTable));
    s->root->FName = "Sales";
    for (int32_t n = 1; n <= 20; ++n) {
      auto* column = static_cast<TCheckTableField*>(s->root->GetFields()->CreateItem(n));
      column->FFieldName = String32("COL" + std::to_string(n));
      column->FAxis = n % 3 == 0 ? daFact : daVertDim;
      column->FSubType = n % 3 == 0 ? sftMoney : sftString;
    }
    const char* names[] = {"LEVELA", "LEVELB", "LEVELC"};
    for (int level = 0; level < 3; ++level)
      reg(new TReferentCollection, kLevelCollections[level], names[level])
          ->SetItemClass(TBenchLevelItem::StaticClass());
    // Root -> level A, level A -> level B, level B -> level C: 100 links each.
    const int32_t owners[] = {kRootTable, kLevelCollections[0], kLevelCollections[1]};
    for (int level = 0; level < 3; ++level)
      for (int32_t n = 1; n <= kLinksPerLevel; ++n) {
        auto* link = static_cast<TRefLink*>(s->links->CreateItem(MakeRefLinkIdent(owners[level], n)));
        link->FTableNames = "LINK" + std::to_string(n);
        link->FLinkTable = int16_t(kLevelCollections[level]);
      }
    s->links->MarkLoaded();
    return s;
  }();
  return *setup;
}

void CubeStructureExpand(benchmark::State& state) {
  TStructureSetup& s = StructureSetup();
  // As the fields editor does: the program's listing cache, warm after the
  // first expansion and kept while the listed collections stay as they are.
  TFieldListCache& listings = SharedFieldListings();
  for (auto _ : state) {
    listings.Sync();
    TCompRecPool comps;
    TvqMasterDetail tree;
    tree.OnFreeData = [&](void* data) { comps.Free(static_cast<TCompRec*>(data)); };
    TCompRec* root = comps.Make(s.root, "", 1, &listings);
    TMDNode* node = tree.AddMaster(nullptr, root->GetCaption(), root);
    size_t fields = root->GetFields(true).size();
    for (int level = 0; level < 3; ++level) {
      auto* comp = static_cast<TCompRec*>(node->Data);
      comp->FillAliases();
      std::vector<TRefLink*> links;
      comp->GetLinks(links);
      TMDNode* first = nullptr;
      for (TRefLink* link : links) {
        TCompRec* child = comps.Make(link, "", 1, &listings);
        TMDNode* made = tree.AddMaster(node, child->GetCaption(), child);
        if (child->HasLinks()) tree.AddStub(made);
        fields += child->GetFields(true).size();
        if (first == nullptr) first = made;
      }
      node = first;
      tree.RemoveStub(node);
    }
    benchmark::DoNotOptimize(fields);
    tree.ClearMasters(true);
  }
}

void CubeStructureExpandBaseline(benchmark::State& state) {
  TStructureSetup& s = StructureSetup();
  for (auto _ : state) {
    size_t fields = 0;
    TCheckTableFields* columns = s.root->GetFields();
    for (int32_t i = 0; i < columns->GetCount(); ++i)
      fields += static_cast<TCheckTableField*>(columns->GetItem(i))->FFieldName.Value().size() > 0;
    int32_t table = kRootTable;
    for (int level = 0; level < 3; ++level) {
      int32_t index = 0;
      s.links->SearchIdent(table * 256, index);
      int32_t next = 0;
      for (; index < s.links->GetCount(); ++index) {
        TRefLink* link = s.links->GetLink(index);
        if (link->GetTable() != table) break;
        TReferentCollection* target = CollectionByRefNo(link->FLinkTable);
        TPropInfoList props;
        GetClassPropList(target->GetItemClass(), props, false);
        for (const TPropInfo* prop : props) fields += !prop->Name.empty();
        if (next == 0) next = link->FLinkTable;
      }
      table = next;
    }
    benchmark::DoNotOptimize(fields);
  }
}

}  // namespace

BENCHMARK(CubeStructureExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(CubeStructureExpandBaseline)->Unit(benchmark::kMillisecond);

}  // namespace vq
