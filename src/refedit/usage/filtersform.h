// The usage forms: an editor window whose tree offers the objects of one
// usage kind and whose one tab "Usages" lists their usage conditions
// (collection 79), with a pivot item the conditions hang under and a
// restaurant selector. TfmFilters is the base every usage form derives
// from; the forms of the collections are rows of a table, a few with rules
// of their own. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/forms/cashscreenforms.h"
#include "refedit/usage/usagelist.h"
#include "refedit/window/refeditform.h"
#include "refs/items/linktypes.h"
#include "rtl/classes.h"

namespace vq {

class TFilters;
class TInternalClassifier;
struct TNotifyArgs;

// What the restaurant selector of a usage form inspects: the restaurant
// whose conditions are listed (0 = every restaurant).
class TRestaurantSelectItem : public TPersistent {
  VQ_OBJECT(TRestaurantSelectItem, TPersistent)

 public:
  TRestaurantSelectItem() = default;
  int32_t Restaurant() const { return FRestaurant.Value(); }
  void SetRestaurant(int32_t ident);
  // Told after the selector changed the restaurant.
  std::function<void()> OnChange;

  TLinkToRestaurant FRestaurant{0};

 private:
  void SetFilterRestaurant(TLinkToRestaurant value);
};

class TfmFilters : public TfmRefEdit, public IFormToolCommands {
 public:
  static constexpr const char* kFormName = "TfmFilters";
  static constexpr int kCaptionImage = 21;

  explicit TfmFilters(TUserDialogs& dialogs);
  ~TfmFilters() override;
  std::string FormClassName() const override { return kFormName; }

  // --- set-up a usage form makes in InitUsageKind
  // Nothing when unchanged; the tree then offers the kind's objects.
  void SetUsageKind(int kind);
  int UsageKind() const { return usage_.UsageKind(); }
  // The collection the pivot items come from (0: none); the pivot bar shows
  // exactly while one is set. Setting the same one again changes nothing.
  void SetPivotCollection(int32_t refNo);
  int32_t PivotCollection() const { return usage_.PivotCollection(); }
  bool PivotBarVisible() const { return usage_.PivotCollection() != 0 && !pivotBarHidden_; }

  // --- pivot bar
  struct TPivotNode {
    TReferentItem* Item;
    int Depth;
  };
  // The pivot items that IsPivotItem admits, sorted by caption within
  // their parent; a hierarchical pivot collection gives its tree, depth first.
  const std::vector<TPivotNode>& PivotNodes() const { return pivotNodes_; }
  bool PivotHierarchical() const { return pivotHierarchical_; }
  // Fills the nodes again and selects the first one (run by Refresh).
  void FillPivotCombo();
  // Selects the pivot and lists its conditions; the pending pivot while the
  // window is not shown yet. Refused (false) when a failed send keeps the old one.
  bool SelectPivot(TReferentItem* pivot);
  TReferentItem* CurrentPivot() const { return usage_.CurrentPivot(); }
  virtual bool IsPivotItem(TReferentItem* item);

  // --- restaurant selector
  bool RestaurantSelectorVisible() const { return usage_.RestaurantSelectorShown(); }
  TRestaurantSelectItem& RestaurantSelect() { return restaurantSelect_; }
  void SetRestaurantFilter(int32_t ident);
  int32_t RestaurantFilter() const { return usage_.RestaurantFilter(); }
  // The logged-in manager's restaurant (0: none), taken on each show.
  std::function<int32_t()> UserRestaurant = [] { return 0; };

