// A server function's answer given later, so that a call which waits holds
// no task meanwhile (the reference server's lock waits).
#pragma once

#include <memory>

#include "rtl/varrec.h"

namespace vq {

class TDeferredReply;

// Safe for concurrent use; answers once.
class TDeferredAnswer {
 public:
  explicit TDeferredAnswer(std::shared_ptr<TDeferredReply> reply);
  ~TDeferredAnswer();
  // Sends results as the function's own results would have been sent.
  void Answer(const TArrayOfConst& results);
  // Sends the exception being handled as the function's failure.
  void FailWithCurrentException();
  // Whether the caller's connection is still open.
  bool CallerConnected() const;

 private:
  std::shared_ptr<TDeferredReply> reply_;
};

// In a server function: its answer becomes the returned object's, and its
// own results or exception are dropped. Null when the current call cannot be
// answered later (then the function answers as usual).
std::shared_ptr<TDeferredAnswer> DeferAnswer();

}  // namespace vq
