#include "localdb/qdb/qdbblobs.h"

#include <filesystem>
#include <map>
#include <memory>

#include "core/system/errors.h"
#include "localdb/qdb/blobfile.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdblow.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eBlstRead{.Code = 4128, .Raise = 1, .NoLastError = 1, .Format = "Exception reaing blob from .bls"};

std::map<std::string, std::unique_ptr<TBlobFile>>& Stores() {
  static std::map<std::string, std::unique_ptr<TBlobFile>> stores;
  return stores;
}

std::string BlsName(TQdbField& field) {
  TQdbFile* file = field.Table().File();
  if (!file) throw EQdbError(qdbTableClosed, {}, field.Table().TableName(), field.Name());
  return std::filesystem::path(file->FileName()).replace_extension(".bls").string();
}

}  // namespace

TBlobFile& GetBlobStoreFunc(TQdbField& field) {
  const std::string name = BlsName(field);
  auto& stores = Stores();
  if (auto it = stores.find(name); it != stores.end()) return *it->second;
  auto bf = std::make_unique<TBlobFile>();
  if (!std::filesystem::exists(name)) bf->CreateFile(name, 4096, 256);
  bf->Open(name);
  return *stores.emplace(name, std::move(bf)).first->second;
}

void CloseBlobStores() { Stores().clear(); }

bool IsBlstField(TQdbField& field) { return field.Type() == qftLongint && field.Name().rfind("BLST_", 0) == 0; }

TQdbField* BlenCompanion(TQdbField& field) {
  if (field.Type() != qftBlob) return nullptr;
  TQdbField* c = field.Table().FindField("BLEN_" + field.Name());
  return c && c->Type() == qftLongint ? c : nullptr;
}

std::string Blob2String(TQdbField& field) {
  if (IsBlstField(field)) {
    const std::int32_t n = field.AsInteger();
    if (n < 1) return {};
    try {
      TBlobFile& bf = GetBlobStoreFunc(field);
      const std::uint32_t size = bf.BlobOpen(static_cast<std::uint32_t>(n));
      std::string bytes(size, '\0');
      bytes.resize(bf.BlobRead(static_cast<std::uint32_t>(n), bytes.data(), size));
      bf.BlobClose(static_cast<std::uint32_t>(n));
      if (bytes.size() != size) throw EBlobException(12, "Invalid blob field", bf.FileName());
      return bytes;
    } catch (const EBlobException&) {
      // A partial value would be saved back as if whole: the read fails.
      ProcessErrorDescrNoArgs(eBlstRead);
      throw;
    }
  }
  std::uint32_t length = field.BlobSize();
  if (TQdbField* blen = BlenCompanion(field)) length = std::min<std::uint32_t>(length, std::max(blen->AsInteger(), 0));
  std::string bytes(length, '\0');
  bytes.resize(length ? field.ReadPart(0, bytes.data(), length) : 0);
  return bytes;
}

std::uint32_t String2BlstBlob(TQdbField& field, std::uint32_t n, const std::string& bytes, bool flush, bool logSteps) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  TBlobFile& bf = GetBlobStoreFunc(field);
  bool opened = false;
  if (n != 0) {
    try {
      bf.BlobOpen(n);
      opened = true;
    } catch (const EBlobException&) {
      // Logged only: the value is written into a new blob instead.
      ProcessErrorOverride(eBlstRead, false, eBlstRead.Repeat, {}, nullptr);
    }
  }
  if (!opened) {
    if (logSteps) ProcessErrorMsg(22, "String2Blob:before GetBlobStoreFunc(field).BlobCreate(false)");
    n = bf.BlobCreate(false);
  }
  bf.BlobWrite(n, bytes.data(), size);
  if (logSteps) ProcessErrorMsg(22, "String2Blob:before SetEOF");
  bf.SetEOF(n);
  bf.BlobClose(n);
  field.Table().SetChangeCount(field.Table().ChangeCount() + 1);
  field.SetAsInteger(n);
  if (flush) {
    if (logSteps) ProcessErrorMsg(22, "String2Blob:before GetBlobStoreFunc(field).Flush");
    bf.Flush();
  } else if (logSteps) {
    ProcessErrorMsg(22, "String2Blob:Blob writed");
  }
  return n;
}

