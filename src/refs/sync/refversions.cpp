// Data versions of a collection and the waits built on them.
#include <memory>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eTraceWait{.Code = 21, .NoLastError = 1, .Format = "Collection %s. WaitDataVersion %d for %s. Timeout=%d"};
tErrorDescr eTraceWaitFinished{
    .Code = 21, .NoLastError = 1, .Format = "Collection %s. WaitDataVersion: waiting finished"};
tErrorDescr eVersionTimedOut{.Code = 407,
                             .NoLastError = 1,
                             .Format = "Version waiting timed out (wait %d, now %d) for collection %s after \"%s\""};
tErrorDescr eSyncFailed{
    .Code = 376, .Raise = 1, .NoLastError = 1, .Format = "Synchronization failed for collection %s after \"%s\""};
tErrorDescr eInRPCTimedOut{
    .Code = 447, .Raise = 1, .NoLastError = 1, .Format = "FindItemWait: isInRPC waiting timed out for item %d in %s."};

// The versions a collection counts as "a little ahead" of the one awaited.
constexpr uint32_t kAheadWindow = 100;

// The version of a collection with a save/load store: the store's, which
// the provider's may not be far from. Out of line: the commits of the
// collections a provider alone keeps ask for theirs with every written item.
[[gnu::noinline]] uint32_t StoreVersion(TReferentCollection* c, uint32_t& version, const std::string& name) {
  IPtr<IItemSaveLoadIntf> intf = GetItemSaveLoadIntf(c);
  if (intf) intf->GetVersion(c, version);
  if (c->GetProvider() == nullptr) return version;
  c->EnsureProviderOpen();
  const uint32_t providerVersion = c->GetProvider()->GetVersion();
  if (!intf) {
    version = providerVersion;
    return version;
  }
  const uint32_t apart = providerVersion > version ? providerVersion - version : version - providerVersion;
  if (apart >= 3) RaiseRefError(eVersionsApart, {name, int64_t(version), int64_t(providerVersion)});
  return version;
}

}  // namespace

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] uint32_t TReferentCollection::GetVersionValue() {
  if (Destroying || (Loaded && SyncMode == smDBSync)) return DataVersion;
  // Without a save/load store the provider's version is the answer: a
  // commit asks it several times per written item.
  if (!GetItemSaveLoad()) {
    if (GetProvider() == nullptr) return DataVersion;
    EnsureProviderOpen();
    DataVersion = GetProvider()->GetVersion();
    return DataVersion;
  }
  return StoreVersion(this, DataVersion, Name);
}

[[gnu::hot]] void TReferentCollection::SetVersion(uint32_t version, TVersionSource source) {
  DataVersion = version;
  if (!Destroying && source == TVersionSource::Here) {
    if (GetProvider() != nullptr) {
      GetProvider()->SetVersion(version);
    } else if (SyncMode != smDBSync) {
      if (auto intf = GetItemSaveLoadIntf(this)) intf->SetVersion(this, version);
    }
  }
  SignalVersionWaiters(true, true);
}

[[gnu::hot]] void TReferentCollection::StepLocalVersion() {
  if (IsServerSynchronised()) {
    Synchronizer->SetModifiedVersion(GetVersionValue());
    AnnouncedVersion = 0;
    return;
  }
  const uint32_t version = GetVersionValue();
  SetVersion(version == 0xFFFFFFFFu ? 1 : version + 1);
}

[[gnu::hot]] void TVersionWaiters::Signal(uint32_t version, bool reachedCheck, bool send) {
  for (size_t i = waiters_.size(); i-- > 0;) {
    TVersionWaiter* waiter = waiters_[i];
    if (!reachedCheck)
      waiter->Failed = true;
    else if (waiter->Version == version)
      waiter->Reached = true;
    if (!send || !(waiter->Reached || waiter->Failed)) continue;
    // A failure carries the error it met; the signal owns it.
    TSignalPayload info;
    if (waiter->Failed) info = TSignalPayload(std::make_shared<std::unique_ptr<TSavedErrorInfo>>(SaveErrorInfo()));
    SendSignal(waiter->Task, kVersionSignal, waiter->Failed ? 1 : 0, 0, std::move(info));
    waiters_.erase(waiters_.begin() + std::ptrdiff_t(i));
  }
}

