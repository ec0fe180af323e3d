#include "refedit/commands/addcommands.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/classes.h"

namespace vq {

namespace {

// Edit-lock flags an add or delete reads.
constexpr uint8_t kNoLeafChildren = 0x04;
constexpr uint8_t kNoTreeChildren = 0x08;
constexpr uint8_t kProtectedPreset = 0x10;

TCustomNamedClassifierItem* NamedOf(TReferentItem* item) { return dynamic_cast<TCustomNamedClassifierItem*>(item); }

bool ClassHasStatus(TClass cls) { return cls != nullptr && cls->FindProperty("Status") != nullptr; }

// The classifier or any nested collection holds items with a Status.
bool AnyStatusCollection(TObject* collection, int depth) {
  auto* c = dynamic_cast<TReferentCollection*>(collection);
  if (c == nullptr || depth > 8) return false;
  if (ClassHasStatus(c->GetItemClass())) return true;
  auto* classifier = dynamic_cast<TClassifier*>(c);
  if (classifier == nullptr) return false;
  for (int32_t i = 0; i < classifier->GetLeafCollections().Count(); ++i) {
    TReferentCollection* leaf = classifier->GetLeafCollections().GetCollection(i);
    if (leaf != c && AnyStatusCollection(leaf, depth + 1)) return true;
  }
  return false;
}

}  // namespace

int CollectionLevel(TObject* classifier, TReferentCollection* collection) {
  if (collection == nullptr || classifier == nullptr) return -1;
  if (collection == classifier) return 0;
  auto* c = dynamic_cast<TClassifier*>(classifier);
  if (c == nullptr) return -1;
  for (int32_t i = 0; i < c->GetLeafCollections().Count(); ++i) {
    TReferentCollection* leaf = c->GetLeafCollections().GetCollection(i);
    if (leaf == nullptr || leaf == classifier) continue;
    const int below = CollectionLevel(leaf, collection);
    if (below >= 0) return below + 1;
  }
  return -1;
}

TClassifier* CollectionHolder(TObject* classifier, TReferentCollection* collection) {
  auto* c = dynamic_cast<TClassifier*>(classifier);
  if (c == nullptr || collection == nullptr || collection == classifier) return nullptr;
  for (int32_t i = 0; i < c->GetLeafCollections().Count(); ++i)
    if (c->GetLeafCollections().GetCollection(i) == collection) return c;
  for (int32_t i = 0; i < c->GetLeafCollections().Count(); ++i) {
    TReferentCollection* leaf = c->GetLeafCollections().GetCollection(i);
    if (leaf == nullptr || leaf == classifier) continue;
    if (TClassifier* holder = CollectionHolder(leaf, collection)) return holder;
  }
  return nullptr;
}

TvqArea AddActionArea(const TAddActionFacts& f) {
  if (f.InToolbar && f.CurrentTabEnabled) {
    if (f.Level == f.CurrentLevel) return TvqArea::Items;
    if (f.Level >= 0 && f.Level < f.CurrentLevel) return TvqArea::Groups;
  }
  return f.Focused;
}

void AddActionState(const TAddActionFacts& f, bool& visible, bool& enabled) {
  const TvqArea area = AddActionArea(f);
  const int level = f.Level;
  if (area == TvqArea::Groups) {
    if (f.FlatTree) {
      visible = f.InToolbar || level == 0;
      enabled = level == 0;
    } else {
      visible = f.InToolbar;
      enabled = true;
      for (const TAddGroupFacts& g : f.Groups) {
        if (g.Root) {
          visible = visible || level == 0;
          enabled = enabled && level == 0;
        } else if (g.Holds) {
          visible = visible || level < f.TreeDepth - 1;
          enabled = enabled && level < f.TreeDepth - 1;
        } else {
          enabled = false;
        }
        if (enabled) enabled = (g.LockFlags & (g.OwnCollection ? kNoLeafChildren : kNoTreeChildren)) == 0;
      }
    }
    enabled = enabled && f.Groups.size() == 1 && f.AddedModeFits;
  } else if (area == TvqArea::Items) {
    visible = f.InToolbar || f.Suits;
    enabled = f.Suits && f.Groups.size() == 1 && !f.ChildMode;
    if (enabled && f.HasTree) {
      const TAddGroupFacts& group = f.Groups.front();
      enabled = (!group.Root || (!f.LinkTab && !f.ParentFromClassifier) || (f.Overview && f.AllowAddInOverview)) &&
                (group.LockFlags & kNoTreeChildren) == 0;
    }
    enabled = enabled && f.CollectionAllowAdd;
  } else {
    visible = f.InToolbar;
    enabled = false;
  }
  if (f.Copying) enabled = enabled && f.CopyClassMatches;
  enabled = enabled && visible && !f.ReadOnly && !f.RecycleBin && !f.InspectorEditing &&
            (!f.Overview || f.AllowAddInOverview);
}

TCommandState DeleteActionState(const TDeleteActionFacts& f) {
  TCommandState s;
  if (f.RemovesReferences) {
    s.Caption = "&Remove";
    s.Hint = "Remove selected references to items";
  } else {
    s.Caption = "&Delete";
    s.Hint = f.Focused == TvqArea::Groups ? "Delete selected groups" : "Delete selected items";
  }
  s.Caption = Translate(s.Caption);
  s.Hint = Translate(s.Hint);
  bool allowed = f.Allowed;
  if (f.Focused == TvqArea::Groups) {
    s.Visible = allowed;
  } else if (f.Focused == TvqArea::Items) {
    allowed = allowed && f.TabEnabled;
    s.Visible = allowed || f.Tag == 1;
    allowed = allowed && f.AllInTab && !f.AnyNew;
  } else {
    s.Visible = false;
    allowed = false;
  }
  if (f.RecycleBin && f.Tag != 1) s.Visible = false;
  s.Enabled = s.Visible && allowed && !f.ReadOnly && !f.RecycleBin && !f.AnyNew && f.Count > 0 && !f.InspectorEditing &&
              !f.AnyProtected && !f.AnyParentLocked && !f.AnyStatusLocked;
  return s;
}

TCommandState RecycleActionState(bool allowed, bool on) {
  TCommandState s;
  s.Caption = Translate("&Recycle Bin");
  s.Visible = allowed;
  s.Enabled = allowed;
  s.Checked = on;
  return s;
}

TCommandState RecoverActionState(bool recycleBin, TvqArea focused, bool anyDeleted) {
  TCommandState s;
  s.Caption = Translate("&Recover");
  s.Visible = recycleBin && (focused == TvqArea::Groups || focused == TvqArea::Items);
  s.Enabled = s.Visible && anyDeleted;
  return s;
}

TRefEditCommands::TRefEditCommands(TfmRefEdit& window)
    : window_(window), listener_(window.CommandSet().AddStaleListener([this] { Invalidate(); })) {}

TRefEditCommands::~TRefEditCommands() { window_.CommandSet().RemoveStaleListener(listener_); }

const std::vector<std::unique_ptr<TvqAddAction>>& TRefEditCommands::AddActions() const {
  return window_.CommandSet().AddActions();
}

TvqArea TRefEditCommands::FocusedArea() const { return window_.CommandSet().FocusedArea(); }

// The window marks the states stale on a change.
void TRefEditCommands::SetFocusedArea(TvqArea area) { window_.CommandSet().SetFocusedArea(area); }

void TRefEditCommands::SetInspectorEditing(bool on) { window_.CommandSet().SetInspectorEditing(on); }

TAddActionFacts AddActionFactsOf(TfmRefEdit& window, TvqAddAction& action) {
  TAddActionFacts f;
  TObject* classifier = window.Classifier();
  TvqClassTree* tree = window.Tree();
  const TvqTab* current = window.TabSet().Current();
  const TvqArea focused = window.CommandSet().FocusedArea();
  f.InToolbar = action.InToolbar;
  f.Focused = focused;
  f.CurrentTabEnabled = current != nullptr && current->Enabled;
  f.HasTree = tree != nullptr;
  f.TreeDepth = tree != nullptr ? tree->Rule().TreeDepth : 1;
  f.FlatTree = tree != nullptr && tree->Rule().FlatTree;
  f.Level = tree != nullptr ? CollectionLevel(classifier, action.Collection) : 0;
  TReferentCollection* currentCollection = TvqTab::GetCollection(current);
  f.CurrentLevel = current != nullptr && tree != nullptr ? CollectionLevel(classifier, currentCollection) : f.Level;
  // The current tab's own commands or its parent tab's, of its class or a subclass.
  f.Suits = action.TabIndex >= 0 && current != nullptr && current->SuitableAddAction(&action);
  f.LinkTab = f.Suits && current->IsLinkTab();
  auto* actionClassifier = dynamic_cast<TClassifier*>(action.Collection);
  f.ChildMode = actionClassifier != nullptr && actionClassifier->OwnChildMode != 0;
  auto* root = dynamic_cast<TClassifier*>(classifier) ? dynamic_cast<TClassifier*>(classifier)->GetRoot() : nullptr;
  // Without tree the whole collection is the one group.
  const std::vector<TReferentItem*> groups =
      tree != nullptr ? window.SelectedGroups() : std::vector<TReferentItem*>{nullptr};
  for (TReferentItem* group : groups) {
    TAddGroupFacts g;
    g.Root = group != nullptr && group == static_cast<TReferentItem*>(root);
    auto* holder = group != nullptr ? dynamic_cast<TClassifier*>(group->GetCollection()) : nullptr;
    g.OwnCollection = group != nullptr && group->GetCollection() == action.Collection;
    g.Holds =
        holder != nullptr && ((!g.OwnCollection && holder->GetLeafCollections().IndexOf(action.Collection) >= 0) ||
                              (g.OwnCollection && holder->OwnChildMode != 0));
    g.LockFlags = group != nullptr ? GetItemLockFlags(group, false) : 0;
    f.Groups.push_back(g);
  }
  // Whether the tab's items take their group from the classifier, read off
  // one of them (the class alone does not say).
  if (action.Collection != nullptr && action.Collection->GetCount() > 0 && classifier != nullptr)
    if (TCustomNamedClassifierItem* named = NamedOf(action.Collection->Item(0)))
      f.ParentFromClassifier = named->GetParentRefNo() != 0 &&
                               named->GetParentRefNo() == static_cast<TReferentCollection*>(classifier)->GetRefID();
  f.CollectionAllowAdd = current != nullptr &&
                         window.Policies().Make->CollectionAllowAdd(currentCollection, TvqTab::GetItemClass(current));
  f.AddedModeFits = window.Session().Added() == mmNone || window.Session().Added() == window.Session().Modified();
  f.ReadOnly = window.ReadOnly();
  f.RecycleBin = window.RecycleBin();
  f.InspectorEditing = window.CommandSet().InspectorEditing();
  f.Overview = window.Rows().Overview();
  f.AllowAddInOverview = current != nullptr && window.Policies().Make->AllowAddInOverview(*current);
  // "New (as copy)": the first selected row item when the items of a tab
  // that is no link tab have the focus.
  action.CreatingCopyOf = nullptr;
  if (focused == TvqArea::Items && !f.LinkTab && (window.Policies().Inspect->GetEditorOptions() & eoNoCopyOnAdd) == 0 &&
      !window.Rows().Selected().empty())
    action.CreatingCopyOf = window.Rows().Selected().front();
  action.AddingToParent =
      !window.SelectedGroups().empty() ? window.SelectedGroups().front() : static_cast<TReferentItem*>(root);
  f.Copying = action.CreatingCopyOf != nullptr;
  f.CopyClassMatches = f.Copying && action.CreatingCopyOf->GetRealClass() == action.ItemClass;
  return f;
}

TDeleteActionFacts TRefEditCommands::DeleteFacts() {
  TDeleteActionFacts f;
  const TvqArea focused = window_.CommandSet().FocusedArea();
  f.Focused = focused;
  f.RecycleBin = window_.RecycleBin();
  f.ReadOnly = window_.ReadOnly();
  f.InspectorEditing = window_.CommandSet().InspectorEditing();
  const TvqTab* tab = window_.TabSet().Current();
  std::vector<TReferentItem*> objects;
  if (focused == TvqArea::Groups) {
    objects = window_.SelectedGroups();
    for (TReferentItem* group : objects)
      f.Allowed =
          f.Allowed && window_.Policies().Make->CollectionAllowAdd(group->GetCollection(), group->GetRealClass());
  } else if (focused == TvqArea::Items) {
    // The rows' own items: a link tab shows targets, its items are the links.
    for (TReferentItem* item : window_.Rows().Selected()) objects.push_back(window_.Rows().RowItemOf(item));
    f.TabEnabled = tab != nullptr && tab->Enabled;
    f.Allowed = tab != nullptr &&
                window_.Policies().Make->CollectionAllowAdd(TvqTab::GetCollection(tab), TvqTab::GetItemClass(tab));
    int32_t parentRefNo = -1;
    bool sameParent = !objects.empty();
    for (TReferentItem* item : objects) {
      f.AllInTab = f.AllInTab && tab != nullptr && item->GetCollection() == TvqTab::GetCollection(tab);
      TCustomNamedClassifierItem* named = NamedOf(item);
      const int32_t refNo = named != nullptr ? named->GetParentRefNo() : 0;
      if (refNo == 0 || (parentRefNo >= 0 && refNo != parentRefNo)) sameParent = false;
      parentRefNo = refNo;
    }
    // Items whose parents live outside the classifier's levels are only unlinked.
    f.RemovesReferences =
        (tab != nullptr && tab->IsLinkTab()) ||
        (sameParent && parentRefNo > 0 && CollectionLevel(window_.Classifier(), CollectionByRefNo(parentRefNo)) < 0 &&
         window_.Tree() != nullptr);
    f.RemovesReferences = window_.Policies().Delete->DeleteRemovesReferences(f.RemovesReferences);
  }
  f.Count = static_cast<int>(objects.size());
  for (TReferentItem* object : objects) {
    f.AnyNew = f.AnyNew || object->HasFlag(TReferentItem::rfNew);
    f.AnyProtected = f.AnyProtected || (GetItemLockFlags(object, false) & kProtectedPreset) != 0;
    TCustomNamedClassifierItem* named = NamedOf(object);
    if (TReferentItem* parent = named != nullptr ? named->GetMainParent() : nullptr)
      f.AnyParentLocked = f.AnyParentLocked || (GetItemLockFlags(parent, false) & kNoTreeChildren) != 0;
    // Deleting sets the Status, so it must be editable for the object.
    if (ClassHasStatus(object->GetRealClass()))
      f.AnyStatusLocked = f.AnyStatusLocked || !window_.InspEditProperty("Status", object);
  }
  return f;
}

bool TRefEditCommands::Update() {
  if (!stale_) return false;
  stale_ = false;
  ++updates_;
  for (const std::unique_ptr<TvqAddAction>& action : window_.CommandSet().AddActions()) {
    bool visible = false, enabled = false;
    window_.Policies().Make->UpdateAddAction(*action, visible, enabled);
  }
  delete_ = DeleteActionState(DeleteFacts());
  window_.Policies().Delete->UpdateDeleteAction(delete_);
  bool statusShown = AnyStatusCollection(window_.Classifier(), 0);
  for (const TvqTab& tab : window_.TabSet().List()) statusShown = statusShown || AnyStatusCollection(tab.Collection, 0);
  recycle_ = RecycleActionState(statusShown, window_.RecycleBin());
  bool anyDeleted = false;
  const std::vector<TReferentItem*>& selection =
      window_.CommandSet().FocusedArea() == TvqArea::Groups ? window_.SelectedGroups() : window_.Rows().Selected();
  for (TReferentItem* item : selection) anyDeleted = anyDeleted || IsItemDeleted(item);
  recover_ = RecoverActionState(window_.RecycleBin(), window_.CommandSet().FocusedArea(), anyDeleted);
  const TBrowseMode mode = window_.Rows().BrowseMode();
  const TModeCommand commands[3] = {UsualModeCommand(mode), GroupModeCommand(mode, window_.NoTree()),
                                    ScanModeCommand(mode, window_.NoTree(), window_.Policies().View->AllowOverview())};
  for (int i = 0; i < 3; ++i) {
    modes_[i].Visible = commands[i].Visible;
    modes_[i].Enabled = commands[i].Enabled;
    modes_[i].Checked = commands[i].Checked;
  }
  return true;
}

bool TRefEditCommands::ExecuteModeCommand(int command) {
  Update();
  if (command < 0 || command > 2 || !modes_[command].Visible || !modes_[command].Enabled) return false;
  if (!window_.Session().Send(false)) return false;
  const TBrowseMode mode = window_.Rows().BrowseMode();
  window_.SetBrowseMode(command == 0 ? bmUsual : command == 1 ? GroupModeTarget(mode) : ScanModeTarget(mode));
  Invalidate();
  return true;
}

bool TRefEditCommands::SaveEnabled() const { return window_.Session().SaveUndoEnabled() && !window_.ReadOnly(); }

bool TRefEditCommands::StatusChangeEnabled() const {
  return (!window_.Rows().Selected().empty() || !window_.SelectedGroups().empty()) && !window_.ReadOnly();
}

std::vector<TReferentItem*> TRefEditCommands::FocusedSelection() const {
  return window_.CommandSet().FocusedArea() == TvqArea::Groups ? window_.SelectedGroups() : window_.Rows().Selected();
}

bool TRefEditCommands::ExecuteDelete() { return window_.Transfer().DeleteItems(FocusedSelection()); }

bool TRefEditCommands::ExecuteRecover() { return window_.Transfer().RecoverItems(FocusedSelection()); }

bool TRefEditCommands::ExecuteRecycleBin(bool on) {
  if (!window_.Session().Send(false)) return false;
  window_.SetRecycleBin(on);
  window_.drawListItems();
  Invalidate();
  return true;
}

bool TRefEditCommands::ExecuteRefresh() {
  if (!window_.Session().Send(false)) return false;
  window_.RedrawEditor();
  return true;
}

TReferentItem* TRefEditCommands::ExecuteAddAction(TvqAddAction& action) {
  if (!window_.ConfirmFindReset()) return nullptr;
  TReferentItem* created = window_.Policies().Make->ExecuteAddAction(action);
  Invalidate();
  return created;
}

}  // namespace vq
