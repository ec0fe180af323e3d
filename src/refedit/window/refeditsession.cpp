#include "refedit/window/refeditsession.h"

#include <algorithm>
#include <cstdlib>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "refedit/wait/waitservices.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "ui/debugconsole.h"
#include "ui/waitcursor.h"

namespace vq {
namespace {

constexpr int kFailedSendGuardMs = 500;
constexpr const char* kSaveFailed = "An error occured while trying to save changes. Changes will be discarded.";
constexpr const char* kSaveRunning = "The changes are being saved. Please wait until the save ends.";

// The refusal of a record lock, naming the station the server says holds it.
[[noreturn]] void RaiseLockRefused(TReferentItem* item) {
  const std::string owner = LastLockOwner();
  ProcessErrorDescr(eLockedBy, {TVarRec(item->GetItemName()), TVarRec(item->GetCodeStr()),
                                TVarRec(item->GetCollection()->GetCollectionName()), TVarRec(owner),
                                TVarRec(GetStationDisplayName(owner))});
  throw Exception("Can not lock item");
}

}  // namespace

void TRefEditSession::SetChangeCount(int count) {
  if (count > 0) modified_ = mmItems;
  changeCount_ = count;
}

void TRefEditSession::Clear() {
  changeCount_ = 0;
  added_ = mmNone;
  modified_ = mmNone;
}

void TRefEditSession::LockForEdit(const std::vector<TReferentItem*>& objects, std::vector<TReferentItem*>& locked) {
  for (TReferentItem* item : objects) {
    TReferentCollection* c = item->GetCollection();
    if (item->HasFlag(TReferentItem::rfNew) || item->HasFlag(TReferentItem::rfLocked) || c == nullptr ||
        !c->GetLockOnEdit())
      continue;
    if (!item->LockRecord(false, 0)) RaiseLockRefused(item);
    locked.push_back(item);
    editLocks_.emplace_back(c, item->GetIdent());
  }
}

void TRefEditSession::ReleaseEditLocks() {
  std::vector<std::pair<TReferentCollection*, int32_t>> locks;
  locks.swap(editLocks_);
  for (const auto& [collection, ident] : locks) {
    TReferentItem* item = collection->Find(ident);
    if (item != nullptr && !item->IsEditing() && item->HasFlag(TReferentItem::rfLocked)) item->UnlockRecord(0);
  }
}

bool TRefEditSession::RecentlyFailed() const {
  return failedSet_ && std::abs(TickCountDiff(failedAt_, GetTickCount())) < kFailedSendGuardMs;
}

void TRefEditSession::MarkFailed() {
  failedSet_ = true;
  failedAt_ = GetTickCount();
}

bool TRefEditSession::Send(bool undo) {
  TDebugBlock block("%S.sendModified", {TVarRec(host_.FormClassName())});
  const bool appClosing = ApplicationClosingHook();
  if (RecentlyFailed() && !appClosing) return false;
  if (host_.Destroying()) return false;
  // While the changes go to the server the window still takes events: a
  // command that changes data (they all ask here first) is refused until
  // the save ends.
  if (sending_) {
    if (!undo) RefEditError(Translate(kSaveRunning), "");
    return false;
  }
  if (host_.ReadOnly()) return true;
  if (host_.Adding() || appClosing || undoing_ || (!undo && InSend()) || !Pending()) return true;
  if (undo && saving_) return false;
  if (undo && IsRefTransactionActive()) {
    Rollback();
    return true;
  }
  TWaitCursor busy;
  auto depth = SendScope();
  auto undoing = UndoingScope(undo);
  const bool sent = ApplyPending();
  if (sent) {
    ReleaseEditLocks();
    Clear();
  } else {
    MarkFailed();
  }
  return sent;
}

bool TRefEditSession::ApplyPending() {
  std::string message;
  int helpContext = 0;
  try {
    if (modified_ == mmGroups || added_ == mmGroups) {
      std::vector<TReferentItem*> groups = host_.SelectedGroups();
      SendObjects(groups);
    } else {
      SendObjects(host_.SelectedRows());
    }
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    message = e.Message();
    helpContext = e.HelpContext;
  }
  bool result = false;
  if (saving_) {
    RefEditError(message, "");
    host_.FocusErrorProperty(helpContext);
  } else if (undoing_) {
    if (RefEditError(message, "Can not continue. Exit program?")) RequestApplicationCloseHook();
  } else if (RefEditError(message, "Undo changes and continue?")) {
    result = Undo();
  } else {
    host_.FocusErrorProperty(helpContext);
  }
  NotifyAllFormsHook();
  return result;
}

void TRefEditSession::SendObjects(std::vector<TReferentItem*>& objects) {
  host_.BeginUpdate();
  ScopeExit end([this] { host_.EndUpdate(); });
  // Ends before the queued changes are applied, which may ask to go on.
  auto sending = SendingScope();
  const std::string message = undoing_ ? "Undoing changes ..." : "Saving changes ...";
  const TCommonAVI kind = undoing_ ? aviUndo : aviCopyFile;
  if (modified_ == mmNone)
    for (TReferentItem* item : objects)
      if (item->IsEditing() && item->HasFlag(TReferentItem::rfNew)) host_.Uninspect(item);
  if (!undoing_) host_.CheckRequiredProperties();
  ProcessItemsList(&objects, "sending", true, true, kind, message,
                   [this](TReferentItem* item) { host_.SendObject(item); });
  Commit();
}

bool TRefEditSession::Commit() {
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  if (manager == nullptr) return true;
  TWaitCursor busy;
  bool committed = false;
  std::string failure;
  try {
    TWaitWindowOptions options;
    options.Avi = aviCopyFile;
    RunWithWaitWindow([&] { committed = manager->Commit(); }, "Saving changes ...", options);
    return committed;
  } catch (const Exception& e) {
    failure = e.Message();
  }
  RefEditError(failure + "\n\n" + Translate(kSaveFailed), "");
  Rollback();
  return false;
}

void TRefEditSession::Rollback() {
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  if (manager == nullptr) return;
  TWaitCursor busy;
  host_.BeginUpdate();
  ScopeExit end([this] { host_.EndUpdate(); });
  host_.DropNewObjects();
  ScopeExit after([this] {
    host_.RolledBack();
    Clear();
  });
  TWaitWindowOptions options;
  options.Avi = aviCopyFile;
  RunWithWaitWindow([manager] { manager->Rollback(); }, "Undoing changes ...", options);
}

bool TRefEditSession::Save() {
  auto saving = SavingScope();
  const TvqModifiedMode old = modified_;
  if (added_ != mmNone) modified_ = added_;
  if (Send(false)) {
    RefEditSavedHook();
    return true;
  }
  modified_ = old;
  return false;
}

bool TRefEditSession::BeginEdit(const std::vector<TReferentItem*>& objects) {
  if (objects.empty() || modified_ != mmNone) return true;
  TWaitCursor busy;
  std::vector<TReferentItem*> locked;
  try {
    // Inside a transaction an edit only counts its lock, and the commit
    // expects the station to hold it: with lock-on-edit the server locks are
    // taken here, before the transaction starts, so a refusal comes now.
    if (!IsRefTransactionActive()) LockForEdit(objects, locked);
    SetRefTransactionActive(true);
    for (TReferentItem* item : objects)
      if (!item->HasFlag(TReferentItem::rfNew)) item->BeginEdit();
  } catch (const Exception& e) {
    const std::string message = e.Message();
    for (TReferentItem* item : objects) {
      if (item->IsEditing())
        item->Cancel();
      else if (std::find(locked.begin(), locked.end(), item) != locked.end())
        item->UnlockRecord(0);
    }
    SetRefTransactionActive(false);
    RefEditError(message, "");
    return false;
  }
  return true;
}

void TRefEditSession::CancelEdits(TvqModifiedMode mode) {
  if (mode == mmItems || mode == mmGroups)
    for (TReferentItem* item : mode == mmGroups ? host_.SelectedGroups() : host_.SelectedRows())
      if (!item->HasFlag(TReferentItem::rfNew) && item->IsEditing()) item->Cancel();
  RestoreModified();
}

}  // namespace vq
