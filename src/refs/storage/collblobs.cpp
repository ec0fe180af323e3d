// The collection's blobs: the list of blob names, the blob stream in which
// the reference server sends the blobs of many items (and a station stores
// them), the forced write, and the local database's transaction brackets.
#include <algorithm>
#include <memory>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemblobs.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/synchronizer.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eTraceGetBlobPart{.Code = 33, .NoLastError = 1, .Format = "GetBlobPart %s %s(%s)"};
tErrorDescr eTraceForceWrite{.Code = 21, .NoLastError = 1, .Format = "Force write collection %s"};
tErrorDescr eTraceBlobsReceiving{
    .Code = 21, .NoLastError = 1, .Format = "Receiving blobs for collection %s from server %s"};
tErrorDescr eTraceBlobsReceived{
    .Code = 21,
    .NoLastError = 1,
    .Format = "Blobs for collection %s loaded from %s (data size: %d) and writed to local database"};

// Record flags of the blob stream.
constexpr uint8_t kStarted = 0x01;  // an item began at offset 0 in this stream
constexpr uint8_t kEnds = 0x02;     // the part ends the item's blob
constexpr uint8_t kAlways = 0x04;

// The time one blob answer may take.
constexpr int64_t kBlobAnswerMs = 5000;

void PutInt32(TStream& stream, int32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
  stream.WriteBuffer(bytes, 4);
}

int32_t GetInt32(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

}  // namespace

void TReferentCollection::WriteBlobParts(TStream& stream, const std::string& name, int32_t& nextOffset,
                                         int32_t& nextIdent, bool& more, int32_t maxSize, int32_t startOffset,
                                         int32_t startIdent) {
  if (stream.Position() != 0) AssertFailed("WriteBlobParts: stream not at its start", "STANDART/referent", 7661);
  int32_t index = 0;
  int32_t offset = 0;
  if (startIdent != IllegalIdent) {
    SearchIdent(startIdent, index);
    offset = startOffset;
  }
  nextOffset = 0;
  more = false;
  uint8_t flags = kAlways;
  const int64_t started = CurrentClock().NowMs();
  bool written = false;
  std::string part;
  for (; index < GetCount(); ++index) {
    auto* item = Item(index);
    nextIdent = item->GetIdent();
    if (written) {
      const int64_t left = int64_t(maxSize) - stream.Size();
      if (int64_t(item->GetBlobSize(name)) > left || CurrentClock().NowMs() - started > kBlobAnswerMs) {
        more = true;
        return;
      }
    }
    if (offset == 0) flags |= kStarted;
    const int64_t left = std::max<int64_t>(int64_t(maxSize) - stream.Size(), 0);
    bool itemMore = false;
    part.assign(size_t(left), '\0');
    try {
      part.resize(size_t(item->ReadBlobPartBuf(name, itemMore, offset, int32_t(left), part.data())));
    } catch (...) {
      TraceCurrentException(eTraceGetBlobPart, {name});
      part.clear();
      itemMore = false;
    }
    if (part.empty() && offset == 0 && item->GetIdent() == 0) continue;
    flags = itemMore ? uint8_t(flags & ~kEnds) : uint8_t(flags | kEnds);
    PutInt32(stream, item->GetIdent());
    PutInt32(stream, offset);
    stream.WriteBuffer(&flags, 1);
    PutInt32(stream, int32_t(part.size()));
    stream.WriteBuffer(part.data(), int64_t(part.size()));
    written = true;
    if (itemMore) {
      nextOffset = offset + int32_t(part.size());
      more = true;
      return;
    }
    offset = 0;
  }
  nextIdent = IllegalIdent;
  more = false;
}

