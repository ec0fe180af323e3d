// The server half of reference transactions: a client's action list is
// applied as one transaction. Every action is checked first, then applied;
// a failure undoes the applied actions last first from their rollback
// images, closes all actions and rolls back the local database transactions
// of the collections involved, so nothing of the failed commit remains.
// Commits run one at a time (a task-aware section); each runs on the worker
// task of the remote call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/system/tasks.h"
#include "rtl/hook.h"
#include "rtl/intf.h"

namespace vq {

class TActionItem;
class TActionCollection;
class TReferentCollection;
class TReferentItem;
class TRefServerTransactions;
class IItemSaveLoadIntf;
struct TNetReadEcho;

// The two commit hooks are the server program's commit log, which lives above
// this library; its start-up sets them and its stop resets them.
// Keeps, inside the commit and before its answer, the collections that no
// database store keeps (the server's file-kept ones, as a record of its log);
// raising refuses the commit. Answers the point of the log the commit's
// answer waits for (0: nothing to wait for). Called again with undone after a
// refused commit's memory was undone, to keep that state (failures then are
// dropped).
inline Hook<uint64_t(bool undone)> ServerCommitKeepHook{[](bool) -> uint64_t { return 0; }};
// Waits until the server's log is durable up to point. A commit calls it
// inside the commit lock, before its database transaction commits and its
// collections are left: raising undoes the commit as a refused keep does,
// so its writer's answer and what the server serves agree. The commit's
// events, held until then, leave before its answer (PassServerEvent).
inline Hook<void(uint64_t point)> ServerCommitDurableHook{[](uint64_t) {}};
// How long refused database transactions are retried before the providers
// are asked with the time-out flag, in ms of the clock. The local-database
// layer reads it too.
inline int32_t DBTransactionWaitTimeout = 20000;

// One link of the chain that does the per-action work of a server commit.
class IRefServerActionProcessor : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{2EC3D7C8-BB2B-44C2-88AE-6C8F7C6F0965}");
  // Fills the item from the action's Parameter.
  virtual void ReadActionParameter(TActionItem* action, const std::string& station, TReferentItem* item) = 0;
  // The item that will receive a write; the check set action->New when it
  // found none.
  virtual TReferentItem* FindItemForWrite(TReferentCollection* collection, const std::string& station,
                                          TActionItem* action) = 0;
  // The item to delete, or null.
  virtual TReferentItem* FindItemForDelete(TReferentCollection* collection, TActionItem* action) = 0;
  virtual void CheckAction(TActionItem* action, const std::string& station) = 0;
  virtual void CommitAction(TActionItem* action, const std::string& station) = 0;
  // Binds the processor to its transactions and to the next of the chain.
  virtual void Init(TRefServerTransactions* transactions, IRefServerActionProcessor* next) = 0;

 protected:
  ~IRefServerActionProcessor() = default;
};

class TRefServerTransactions {
 public:
  // States of a commit: 0 -> 1 -> 3 -> 0 on success, 1 -> 2 when a check
  // fails, 3 -> 4 when applying fails.
  enum : uint8_t { tsIdle = 0, tsChecking = 1, tsCheckFailed = 2, tsApplying = 3, tsApplyFailed = 4 };

  TRefServerTransactions();
  ~TRefServerTransactions();
  TRefServerTransactions(const TRefServerTransactions&) = delete;
  TRefServerTransactions& operator=(const TRefServerTransactions&) = delete;

  // Applies actions for station, all or nothing: true, or the first failure
  // raised again after everything was undone. Aborts silently (EAbort) while
  // the reference manager stops. The list is worked on in place (no copy of
  // its images): its actions keep the server's fields (New, RollbackInfo...).
  // The events of the commit leave once it is durable (ServerCommitDurableHook).
  bool Commit(const std::string& station, TActionCollection& actions);
  // Takes the collection into the running transaction once, in exclusive
  // mode (445 when another task keeps it past the wait time-out).
  void JoinCollection(TReferentCollection* collection);
  bool HasJoined(const std::string& name) const;
  // The running commit acts on the collection (joined or not).
  bool Touches(const std::string& name) const;
  // The collection an action names (see ActionCollection), found once for a
  // run of actions of one collection within the running commit.
  TReferentCollection* CollectionOf(TActionItem* action);
  // Every joined collection leaves its exclusive mode; none stays joined.
  void LeaveJoinedCollections();
  // The running commit holds an action of ident in the collection named
  // name (without case). The actions are indexed at the first question of a
  // commit: an undo asks once per undone action.
  bool HoldsActionOf(int32_t ident, const std::string& name);

