// TRefSynchronizer: a collection's only road to its reference server. Every
// read, lock, write, delete, blob transfer, table operation, event and commit
// of a collection goes through one of its virtual operations. This base is
// the synchroniser of a collection without a server (reads refuse, writes and
// locks answer false, commits succeed) and carries the server-side steps that
// apply a client's write or delete to the local collection. The network
// synchroniser overrides the operations with remote calls.
// Used on the task that owns the collection's operation (editing task, or
// the worker task of a remote call on the server side).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/system/rpcresults.h"
#include "rtl/forward.h"
#include "rtl/varrec.h"

namespace vq {

class TActionCollection;
class TReferentCollection;
class TReferentItem;
class TRefEventUserInfo;
class TStrings;

// What a collection asks of its server when it loads (RefGetCollection).
struct TCollectionRequest {
  uint32_t ClientVersion = 0;
  // The caller holds the table lock and asks for it again.
  bool LockTable = false;
  // Items to lock for the station with the answer.
  std::vector<int32_t> LockIdents;
  // IllegalIdent: the whole collection.
  int32_t OneItemIdent = INT32_MIN;
  // 0: any version.
  uint32_t ExpectedVersion = 0;
  bool Subscribe = false;
  bool ReadBlobFields = false;
  bool NotLatest = false;
};

struct TCollectionAnswer {
  bool ReadOnly = true;
  bool Locked = true;
  // The collection in net object form; empty in a short answer.
  std::string Data;
  uint32_t Version = 0;
};

// A named remote call for CallRemote: the item it is bound to (or none),
// the function, the time-out; after the call the kernel's error state.
struct TRemoteCallRequest {
  TReferentItem* Item = nullptr;
  std::string FunctionName;
  uint32_t TimeOut = 0;
  int32_t LastError = 0;
  int32_t RemoteErrorCode = 0;
  std::string ErrorMessage;
};

class TRefSynchronizer {
 public:
  explicit TRefSynchronizer(TReferentCollection* collection) : Collection(collection) {}
  virtual ~TRefSynchronizer() = default;
  TRefSynchronizer(const TRefSynchronizer&) = delete;
  TRefSynchronizer& operator=(const TRefSynchronizer&) = delete;

  // The class name as logs show it.
  virtual const char* ClassName() const { return "TRefSynchronizer"; }

