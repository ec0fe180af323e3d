#include "refs/sync/refremote.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>

#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/synchronizer.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eZapFailed{.Code = 391, .Raise = 1, .NoLastError = 1, .Format = "Error deleting collection %s on server"};
tErrorDescr eCommitBusy{.Code = 483,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Can not complete operation RefCommit. Server %s is probably busy. Try again later."};
tErrorDescr eSyncRejected{.Code = 355, .NoLastError = 1, .Format = "Synchronization of %s rejected by server %s"};

constexpr uint32_t kCommitTimeoutCap = 14400000;
constexpr int32_t kBlobPart = 524288;

int64_t IntAt(const TArrayOfConst& r, std::size_t i) { return VarRecInt64Value(r.at(i)); }
bool BoolAt(const TArrayOfConst& r, std::size_t i) { return VarRecBoolValue(r.at(i)); }
std::string StrAt(const TArrayOfConst& r, std::size_t i) { return VarRecToBinStr(r.at(i)); }

// Versions travel as signed 32-bit integers.
TVarRec RemoteVersion(uint32_t v) { return TVarRec(static_cast<int32_t>(v)); }

}  // namespace

uint32_t EffectiveShortTimeout() { return ShortTimeout < 1 ? 20000u : static_cast<uint32_t>(ShortTimeout); }

TRefCommitTimeouts RefCommitTimeouts(std::size_t actions) {
  const uint64_t t = EffectiveShortTimeout();
  const uint64_t n = std::min<uint64_t>(actions, std::numeric_limits<uint32_t>::max() / t);
  TRefCommitTimeouts r;
  r.Call = static_cast<uint32_t>(std::min<uint64_t>(n * t, kCommitTimeoutCap));
  r.Server = static_cast<uint32_t>(uint64_t{r.Call} * 4 / 5);
  return r;
}

// Per task: the holder the server named for this task's last refused lock.
static std::string& LastLockOwnerText() {
  thread_local std::string owner;
  return owner;
}

uint32_t RefLockRecordTimeout(uint32_t wait) {
  uint64_t sum = uint64_t{wait} + EffectiveShortTimeout();
  return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(sum);
}

int32_t KernelTimeOut(uint32_t ms) {
  return ms > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(ms);
}

int32_t RemoteBlobPartSize(const std::string& server) {
  return IsConnectInfoFlagged(server) ? kBlobPart / 8 : kBlobPart;
}

std::string IdentsToLockList(const std::vector<int32_t>& idents) {
  std::string out;
  out.reserve(idents.size() * 4);
  for (int32_t id : idents) {
    auto u = static_cast<uint32_t>(id);
    for (int b = 0; b < 4; ++b) out += static_cast<char>((u >> (8 * b)) & 0xFF);
  }
  return out;
}

std::vector<int32_t> LockListToIdents(const std::string& list) {
  std::vector<int32_t> out;
  out.reserve(list.size() / 4);
  for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
    uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(static_cast<unsigned char>(list[i + b])) << (8 * b);
    out.push_back(static_cast<int32_t>(u));
  }
  return out;
}

// ---------------------------------------------------------------------------

TRefRemote::TRefRemote(std::string server, std::string collection, std::string station)
    : server_(std::move(server)), collection_(std::move(collection)), station_(std::move(station)) {}

bool TRefRemote::Call(const char* function, const TArrayOfConst& args, TRPCResults& results, uint32_t timeOut) {
  return RPCExecVarRec(server_, function, args, results, timeOut == 0 ? 0 : KernelTimeOut(timeOut));
}

void TRefRemote::Raise() { throw EReferentException(server_); }

// The server runs each call in a task of its own, so an unlock sent without
// waiting could still be pending there when a lock asked for after it (by
// this station or by another one it told) comes in, and that lock would be
// refused. A station that lost its connection has lost its locks with it.
void TRefRemote::Release(const char* function, const TArrayOfConst& args) {
  TRPCResults r;
  if (!IsConnected(server_)) {
    Call(function, args, r, 0);
    return;
  }
  auto saved = SaveErrorInfo();
  Call(function, args, r, EffectiveShortTimeout());
  RestoreErrorInfo(std::move(saved), false);
}

