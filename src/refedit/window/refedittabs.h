// The editor window's tabs: one per collection it lists (a link tab's
// items point at items of other collections), the forms' own tabs and the
// "Properties" tab, and the tab set that keeps them with the current one.
// The set builds the tabs from what the window shows and its form's rules,
// keeps them and answers about them. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/views/itemviews.h"
#include "rtl/forward.h"

namespace vq {

class ITreeSource;
class TfmRefEdit;
class TReferentCollection;
class TReferentItem;
class TUserDialogs;
class TvqAddAction;
class TvqClassTree;
struct TPropInfo;
struct TRefEditPolicies;

// A collection that the link property of a link tab's items may point into.
struct TTabRefInfo {
  int32_t RefNo = 0;
  TReferentCollection* Collection = nullptr;
  // The tag property's value that selects this entry; unique within the tab.
  int32_t RefInfoTag = 0;
  TClass ItemClass = nullptr;
  // Optional test of a target item.
  std::function<bool(TReferentItem*)> Filter;
};

// One tab of the item view.
struct TvqTab {
  std::string Caption;
  int ImageIndex = -1;
  TReferentCollection* Collection = nullptr;
  TClass ItemClass = nullptr;
  bool AllowAdd = false;
  // 1 subitems of the selected groups, 2 all items of the collection, 3 all whatever the selection.
  int Kind = 1;
  bool Visible = true;
  bool Enabled = true;
  // Free for the form, to tell its tabs apart.
  int Tag = 0;
  // The tab's place among the window's tabs and its parent tab's (-1: none);
  // add commands name their tab by that place.
  int Index = -1;
  int ParentIndex = -1;

  // --- link tabs: the tab's items point at items of other collections
  // The shown rows are the link targets, not the link items.
  bool ShowLinkTargets = false;
  // When set, decides which reference infos (by tag) the tab accepts.
  std::function<bool(int32_t tag)> OnFilterTag;
  const std::string& LinkPropName() const { return linkPropName_; }
  const std::string& TagPropName() const { return tagPropName_; }
  const TPropInfo* LinkProp() const { return linkProp_; }
  const TPropInfo* TagProp() const { return tagProp_; }
  // Names an integer (tag: integer or enumeration) property of the item
  // class; a name the class lacks is cleared again.
  void SetLinkPropName(const std::string& name);
  void SetTagPropName(const std::string& name);
  bool IsLinkTab() const { return !linkPropName_.empty(); }
  // Adds a collection the link property may point into. Fails its assertion
  // for an unknown collection number, a missing link property (or tag
  // property once an entry exists) and a repeated tag; the same number and
  // class twice is added once. A null class means the collection's.
  // The owner window then hears the entry's collection's changes, once.
  void AddRefInfo(int32_t refNo, TClass itemClass, std::function<bool(TReferentItem*)> filter, int32_t refInfoTag);
  void ClearRefInfos();
  const std::vector<TTabRefInfo>& RefInfos() const { return refInfos_; }
  bool IsTagShown(int32_t tag) const { return !OnFilterTag || OnFilterTag(tag); }
  bool IsRefInfoCollection(const TReferentCollection* collection) const;
  // Whether an entry of the item's collection with a shown tag accepts it.
  bool CanLinkItem(TReferentItem* item) const;
  // The tag of the first entry of exactly the item's class (when not 0),
  // else of the first entry whose class the item's class inherits from; 0.
  int32_t GetRefInfoTagFor(TReferentItem* item) const;
  TReferentCollection* GetTargetCollection(TReferentItem* linkItem) const;
  TReferentItem* GetLinkTarget(TReferentItem* linkItem) const;
  // The first link item (in index order, under group when given) that points at target.
  TReferentItem* FindLinkTo(TReferentItem* target, TReferentItem* group = nullptr) const;
  TReferentItem* MapItem(TReferentItem* item) const { return ShowLinkTargets ? GetLinkTarget(item) : item; }
  // A link tab's add command: the user picks the kind of target ("Choose
  // Items Type", one line per entry with a shown tag) through the window's
  // dialogs, then the items with that entry's chooser form (mode 4) and
  // filter; they land in LinkedItems. False (nothing chosen) on a tab that is
  // not a link tab.
  bool ChooseLinkedItems(TUserDialogs& dialogs, bool single);
  std::vector<TReferentItem*> LinkedItems;
  // The tab whose collection and class this one inherits: the owner's tab
  // at ParentIndex; null without owner or parent.
  const TvqTab* ParentTab() const;
  // The tab's own collection (class), else its nearest parent tab's; null for nil.
  static TReferentCollection* GetCollection(const TvqTab* tab);
  static TClass GetItemClass(const TvqTab* tab);

