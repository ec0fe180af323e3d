// The editor window's edit session: which kind of objects hold pending
// changes (groups or items, edited or added), the server locks taken for
// them, the run states of a send (saving, sending, undoing), the pause
// after a failed send, and the send itself: the pending objects posted (or
// taken back) one by one, then the transaction committed, or rolled back
// after a failure. The window owns one; the session reaches the window
// only through IRefEditSessionHost and knows nothing of views. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "inspector/base/objinspector.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TReferentCollection;
class TReferentItem;

// What the window tells the user when something failed: the message, and
// with a question (non-empty) whether the answer is Yes. Asked through the
// program's dialogs: the program's error box where they show windows, else
// an error message, or a choice of Yes and No, to whoever answers them.
bool RefEditError(const std::string& message, const std::string& question);
// Told after a successful save (message 1435: the shell updates its menu state).
inline Hook<void()> RefEditSavedHook{[] {}};
inline const TRequiredHook kRefEditSavedRequired{"RefEditSavedHook", RefEditSavedHook};
// Message 1433 to every form after a failed send.
inline Hook<void()> NotifyAllFormsHook{[] {}};
inline const TRequiredHook kNotifyAllFormsRequired{"NotifyAllFormsHook", NotifyAllFormsHook};
// Asks the program to close once (after a failed undo).
inline Hook<void()> RequestApplicationCloseHook{[] {}};
inline const TRequiredHook kRequestApplicationCloseRequired{"RequestApplicationCloseHook", RequestApplicationCloseHook};
// Whether the program is closing: pending sends then give way.
inline Hook<bool()> ApplicationClosingHook{[] { return false; }};

// What the edit session needs of the window: whether it sends at all, the
// objects the edits are pending on, the form's send of one of them, and the
// views it keeps in step with a send.
class IRefEditSessionHost {
 public:
  virtual ~IRefEditSessionHost() = default;
  // Names the window's send in the debug console.
  virtual std::string FormClassName() const = 0;
  // A window that goes sends nothing; a read-only one, or one whose add
  // command runs (it sends by itself), has nothing to send.
  virtual bool Destroying() const = 0;
  virtual bool ReadOnly() const = 0;
  virtual bool Adding() const = 0;
  // The pending objects: the selected rows' items (the selection itself,
  // which a send may shrink) or the tree's selected groups.
  virtual std::vector<TReferentItem*>& SelectedRows() = 0;
  virtual std::vector<TReferentItem*> SelectedGroups() = 0;
  // Posts one object, or takes it back while undoing (the form's step); a
  // failure raises and ends the run.
  virtual void SendObject(TReferentItem* object) = 0;
  // Redraws wait until as many EndUpdate as BeginUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The inspector: an item leaves it; the required values are checked
  // before a save; the property a failure names takes the focus.
  virtual void Uninspect(TReferentItem* item) = 0;
  virtual void CheckRequiredProperties() = 0;
  virtual void FocusErrorProperty(int helpContext) = 0;
  // A rollback: the new objects leave rows, tree and inspector first, then
  // the inspector reads its values again.
  virtual void DropNewObjects() = 0;
  virtual void RolledBack() = 0;
};

class TRefEditSession {
 public:
  explicit TRefEditSession(IRefEditSessionHost& host) : host_(host) {}
  TRefEditSession(const TRefEditSession&) = delete;
  TRefEditSession& operator=(const TRefEditSession&) = delete;

  // Sets one of the session's run states for a scope and restores the old one.
  class TRunState {
   public:
    TRunState(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~TRunState() { flag_ = old_; }
    TRunState(const TRunState&) = delete;
    TRunState& operator=(const TRunState&) = delete;

   private:
    bool& flag_;
    bool old_;
  };

