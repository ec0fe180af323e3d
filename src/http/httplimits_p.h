// What the HTTP server lets in at once: the bytes of request bodies in
// flight, the connections (in all and per peer, the oldest unanswered one
// giving way when places run out), and the threads of handed-over
// connections.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <sys/socket.h>

#include "http/httpserver.h"
#include "http/localpeer.h"

namespace vq {

// Below this a body block comes from the allocator as usual; above, from its own mapping.
inline constexpr std::size_t kMappedBodyBlock = std::size_t{256} << 10;

// Blocks from this size up come from mappings of their own, so a request's
// large copies (a form's fields decoded from its body) go back to the system
// when freed. Left to itself the allocator raises its threshold after each
// large free, and a pool thread's arena then keeps such blocks resident for
// good: a trim gives back no thread arena's top. Set once, when a server is
// made, for the whole process; the top of an arena is given back past twice this.
inline constexpr std::size_t kMappedAllocation = std::size_t{4} << 20;
void FixLargeAllocationThreshold();

// The bytes of request bodies the server reads or handles at once. A
// request whose body does not fit waits (without reading it) until enough
// is given back.
class TBodyBudget {
 public:
  // Takes bytes when they fit; else queues wake, called (on the giving
  // thread, so it must only hand over) the next time bytes are given back.
  bool TakeOrQueue(std::size_t bytes, std::size_t limit, std::function<void()> wake) {
    std::lock_guard g(lock_);
    if (TakeLocked(bytes, limit)) return true;
    waiters_.push_back(std::move(wake));
    return false;
  }
  // Takes bytes, waiting for them until deadline; false when they did not come.
  bool TakeWaiting(std::size_t bytes, std::size_t limit, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock g(lock_);
    return given_.wait_until(g, deadline, [&] { return TakeLocked(bytes, limit); });
  }
  void Give(std::size_t bytes) {
    std::list<std::function<void()>> waiters;
    {
      std::lock_guard g(lock_);
      used_ -= std::min(bytes, used_);
      waiters.swap(waiters_);
    }
    given_.notify_all();
    for (auto& wake : waiters) wake();
  }

 private:
  bool TakeLocked(std::size_t bytes, std::size_t limit) {
    // Alone, a body may always be read (the body limit bounds it).
    if (used_ > 0 && bytes > limit - std::min(used_, limit)) return false;
    used_ += bytes;
    return true;
  }

  std::mutex lock_;
  std::condition_variable given_;
  std::size_t used_ = 0;
  std::list<std::function<void()>> waiters_;
};

// One request's share of the body budget, given back when the request is
// done with (or its connection goes). After a large body the allocator
// hands its freed memory back to the system: copies of the body (form
// fields, a manager's own) would otherwise stay resident in the arena of
// whichever thread served it.
class TBodyShare {
 public:
  TBodyShare() = default;
  TBodyShare(const TBodyShare&) = delete;
  TBodyShare& operator=(const TBodyShare&) = delete;
  ~TBodyShare() { Release(); }
  // As TBodyBudget's calls; the share then holds the bytes.
  bool TakeOrQueue(const std::shared_ptr<TBodyBudget>& budget, std::size_t bytes, std::size_t limit,
                   std::function<void()> wake) {
    Release();
    if (bytes == 0) return true;
    if (!budget->TakeOrQueue(bytes, limit, std::move(wake))) return false;
    Hold(budget, bytes);
    return true;
  }
  bool TakeWaiting(const std::shared_ptr<TBodyBudget>& budget, std::size_t bytes, std::size_t limit,
                   std::chrono::steady_clock::time_point deadline) {
    Release();
    if (bytes == 0) return true;
    if (!budget->TakeWaiting(bytes, limit, deadline)) return false;
    Hold(budget, bytes);
    return true;
  }
  void Release() {
    if (!budget_) return;
    std::exchange(budget_, nullptr)->Give(bytes_);
    if (std::exchange(bytes_, 0) >= kMappedBodyBlock) ::malloc_trim(0);
  }

 private:
  void Hold(const std::shared_ptr<TBodyBudget>& budget, std::size_t bytes) {
    budget_ = budget;
    bytes_ = bytes;
  }

