// TNetSynchronizer: the synchroniser of a collection kept in step with a
// reference server over the network kernel. Each operation is one reference
// remote function (refremote.h); the collection subscribes to the server's
// change events, and this station's own changes go out as events to its
// clients. Runs on the task that uses the collection; calls give up the baton
// while they wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "refs/sync/eventstream.h"
#include "refs/sync/synchronizer.h"

namespace vq {

class TRefRemote;
struct TRefGetCollectionAnswer;

class TNetSynchronizer : public TRefSynchronizer {
 public:
  explicit TNetSynchronizer(TReferentCollection* collection);
  ~TNetSynchronizer() override;

  const char* ClassName() const override { return "TNetSynchronizer"; }

  std::string GetServerName() const override { return ServerName; }
  // Upper-cased, at most 31 characters.
  void SetServerName(const std::string& name) override;
  void CollectionDestroying() override;
  void SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache) override;
  void FireEvent(TRefEventUserInfo* event) override;
  std::string GetEventClients(uint8_t eventType, int32_t ident) override { return {}; }
  bool WriteRecord(TReferentItem* item, bool autoUnlock, bool& lockLost, bool needBeLocked) override;
  bool Commit(TActionCollection& actions) override;
  bool ReadRecord(TReferentItem* item, int32_t ident, bool deleteIfMissing, bool unlockAfter) override;
  bool DeleteRecord(TReferentItem* item, bool unlock) override;
  void StopListening() override;
  void GetCollection(const TCollectionRequest& request, TCollectionAnswer& answer) override;
  void SendProcEvent(const std::string& source, int32_t procNo, int32_t ident, const std::string& data) override;
  void ReadBlob(const std::string& server, TReferentItem* item, int32_t& handle, bool& more, std::string& data,
                int32_t length, int64_t position, const std::string& blobName) override;
  bool AssignBlobs(TReferentItem* item, int32_t sourceIdent) override;
  int64_t GetBlobSize(TReferentItem* item, const std::string& blobName) override;
  void WriteBlob(TReferentItem* item, const std::string& blobName, const std::string& station, bool& lockedNow,
                 int32_t flags, int64_t position, const std::string& data) override;
  void GetBlobs(const std::string& blobName, std::string& data, bool& noData, bool& moreToCome, int32_t& contB,
                int32_t& contA) override;
  bool LockTable(uint32_t& version) override;
  void UnLockTable() override;
  void RunReplProc(int32_t procNo, int32_t ident, uint32_t& version, const std::string& data) override;
  bool ZapTable(uint32_t& version) override;
  // RPCRefSetCustProp to the collection's server; a failed call raises.
  bool SetCustProp(int32_t refNo, int32_t ident, const std::string& name, const std::string& value,
                   uint32_t timeOut) override;
  void SetModifiedVersion(uint32_t version) override;
  void AllReferencesLoaded() override;
  void SynchronizationStarted() override;
  bool IsConnected() override;
  bool LockRecord(TReferentItem* item, bool weak, bool& missing, uint32_t& version, uint32_t wait) override;
  bool UnLockRecord(TReferentItem* item, int32_t mode) override;
  void AddChild(TReferentItem* item, int32_t childIdent) override;
  void DeleteChild(TReferentItem* item, int32_t childIdent) override;
  // The kernel's security check for the station; a refusal with raise is
  // the kernel's rights error (221).
  bool CheckRight(int32_t right, const std::string& station, bool raise) override;
  int32_t Generator(TStrings* list) override;
  bool CallRemote(TRemoteCallRequest& request, const TArrayOfConst& args, TRPCResults& results) override;
  TReferentItem* InternalRefWriteRecordFO(int32_t ident, const std::string& station, bool& lockLost, bool checkLock,
                                          bool autoUnlock, TClass newItemClass = nullptr,
                                          TReferentItem* found = nullptr, uint64_t foundStamp = 0) override;
  void Disconnect() override;

  // The record class of this synchroniser's events.
  TClass EventInfoClass() const override { return TNETRefEventUserInfo::StaticClass(); }
  // Subscribes the collection to eventNumber of its server (after a subscribed load).
  void Listen(int32_t eventNumber);

  std::string ServerName;
  int32_t OwnEventNumber = 0;
  int32_t ServerEventNumber = 0;
  int32_t ListenHandle = 0;
  bool AcceptMissingCollection = false;

  // An answer fetched ahead with other collections in one call (the login's
  // RefGetCollections) for clientVersion: the next GetCollection that asks
  // for the whole collection from that version, without locks, takes it
  // instead of calling; any other request drops it.
  void SetPrefetched(uint32_t clientVersion, bool subscribe, TRefGetCollectionAnswer answer);
  bool HasPrefetched() const { return prefetched_ != nullptr; }

 private:
  struct TPrefetched;
  std::unique_ptr<TPrefetched> prefetched_;
  // Fills answer from a's and subscribes as the request asks.
  void TakeAnswer(const TCollectionRequest& request, TRefGetCollectionAnswer a, TCollectionAnswer& answer);
  // The calls of this collection for this station on ServerName.
  TRefRemote Remote() const;
  // Runs call with the item in RPC mode, after waiting while another call or
  // another task's exclusive mode holds it (432 when it vanished meanwhile).
  template <class F>
  auto ItemBound(TReferentItem* item, const char* function, F call);
};

// Hands out own event numbers: 200 on, back to 200 after 999,999, skipping
// numbers a registered collection's network synchroniser holds.
int32_t NextEventNumber();
// Sets the counter (tests).
void SetNextEventNumber(int32_t next);

// Makes TNetSynchronizer the synchroniser of new server-synchronised collections.
void InstallNetSynchronizer();

}  // namespace vq
