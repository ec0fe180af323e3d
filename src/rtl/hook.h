// Call-up hooks: a lower library declares a Hook and calls it; a higher one
// replaces its behaviour from the program's start-up routine. A hook always
// has its default behaviour, so callers never test it for emptiness.
//
// Set hooks at start-up (or in a test), not while other threads call them:
// a hook is read without a lock. Hooks live in static storage (ResetHooks
// keeps their addresses); a callback that belongs to one object stays a
// member function object or an event of that object.
#pragma once

#include <functional>
#include <utility>

namespace vq {

namespace detail {
// What ResetHooks needs of every hook.
class THookBase {
 public:
  THookBase() = default;
  THookBase(const THookBase&) = delete;
  THookBase& operator=(const THookBase&) = delete;
  virtual void Reset() = 0;

 protected:
  ~THookBase() = default;
  // Adds the hook to the group ResetHooks resets (once; thread-safe).
  void Enlist();

 private:
  bool enlisted_ = false;
};
}  // namespace detail

template <class Signature>
class Hook;

// A hook of signature R(A...) with a default behaviour (a plain function,
// typically a captureless lambda) that runs whenever nothing else is set:
//   inline Hook<bool(TClass)> NewItemGUIDHook{[](TClass) { return false; }};
//   NewItemGUIDHook.Set([](TClass cls) { ... });   // at start-up
//   if (NewItemGUIDHook(cls)) ...                    // the caller
template <class R, class... A>
class Hook<R(A...)> final : public detail::THookBase {
 public:
  using Function = std::function<R(A...)>;

  explicit Hook(R (*byDefault)(A...)) : default_(byDefault) {}

  R operator()(A... args) const {
    if (current_) return current_(std::forward<A>(args)...);
    return default_(std::forward<A>(args)...);
  }

  // Replaces the behaviour; an empty function restores the default.
  void Set(Function function) {
    current_ = std::move(function);
    if (current_) Enlist();
  }
  // Restores the default behaviour.
  void Reset() override { current_ = nullptr; }
  // True while a behaviour other than the default is set.
  bool IsSet() const { return static_cast<bool>(current_); }

 private:
  R (*default_)(A...);
  Function current_;
};

// Restores the default behaviour of every hook that was ever set. For tests,
// which then run the program's start-up routine again.
void ResetHooks();

}  // namespace vq
