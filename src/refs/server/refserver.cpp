#include "refs/server/refserver.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/values/varrecut.h"
#include "kernel/libmanager.h"
#include "kernel/taskkernel.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/locklist.h"
#include "refs/server/refhandlers.h"
#include "refs/server/regconnections.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/coldatacache.h"
#include "refs/storage/pendingblobs.h"
#include "refs/streams/neterrors.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eOneServerPerName{.Code = 431,
                              .Raise = 1,
                              .NoLastError = 1,
                              .Format = "Can not run more than one reference server with one network name"};
tErrorDescr eIllegalServerName{
    .Code = 449, .Raise = 1, .NoLastError = 1, .Format = "Illegal name for server:\"%s\", max length=%d"};
tErrorDescr eServerAlreadyStarted{
    .Code = 435, .Raise = 1, .NoLastError = 1, .Format = "Reference manager with name %s already started."};
tErrorDescr eSignalFailed{
    .Code = 408, .NoLastError = 1, .Format = "Error processing signal in reference manager task:%s(%s)"};
tErrorDescr eTraceSyncRetry{
    .Code = 33, .NoLastError = 1, .Format = "Synchronization with %s failed, next try in %d ms"};
tErrorDescr eReloginFailed{
    .Code = 33,
    .NoLastError = 1,
    .Format = "Logging in again on reference server %s failed, the station stays disconnected: %s",
    .Level = 2};

constexpr const char* kTaskComment = "Reference manager task ";
constexpr int kMaxServerNameLength = 255;
// A chain of servers is a handful long.
constexpr int32_t kMaxUpLinkHops = 8;

std::unique_ptr<TStringList> gClientStations;
bool gReconnectEnabled = false;
int32_t gRetryDelay = 0;

// The short string at offset of an event block; empty when the block is short.
std::string ShortStringAt(const TNetBytes& block, std::size_t offset) {
  if (block.size() <= offset) return {};
  std::size_t n = std::min<std::size_t>(block[offset], block.size() - offset - 1);
  return std::string(reinterpret_cast<const char*>(block.data() + offset + 1), n);
}

// The connection whose calls each station's locks and unfinished blob parts
// belong to, by upper-case station name. Read and written by tasks holding
// the baton only.
std::map<std::string, std::uint64_t> gHoldingConnections;

// What station holds (locks under its own and its client managers' names,
// unfinished blob parts) goes.
void ReleaseStationHoldings(const std::string& station) {
  TStringList& clients = ClientStations();
  std::vector<std::string> names;
  for (int i = 0; i < clients.Count(); ++i)
    if (SameText(clients.ValueFromIndex(i), station)) names.push_back(clients.Names(i));
  if (names.empty()) names.push_back(station);
  for (const auto& name : names) ReleaseStationLocks(name);
  DropPendingBlobParts(station);
}

// A call of station over connection: what the station holds belongs to that
// connection. The kernel keeps one live connection per name, so a call over
// a newer one means the older one has gone, and its holdings with it.
void BindHoldingsTo(const std::string& station, std::uint64_t connection) {
  if (connection == 0) return;
  auto [it, added] = gHoldingConnections.try_emplace(UpperCase(station), connection);
  if (added || it->second == connection) return;
  it->second = connection;
  ReleaseStationHoldings(station);
}

// A station's connection was lost: its locks go, and the collections served
// by it stop their synchronisation.
void ConnectionLost(const std::string& station) {
  if (ServerMode) {
    // The clean-up of a closed connection comes late: only what a closed
    // connection holds goes, never what a newer one took meanwhile.
    auto it = gHoldingConnections.find(UpperCase(station));
    if (it == gHoldingConnections.end() || !RPCConnectionOpen(it->second)) {
      if (it != gHoldingConnections.end()) gHoldingConnections.erase(it);
      ReleaseStationHoldings(station);
    }
    StationConnectionLostHook(station);
  }
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (!c->IsServerSynchronised() || c->GetSyncMode() != TReferentCollection::smEvents) continue;
    if (!SameText(c->GetRemoteServer(), station)) continue;
    c->NoteDisconnect();
    c->SwitchSync(false);
    all = AllReferences();
  }
}

}  // namespace