[[gnu::hot]] void TReferentCollection::SignalVersionWaiters(bool reachedCheck, bool send) {
  VersionWaiters.Signal(DataVersion, reachedCheck, send);
}

bool TReferentCollection::WaitDataVersion(uint32_t version, int32_t timeOut, const std::string& reason) {
  if (GetVersionValue() == version) return true;
  const uint32_t ahead = GetVersionValue() - version;
  if (ahead >= 1 && ahead <= kAheadWindow) return true;
  // The collection may go while this task waits: its name is kept here.
  const std::string name = Name;
  ProcessErrorDescr(eTraceWait, {name, int64_t(version), reason, timeOut});
  // The waiter lives on this stack: the signaller takes it out of the list
  // when it sends, a time-out takes it out here, so it is never freed.
  TVersionWaiter waiter{GetTaskHandle(), version, false, false};
  VersionWaiters.Add(&waiter);
  TTaskSignal signal;
  bool signalled = false;
  bool alive = true;
  {
    ScopeExit unregister([&] {
      alive = name.empty() || FindCollectionByName(name, false, false) == this;
      if (alive) VersionWaiters.Remove(&waiter);
      // A signal that was not taken (the wait was ended by a termination) must
      // not end this task's next version wait.
      RemoveSignals(waiter.Task, kVersionSignal);
    });
    // Told once the waiter is listed: a version applied from here on signals it.
    if (SyncMode == smDBSync) DataVersionAwaitedHook(this);
    signalled = TaskWaitSignal(kVersionSignal, signal, timeOut);
  }
  {
    TProtocolFrame frame("WaitDataVersion");
    ProcessErrorDescr(eTraceWaitFinished, {name});
  }
  if (!signalled) {
    if (!alive) RaiseRefError(eCollectionDeleted, {name});
    LoadFromServer(true, "WaitDataVersion timed out");
    const uint32_t now = GetVersionValue();
    const bool reached = now - version <= kAheadWindow;
    if (!reached) ProcessErrorDescr(eVersionTimedOut, {int64_t(version), int64_t(now), name, reason});
    return reached;
  }
  if (signal.Param1 == 1) {
    const auto info = signal.Payload.As<std::unique_ptr<TSavedErrorInfo>>();
    if (info && *info) {
      RestoreErrorInfo(std::move(*info), false);
      throw EBaseReferentException(Format(eSyncFailed.Format, {name, reason}));
    }
    RaiseRefError(eSyncFailed, {name, reason});
  }
  return true;
}

void TReferentCollection::PauseChecked(int32_t ms) {
  const std::string name = Name;
  // As in SafeIdle: only a registered collection can be taken out meanwhile.
  const bool registered = !name.empty() && FindCollectionByName(name, false, false) == this;
  if (ms > 0)
    TaskSleep(ms);
  else
    TaskYieldAfterSleep(true);
  if (registered && FindCollectionByName(name, false, false) != this) RaiseRefError(eCollectionDeleted, {name});
}

TReferentItem* TReferentCollection::FindItemWait(int32_t ident, bool waitExclusive) {
  if (Name.empty()) return nullptr;
  if (waitExclusive) EnterCollectionExclusive(false, "TReferentCollection.FindItemWait", -2, false);
  auto* item = Find(ident);
  int64_t start = -1;
  while (item != nullptr && item->HasFlag(TReferentItem::rfInRPC)) {
    if (start < 0) start = CurrentClock().NowMs();
    PauseChecked(20);
    if (CurrentClock().NowMs() - start > int64_t(RefWaitTimeout(1)))
      RaiseRefError(eInRPCTimedOut, {ident, GetCollectionName()});
    item = Name.empty() ? nullptr : Find(ident);
  }
  return item;
}

}  // namespace vq
