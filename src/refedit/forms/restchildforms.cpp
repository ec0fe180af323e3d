#include "refedit/forms/restchildforms.h"

#include <algorithm>
#include <memory>

#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/restchildrules.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "inspector/base/propedit.h"
#include "refedit/commands/addcommands.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/filtersform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

bool IsRestaurantChildCollection(TReferentCollection* collection) {
  if (collection == nullptr || collection->UsingClassifierCount() == 0) return false;
  TReferentCollection* first = collection->GetUsingClassifierAt(0);
  return first != nullptr && first->GetRefID() == kRestaurantsRefNo;
}

void TfmRestaurantChilds::InitForm() {
  SetClassifier(GetCollectionByRefNo(kRestaurantsRefNo, true, true));
  if (TvqClassTree* tree = Tree()) {
    if (treeDepth_ > 0) tree->Rule().TreeDepth = treeDepth_;
    tree->SetAcceptItem(&TfmRestaurantChilds::AcceptTreeItem, this);
  }
  TfmRefEdit::InitForm();
  if (showRoot_) SetShowRootNode(true);
}

bool TfmRestaurantChilds::CollectionAllowedUnder(TReferentCollection* parent, TReferentCollection* collection) {
  if (collection == nullptr) return false;
  if (!IsRestaurantChildCollection(collection)) return true;
  // Tabs are asked without a parent: a restaurant-child collection can only
  // hang under the restaurants.
  const bool underRestaurants = parent == nullptr || parent->GetRefID() == kRestaurantsRefNo;
  return !underRestaurants || collection->GetRefID() == restaurantChildRefNo_;
}

bool TfmRestaurantChilds::TRules::AcceptsTabCollection(TReferentCollection* parent, TReferentCollection* collection,
                                                       bool /*inherited*/) {
  return form_.CollectionAllowedUnder(parent, collection);
}

bool TfmRestaurantChilds::AcceptItem(TReferentItem* item, TReferentItem* parent) {
  if (item == nullptr) return false;
  if (parent == nullptr) return true;
  return CollectionAllowedUnder(parent->GetCollection(), item->GetCollection());
}

bool TfmRestaurantChilds::AcceptTreeItem(void* data, TReferentItem* item, TReferentItem* parent) {
  return static_cast<TfmRestaurantChilds*>(data)->AcceptItem(item, parent);
}

TReferentItem* TfmRestaurantChilds::RootItem() const {
  auto* classifier = dynamic_cast<TClassifier*>(Classifier());
  return classifier != nullptr ? classifier->GetRoot() : nullptr;
}

namespace {

bool TabOfCollection(const TvqTab& tab, int32_t refNo) {
  TReferentCollection* c = TvqTab::GetCollection(&tab);
  return c != nullptr && c->GetRefID() == refNo;
}

// The Rated Devices tab shared by the table editors: the table collection
// once more, its data value the kind of item it lists.
TvqTab RatedDevicesTab(TfmRefEdit* owner, int index) {
  TvqTab tab;
  tab.Owner = owner;
  tab.Index = index;
  tab.Caption = Translate("Rated Devices");
  tab.Collection = CollectionByRefNo(kTablesRefNo);
  tab.ItemClass = tab.Collection != nullptr ? tab.Collection->GetItemClass() : nullptr;
  tab.ImageIndex = ToolImageIndexHook("US_TVQ7RATEDDEVICE");
  tab.AllowAdd = true;
  tab.Tag = kRatedDevicesTab;
  return tab;
}

// Tables by kind on every tab of the table collection.
bool TableOnTab(TReferentItem* item, const TvqTab& tab, bool& decided) {
  decided = TabOfCollection(tab, kTablesRefNo);
  if (!decided) return true;
  auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item));
  return table != nullptr && static_cast<int>(table->FHallPlanItemKind) == tab.Tag;
}

// Every table editor makes a new item of the kind its tab lists; the hall
// plans with tables alone would leave a rated device made elsewhere a table.
void KindFromTab(TReferentItem* item, TReferentItem* source, const TvqTab* tab) {
  if (source != nullptr || tab == nullptr || !TabOfCollection(*tab, kTablesRefNo)) return;
  if (auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item))) SetKindFromTab(*table, tab->Tag);
}

