// The editor window's add commands, item creation and transfers of items
// into a tab or under a group.
#include <algorithm>

#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "refedit/commands/addcommands.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

// Sets a flag for the scope and clears it after.
class TAddingScope {
 public:
  explicit TAddingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TAddingScope() { flag_ = false; }
  TAddingScope(const TAddingScope&) = delete;
  TAddingScope& operator=(const TAddingScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void TfmRefEdit::ReleaseInternalClassifier() {
  if (internal_ == nullptr) return;
  TInternalClassifier* internal = internal_;
  internal_ = nullptr;
  if (classifier_ == internal) classifier_ = nullptr;
  internal->Release();
}

bool TfmRefEdit::TabOffersCreate(const TvqTab& tab) {
  TReferentCollection* collection = TvqTab::GetCollection(&tab);
  if (collection == nullptr || TvqTab::GetItemClass(&tab) == nullptr) return false;
  const int32_t parentRefNo = GetParentRefNo(collection);
  if (parentRefNo == 0 || parentRefNo == collection->GetRefID()) return true;
  auto* cls = dynamic_cast<TReferentCollection*>(classifier_);
  return cls != nullptr && cls != internal_ && parentRefNo == cls->GetRefID();
}

bool TfmRefEdit::TabOwnerChoosable(const TvqTab& tab) {
  const int32_t parentRefNo = GetParentRefNo(TvqTab::GetCollection(&tab));
  TReferentCollection* parents = parentRefNo != 0 ? CollectionByRefNo(parentRefNo) : nullptr;
  return parents != nullptr && FindRefEditFormClass(parents->GetItemClass(), kRefEditModeChoose) != nullptr;
}

TReferentItem* TfmRefEdit::GetTabRootItem(const TvqTab& tab) {
  TReferentCollection* collection = TvqTab::GetCollection(&tab);
  const int32_t parentRefNo = GetParentRefNo(collection);
  TReferentCollection* parents = parentRefNo != 0 ? GetCollectionByRefNo(parentRefNo, true, false) : nullptr;
  if (parents == nullptr) return nullptr;
  TClass ownerClass = parents->GetItemClass();
  TRefEditFormClass form = FindRefEditFormClass(ownerClass, kRefEditModeChoose);
  if (form == nullptr) return nullptr;
  return ChooseItem(form, ownerClass, [this](TReferentItem* item) { return AcceptOwnerCandidate(item); });
}

bool TfmRefEdit::AcceptOwnerCandidate(TReferentItem*) { return true; }

void TfmRefEdit::SetFocusedArea(TvqArea area) {
  if (area == focusedArea_) return;
  focusedArea_ = area;
  if (OnCommandsStale) OnCommandsStale();
}

void TfmRefEdit::SetInspectorEditing(bool on) {
  if (on == inspectorEditing_) return;
  inspectorEditing_ = on;
  if (OnCommandsStale) OnCommandsStale();
}

void TfmRefEdit::BuildAddActions() {
  addActions_.clear();
  int names = 0;
  const auto add = [&](int tab, TReferentCollection* collection, TClass cls, bool linkTab) {
    if (!CollectionAllowAdd(collection, cls)) return;
    // A tab over the classifier's own collection offers what the groups
    // already do: their commands become the tab's.
    bool made = false;
    for (const auto& action : addActions_)
      if (action->Collection == collection && action->ItemClass == cls && action->TabIndex < 0) {
        action->TabIndex = tab;
        made = true;
      }
    if (made) return;
    const std::string caption = GetClassCaption(cls);
    const int image = ToolImageIndexHook(AddActionImageName(tab >= 0 ? &tabSet_.List()[size_t(tab)] : nullptr, cls));
    for (bool inToolbar : {false, true}) {
      auto action = std::make_unique<TvqAddAction>(tab, cls, inToolbar);
      action->Visible = false;
      action->Collection = collection;
      action->Name = "aAdd" + std::to_string(++names);
      action->Caption = AddActionCaption(linkTab, false, caption);
      action->Hint = Translate(linkTab ? "Add reference to" : "Create new") + " " +
                     (caption.empty() ? Translate("<unknown>") : caption);
      action->ImageIndex = image;
      action->OnExecute = [this](TvqAddAction& a) { return ConfirmFindReset() && ExecuteAddAction(a) != nullptr; };
      addActions_.push_back(std::move(action));
    }
  };
  // The classes of the class filter that a collection holds; its own without a filter.
  const auto classes = [&](TReferentCollection* c, TClass own, auto&& each) {
    const std::vector<TClass> filter = tree_ ? tree_->Rule().ItemClasses : std::vector<TClass>{};
    if (filter.empty()) {
      each(own);
      return;
    }
    for (TClass cls : filter)
      if (cls->InheritsFrom(c->GetItemClass())) each(cls);
  };
  // The groups of the classifier (the tree's level 0) come first.
  if (tree_)
    if (auto* classifier = dynamic_cast<TReferentCollection*>(classifier_))
      classes(classifier, classifier->GetItemClass(), [&](TClass cls) { add(-1, classifier, cls, false); });
  const int depth = tree_ ? tree_->Rule().TreeDepth : 1;
  for (size_t i = 0; i < tabSet_.List().size(); ++i) {
    const TvqTab& tab = tabSet_.List()[i];
    // A child tab adds through its parent tab's commands.
    if (tab.Collection == nullptr || tab.ParentTab() != nullptr || !tab.AllowAdd) continue;
    if ((tree_ ? CollectionLevel(classifier_, tab.Collection) : 0) >= depth) continue;
    // New items that need an owner get commands only when one can be chosen.
    if (!TabOffersCreate(tab) && !TabOwnerChoosable(tab)) continue;
    classes(tab.Collection, tab.ItemClass,
            [&](TClass cls) { add(static_cast<int>(i), tab.Collection, cls, tab.IsLinkTab()); });
  }
  if (OnCommandsStale) OnCommandsStale();
}

std::string TfmRefEdit::AddActionImageName(const TvqTab* tab, TClass cls) {
  if (tab != nullptr && tab->IsLinkTab() && tab->RefInfos().size() == 1) {
    const TTabRefInfo& source = tab->RefInfos().front();
    cls = source.ItemClass != nullptr    ? source.ItemClass
          : source.Collection != nullptr ? source.Collection->GetItemClass()
                                         : cls;
    // The class filter may name a descendant of the source's class.
    if (tree_)
      for (TClass filtered : tree_->Rule().ItemClasses)
        if (cls != nullptr && filtered->InheritsFrom(cls)) {
          cls = filtered;
          break;
        }
  }
  return cls != nullptr ? UpperCase(cls->ClassName()) : std::string();
}

void TfmRefEdit::UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) {
  const TAddActionFacts facts = AddActionFactsOf(*this, action);
  action.Area = AddActionArea(facts);
  const TvqTab* tab = action.TabIndex >= 0 && action.TabIndex < static_cast<int>(tabSet_.List().size())
                          ? &tabSet_.List()[size_t(action.TabIndex)]
                          : nullptr;
  const bool linkTab = tab != nullptr && tab->IsLinkTab();
  const std::string caption = GetClassCaption(action.ItemClass);
  action.Caption = AddActionCaption(linkTab, action.CreatingCopyOf != nullptr, caption);
  action.Hint = Translate(linkTab ? "Add reference to" : "Create new") + " " +
                (caption.empty() ? Translate("<unknown>") : caption);
  AddActionState(facts, visible, enabled);
  action.Visible = visible;
  action.Enabled = enabled;
}

TReferentItem* TfmRefEdit::ExecuteAddAction(TvqAddAction& action) {
  if (action.Collection == nullptr && action.TabIndex >= 0 && action.TabIndex < static_cast<int>(tabSet_.List().size()))
    action.Collection = TvqTab::GetCollection(&tabSet_.List()[size_t(action.TabIndex)]);
  if (action.Collection == nullptr) AssertFailed("Assertion failure", "RefEdit", 3991);
  bool visible = false, enabled = false;
  UpdateAddAction(action, visible, enabled);
  const bool handOver = action.ByShortcut && action.Area != focusedArea_;
  action.ByShortcut = false;
  if (handOver) {
    for (const std::unique_ptr<TvqAddAction>& other : addActions_) {
      if (other.get() == &action) continue;
      UpdateAddAction(*other, visible, enabled);
      if (other->Area != focusedArea_) continue;
      if (TReferentItem* created = RunAddAction(*other)) return created;
    }
  }
  return RunAddAction(action);
}

TReferentItem* TfmRefEdit::RunAddAction(TvqAddAction& action) {
  bool visible = false, enabled = false;
  UpdateAddAction(action, visible, enabled);
  if (!visible || !enabled) return nullptr;
  TReferentItem* created = nullptr;
  if (action.Area == TvqArea::Groups) {
    created = AddNewGroup(action.Collection, action.ItemClass, action.AddingToParent);
    notifications_.DropItem(created);
    FocusInspectorOn(created);
  } else if (action.Area == TvqArea::Items) {
    // The command suits the current tab: its own or its parent tab's.
    TvqTab* tab = CurrentTab();
    if (tab == nullptr || !StartNewSelection()) return nullptr;
    TAddingScope adding(adding_);
    newItemOwner_ = nullptr;
    if (tab->IsLinkTab()) {
      created = AddLinkedItems(*tab, action.AddingToParent);
    } else {
      // Items that belong to an item of another collection get the one the
      // user picks (CreateNewItem links it), and the group besides.
      if (!TabOffersCreate(*tab)) {
        newItemOwner_ = GetTabRootItem(*tab);
        if (newItemOwner_ == nullptr) return nullptr;
      }
      templateItem_ = action.CreatingCopyOf;
      ScopeExit clear([this] { templateItem_ = nullptr; });
      created = MakeShownItem(*tab, action.ItemClass, action.CreatingCopyOf, action.AddingToParent);
      // The window shows what it made itself: queued reports about it
      // would only redraw it again.
      notifications_.DropItem(created);
    }
    // The table edits the new row in place.
    if (rows_.ViewMode() != vmTable) FocusInspectorOn(created);
  }
  Changed();
  return created;
}

TReferentItem* TfmRefEdit::MakeShownItem(TvqTab& tab, TClass cls, TReferentItem* source, TReferentItem* owner) {
  TReferentItem* item = nullptr;
  try {
    item = CreateNewItem(TvqTab::GetCollection(&tab), cls, owner, source, 0);
  } catch (const Exception& e) {
    RefEditErrorHook(e.Message(), "");
    return nullptr;
  }
  // A form may refuse quietly (its user cancelled a question).
  if (item == nullptr) return nullptr;
  // The window shows the item itself: it is not in the collection's list
  // until its post, so the row is added here.
  rows_.Rows().emplace_back(item, item);
  rows_.Selected() = {item};
  session_.SetAdded(mmItems);
  updateInspection();
  Changed();
  return item;
}

TReferentItem* TfmRefEdit::AddLinkedItems(TvqTab& tab, TReferentItem* group) {
  tab.ChooseLinkedItems(false);
  const std::vector<TReferentItem*> chosen = std::move(tab.LinkedItems);
  tab.LinkedItems.clear();
  if (chosen.empty()) return nullptr;
  std::vector<TReferentItem*> created;
  AddItemsToTab(&tab, chosen, group, created, true);
  // The made list holds each source ahead of its row; the rows are shown
  // as the tab shows them (a new row is in no list until its post).
  TReferentCollection* own = TvqTab::GetCollection(&tab);
  std::vector<TReferentItem*> shown;
  for (TReferentItem* item : created) {
    if (item->GetCollection() != own) continue;
    notifications_.DropItem(item);
    TReferentItem* rowItem = tab.ShowLinkTargets ? tab.GetLinkTarget(item) : item;
    if (rowItem == nullptr) continue;
    if (RowOf(item) < 0) rows_.Rows().emplace_back(rowItem, item);
    if (std::find(shown.begin(), shown.end(), rowItem) == shown.end()) shown.push_back(rowItem);
  }
  if (shown.empty()) return nullptr;
  rows_.Selected() = shown;
  session_.SetAdded(mmItems);
  updateInspection();
  Changed();
  return shown.front();
}

TReferentItem* TfmRefEdit::CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
                                         TReferentItem* source, int32_t key) {
  SetRefTransactionActive(true);
  TReferentItem* item = source != nullptr ? collection->PasteItem(source, key) : collection->CreateNewItem(key, cls);
  ScopeFail undo([&] {
    SetRefTransactionActive(false);
    if (item->IsEditing()) item->Cancel();
  });
  if (source != nullptr && source == templateItem_) {
    // A copy made from a template starts without its names.
    for (const char* name : {"Name", "AltName"})
      if (const TPropInfo* prop = item->ClassType()->FindProperty(name)) SetStrProp(item, prop, "");
  }
  // The owner an add command had the user pick, on a tab that does not offer creation.
  const TvqTab* tab = CurrentTab();
  if (adding_ && newItemOwner_ != nullptr && tab != nullptr && !TabOffersCreate(*tab)) LinkNewItem(newItemOwner_, item);
  if (owner != newItemOwner_) LinkNewItem(owner, item);
  session_.SetChangeCount(session_.ChangeCount() + 1);
  if ((GetEditorOptions() & eoNewItemsActive) != 0 && HasItemStatus(item))
    if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item)) named->SetStatus(rsActive);
  ItemCreated(item);
  return item;
}

