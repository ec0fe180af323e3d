// The editor window's delete and recover runs. A delete run records every
// change in one transaction and commits it at the end, so a failure of any
// item leaves the server and the window as they were; a recover run posts
// each item by itself, its deleted main parent first.
#include <QGuiApplication>
#include <algorithm>

#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "inspector/base/objinspector.h"
#include "refedit/views/itemviews.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedithost.h"
#include "refedit/window/refeditpolicy.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
#include "refedit/window/refedittabs.h"
#include "refedit/window/refedittransfer.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"
#include "ui/editorhooks.h"
#include "ui/messageform.h"

namespace vq {
namespace {

constexpr const char* kNotDeleted = "Items with errors were not deleted.";
constexpr const char* kNotRecovered = "Items with errors were not recovered.";

// Sets a run flag for the scope.
class TRunFlag {
 public:
  explicit TRunFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TRunFlag() { flag_ = false; }
  TRunFlag(const TRunFlag&) = delete;
  TRunFlag& operator=(const TRunFlag&) = delete;

 private:
  bool& flag_;
};

TCustomNamedClassifierItem* AsNamed(TReferentItem* item) { return dynamic_cast<TCustomNamedClassifierItem*>(item); }

// The subitems of a classifier item (each once), in child-list order.
std::vector<TReferentItem*> SubitemsOf(TReferentItem* item) {
  std::vector<TReferentItem*> out;
  auto* node = dynamic_cast<TClassifierItem*>(item);
  if (node == nullptr) return out;
  for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) {
    TReferentItem* child = node->GetChildIntf(i);
    if (child != nullptr && std::find(out.begin(), out.end(), child) == out.end()) out.push_back(child);
  }
  return out;
}

TReferentItem* MainParentOf(TReferentItem* item) {
  TCustomNamedClassifierItem* named = AsNamed(item);
  return named != nullptr ? named->GetMainParent() : nullptr;
}

// Every item is a draft (new, never saved) and every action pending in the
// transaction is one of theirs.
bool DraftsHoldEveryPendingAction(const std::vector<TReferentItem*>& items) {
  for (TReferentItem* item : items)
    if (item == nullptr || !item->HasFlag(TReferentItem::rfNew)) return false;
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  if (manager == nullptr || !manager->Active || manager->Actions == nullptr || manager->Actions->GetCount() == 0)
    return false;
  for (int32_t i = 0; i < manager->Actions->GetCount(); ++i) {
    const TActionItem* action = manager->Actions->At(i);
    const bool ours = std::any_of(items.begin(), items.end(), [action](TReferentItem* item) {
      return item->GetIdent() == action->ItemIdent && SameText(item->GetCollection()->GetNameText(), action->ColName);
    });
    if (!ours) return false;
  }
  return true;
}

}  // namespace

bool RefEditConfirm(TUserDialogs& dialogs, const std::string& text) {
  if (!dialogs.ShowsMessageForms()) return dialogs.AskYesNo(text);
  // A question, not an error: the question icon under the program's title;
  // No is the answer of Escape.
  TvqMessageForm form(LangStrToWide(text), mtConfirmation, {TranslateToWide("&Yes"), TranslateToWide("&No")}, 0, 1);
  form.SetWideCaption(QGuiApplication::applicationDisplayName());
  ExecModal(form, true);
  return form.Result() == 0;
}

bool TRefEditTransfer::ConfirmDelete(const std::vector<TReferentItem*>& objects) {
  std::vector<std::string> classes;
  for (TReferentItem* object : objects) {
    for (TReferentItem* sub : SubitemsOf(object)) {
      if (IsItemDeleted(sub)) continue;
      const std::string caption = GetClassCaption(sub->GetRealClass());
      if (std::find(classes.begin(), classes.end(), caption) == classes.end()) classes.push_back(caption);
    }
  }
  return RefEditConfirm(host_.Dialogs(), ConfirmDeleteText(ItemsText(objects), classes));
}