bool TRefRemote::LockTable(uint32_t& version) {
  TRPCResults r;
  if (!Call("RefLockTable", {TVarRec(collection_), TVarRec(station_), TVarRec(ShortTimeout)}, r,
            static_cast<uint32_t>(std::max(LongTimeout, 1))))
    return false;
  if (r.size() < 2) throw EBaseReferentException("RefLockTable of " + collection_ + " answered no data version");
  version = static_cast<uint32_t>(IntAt(r.Values(), 1));
  return BoolAt(r.Values(), 0);
}

void TRefRemote::UnLockTable() { Release("RefUnLockTable", {TVarRec(collection_), TVarRec(station_)}); }

uint32_t TRefRemote::ZapTable() {
  TRPCResults r;
  bool ok = Call("RefZapTable", {TVarRec(collection_), TVarRec(station_)}, r, EffectiveShortTimeout());
  if (!ok || r.size() < 2 || !BoolAt(r.Values(), 0)) RaiseRefError(eZapFailed, {TVarRec(collection_)});
  return static_cast<uint32_t>(IntAt(r.Values(), 1));
}

bool TRefRemote::LockRecord(int32_t ident, bool weak, uint32_t wait, bool& missing, uint32_t& version,
                            bool& lockedNow) {
  TRPCResults r;
  missing = false;
  lockedNow = false;
  bool ok = Call("RefLockRecord",
                 {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(weak ? 1 : 0),
                  TVarRec(static_cast<int32_t>(std::min<uint32_t>(wait, std::numeric_limits<int32_t>::max())))},
                 r, RefLockRecordTimeout(wait));
  bool locked = ok && !r.empty() && BoolAt(r.Values(), 0);
  if (!ok) missing = GetRPCErrorCode() == kRefErrItemNotFound;
  if (ok && r.size() > 1) version = static_cast<uint32_t>(IntAt(r.Values(), 1));
  if (ok && r.size() > 2) lockedNow = BoolAt(r.Values(), 2);
  LastLockOwnerText() = ok && !locked && r.size() > 3 ? VarRecToStr(r[3]) : std::string();
  return locked;
}

std::string LastLockOwner() { return LastLockOwnerText(); }

void TRefRemote::UnLockRecord(int32_t ident, int32_t mode) {
  Release("RefUnLockRecord", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(mode)});
}

void TRefRemote::UnLockAll() { Release("RefUnLockAll", {TVarRec(collection_), TVarRec(station_)}); }

bool TRefRemote::ReadRecord(int32_t ident, bool unlockAfter, bool wait, std::string& itemData) {
  uint32_t version = 0;
  return ReadRecord(ident, unlockAfter, wait, itemData, version);
}

bool TRefRemote::ReadRecord(int32_t ident, bool unlockAfter, bool wait, std::string& itemData, uint32_t& version) {
  TRPCResults r;
  version = 0;
  if (!Call("RefReadRecord",
            {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(unlockAfter), TVarRec(wait)}, r,
            EffectiveShortTimeout()))
    return false;
  itemData = r.empty() ? std::string() : StrAt(r.Values(), 0);
  if (r.size() > 1) version = static_cast<uint32_t>(IntAt(r.Values(), 1));
  return true;
}

TRefGetCollectionAnswer TRefRemote::GetCollection(const TRefGetCollectionArgs& a, bool acceptMissing) {
  TRPCResults r;
  TRefGetCollectionAnswer answer;
  bool ok = Call("RefGetCollection",
                 {TVarRec(collection_), RemoteVersion(a.ClientVersion), TVarRec(station_), TVarRec(a.LockTable),
                  TVarRec(IdentsToLockList(a.LockIdents)), TVarRec(a.OneItemIdent), RemoteVersion(a.ExpectedVersion),
                  TVarRec(a.Subscribe), TVarRec(0), TVarRec(a.NotLatest)},
                 r, static_cast<uint32_t>(std::max(LongTimeout, 1)));
  if (!ok) {
    if (acceptMissing && GetRPCErrorCode() == kRefErrCollectionNotFound) return answer;
    Raise();
  }
  const TArrayOfConst& v = r.Values();
  answer.Elements = v.size();
  if (v.size() >= 1) answer.ReadOnly = BoolAt(v, 0);
  if (v.size() >= 2) answer.Locked = BoolAt(v, 1);
  if (v.size() >= 3) {
    answer.Data = StrAt(v, 2);
    if (v.size() >= 4) answer.Version = static_cast<uint32_t>(IntAt(v, 3));
    if (v.size() >= 5) answer.BlobFields = StrAt(v, 4);
    if (v.size() >= 6) answer.EventNumber = static_cast<int32_t>(IntAt(v, 5));
  }
  if (v.size() == 2 && !answer.Locked) {
    answer.Rejected = true;
    ProcessErrorDescr(eSyncRejected, {TVarRec(collection_), TVarRec(server_)});
  }
  return answer;
}

