// Scope guards: cleanup that runs when a scope ends, whether it ends normally
// or by an exception, so no caller writes a try/catch/rethrow pair by hand.
// A cleanup that fails while an exception is already unwinding is dropped:
// the first failure is the one to report. On a normal exit its failure propagates.
#pragma once

#include <exception>
#include <utility>

namespace vq {

namespace scope_detail {
// Runs a cleanup; while an exception unwinds (more in flight than when the
// guard was made) its own failure is dropped.
template <class F>
void RunCleanup(F& f, int exceptionsAtStart) {
  if (std::uncaught_exceptions() > exceptionsAtStart) {
    try {
      f();
    } catch (...) {
    }
  } else {
    f();
  }
}
}  // namespace scope_detail

// Runs f when the scope ends, unless Release was called.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)), exceptions_(std::uncaught_exceptions()) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() noexcept(false) {
    if (active_) scope_detail::RunCleanup(f_, exceptions_);
  }
  // The scope's work is done and kept: the cleanup does not run.
  void Release() { active_ = false; }

 private:
  F f_;
  int exceptions_;
  bool active_ = true;
};

// Runs f only when the scope is left by an exception: undoes a step the
// failure must not leave half done.
template <class F>
class ScopeFail {
 public:
  explicit ScopeFail(F f) : f_(std::move(f)), exceptions_(std::uncaught_exceptions()) {}
  ScopeFail(const ScopeFail&) = delete;
  ScopeFail& operator=(const ScopeFail&) = delete;
  ~ScopeFail() {
    if (std::uncaught_exceptions() > exceptions_) scope_detail::RunCleanup(f_, exceptions_);
  }

 private:
  F f_;
  int exceptions_;
};

// Gives a variable back its value when the scope ends; the second form also
// sets the value the scope runs with.
template <class T>
class RestoreOnExit {
 public:
  explicit RestoreOnExit(T& variable) : variable_(variable), saved_(variable) {}
  template <class U>
  RestoreOnExit(T& variable, U&& value) : variable_(variable), saved_(variable) {
    variable_ = std::forward<U>(value);
  }
  RestoreOnExit(const RestoreOnExit&) = delete;
  RestoreOnExit& operator=(const RestoreOnExit&) = delete;
  ~RestoreOnExit() { variable_ = std::move(saved_); }
  const T& Saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};

// BeginUpdate now, EndUpdate when the scope ends: for string lists,
// collections and anything else with that pair.
template <class L>
class UpdateScope {
 public:
  explicit UpdateScope(L& list) : list_(list), exceptions_(std::uncaught_exceptions()) { list_.BeginUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;
  ~UpdateScope() noexcept(false) {
    auto end = [this] { list_.EndUpdate(); };
    scope_detail::RunCleanup(end, exceptions_);
  }

 private:
  L& list_;
  int exceptions_;
};

}  // namespace vq
