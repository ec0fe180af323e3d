// The client side of the reference-manager remote functions: one call per
// function with its argument list, result list and time-out, the error codes
// that come back and how each one is reported. The network synchroniser makes
// these calls for its collection; the server half answers them.
//
// Items and action lists travel as net strings (the object in net object
// stream form, as an 8-bit string element): the receiving side reads them
// into the object it chose itself, so no peer decides which class is made.
// RefWriteRecord sends the item as a sixth argument and RefCommit the action
// list as a third; the server answers the written action list as its result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "refs/items/referrors.h"

namespace vq {

class TReferentItem;

// The time-outs read at login (milliseconds) and the reference server's name.
inline int32_t ShortTimeout = 20000;
inline int32_t LongTimeout = 200000;
inline std::string RefServerName;

// A failed reference remote call: the remote error code is InnerCode.
class EReferentException : public ERPCRunCdeclException {
 public:
  using ERPCRunCdeclException::ERPCRunCdeclException;
  const char* ClassName() const noexcept override { return "EReferentException"; }
};

// The data version of a collection the server does not have.
inline constexpr int32_t kUnknownCollectionVersion = 70504;
// The event number a server gives a collection without synchroniser.
inline constexpr int32_t kNoSynchronizerEventNumber = 99;
// The one-item ident that asks for the whole collection.
inline constexpr int32_t kWholeCollection = static_cast<int32_t>(0x80000000u);

// ShortTimeout, or 20,000 ms when it is below 1 (the commit divides by it).
uint32_t EffectiveShortTimeout();
// The commit's call time-out for n actions, min(n, 4,294,967,295 div T) x T
// capped at 14,400,000 ms, and the server's share, four fifths of it.
struct TRefCommitTimeouts {
  uint32_t Call = 0;
  uint32_t Server = 0;
};
TRefCommitTimeouts RefCommitTimeouts(std::size_t actions);
// wait + ShortTimeout, 4,294,967,295 when the sum passes 32 bits.
uint32_t RefLockRecordTimeout(uint32_t wait);
// The station the server named as the holder when the calling task's last
// record lock was refused; empty after a granted lock or a failed call.
std::string LastLockOwner();
// A time-out for the kernel: above the signed range means no limit (-1).
int32_t KernelTimeOut(uint32_t ms);
// 524,288 bytes, or 65,536 when the server's connection is flagged slow.
int32_t RemoteBlobPartSize(const std::string& server);
// Idents as the lock lists of RefGetCollection carry them: 4 bytes each, little-endian.
std::string IdentsToLockList(const std::vector<int32_t>& idents);
std::vector<int32_t> LockListToIdents(const std::string& list);

// What RefGetCollection asks for.
struct TRefGetCollectionArgs {
  uint32_t ClientVersion = 0;
  bool LockTable = false;
  std::vector<int32_t> LockIdents;
  int32_t OneItemIdent = kWholeCollection;
  uint32_t ExpectedVersion = 0;
  bool Subscribe = false;
  bool NotLatest = false;
};

// What RefGetCollection answers (see TRefRemote::GetCollection).
struct TRefGetCollectionAnswer {
  bool ReadOnly = true;
  bool Locked = true;
  std::string Data;
  uint32_t Version = 0;
  std::string BlobFields;  // one name a line
  int32_t EventNumber = 0;
  std::size_t Elements = 0;
  bool Rejected = false;  // the two-element refusal
};

// The calls of one collection on one server for one station. Unless a
// method says otherwise a failed call raises EReferentException.
class TRefRemote {
 public:
  TRefRemote(std::string server, std::string collection, std::string station);

  const std::string& Server() const { return server_; }
  const std::string& Collection() const { return collection_; }
  const std::string& Station() const { return station_; }