  std::shared_ptr<TBodyBudget> budget_;
  std::size_t bytes_ = 0;
};

// What a request's body takes of the budget: its declared length, or all a
// chunked body may grow to.
template <class Parser>
std::size_t BodyShareOf(const Parser& parser, const THTTPSettings& settings) {
  if (parser.is_done()) return 0;
  if (parser.chunked()) return settings.MaxBodySize;
  return static_cast<std::size_t>(std::min<std::uint64_t>(parser.content_length().value_or(0), settings.MaxBodySize));
}

class TConnectionSlot;

// Whose share a connection counts in. A loopback client is told apart by the
// local user owning its end (every local client has the same address); that
// takes a question to the kernel, so it is asked only once the loopback
// connections together reach the per-peer limit: below it no single user
// can be at the limit.
struct TConnectionPeer {
  std::string Address;
  bool Loopback = false;
  // The share key when already known; else found from the ends when needed.
  std::string Key;
  sockaddr_storage Local{}, Remote{};
};

struct TConnectionCounts {
  std::mutex lock;
  int total = 0;
  // Connections by group: all loopback ones together, others by address.
  std::map<std::string, int> perGroup;
  // Connections by share key, of those whose key is known (every one of a
  // group that reached the per-peer limit).
  std::map<std::string, int> perPeer;
  // Connections not yet answered once, oldest first: they give way when places run out.
  std::list<TConnectionSlot*> incomplete;
  // Connections holding a place, for finding the keys of a group.
  std::list<TConnectionSlot*> live;
  TConnectionShareKeys keys;  // asked under lock
};

// Holds a place among the connections; released with the connection. When
// places run out, the oldest connection that has not had a request answered
// gives its place to the newcomer (of the same peer when the peer's share is
// what ran out), so silent or half-sent connections lock nobody out.
class TConnectionSlot {
 public:
  TConnectionSlot(std::shared_ptr<TConnectionCounts> counts, TConnectionPeer peer, const THTTPSettings& settings)
      : counts_(std::move(counts)), peer_(std::move(peer)) {
    group_ = peer_.Loopback ? std::string("loopback") : peer_.Address;
    if (!peer_.Loopback && peer_.Key.empty()) peer_.Key = peer_.Address;
    std::lock_guard g(counts_->lock);
    const int limit = settings.MaxConnectionsPerPeer;
    bool peerFull = false;
    // Below the limit in its group no key of the group is at the limit.
    if (counts_->perGroup[group_] >= limit) {
      KeyGroupLocked();
      peerFull = counts_->perPeer[peer_.Key] >= limit;
    }
    if (peerFull || counts_->total >= settings.MaxConnections) {
      for (TConnectionSlot* other : counts_->incomplete)
        if (!peerFull || (other->keyed_ && other->peer_.Key == peer_.Key)) {
          other->EvictLocked();
          break;
        }
    }
    granted_ = counts_->total < settings.MaxConnections &&
               (counts_->perGroup[group_] < limit || counts_->perPeer[peer_.Key] < limit);
    ++counts_->total;
    ++counts_->perGroup[group_];
    keyed_ = !peer_.Key.empty();
    if (keyed_) ++counts_->perPeer[peer_.Key];
    live_ = counts_->live.insert(counts_->live.end(), this);
    if (granted_) here_ = counts_->incomplete.insert(counts_->incomplete.end(), this);
  }
  ~TConnectionSlot() {
    std::lock_guard g(counts_->lock);
    Release();
  }
  bool Granted() const { return granted_; }
  // How to end the connection should it be evicted (called from the thread
  // that evicts, so it must only hand the close over); at once when it
  // already was.
  void OnEvicted(std::function<void()> close) {
    std::unique_lock g(counts_->lock);
    if (evicted_) {
      g.unlock();
      close();
      return;
    }
    close_ = std::move(close);
  }
  // A request was answered: the connection keeps its place from now on.
  void Complete() {
    std::lock_guard g(counts_->lock);
    if (here_) counts_->incomplete.erase(*std::exchange(here_, std::nullopt));
  }

 private:
  // Finds the keys of this slot and of every other of its group still
  // without one, counting the others' (this one's is counted as it is taken).
  void KeyGroupLocked() {
    if (peer_.Key.empty()) peer_.Key = KeyOf(peer_);
    for (TConnectionSlot* other : counts_->live)
      if (!other->keyed_ && other->group_ == group_) {
        other->peer_.Key = KeyOf(other->peer_);
        other->keyed_ = true;
        ++counts_->perPeer[other->peer_.Key];
      }
  }
  std::string KeyOf(const TConnectionPeer& peer) {
    return counts_->keys.Of(-1, peer.Address, reinterpret_cast<const sockaddr*>(&peer.Local),
                            reinterpret_cast<const sockaddr*>(&peer.Remote));
  }
  void Release() {
    if (here_) counts_->incomplete.erase(*std::exchange(here_, std::nullopt));
    if (std::exchange(released_, true)) return;
    --counts_->total;
    if (--counts_->perGroup[group_] == 0) counts_->perGroup.erase(group_);
    if (keyed_ && --counts_->perPeer[peer_.Key] == 0) counts_->perPeer.erase(peer_.Key);
    if (live_) counts_->live.erase(*std::exchange(live_, std::nullopt));
  }
  void EvictLocked() {
    Release();
    evicted_ = true;
    if (close_) std::exchange(close_, nullptr)();
  }

  std::shared_ptr<TConnectionCounts> counts_;
  TConnectionPeer peer_;                                       // its Key guarded by counts_->lock
  std::string group_;
  bool granted_ = false;
  bool keyed_ = false;                                         // guarded by counts_->lock
  bool released_ = false, evicted_ = false;                    // guarded by counts_->lock
  std::optional<std::list<TConnectionSlot*>::iterator> here_;  // guarded by counts_->lock
  std::optional<std::list<TConnectionSlot*>::iterator> live_;  // guarded by counts_->lock
  std::function<void()> close_;                                // guarded by counts_->lock
};

// The threads that serve handed-over connections, one each: such a
// connection is read synchronously, so on a shared few threads a handful of
// slow heads would hold up everybody else. Their number is bounded by the
// connection slots.
class TExternalThreads {
 public:
  ~TExternalThreads() { JoinAll(); }
  void Run(std::function<void()> job) {
    std::lock_guard g(mu_);
    Reap();
    auto entry = entries_.emplace(entries_.end());
    entry->Thread = std::thread([this, entry, job = std::move(job)] {
      job();
      std::lock_guard done(mu_);
      entry->Done = true;
    });
  }
  // Waits for every connection to end (Stop lets them finish).
  void JoinAll() {
    std::list<TEntry> all;
    {
      std::lock_guard g(mu_);
      all.swap(entries_);
    }
    for (TEntry& e : all)
      if (e.Thread.joinable()) e.Thread.join();
  }

 private:
  struct TEntry {
    std::thread Thread;
    bool Done = false;  // guarded by mu_
  };
  // Joins the threads whose job ended; they hold mu_ no longer once Done is set.
  void Reap() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (!it->Done) {
        ++it;
        continue;
      }
      it->Thread.join();
      it = entries_.erase(it);
    }
  }

  std::mutex mu_;
  std::list<TEntry> entries_;
};

}  // namespace vq
