#include "refs/server/eventjournal.h"

#include <atomic>
#include <utility>

#include "core/system/rpc.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::atomic<TServerEventJournal*> gJournal{nullptr};

bool IsWholeCollectionEvent(uint8_t type) {
  return type == seCollectionLoaded || type == seCollectionModified || type == seCollectionDestroied;
}

}  // namespace

TServerEventJournal::TServerEventJournal(std::size_t maxEvents, std::size_t maxBytes, std::size_t answerBytes)
    : maxEvents_(maxEvents < 1 ? 1 : maxEvents), maxBytes_(maxBytes), answerBytes_(answerBytes) {}

void TServerEventJournal::Start(const std::string& collection, uint32_t version) {
  std::lock_guard<std::mutex> lock(mutex_);
  TLog& log = logs_[UpperCase(collection)];
  log = TLog{};
  log.Base = version;
}

void TServerEventJournal::Record(const std::string& collection, uint32_t version, uint8_t eventType, TNetBytes block) {
  std::lock_guard<std::mutex> lock(mutex_);
  TLog& log = logs_[UpperCase(collection)];
  if (IsWholeCollectionEvent(eventType)) {
    log = TLog{};
    log.Base = version;
    return;
  }
  log.Bytes += block.size();
  log.Events.push_back({version, std::move(block)});
  while (log.Events.size() > maxEvents_ || (log.Bytes > maxBytes_ && log.Events.size() > 1)) {
    // A client at the dropped event's version still has every later one.
    log.Base = log.Events.front().Version;
    log.Bytes -= log.Events.front().Block.size();
    log.Events.pop_front();
  }
}

TEventsAnswer TServerEventJournal::EventsSince(
    const std::vector<TCollVersion>& versions,
    const std::function<std::optional<uint32_t>(const std::string&)>& liveVersion) const {
  TEventsAnswer answer;
  auto reload = [&](const std::string& name) { answer.Reload += name + "\r\n"; };
  std::lock_guard<std::mutex> lock(mutex_);
  for (const TCollVersion& held : versions) {
    const std::string& name = held.Name;
    const uint32_t since = held.Version;
    const std::optional<uint32_t> live = liveVersion(name);
    auto it = logs_.find(UpperCase(name));
    if (!live || it == logs_.end()) {
      reload(name);
      continue;
    }
    if (since == *live) continue;
    const TLog& log = it->second;
    if (since < log.Base || since > *live) {
      reload(name);
      continue;
    }
    if (answer.More) continue;  // the rest come with the next poll
    // Whole versions only: the client skips an event not newer than its own.
    for (std::size_t n = 0; n < log.Events.size(); ++n) {
      const TKept& kept = log.Events[n];
      if (kept.Version <= since) continue;
      if (n == 0 || log.Events[n - 1].Version != kept.Version) {
        std::size_t group = 0;
        for (std::size_t m = n; m < log.Events.size() && log.Events[m].Version == kept.Version; ++m)
          group += log.Events[m].Block.size();
        if (!answer.Events.empty() && answer.Events.size() + group > answerBytes_) {
          answer.More = true;
          break;
        }
      }
      answer.Events.append(reinterpret_cast<const char*>(kept.Block.data()), kept.Block.size());
    }
  }
  return answer;
}

void TServerEventJournal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  logs_.clear();
}

TServerEventJournal* ActiveEventJournal() { return gJournal.load(); }

void SetActiveEventJournal(TServerEventJournal* journal) { gJournal.store(journal); }

void TJournaledNetSynchronizer::SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache) {
  TNetSynchronizer::SendEvent(event, target, useCache);
  JournalSentEvent(event, target, OwnEventNumber);
}

void JournalSentEvent(TRefEventUserInfo* event, const std::string& target, int32_t eventNumber) {
  TServerEventJournal* journal = ActiveEventJournal();
  // Events meant for one station only are not part of the collection's history.
  if (journal == nullptr || !target.empty()) return;
  TBytesStream stream;
  event->WriteToStream(stream);
  const std::string record(reinterpret_cast<const char*>(stream.Bytes().data()), std::size_t(stream.Size()));
  // Kept when it leaves for the stations (see PassServerEvent): a polling
  // client hears no sooner than a subscribed one.
  PassServerEvent([journal, name = event->CollectionName, version = uint32_t(event->DataVersion),
                   type = event->EventType,
                   block = BuildEventBlock(event->CollectionName, record, eventNumber)]() mutable {
    if (ActiveEventJournal() == journal) journal->Record(name, version, type, std::move(block));
  });
}

void InstallJournaledNetSynchronizer() {
  DefaultSynchronizerClass() = [](TReferentCollection* c) -> std::unique_ptr<TRefSynchronizer> {
    return std::make_unique<TJournaledNetSynchronizer>(c);
  };
}

}  // namespace vq