  // RefLockTable: true when the call succeeded and the table is locked.
  bool LockTable(uint32_t& version);
  // RefUnLockTable: done on the server when it returns (see Release).
  void UnLockTable();
  // RefZapTable: the data version; 391 for a failure or a refusal.
  uint32_t ZapTable();
  // RefLockRecord: the lock state; false for a failed call, missing when it
  // failed with 406. lockedNow: this call took the lock.
  bool LockRecord(int32_t ident, bool weak, uint32_t wait, bool& missing, uint32_t& version, bool& lockedNow);
  // RefUnLockRecord (mode 0 normal, 1 weak): done on the server when it
  // returns (see Release).
  void UnLockRecord(int32_t ident, int32_t mode);
  // RefUnLockAll, sent as a collection goes: done on the server when it
  // returns, like the other unlocks (see Release).
  void UnLockAll();
  // RefReadRecord: the item as a net string; false with the remote code in
  // GetRPCErrorCode() for a failed call.
  bool ReadRecord(int32_t ident, bool unlockAfter, bool wait, std::string& itemData);
  // The same, with the server's data version the item was read at (0 from a
  // server that does not tell it).
  bool ReadRecord(int32_t ident, bool unlockAfter, bool wait, std::string& itemData, uint32_t& version);
  // RefGetCollection. A failure raises, but 405 with acceptMissing counts as
  // an empty answer (data empty, version 0, both flags true). A two-element
  // answer whose second is false is a refusal, logged as 355.
  TRefGetCollectionAnswer GetCollection(const TRefGetCollectionArgs& args, bool acceptMissing);
  // RefGetBlobs: false with noData for a failure with 394.
  bool GetBlobs(const std::string& blobName, int32_t& contA, int32_t& contB, std::string& data, bool& noData,
                bool& moreToCome);
  // RefGetBlobSize.
  int32_t GetBlobSize(int32_t ident, const std::string& blobName);
  // RefReadBlob: length -1 asks for a part of RemoteBlobPartSize; handle -1 = none.
  void ReadBlob(int32_t ident, const std::string& blobName, int32_t position, int32_t length, int32_t& handle,
                bool& more, std::string& data);
  // RefWriteBlob: one part; lockedNow in and out.
  void WriteBlob(int32_t ident, const std::string& blobName, const std::string& data, int32_t position, bool lastPart,
                 bool thirdFlag, bool& lockedNow);
  // RefAssignBlobs, RefDeleteRecord: the call's success.
  bool AssignBlobs(int32_t ident, int32_t sourceIdent);
  bool DeleteRecord(int32_t ident, bool unlock);
  // RefWriteRecord with the item as a net string; lockLost for a failure with 439.
  bool WriteRecord(int32_t ident, const std::string& itemData, bool autoUnlock, bool needBeLocked, bool& lockLost);
  // RefCommit of count actions (no call for none); answered holds the
  // server's written list. A wait time-out on the server is 483, any other
  // failure EReferentException.
  bool Commit(const std::string& actionsData, std::size_t count, std::string& answered);
  // RefGenerator: the value; the list text comes back changed when given.
  int32_t Generator(std::string* listText);
  // RefRunReplProc: the data version.
  uint32_t RunReplProc(int32_t procNo, int32_t ident, const std::string& data);
  // RefAddChild raises; RefDeleteChild's result is ignored.
  void AddChild(int32_t ident, int32_t child);
  void DeleteChild(int32_t ident, int32_t child);

 private:
  // Calls function; false with the failure in the thread's error state.
  bool Call(const char* function, const TArrayOfConst& args, TRPCResults& results, uint32_t timeOut);
  void Raise();
  // An unlock: waits for the server's answer while connected, else goes
  // without waiting; a failure is dropped and the task's error state kept.
  void Release(const char* function, const TArrayOfConst& args);

  std::string server_, collection_, station_;
};

// RPCRefSetCustProp: values go as the in-and-out list; the answer is its
// first element as bool. A failed call raises.
bool RPCRefSetCustProp(const std::string& server, int32_t refNo, int32_t ident, const std::string& text,
                       TArrayOfConst& values, int32_t timeOut);
// A named custom property of an item on its collection's reference server
// (the collection's SetCustProp: RPCRefSetCustProp with the collection
// number, the ident, the name and the value); false without effect for an
// item without collection and where the collection answers false. A failed
// call raises.
bool SetServerCustProp(TReferentItem* item, const std::string& name, const std::string& value, uint32_t timeOut);
// A named item function run by the item's collection's reference server on
// the item with a data text ("RPCRefItemFunction": collection number, ident,
// function, text; the answer's first element as bool); false without a call
// for a collection not synchronised with a server. A failed call raises.
bool CallItemFunction(TReferentItem* item, const std::string& data, const std::string& function, uint32_t timeOut);
inline constexpr const char* kRefItemFunction = "RPCRefItemFunction";
// Uploads file as destination to RefServerName with RefFileOperation
// (1 open, 2 per part, 3 close, also after a failure).
void SendFileToServer(const std::string& server, const std::string& file, const std::string& destination);
// Downloads the server's file source (a name as RefFileOperation's reads
// take it, "%DB%\backup.VQ7BAK") into file (owner-only), part by part with
// RefFileOperation 4; the file is replaced only once the whole came. Raises
// on failure, leaving no partial file.
void ReceiveFileFromServer(const std::string& server, const std::string& source, const std::string& file);
// RPCGetDateTime: the server's local time in milliseconds since 1899-12-30;
// hasBias with the time-zone bias in minutes when the server sent it.
void RPCGetDateTime(const std::string& server, int64_t& milliseconds, bool& hasBias, int32_t& bias);
// RPCUpLinkIPAddr with hops.
std::string RPCUpLinkIPAddr(const std::string& server, int32_t hops);
// One collection as RefGetCollections answered it: Code 0 with the answer, or
// the refusal's code (405: no such collection).
struct TFetchedCollection {
  std::string Name;
  int32_t Code = 0;
  TRefGetCollectionAnswer Answer;
};
// RefGetCollections for station: the can-load check and the whole-collection
// fetch of the named collections (name, client version) in one call. The
// server answers the first names up to about budget bytes of data; the rest
// is for the next call. A failed call raises.
std::vector<TFetchedCollection> RefGetCollections(const std::string& server, const std::string& station,
                                                  const std::vector<std::pair<std::string, uint32_t>>& names,
                                                  bool subscribe, int32_t budget);
// refGetCollectionsVersionList: "name=version" pairs as comma text.
std::string RefGetCollectionsVersionList(const std::string& server, const std::string& list);

}  // namespace vq
