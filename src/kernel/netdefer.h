// Replies given later: a call handler of the network kernel that must wait
// (for a lock, say) hands its reply to an object and returns, so the wait
// holds no task. Used by the server functions' layer (core/system/rpcdefer.h).
#pragma once

#include <memory>

#include "kernel/netframe.h"

namespace vq {

struct TNetErrorInfo;

// The reply of a call that is answered later: the task that served the call
// goes back to the pool when its handler returns, and Reply sends the answer
// from any task or thread, once (later replies do nothing). The answer of a
// connection that has closed meanwhile is dropped; an object destroyed
// unanswered sends nothing and frees the call's place in its peer's share.
// Safe for concurrent use.
class TDeferredReply {
 public:
  virtual ~TDeferredReply() = default;
  virtual void Reply(bool ok, const TNetBytes& payload) = 0;
  virtual void Fail(const TNetErrorInfo& info) = 0;
  // Whether the call's connection is still open.
  virtual bool ConnectionOpen() const = 0;
};

// In a call handler: the current call's reply becomes the returned object's,
// and whatever the handler returns or raises afterwards is dropped. Null when
// the current call cannot be answered later (a quick function, a local call,
// or one deferred already).
std::shared_ptr<TDeferredReply> DeferCurrentReply();

}  // namespace vq