bool ReloginToServer(const std::string& server) {
  std::string failure;
  try {
    ServerReloginHook(server);
    return true;
  } catch (const TTaskTerminate&) {
    throw;  // delivered once: the task must end, not carry on disconnected
  } catch (const Exception& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  ProcessErrorDescr(eReloginFailed, {TVarRec(server), TVarRec(failure)});
  Disconnect(server);
  return false;
}

namespace {

// Connected to server: log in again and synchronise with it; a failed
// synchronisation is retried after a growing, capped delay with the same
// event block.
void ConnectedToServer(const std::string& server, const std::shared_ptr<TNetBytes>& block, std::int32_t eventNo) {
  if (!gReconnectEnabled) return;
  if (!ReloginToServer(server)) return;
  if (SynchronizeWith(server, false, false, nullptr, nullptr)) {
    gRetryDelay = ReconnectRetryDelay;
    return;
  }
  if (gRetryDelay <= 0) gRetryDelay = ReconnectRetryDelay;
  ProcessErrorDescr(eTraceSyncRetry, {TVarRec(server), TVarRec(gRetryDelay)});
  TaskSleep(gRetryDelay);
  gRetryDelay = NextReconnectDelay(gRetryDelay);
  SendEventSignal(GetTaskHandle(), eventNo, block);
}

// The ending manager task leaves the field alone once it names a successor.
void ForgetManagerTask() {
  int self = GetTaskHandle();
  ManagerTask.compare_exchange_strong(self, -1);
}

// The reference-manager task: one kernel signal at a time.
void ManagerTaskLoop() {
  for (;;) {
    // Asked to end by its owner, who closes the references itself: a
    // teardown here would free them under reads the server still serves.
    if (Terminated()) {
      StopListenTaskEvents(GetTaskHandle());
      ForgetManagerTask();
      return;
    }
    if (AllReferences() == nullptr) break;
    TTaskSignal signal;
    try {
      TProtocolFrame frame("Reference manager task");
      if (!GetSignalWithTimeOut(signal, -1)) continue;
      if (signal.Kind == kReconnectSignalKind) {
        if (signal.Param1 == 1) gReconnectEnabled = true;
        continue;
      }
      if (signal.Kind != kNetEventSignalKind) continue;
      std::shared_ptr<TNetBytes> block = TakeEventBlock(signal);
      if (!block) continue;
      std::int32_t eventNo = EventNumber(*block);
      if (eventNo == kNetEventStopped) break;
      if (eventNo == kNetEventLost) {
        ConnectionLost(ShortStringAt(*block, 82));
      } else if (eventNo == kNetEventConnected) {
        ConnectedToServer(ShortStringAt(*block, 52), block, eventNo);
      } else if (IsCollectionEventNumber(eventNo)) {
        DispatchSyncEvent(*block, false);
      }
    } catch (const TTaskTerminate&) {
      StopListenTaskEvents(GetTaskHandle());
      ForgetManagerTask();
      throw;
    } catch (const Exception& e) {
      ProcessErrorDescr(eSignalFailed, {TVarRec(e.ClassName()), TVarRec(e.Message())});
    } catch (const std::exception& e) {
      ProcessErrorDescr(eSignalFailed, {TVarRec("std::exception"), TVarRec(e.what())});
    }
  }
  StopListenTaskEvents(GetTaskHandle());
  ForgetManagerTask();
  StopReferenceServer();
}

// The functions every station answers, server mode or not.
void RegisterCommonFunctions() {
  RegisterOwnServerFunction(
      "RPCGetDateTime",
      [](const TArrayOfConst&, TArrayOfConst& results) {
        TDateTime now = Now();
        results.emplace_back(static_cast<long long>(std::llround(now.Value() * 86400000.0)));
        std::time_t t = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&t, &local)) results.emplace_back(static_cast<int32_t>(-local.tm_gmtoff / 60));
      },
      0x4000, 0);
  RegisterOwnServerFunction(
      "RPCUpLinkIPAddr",
      [](const TArrayOfConst& args, TArrayOfConst& results) {
        results.emplace_back(GetUpLinkIPAddr(GetConstArgInt(args, 0, 1)));
      },
      0x4000, 0);
  RegisterOwnServerFunction(
      "refGetCollectionsVersionList",
      [](const TArrayOfConst& args, TArrayOfConst& results) {
        TStringList in, out;
        in.SetCommaText(GetConstArgStr(args, 0, ""));
        TCollectionDatasCache* cache = GetCollectionDatasCache();
        std::string clientVersion = GetRegisteredConnects().ConnectionVersionOf(CurrentRPCFromServer());
        for (int i = 0; i < in.Count(); ++i) {
          const std::string entry = in.Get(i);
          int32_t refNo = 0;
          TReferentCollection* c = nullptr;
          if (TryStrToInt(entry, refNo))
            c = cache ? cache->GetCollectionByRefNo(refNo, clientVersion) : GetCollectionByRefNo(refNo, true, false);
          else
            c = FindCollectionByName(entry, true, false);
          uint32_t version = c ? c->GetVersionValue() : static_cast<uint32_t>(kUnknownCollectionVersion);
          out.Add(entry + "=" + std::to_string(version));
        }
        results.emplace_back(out.CommaText());
      },
      0x4000, 0);
}

}  // namespace

