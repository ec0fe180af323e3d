#include "refedit/pricetypesform.h"

#include <algorithm>
#include <vector>

#include "domain/prices.h"
#include "domain/pricetyperules.h"
#include "refedit/classtree.h"
#include "refedit/refeditform.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "rtl/object.h"

namespace vq {
namespace {

bool IsFormulaTab(const TvqTab& tab) {
  TReferentCollection* c = TvqTab::GetCollection(&tab);
  return c != nullptr && c->GetRefID() == kPriceFormulasRefNo;
}

// The price types as a flat tree, their formulas split over the tabs by
// scope; the tab's Tag holds its set of scopes.
class TfmPriceTypes : public TfmRefEdit {
 public:
  std::string FormClassName() const override { return "TfmPriceTypes"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPriceTypesRefNo, true, true));
    if (TvqClassTree* tree = Tree()) {
      tree->Rule().ItemClasses = {TPriceTypeUsual::StaticClass(), TPriceFormulaDoCalc::StaticClass(),
                                  TPriceFormulaManual::StaticClass(), TPriceFormulaConsts::StaticClass()};
      tree->Rule().FlatTree = true;
    }
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Price Types";
    imageIndex = 4;
  }
  // The seven tabs replace the collections' own.
  void AddTabs(std::vector<TvqTab>& tabs) override {
    for (TvqTab& tab : tabs) tab.ClearRefInfos();
    tabs.clear();
    for (const TPriceTypeTab& row : PriceTypeTabs()) {
      TvqTab tab;
      tab.Owner = this;
      tab.Index = static_cast<int>(tabs.size());
      tab.Caption = row.Caption;
      tab.Collection = CollectionByRefNo(row.RefNo);
      tab.ItemClass = tab.Collection != nullptr ? tab.Collection->GetItemClass() : nullptr;
      tab.ParentIndex = row.Parent;
      tab.Tag = static_cast<int>(row.Scopes);
      tab.AllowAdd = !ReadOnly();
      tabs.push_back(tab);
    }
  }
  bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
    if (!TfmRefEdit::TabShowItem(rowItem, tab)) return false;
    auto* formula = ObjectAs<TPriceFormula>(static_cast<TObject*>(rowItem));
    return formula == nullptr || FormulaOnTab(*formula, static_cast<uint32_t>(tab.Tag));
  }
  // No Consummation and Bonus for a type that is no sales price.
  bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
    if (!TfmRefEdit::TabAppliesToItem(tab, group)) return false;
    if (!IsFormulaTab(tab)) return true;
    return PriceTabApplies(group, static_cast<uint32_t>(tab.Tag));
  }
  bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
    return TfmRefEdit::CollectionAllowAdd(collection, cls) && (cls == nullptr || PriceFormulaClassAllowed(cls));
  }
  // Formulas are copied to another price type, never moved.
  bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
    if (!TfmRefEdit::AllowMoveItem(item, parent, flag, newParent)) return false;
    return ObjectAs<TPriceFormula>(static_cast<TObject*>(item)) == nullptr || flag == 1;
  }
};

template <class T>
TfmRefEdit* MakeGoodsForm() {
  return new T;
}

const TRefEditFormClassInfo kGoodsForms[] = {
    {"TfmPriceTypes", &MakeGoodsForm<TfmPriceTypes>},
};

}  // namespace

TRefEditFormClass FindGoodsEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kGoodsForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