  // --- the virtual operations; the comments give the base's answer
  // Empty.
  virtual std::string GetServerName() const { return {}; }
  // A non-empty name fails with 370: a collection without server cannot be
  // given one.
  virtual void SetServerName(const std::string& name);
  // The collection closes down. Nothing.
  virtual void CollectionDestroying() {}
  // Sends an event to the listening clients (target: empty all, or a list
  // of station names). Logs it (level 21) unless it is of "ACTIVITY";
  // overrides log through the base first.
  virtual void SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache);
  // Fires an event at the server. Nothing.
  virtual void FireEvent(TRefEventUserInfo* event) {}
  // The clients that should receive an event. Empty.
  virtual std::string GetEventClients(uint8_t eventType, int32_t ident) { return {}; }
  // Writes the item on the server (RefWriteRecord). false, lock kept.
  virtual bool WriteRecord(TReferentItem* item, bool autoUnlock, bool& lockLost, bool needBeLocked);
  // Sends the action list in one call (RefCommit). true.
  virtual bool Commit(TActionCollection& actions) { return true; }
  // Reads the item (or, without one, the ident) from the server. Fails
  // with 370.
  virtual bool ReadRecord(TReferentItem* item, int32_t ident, bool deleteIfMissing, bool unlockAfter);
  // Deletes the item on the server. false.
  virtual bool DeleteRecord(TReferentItem* item, bool unlock) { return false; }
  // Stops listening to the collection's server events. Nothing.
  virtual void StopListening() {}
  // The collection's data from the server. Version 0, then fails with 370.
  virtual void GetCollection(const TCollectionRequest& request, TCollectionAnswer& answer);
  // Sends a run-procedure event (source: the station that asked for it) to every client. Nothing.
  virtual void SendProcEvent(const std::string& source, int32_t procNo, int32_t ident, const std::string& data) {}
  // Reads a part of a blob from server (empty: the collection's). Nothing
  // read: empty data, no more.
  virtual void ReadBlob(const std::string& server, TReferentItem* item, int32_t& handle, bool& more, std::string& data,
                        int32_t length, int64_t position, const std::string& blobName);
  // Copies the blobs of the source item to the item on the server. false.
  virtual bool AssignBlobs(TReferentItem* item, int32_t sourceIdent) { return false; }
  // 0.
  virtual int64_t GetBlobSize(TReferentItem* item, const std::string& blobName) { return 0; }
  // Writes one part of a blob (flags: 1 first, 2 last, 4 passed through).
  // Nothing.
  virtual void WriteBlob(TReferentItem* item, const std::string& blobName, const std::string& station, bool& lockedNow,
                         int32_t flags, int64_t position, const std::string& data) {}
  // The next blob stream of a collection (continuation in contA/contB).
  // Nothing: no data, nothing more to come.
  virtual void GetBlobs(const std::string& blobName, std::string& data, bool& noData, bool& moreToCome, int32_t& contB,
                        int32_t& contA);
  // Locks the whole table for this station. true.
  virtual bool LockTable(uint32_t& version) { return true; }
  virtual void UnLockTable() {}
  // Runs a replicated procedure through the server. Nothing.
  virtual void RunReplProc(int32_t procNo, int32_t ident, uint32_t& version, const std::string& data) {}
  // Deletes every item on the server. false.
  virtual bool ZapTable(uint32_t& version) { return false; }
  // true.
  virtual bool CanSendItemProps(TReferentItem* item) { return true; }
  // A named custom property (a server operation) of item ident (0: the
  // whole collection) of collection refNo on the server, waiting at most
  // timeOut ms. false.
  virtual bool SetCustProp(int32_t refNo, int32_t ident, const std::string& name, const std::string& value,
                           uint32_t timeOut) {
    return false;
  }
  // The data version at which the local copy changed without a version step.
  virtual void SetModifiedVersion(uint32_t version) { ModifiedVersion = version; }
  // Ends a pass that reloaded collections: sets AllReferencesLoaded and
  // traces it (33).
  virtual void AllReferencesLoaded();
  // Called once before the first collection of a synchronisation pass. Nothing.
  virtual void SynchronizationStarted() {}
  // true.
  virtual bool IsConnected() { return true; }
  // Takes a record (or weak) lock on the server. false.
  virtual bool LockRecord(TReferentItem* item, bool weak, bool& missing, uint32_t& version, uint32_t wait);
  // mode 0 record lock, 1 weak lock. true.
  virtual bool UnLockRecord(TReferentItem* item, int32_t mode) { return true; }
  virtual void AddChild(TReferentItem* item, int32_t childIdent) {}
  virtual void DeleteChild(TReferentItem* item, int32_t childIdent) {}
  // Whether station holds right. true.
  virtual bool CheckRight(int32_t right, const std::string& station, bool raise) { return true; }
  // A value of the server's generator. 0.
  virtual int32_t Generator(TStrings* list) { return 0; }
  // A named remote call. false.
  virtual bool CallRemote(TRemoteCallRequest& request, const TArrayOfConst& args, TRPCResults& results) {
    return false;
  }
  // The station that issued the remote call being served. Empty.
  virtual std::string GetCallingStation() { return {}; }
  // Server side of a client's delete: see the .cpp.
  virtual void InternalRefDeleteRecord(int32_t ident, const std::string& station, bool unlock);
  // Server side of a client's write: finds (or creates, marked new) the item
  // that will receive the written record; see the .cpp for its refusals. A
  // new item is made of newItemClass (a class of the collection's items;
  // null: the item class). found: the item of ident the caller looked up
  // when the collection's items stamp was foundStamp; it stands for the
  // look-up while the stamp holds.
  virtual TReferentItem* InternalRefWriteRecordFO(int32_t ident, const std::string& station, bool& lockLost,
                                                  bool checkLock, bool autoUnlock, TClass newItemClass = nullptr,
                                                  TReferentItem* found = nullptr, uint64_t foundStamp = 0);
  // The class of this synchroniser's event records: TRefEventUserInfo.
  virtual TClass EventInfoClass() const;
  // false.
  virtual bool HasEventCache() { return false; }
  virtual void Disconnect() {}

  // --- services
  // Stores an item that InternalRefWriteRecordFO gave and the client's data
  // filled, on behalf of station; announces the change (notifyKind: origin
  // of the after-notification, 0 none). A refused store announces the
  // failure, restores the item from the local provider and re-raises.
  void InternalRefWriteRecord(TReferentItem* item, int32_t ident, uint8_t notifyKind, bool checkLock, bool autoUnlock,
                              const std::string& station);
  // name, or the collection's server name when it is empty.
  std::string ServerNameOrDefault(const std::string& name) const;
  TReferentCollection* GetCollection() const { return Collection; }

  uint32_t ModifiedVersion = 0;

 protected:
  TReferentCollection* Collection;
};

// Makes the synchroniser of a new collection.
using TRefSynchronizerClass = std::function<std::unique_ptr<TRefSynchronizer>(TReferentCollection*)>;

// Both report the same server name and are of the same class.
bool IsSameSynchronizer(const TRefSynchronizer* a, const TRefSynchronizer* b);
// Commit when the list holds an action; true for an empty list.
bool CommitIfAny(TRefSynchronizer* synchronizer, TActionCollection& actions);
// Runs AfterLoad of every usable item of the collection of that number
// (looked up without waiting; nothing without one).
void RefreshUsableItems(int32_t refNo);

}  // namespace vq
