#include "localdb/base/dbtrans.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "kernel/taskkernel.h"
#include "rtl/clockwait.h"
#include "rtl/scopeguard.h"

namespace vq {

// Asked several times per saved item: the kernel is asked once per thread.
std::uint32_t CurrentThreadID() {
  thread_local const auto id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  return id;
}

namespace {

std::string Hex8(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.8xh", v);
  return buf;
}

// Class name and message of the exception being handled, if any.
bool HandledException(std::string& className, std::string& message) {
  std::exception_ptr p = std::current_exception();
  if (!p) return false;
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    className = e.ClassName();
    message = e.Message();
  } catch (const std::exception& e) {
    className = "Exception";
    message = e.what();
  } catch (...) {
    className = "Exception";
    message = "unknown exception";
  }
  return true;
}

const char* BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

bool TTransactionMutex::TryLock() {
  std::lock_guard<std::mutex> g(m_);
  std::uint32_t me = CurrentThreadID();
  if (count_ > 0 && owner_ != me) return false;
  owner_ = me;
  ++count_;
  return true;
}

bool TTransactionMutex::TryLockFor(std::int64_t timeoutMs) {
  // The owner may be a task that needs the baton to get to its release.
  TBatonRelease baton;
  std::unique_lock<std::mutex> g(m_);
  std::uint32_t me = CurrentThreadID();
  if (!ClockWait(g, cv_, std::max<std::int64_t>(timeoutMs, 0), [&] { return count_ == 0 || owner_ == me; }))
    return false;
  owner_ = me;
  ++count_;
  return true;
}

void TTransactionMutex::Lock() {
  TBatonRelease baton;
  std::unique_lock<std::mutex> g(m_);
  std::uint32_t me = CurrentThreadID();
  ClockWait(g, cv_, -1, [&] { return count_ == 0 || owner_ == me; });
  owner_ = me;
  ++count_;
}

void TTransactionMutex::Unlock() {
  std::lock_guard<std::mutex> g(m_);
  if (count_ <= 0 || owner_ != CurrentThreadID())
    AssertFailed("TTransactionMutex.Unlock: not held by the calling thread", __FILE__, __LINE__);
  if (--count_ == 0) {
    owner_ = 0;
    cv_.notify_all();
  }
}

TTransactionManager::TTransactionManager(TVQDBIntfClass driver, std::string alias)
    : driver_(driver), alias_(std::move(alias)) {}

std::string TTransactionManager::Prefix() const {
  return std::string("TTransactionManager ") + driver_->ClassName() + "(" + alias_ + ")";
}

int TTransactionManager::TransactionCount() {
  // Asked from the engine's row hooks, under the engine's lock: no state_.
  return depth_.load();
}

void TTransactionManager::StateCheck(bool expected) {
  std::lock_guard<std::recursive_mutex> g(state_);
  bool manager = depth_ > 0;
  bool engine = driver_->InternalIsInTransaction(alias_);
  if (expected == manager && manager == engine) return;
  std::string tail, cls, msg;
  if (HandledException(cls, msg)) tail = ", while " + cls + "(" + msg + ")";
  throw ETransactionException(Prefix() + ": InTransaction state differs. Need " + BoolText(expected) +
                              ", TTransactionManager " + BoolText(manager) + " (last started from thread " +
                              Hex8(ownerThread_) + "), " + driver_->ClassName() + " " + BoolText(engine) + tail);
}

void TTransactionManager::StartedCheck() {
  std::lock_guard<std::recursive_mutex> g(state_);
  if (depth_ <= 0) {
    std::string cls, msg;
    if (HandledException(cls, msg))
      throw ETransactionException(Prefix() + ": No transaction started, while " + cls + "(" + msg + ")");
    throw ETransactionException(Prefix() + ": No transaction started");
  }
  CheckThread();
  StateCheck(true);
}

void TTransactionManager::CheckThread() {
  // Asked by statements run under the engine's lock: no state_.
  const std::uint32_t owner = ownerThread_.load();
  if (depth_.load() > 0 && owner != CurrentThreadID())
    throw EOtherTransactionExists("Transaction now running in thread " + Hex8(owner));
}

void TTransactionManager::CheckDriverClass(TVQDBIntfClass driver) {
  if (driver != driver_)
    throw ETransactionException(std::string("Transaction manager was created for ") + driver_->ClassName() + "(" +
                                alias_ + ") but called for " + (driver ? driver->ClassName() : "nil"));
}

int TTransactionManager::StartTransaction(bool allowNested, const std::string& caller) {
  if (!mutex_.TryLock()) {
    CheckThread();
    if (!mutex_.TryLockFor(kWaitMs)) {
      CheckThread();
      throw ETransactionException(Prefix() +
                                  ": transaction in manager is not started, but transaction mutex locked by other "
                                  "thread. Call from " +
                                  Hex8(ownerThread_));
    }
  }
  ScopeFail unlock([&] { mutex_.Unlock(); });
  std::lock_guard<std::recursive_mutex> g(state_);
  if (!allowNested) StateCheck(false);
  ++depth_;
  ScopeFail undoDepth([&] { --depth_; });
  lastCaller_ = caller;
  if (depth_ == 1) {
    ownerThread_ = CurrentThreadID();
    if (rolledBack_) AssertFailed("TTransactionManager.StartTransaction: rolled back flag is set", __FILE__, __LINE__);
    driver_->InternalStartTransaction(alias_);
  } else {
    CheckThread();
  }
  StateCheck(true);
  return 0;
}

void TTransactionManager::EndLevel() {
  std::lock_guard<std::recursive_mutex> g(state_);
  if (depth_ <= 0) return;
  if (depth_ == 1) rolledBack_ = false;
  --depth_;
  mutex_.Unlock();
}

void TTransactionManager::Commit() {
  std::lock_guard<std::recursive_mutex> g(state_);
  // After an inner rollback the engine is out of its transaction, so the
  // state check would hide the reason; report the rollback first.
  if (depth_ > 0 && rolledBack_) {
    CheckThread();
    throw ETransactionException(
        Prefix() + ": Internal transaction is rolled back and transaction can not be commited! (" + lastCaller_ + ")");
  }
  StartedCheck();
  if (rolledBack_)
    throw ETransactionException(
        Prefix() + ": Internal transaction is rolled back and transaction can not be commited! (" + lastCaller_ + ")");
  if (depth_ == 1) {
    // Deferred work runs first; when it fails the transaction stays open
    // for the caller's rollback. Work deferred by deferred work (a receiver
    // of the rows it wrote) runs in the same commit, not the next one.
    for (;;) {
      std::vector<std::function<void(bool)>> actions;
      {
        std::lock_guard<std::mutex> d(deferredLock_);
        actions.swap(deferred_);
      }
      if (actions.empty()) break;
      for (size_t i = 0; i < actions.size(); ++i) {
        // What has not run stays deferred for the rollback.
        ScopeFail keepRest([&] {
          std::lock_guard<std::mutex> d(deferredLock_);
          for (size_t j = i + 1; j < actions.size(); ++j) deferred_.push_back(std::move(actions[j]));
        });
        actions[i](true);
      }
    }
  }
  lastCaller_.clear();
  if (depth_ == 1) {
    // A refused COMMIT (a full disk) ends the transaction all the same: the
    // engine's half is rolled back and the level ends, so the next
    // transaction starts from a clean state.
    ScopeFail ended([&] {
      ScopeExit level([&] { EndLevel(); });
      if (driver_->InternalIsInTransaction(alias_)) driver_->InternalRollback(alias_);
    });
    driver_->InternalCommit(alias_);
  }
  EndLevel();
}

void TTransactionManager::DeferUntilEnd(std::function<void(bool committed)> action) {
  // Called from the engine's row hooks, under the engine's lock: no state_.
  // The owner's own thread calls it, so the level cannot end meanwhile.
  if (depth_.load() > 0 && !rolledBack_.load()) {
    std::lock_guard<std::mutex> d(deferredLock_);
    deferred_.push_back(std::move(action));
    return;
  }
  action(true);
}

void TTransactionManager::CancelDeferred() {
  std::vector<std::function<void(bool)>> actions;
  {
    std::lock_guard<std::mutex> d(deferredLock_);
    actions.swap(deferred_);
  }
  for (auto& action : actions) {
    try {
      action(false);
    } catch (...) {
      // A rollback must not fail on its clean-up.
    }
  }
}

void TTransactionManager::Rollback() {
  std::lock_guard<std::recursive_mutex> g(state_);
  if (!rolledBack_) {
    StartedCheck();
    CancelDeferred();
    driver_->InternalRollback(alias_);
  }
  rolledBack_ = true;
  EndLevel();
  if (depth_ > 0) {
    std::string cls, msg;
    if (HandledException(cls, msg))
      throw ETransactionException(Prefix() + ": Rollback on " + cls + "(" + msg + "). " + lastCaller_);
    throw ETransactionException(Prefix() + ": Internal transaction rollback. " + lastCaller_);
  }
  lastCaller_.clear();
}

std::string TTransactionManager::GetDescription() {
  std::lock_guard<std::recursive_mutex> g(state_);
  if (depth_ <= 0) return "<no transaction>";
  return std::string(driver_->ClassName()) + "(" + alias_ + ") from " + lastCaller_;
}

TTransactionScope::TTransactionScope(IDBTransactionManagerPtr manager, const std::string& caller, bool allowNested)
    : manager_(std::move(manager)) {
  manager_->StartTransaction(allowNested, caller);
}

TTransactionScope::~TTransactionScope() {
  if (done_) return;
  try {
    manager_->Rollback();
  } catch (...) {
    // The outer levels learn of the rollback from their own Commit.
  }
}

void TTransactionScope::Commit() {
  manager_->Commit();
  done_ = true;
}

}  // namespace vq