// The table rules over a base form: Rated Devices behind parameter 159, its
// help topic, the kind of a new item from its tab, one property hidden.
template <class Base>
class TTableRules : public Base {
 public:
  using Base::Base;

  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = Base::CreateNewItem(collection, cls, owner, source, key);
    KindFromTab(item, source, this->TabSet().Current());
    return item;
  }

 protected:
  const char* hiddenProp_ = nullptr;
  bool requireHallPlans_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TTableRules, typename Base::TRules> {
   public:
    using TFormRules<TTableRules, typename Base::TRules>::TFormRules;
    using TFormRules<TTableRules, typename Base::TRules>::form_;

    void AddTabs(std::vector<TvqTab>& tabs) override {
      Base::TRules::AddTabs(tabs);
      tabs.push_back(RatedDevicesTab(&form_, static_cast<int>(tabs.size())));
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      bool decided = false;
      const bool shown = TableOnTab(rowItem, tab, decided);
      return decided ? shown : Base::TRules::TabShowItem(rowItem, tab);
    }
    void GetTabState(const TvqTab& tab, const std::vector<TReferentItem*>& groups, bool& visible,
                     bool& enabled) override {
      Base::TRules::GetTabState(tab, groups, visible, enabled);
      if (TabOfCollection(tab, kTablesRefNo) && tab.Tag == kRatedDevicesTab)
        visible = visible && RatedDevicesTabVisible(groups, form_.requireHallPlans_);
    }
    bool ShowProperty(const std::string& name) override {
      return !(form_.hiddenProp_ != nullptr && SameText(name, form_.hiddenProp_)) && Base::TRules::ShowProperty(name);
    }
    // Rated Devices has a topic of its own.
    int GetHelpContext(bool itemsFocused, int inherited) override {
      const TvqTab* tab = form_.TabSet().Current();
      const int data = tab != nullptr && TabOfCollection(*tab, kTablesRefNo) ? tab->Tag : 0;
      return RestaurantChildHelp(data, itemsFocused, Base::TRules::GetHelpContext(itemsFocused, inherited));
    }
  };

 private:
  TRules rules_{*this};
};

// --- the forms