TReferentItem* TfmRefEdit::CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                                    bool withSubItems) {
  // A group's copy takes the source's children along when asked.
  if (auto* node = dynamic_cast<TClassifierItem*>(source)) node->SetAssignChildsOnServer(withSubItems);
  return CreateNewItem(collection, nullptr, owner, source, 0);
}

void TfmRefEdit::LinkNewItem(TReferentItem* owner, TReferentItem* item) {
  auto* node = dynamic_cast<TClassifierItem*>(owner);
  // Ident 0 is a root: its children are every item of a flat level.
  if (node != nullptr && item != nullptr && owner->GetIdent() != 0) node->LinkChild(item);
}

int TfmRefEdit::AddItemsToTab(TvqTab* tab, const std::vector<TReferentItem*>& sources, TReferentItem* targetGroup,
                              std::vector<TReferentItem*>& created, bool withSubItems) {
  TReferentCollection* own = TvqTab::GetCollection(tab);
  if (own == nullptr) return 0;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  int count = 0;
  for (TReferentItem* source : sources) {
    if (source == nullptr) continue;
    TReferentItem* item = nullptr;
    if (source->GetCollection() != own) {
      // An item of another collection becomes a row that links to it.
      if (!tab->CanLinkItem(source)) continue;
      item = LinkRowFor(*tab, source, targetGroup);
      if (item == nullptr) continue;
      created.push_back(source);
    } else if (tab->IsLinkTab()) {
      // A row of the tab itself: a row for the same target.
      TReferentItem* target = tab->GetLinkTarget(source);
      if (target == nullptr || !tab->CanLinkItem(target)) continue;
      item = LinkCopyFor(*tab, source, target, targetGroup);
      if (item == nullptr) continue;
      created.push_back(target);
    } else {
      item = CopyItem(own, source, targetGroup, withSubItems);
    }
    created.push_back(item);
    ++count;
    PlaceInPriorityOrder(item, nullptr);
  }
  return count;
}