bool TRefRemote::GetBlobs(const std::string& blobName, int32_t& contA, int32_t& contB, std::string& data, bool& noData,
                          bool& moreToCome) {
  TRPCResults r;
  noData = false;
  if (!Call("RefGetBlobs",
            {TVarRec(collection_), TVarRec(blobName), TVarRec(station_), TVarRec(contA),
             TVarRec(RemoteBlobPartSize(server_)), TVarRec(contB)},
            r, static_cast<uint32_t>(std::max(LongTimeout, 1)))) {
    if (GetRPCErrorCode() == kRefErrNoBlobData) {
      noData = true;
      return false;
    }
    Raise();
  }
  if (r.size() < 4) throw EBaseReferentException("RefGetBlobs of " + collection_ + " answered too little");
  data = StrAt(r.Values(), 0);
  moreToCome = !BoolAt(r.Values(), 1);
  contA = static_cast<int32_t>(IntAt(r.Values(), 2));
  contB = static_cast<int32_t>(IntAt(r.Values(), 3));
  return true;
}

int32_t TRefRemote::GetBlobSize(int32_t ident, const std::string& blobName) {
  TRPCResults r;
  if (!Call("RefGetBlobSize", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(blobName)}, r,
            EffectiveShortTimeout()))
    Raise();
  return static_cast<int32_t>(IntAt(r.Values(), 0));
}

void TRefRemote::ReadBlob(int32_t ident, const std::string& blobName, int32_t position, int32_t length, int32_t& handle,
                          bool& more, std::string& data) {
  TRPCResults r;
  if (length == -1) length = RemoteBlobPartSize(server_);
  if (!Call("RefReadBlob",
            {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(blobName), TVarRec(position),
             TVarRec(length), TVarRec(LongTimeout / 2), TVarRec(handle)},
            r, static_cast<uint32_t>(std::max(LongTimeout, 1))))
    Raise();
  data = StrAt(r.Values(), 0);
  more = r.size() > 1 && BoolAt(r.Values(), 1);
  handle = r.size() > 2 ? static_cast<int32_t>(IntAt(r.Values(), 2)) : 0;
}

void TRefRemote::WriteBlob(int32_t ident, const std::string& blobName, const std::string& data, int32_t position,
                           bool lastPart, bool thirdFlag, bool& lockedNow) {
  TRPCResults r;
  if (!Call("RefWriteBlob",
            {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(blobName), TVarRec(data),
             TVarRec(position), TVarRec(lastPart), TVarRec(lockedNow), TVarRec(thirdFlag)},
            r, static_cast<uint32_t>(std::max(LongTimeout, 1))))
    Raise();
  if (!r.empty()) lockedNow = BoolAt(r.Values(), 0);
}

bool TRefRemote::AssignBlobs(int32_t ident, int32_t sourceIdent) {
  TRPCResults r;
  return Call("RefAssignBlobs", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(sourceIdent)}, r,
              static_cast<uint32_t>(std::max(LongTimeout, 1)));
}

bool TRefRemote::DeleteRecord(int32_t ident, bool unlock) {
  TRPCResults r;
  return Call("RefDeleteRecord", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(unlock)}, r,
              EffectiveShortTimeout());
}

bool TRefRemote::WriteRecord(int32_t ident, const std::string& itemData, bool autoUnlock, bool needBeLocked,
                             bool& lockLost) {
  TRPCResults r;
  lockLost = false;
  bool ok = Call("RefWriteRecord",
                 {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(autoUnlock), TVarRec(needBeLocked),
                  TVarRec(itemData)},
                 r, EffectiveShortTimeout());
  if (!ok) lockLost = GetRPCErrorCode() == kRefErrUnlockedByDisconnect;
  return ok;
}

