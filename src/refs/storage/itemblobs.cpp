// The blob operations of a reference item: reading and sizing from the
// local stores, the multi-part write protocol with its part flags, the
// buffering for stores that take whole values only, and TRefBlobStream.
#include "refs/storage/itemblobs.h"
#include "refs/storage/pendingblobs.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/system/errors.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_BEGIN_CLASS(TRefBlobStream)
VQ_END_CLASS

namespace {

tErrorDescr eBlobLockedByOther{
    .Code = 390,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not store Blob to collection %s, record %s(%s) was locked by another server"};
tErrorDescr eStoreByIntf{.Code = 403,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Can not store Blob %s in collection %s for item %s(%s) through FSaveLoadIntf"};
tErrorDescr eStoreByProvider{.Code = 403,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Can not store Blob %s in collection %s for item %s(%s) through provider"};
tErrorDescr eEntryMissing{
    .Code = 403, .Raise = 1, .NoLastError = 1, .Format = "Can not store Blob in collection %s, entry is not found"};
tErrorDescr eNewItemBlob{
    .Code = 418, .Raise = 1, .NoLastError = 1, .Format = "Can not store Blob of the new item before post."};
tErrorDescr eTraceGetServBlob{.Code = 33, .NoLastError = 1, .Format = "GetServBLOB \"%s\" \"%s\" %s(%s)"};
tErrorDescr eTraceBlobStreamClose{.Code = 33, .NoLastError = 1, .Format = "TRefBlobStream.Destroy %s(%s)"};
tErrorDescr eTracePut{.Code = 22, .NoLastError = 1, .Format = "%s"};
tErrorDescr eTracePutPart{.Code = 22, .NoLastError = 1, .Format = "PutBlobPart %s.%s (%d:%d, eof=%d)"};
tErrorDescr eTraceWritePart{
    .Code = 22, .NoLastError = 1, .Format = "WriteBLOBPartToTable for %s.%s, id=%d, offset=%d, length=%d"};
tErrorDescr eTraceProviderWrite{
    .Code = 22, .NoLastError = 1, .Format = "before DataProvider.WriteItemBlobPart for %s.%s"};

void Trace22(const char* text) { ProcessErrorDescr(eTracePut, {std::string(text)}); }

// Parts waiting for the last one, for stores that take whole values:
// keyed by collection number, ident and field.
std::map<std::string, std::string>& BlobBuffers() {
  static std::map<std::string, std::string> buffers;
  return buffers;
}

std::string BlobCacheKey(TReferentCollection* c, const std::string& author, const std::string& name, int32_t ident) {
  return c->GetNameText() + "\x01" + UpperCase(author) + "\x01" + UpperCase(name) + "\x01" + std::to_string(ident);
}

// The save/load interface holds every blob field when there is no provider.
bool InterfaceHoldsBlobs(TReferentCollection* c) { return c->GetProvider() == nullptr && c->GetItemSaveLoad(); }

bool IsBlobField(TReferentCollection* c, const std::string& name) {
  int index;
  return c != nullptr && c->GetBlobFields() && c->GetBlobFields()->Find(name, index);
}

// Cuts text to the part from offset of at most count bytes (-1: the rest).
void CutPart(const std::string& text, int32_t count, int32_t offset, std::string& part, bool& more) {
  const size_t start = size_t(std::max(offset, 0));
  if (start >= text.size()) {
    part.clear();
    more = false;
    return;
  }
  const size_t available = text.size() - start;
  const size_t n = count < 0 ? available : std::min(available, size_t(count));
  part.assign(text, start, n);
  more = start + n < text.size();
}

// Places a part into the growing value at offset (a gap reads as zeros):
// false for a negative offset.
bool PlacePart(std::string& value, std::string_view part, uint8_t flags, int32_t offset) {
  if (offset < 0) return false;
  const size_t end = size_t(offset) + part.size();
  if (end > value.size()) value.resize(end);
  value.replace(size_t(offset), part.size(), part);
  if (flags & bfTruncate) value.resize(end);
  return true;
}

}  // namespace

namespace {

// Multi-part writes held in memory, keyed by collection, station, blob name
// and ident.
class TMemoryPendingBlobParts final : public IPendingBlobParts {
 public:
  bool Put(TReferentItem* item, const std::string& station, const std::string& name, std::string_view part,
           uint8_t flags, int32_t offset, const std::function<void(TStream&)>& store) override {
    const std::string key = BlobCacheKey(item->GetCollection(), station, name, item->GetIdent());
    auto it = files_.find(key);
    if (flags & bfFirst) {
      it = files_.insert_or_assign(key, std::string()).first;
    } else if (it == files_.end()) {
      throw EReferentError(Format("TReferentItem.PutBlob: no blob cache for (%s)", {key}));
    }
    if (!PlacePart(it->second, part, flags, offset)) {
      files_.erase(it);
      return false;
    }
    if (flags & bfLast) {
      TStringStream whole(std::move(it->second));
      files_.erase(it);
      store(whole);
    }
    return true;
  }
  int64_t Size(TReferentItem* item, const std::string& station, const std::string& name) override {
    auto it = files_.find(BlobCacheKey(item->GetCollection(), station, name, item->GetIdent()));
    return it == files_.end() ? -1 : int64_t(it->second.size());
  }
  void Drop(const std::string& station) override {
    const std::string mark = "\x01" + UpperCase(station) + "\x01";
    for (auto it = files_.begin(); it != files_.end();)
      it = it->first.find(mark) != std::string::npos ? files_.erase(it) : std::next(it);
  }

 private:
  std::map<std::string, std::string> files_;
};

std::shared_ptr<IPendingBlobParts>& PendingPartsSlot() {
  static std::shared_ptr<IPendingBlobParts> parts = std::make_shared<TMemoryPendingBlobParts>();
  return parts;
}

}  // namespace

IPendingBlobParts& PendingBlobParts() { return *PendingPartsSlot(); }

void SetPendingBlobParts(std::shared_ptr<IPendingBlobParts> parts) {
  PendingPartsSlot() = parts ? std::move(parts) : std::make_shared<TMemoryPendingBlobParts>();
}

int64_t PendingBlobPartsSize(TReferentItem* item, const std::string& station, const std::string& name) {
  if (item == nullptr || item->GetCollection() == nullptr) return -1;
  return PendingBlobParts().Size(item, station, name);
}

void DropPendingBlobParts(const std::string& station) { PendingBlobParts().Drop(station); }

// --- reading and sizing

bool TReferentItem::IsBlobProperty(const std::string& name) const {
  const TPropInfo* prop = ClassType()->FindProperty(name);
  if (prop == nullptr) return false;
  if (prop->Kind == tkString || prop->Kind == tkLString) return true;
  if (prop->Kind != tkClass) return false;
  TClass cls = GetObjectPropClass(prop);
  return cls != nullptr && cls->InheritsFrom(TStrings::StaticClass());
}

std::string TReferentItem::GetBlobPropertyText(const std::string& name) const {
  const TPropInfo* prop = ClassType()->FindProperty(name);
  if (prop->Kind == tkClass) {
    auto* lines = dynamic_cast<TStrings*>(GetObjectProp(this, prop));
    return lines ? lines->Text() : std::string();
  }
  return GetStrProp(this, prop);
}

int32_t TReferentItem::GetBlobSize(const std::string& name) {
  if (Collection == nullptr) return -1;
  if (Collection->IsServerSynchronised() && !Collection->HasLocalSource())
    return int32_t(Collection->GetSynchronizerObject()->GetBlobSize(this, name));
  if (IsBlobField(Collection, name)) return ReadBlobFromTable(Collection->GetFieldName(name));
  if (IsBlobProperty(name)) return int32_t(GetBlobPropertyText(name).size());
  RaiseRefError(eNoBlobField, {name, Collection->GetNameText()});
}

bool TReferentItem::IsBlobName(const std::string& name) {
  if (Collection != nullptr && IsBlobField(Collection, name)) return GetBlobSize(name) != -1;
  return IsBlobProperty(name);
}

void TReferentItem::LoadBlob(TObject*, const std::string& name, std::string& part, intptr_t& handle, int32_t count,
                             int32_t offset, bool& more) {
  part.clear();
  more = false;
  if (Collection == nullptr || HasFlag(rfNew)) return;
  if (Collection->IsServerSynchronised() &&
      (!Collection->HasLocalSource() || (!Collection->HasExternalSource() && !IsBlobField(Collection, name)))) {
    int32_t serverHandle = int32_t(handle);
    Collection->GetSynchronizerObject()->ReadBlob(std::string(), this, serverHandle, more, part, count, offset, name);
    handle = serverHandle;
    return;
  }
  if (Ident != 0) ReadBlobPart(name, more, part, count, offset);
}

void TReferentItem::ReadBlobPart(const std::string& name, bool& more, std::string& part, int32_t count,
                                 int32_t offset) {
  if (IsBlobField(Collection, name)) {
    ReadBlobPartFromTable(Collection->GetFieldName(name), more, part, count, offset);
  } else if (IsBlobProperty(name)) {
    CutPart(GetBlobPropertyText(name), count, offset, part, more);
  } else {
    RaiseRefError(eNoBlobField, {name, GetCollectionName()});
  }
}

void TReferentItem::ReadBlobPartFromTable(const std::string& field, bool& more, std::string& part, int32_t count,
                                          int32_t offset) {
  part.clear();
  more = false;
  if (Collection == nullptr) return;
  if (InterfaceHoldsBlobs(Collection)) {
    std::string whole;
    if (auto intf = GetItemSaveLoadIntf(Collection); intf && intf->loadBlob(this, field, whole)) {
      CutPart(whole, count, offset, part, more);
      return;
    }
    RaiseRefError(eBlobRecordMissing, {Collection->GetNameText(), GetItemName(), GetCodeStr()});
  }
  if (Collection->GetProvider() == nullptr) return;
  Collection->LockCollection();
  ScopeExit unlock([&] { Collection->UnlockCollection(); });
  std::vector<int32_t> keys;
  Collection->GetProviderKey(this, keys);
  bool found = false;
  Collection->GetProvider()->ReadBlobPartFor(keys, part, found, count, offset, more, field);
  if (!found) RaiseRefError(eBlobRecordMissing, {Collection->GetNameText(), GetItemName(), GetCodeStr()});
}

int32_t TReferentItem::ReadBlobFromTable(const std::string& field) {
  if (Collection == nullptr) return -1;
  if (InterfaceHoldsBlobs(Collection)) {
    if (auto intf = GetItemSaveLoadIntf(Collection)) {
      const int32_t size = intf->getBlobSize(this, field);
      if (size != -1) return size;
    }
  }
  if (Ident == 0) return 0;
  if (Collection->GetProvider() == nullptr) return -1;
  std::vector<int32_t> keys;
  Collection->GetProviderKey(this, keys);
  bool found = false;
  const int64_t size = Collection->GetProvider()->GetBlobSizeFor(keys, found, field);
  if (!found) RaiseRefError(eBlobRecordMissing, {Collection->GetNameText(), GetItemName(), GetCodeStr()});
  return int32_t(size);
}

void TReferentItem::ReadWholeBlob(TObject* origin, const std::string& name, std::string& value) {
  value.clear();
  std::string part;
  intptr_t handle = -1;
  bool more = true;
  while (more) {
    LoadBlob(origin, name, part, handle, -1, int32_t(value.size()), more);
    value += part;
  }
}

bool TReferentItem::GetServBLOB(TObject* origin, const std::string& name, std::string& value) {
  try {
    ReadWholeBlob(origin, name, value);
    return true;
  } catch (const TTaskTerminate&) {
    throw;  // delivered once: the task must end, not read on
  } catch (...) {
    value.clear();
    TraceCurrentException(eTraceGetServBlob, {GetCollectionName(), name});
    return false;
  }
}

std::string TReferentItem::GetBlobString(const std::string& name) {
  std::string value;
  GetServBLOB(nullptr, name, value);
  return value;
}

int32_t TReferentItem::ReadBlobPartBuf(const std::string& name, bool& more, int32_t offset, int32_t count,
                                       char* buffer) {
  std::string part;
  intptr_t handle = -1;
  LoadBlob(nullptr, name, part, handle, count, offset, more);
  const size_t n = std::min(part.size(), size_t(std::max(count, 0)));
  std::copy_n(part.data(), n, buffer);
  return int32_t(n);
}

void TReferentItem::ReadBlobToStream(const std::string& name, TStream& stream) {
  std::string part;
  intptr_t handle = -1;
  int32_t offset = 0;
  bool more = true;
  while (more) {
    LoadBlob(nullptr, name, part, handle, BlobPartSize, offset, more);
    stream.WriteBuffer(part.data(), int64_t(part.size()));
    offset += int32_t(part.size());
    if (part.empty()) break;
  }
  stream.SetSize(stream.Position());
}

void TReferentItem::SaveBlobToStream(const std::string& name, TStream& stream) {
  const std::string value = GetBlobString(name);
  stream.WriteBuffer(value.data(), int64_t(value.size()));
}

// --- writing

void TReferentItem::CheckBlobWrite() {
  if (HasFlag(rfNew)) RaiseRefError(eNewItemBlob, {});
  Edit(7);
}

void TReferentItem::SetBlobString(const std::string& name, const std::string& value) {
  if (Ident == 0) return;
  if (int64_t(value.size()) < BlobPartSize) {
    bool lockTaken = false;
    PutBlob(name, value, std::string(), lockTaken, bfWhole, 0);
    return;
  }
  TStringStream stream(value);
  WriteBlobFromStream(name, stream, false);
}

void TReferentItem::WriteBlobFromStream(const std::string& name, TStream& stream, bool direct) {
  if (Collection == nullptr) return;
  CheckBlobWrite();
  const int64_t size = stream.Size();
  stream.SetPosition(0);
  uint8_t flags = bfFirst | bfTruncate;
  int64_t offset = 0;
  bool lockTaken = false;
  std::string part;
  for (;;) {
    const int64_t n = std::min<int64_t>(BlobPartSize, size - offset);
    part.resize(size_t(n));
    if (n > 0) stream.ReadBuffer(part.data(), n);
    if (offset + n >= size) flags |= bfLast;
    if (direct)
      PutBlobPart(name, part, true, flags, int32_t(offset), std::string(), false);
    else
      PutBlob(name, part, std::string(), lockTaken, flags, int32_t(offset));
    offset += n;
    if (flags & bfLast) break;
    flags &= uint8_t(~bfFirst);
  }
}

void TReferentItem::PutBlob(const std::string& name, std::string_view part, const std::string& station, bool& lockTaken,
                            uint8_t flags, int32_t offset) {
  Trace22("PutBlobPart: begin");
  if (Collection == nullptr) return;
  CheckBlobWrite();
  const std::string author = station.empty() ? StationName : station;
  const bool foreign = !SameText(author, StationName);
  if (Collection->IsServerSynchronised()) {
    Collection->GetSynchronizerObject()->WriteBlob(this, name, author, lockTaken, flags, offset, std::string(part));
  } else if (Ident != 0) {
    ProcessErrorDescr(eTracePutPart,
                      {Collection->GetNameText(), name, offset, int32_t(part.size()), int32_t((flags & bfLast) != 0)});
    bool wasFree = false;
    if (!LocalLockRecord(author, wasFree, 0, 0))
      RaiseRefError(eBlobLockedByOther, {Collection->GetNameText(), GetItemName(), GetCodeStr()});
    lockTaken = wasFree;
    struct Unlock {
      TReferentItem* item;
      const std::string& author;
      bool& taken;
      ~Unlock() {
        if (!taken) return;
        try {
          item->UnlockLocal(author, 0);
        } catch (...) {
        }
        taken = false;
      }
    } unlock{this, author, lockTaken};
    if ((flags & (bfFirst | bfLast)) == (bfFirst | bfLast)) {
      PutBlobPart(name, part, true, flags, offset, author, false);
    } else {
      const bool placed = PendingBlobParts().Put(this, author, name, part, flags, offset, [&](TStream& whole) {
        Trace22("PutBlobPart: before StreamToBlob");
        WriteBlobFromStream(name, whole, true);
        Trace22("PutBlobPart: after StreamToBlob");
      });
      if (!placed) AssertFailed("PutBlob: cache position not reached", "STANDART/referent", 0);
    }
    Trace22("PutBlobPart: f.free");
    Trace22("PutBlobPart: exit");
  }
  if (flags & bfLast) {
    SetChangedBlobNames({name});
    Collection->NotifyAfter(Ident, this, 0, nullptr, foreign ? 1 : 0, nBlobChanged);
  }
}

void TReferentItem::PutBlobPart(const std::string& name, std::string_view part, bool origin, uint8_t flags,
                                int32_t offset, const std::string& station, bool clear) {
  if (!IsBlobField(Collection, name)) RaiseRefError(eNoBlobField, {name, GetCollectionName()});
  WriteBLOBPartToTable(Collection->GetFieldName(name), part, flags, offset, clear);
  Trace22("ServerPutBLOBPart: after WriteBLOBPartToTable");
  if (origin && (flags & bfLast)) SendBlobEvent(name, station, std::string());
}

bool TReferentItem::BufferBlobPart(const std::string& field, std::string_view part, uint8_t flags, int32_t offset,
                                   std::string& value) {
  if ((flags & (bfFirst | bfLast)) == (bfFirst | bfLast)) {
    value.assign(part);
    return true;
  }
  const std::string key = Format("%d-%d-%s", {int32_t(Collection->GetRefID()), Ident, field});
  auto& buffers = BlobBuffers();
  auto it = buffers.find(key);
  if (flags & bfFirst) {
    it = buffers.insert_or_assign(key, std::string()).first;
  } else if (it == buffers.end()) {
    throw EReferentError(Format("TReferentItem.findBlobCachedStream: unable to find cached blob data (%s)", {key}));
  }
  if (!PlacePart(it->second, part, flags, offset)) {
    buffers.erase(it);
    throw EReferentError(Format("TReferentItem.isBlobDataBufferFull (%s): unable to lookup data position", {key}));
  }
  if (!(flags & bfLast)) return false;
  value = std::move(it->second);
  buffers.erase(it);
  return true;
}

void TReferentItem::WriteBLOBPartToTable(const std::string& field, std::string_view part, uint8_t flags, int32_t offset,
                                         bool clear) {
  ProcessErrorDescr(eTraceWritePart, {GetCollectionName(), field, Ident, offset, int32_t(part.size())});
  if (InterfaceHoldsBlobs(Collection)) {
    std::string value;
    if (!BufferBlobPart(field, part, flags, offset, value)) return;
    Trace22("IsBlobDataBufferFull");
    Trace22("Try2SaveBlobWithIntf");
    auto intf = GetItemSaveLoadIntf(Collection);
    if (!intf || !intf->storeBlob(this, field, value))
      RaiseRefError(eStoreByIntf, {field, Collection->GetNameText(), GetItemName(), GetCodeStr()});
    return;
  }
  if (Collection->GetProvider() != nullptr) {
    Collection->LockCollection();
    ScopeExit unlock([&] { Collection->UnlockCollection(); });
    Collection->EnsureProviderOpen();
    ProcessErrorDescr(eTraceProviderWrite, {Collection->GetNameText(), field});
    std::vector<int32_t> keys;
    Collection->GetProviderKey(this, keys);
    (void)clear;  // the providers here replace a field from its first part
    if (!Collection->GetProvider()->WriteBlobPartFor(keys, flags, offset, part, field))
      RaiseRefError(eStoreByProvider, {field, Collection->GetNameText(), GetItemName(), GetCodeStr()});
    Collection->GetProvider()->MarkModified();
  }
}

// --- notifications

void TReferentItem::SendBlobEvent(const std::string& name, const std::string& station, const std::string& target) {
  if (!IsRefServer || Collection == nullptr) return;
  TRefSynchronizer* sync = Collection->GetSynchronizerObject();
  if (sync == nullptr) return;
  auto event = TRefEventUserInfo::CreateBlobEvent(nullptr, Collection, station, Ident, name);
  const std::string clients = target.empty() ? sync->GetEventClients(seItemBlobModified, Ident) : target;
  sync->SendEvent(event.get(), clients, true);
}

void TReferentItem::FetchBlobFromServer(const std::string& name, const std::string& station, uint32_t version) {
  if (Collection == nullptr || Ident == 0) return;
  TRefSynchronizer* sync = Collection->GetSynchronizerObject();
  if (sync == nullptr) return;
  Collection->LockCollection();
  ScopeExit unlock([&] { Collection->UnlockCollection(); });
  if (Collection->HasRecordProvider()) {
    std::vector<int32_t> keys;
    Collection->GetProviderKey(this, keys);
    if (!Collection->GetProvider()->LocateKeys(keys)) RaiseRefError(eEntryMissing, {Collection->GetNameText()});
  }
  Collection->NotifyBefore(Ident, this, 0, nullptr, 1, nBlobChanged);
  int32_t handle = -1;
  int64_t offset = 0;
  bool more = true;
  std::string part;
  while (more) {
    sync->ReadBlob(std::string(), this, handle, more, part, -1, offset, name);
    uint8_t flags = offset == 0 ? bfFirst : 0;
    if (!more) flags |= bfLast | bfTruncate;
    PutBlobPart(name, part, false, flags, int32_t(offset), station, false);
    offset += int64_t(part.size());
    if (part.empty()) break;
  }
  Collection->SetVersion(version);
  Collection->NotifyAfter(Ident, this, 0, nullptr, 1, nBlobChanged);
}

void TReferentItem::BlobChanged(const std::string& name, const std::string& station, uint32_t version) {
  if (Collection == nullptr) return;
  SetChangedBlobNames({name});
  Collection->NotifyBefore(Ident, this, 0, nullptr, 1, nBlobChanged);
  if (version != 0) Collection->SetVersion(version);
  SendBlobEvent(name, station, std::string());
  SetChangedBlobNames({name});
  Collection->NotifyAfter(Ident, this, 0, nullptr, 1, nBlobChanged);
}

void TReferentItem::ApplyOtherInfoEvent(const std::string& info, uint32_t version) {
  if (Collection == nullptr || Ident == 0) return;
  Collection->NotifyBefore(Ident, this, 0, nullptr, 1, nOtherInfoChanged);
  ApplyOtherInfo(info);
  Collection->SetVersion(version);
  Collection->NotifyAfter(Ident, this, 0, nullptr, 1, nOtherInfoChanged);
}

void TReferentItem::AssignBlobsFrom(TReferentItem* source, uint8_t origin, const std::string& station) {
  if (Collection == nullptr || source == nullptr || Collection->IsServerSynchronised()) return;
  SetAllBlobNamesChanged(Collection);
  Collection->NotifyBefore(Ident, this, 0, nullptr, origin, nBlobChanged);
  if (!HasFlag(rfNew) && Ident != 0 && Collection->GetBlobFields()) {
    for (int i = 0; i < Collection->GetBlobFields()->Count(); ++i) {
      const std::string name = Collection->GetBlobFields()->Get(i);
      try {
        // A value that could not be read is not written: the target keeps
        // its own rather than losing it to an empty one.
        std::string value;
        source->ReadWholeBlob(nullptr, name, value);
        bool lockTaken = false;
        PutBlob(name, value, station, lockTaken, bfWhole, 0);
      } catch (const Exception& e) {
        ProcessErrorDescr(eDaemonError, {std::string("AssignBlobs"), std::string(e.ClassName()), e.Message()});
      }
    }
  }
  SetAllBlobNamesChanged(Collection);
  Collection->NotifyAfter(Ident, this, 0, nullptr, origin, nBlobChanged);
}

// --- TRefBlobStream

TRefBlobStream::TRefBlobStream(TReferentItem* item, bool buffered, std::string blobName)
    : item_(item), blobName_(std::move(blobName)), buffered_(buffered) {
  if (item != nullptr) itemRef_ = IPtr<IInterface>(static_cast<IReferentItem*>(item));
}

TRefBlobStream::~TRefBlobStream() {
  try {
    Close();
  } catch (...) {
    TraceCurrentException(eTraceBlobStreamClose, {});
  }
}

void TRefBlobStream::Close() {
  if (closed_) return;
  closed_ = true;
  Flush(true);
  if (lockTaken_) {
    lockTaken_ = false;
    if (item_ != nullptr) item_->UnlockRecord(0);
  }
}

int64_t TRefBlobStream::Size() {
  if (buffered_ && bufferStart_ >= 0) return bufferStart_ + int64_t(buffer_.size());
  if (size_ < 0 && item_ != nullptr) size_ = item_->GetBlobSizeBuf(blobName_);
  return size_;
}

int64_t TRefBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target = position_ + offset;
  if (origin == soEnd) target = Size() + offset;
  position_ = std::clamp<int64_t>(target, 0, std::max<int64_t>(Size(), 0));
  return position_;
}

int64_t TRefBlobStream::ReadFromItem(char* buffer, int64_t count) {
  int64_t done = 0;
  bool more = true;
  while (more && done < count && item_ != nullptr && item_->GetCollection() != nullptr) {
    const int32_t n = int32_t(std::min<int64_t>(BlobPartSize, count - done));
    const int32_t got = item_->ReadBlobPartBuf(blobName_, more, int32_t(position_ + done), n, buffer + done);
    done += got;
    if (got == 0) break;
  }
  position_ += done;
  return done;
}

int64_t TRefBlobStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<char*>(buffer);
  if (count <= 0) return 0;
  if (!(buffered_ && bufferStart_ >= 0 && position_ + count > bufferStart_)) return ReadFromItem(out, count);
  int64_t total = 0;
  if (position_ < bufferStart_) {
    total = ReadFromItem(out, bufferStart_ - position_);
    position_ = bufferStart_;
  }
  const int64_t at = position_ - bufferStart_;
  const int64_t n = std::clamp<int64_t>(count - total, 0, std::max<int64_t>(int64_t(buffer_.size()) - at, 0));
  if (n > 0) std::copy_n(buffer_.data() + at, n, out + total);
  position_ += n;
  return total + n;
}

void TRefBlobStream::WriteToItem(const char* data, int64_t count, int64_t offset, bool truncate, bool last) {
  item_->CheckBlobWrite();
  uint8_t flags = 0;
  if (!started_) flags |= bfFirst;
  if (truncate) flags |= bfTruncate;
  started_ = true;
  int64_t done = 0;
  do {
    const int64_t n = std::min<int64_t>(BlobPartSize, count - done);
    uint8_t partFlags = flags;
    if (last && done + n >= count) partFlags |= bfLast | bfTruncate;
    bool taken = false;
    item_->PutBlob(blobName_, std::string_view(data + done, size_t(n)), std::string(), taken, partFlags,
                   int32_t(offset + done));
    lockTaken_ = lockTaken_ || taken;
    flags &= uint8_t(~bfFirst);
    done += n;
  } while (done < count);
}

void TRefBlobStream::Flush(bool final) {
  if (item_ == nullptr) return;
  if (bufferStart_ >= 0) {
    WriteToItem(buffer_.data(), int64_t(buffer_.size()), bufferStart_, true, final);
  } else if (final && started_) {
    WriteToItem(nullptr, 0, position_, true, true);
  }
  bufferStart_ = -1;
  buffer_.clear();
}

int64_t TRefBlobStream::Write(const void* data, int64_t count) {
  const char* in = static_cast<const char*>(data);
  if (count <= 0) return 0;
  const bool intoBuffer =
      buffered_ && (position_ + count >= Size() || (bufferStart_ >= 0 && position_ + count >= bufferStart_));
  if (!intoBuffer) {
    WriteToItem(in, count, position_, false, false);
  } else if (count > BlobPartSize) {
    if (bufferStart_ >= 0) Flush(false);
    WriteToItem(in, count, position_, true, false);
  } else {
    if (bufferStart_ >= 0 && int64_t(buffer_.size()) + count > BlobPartSize) Flush(false);
    if (bufferStart_ < 0) {
      bufferStart_ = position_;
      buffer_.assign(in, size_t(count));
    } else if (position_ < bufferStart_) {
      std::string fresh(in, size_t(count));
      const int64_t oldEnd = bufferStart_ + int64_t(buffer_.size());
      if (position_ + count < oldEnd) fresh.append(buffer_, size_t(position_ + count - bufferStart_));
      buffer_ = std::move(fresh);
      bufferStart_ = position_;
    } else {
      const size_t at = size_t(position_ - bufferStart_);
      if (at + size_t(count) > buffer_.size()) buffer_.resize(at + size_t(count));
      buffer_.replace(at, size_t(count), in, size_t(count));
    }
  }
  position_ += count;
  if (size_ >= 0 && position_ > size_) size_ = position_;
  return count;
}

void TRefBlobStream::SetSize(int64_t newSize) {
  if (newSize >= Size()) return;
  if (buffered_) {
    if (bufferStart_ >= 0 && bufferStart_ < newSize) {
      buffer_.resize(size_t(std::min<int64_t>(int64_t(buffer_.size()), newSize - bufferStart_)));
      Flush(false);
    }
    bufferStart_ = newSize;
    buffer_.clear();
  } else {
    item_->CheckBlobWrite();
    uint8_t flags = bfTruncate;
    if (!started_) flags |= bfFirst;
    started_ = true;
    bool taken = false;
    item_->PutBlob(blobName_, std::string_view(), std::string(), taken, flags, int32_t(newSize));
    lockTaken_ = lockTaken_ || taken;
  }
  size_ = newSize;
}

}  // namespace vq