  // What the inspector's edits changed, and what the add commands made.
  TvqModifiedMode Modified() const { return modified_; }
  void SetModified(TvqModifiedMode mode) { modified_ = mode; }
  TvqModifiedMode Added() const { return added_; }
  void SetAdded(TvqModifiedMode mode) { added_ = mode; }
  // Whether anything waits to be sent or taken back.
  bool Pending() const { return modified_ != mmNone || added_ != mmNone; }
  // Kept when an edit button opens, so a cancelled edit restores it.
  void RememberModified() { savedModified_ = modified_; }
  void RestoreModified() { modified_ = savedModified_; }
  // Changes made outside the inspector (copies, moves); any marks items modified.
  int ChangeCount() const { return changeCount_; }
  void SetChangeCount(int count);
  bool SaveUndoEnabled() const { return modified_ != mmNone || changeCount_ > 0; }
  // After a successful send or a rollback nothing is pending.
  void Clear();

  // --- the send
  // Sends what is pending (undo: takes it back) in one transaction. True
  // when nothing had to go, or it went; a send refused meanwhile (a send
  // running, one that failed a moment ago, an undo while saving) is false.
  // A failure asks the user, who may undo and go on.
  bool Send(bool undo);
  // Sends the added objects as the edited ones; a success tells the program.
  bool Save();
  bool Undo() { return Send(true); }
  // Commits the transaction (none: true); a failure is shown and rolls it back.
  bool Commit();
  // Rolls the transaction back: the new objects go, nothing is pending.
  void Rollback();
  // Starts editing the saved objects inside a transaction (locking them on
  // the server with lock-on-edit); false after showing the refusal.
  bool BeginEdit(const std::vector<TReferentItem*>& objects);
  // A cancelled edit button: the edits of the selected objects of mode go,
  // and the pending mode it found comes back.
  void CancelEdits(TvqModifiedMode mode);

  // With lock-on-edit, locks the saved objects on the server before a
  // transaction changes them; each lock taken goes to locked and is kept
  // until ReleaseEditLocks. Raises 428 naming the holder when one is refused.
  void LockForEdit(const std::vector<TReferentItem*>& objects, std::vector<TReferentItem*>& locked);
  // Frees the kept locks that no edit holds any more (an edit the save left
  // unchanged still holds one).
  void ReleaseEditLocks();

  // Sends that keep failing are refused for a while: one error box, not one per retry.
  bool RecentlyFailed() const;
  void MarkFailed();

  // The run states of a send. A send inside a send is refused unless it undoes.
  bool Saving() const { return saving_; }
  bool Sending() const { return sending_; }
  bool Undoing() const { return undoing_; }
  bool InSend() const { return sendDepth_ > 0; }
  [[nodiscard]] TRunState SavingScope() { return {saving_, true}; }
  [[nodiscard]] TRunState SendingScope() { return {sending_, true}; }
  [[nodiscard]] TRunState UndoingScope(bool undo) { return {undoing_, undo}; }
  // Counts a send for its scope.
  class TSendScope {
   public:
    explicit TSendScope(int& depth) : depth_(depth) { ++depth_; }
    ~TSendScope() { --depth_; }
    TSendScope(const TSendScope&) = delete;
    TSendScope& operator=(const TSendScope&) = delete;

   private:
    int& depth_;
  };
  [[nodiscard]] TSendScope SendScope() { return TSendScope(sendDepth_); }

 private:
  bool ApplyPending();
  void SendObjects(std::vector<TReferentItem*>& objects);

  IRefEditSessionHost& host_;
  TvqModifiedMode modified_ = mmNone;
  TvqModifiedMode added_ = mmNone;
  TvqModifiedMode savedModified_ = mmNone;
  std::vector<std::pair<TReferentCollection*, int32_t>> editLocks_;
  int changeCount_ = 0;
  int sendDepth_ = 0;
  bool saving_ = false;
  // The pending changes are on their way to the server.
  bool sending_ = false;
  bool undoing_ = false;
  bool failedSet_ = false;
  uint32_t failedAt_ = 0;
};

}  // namespace vq