bool TRefRemote::Commit(const std::string& actionsData, std::size_t count, std::string& answered) {
  if (count == 0) return true;
  TRefCommitTimeouts t = RefCommitTimeouts(count);
  TRPCResults r;
  if (!Call("RefCommit", {TVarRec(station_), TVarRec(static_cast<int32_t>(t.Server)), TVarRec(actionsData)}, r,
            t.Call)) {
    if (IsWaitTimeoutError(GetRPCErrorCode())) {
      ProcessErrorDescr(eCommitBusy, {TVarRec(server_)});
      return false;
    }
    Raise();
  }
  answered = r.empty() ? std::string() : StrAt(r.Values(), 0);
  return true;
}

int32_t TRefRemote::Generator(std::string* listText) {
  TRPCResults r;
  RPCExecChecked(server_, "RefGenerator", {TVarRec(collection_), TVarRec(listText ? *listText : std::string())}, r,
                 static_cast<int32_t>(EffectiveShortTimeout()));
  if (r.empty()) throw EBaseReferentException("RefGenerator of " + collection_ + " answered no value");
  if (listText && r.size() > 1) *listText = StrAt(r.Values(), 1);
  return static_cast<int32_t>(IntAt(r.Values(), 0));
}

uint32_t TRefRemote::RunReplProc(int32_t procNo, int32_t ident, const std::string& data) {
  TRPCResults r;
  if (!Call("RefRunReplProc", {TVarRec(collection_), TVarRec(station_), TVarRec(procNo), TVarRec(ident), TVarRec(data)},
            r, static_cast<uint32_t>(std::max(LongTimeout, 1))))
    Raise();
  return static_cast<uint32_t>(IntAt(r.Values(), 0));
}

void TRefRemote::AddChild(int32_t ident, int32_t child) {
  TRPCResults r;
  if (!Call("RefAddChild", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(child)}, r,
            EffectiveShortTimeout()))
    Raise();
}

void TRefRemote::DeleteChild(int32_t ident, int32_t child) {
  TRPCResults r;
  Call("RefDeleteChild", {TVarRec(collection_), TVarRec(ident), TVarRec(station_), TVarRec(child)}, r,
       EffectiveShortTimeout());
}

// ---------------------------------------------------------------------------

bool RPCRefSetCustProp(const std::string& server, int32_t refNo, int32_t ident, const std::string& text,
                       TArrayOfConst& values, int32_t timeOut) {
  TArrayOfConst args{TVarRec(refNo), TVarRec(ident), TVarRec(text)};
  args.insert(args.end(), values.begin(), values.end());
  TRPCResults r;
  RPCExecChecked(server, "RPCRefSetCustProp", args, r, timeOut);
  return !r.empty() && VarRecBoolValue(r[0]);
}

bool SetServerCustProp(TReferentItem* item, const std::string& name, const std::string& value, uint32_t timeOut) {
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  return collection != nullptr && collection->SetCustProp(item, name, value, timeOut);
}

bool CallItemFunction(TReferentItem* item, const std::string& data, const std::string& function, uint32_t timeOut) {
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  if (collection == nullptr || !collection->IsServerSynchronised()) return false;
  TRPCResults r;
  RPCExecChecked(item->GetSynchronizer()->GetServerName(), kRefItemFunction,
                 {TVarRec(collection->GetRefID()), TVarRec(item->GetIdent()), TVarRec(function), TVarRec(data)}, r,
                 KernelTimeOut(timeOut));
  return !r.empty() && VarRecBoolValue(r[0]);
}

void SendFileToServer(const std::string& server, const std::string& file, const std::string& destination) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + file + "\"");
  const int32_t shortT = static_cast<int32_t>(EffectiveShortTimeout());
  TRPCResults r;
  ScopeExit close([&] {
    TRPCResults ignored;
    RPCExecVarRec(RefServerName, "RefFileOperation", {TVarRec(3)}, ignored, shortT);
  });
  RPCExecChecked(RefServerName, "RefFileOperation", {TVarRec(1), TVarRec(destination)}, r, shortT);
  std::string part(static_cast<std::size_t>(RemoteBlobPartSize(server)), '\0');
  while (in) {
    in.read(part.data(), static_cast<std::streamsize>(part.size()));
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    RPCExecChecked(RefServerName, "RefFileOperation",
                   {TVarRec(2), TVarRec(part.substr(0, static_cast<std::size_t>(n)))}, r, std::max(LongTimeout, 1));
  }
  in.close();
  close.Release();
  RPCExecChecked(RefServerName, "RefFileOperation", {TVarRec(3)}, r, shortT);
}

