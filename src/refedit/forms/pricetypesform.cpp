#include "refedit/forms/pricetypesform.h"

#include <algorithm>
#include <vector>

#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricetyperules.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "domain/staff/access.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"
#include "ui/editorhooks.h"

namespace vq {
namespace {

bool IsFormulaTab(const TvqTab& tab) {
  TReferentCollection* c = TvqTab::GetCollection(&tab);
  return c != nullptr && c->GetRefID() == kPriceFormulasRefNo;
}

// The tab behind the formula tabs that lists the dishes with their prices
// in the selected price type; formula tabs hold scope sets, never negative.
constexpr int kPricesTab = -1;

// A sales price type: loaded types are of the base class, their real class
// told by their kind.
TPriceType* UsualPriceType(TReferentItem* item) {
  auto* type = ObjectAs<TPriceType>(static_cast<TObject*>(item));
  return type != nullptr && type->GetRealClass() == TPriceTypeUsual::StaticClass() ? type : nullptr;
}

bool IsPricesTab(const TvqTab& tab) {
  TReferentCollection* c = TvqTab::GetCollection(&tab);
  return tab.Tag == kPricesTab && c != nullptr && c->GetRefID() == kMenuItemsRefNo;
}

// Categories, not whole classifications, and nothing deleted.
bool FormulaTargetAllowed(TReferentItem* item) {
  if (item == nullptr || IsItemDeleted(item)) return false;
  auto* group = ObjectAs<TClassificatorGroup>(static_cast<TObject*>(item));
  return group == nullptr || !group->IsClassification();
}

// The price types as a flat tree, their formulas split over the tabs by
// scope; the tab's Tag holds its set of scopes.
class TfmPriceTypes : public TfmRefEdit {
 public:
  explicit TfmPriceTypes(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmPriceTypes"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPriceTypesRefNo, true, true));
    if (TvqClassTree* tree = Tree()) {
      tree->Rule().ItemClasses = {TPriceTypeUsual::StaticClass(), TPriceFormulaDoCalc::StaticClass(),
                                  TPriceFormulaManual::StaticClass(), TPriceFormulaConsts::StaticClass()};
      tree->Rule().FlatTree = true;
    }
    DeclareRowUsageForm(*this, "TfmPriceTypes");
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Price Types";
    imageIndex = 4;
  }
  // The prices of one type at a time: the selected usual price type's.
  TPriceType* PricesTabType() {
    const std::vector<TReferentItem*>& groups = SelectedGroups();
    if (groups.size() != 1) return nullptr;
    return UsualPriceType(groups.front());
  }
  // A new formula takes its scope from the tab (the user picks one when the
  // tab holds several) and its object from the look-up of the scope's kind.
  // Both are asked before anything is made, so a cancel leaves nothing.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    const TvqTab* tab = TabSet().Current();
    if (collection == nullptr || collection->GetRefID() != kPriceFormulasRefNo || source != nullptr || tab == nullptr)
      return TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
    const std::vector<TFormulaScope> scopes = ScopesOfTab(static_cast<uint32_t>(tab->Tag));
    if (scopes.empty()) return nullptr;
    TFormulaScope scope = scopes.front();
    if (scopes.size() > 1) {
      std::vector<std::string> lines;
      for (TFormulaScope s : scopes) lines.push_back(GetEnumCaption(TypeInfoOf<TFormulaScope>(), s));
      const int chosen = ChooseString(Dialogs(), Translate("Choose Formula Scope"), lines);
      if (chosen < 0 || chosen >= static_cast<int>(scopes.size())) return nullptr;
      scope = scopes[chosen];
    }
    const char* className = TradeObjItemClassName(ScopeObjectKind(scope));
    TClass targetClass = className != nullptr ? GetClass(className) : nullptr;
    TRefEditFormClass lookUp = targetClass != nullptr ? FindRefEditFormClass(targetClass, kRefEditModeChoose) : nullptr;
    TReferentItem* target =
        lookUp != nullptr ? ChooseItem(Dialogs(), lookUp, targetClass, &FormulaTargetAllowed) : nullptr;
    if (target == nullptr || target->GetIdent() == 0) return nullptr;
    TReferentItem* item = TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
    if (auto* formula = ObjectAs<TPriceFormula>(static_cast<TObject*>(item))) {
      formula->FScope = scope;
      formula->FFilter = target->GetIdent();
    }
    return item;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmPriceTypes, TRefEditRules> {
   public:
    using TFormRules<TfmPriceTypes, TRefEditRules>::TFormRules;

    // The seven tabs replace the collections' own.
    void AddTabs(std::vector<TvqTab>& tabs) override {
      for (TvqTab& tab : tabs) tab.ClearRefInfos();
      tabs.clear();
      for (const TPriceTypeTab& row : PriceTypeTabs()) {
        TvqTab tab;
        tab.Owner = &form_;
        tab.Index = static_cast<int>(tabs.size());
        tab.Caption = row.Caption;
        tab.Collection = CollectionByRefNo(row.RefNo);
        tab.ItemClass = tab.Collection != nullptr ? tab.Collection->GetItemClass() : nullptr;
        tab.ParentIndex = row.Parent;
        tab.Tag = static_cast<int>(row.Scopes);
        tab.AllowAdd = !form_.ReadOnly();
        tabs.push_back(tab);
      }
      // Dishes are made in the menu editor; here their prices are read and typed.
      TvqTab prices;
      prices.Owner = &form_;
      prices.Index = static_cast<int>(tabs.size());
      prices.Caption = Translate("Prices");
      prices.Collection = CollectionByRefNo(kMenuItemsRefNo);
      prices.ItemClass = prices.Collection != nullptr ? prices.Collection->GetItemClass() : nullptr;
      prices.Tag = kPricesTab;
      prices.AllowAdd = false;
      tabs.push_back(prices);
    }
    void FillTabItems(const TvqTab& tab, std::vector<TListRow>& rows) override {
      IRefEditRowPolicy::FillTabItems(tab, rows);
      TReferentCollection* dishes = TvqTab::GetCollection(&tab);
      if (!IsPricesTab(tab) || form_.PricesTabType() == nullptr || dishes == nullptr) return;
      for (int32_t i = 0; i < dishes->GetCount(); ++i) {
        TReferentItem* dish = dishes->Item(i);
        if (!IsObjectOfSpecies(dish, psDish) || dish->GetIdent() == 0 || (!form_.RecycleBin() && IsItemDeleted(dish)) ||
            !ItemVisible(dish) || !ItemAllowedHook(dish) || !form_.Policies().Rows->ItemOnTab(dish, tab) ||
            !TabShowItem(dish, tab))
          continue;
        if (std::none_of(rows.begin(), rows.end(), [dish](const TListRow& r) { return r.second == dish; }))
          rows.emplace_back(dish, dish);
      }
    }
    // A dish row of Prices reads "name: price"; a dish without a price in the type keeps its name.
    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      std::string caption = inherited;
      const TvqTab* tab = form_.TabSet().Current();
      TPriceType* type = tab != nullptr && IsPricesTab(*tab) ? form_.PricesTabType() : nullptr;
      if (type == nullptr || !IsObjectOfSpecies(item, psDish)) return caption;
      const int64_t price = GetObjectPrice(item, type, psDish, kNoPrice);
      if (price == kNoPrice) return caption;
      return caption + ": " + MoneyToStr(price, true, type->FRoundRule);
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      if (!IRefEditRowPolicy::TabShowItem(rowItem, tab)) return false;
      auto* formula = ObjectAs<TPriceFormula>(static_cast<TObject*>(rowItem));
      return formula == nullptr || FormulaOnTab(*formula, static_cast<uint32_t>(tab.Tag));
    }
    // No Consummation and Bonus for a type that is no sales price.
    bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
      if (IsPricesTab(tab)) return UsualPriceType(group) != nullptr;
      if (!IRefEditTabPolicy::TabAppliesToItem(tab, group)) return false;
      if (!IsFormulaTab(tab)) return true;
      return PriceTabApplies(group, static_cast<uint32_t>(tab.Tag));
    }
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      return IRefEditMakePolicy::CollectionAllowAdd(collection, cls) &&
             (cls == nullptr || PriceFormulaClassAllowed(cls));
    }
    // Formulas are copied to another price type, never moved.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent)) return false;
      return ObjectAs<TPriceFormula>(static_cast<TObject*>(item)) == nullptr || flag == 1;
    }
  };

 private:
  TRules rules_{*this};
};

template <class T>
TfmRefEdit* MakeGoodsForm(TUserDialogs& dialogs) {
  return new T(dialogs);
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
