// The editor window's add commands, item creation and transfers of items
// into a tab or under a group.
#include <algorithm>

#include "core/localize.h"
#include "domain/access.h"
#include "domain/namedclassifier.h"
#include "inspector/objinspector.h"
#include "refedit/chooser.h"
#include "refedit/editoptions.h"
#include "refedit/moving.h"
#include "refedit/refeditform.h"
#include "refedit/refedittypes.h"
#include "refs/classif.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "refs/transactions.h"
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
  if (tab.Collection == nullptr || tab.ItemClass == nullptr) return false;
  const int32_t parentRefNo = GetParentRefNo(tab.Collection);
  if (parentRefNo == 0 || parentRefNo == tab.Collection->GetRefID()) return true;
  auto* cls = dynamic_cast<TReferentCollection*>(classifier_);
  return cls != nullptr && cls != internal_ && parentRefNo == cls->GetRefID();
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

void TfmRefEdit::BuildAddActions() {
  addActions_.clear();
  for (size_t i = 0; i < tabs_.size(); ++i) {
    const TvqTab& tab = tabs_[i];
    if (tab.Collection == nullptr || !tab.AllowAdd || !TabOffersCreate(tab)) continue;
    if (!CollectionAllowAdd(tab.Collection, tab.ItemClass)) continue;
    for (bool inToolbar : {false, true}) {
      auto action = std::make_unique<TvqAddAction>(static_cast<int>(i), tab.ItemClass, inToolbar);
      action->Caption = AddActionCaption(false, false, GetClassCaption(tab.ItemClass));
      action->Hint = Translate("Create new") + " " + GetClassCaption(tab.ItemClass);
      action->OnExecute = [this](TvqAddAction& a) { return ExecuteAddAction(a); };
      addActions_.push_back(std::move(action));
    }
  }
}

void TfmRefEdit::UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) {
  action.CreatingCopyOf = nullptr;
  if ((GetEditorOptions() & eoNoCopyOnAdd) == 0 && !selectedItems_.empty()) action.CreatingCopyOf = selectedItems_[0];
  const std::vector<TReferentItem*>& groups = SelectedGroups();
  action.AddingToParent = !groups.empty() ? groups.front() : nullptr;
  action.Caption = AddActionCaption(false, action.CreatingCopyOf != nullptr, GetClassCaption(action.ItemClass));
  // The command suits the current tab when it is that tab's (or its parent's) and makes its class.
  const TvqTab* tab = CurrentTab();
  const bool suits = tab != nullptr && tab->SuitableAddAction(&action);
  visible = action.InToolbar || suits;
  enabled = suits && tab->Enabled && tab->AllowAdd && CollectionAllowAdd(tab->Collection, tab->ItemClass) &&
            (noTree_ || groups.size() == 1);
  if (action.CreatingCopyOf != nullptr) enabled = enabled && action.CreatingCopyOf->GetRealClass() == action.ItemClass;
  enabled = enabled && visible && !readOnly_ && !recycleBin_;
  action.Visible = visible;
  action.Enabled = enabled;
}

bool TfmRefEdit::ExecuteAddAction(TvqAddAction& action) {
  if (action.TabIndex < 0 || action.TabIndex >= static_cast<int>(tabs_.size()) ||
      tabs_[size_t(action.TabIndex)].Collection == nullptr)
    AssertFailed("Assertion failure", "RefEdit", 3991);
  if (action.TabIndex != tabIndex_ && !SelectTab(action.TabIndex)) return false;
  templateItem_ = action.CreatingCopyOf;
  ScopeExit clear([this] { templateItem_ = nullptr; });
  return AddNewItem(action.ItemClass, action.CreatingCopyOf, nullptr, true) != nullptr;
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
  LinkNewItem(owner, item);
  SetChangeCount(changeCount_ + 1);
  if ((GetEditorOptions() & eoNewItemsActive) != 0 && HasItemStatus(item))
    if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item)) named->SetStatus(rsActive);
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
  if (tab == nullptr || tab->Collection == nullptr) return 0;
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  int count = 0;
  for (TReferentItem* source : sources) {
    if (source == nullptr) continue;
    TReferentItem* item = nullptr;
    if (source->GetCollection() != tab->Collection) {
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
      item = CopyItem(tab->Collection, source, targetGroup, withSubItems);
    }
    created.push_back(item);
    ++count;
    PlaceInPriorityOrder(item, nullptr);
  }
  return count;
}

TReferentItem* TfmRefEdit::ExistingLinkRow(const TvqTab& tab, TReferentItem* target, TReferentItem* group) {
  for (const TListRow& row : listItems_)
    if (row.second != nullptr && row.second->GetCollection() == tab.Collection &&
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
  TReferentItem* row = ExistingLinkRow(tab, source, group);
  try {
    if (row == nullptr) {
      row = CreateNewItem(tab.Collection, nullptr, group, nullptr, 0);
      SetOrdProp(row, tab.LinkProp(), source->GetIdent());
      if (tab.TagProp() != nullptr) SetOrdProp(row, tab.TagProp(), tab.GetRefInfoTagFor(source));
    } else if (!row->HasFlag(TReferentItem::rfNew)) {
      if (!row->IsEditing()) row->BeginEdit();
      modifiedMode_ = mmItems;
    }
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
    row = CopyItem(tab.Collection, source, group, false);
    modifiedMode_ = mmItems;
  } catch (const Exception& e) {
    DropFailedLinkRow(row, e.Message());
    return nullptr;
  }
  return row;
}

void TfmRefEdit::SelectCreated(const std::vector<TReferentItem*>& created) {
  for (TReferentItem* item : created)
    if (RowOf(item) < 0) listItems_.emplace_back(item, item);
  selectedItems_ = created;
  addedMode_ = mmItems;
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
      if (tab != nullptr && std::find(selectedItems_.begin(), selectedItems_.end(), item) == selectedItems_.end())
        selectedItems_.push_back(item);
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
