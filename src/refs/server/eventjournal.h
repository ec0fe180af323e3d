// The reference server's memory of recent change events, per collection, so
// that a client holding a collection at a known data version can catch up by
// polling ("RefGetEventsFrom") instead of reloading it. Events are kept in
// their event-block form, which begins with its own total length as a 32-bit
// integer; an answer is such blocks one after the other. A collection whose
// events since the client's version are no longer all kept (dropped as the
// oldest, or a whole-collection change in between) is named for a full reload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kernel/netframe.h"
#include "refs/sync/netsync.h"

namespace vq {

// A client's collection and the data version it holds.
struct TCollVersion {
  std::string Name;
  uint32_t Version = 0;
};

struct TEventsAnswer {
  std::string Events;  // event blocks one after the other
  bool More = false;   // the answer was cut: poll again
  std::string Reload;  // collection names to reload in full, one per line
};

class TServerEventJournal {
 public:
  // At most maxEvents and maxBytes kept per collection; an answer stops
  // growing past answerBytes (always whole versions, at least one block).
  explicit TServerEventJournal(std::size_t maxEvents = 20000, std::size_t maxBytes = 16u << 20,
                               std::size_t answerBytes = 4u << 20);

  // Events after version are kept from now on; earlier ones are forgotten.
  void Start(const std::string& collection, uint32_t version);
  // Keeps an event block that brings the collection to version. A
  // whole-collection event (loaded, modified, destroyed) restarts the
  // collection's journal at version instead.
  void Record(const std::string& collection, uint32_t version, uint8_t eventType, TNetBytes block);
  // The answer for a client's versions; liveVersion gives a collection's
  // current data version, nullopt when the server does not serve it.
  TEventsAnswer EventsSince(const std::vector<TCollVersion>& versions,
                            const std::function<std::optional<uint32_t>(const std::string&)>& liveVersion) const;
  void Clear();

 private:
  struct TKept {
    uint32_t Version;
    TNetBytes Block;
  };
  struct TLog {
    uint32_t Base = 0;  // the oldest version a client can catch up from
    std::deque<TKept> Events;
    std::size_t Bytes = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, TLog> logs_;  // upper-case name
  std::size_t maxEvents_, maxBytes_, answerBytes_;
};

// The process's journal while a server keeps one; null otherwise.
TServerEventJournal* ActiveEventJournal();
void SetActiveEventJournal(TServerEventJournal* journal);

// Puts an event a server synchroniser sent (with its own event number) into
// the active journal (none: nothing); events meant for one station (target)
// are left out.
void JournalSentEvent(TRefEventUserInfo* event, const std::string& target, int32_t eventNumber);

// The network synchroniser of a server that keeps its events: every event
// it sends to its clients also goes into the active journal.
class TJournaledNetSynchronizer : public TNetSynchronizer {
 public:
  using TNetSynchronizer::TNetSynchronizer;
  const char* ClassName() const override { return "TJournaledNetSynchronizer"; }
  void SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache) override;
};

// Makes TJournaledNetSynchronizer the synchroniser of new collections.
void InstallJournaledNetSynchronizer();

}  // namespace vq