TReferentItem* TfmRefEdit::ExistingLinkRow(const TvqTab& tab, TReferentItem* target, TReferentItem* group) {
  for (const TListRow& row : rows_.Rows())
    if (row.second != nullptr && row.second->GetCollection() == TvqTab::GetCollection(&tab) &&
        (row.first == target || tab.GetLinkTarget(row.second) == target))
      return row.second;
  return tab.FindLinkTo(target, group);
}

// A failed link row is taken back: a new one deleted, a saved one cancelled.
void TfmRefEdit::DropFailedLinkRow(TReferentItem* row, const std::string& message) {
  if (row != nullptr && row->HasFlag(TReferentItem::rfNew)) {
    RemoveItemFromViews(row->GetCollection(), row, row->GetFlags());
    row->Delete(0, false);
  } else if (row != nullptr && row->IsEditing()) {
    row->Cancel();
  }
  RefEditErrorHook(message, "");
}

TReferentItem* TfmRefEdit::LinkRowFor(const TvqTab& tab, TReferentItem* source, TReferentItem* group) {
  TReferentItem* row = AlwaysCopyOnDrop(TvqTab::GetCollection(&tab)) ? nullptr : ExistingLinkRow(tab, source, group);
  try {
    if (row == nullptr) {
      row = CreateNewItem(TvqTab::GetCollection(&tab), nullptr, group, nullptr, 0);
      SetOrdProp(row, tab.LinkProp(), source->GetIdent());
      if (tab.TagProp() != nullptr) SetOrdProp(row, tab.TagProp(), tab.GetRefInfoTagFor(source));
    } else if (!row->HasFlag(TReferentItem::rfNew)) {
      if (!row->IsEditing()) row->BeginEdit();
      session_.SetModified(mmItems);
    }
    LinkItemCreated(row, source);
  } catch (const Exception& e) {
    DropFailedLinkRow(row, e.Message());
    return nullptr;
  }
  return row;
}