  // --- conditions
  // Conditions for the objects (the selected tree groups for the add
  // commands), pending like any new item; asDefault puts each in front of
  // its group. Nothing when a pending change cannot be sent.
  bool AddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault);
  bool CanAddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) const;
  // The two add commands: "&Add in Usage List" (Ctrl+U) and "&Add as
  // Default Usage" (Ctrl+D; "&Add Utmost Usage" for a kind without a default).
  static constexpr const char* kAddCaption = "&Add in Usage List";
  std::string AddDefaultCaption() const;
  bool AddFilterEnabled(bool asDefault);
  bool ExecuteAddFilter(bool asDefault) { return AddUsageFilters(SelectedGroups(), asDefault); }
  // A double click in the tree adds a plain condition.
  bool TreeDoubleClick();
  // The two add commands on the tree's popup menu (first and second), their
  // keys Ctrl+U and Ctrl+D.
  std::vector<TFormToolCommand> ToolCommands() const override;
  void UpdateToolCommand(std::string_view name, bool& visible, bool& enabled) override;
  bool ExecuteToolCommand(std::string_view name) override;
  // Re-reads the pivot items and lists the rows again.
  void Refresh();
  // The pivot node or tree group of the item is selected.
  bool LocateItem(TReferentItem* item) override;

  TFilters* Filters() const { return filters_; }
  TUsageList& Usage() { return usage_; }

  // --- overrides of the editor
  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;

 protected:
  // Sets the kind and, for kinds with a pivot, the pivot collection.
  virtual void InitUsageKind() {}
  // Whether a tree object belongs under the chosen pivot.
  virtual bool UsageItemApplies(TReferentItem* object) { return usage_.TUsageList::UsageItemApplies(object); }
  // Whether the tree lists the object: of the kind's object collection and
  // under the pivot.
  virtual bool AcceptObject(TReferentItem* object);
  // A form that always works on one pivot hides the bar that chooses it.
  void HidePivotBar() { pivotBarHidden_ = true; }

 private:
  class TFormUsage;
  TObject* UsageClassifier();
  void ApplyTreeRule();
  static bool AcceptTreeItem(void* data, TReferentItem* item, TReferentItem* parent);
  // The pivot collection changed: the nodes follow; a removed pivot gives
  // way to its parent, else to the first node.
  void PivotChanged(const TNotifyArgs& args);

  std::unique_ptr<TFormUsage> usageImpl_;
  TUsageList& usage_;
  friend class TFormUsage;
  TFilters* filters_ = nullptr;
  TInternalClassifier* internal_ = nullptr;
  TRestaurantSelectItem restaurantSelect_;
  std::vector<TPivotNode> pivotNodes_;
  bool pivotHierarchical_ = false;
  bool pivotBarHidden_ = false;
  bool shown_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmFilters, TRefEditRules> {
   public:
    using TFormRules<TfmFilters, TRefEditRules>::TFormRules;

    bool AcceptsTabCollection(TReferentCollection* parent, TReferentCollection* collection, bool inherited) override;
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override;
    bool ItemVisible(TReferentItem* item) override;
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override;
    void AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) override;
    bool AllowClipboard(int area) override { return area != 1; }
    // Objects dragged onto the usage list (not the tree) become conditions,
    // in front of the condition under the mouse (at the end without one).
    bool AcceptsExternalDrop(bool onTree, const std::vector<TReferentItem*>& dragged, TReferentItem* target) override;
    int DropExternalItems(const std::vector<TReferentItem*>& items, TReferentItem* target) override;
    bool AllowOverview() override { return false; }
    void AddTabs(std::vector<TvqTab>& tabs) override;
    // The manager's restaurant, then the tree and the conditions as they stand.
    void PrepareShow() override;
  };

 private:
  TRules rules_{*this};
};

// The discounts' usage form offers, under a discount, the scripts of script
// type 9; script 3 only for a discount applied on the order (dfOnOrder).
bool DiscountUsageApplies(TReferentItem* pivot, TReferentItem* object);

// The rules some usage forms of the table add to the base form's.
// The printing schemes' usage lists printing schemes, never their document view groups.
bool PrintingSchemeUsageAccepts(TReferentItem* object);
// The dosers' usage lists the devices that are dosers and belong to a station.
bool CashDoserUsageAccepts(TReferentItem* object);
// The selector type an item stands for: a hierarchy node's, a group's, a
// page's group's; 0 for anything else.
int32_t UsageSelectorType(TReferentItem* item);
// The selectors' usage lists the selector groups of the pivot's selector type.
bool SelectorUsageAccepts(TReferentItem* pivot, TReferentItem* object);
// The parameters' usage offers parameter groups, and the parameters that
// allow exceptions, as pivots.
bool ParameterUsagePivot(TReferentItem* item);
// The condition properties a parameter's exceptions cannot tell apart
// (outside its condition-property set); none for another pivot.
std::vector<std::string> ParameterUsageHiddenConditions(TReferentItem* pivot);
// The check lists' and the award and penalty types' usage: under a check
// list the scripts of script type 13, under an award or penalty type those of 10.
bool CheckListUsageApplies(TReferentItem* pivot, TReferentItem* object);
bool AwardPenaltyUsageApplies(TReferentItem* pivot, TReferentItem* object);

// One usage form of the collections: its kind and pivot collection.
struct TUsageFormRow {
  const char* Name;
  int Kind;
  int32_t PivotRefNo;  // 0: none
  const char* MenuCaption;
};
// The usage forms in their table's order.
std::span<const TUsageFormRow> UsageFormRows();
// The form class of a usage form of the table; null for another name.
TRefEditFormClass FindUsageFormClass(std::string_view name);

}  // namespace vq