  tTaskCriticalSection Lock;
  TActionCollection* Actions = nullptr;  // the list being committed, else null
  std::vector<std::string> Collections;
  // Every collection the running commit acts on, joined or not.
  std::vector<std::string> Touched;
  // Tasks that wait for the running commit's end (WaitServerCommitOf).
  std::vector<int> Readers;
  std::vector<IPtr<IItemSaveLoadIntf>> Providers;
  uint8_t State = tsIdle;
  int CommitTask = -1;
  std::string Station;
  bool Committing = false;
  uint64_t Commits = 0;  // commits begun, the running one's number while Committing
  IPtr<IRefServerActionProcessor> Processor;

 private:
  // The commit under the lock; answers the point of the log to wait for.
  uint64_t CommitLocked(const std::string& station, TActionCollection& actions);
  void BeginDBTransactions();
  void EndDBTransactions(bool success);
  void CommitDBTransactions();
  // mode 1 undoes applied actions, mode 0 closes actions that will not take effect.
  void RollbackActions(int32_t count, int mode);

  // HoldsActionOf's index: the actions' collection names by item ident,
  // made in the commit numbered indexedCommit_ while in indexedState_ (an
  // apply may still set an action's ident; an undo changes none).
  std::unordered_multimap<int32_t, const std::string*> actionsByIdent_;
  uint64_t indexedCommit_ = 0;
  uint8_t indexedState_ = tsIdle;
  // CollectionOf's last answer, valid within the commit it was found in.
  uint64_t lastCommit_ = 0;
  std::string lastName_;
  TReferentCollection* lastCollection_ = nullptr;
};

// The local database's save/load interface of a collection, or none.
IPtr<IItemSaveLoadIntf> GetItemSaveLoadIntf(TReferentCollection* collection);
// The collection an action names: 405 when unknown, 387 without synchroniser.
TReferentCollection* ActionCollection(TActionItem* action);
// The process's server transactions, made on first use.
TRefServerTransactions* ServerTransactions();
// The process's server transactions when they exist, else null.
TRefServerTransactions* ServerTransactionsIfAny();
// Drops the process's server transactions (tests).
void FreeServerTransactions();
// The server entry of a commit: above 1000 actions logs the count of
// actions per collection (33), then commits.
bool CommitActions(const std::string& station, TActionCollection& actions);
// Forwards to the processor chain; asserts that the transactions exist.
void ReadActionParameter(TActionItem* action, const std::string& station, TReferentItem* item);

// While a write action is applied to item: the event that tells of the write
// may carry the station's image itself instead of a new one, as long as the
// image is still what the item holds (TNetWriter::ImageIsObject). A scope
// opened inside another of the thread does nothing.
class TAppliedImageScope {
 public:
  TAppliedImageScope(TReferentItem* item, const std::string& image);
  ~TAppliedImageScope();
  TAppliedImageScope(const TAppliedImageScope&) = delete;
  TAppliedImageScope& operator=(const TAppliedImageScope&) = delete;

 private:
  bool active_ = false;
};
// The echo to fill while image is read into item inside that scope; else null.
TNetReadEcho* AppliedImageEcho(TReferentItem* item, const std::string& image);
// The image applied to item when it is still what item holds; else null.
const std::string* AppliedImageOf(TReferentItem* item);
bool IsServerCommitRunning();
// Sleeps in 100 ms steps while a commit runs.
void WaitServerCommitEnd();
// Returns once no commit of another task acts on the collection (giving up
// the baton meanwhile): what a running commit changed is read only once it
// is kept or undone.
void WaitServerCommitOf(TReferentCollection* collection);
// The task signal that ends a WaitServerCommitOf.
inline constexpr int32_t kCommitEndSignal = 16453;
// False only for the committing task while its commit undoes a failure.
bool ServerCommitAllowsTask();
// A running commit holds an action of the item (collection name without case).
bool IsItemInServerTransaction(TReferentItem* item);

}  // namespace vq