TReferentItem* TfmRefEdit::LinkCopyFor(const TvqTab& tab, TReferentItem* source, TReferentItem* target,
                                       TReferentItem* group) {
  TReferentItem* row = ExistingLinkRow(tab, target, group);
  if (row != nullptr) return row;
  try {
    row = CopyItem(TvqTab::GetCollection(&tab), source, group, false);
    session_.SetModified(mmItems);
  } catch (const Exception& e) {
    DropFailedLinkRow(row, e.Message());
    return nullptr;
  }
  return row;
}

void TfmRefEdit::SelectCreated(const std::vector<TReferentItem*>& created) {
  for (TReferentItem* item : created)
    if (RowOf(item) < 0) rows_.Rows().emplace_back(item, item);
  rows_.Selected() = created;
  session_.SetAdded(mmItems);
  updateInspection();
  Changed();
}

bool TfmRefEdit::AddItemsToGroup(TvqTab* tab, const std::vector<TReferentItem*>& items, TReferentItem* group) {
  if (items.empty()) return true;
  std::string failure;
  try {
    SetRefTransactionActive(true);
    for (TReferentItem* item : items) {
      PlaceInPriorityOrder(item, nullptr);
      auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
      if (named != nullptr && HasItemStatus(item) && IsItemDeleted(item) != recycleBin_) {
        item->BeginEdit();
        ScopeFail cancel([item] {
          if (item->IsEditing()) item->Cancel();
        });
        named->SetStatus(recycleBin_ ? rsDeleted : rsInactive);
        item->Post();
      }
      LinkNewItem(group, item);
      if (tab != nullptr && std::find(rows_.Selected().begin(), rows_.Selected().end(), item) == rows_.Selected().end())
        rows_.Selected().push_back(item);
    }
    if (!CommitTransaction()) return false;
  } catch (const Exception& e) {
    failure = e.Message();
  }
  if (failure.empty()) return true;
  RollbackTransaction();
  RefEditErrorHook(failure, "");
  return false;
}

}  // namespace vq
