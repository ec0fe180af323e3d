#include "refedit/forms/tradegroupsform.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/staff/access.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"

namespace vq {
namespace {

constexpr int kTradeGroupsTab = -1;

TClass KindClass(TTradeObj kind) {
  const char* name = TradeObjItemClassName(kind);
  return name != nullptr && *name != 0 ? GetClass(name) : nullptr;
}

// Sets a guard flag for the scope.
class TGuardOn {
 public:
  explicit TGuardOn(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TGuardOn() { flag_ = was_; }
  TGuardOn(const TGuardOn&) = delete;
  TGuardOn& operator=(const TGuardOn&) = delete;

 private:
  bool& flag_;
  bool was_;
};

bool IsDetailTab(const TvqTab& tab) { return tab.Tag == kTradeTabIncluded || tab.Tag == kTradeTabExcluded; }

class TfmTradeGroups : public TfmRefEdit, public ITradeKindCombo {
 public:
  explicit TfmTradeGroups(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmTradeGroups"; }

  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kTradeGroupsRefNo, true, true));
    // The tree holds the groups, never their details.
    if (TvqClassTree* tree = Tree()) tree->SetAcceptItem(&TfmTradeGroups::OnlyGroups, nullptr);
    DeclareRowUsageForm(*this, "TfmTradeGroups");
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Trade Groups";
    imageIndex = 20;
  }

  // --- the kind combo
  std::vector<TTradeKindEntry> KindEntries() override { return TradeKindEntries(SelectedTradeGroups(), CurrentTag()); }
  TTradeObj GetSelectedKind() const override { return selectedKind_; }
  void KindChanged(TTradeObj kind) override {
    if (refilling_) return;
    const std::vector<TTradeKindEntry> entries = KindEntries();
    if (std::none_of(entries.begin(), entries.end(), [kind](const TTradeKindEntry& e) { return e.Kind == kind; }))
      return;
    TGuardOn changing(changing_);
    selectedKind_ = kind;
    UpdateTabs();
    RelinkTabs(TabSet().List());
    drawListItems();
  }
  // The selected kind survives while offered; else the first entry.
  void FillKindCombo() {
    TGuardOn refilling(refilling_);
    const TTradeObj kind = KindAfterRefill(KindEntries(), selectedKind_);
    if (kind == selectedKind_) return;
    selectedKind_ = kind;
    RelinkTabs(TabSet().List());
  }

  void UpdateTabs() override {
    if (!changing_) FillKindCombo();
    TfmRefEdit::UpdateTabs();
  }

 private:
  static bool OnlyGroups(void*, TReferentItem* item, TReferentItem*) {
    return ObjectAs<TTradeGroup>(static_cast<TObject*>(item)) != nullptr;
  }
  static std::vector<TTradeGroup*> TradeGroupsOf(const std::vector<TReferentItem*>& items) {
    std::vector<TTradeGroup*> groups;
    for (TReferentItem* item : items)
      if (auto* g = ObjectAs<TTradeGroup>(static_cast<TObject*>(item))) groups.push_back(g);
    return groups;
  }
  std::vector<TTradeGroup*> SelectedTradeGroups() const { return TradeGroupsOf(SelectedGroups()); }
  int CurrentTag() {
    const TvqTab* tab = TabSet().Current();
    return tab != nullptr ? tab->Tag : kTradeTabIncluded;
  }
  // The detail tabs link into the selected kind's collection; Content lists
  // that collection whole, filtered by what the groups contain.
  void RelinkTabs(std::vector<TvqTab>& tabs) {
    const int32_t refNo = TradeObjRefNo(selectedKind_);
    TReferentCollection* objects = refNo != 0 ? GetCollectionByRefNo(refNo, true, false) : nullptr;
    for (TvqTab& tab : tabs) {
      if (IsDetailTab(tab)) {
        tab.ClearRefInfos();
        if (objects == nullptr || !tab.IsLinkTab()) continue;
        tab.AddRefInfo(
            refNo, KindClass(selectedKind_),
            [this](TReferentItem*) { return TradeGroupLinkAllowed(SelectedTradeGroups(), selectedKind_); },
            selectedKind_);
      } else if (tab.Tag == kTradeTabContent) {
        tab.Collection = objects;
        tab.ItemClass = objects != nullptr ? objects->GetItemClass() : nullptr;
        tab.Kind = 2;
      }
    }
  }