int32_t NextReconnectDelay(int32_t delay) {
  int64_t next = static_cast<int64_t>(delay) * 4 / 3;
  return static_cast<int32_t>(std::min<int64_t>(next, std::max(ReconnectRetryMaxDelay, ReconnectRetryDelay)));
}

TStringList& ClientStations() {
  if (!gClientStations) gClientStations = std::make_unique<TStringList>();
  return *gClientStations;
}

void EnableReconnect() {
  const int task = ManagerTask;
  if (task >= 0) SendSignal(task, kReconnectSignalKind, 1, 0);
}

bool StartReferenceServer(bool serverMode, const std::string& name, bool enableReconnect) {
  TProtocolFrame frame("StartReferenceServer");
  if (serverMode) {
    auto existing = FindServerFunction("RefLockTable");
    if (existing && existing->Procedure) {
      ProcessErrorDescrNoArgs(eOneServerPerName);
      return false;
    }
  }
  if (name.size() > kMaxServerNameLength) {
    ProcessErrorDescr(eIllegalServerName, {TVarRec(name), TVarRec(kMaxServerNameLength)});
    return false;
  }
  const std::string stationName = name.empty() ? ThisServer() : name;
  if (FindTaskByComment(kTaskComment + stationName) >= 0) {
    ProcessErrorDescr(eServerAlreadyStarted, {TVarRec(stationName)});
    return false;
  }
  StartBaseReferenceManager(serverMode, stationName);
  StationName = stationName;
  ManagerTask = -1;
  ServerMode = serverMode;
  gReconnectEnabled = false;
  gRetryDelay = ReconnectRetryDelay;
  {
    ScopeFail stop([] { StopReferenceServer(); });
    RegisterExceptErrors(
        {361, 386, 388, 389, 395, 396, 397, 401, 410, 419, 420, 432, 443, 449, 450, 455, 458, 459, 483, 484});
    // Only their log lines stop: the reports still raise through their descriptors.
    IgnoreErrors({399, 414, 428, 439});
    if (serverMode) RegisterRefHandlers();
    RegisterCommonFunctions();
    const int task = NewTask(ManagerTaskLoop, 100000, nullptr, kTaskComment + stationName);
    ManagerTask = task;
    if (enableReconnect) SendSignal(task, kReconnectSignalKind, 1, 0);
    const std::string own = ThisServer();
    for (std::int32_t eventNo : {kNetEventConnected, kNetEventLost, kNetEventStopped}) {
      std::int32_t handle = 0;
      if (own.empty() || !ListenEventSignal(eventNo, own, task, handle)) {
        StopReferenceServer();
        return false;
      }
    }
  }
  return true;
}

void StopReferenceServer() {
  StopRequested = true;
  // A commit in flight ends before its collections close; the stop deactivates the transaction manager.
  WaitServerCommitEnd();
  // A task asked to end meanwhile still closes everything, then ends.
  std::exception_ptr ending;
  if (TAllReferences* all = AllReferences()) {
    for (int i = 0; i < all->Count() && AllReferences(); ++i) {
      try {
        all->GetCollection(i)->CheckExclusiveMode();
      } catch (const TTaskTerminate&) {
        ending = std::current_exception();
      } catch (const Exception&) {
        // Closing down goes on for the other collections.
      }
    }
  }
  if (ServerMode) {
    if (FindServerFunction("RefLockTable")) UnregisterRefHandlers();
  }
  StopReferenceManagerTask();
  gClientStations.reset();
  gHoldingConnections.clear();
  StopBaseReferenceManager();
  StopRequested = false;
  if (ending) std::rethrow_exception(ending);
}

void StopReferenceManagerTask() {
  const int task = ManagerTask;
  if (task >= 0 && task != GetTaskHandle()) {
    TerminateEx(task);
    // The task ends at its next kernel call; let it run there. Its end is
    // asked of the kernel, which orders it after everything the task did:
    // the field it clears on its way out says less, and a stopper outside
    // the baton would read it beside the write.
    TTaskInfo info;
    for (int i = 0; i < 1000 && GetTaskInfo(task, info); ++i) TaskSleep(1);
  }
  ManagerTask = -1;
}

void ShutdownReferences() {
  StopReferenceServer();
  FreeServerTransactions();
}

// ---------------------------------------------------------------------------

