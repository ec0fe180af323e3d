#include "refload/pollevents.h"

#include <algorithm>
#include <cstring>

#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refload/collversions.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr ePollingFailed{.Code = 6001, .NoLastError = 1, .Format = "Exception while %s %s(%s)"};

namespace {

tErrorDescr eTracePollStarted{.Code = 24, .NoLastError = 1, .Format = " * GetAndApplyEvents started * "};
tErrorDescr eTracePollFinished{.Code = 24, .NoLastError = 1, .Format = " * GetAndApplyEvents finished * "};
tErrorDescr eTracePollFatal{
    .Code = 24, .NoLastError = 1, .Format = " * GetAndApplyEvents finished with fatal error * "};
tErrorDescr eTraceApplyStarted{.Code = 24, .NoLastError = 1, .Format = "ApplyEvents started with %d bytes of events"};
tErrorDescr eTraceApplyFinished{
    .Code = 24, .NoLastError = 1, .Format = "ApplyEvents finished with %d from %d bytes (%d events) processed"};
tErrorDescr eTraceNeedReload{.Code = 24, .NoLastError = 1, .Format = "Need full reload of %d collections"};
tErrorDescr eTraceFullyLoaded{.Code = 33, .NoLastError = 1, .Format = " fully loaded %s"};

// The server keeps no event cache.
constexpr int32_t kNoEventCacheCodes[] = {216, 462};
constexpr std::size_t kMaxServerNameLength = 255;

bool gPollingFatal = false;
// A collection event applied while polling may load its collection again,
// which offers it to the hook once more.
bool gPolling = false;

// One polled event block, applied through the shared dispatcher. A
// collection that is not loaded has nothing to bring up to date; its own
// load is what the caller is doing, so waiting for it would never end.
void DispatchPolledEvent(const TNetBytes& block, const std::string& serverName) {
  const TRefEventPayload payload = ParseEventPayload(block);
  TReferentCollection* c = FindCollectionByName(payload.CollectionName, false, false);
  if (c == nullptr) return;
  if (!c->IsLoaded()) throw EBaseReferentException("Polled event for " + c->GetNameText() + ", which is not loaded");
  DispatchSyncEvent(block, true, serverName);
}

uint32_t RecordLength(std::string_view events, std::size_t position) {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<uint32_t>(static_cast<unsigned char>(events[position + std::size_t(i)])) << (8 * i);
  return length;
}

}  // namespace

void ApplyEvents(std::string_view events, const std::string& serverName) {
  ProcessErrorDescr(eTraceApplyStarted, {int32_t(events.size())});
  std::size_t position = 0;
  int32_t count = 0;
  struct TFinishLine {
    std::size_t& Position;
    std::string_view Events;
    int32_t& Count;
    ~TFinishLine() { ProcessErrorDescr(eTraceApplyFinished, {int32_t(Position), int32_t(Events.size()), Count}); }
  } finish{position, events, count};
  while (position < events.size()) {
    // The length comes from the network: one that cannot advance, or runs
    // past the end, would loop or read beyond the answer.
    if (events.size() - position < 4) throw ERangeError("Event record cut short at byte " + std::to_string(position));
    const uint32_t length = RecordLength(events, position);
    if (length < 4 || length > events.size() - position)
      throw ERangeError("Event record length " + std::to_string(length) + " at byte " + std::to_string(position) +
                        " does not fit the " + std::to_string(events.size()) + " bytes");
    TNetBytes block(reinterpret_cast<const uint8_t*>(events.data()) + position,
                    reinterpret_cast<const uint8_t*>(events.data()) + position + length);
    DispatchPolledEvent(block, serverName);
    position += length;
    ++count;
  }
}

void LoadBadCollections(const std::string& names, const std::string& serverName,
                        const std::vector<TReferentCollection*>& collections) {
  TStringList lines;
  lines.SetText(names);
  ProcessErrorDescr(eTraceNeedReload, {int32_t(lines.Count())});
  for (TReferentCollection* c : collections) {
    if (lines.Count() == 0) break;
    const int line = lines.IndexOf(c->GetNameText());
    if (c->IsServerSynchronised()) {
      c->SetRemoteServer(serverName);
      c->LoadFromServerOnly(line >= 0, "GetAndApplyEvents:LoadBadCollections", false);
    }
    if (line >= 0) {
      ProcessErrorDescr(eTraceFullyLoaded, {c->GetNameText()});
      lines.Delete(line);
    }
  }
}

void GetAndApplyEvents(const std::string& serverName, const std::vector<TReferentCollection*>& collections,
                       bool& fatal) {
  ProcessErrorDescrNoArgs(eTracePollStarted);
  fatal = false;
  const std::string server = serverName.substr(0, std::min(serverName.size(), kMaxServerNameLength));
  TRPCResults answer;
  bool shortAnswer = false;
  for (bool more = true; more && !fatal;) {
    more = false;
    TCollVersions versions;
    for (TReferentCollection* c : collections) {
      c->SetSyncMode(TReferentCollection::smPolling);
      versions.Add(c);
    }
    answer.Clear();
    try {
      RPCExecChecked(server, kRefGetEventsFrom, {TVarRec(versions.AsNetString())}, answer, 2 * LongTimeout);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const ERPCRunCdeclException& e) {
      if (std::find(std::begin(kNoEventCacheCodes), std::end(kNoEventCacheCodes), e.InnerCode) !=
          std::end(kNoEventCacheCodes))
        fatal = true;
      TraceCurrentException(ePollingFailed,
                            {"trying to use polling by call RPCExecWArgsVarRecE(" + server + ", RefGetEventsFrom)"});
      break;
    } catch (...) {
      TraceCurrentException(ePollingFailed,
                            {"trying to use polling by call RPCExecWArgsVarRecE(" + server + ", RefGetEventsFrom)"});
      break;
    }
    if (answer.size() < 3) {
      shortAnswer = true;
      break;
    }
    const std::string reload = VarRecToStr(answer[2]);
    if (!reload.empty()) LoadBadCollections(reload, server, collections);
    try {
      ApplyEvents(VarRecToStr(answer[0]), server);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(ePollingFailed, {"ApplyEvents"});
      // The collections load in full now; polling on would only fetch the
      // same events again.
      fatal = true;
    }
    more = answer[1].VType == vtBoolean && answer[1].VBoolean();
  }
  ProcessErrorDescrNoArgs(fatal ? eTracePollFatal : eTracePollFinished);
  if (shortAnswer) throw ERangeError("RefGetEventsFrom answered " + std::to_string(answer.size()) + " values");
}

void InstallEventsPolling() {
  SyncPollingHook.Set([](const std::string& server, const std::vector<TReferentCollection*>& collections, bool& fatal) {
    if (gPollingFatal || gPolling) {
      fatal = true;
      return;
    }
    gPolling = true;
    ScopeExit scope([&] { gPolling = false; });
    GetAndApplyEvents(server, collections, fatal);
    if (fatal) gPollingFatal = true;
  });
}

bool PollingFailedFatally() { return gPollingFatal; }

void ResetEventsPolling() { gPollingFatal = false; }

}  // namespace vq
