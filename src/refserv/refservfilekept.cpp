#include "refserv/refservfilekept.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>

#include <zlib.h>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/server/eventjournal.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refserv/refservlog.h"
#include "refserv/refservlogin.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

tErrorDescr eTraceKeptLoaded{.Code = 33, .NoLastError = 1, .Format = "Collection %s: %d items at version %d from %s"};
// Logged whatever the log level: bytes of the log that were not replayed.
tErrorDescr eLogTailDropped{.Code = 5126,
                            .NoLastError = 1,
                            .Format =
                                "Commit log %s: the %d bytes from offset %d are the tail of a write a crash cut "
                                "short, never answered; they were not replayed"};
tErrorDescr eTraceReplayed{
    .Code = 33, .NoLastError = 1, .Format = "Commit log in %s: %d records replayed over the collection files"};

// The record format's own version, first in each record.
constexpr uint8_t kRecordFormat = 1;
// What a collection's part of a record holds.
constexpr uint8_t kPartItems = 1;  // the changed items
constexpr uint8_t kPartWhole = 2;  // the whole collection
// What an item's entry holds.
constexpr uint8_t kItemWritten = 1;  // its image
constexpr uint8_t kItemDeleted = 2;

void PutRecordU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutRecordU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutRecordBytes(std::string& out, std::string_view bytes) {
  PutRecordU32(out, static_cast<uint32_t>(bytes.size()));
  out.append(bytes);
}