std::string CallingStation(const TArrayOfConst& args, int stationIndex) {
  std::string caller = CurrentRPCFromServer();
  if (caller.empty()) throw ENetError(kNetErrRefused, "Reference functions serve authenticated stations only");
  if (stationIndex >= 0) {
    std::string named = GetConstArgStr(args, stationIndex, "");
    if (!SameText(named, caller))
      throw ENetError(kNetErrRefused, "Station " + caller + " can not act as station " + named);
  }
  CallerSessionHook();
  BindHoldingsTo(caller, CurrentRPCConnection());
  return caller;
}

bool StationHasKernelRight(int32_t right, const std::string& station) {
  return right == 0 || CheckSecurity(right, station);
}

bool CallerHasRight(int32_t right, const std::string& station) { return CallerRightHook(right, station); }

bool CollectionReadOnlyFor(TReferentCollection* collection, const std::string& station) {
  return collection->IsServerSynchronised() || !CallerHasRight(collection->GetUpdateRight(), station);
}

void CheckCollectionRight(int32_t right, const std::string& station, TReferentCollection* collection) {
  if (CallerHasRight(right, station)) return;
  throw ENetError(kNetErrRefused, "Station " + station + " has no right " + std::to_string(right) + " for collection " +
                                      collection->GetNameText());
}

TReferentCollection* RequestedCollection(const std::string& name, bool waitLoaded) {
  TReferentCollection* collection = FindCollectionByName(name, waitLoaded, true);
  // No station reads a change the server could still lose or undo.
  if (collection != nullptr) WaitServerCommitOf(collection);
  return collection;
}

TClass WrittenItemClass(TReferentCollection* collection, const std::string& data) {
  const TClass itemClass = collection->GetItemClass();
  const std::string name = data.empty() ? std::string() : NetStreamClassName(data);
  // The collection's own item class needs no registration.
  if (name.empty() || (itemClass != nullptr && name == itemClass->ClassName())) return itemClass;
  const TClass cls = GetClass(name);
  if (cls == nullptr || itemClass == nullptr || !cls->InheritsFrom(itemClass) || !cls->CanCreate())
    RaiseNetError(TNetErrorCode::CannotCreate, "Can not create object of type " + name);
  return cls;
}

namespace {
// The record locks each station lost with its last connection, by upper-case
// station name: (collection name, ident). Read and written by tasks holding the baton only.
std::map<std::string, std::set<std::pair<std::string, int32_t>>> gLostWithConnection;
}  // namespace

void ReleaseStationLocks(const std::string& station) {
  TAllReferences* all = AllReferences();
  if (!all) return;
  const std::string owner = UpperCase(station);
  std::set<std::pair<std::string, int32_t>> lost;
  for (int i = 0; i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (TLockList* locks = c->GetOwnerLocks(owner, false))
      for (int32_t e = 0; e < locks->GetCount(); ++e)
        if (auto* entry = static_cast<TLockItem*>(locks->At(e)); entry->Kind == TLockItem::lkRecord)
          lost.emplace(UpperCase(c->GetNameText()), entry->GetIdent());
    ReleaseCollectionLocks(c, station);
  }
  // A station that held nothing keeps no entry: names of stations that come and go do not pile up.
  if (lost.empty())
    gLostWithConnection.erase(owner);
  else
    gLostWithConnection[owner] = std::move(lost);
}

bool LockLostWithConnection(const std::string& station, const std::string& collection, int32_t ident) {
  auto it = gLostWithConnection.find(UpperCase(station));
  if (it == gLostWithConnection.end() || it->second.erase({UpperCase(collection), ident}) == 0) return false;
  if (it->second.empty()) gLostWithConnection.erase(it);
  return true;
}

std::string GetUpLinkIPAddr(int32_t level) {
  // Each level is a nested call (inline when the server is this station):
  // the caller must not choose the depth of that nesting.
  if (level > kMaxUpLinkHops)
    throw ERangeError("RPCUpLinkIPAddr: at most " + std::to_string(kMaxUpLinkHops) + " hops, not " +
                      std::to_string(level));
  if (level < 0) return "Negative values: unable to load info";
  if (level == 0) return "MYSELF: NOT IMPLEMENTED YET :(";
  if (level == 1) {
    TNetKernel* k = NetKernel();
    if (!k || !k->IsConnected(RefServerName)) return "Unable to load connection info";
    std::string peer = k->PeerAddress(RefServerName);
    return peer.empty() ? std::string("Unable to get peername") : peer;
  }
  return RPCUpLinkIPAddr(RefServerName, level - 1);
}

}  // namespace vq