  // Whether an add command belongs here: its tab is this tab or its parent
  // and it makes a class of this tab's item class.
  bool SuitableAddAction(const TvqAddAction* action) const;
  // Orders items by an arrange style: asAuto by the priority order in a
  // priority collection and by caption elsewhere; asCustom and asNone keep it.
  static void SortItems(ITreeSource& source, std::vector<TReferentItem*>& items, TvqArrangeStyle style);

  // The "Properties" tab of a window with tree: the selected groups inspected.
  bool Properties = false;

  // The window that made the tab; null for a tab of no window.
  TfmRefEdit* Owner = nullptr;

 private:
  std::string linkPropName_;
  std::string tagPropName_;
  const TPropInfo* linkProp_ = nullptr;
  const TPropInfo* tagProp_ = nullptr;
  std::vector<TTabRefInfo> refInfos_;
};

// What the tab set needs of the window: the form's state of a tab for the
// groups the tree selects, whether the window was made over a list of
// collections (no tree), and what it shows and decides for the tabs it
// builds.
class IRefEditTabsHost {
 public:
  virtual ~IRefEditTabsHost() = default;
  virtual void TabState(const TvqTab& tab, bool& visible, bool& enabled) = 0;
  virtual bool CollectionsOnly() const = 0;

  // --- building the tabs
  // The collections the window shows, in order; with a tree the classifier
  // is among them (its items are the tree's groups, not a tab's rows).
  virtual const std::vector<TReferentCollection*>& Collections() = 0;
  virtual TObject* Classifier() = 0;
  // The classifier's tree; null for a window without one.
  virtual TvqClassTree* Tree() = 0;
  virtual bool ReadOnly() const = 0;
  // The form's rules.
  virtual const TRefEditPolicies& Policies() = 0;
  // The window each built tab names as its owner.
  virtual TfmRefEdit* TabOwner() = 0;
  // The window hears the changes of a collection a tab lists.
  virtual void ListenTo(TReferentCollection* collection) = 0;
};

// The window's tabs and which one is current.
class TRefEditTabs {
 public:
  explicit TRefEditTabs(IRefEditTabsHost& host) : host_(host) {}
  TRefEditTabs(const TRefEditTabs&) = delete;
  TRefEditTabs& operator=(const TRefEditTabs&) = delete;

  std::vector<TvqTab>& List() { return tabs_; }
  const std::vector<TvqTab>& List() const { return tabs_; }
  // Forgets every tab and its reference infos.
  void Clear();
  // Builds the tabs anew, the first current: one per collection of the
  // window the form accepts (once each; with a tree, the classifier's
  // nested levels above the tree's deepest level give tabs of their leaf
  // collections too), then the form's own tabs, then the custom tabs, then
  // with a tree the "Properties" tab. The window hears the collections the
  // tabs list. The tabs' states are the window's to refresh.
  void Build();
  // The current tab; null outside the tabs.
  TvqTab* Current();
  const TvqTab* Current() const;
  // The tab an add command belongs to; null for the groups' commands.
  const TvqTab* TabOf(const TvqAddAction& action) const;
  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  bool InRange(int index) const { return index >= 0 && index < static_cast<int>(tabs_.size()); }
  // The first visible and enabled tab; -1 when none is.
  int FirstAvailable() const;
  // The last visible "Properties" tab; -1 when none is.
  int VisiblePropertiesTab() const;
  // Makes the visible "Properties" tab current; false when none shows.
  bool ShowProperties();
  // Whether a tab lists collection or links into it.
  bool Uses(const TReferentCollection* collection) const;
  // Asks the window for every tab's state; a current tab that is hidden or
  // disabled gives way to the first available one (the first tab when none
  // is). The headers hide for a window without tree that shows one tab.
  // Answers the index that was current before.
  int Refresh();
  // The tab a chooser of cls opens on: -1 when the current tab lists items
  // of its class (or of a class it inherits from, or a derived one), or no
  // visible, enabled tab does; else the first that does.
  int ChooserTab(TClass cls) const;
  // Whether the window chose its first tab on showing.
  bool SelectedOnce() const { return selectedOnce_; }
  void MarkSelectedOnce() { selectedOnce_ = true; }
  // The tab headers hide for a window without tree with one tab.
  bool HeadersVisible() const { return headersVisible_; }
  // One more tab on each build, after the form's own tabs, for the items of
  // cls that the form tells apart by data (the tab's Tag), over the first
  // built tab's collection whose class cls inherits from, else the window's
  // first such collection; without either there is none. A null class adds nothing.
  void AddCustom(TClass cls, int data) {
    if (cls != nullptr) custom_.emplace_back(cls, data);
  }
  const std::vector<std::pair<TClass, int>>& Custom() const { return custom_; }

 private:
  IRefEditTabsHost& host_;
  std::vector<TvqTab> tabs_;
  int index_ = -1;
  bool selectedOnce_ = false;
  bool headersVisible_ = true;
  std::vector<std::pair<TClass, int>> custom_;
};

}  // namespace vq
