// The reference manager's server half: it publishes the reference functions
// under the station's network name and runs the reference-manager task,
// which receives the network kernel's events (collection changes from the
// server, lost and regained connections). Handlers run on the kernel's worker
// tasks holding the baton; the caller is always the station its connection
// authenticated, never a name taken from the arguments.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "rtl/forward.h"
#include "rtl/hook.h"
#include "rtl/varrec.h"

namespace vq {

class TReferentCollection;
class TStringList;

// The Ref... functions are published.
inline bool ServerMode = false;
// The reference-manager task, -1 when none. Atomic: the dying task clears it
// while its stopper, which may run outside the baton, reads it.
inline std::atomic<int> ManagerTask{-1};
// Delays of the synchronisation retried after a reconnection: the first,
// and the ceiling the 4/3 steps stop at.
inline int32_t ReconnectRetryDelay = 1000;
inline int32_t ReconnectRetryMaxDelay = 60000;
// The largest blob a station may write in parts, in bytes.
inline int64_t MaxBlobSize = int64_t(64) << 20;

// Told the name of a station whose connection was lost, after its locks
// went (server mode): what the program bound to the connection ends too.
inline Hook<void(const std::string& station)> StationConnectionLostHook{[](const std::string&) {}};

// Runs on each new connection to server before the reconnection
// synchronises: logs this station's user in again, since a login lasts as
// long as its connection. The program's login sets it; it raises when the
// login is refused. Default: no user to log in.
inline Hook<void(const std::string& server)> ServerReloginHook{[](const std::string&) {}};

// Logs the station's user in again on the new connection to server; a
// refusal leaves the station disconnected (false), so no call runs without
// the user the data functions need. A task asked to end ends.
bool ReloginToServer(const std::string& server);

// The task signal that enables (Param1 1) reconnect synchronisation.
inline constexpr int32_t kReconnectSignalKind = 0x8000;

// Starts the server half (serverMode: publish the Ref... functions) under
// name (empty: the kernel's own name). True when the manager task got its
// kernel subscriptions; 431, 449 and 435 refuse a second or bad start.
bool StartReferenceServer(bool serverMode, const std::string& name, bool enableReconnect);
// Stops it: collections closed, functions withdrawn, task ended, registry freed.
void StopReferenceServer();
// Ends the reference-manager task alone, the references staying. The task
// tears the references down itself when the kernel says it stops, while the
// kernel still drains the remote calls that read them: an owner that stops
// the kernel and then the references runs this before the kernel's stop.
void StopReferenceManagerTask();
// The program's final shutdown: the reference-manager task ends first (a
// resynchronisation it runs walks the collections), then the collections
// close and the server transactions and transaction manager go.
void ShutdownReferences();
// Lets connection events start a synchronisation with the server.
void EnableReconnect();

// The retry delay after delay: 4/3 of it, at most ReconnectRetryMaxDelay.
int32_t NextReconnectDelay(int32_t delay);

// Client reference-manager name = network name of the station it calls from.
TStringList& ClientStations();

// --- for the handlers (refhandlers.cpp) and their tests
// The authenticated calling station. With a Station argument at index, it
// must name that station (without case); otherwise, and for a call that did
// not come over the network, the call is refused with the kernel's rights
// error (221).
std::string CallingStation(const TArrayOfConst& args, int stationIndex);
// The server's login binds a user to the connection a call comes over. The
// session hook raises (221) when the current call's connection has no
// logged-in user; the right hook answers whether that user holds right
// (0: any logged-in user). Without a login on this station (a library test)
// a call needs no session and the kernel's check by station decides.
bool StationHasKernelRight(int32_t right, const std::string& station);
inline Hook<void()> CallerSessionHook{[] {}};
inline Hook<bool(int32_t right, const std::string& station)> CallerRightHook{StationHasKernelRight};
// The right hook for the current call.
bool CallerHasRight(int32_t right, const std::string& station);
// Whether station may only read the collection: one this server keeps from
// another server, or without the user's update right. Every answer that
// carries a collection's read-only flag says this.
bool CollectionReadOnlyFor(TReferentCollection* collection, const std::string& station);
// Refuses (221) when station lacks right (0: any logged-in user) for collection.
void CheckCollectionRight(int32_t right, const std::string& station, TReferentCollection* collection);
// The collection of a request; 405 for an unknown name. Nothing is created.
// Waits while a commit of another task holds it (WaitServerCommitOf).
TReferentCollection* RequestedCollection(const std::string& name, bool waitLoaded);
// Releases every lock station holds in every registered collection, as its
// connection went; the record locks released are remembered for
// LockLostWithConnection (those of an earlier connection forgotten).
void ReleaseStationLocks(const std::string& station);
// Whether station lost its record lock of ident in collection with its last
// connection and has not been told since: true once per lost lock, for the
// refusal of a write that needed it.
bool LockLostWithConnection(const std::string& station, const std::string& collection, int32_t ident);
// The class of a new item whose data a client writes: the class the data
// name when it is registered, can be created and descends from the
// collection's item class; the item class for data that name it or none. Any
// other class refuses the write (335).
TClass WrittenItemClass(TReferentCollection* collection, const std::string& data);

// The servers above this station, as RPCUpLinkIPAddr answers for level: a
// text for levels below 2, the reference server's answer for level - 1 above
// (a failed call raises). Levels beyond a short chain raise ERangeError.
std::string GetUpLinkIPAddr(int32_t level);

}  // namespace vq