class TfmEmployees : public TfmRestaurantChilds {
 public:
  explicit TfmEmployees(TUserDialogs& dialogs) : TfmRestaurantChilds(dialogs, kRolesRefNo, 3, true) {}
  std::string FormClassName() const override { return "TfmEmployees"; }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Employees";
    imageIndex = 18;
  }
  // An employee another active role holds too only leaves the selected role.
  void DeleteItem(TReferentItem* item) override {
    const std::vector<TReferentItem*>& groups = SelectedGroups();
    auto* employee = ObjectAs<TEmployee>(static_cast<TObject*>(item));
    if (employee != nullptr && groups.size() == 1 && EmployeeDeleteOnlyUnlinks(employee, groups.front())) {
      auto* links = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
      TReferentItem* link =
          links != nullptr ? links->FindLink(groups.front()->GetIdent(), employee->GetIdent()) : nullptr;
      if (link != nullptr) link->Delete(0, false);
      return;
    }
    TfmRestaurantChilds::DeleteItem(item);
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmEmployees, TfmRestaurantChilds::TRules> {
   public:
    using TFormRules<TfmEmployees, TfmRestaurantChilds::TRules>::TFormRules;

    bool ShowProperty(const std::string& name) override {
      return !SameText(name, "Role") && TfmRestaurantChilds::TRules::ShowProperty(name);
    }
    // The login of a new employee is given once the employee is saved.
    bool PropertyNeedsSavedItem(TvqPropertyEditor* editor, TReferentCollection* collection) override {
      return TfmRestaurantChilds::TRules::PropertyNeedsSavedItem(editor, collection) ||
             (editor != nullptr && SameText(editor->Name(), "LoginInfo"));
    }
    // In the item view Delete works inside one selected role.
    void UpdateDeleteAction(TCommandState& state) override {
      if (form_.CommandSet().FocusedArea() == TvqArea::Items) state.Enabled = form_.SelectedGroups().size() == 1;
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmRestaurantChilds::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      if (ObjectAs<TRole>(static_cast<TObject*>(item)) == nullptr) return true;
      // A role is copied onto a restaurant; one already under a restaurant stays.
      if (flag == 1) return ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(newParent)) != nullptr;
      return parent == nullptr || parent->GetIdent() == 0;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmServPositions : public TTableRules<TfmRestaurantChilds> {
 public:
  static constexpr int kContentTab = 256;
  explicit TfmServPositions(TUserDialogs& dialogs) : TTableRules(dialogs, kServingPositionsRefNo, 3) {
    hiddenProp_ = "ServingPosition";
  }
  std::string FormClassName() const override { return "TfmServPositions"; }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Serving Positions";
    imageIndex = 33;
  }
  // Tables and rated devices only as children of serving positions.
  bool CollectionAllowedUnder(TReferentCollection* parent, TReferentCollection* collection) override {
    if (!TTableRules::CollectionAllowedUnder(parent, collection)) return false;
    if (collection == nullptr || collection->GetRefID() != kTablesRefNo || parent == nullptr) return true;
    return parent->GetRefID() == kServingPositionsRefNo;
  }
  // The tree ends at the serving positions.
  bool AcceptItem(TReferentItem* item, TReferentItem* parent) override {
    if (!TTableRules::AcceptItem(item, parent)) return false;
    return parent == nullptr || parent->GetCollection()->GetRefID() != kServingPositionsRefNo;
  }

  void DeleteItem(TReferentItem* item) override {
    auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item));
    if (table == nullptr) return TTableRules::DeleteItem(item);
    item->BeginEdit();
    table->SetServingPosition(TLinkToServingPosition(0));
    item->Post();
  }
  void UpdateTabs() override {
    TTableRules::UpdateTabs();
    const TvqTab* tab = TabSet().Current();
    if (tab != nullptr && tab->Tag == kRatedDevicesTab) drawListItems();
  }

 private:
  static std::vector<TReferentItem*> ChildrenOf(TReferentItem* item) {
    std::vector<TReferentItem*> out;
    auto* node = dynamic_cast<TClassifierItem*>(item);
    for (int32_t i = 0; node != nullptr && i < node->GetChildCountIntf(); ++i)
      if (TReferentItem* child = node->GetChildIntf(i)) out.push_back(child);
    return out;
  }
  static bool HasOwnServingPosition(TReferentItem* item) {
    if (auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item))) return table->FServingPosition.Value() != 0;
    if (auto* plan = ObjectAs<THallPlan>(static_cast<TObject*>(item))) return plan->FServingPosition.Value() != 0;
    return false;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmServPositions, TTableRules<TfmRestaurantChilds>::TRules> {
   public:
    using TFormRules<TfmServPositions, TTableRules<TfmRestaurantChilds>::TRules>::TFormRules;

    void AddTabs(std::vector<TvqTab>& tabs) override {
      TTableRules::TRules::AddTabs(tabs);
      TvqTab tab;
      tab.Owner = &form_;
      tab.Index = static_cast<int>(tabs.size());
      tab.Caption = Translate("Content");
      tab.Collection = CollectionByRefNo(kHallPlansRefNo);
      tab.ItemClass = tab.Collection != nullptr ? tab.Collection->GetItemClass() : nullptr;
      tab.ImageIndex = 0;
      tab.AllowAdd = false;
      tab.Tag = kContentTab;
      tabs.push_back(tab);
    }
    bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) override {
      if (tab.Tag != kContentTab) return TTableRules::TRules::TabAppliesTo(tab, groups);
      if (form_.Rows().Overview()) return false;
      if (std::find(groups.begin(), groups.end(), nullptr) != groups.end()) return false;
      return std::any_of(groups.begin(), groups.end(), [](TReferentItem* g) {
        return ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(g)) == nullptr;
      });
    }
    // Tables, rated devices and hall plans are not made here.
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      if (!TTableRules::TRules::CollectionAllowAdd(collection, cls)) return false;
      const int32_t refNo = collection != nullptr ? collection->GetRefID() : 0;
      return refNo != kTablesRefNo && refNo != kHallPlansRefNo;
    }
    // Content: beside the position's hall plans, their tables that have no
    // serving position of their own.
    void FillTabItems(const TvqTab& tab, std::vector<TListRow>& rows) override {
      IRefEditRowPolicy::FillTabItems(tab, rows);
      TvqClassTree* tree = form_.Tree();
      if (tab.Tag != kContentTab || tree == nullptr) return;
      for (TReferentItem* group : form_.SelectedGroups()) {
        if (ObjectAs<TServingPosition>(static_cast<TObject*>(group)) == nullptr) continue;
        std::vector<TReferentItem*> candidates;
        for (TReferentItem* child : ChildrenOf(group)) {
          candidates.push_back(child);
          for (TReferentItem* grandChild : ChildrenOf(child)) candidates.push_back(grandChild);
        }
        for (TReferentItem* c : candidates) {
          if (HasOwnServingPosition(c) || !tree->IsItemListed(c, group, true) || !ItemVisible(c)) continue;
          TReferentItem* shown = tab.MapItem(c);
          if (shown == nullptr || (shown != c && !tree->IsItemListed(shown, group, true)) || !TabShowItem(shown, tab))
            continue;
          if (std::none_of(rows.begin(), rows.end(), [c](const TListRow& r) { return r.second == c; }))
            rows.emplace_back(shown, c);
        }
      }
    }
    // A table that belongs to the position through its hall plan says so.
    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      std::string caption = inherited;
      const TvqTab* tab = form_.TabSet().Current();
      auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item));
      if (tab == nullptr || tab->Tag != kContentTab || table == nullptr) return caption;
      const int32_t own = table->FServingPosition.Value();
      for (TReferentItem* group : form_.SelectedGroups())
        if (ObjectAs<TServingPosition>(static_cast<TObject*>(group)) != nullptr && group->GetIdent() == own)
          return caption;
      return Format(Translate("By hall: %s"), {TVarRec(caption)});
    }
    // Tables are taken away from the position, not deleted.
    bool DeleteRemovesReferences(bool inherited) override {
      const TvqTab* tab = form_.TabSet().Current();
      return inherited || (tab != nullptr && TabOfCollection(*tab, kTablesRefNo));
    }
    void UpdateDeleteAction(TCommandState& state) override {
      if (!state.Enabled || form_.CommandSet().FocusedArea() != TvqArea::Items) return;
      const TvqTab* tab = form_.TabSet().Current();
      const bool content = tab != nullptr && tab->Tag == kContentTab;
      const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
      state.Visible = !content;
      state.Enabled = !content && !groups.empty() &&
                      std::none_of(groups.begin(), groups.end(),
                                   [this](TReferentItem* g) { return g == nullptr || g == form_.RootItem(); });
    }
    // Hall plans dropped on a position become its children.
    int GetDropPlacement(TReferentItem* target, const std::vector<TReferentItem*>& dragged, int inherited) override {
      const bool plans = !dragged.empty() && std::all_of(dragged.begin(), dragged.end(), [](TReferentItem* d) {
        return ObjectAs<THallPlan>(static_cast<TObject*>(d)) != nullptr;
      });
      return ObjectAs<TServingPosition>(static_cast<TObject*>(target)) != nullptr && plans ? 1 : inherited;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmRestaurantsServingPositions : public TfmRestaurantChilds {
 public:
  explicit TfmRestaurantsServingPositions(TUserDialogs& dialogs)
      : TfmRestaurantChilds(dialogs, kServingPositionsRefNo, 2) {}
  std::string FormClassName() const override { return "TfmRestaurantsServingPositions"; }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Serving Positions";
    imageIndex = 33;
  }
};

