// The editor window's new items and transfers of items into a tab or under a group.
#include "refedit/window/refedittransfer.h"

#include <algorithm>

#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedithost.h"
#include "refedit/window/refeditpolicy.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
#include "refedit/window/refedittabs.h"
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

TReferentItem* TRefEditTransfer::AddNewItem(TClass cls, TReferentItem* templateItem, TReferentItem* owner) {
  TvqTab* tab = host_.CurrentTab();
  if (TvqTab::GetCollection(tab) == nullptr || !tab->AllowAdd || host_.ReadOnly() || host_.RecycleBin()) return nullptr;
  if (cls == nullptr) cls = TvqTab::GetItemClass(tab);
  // A copy is of the command's class only.
  if (templateItem != nullptr && templateItem->GetRealClass() != cls) return nullptr;
  if (!host_.StartNewSelection()) return nullptr;
  TAddingScope adding(adding_);
  newItemOwner_ = nullptr;
  // A copy of a template, as "New (as copy)" makes one.
  templateItem_ = templateItem;
  ScopeExit clear([this] { templateItem_ = nullptr; });
  return MakeShownItem(*tab, cls, templateItem, owner);
}

TReferentItem* TRefEditTransfer::AddNewGroup(TReferentCollection* collection, TClass cls, TReferentItem* parent) {
  TvqClassTree* tree = host_.Tree();
  if (tree == nullptr || collection == nullptr || host_.ReadOnly() || host_.RecycleBin()) return nullptr;
  if (cls == nullptr) cls = collection->GetItemClass();
  if (!host_.StartNewSelection()) return nullptr;
  TAddingScope adding(adding_);
  TReferentItem* group = nullptr;
  try {
    SetRefTransactionActive(true);
    group = collection->CreateNewItem(host_.Policies().Make->NewGroupIdent(collection, cls, parent), cls);
    if (auto* node = dynamic_cast<TClassifierItem*>(parent); node != nullptr && node != group)
      node->AddChild(group, node->GetCollection() != group->GetCollection() ? 1 : 0);
    host_.Policies().Make->ItemCreated(group);
  } catch (const Exception& e) {
    if (group != nullptr) host_.Session().Rollback();
    if (!IsRefTransactionActive() || GetRefTransactionManagerObject() == nullptr) SetRefTransactionActive(false);
    RefEditError(e.Message(), "");
    return nullptr;
  }
  // The tree shows the new group at once, selected alone; the send posts
  // the selected groups.
  tree->UpdateTreeNode(group);
  if (!tree->SelectGroups({group})) tree->SelectGroups({});
  host_.Session().SetAdded(mmGroups);
  host_.UpdateTabs();
  host_.ShowPropertiesTab();
  host_.RedrawRows();
  host_.UpdateInspection();
  host_.Changed();
  return group;
}

TReferentItem* TRefEditTransfer::AddCommandItems(TClass cls, TReferentItem* copyOf, TReferentItem* parent,
                                                 bool& refused) {
  // The command suits the current tab: its own or its parent tab's.
  TvqTab* tab = host_.CurrentTab();
  refused = true;
  if (tab == nullptr || !host_.StartNewSelection()) return nullptr;
  TAddingScope adding(adding_);
  newItemOwner_ = nullptr;
  if (tab->IsLinkTab()) {
    refused = false;
    return AddLinkedItems(*tab, parent);
  }
  // Items that belong to an item of another collection get the one the
  // user picks (CreateNewItem links it), and the group besides.
  if (!host_.Policies().Make->TabOffersCreate(*tab)) {
    newItemOwner_ = host_.Policies().Make->GetTabRootItem(*tab);
    if (newItemOwner_ == nullptr) return nullptr;
  }
  refused = false;
  templateItem_ = copyOf;
  ScopeExit clear([this] { templateItem_ = nullptr; });
  TReferentItem* created = MakeShownItem(*tab, cls, copyOf, parent);
  host_.DropQueuedReports(created);
  return created;
}

TReferentItem* TRefEditTransfer::MakeShownItem(TvqTab& tab, TClass cls, TReferentItem* source, TReferentItem* owner) {
  TReferentItem* item = nullptr;
  try {
    item = host_.CreateNewItem(TvqTab::GetCollection(&tab), cls, owner, source, 0);
  } catch (const Exception& e) {
    RefEditError(e.Message(), "");
    return nullptr;
  }
  // A form may refuse quietly (its user cancelled a question).
  if (item == nullptr) return nullptr;
  // The window shows the item itself: it is not in the collection's list
  // until its post, so the row is added here.
  host_.EditRows().Rows().emplace_back(item, item);
  host_.EditRows().Selected() = {item};
  host_.Session().SetAdded(mmItems);
  host_.UpdateInspection();
  host_.Changed();
  return item;
}

TReferentItem* TRefEditTransfer::AddLinkedItems(TvqTab& tab, TReferentItem* group) {
  tab.ChooseLinkedItems(host_.Dialogs(), false);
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
    host_.DropQueuedReports(item);
    TReferentItem* rowItem = tab.ShowLinkTargets ? tab.GetLinkTarget(item) : item;
    if (rowItem == nullptr) continue;
    if (host_.EditRows().RowOf(item) < 0) host_.EditRows().Rows().emplace_back(rowItem, item);
    if (std::find(shown.begin(), shown.end(), rowItem) == shown.end()) shown.push_back(rowItem);
  }
  if (shown.empty()) return nullptr;
  host_.EditRows().Selected() = shown;
  host_.Session().SetAdded(mmItems);
  host_.UpdateInspection();
  host_.Changed();
  return shown.front();
}