void TReferentCollection::ReadBlobParts(const std::string& name, TStream& stream, bool idle) {
  if (GetBlobFieldCount() == 0) return;
  stream.SetPosition(0);
  if (GetProvider()) GetProvider()->EnterBlobLoading();
  struct Leave {
    TDataProvider* p;
    ~Leave() {
      if (p) p->LeaveBlobLoading();
    }
  } leave{GetProvider()};
  std::string data;
  while (stream.Size() - stream.Position() >= 4) {
    const int32_t ident = GetInt32(stream);
    const int32_t offset = GetInt32(stream);
    uint8_t flags = 0;
    stream.ReadBuffer(&flags, 1);
    const int32_t length = GetInt32(stream);
    // The length comes from the peer: it must fit what the stream holds.
    if (length < 0 || int64_t(length) > stream.Size() - stream.Position()) throw EReadError("Stream read error");
    data.resize(size_t(length));
    if (length > 0) stream.ReadBuffer(data.data(), length);
    auto* item = Find(ident);
    if (item != nullptr && ident != 0) item->PutBlobPart(name, data, false, flags, offset, std::string(), true);
    if (idle) SafeIdle(false, "LoadBlobs");
  }
}

void TReferentCollection::ReceiveBlobs() {
  if (!Synchronizer || !HasLocalSource() || GetBlobFieldCount() == 0) return;
  ProcessErrorDescr(eTraceBlobsReceiving, {Name, GetRemoteServer()});
  int64_t total = 0;
  // The names are copied: storing parts may reopen the provider.
  std::vector<std::string> names;
  const TStringList& fields = *GetBlobFields();
  for (int i = 0; i < fields.Count(); ++i) names.push_back(fields.Get(i));
  for (const std::string& name : names) {
    const std::string field = GetFieldName(name);
    int32_t ident = IllegalIdent;
    int32_t offset = 0;
    bool failed = false;
    bool begun = false;
    bool more = true;
    while (more) {
      std::string data;
      bool noData = false;
      Synchronizer->GetBlobs(name, data, noData, more, offset, ident);
      total += int64_t(data.size());
      if (noData) {
        failed = true;
        break;
      }
      if (!begun && GetProvider()) {
        GetProvider()->BeginBlobLoad(field);
        GetProvider()->OpenBlob(name, this);
      }
      begun = true;
      TStringStream stream(std::move(data));
      ReadBlobParts(name, stream, true);
    }
    if (!failed && begun && GetProvider()) GetProvider()->EndBlobLoad(field);
  }
  ProcessErrorDescr(eTraceBlobsReceived, {Name, GetRemoteServer(), total});
}

void TReferentCollection::ForceCollectionWrite(int mode) {
  if (GetProvider() != nullptr) {
    ProcessErrorDescr(eTraceForceWrite, {Name});
    EnsureProviderOpen();
    GetProvider()->ForceCollectionWrite(mode != 0);
    return;
  }
  // Without a provider only a collection kept by the database synchronisation has nothing to write.
  if (SyncMode != smDBSync) AssertFailed("No data provider for ForceCollectionWrite", "STANDART/referent", 9206);
}

bool TReferentCollection::TryStartTransaction(int32_t timeOut, bool report, bool allowNested) {
  // Inside the reference server a local transaction does not start while a
  // server transaction commits: its lock is held for the call.
  TRefServerTransactions* transactions = ServerTransactionsIfAny();
  if (transactions && !EnterTaskCriticalSection(transactions->Lock, timeOut, false, false)) return false;
  ScopeExit leave([&] {
    if (transactions) LeaveTaskCriticalSection(transactions->Lock);
  });
  if (auto intf = GetItemSaveLoadIntf(this)) return intf->TryStartTransaction(timeOut, report, allowNested);
  return true;
}

bool TReferentCollection::SetCustProp(TReferentItem* item, const std::string& name, const std::string& value,
                                      uint32_t timeOut) {
  if (!IsServerSynchronised() || GetProvider() != nullptr) return false;
  if (item != nullptr && item->IsEditing()) item->Cancel();
  return Synchronizer->SetCustProp(RefNo, item != nullptr ? item->GetIdent() : 0, name, value, timeOut);
}

void TReferentCollection::CommitTransaction() {
  if (auto intf = GetItemSaveLoadIntf(this)) intf->commitTransaction();
}

void TReferentCollection::RollbackTransaction() {
  if (auto intf = GetItemSaveLoadIntf(this)) intf->rollbackTransaction();
}

}  // namespace vq