void String2Blob(TQdbField& field, const std::string& bytes, bool flush, bool logSteps) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  if (IsBlstField(field)) {
    String2BlstBlob(field, static_cast<std::uint32_t>(std::max(field.AsInteger(), 0)), bytes, flush, logSteps);
    return;
  }
  if (TQdbField* blen = BlenCompanion(field)) {
    std::uint32_t allocation = 512;
    while (allocation < size) allocation *= 2;
    field.SetBlobSize(allocation);
    if (size) field.WritePart(0, bytes.data(), size);
    blen->SetAsInteger(size);
    return;
  }
  field.SetBlobSize(size);
  if (size) field.WritePart(0, bytes.data(), size);
}

// ---------------------------------------------------------------- parts

namespace {

constexpr std::uint32_t kReadChunk = 61440;
constexpr std::uint32_t kWriteChunk = 65535;

std::map<std::string, std::uint32_t>& BlobNames() {
  static std::map<std::string, std::uint32_t> names;
  return names;
}

// The blob each BLST stream writes into, from its first write to its release.
std::map<std::string, std::uint32_t>& StreamTargets() {
  static std::map<std::string, std::uint32_t> targets;
  return targets;
}

// The used length of a blob field: its BLEN companion's value, else its size.
std::uint32_t UsedLength(TQdbField& field, std::uint32_t blobSize) {
  if (TQdbField* blen = BlenCompanion(field)) return static_cast<std::uint32_t>(std::max(blen->AsInteger(), 0));
  return blobSize;
}

}  // namespace

std::string ReadQdbBlobPart(TQdbField& field, std::uint32_t offset, std::int64_t count, bool& more) {
  more = false;
  if (IsBlstField(field)) {
    const std::int32_t n = field.AsInteger();
    if (n == 0) return {};
    std::string part;
    std::uint32_t size = 0;
    try {
      TBlobFile& bf = GetBlobStoreFunc(field);
      const auto blob = static_cast<std::uint32_t>(n);
      size = bf.BlobOpen(blob);
      std::uint32_t length = 0;
      if (count != -1 && size >= offset + count) {
        length = static_cast<std::uint32_t>(count);
      } else if (size >= offset) {
        length = size - offset;
      }
      part.resize(length);
      bf.BlobSeek(blob, offset);
      part.resize(length ? bf.BlobRead(blob, part.data(), length) : 0);
      bf.BlobClose(blob);
    } catch (const EBlobException&) {
      ProcessErrorOverride(eBlstRead, false, eBlstRead.Repeat, {}, nullptr);
      return {};
    }
    more = count != -1 && offset + part.size() < size;
    return part;
  }
  const std::uint32_t blobSize = field.BlobSize();
  const std::uint32_t used = UsedLength(field, blobSize);
  std::uint32_t length;
  if (count != -1 && blobSize >= offset + count) {
    length = static_cast<std::uint32_t>(count);
  } else {
    length = used > offset ? used - offset : 0;
  }
  std::string part(length, '\0');
  std::uint32_t got = 0;
  while (got < length) {
    const std::uint32_t n = field.ReadPart(offset + got, part.data() + got, std::min(kReadChunk, length - got));
    if (n == 0) break;  // the blob's end
    got += n;
  }
  part.resize(got);
  more = offset + length < used;
  return part;
}