// Reads a record; any read past its end is damage the checksum missed.
class TRecordReader {
 public:
  explicit TRecordReader(const std::string& bytes) : bytes_(bytes) {}
  uint8_t U8() { return static_cast<uint8_t>(*Take(1)); }
  uint32_t U32() {
    const char* p = Take(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
  }
  std::string Bytes() {
    const uint32_t n = U32();
    return std::string(Take(n), n);
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const char* Take(std::size_t n) {
    if (bytes_.size() - at_ < n) throw EReadError("A commit log record ends too early");
    const char* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// A collection file's head: the mark (whose second half can never begin an
// older file, where a net stream's header length of at most 64 KiB
// follows the data version), the format, the count of items and the CRC-32
// of everything after the head. Files of format 1 have no head.
constexpr char kFileMark[8] = {'V', 'Q', 'K', 'F', 'P', 'T', '\r', '\n'};
constexpr uint32_t kFileFormat = 2;
constexpr std::size_t kFileHead = sizeof kFileMark + 12;

uint32_t FileU32(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

uint32_t FileCrc(const char* data, std::size_t size) {
  uLong crc = ::crc32(0, nullptr, 0);
  // zlib takes at most 4 GiB a call.
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min<std::size_t>(size - done, 1u << 30);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data + done), static_cast<uInt>(n));
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

// A collection name used as a file name: letters, digits and a few marks only.
bool IsPlainCollectionName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

struct TFileKeptCollections::TKept {
  TReferentCollection* Collection = nullptr;
  uint32_t FileVersion = 0;      // the version its file holds it at
  uint32_t LoggedVersion = 0;    // the version the log (or the file) last took
  std::set<int32_t> Changed;     // items changed since the last record
  bool Whole = false;            // the whole collection changed since the last record
  uint64_t LoggedPoint = 0;      // the point of the last record that holds it
  TKeptCollectionRights Rights;  // the ini's, over whatever a stream read holds
  // The collection's rights are the ini's: a file or a record written under
  // other settings streams rights of its own.
  void ApplyRights() const {
    Collection->SetViewRight(Rights.View);
    Collection->SetUpdateRight(Rights.Update);
    Collection->SetChildRight(Rights.Child);
    Collection->SetDeleteRight(Rights.Delete);
  }
};

TFileKeptCollections::TFileKeptCollections(std::string folder, TKeptHistoryStore history,
                                           std::function<int(int fd)> sync)
    : folder_(std::move(folder)), history_(std::move(history)), sync_(std::move(sync)) {}

TFileKeptCollections::~TFileKeptCollections() { Close(); }

std::string TFileKeptCollections::FileOf(const std::string& name) const {
  return (std::filesystem::path(folder_) / (name + ".vqn")).string();
}

TKeptCollectionRights ParseKeptCollectionRights(const std::string& text) {
  static_assert(TKeptCollectionRights{}.View == kAdministratorsOnly);
  TKeptCollectionRights rights;
  int32_t* const slots[] = {&rights.View, &rights.Update, &rights.Child, &rights.Delete};
  std::size_t at = 0;
  for (int32_t* slot : slots) {
    if (at > text.size()) break;
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string number = Trim(text.substr(at, comma - at));
    at = comma + 1;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (!number.empty() && error == std::errc() && end == number.data() + number.size() && value >= 0 && value <= 255)
      *slot = value;
  }
  return rights;
}

TReferentCollection* TFileKeptCollections::Load(const std::string& name, const std::string& className,
                                                const TKeptCollectionRights& rights) {
  if (!IsPlainCollectionName(name)) throw EConvertError("Collection name \"" + name + "\" is not a plain name");
  TClass itemClass = FindClass(className);
  if (!itemClass || !itemClass->InheritsFrom(TReferentItem::StaticClass()))
    throw EConvertError("Collection " + name + ": " + className + " is not a reference item class");
  if (FindCollectionByName(name, false, false) != nullptr)
    throw EConvertError("Collection " + name + " of [Collections] is a collection of the domain");
  auto* collection = new TReferentCollection(itemClass, 16, 16);
  collection->SetName(name);
  // The server side of the collection: its events go to the subscribed clients.
  collection->SetSynchronizer(std::make_unique<TJournaledNetSynchronizer>(collection));
  const std::string file = FileOf(name);
  uint32_t version = 0;
  if (std::filesystem::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Damage refuses the start: the files are what the log is replayed
    // over, and the start writes them again.
    std::size_t at = 0;
    int64_t items = -1;
    if (bytes.size() >= sizeof kFileMark && bytes.compare(0, sizeof kFileMark, kFileMark, sizeof kFileMark) == 0) {
      if (bytes.size() < kFileHead + 4) throw EReadError("Data file " + file + " is too short");
      if (FileU32(bytes, sizeof kFileMark) != kFileFormat)
        throw EReadError("Data file " + file + " is of an unknown format");
      items = FileU32(bytes, sizeof kFileMark + 4);
      if (FileCrc(bytes.data() + kFileHead, bytes.size() - kFileHead) != FileU32(bytes, sizeof kFileMark + 8))
        throw EReadError("Data file " + file + " is damaged: its checksum does not match");
      at = kFileHead;
    } else if (bytes.size() < 4) {
      throw EReadError("Data file " + file + " is too short");
    } else if (bytes.find_first_not_of('\0') == std::string::npos) {
      throw EReadError("Data file " + file + " holds only zeros");
    }
    version = FileU32(bytes, at);
    TBytesStream stream(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, bytes.end()));
    try {
      collection->LoadFromStream(stream, false);
    } catch (const Exception& e) {
      // The stream's own text does not say which file it read.
      throw EReadError("Data file " + file + " cannot be read: " + e.Message());
    }
    if (collection->GetNameText() != name)
      throw EReadError("Data file " + file + " holds collection \"" + collection->GetNameText() + "\"");
    if (items >= 0 && collection->GetCount() != items)
      throw EReadError("Data file " + file + " holds " + std::to_string(collection->GetCount()) + " items, not " +
                       std::to_string(items));
  }
  collection->SetVersion(version);
  auto kept = std::make_unique<TKept>();
  kept->Collection = collection;
  // Checked for every served call (CheckCollectionRight): never 0 unless the ini says so.
  kept->Rights = rights;
  kept->ApplyRights();
  kept->FileVersion = kept->LoggedVersion = version;
  kept_.push_back(std::move(kept));
  ProcessErrorDescr(eTraceKeptLoaded, {TVarRec(name), TVarRec(collection->GetCount()),
                                       TVarRec(static_cast<int32_t>(version)), TVarRec(file)});
  return collection;
}

TFileKeptCollections::TKept* TFileKeptCollections::KeptOf(const TReferentCollection* collection) {
  for (auto& k : kept_)
    if (k->Collection == collection) return k.get();
  return nullptr;
}

std::string TFileKeptCollections::FileBytes(TReferentCollection* collection, uint32_t version) const {
  TBytesStream stream;
  const auto put = [&stream](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = static_cast<uint8_t>(v >> (8 * i));
      stream.WriteBuffer(&b, 1);
    }
  };
  stream.WriteBuffer(kFileMark, sizeof kFileMark);
  put(kFileFormat);
  put(static_cast<uint32_t>(collection->GetCount()));
  put(0);  // the checksum, set below
  put(version);
  WriteObjectToNetStream(collection, nullptr, stream, "*");
  std::string bytes(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
  const uint32_t crc = FileCrc(bytes.data() + kFileHead, bytes.size() - kFileHead);
  for (int i = 0; i < 4; ++i) bytes[sizeof kFileMark + 8 + i] = static_cast<char>(crc >> (8 * i));
  return bytes;
}

std::vector<std::string> TFileKeptCollections::LogRecords(const std::string& folder) { return ReadCommitLog(folder); }

void TFileKeptCollections::Replay(const std::string& record, std::vector<bool>& touched,
                                  std::vector<std::string>& history) {
  TRecordReader r(record);
  if (r.U8() != kRecordFormat) throw EReadError("A commit log record of an unknown format");
  for (uint32_t parts = r.U32(); parts > 0; --parts) {
    std::string name(r.Bytes());
    const uint32_t version = r.U32();
    const uint8_t kind = r.U8();
    std::size_t n = 0;
    while (n < kept_.size() && kept_[n]->Collection->GetNameText() != name) ++n;
    // Older than its file (a record a checkpoint holds already), or of a
    // collection the ini no longer names: read past it.
    const bool apply = n < kept_.size() && version >= kept_[n]->FileVersion;
    TReferentCollection* c = apply ? kept_[n]->Collection : nullptr;
    if (kind == kPartWhole) {
      const std::string bytes = r.Bytes();
      if (apply) {
        TBytesStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        c->LoadFromStream(stream, false);
      }
    } else if (kind == kPartItems) {
      for (uint32_t items = r.U32(); items > 0; --items) {
        const uint8_t what = r.U8();
        const auto ident = static_cast<int32_t>(r.U32());
        if (what == kItemDeleted) {
          if (apply) c->DeleteByIdent(ident);
          continue;
        }
        if (what != kItemWritten) throw EReadError("A commit log record of an unknown format");
        const std::string image = r.Bytes();
        if (!apply) continue;
        TClass cls = NetStreamItemClass(c, image);
        if (cls == nullptr) cls = c->GetItemClass();
        auto* item = static_cast<TReferentItem*>(c->FindItem(ident));
        if (item != nullptr && item->ClassType() != cls) {
          c->DeleteByIdent(ident);
          item = nullptr;
        }
        if (item == nullptr) {
          TStoredItemScope stored;
          item = static_cast<TReferentItem*>(cls == c->GetItemClass() ? c->CreateItem(ident)
                                                                      : c->CreateItemOfClass(ident, cls));
        }
        if (!NetStringToObject(*item, image)) throw EReadError("A commit log record holds no item");
      }
    } else {
      throw EReadError("A commit log record of an unknown format");
    }
    if (apply) {
      c->SetVersion(version);
      touched[n] = true;
    }
  }
  // Rows the store may hold already: writing them again changes nothing.
  if (std::string rows = r.Bytes(); !rows.empty()) history.push_back(std::move(rows));
  if (!r.AtEnd()) throw EReadError("A commit log record goes on past its end");
}

void TFileKeptCollections::Recover() {
  const std::vector<std::string> segments = CommitLogSegments(folder_);
  std::vector<TCommitLogTail> dropped;
  const std::vector<std::string> records = ReadCommitLog(folder_, &dropped);
  for (const TCommitLogTail& tail : dropped)
    ProcessErrorDescr(eLogTailDropped, {TVarRec(tail.Segment), TVarRec(static_cast<int64_t>(tail.Bytes)),
                                        TVarRec(static_cast<int64_t>(tail.Offset))});
  std::vector<bool> touched(kept_.size(), false);
  std::vector<std::string> history;
  for (const std::string& record : records) Replay(record, touched, history);
  if (!history.empty() && history_.Replayed) history_.Replayed(history);
  // The replayed state into the files first: only then may the log go.
  for (std::size_t n = 0; n < kept_.size(); ++n) {
    if (!touched[n]) continue;
    TKept& k = *kept_[n];
    const uint32_t version = k.Collection->GetVersionValue();
    WriteFileDurably(FileOf(k.Collection->GetNameText()), FileBytes(k.Collection, version), TFileSync::Yes, 0600);
    k.FileVersion = k.LoggedVersion = version;
  }
  if (!records.empty())
    ProcessErrorDescr(eTraceReplayed, {TVarRec(folder_), TVarRec(static_cast<int32_t>(records.size()))});
  // A new log counts its points from 0: so does the event gate.
  RestartServerEventPoints();
  log_ = std::make_unique<TRefServLog>(
      folder_, [](uint64_t point) { ServerEventsDurable(point); }, sync_);
  log_->Open();
  for (const std::string& segment : segments) std::filesystem::remove(segment);
  for (auto& k : kept_) {
    k->ApplyRights();
    k->Collection->MarkLoaded();
    k->Collection->Notifications().Add(false, NotifyMethod<&TFileKeptCollections::Changed>(this));
  }
  following_ = true;
}

void TFileKeptCollections::Changed(const TNotifyArgs& args) {
  TKept* k = KeptOf(args.Collection);
  if (k == nullptr) return;
  switch (args.ChangeType) {
    case nUnlockedOnLogin:
      return;  // a lock, not data
    case nCollectionLoaded:
    case nCollectionDestroied:
      k->Whole = true;
      return;
    default:
      if (args.Ident == IllegalIdent)
        k->Whole = true;
      else if (!k->Whole)
        k->Changed.insert(args.Ident);
  }
}

uint64_t TFileKeptCollections::Keep(std::string_view history) {
  if (!log_) return 0;
  std::string record;
  PutRecordU8(record, kRecordFormat);
  PutRecordU32(record, 0);  // the count of parts, set below
  uint32_t parts = 0;
  std::vector<std::pair<TKept*, uint32_t>> logged;
  for (auto& kept : kept_) {
    TKept& k = *kept;
    TReferentCollection* c = k.Collection;
    const uint32_t version = c->GetVersionValue();
    if (!k.Whole && k.Changed.empty() && version == k.LoggedVersion) continue;
    PutRecordBytes(record, c->GetNameText());
    PutRecordU32(record, version);
    // A version that moved without a changed item known: the whole, to be sure.
    if (k.Whole || k.Changed.empty()) {
      PutRecordU8(record, kPartWhole);
      TBytesStream stream;
      WriteObjectToNetStream(c, nullptr, stream, "*");
      PutRecordBytes(record, std::string_view(reinterpret_cast<const char*>(stream.Bytes().data()),
                                              static_cast<std::size_t>(stream.Size())));
    } else {
      PutRecordU8(record, kPartItems);
      PutRecordU32(record, static_cast<uint32_t>(k.Changed.size()));
      std::string image;
      for (int32_t ident : k.Changed) {
        auto* item = static_cast<TReferentItem*>(c->FindItem(ident));
        PutRecordU8(record, item != nullptr ? kItemWritten : kItemDeleted);
        PutRecordU32(record, static_cast<uint32_t>(ident));
        if (item == nullptr) continue;
        ObjectToNetString(item, image);
        PutRecordBytes(record, image);
      }
    }
    ++parts;
    logged.emplace_back(&k, version);
  }
  if (parts == 0 && history.empty()) return log_->AppendedPoint();
  for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<char>(parts >> (8 * i));
  PutRecordBytes(record, history);
  const uint64_t point = log_->Append(record);
  for (auto& [k, version] : logged) {
    k->Changed.clear();
    k->Whole = false;
    k->LoggedVersion = version;
    k->LoggedPoint = point;
  }
  return point;
}

void TFileKeptCollections::WaitDurable(uint64_t point) {
  if (log_ && point != 0) log_->WaitDurable(point);
}

void TFileKeptCollections::Checkpoint(bool changedOnly) {
  if (!log_ || IsServerCommitRunning()) return;
  // What changed outside commits goes into the log first.
  Keep();
  bool due = !changedOnly || log_->HasRecords();
  for (auto& k : kept_) due = due || k->Collection->GetVersionValue() != k->FileVersion;
  if (!due) return;
  // The log up to here becomes the files' to hold; what comes from now on
  // goes into a new segment.
  const uint64_t point = log_->Rotate();
  // A commit that began while the baton was away is not written half.
  if (IsServerCommitRunning()) return;
  struct TFile {
    TKept* Kept;
    uint32_t Version;
    std::string Path, Bytes;
  };
  std::vector<TFile> files;
  for (auto& k : kept_) {
    const uint32_t version = k->Collection->GetVersionValue();
    if (changedOnly && version == k->FileVersion && k->LoggedPoint == 0) continue;
    files.push_back({k.get(), version, FileOf(k->Collection->GetNameText()), FileBytes(k->Collection, version)});
  }
  {
    // Commits go on meanwhile, into the new segment.
    TBatonRelease release;
    for (const TFile& f : files) WriteFileDurably(f.Path, f.Bytes, TFileSync::Yes, 0600);
  }
  for (const TFile& f : files) {
    f.Kept->FileVersion = f.Version;
    if (f.Kept->LoggedPoint <= point) f.Kept->LoggedPoint = 0;
  }
  // The history rows of the records go with them: into the store first.
  if (history_.Flush && !history_.Flush()) return;
  log_->Drop(point);
}

void TFileKeptCollections::Close() {
  if (!following_) return;
  following_ = false;
  for (auto& k : kept_) k->Collection->Notifications().RemoveAllOf(this);
}

}  // namespace vq
