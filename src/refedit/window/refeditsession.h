// The editor window's edit session: which kind of objects hold pending
// changes (groups or items, edited or added), the server locks taken for
// them, the run states of a send (saving, sending, undoing) and the pause
// after a failed send. The window owns one and asks it before every send;
// the session knows nothing of views. GUI thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "inspector/base/objinspector.h"

namespace vq {

class TReferentCollection;
class TReferentItem;

class TRefEditSession {
 public:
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