bool TRefEditTransfer::DeleteItems(std::vector<TReferentItem*> items) {
  // Drafts that make all the window has pending (a paste or an add not saved
  // yet) go as Undo takes them back: sent first, they would stay on the
  // server as deleted items.
  if (!items.empty() && !host_.ReadOnly() && !host_.RecycleBin() && DraftsHoldEveryPendingAction(items)) {
    if (!host_.Policies().Delete->BeforeDeleteItems(items) || !ConfirmDelete(items)) return false;
    return host_.Session().Undo();
  }
  if (!host_.Session().Send(false) || items.empty() || host_.ReadOnly() || host_.RecycleBin()) return false;
  if (!host_.Policies().Delete->BeforeDeleteItems(items) || !ConfirmDelete(items)) return false;
  for (TReferentItem* item : items) {
    host_.Uninspect(item);
    std::vector<TReferentItem*>& selected = host_.EditRows().Selected();
    selected.erase(std::remove(selected.begin(), selected.end(), item), selected.end());
  }
  host_.BeginUpdate();
  ScopeExit end([this] { host_.EndUpdate(); });
  TRunFlag deleting(deleting_);
  std::string failure;
  // A delete writes the items (or their status): with lock-on-edit the
  // commit expects the station to hold their locks, taken before the
  // transaction and given back once it ends either way.
  ScopeExit unlock([this] { host_.Session().ReleaseEditLocks(); });
  try {
    std::vector<TReferentItem*> written, locked;
    const auto gather = [&written](const auto& self, TReferentItem* item) -> void {
      written.push_back(item);
      for (TReferentItem* sub : SubitemsOf(item))
        if (MainParentOf(sub) == item) self(self, sub);
    };
    for (TReferentItem* item : items) gather(gather, item);
    if (!IsRefTransactionActive()) host_.Session().LockForEdit(written, locked);
    SetRefTransactionActive(true);
    {
      ScopeFail undo([this] {
        deleteContext_ = nullptr;
        host_.Session().Rollback();
        SetRefTransactionActive(false);
      });
      ProcessItemsList(&items, "deleting", false, true, aviNone, "Deleting items ...",
                       [this](TReferentItem* item) { DeleteOneItem(item); });
      deleteContext_ = nullptr;
      // Committed here rather than through the session's Commit, so that a
      // refused commit is answered like a refused item: all rolled back.
      TRefTransactionManager* manager = GetRefTransactionManagerObject();
      if (manager != nullptr && !manager->Commit())
        throw Exception(manager->LastError.empty() ? Translate(kNotDeleted) : manager->LastError);
      SetRefTransactionActive(false);
    }
  } catch (const EAbort&) {
    host_.RedrawRows();
    return false;
  } catch (const Exception& e) {
    failure = e.Message();
  }
  host_.RedrawRows();
  if (!failure.empty()) RefEditError(failure + "\n\n" + Translate(kNotDeleted), "");
  return failure.empty();
}

void TRefEditTransfer::DeleteOneItem(TReferentItem* object) {
  const int row = host_.EditRows().RowOf(object);
  if (row >= 0) object = host_.EditRows().Rows()[size_t(row)].second;
  if (IsItemDeleted(object)) return;
  const std::vector<TReferentItem*> subitems = SubitemsOf(object);
  if (!subitems.empty()) {
    if (TCustomNamedClassifierItem* named = AsNamed(object);
        named != nullptr && HasItemStatus(object) && named->GetStatus() != rsInactive) {
      object->BeginEdit();
      named->SetStatus(rsInactive);
      object->Post();
    }
    TReferentItem* previous = deleteContext_;
    deleteContext_ = object;
    ScopeExit restore([&] { deleteContext_ = previous; });
    for (size_t i = subitems.size(); i-- > 0;)
      if (MainParentOf(subitems[i]) == object) DeleteOneItem(subitems[i]);
  }
  if (deleteContext_ == nullptr || deleteContext_ == object) {
    host_.DeleteOne(object);
    return;
  }
  // Inside a group's run only the group's own subitems go, and only with a
  // status like the group's: anything else stops the whole run.
  if (MainParentOf(object) != deleteContext_ || HasItemStatus(object) != HasItemStatus(deleteContext_))
    throw Exception(Format(Translate("Item %s can not be deleted together with %s"),
                           {TVarRec(object->GetItemName()), TVarRec(deleteContext_->GetItemName())}));
  host_.DeleteOne(object);
}

void TRefEditTransfer::DeleteStored(TReferentItem* item) {
  if (TCustomNamedClassifierItem* named = AsNamed(item); named != nullptr && HasItemStatus(item)) {
    item->BeginEdit();
    ScopeFail cancel([item] {
      if (item->IsEditing()) item->Cancel();
    });
    named->SetStatus(rsDeleted);
    item->Post();
    return;
  }
  host_.RemoveFromViews(item);
  item->Delete(0, false);
}

bool TRefEditTransfer::RecoverItems(std::vector<TReferentItem*> items) {
  if (!host_.Session().Send(false) || items.empty()) return false;
  if (!RefEditConfirm(host_.Dialogs(), ConfirmRecoverText(ItemsText(items)))) return false;
  host_.BeginUpdate();
  ScopeExit end([this] { host_.EndUpdate(); });
  TRunFlag recovering(recovering_);
  std::string failure;
  try {
    ProcessItemsList(&items, "recovering", true, true, aviNone, "Recovering items ...",
                     [this](TReferentItem* item) { RecoverItem(item); });
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    failure = e.Message();
  }
  host_.RedrawRows();
  if (!failure.empty()) RefEditError(failure + "\n\n" + Translate(kNotRecovered), "");
  return failure.empty();
}

void TRefEditTransfer::RecoverItem(TReferentItem* item) {
  TCustomNamedClassifierItem* named = AsNamed(item);
  if (named == nullptr || !HasItemStatus(item) || !IsItemDeleted(item)) return;
  if (TReferentItem* parent = MainParentOf(item); parent != nullptr && IsItemDeleted(parent)) RecoverItem(parent);
  item->BeginEdit();
  ScopeFail cancel([item] {
    if (item->IsEditing()) item->Cancel();
  });
  named->SetStatus(static_cast<TRecordStatus>(host_.RestoreStatus(item)));
  item->Post();
}

}  // namespace vq