  TTradeObj selectedKind_ = toNone;
  bool refilling_ = false;
  bool changing_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTradeGroups, TRefEditRules> {
   public:
    using TFormRules<TfmTradeGroups, TRefEditRules>::TFormRules;

    bool AllowOverview() override { return false; }
    // The groups, then Included, Excluded and Content; the detail tabs show the
    // objects their details link, keyed by the detail's kind.
    void AddTabs(std::vector<TvqTab>& tabs) override {
      for (TvqTab& tab : tabs) tab.ClearRefInfos();
      tabs.clear();
      TReferentCollection* groups = CollectionByRefNo(kTradeGroupsRefNo);
      TReferentCollection* details = GetCollectionByRefNo(kTradeGroupDetailsRefNo, true, true);
      const struct {
        const char* Caption;
        TReferentCollection* Collection;
        const char* Image;
        int Tag;
      } rows[] = {{nullptr, groups, nullptr, kTradeGroupsTab},
                  {"Included", details, "TAB_INCLUDED", kTradeTabIncluded},
                  {"Excluded", details, "TAB_EXCLUDED", kTradeTabExcluded},
                  {"Content", details, "TAB_CONTENT", kTradeTabContent}};
      for (const auto& row : rows) {
        TvqTab tab;
        tab.Owner = &form_;
        tab.Index = static_cast<int>(tabs.size());
        tab.Collection = row.Collection;
        tab.ItemClass = row.Collection != nullptr ? row.Collection->GetItemClass() : nullptr;
        tab.Caption =
            row.Caption != nullptr ? Translate(row.Caption) : GetClassCaptionPlural(TTradeGroup::StaticClass());
        tab.ImageIndex = row.Image != nullptr ? ToolImageIndexHook(row.Image) : -1;
        tab.Tag = row.Tag;
        tab.AllowAdd = !form_.ReadOnly() && row.Tag != kTradeTabContent;
        if (IsDetailTab(tab)) {
          tab.SetLinkPropName("ObjectSifr");
          tab.SetTagPropName("TradeObject");
          tab.ShowLinkTargets = true;
        }
        tabs.push_back(std::move(tab));
      }
      form_.selectedKind_ =
          KindAfterRefill(TradeKindEntries(form_.SelectedTradeGroups(), kTradeTabIncluded), form_.selectedKind_);
      form_.RelinkTabs(tabs);
    }
    // --- what the tabs list
    bool ItemOnTab(TReferentItem* item, const TvqTab& tab) override {
      if (!IsDetailTab(tab)) return true;
      auto* detail = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(item));
      return detail != nullptr && static_cast<int>(detail->FFlag) == tab.Tag &&
             detail->FTradeObject == form_.selectedKind_;
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      if (!IRefEditRowPolicy::TabShowItem(rowItem, tab)) return false;
      if (ObjectAs<TTradeGroup>(static_cast<TObject*>(rowItem)) != nullptr) return true;
      if (GetTradeObjOf(rowItem) != form_.selectedKind_) return false;
      if (!form_.RecycleBin() && IsItemDeleted(rowItem)) return false;
      if (tab.Tag != kTradeTabContent) return true;
      for (TTradeGroup* group : form_.SelectedTradeGroups())
        if (group->Contains(rowItem)) return true;
      return false;
    }
    // Included and Excluded only while not every group includes the kind whole.
    void GetTabState(const TvqTab& tab, const std::vector<TReferentItem*>& groups, bool& visible,
                     bool& enabled) override {
      IRefEditTabPolicy::GetTabState(tab, groups, visible, enabled);
      if (IsDetailTab(tab)) enabled = !AllIncludeAll(TradeGroupsOf(groups), form_.selectedKind_);
      // Content lists another collection than the groups' own: it shows for any group.
      if (tab.Tag == kTradeTabContent) visible = enabled = !TradeGroupsOf(groups).empty();
    }
    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      std::string caption = inherited;
      auto* group = ObjectAs<TTradeGroup>(static_cast<TObject*>(item));
      if (group != nullptr && group->GetAllKind(form_.selectedKind_)) caption += " " + Translate("[All Included]");
      return caption;
    }
    // --- commands
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      IRefEditMakePolicy::UpdateAddAction(action, visible, enabled);
      const TvqTab* tab = form_.TabSet().TabOf(action);
      if (tab != nullptr && IsDetailTab(*tab)) {
        action.Caption = action.Hint = Translate(tab->Tag == kTradeTabIncluded ? "Include" : "Exclude");
        const std::vector<TTradeGroup*> groups = form_.SelectedTradeGroups();
        if (form_.CommandSet().FocusedArea() == TvqArea::Items && groups.size() == 1 &&
            groups.front()->GetAllKind(form_.selectedKind_))
          enabled = false;
      }
      action.Visible = visible;
      action.Enabled = enabled;
    }
    bool ShowRefProperty(TObject* object, int32_t refNo) override { return refNo != kTradeGroupsRefNo; }
    // A live group keeps its place.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent)) return false;
      auto* group = ObjectAs<TTradeGroup>(static_cast<TObject*>(item));
      return group == nullptr || !group->GetActiveHierarchy();
    }
    // A dropped or chosen object becomes an inclusion or exclusion of the kind.
    void LinkItemCreated(TReferentItem* row, TReferentItem* target) override {
      const TvqTab* tab = form_.TabSet().Current();
      auto* detail = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(row));
      if (detail == nullptr || tab == nullptr || !IsDetailTab(*tab)) return;
      detail->FFlag = tab->Tag == kTradeTabIncluded ? gdfAdd : gdfRemove;
      detail->FTradeObject = form_.selectedKind_;
      CheckTradeCategoryConflict(detail);
    }
    // Objects of one kind dragged in switch the combo to it.
    void DragEntered(const std::vector<TReferentItem*>& dragged) override {
      if (dragged.empty()) return;
      const TTradeObj kind = GetTradeObjOf(dragged.front());
      if (kind == toNone || kind == form_.selectedKind_) return;
      for (TReferentItem* item : dragged)
        if (GetTradeObjOf(item) != kind) return;
      form_.KindChanged(kind);
    }
  };

 private:
  TRules rules_{*this};
};

template <class T>
TfmRefEdit* MakeTradeForm(TUserDialogs& dialogs) {
  return new T(dialogs);
}

const TRefEditFormClassInfo kTradeGroupsForms[] = {
    {"TfmTradeGroups", &MakeTradeForm<TfmTradeGroups>},
};

}  // namespace

TRefEditFormClass FindTradeGroupsForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kTradeGroupsForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
