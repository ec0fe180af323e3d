// Transactions per alias: each open local database has one manager that turns
// the engine's flat transaction into a nestable one owned by a single thread.
// The outermost start begins the engine transaction, the outermost commit
// commits, and a rollback at any depth rolls back at once for every level.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "localdb/base/dbintf.h"

namespace vq {

// A recursive mutex whose timed wait reads the process clock (so tests drive
// it with a manual clock). A thread may take it again while it holds it; each
// take needs one release. A task that waits gives up the task baton meanwhile.
class TTransactionMutex {
 public:
  // Takes the mutex without waiting; false when another thread holds it.
  bool TryLock();
  // Waits up to timeoutMs; false when it is still held by another thread.
  bool TryLockFor(std::int64_t timeoutMs);
  void Lock();
  // Releases once; raises EAssertionFailed when the caller does not hold it.
  void Unlock();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint32_t owner_ = 0;
  int count_ = 0;
};

// The operating-system thread identifier of the caller, as messages print it.
std::uint32_t CurrentThreadID();

class IDBTransactionManager {
 public:
  virtual ~IDBTransactionManager() = default;
  // Starts a level; allowNested false requires no open level. Always 0.
  virtual int StartTransaction(bool allowNested, const std::string& caller) = 0;
  virtual int TransactionCount() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Raises EOtherTransactionExists when another thread holds a running transaction.
  virtual void CheckThread() = 0;
  // Raises ETransactionException when the manager was made for another class.
  virtual void CheckDriverClass(TVQDBIntfClass driver) = 0;
  virtual TTransactionMutex& GetMutex() = 0;
  // "<no transaction>" at depth 0, else "Driver(alias) from caller".
  virtual std::string GetDescription() = 0;
  // Work that belongs to the running transaction but may wait for its end:
  // action(true) runs just before the outermost commit (inside the
  // transaction; a failure stops the commit), action(false) when the
  // transaction is rolled back. Without a running transaction action(true)
  // runs at once. Called on the thread that owns the transaction.
  virtual void DeferUntilEnd(std::function<void(bool committed)> action) = 0;
};

class TTransactionManager : public IDBTransactionManager {
 public:
  TTransactionManager(TVQDBIntfClass driver, std::string alias);

  int StartTransaction(bool allowNested, const std::string& caller) override;
  int TransactionCount() override;
  void Commit() override;
  void Rollback() override;
  void CheckThread() override;
  void CheckDriverClass(TVQDBIntfClass driver) override;
  TTransactionMutex& GetMutex() override { return mutex_; }
  std::string GetDescription() override;
  void DeferUntilEnd(std::function<void(bool committed)> action) override;

  // How long a start waits for a mutex held without a running transaction.
  static constexpr std::int64_t kWaitMs = 2000;

 private:
  std::string Prefix() const;
  void StateCheck(bool expected);
  void StartedCheck();
  void EndLevel();
  void CancelDeferred();

  // Lock order: state_ before the engine's own lock (a start, a commit and
  // the state checks call the engine under it). What runs under the
  // engine's lock (row hooks, statements of the engine's own bookkeeping)
  // calls TransactionCount, CheckThread and DeferUntilEnd: those take no
  // state_, only deferredLock_, which is held around nothing.
  TVQDBIntfClass driver_;
  std::string alias_;
  std::string lastCaller_;
  std::recursive_mutex state_;
  TTransactionMutex mutex_;
  std::atomic<std::uint32_t> ownerThread_{0};  // written under state_
  std::atomic<int> depth_{0};                  // written under state_
  std::atomic<bool> rolledBack_{false};        // written under state_
  std::mutex deferredLock_;
  std::vector<std::function<void(bool)>> deferred_;  // guarded by deferredLock_
};

// Starts a level on construction and rolls it back on destruction unless
// Commit was called: the caller pattern "start, work, commit, on error
// rollback and re-raise" as a scope.
class TTransactionScope {
 public:
  TTransactionScope(IDBTransactionManagerPtr manager, const std::string& caller, bool allowNested = true);
  ~TTransactionScope();
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;
  void Commit();

 private:
  IDBTransactionManagerPtr manager_;
  bool done_ = false;
};

}  // namespace vq