std::uint32_t WriteQdbBlobPart(TQdbField& field, const void* bytes, std::uint32_t count, bool inserting,
                               const std::string& name, std::uint32_t offset, bool truncate) {
  if (IsBlstField(field)) {
    TBlobFile& bf = GetBlobStoreFunc(field);
    auto& targets = StreamTargets();
    if (auto it = targets.find(name); it != targets.end()) {
      // A later write of the same stream goes on in the blob of its first
      // write; the name cache keeps the blob to delete at release.
      const std::uint32_t b1 = it->second;
      bf.BlobOpen(b1);
      bf.BlobSeek(b1, offset);
      bf.BlobWrite(b1, bytes, count);
      if (truncate) bf.SetEOF(b1);
      bf.BlobClose(b1);
      bf.Flush();
      return b1;
    }
    // A record being inserted names no blob yet (the cursor's record is another one).
    const auto b0 = inserting ? 0u : static_cast<std::uint32_t>(std::max(field.AsInteger(), 0));
    const std::uint32_t b1 = BlobByName(bf, name);
    if (offset == 0 && !truncate && b0 != 0) bf.BlobCopy(b0, b1);
    bf.BlobSeek(b1, offset);
    bf.BlobWrite(b1, bytes, count);
    if (truncate) bf.SetEOF(b1);
    bf.BlobClose(b1);
    if (inserting || b0 == 0) {
      ForgetBlobName(name);
    } else {
      SetBlobName(name, b0);
    }
    targets[name] = b1;
    field.SetAsInteger(b1);
    bf.Flush();
    return b1;
  }
  const std::uint32_t end = offset + count;
  const std::uint32_t current = inserting ? 0 : field.BlobSize();
  TQdbField* blen = BlenCompanion(field);
  std::uint32_t allocation;
  if (blen) {
    allocation = inserting || current == 0 ? 512 : current;
    while (allocation < end) allocation *= 2;
  } else {
    allocation = inserting || truncate || current < end ? end : current;
  }
  if ((truncate && !blen) || inserting || current < allocation) {
    if (offset > 0 && !inserting) {
      std::string keep(current, '\0');
      keep.resize(current ? field.ReadPart(0, keep.data(), current) : 0);
      field.SetBlobSize(allocation);
      if (!keep.empty()) field.WritePart(0, keep.data(), std::min<std::uint32_t>(keep.size(), allocation));
    } else {
      field.SetBlobSize(allocation);
    }
  }
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(kWriteChunk, count - done);
    field.WritePart(offset + done, p + done, n);
    done += n;
  }
  if (blen && (inserting || truncate || blen->AsInteger() < static_cast<std::int32_t>(end))) blen->SetAsInteger(end);
  return 0;
}

std::uint32_t BlobByName(TBlobFile& file, const std::string& name) {
  auto& names = BlobNames();
  if (auto it = names.find(name); it != names.end()) return it->second;
  const std::uint32_t n = file.BlobCreate(true);
  names[name] = n;
  return n;
}

void ForgetBlobName(const std::string& name) { BlobNames().erase(name); }

void SetBlobName(const std::string& name, std::uint32_t blob) { BlobNames()[name] = blob; }

void ReleaseBlobName(TQdbField& field, const std::string& name) {
  StreamTargets().erase(name);
  auto& names = BlobNames();
  auto it = names.find(name);
  if (it == names.end()) return;
  const std::uint32_t n = it->second;
  names.erase(it);
  try {
    TBlobFile& bf = GetBlobStoreFunc(field);
    if (n != 0) bf.BlobDelete(n);
    bf.Flush();
  } catch (const std::exception&) {
    // The stream is going away; an undeleted blob is only unused space.
  }
}

// ---------------------------------------------------------------- registry

namespace {

struct tRegRecord {
  TClass cls;
  TQdbFieldObjectProc read, write;
};

std::vector<tRegRecord>& Registry() {
  static std::vector<tRegRecord> records = [] {
    std::vector<tRegRecord> r;
    r.push_back({TStringList::StaticClass(),
                 [](TQdbField& field, TObject& object) {
                   auto& list = static_cast<TStrings&>(object);
                   list.SetText(field.Type() == qftBlob ? Blob2String(field) : field.AsString());
                 },
                 [](TQdbField& field, TObject& object) {
                   auto& list = static_cast<TStrings&>(object);
                   if (field.Type() == qftBlob) {
                     String2Blob(field, list.Text());
                   } else {
                     field.SetAsString(list.Text());
                   }
                 }});
    return r;
  }();
  return records;
}

const tRegRecord* FindRecord(TClass cls) {
  for (; cls; cls = cls->ClassParent()) {
    for (const auto& r : Registry())
      if (r.cls == cls) return &r;
  }
  return nullptr;
}

}  // namespace

void RegisterFieldClass(TClass cls, TQdbFieldObjectProc read, TQdbFieldObjectProc write) {
  for (auto& r : Registry()) {
    if (r.cls == cls) {
      r.read = std::move(read);
      r.write = std::move(write);
      return;
    }
  }
  Registry().push_back({cls, std::move(read), std::move(write)});
}

bool ReadFieldObject(TQdbField& field, TObject& object) {
  const tRegRecord* r = FindRecord(object.ClassType());
  if (!r || !r->read) return false;
  r->read(field, object);
  return true;
}

bool WriteFieldObject(TQdbField& field, TObject& object) {
  const tRegRecord* r = FindRecord(object.ClassType());
  if (!r || !r->write) return false;
  r->write(field, object);
  return true;
}

}  // namespace vq