void ReceiveFileFromServer(const std::string& server, const std::string& source, const std::string& file) {
  // Beside the target, unique to this process: the rename below stays in one file system.
  const std::string part = file + "." + std::to_string(::getpid()) + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw EFCreateError("Cannot create file \"" + part + "\"");
  ScopeExit close([fd] { ::close(fd); });
  ScopeFail remove([&] { ::unlink(part.c_str()); });
  const int32_t length = RemoteBlobPartSize(server);
  for (int64_t offset = 0;;) {
    TRPCResults r;
    RPCExecChecked(server, kRefFileOperation, {TVarRec(4), TVarRec(source), TVarRec(offset), TVarRec(length)}, r,
                   std::max(LongTimeout, 1));
    const std::string bytes = r.empty() ? std::string() : VarRecToStr(r[0]);
    if (bytes.empty()) break;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EWriteError("Cannot write file \"" + part + "\"");
      done += static_cast<std::size_t>(n);
    }
    offset += static_cast<int64_t>(bytes.size());
  }
  if (::fsync(fd) != 0) throw EWriteError("Cannot write file \"" + part + "\"");
  if (::rename(part.c_str(), file.c_str()) != 0) throw EFCreateError("Cannot create file \"" + file + "\"");
}

void RPCGetDateTime(const std::string& server, int64_t& milliseconds, bool& hasBias, int32_t& bias) {
  TRPCResults r;
  RPCExecChecked(server, "RPCGetDateTime", {}, r, static_cast<int32_t>(EffectiveShortTimeout()));
  milliseconds = IntAt(r.Values(), 0);
  hasBias = r.size() > 1;
  bias = hasBias ? static_cast<int32_t>(IntAt(r.Values(), 1)) : 0;
}

std::string RPCUpLinkIPAddr(const std::string& server, int32_t hops) {
  TRPCResults r;
  RPCExecChecked(server, "RPCUpLinkIPAddr", {TVarRec(hops)}, r, static_cast<int32_t>(EffectiveShortTimeout()));
  return r.empty() ? std::string() : VarRecToStr(r[0]);
}

std::vector<TFetchedCollection> RefGetCollections(const std::string& server, const std::string& station,
                                                  const std::vector<std::pair<std::string, uint32_t>>& names,
                                                  bool subscribe, int32_t budget) {
  TArrayOfConst args{TVarRec(station), TVarRec(subscribe), TVarRec(budget)};
  args.reserve(3 + 2 * names.size());
  for (const auto& [name, version] : names) {
    args.emplace_back(name);
    args.push_back(RemoteVersion(version));
  }
  TRPCResults r;
  RPCExecChecked(server, kRefGetCollections, args, r, static_cast<uint32_t>(std::max(LongTimeout, 1)));
  constexpr std::size_t kPerName = 8;
  if (r.size() % kPerName != 0 || r.size() / kPerName > names.size())
    throw EBaseReferentException(std::string(kRefGetCollections) + " answered a malformed list");
  std::vector<TFetchedCollection> fetched(r.size() / kPerName);
  for (std::size_t i = 0; i < fetched.size(); ++i) {
    const TArrayOfConst& v = r.Values();
    const std::size_t at = i * kPerName;
    TFetchedCollection& f = fetched[i];
    f.Name = StrAt(v, at);
    f.Code = static_cast<int32_t>(IntAt(v, at + 1));
    f.Answer.ReadOnly = BoolAt(v, at + 2);
    f.Answer.Locked = BoolAt(v, at + 3);
    f.Answer.Data = StrAt(v, at + 4);
    f.Answer.Version = static_cast<uint32_t>(IntAt(v, at + 5));
    f.Answer.BlobFields = StrAt(v, at + 6);
    f.Answer.EventNumber = static_cast<int32_t>(IntAt(v, at + 7));
    f.Answer.Elements = 7;
  }
  return fetched;
}

std::string RefGetCollectionsVersionList(const std::string& server, const std::string& list) {
  TRPCResults r;
  RPCExecChecked(server, "refGetCollectionsVersionList", {TVarRec(list)}, r,
                 static_cast<int32_t>(EffectiveShortTimeout()));
  return r.empty() ? std::string() : VarRecToStr(r[0]);
}

}  // namespace vq