TReferentItem* TRefEditTransfer::CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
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
  const TvqTab* tab = host_.CurrentTab();
  if (adding_ && newItemOwner_ != nullptr && tab != nullptr && !host_.Policies().Make->TabOffersCreate(*tab))
    host_.LinkNewItem(newItemOwner_, item);
  if (owner != newItemOwner_) host_.LinkNewItem(owner, item);
  host_.Session().SetChangeCount(host_.Session().ChangeCount() + 1);
  if ((host_.Policies().Inspect->GetEditorOptions() & eoNewItemsActive) != 0 && HasItemStatus(item))
    if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item)) named->SetStatus(rsActive);
  host_.Policies().Make->ItemCreated(item);
  return item;
}

int TRefEditTransfer::AddItemsToTab(TvqTab* tab, const std::vector<TReferentItem*>& sources, TReferentItem* targetGroup,
                                    std::vector<TReferentItem*>& created, bool withSubItems) {
  TReferentCollection* own = TvqTab::GetCollection(tab);
  if (own == nullptr) return 0;
  host_.BeginUpdate();
  ScopeExit end([this] { host_.EndUpdate(); });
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
      item = host_.CopyItem(own, source, targetGroup, withSubItems);
    }
    created.push_back(item);
    ++count;
    PlaceInPriorityOrder(item, nullptr);
  }
  return count;
}

TReferentItem* TRefEditTransfer::ExistingLinkRow(const TvqTab& tab, TReferentItem* target, TReferentItem* group) {
  for (const TListRow& row : host_.EditRows().Rows())
    if (row.second != nullptr && row.second->GetCollection() == TvqTab::GetCollection(&tab) &&
        (row.first == target || tab.GetLinkTarget(row.second) == target))
      return row.second;
  return tab.FindLinkTo(target, group);
}

// A failed link row is taken back: a new one deleted, a saved one cancelled.
void TRefEditTransfer::DropFailedLinkRow(TReferentItem* row, const std::string& message) {
  if (row != nullptr && row->HasFlag(TReferentItem::rfNew)) {
    host_.RemoveFromViews(row);
    row->Delete(0, false);
  } else if (row != nullptr && row->IsEditing()) {
    row->Cancel();
  }
  RefEditError(message, "");
}

TReferentItem* TRefEditTransfer::LinkRowFor(const TvqTab& tab, TReferentItem* source, TReferentItem* group) {
  TReferentItem* row = host_.Policies().Drop->AlwaysCopyOnDrop(TvqTab::GetCollection(&tab))
                           ? nullptr
                           : ExistingLinkRow(tab, source, group);
  try {
    if (row == nullptr) {
      row = host_.CreateNewItem(TvqTab::GetCollection(&tab), nullptr, group, nullptr, 0);
      SetOrdProp(row, tab.LinkProp(), source->GetIdent());
      if (tab.TagProp() != nullptr) SetOrdProp(row, tab.TagProp(), tab.GetRefInfoTagFor(source));
    } else if (!row->HasFlag(TReferentItem::rfNew)) {
      if (!row->IsEditing()) row->BeginEdit();
      host_.Session().SetModified(mmItems);
    }
    host_.Policies().Rows->LinkItemCreated(row, source);
  } catch (const Exception& e) {
    DropFailedLinkRow(row, e.Message());
    return nullptr;
  }
  return row;
}

TReferentItem* TRefEditTransfer::LinkCopyFor(const TvqTab& tab, TReferentItem* source, TReferentItem* target,
                                             TReferentItem* group) {
  TReferentItem* row = ExistingLinkRow(tab, target, group);
  if (row != nullptr) return row;
  try {
    row = host_.CopyItem(TvqTab::GetCollection(&tab), source, group, false);
    host_.Session().SetModified(mmItems);
  } catch (const Exception& e) {
    DropFailedLinkRow(row, e.Message());
    return nullptr;
  }
  return row;
}

void TRefEditTransfer::SelectCreated(const std::vector<TReferentItem*>& created) {
  for (TReferentItem* item : created)
    if (host_.EditRows().RowOf(item) < 0) host_.EditRows().Rows().emplace_back(item, item);
  host_.EditRows().Selected() = created;
  host_.Session().SetAdded(mmItems);
  host_.UpdateInspection();
  host_.Changed();
}

bool TRefEditTransfer::AddItemsToGroup(TvqTab* tab, const std::vector<TReferentItem*>& items, TReferentItem* group) {
  if (items.empty()) return true;
  std::string failure;
  try {
    SetRefTransactionActive(true);
    for (TReferentItem* item : items) {
      PlaceInPriorityOrder(item, nullptr);
      auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
      if (named != nullptr && HasItemStatus(item) && IsItemDeleted(item) != host_.RecycleBin()) {
        item->BeginEdit();
        ScopeFail cancel([item] {
          if (item->IsEditing()) item->Cancel();
        });
        named->SetStatus(host_.RecycleBin() ? rsDeleted : rsInactive);
        item->Post();
      }
      host_.LinkNewItem(group, item);
      if (tab != nullptr && std::find(host_.EditRows().Selected().begin(), host_.EditRows().Selected().end(), item) ==
                                host_.EditRows().Selected().end())
        host_.EditRows().Selected().push_back(item);
    }
    if (!host_.Session().Commit()) return false;
  } catch (const Exception& e) {
    failure = e.Message();
  }
  if (failure.empty()) return true;
  host_.Session().Rollback();
  RefEditError(failure, "");
  return false;
}

}  // namespace vq