class TfmHallPlans : public TTableRules<TfmRestaurantChilds> {
 public:
  explicit TfmHallPlans(TUserDialogs& dialogs) : TTableRules(dialogs, kHallPlansRefNo) {}
  std::string FormClassName() const override { return "TfmHallPlans"; }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Hall Plans";
    imageIndex = 35;
  }
};

class TfmHallPlansTables : public TTableRules<TfmRestaurantChilds> {
 public:
  explicit TfmHallPlansTables(TUserDialogs& dialogs) : TTableRules(dialogs, kHallPlansRefNo, 3) {
    hiddenProp_ = "Hall";
    requireHallPlans_ = true;
  }
  std::string FormClassName() const override { return "TfmHallPlansTables"; }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Hall Plans And Tables";
    imageIndex = 35;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmHallPlansTables, TTableRules<TfmRestaurantChilds>::TRules> {
   public:
    using TFormRules<TfmHallPlansTables, TTableRules<TfmRestaurantChilds>::TRules>::TFormRules;

    std::string AddActionImageName(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return RatedDevicesTabOf(tab) ? "TVQ7RATEDDEVICE" : inherited;
    }
    std::string AddActionClassCaption(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return RatedDevicesTabOf(tab) ? Translate("Rated Device") : inherited;
    }

   private:
    static bool RatedDevicesTabOf(const TvqTab* tab) {
      return tab != nullptr && TabOfCollection(*tab, kTablesRefNo) && tab->Tag == kRatedDevicesTab;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmServiceCheckes : public TfmRestaurantChilds {
 public:
  explicit TfmServiceCheckes(TUserDialogs& dialogs) : TfmRestaurantChilds(dialogs, kServiceSchemesRefNo, 3, true) {}
  std::string FormClassName() const override { return "TfmServiceCheckes"; }
  void InitForm() override {
    SetUsageForm(FindUsageFormClass("TfmFilterServiceSchemes"), {TServiceScheme::StaticClass()}, "");
    TfmRestaurantChilds::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Service Schemes";
    imageIndex = 43;
  }
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmRestaurantChilds::CreateNewItem(collection, cls, owner, source, key);
    const TvqTab* tab = TabSet().Current();
    auto* check = ObjectAs<TServiceCheck>(static_cast<TObject*>(item));
    if (check != nullptr && source == nullptr && tab != nullptr) SetServiceCheckKindFromTab(*check, tab->Tag);
    return item;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmServiceCheckes, TfmRestaurantChilds::TRules> {
   public:
    using TFormRules<TfmServiceCheckes, TfmRestaurantChilds::TRules>::TFormRules;

    void AddTabs(std::vector<TvqTab>& tabs) override {
      TfmRestaurantChilds::TRules::AddTabs(tabs);
      TvqTab tab;
      tab.Owner = &form_;
      tab.Index = static_cast<int>(tabs.size());
      tab.Caption = Translate("Warnings");
      tab.Collection = CollectionByRefNo(kServiceChecksRefNo);
      tab.ItemClass = tab.Collection != nullptr ? tab.Collection->GetItemClass() : nullptr;
      tab.ImageIndex = ToolImageIndexHook("US_TSERVICECHECKQNTWARN");
      tab.AllowAdd = true;
      tab.Tag = kWarningsTab;
      tabs.push_back(tab);
    }
    // Plain print jobs and quantity warnings each on their own tab.
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      if (auto* check = ObjectAs<TServiceCheck>(static_cast<TObject*>(rowItem)))
        return ServiceCheckOnTab(*check, tab.Tag);
      return TfmRestaurantChilds::TRules::TabShowItem(rowItem, tab);
    }
    std::string AddActionImageName(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return WarningsTabOf(tab) ? "TSERVICECHECKQNTWARN" : inherited;
    }
    std::string AddActionClassCaption(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return WarningsTabOf(tab) ? Translate("Warning") : inherited;
    }
    // A print job or warning is offered only where it can be made.
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmRestaurantChilds::TRules::UpdateAddAction(action, visible, enabled);
      TClass tabClass = TvqTab::GetItemClass(form_.TabSet().TabOf(action));
      if (tabClass == nullptr || !tabClass->InheritsFrom(TServiceCheck::StaticClass())) return;
      visible = enabled;
      action.Visible = visible;
    }
    // A scheme is given to a restaurant once, from the root.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmRestaurantChilds::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      if (item == nullptr || item->ClassType() != TServiceScheme::StaticClass()) return true;
      return parent != nullptr && parent == form_.RootItem();
    }

   private:
    static bool WarningsTabOf(const TvqTab* tab) {
      TClass tabClass = tab != nullptr ? TvqTab::GetItemClass(tab) : nullptr;
      return tabClass != nullptr && tabClass->InheritsFrom(TServiceCheck::StaticClass()) && tab->Tag == kWarningsTab;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmTables : public TTableRules<TfmRefEdit> {
 public:
  explicit TfmTables(TUserDialogs& dialogs) : TTableRules(dialogs) { hiddenProp_ = "TableGroup"; }
  std::string FormClassName() const override { return "TfmTables"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kTableGroupsRefNo, true, true));
    if (TvqClassTree* tree = Tree()) tree->Rule().FlatTree = true;
    TTableRules::InitForm();
    SetShowRootNode(true);
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Table Types";
    imageIndex = 34;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTables, TTableRules<TfmRefEdit>::TRules> {
   public:
    using TFormRules<TfmTables, TTableRules<TfmRefEdit>::TRules>::TFormRules;

    // Table groups gather tables of every restaurant: a row says whose it is.
    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      std::string caption = inherited;
      auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(item));
      THallPlan* hall = table != nullptr ? table->GetHallPlan() : nullptr;
      if (hall == nullptr) return caption;
      TReferentItem* restaurant = RefItemOf<TReferentItem>(kRestaurantsRefNo, hall->FRestaurant.Value());
      const std::string where =
          restaurant != nullptr ? restaurant->GetItemName() + ", " + hall->GetItemName() : hall->GetItemName();
      return caption + " (" + where + ")";
    }
  };

 private:
  TRules rules_{*this};
};

template <class T>
TfmRefEdit* Make(TUserDialogs& dialogs) {
  return new T(dialogs);
}

const TRefEditFormClassInfo kForms[] = {
    {"TfmEmployees", &Make<TfmEmployees>},
    {"TfmServPositions", &Make<TfmServPositions>},
    {"TfmRestaurantsServingPositions", &Make<TfmRestaurantsServingPositions>},
    {"TfmHallPlans", &Make<TfmHallPlans>},
    {"TfmHallPlansTables", &Make<TfmHallPlansTables>},
    {"TfmServiceCheckes", &Make<TfmServiceCheckes>},
    {"TfmTables", &Make<TfmTables>},
};

}  // namespace

TRefEditFormClass FindRestaurantBoundForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
