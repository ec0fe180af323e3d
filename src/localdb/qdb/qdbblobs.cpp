#include "localdb/qdb/qdbblobs.h"

#include <filesystem>
#include <map>
#include <memory>

#include "core/errors.h"
#include "localdb/qdb/blobfile.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdblow.h"

namespace vq {

namespace {

tErrorDescr eBlstRead{4128, 1, 0, 0, 1, 0, "Exception reaing blob from .bls"};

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

void String2Blob(TQdbField& field, const std::string& bytes) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  if (IsBlstField(field)) {
    TBlobFile& bf = GetBlobStoreFunc(field);
    std::uint32_t n = static_cast<std::uint32_t>(std::max(field.AsInteger(), 0));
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
    if (!opened) n = bf.BlobCreate(false);
    bf.BlobWrite(n, bytes.data(), size);
    bf.SetEOF(n);
    bf.BlobClose(n);
    field.Table().SetChangeCount(field.Table().ChangeCount() + 1);
    field.SetAsInteger(n);
    bf.Flush();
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

}  // namespace vq
