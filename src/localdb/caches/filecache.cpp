#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/system/errors.h"
#include "kernel/taskkernel.h"
#include "localdb/caches/crc32fold.h"
#include "localdb/caches/filecache_p.h"
#include "localdb/caches/resizeforoverwrite.h"
#include "localdb/caches/sharedopen.h"
#include "localdb/qdb/scrambler.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/storage/coldatacache.h"
#include "refs/sync/refremote.h"
#include "rtl/clock.h"
#include "rtl/sysutils.h"

namespace vq {

namespace filecache {
namespace {

namespace fs = std::filesystem;

tErrorDescr eTrace{.Code = 33, .NoLastError = 1, .Format = "%s"};
tErrorDescr eCannotCreate{.Code = 2281, .NoLastError = 1, .Format = "Can not create control file %s"};
tErrorDescr eIllegalControl{.Code = 2282, .NoLastError = 1, .Format = "Illegal control file %s"};
tErrorDescr eIllegalRefID{.Code = 2283, .NoLastError = 1, .Format = "Illegal RefID %d"};
tErrorDescr eVersionLow{
    .Code = 2284, .NoLastError = 1, .Format = "Version of control file %s = %d, less then minimal %d"};
tErrorDescr eChangingTooLong{
    .Code = 2285, .NoLastError = 1, .Format = "Collection %s is in changing state for too long"};
tErrorDescr eVersionHigh{
    .Code = 2286, .NoLastError = 1, .Format = "Version of control file %s = %d, greater then maximal %d"};
tErrorDescr eBadCRC{
    .Code = 2287, .Raise = 1, .NoLastError = 1, .Format = "Bad control sum of %s, (%.8x instead of %.8x)"};
tErrorDescr eBadFormat{.Code = 2288, .NoLastError = 1, .Format = "Bad control file format version"};

void Log(const std::string& text) { ProcessErrorDescr(eTrace, {TVarRec(text)}); }

std::string CrcHex(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%.8x", v);
  return buf;
}

bool ReadAll(int fd, std::uint8_t* buf, int size, int& got) {
  got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, buf + got, size_t(size - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    got += int(n);
  }
  return true;
}

// The collection whose provider p is, in registration order; null when none.
TReferentCollection* ProviderCollection(const TDataProvider* p) {
  TAllReferences* all = AllReferences();
  if (!all) return nullptr;
  for (int i = 0; i < all->Count(); ++i)
    if (TReferentCollection* c = all->GetCollection(i); c && c->GetProvider() == p) return c;
  return nullptr;
}

std::string TableNameOf(const TDataProvider* p) {
  TReferentCollection* c = ProviderCollection(p);
  return c ? c->GetTableName() : std::string();
}

TFileCacheDataProvider* FileProviderOf(TReferentCollection* c) {
  return c ? dynamic_cast<TFileCacheDataProvider*>(c->GetProvider()) : nullptr;
}

// The collection's serialised current data, through the process's
// collection-data cache (a plain net-stream one when none is installed).
std::string SerialiseCollection(TReferentCollection* c) {
  TCollectionDatasCache* cache = GetCollectionDatasCache();
  static TNetStreamDatasCache fallback;
  if (!cache) cache = &fallback;
  std::string data;
  std::uint32_t version = 0;
  cache->getCollectionData(c, kWholeCollection, data, version, true, "", "", "");
  return data;
}

void StartWriterTask();

// The login's handle on the root (RootFd): opened with the first provider,
// closed with the last. A root removed meanwhile costs only the full-path
// fallbacks; one moved away is still read from, as its control file is.
void OpenRootFolder() {
  TFileCacheState& s = FileCacheState();
  if (s.RootFd < 0 && !s.Root.empty()) s.RootFd = ::open(s.Root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void CloseRootFolder() {
  TFileCacheState& s = FileCacheState();
  if (s.RootFd >= 0) ::close(s.RootFd);
  s.RootFd = -1;
}

// Files of up to this many blocks keep their check words on the stack.
constexpr std::size_t kFewBlocks = 256;
// The most pieces one scattered read takes: a check word and its block's
// bytes per block.
constexpr std::size_t kReadParts = 128;

// The pieces of a `.blb` file's bytes [from, to) as a read scatters them:
// each block's check word to two bytes of words, its bytes straight to
// their plain place. At most kReadParts pieces; answers the file offset
// they reach.
std::size_t ScatterBlocks(std::uint8_t* plain, std::uint8_t* words, std::size_t from, std::size_t to, iovec* parts,
                          std::size_t& count) {
  count = 0;
  while (from < to && count < kReadParts) {
    const std::size_t block = from / kBlobBlockStride, within = from % kBlobBlockStride;
    const std::size_t head = block * kBlobBlockStride + 2;
    if (within < 2) {
      const std::size_t stop = std::min(to, head);
      parts[count++] = {words + 2 * block + within, stop - from};
      from = stop;
    } else {
      const std::size_t stop = std::min(to, (block + 1) * kBlobBlockStride);
      parts[count++] = {plain + block * kBlobBlockSize + (within - 2), stop - from};
      from = stop;
    }
  }
  return from;
}

}  // namespace

// The data files: the `.blb` block format under "coldata%x.dat".
class TDataBlobInfo : public TFileBlobInfo {
 public:
  // folder: the full path; inRoot: the same folder from the cache root.
  TDataBlobInfo(const std::string& folder, std::string inRoot, bool makeFolder)
      : TFileBlobInfo(folder, CreateScrambler(), makeFolder),
        scrambler_(CreateScrambler()),
        inRoot_(std::move(inRoot)) {}
  std::string GetFileName(TProviderKeys keys) const override { return Folder() + DataFileName(keys); }
  // The whole data of the file and its CRC-32, as ReadBlob and FileCacheCRC32
  // give them (396 raised for a missing file).
  std::uint32_t ReadWhole(TProviderKeys keys, std::string& data) {
    std::uint32_t crc = 0;
    if (ReadAtOnce(keys, data, crc)) return crc;
    bool more = false;
    ReadBlob(keys, data, -1, 0, more, true);
    return FileCacheCRC32(data);
  }

 private:
  // The file read straight into data and decoded there, block by block:
  // the read scatters each block's check word into words and its encoded
  // bytes to where its plain bytes go, so the read is the one copy, as a
  // plain file's is, and data is never zero-filled (a mapping of the file
  // measured slower than the copy); each block's check word and CRC-32 are
  // taken while it is in cache. Anything unusual (missing, held by a writer,
  // a block whose check word differs, a torn last block) answers false and
  // is left to ReadBlob, which reports it.
  bool ReadAtOnce(TProviderKeys keys, std::string& data, std::uint32_t& crc) const {
    const int root = FileCacheState().RootFd;
    TOwnedFd file{root >= 0 ? OpenSharedAt(root, inRoot_ + DataFileName(keys), O_RDONLY, TShareDeny::Write)
                            : OpenShared(GetFileName(keys), O_RDONLY, TShareDeny::Write)};
    if (TrailerSize != 0 || file.fd < 0) return false;
    // The size from a seek to the end costs less than fstat's whole record.
    const off_t fileEnd = ::lseek(file.fd, 0, SEEK_END);
    if (fileEnd < 0) return false;
    const auto size = static_cast<std::size_t>(fileEnd);
    if (const std::size_t last = size % kBlobBlockStride; last == 1 || last == 2) return false;
    const std::size_t blocks = (size + kBlobBlockStride - 1) / kBlobBlockStride;
    ResizeForOverwrite(data, size - 2 * blocks);
    auto* plain = reinterpret_cast<std::uint8_t*>(data.data());
    std::uint8_t fewWords[2 * kFewBlocks];
    std::unique_ptr<std::uint8_t[]> manyWords;
    std::uint8_t* words = fewWords;
    if (blocks > kFewBlocks) {
      manyWords.reset(new std::uint8_t[2 * blocks]);
      words = manyWords.get();
    }
    // Reads the file's bytes from got up to end, scattered; false when the
    // file ends early or fails. With RWF_NOWAIT, stops where the page cache
    // does.
    std::size_t got = 0;
    const auto read = [&](std::size_t end, int flags) {
      while (got < end) {
        iovec parts[kReadParts];
        std::size_t count = 0;
        const std::size_t to = ScatterBlocks(plain, words, got, end, parts, count);
        const ssize_t n = ::preadv2(file.fd, parts, int(count), off_t(got), flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += std::size_t(n);
        if (got < to && flags != 0) return false;
      }
      return true;
    };
    // What the page cache holds comes in one go; the rest is read block by
    // block once the kernel has been asked for all of it, so that from disk
    // each block decodes while the next ones arrive.
    read(size, RWF_NOWAIT);
    if (got < size && size - got > std::size_t(kBlobBlockStride))
      ::posix_fadvise(file.fd, off_t(got), off_t(size - got), POSIX_FADV_WILLNEED);
    crc = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
      const std::size_t end = std::min<std::size_t>((block + 1) * kBlobBlockStride, size);
      if (!read(end, 0)) return false;
      const auto n = static_cast<std::uint16_t>(end - block * kBlobBlockStride - 2);
      const auto stored = static_cast<std::uint16_t>(words[2 * block] | (words[2 * block + 1] << 8));
      std::uint8_t* bytes = plain + block * kBlobBlockSize;
      if (scrambler_->DecodeCopy(bytes, bytes, n) != stored) return false;
      crc = Crc32Fold(crc, bytes, n);
    }
    return true;
  }
  static std::string DataFileName(TProviderKeys keys) {
    char name[32];
    std::snprintf(name, sizeof name, "coldata%x.dat", keys.empty() ? 0u : static_cast<std::uint32_t>(keys[0]));
    return name;
  }
  // The same kind as the base's, which keeps its own to itself.
  std::unique_ptr<TBaseScrambler> scrambler_;
  std::string inRoot_;
};

}  // namespace filecache

using namespace filecache;

std::uint32_t FileCacheCRC32(const std::string& data) { return Crc32Fold(0, data.data(), data.size()); }

std::uint32_t TControlRecord::Get32(int offset) const {
  return Bytes[offset] | (Bytes[offset + 1] << 8) | (Bytes[offset + 2] << 16) |
         (static_cast<std::uint32_t>(Bytes[offset + 3]) << 24);
}

void TControlRecord::Put32(int offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) Bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TFileCacheState& FileCacheState() {
  static TFileCacheState state;
  return state;
}

void SetCollFileCacheRoot(const std::string& cacheDataPath, const std::string& serverName) {
  std::string root = cacheDataPath;
  for (char& c : root)
    if (c == '\\') c = '/';
  if (!root.empty() && root.back() != '/') root += '/';
  // The server's name is one folder of the root, never a path of its own.
  if (IsPlainPathComponent(serverName)) root += serverName + "/";
  TFileCacheState& s = FileCacheState();
  if (root != s.Root) CloseRootFolder();
  s.Root = root;
}

std::string CollFileCacheRoot() { return FileCacheState().Root; }

std::string ControlFileName(int index) { return FileCacheState().Root + "cfctr" + std::to_string(index) + ".dat"; }

int OpenControlFile(int index, TControlRecord& record, bool checkOnly) {
  const std::string name = ControlFileName(index);
  Log("OpenControlFile -> fileName: " + name);
  // Others may read the set but not write it; another writer of the cache
  // gets two seconds to let go.
  int fd = OpenSharedWaiting(name, O_RDWR, TShareDeny::Write, kControlOpenWaitMs);
  if (fd < 0) {
    if (checkOnly) {
      Log("Not opened");
      return -1;
    }
    std::error_code ec;
    fs::create_directories(FileCacheState().Root, ec);
    fd = OpenShared(name, O_RDWR | O_CREAT, TShareDeny::Write);
    if (fd < 0) {
      ProcessErrorDescr(eCannotCreate, {TVarRec(name)});
      return -1;
    }
    record.Clear();
    Log("Error reading " + name + ", ControlFileInfo cleared");
    return fd;
  }
  int got = 0;
  ReadAll(fd, record.Bytes.data(), kControlFileSize, got);
  if (got < kControlFileSize) std::fill(record.Bytes.begin() + got, record.Bytes.end(), 0);
  const bool report = checkOnly || got > 0;
  std::string reason;
  if (record.Signature() != kControlSignature) {
    if (report) ProcessErrorDescr(eIllegalControl, {TVarRec(name)});
    reason = "Bad signature in";
  } else if (record.FormatVersion() == 1 && record.StrucVer() != kControlStrucVer) {
    if (report) {
      if (record.StrucVer() < kControlStrucVer)
        ProcessErrorDescr(eVersionLow, {TVarRec(name), TVarRec(std::int64_t(record.StrucVer())),
                                        TVarRec(std::int64_t(kControlStrucVer))});
      else
        ProcessErrorDescr(eVersionHigh, {TVarRec(name), TVarRec(std::int64_t(record.StrucVer())),
                                         TVarRec(std::int64_t(kControlStrucVer))});
    }
    reason = "Bad data version in";
  } else if (record.FormatVersion() != 1) {
    if (report) ProcessErrorDescrNoArgs(eBadFormat);
    reason = "Bad ControlFileFormatVersion";
  }
  if (!reason.empty()) {
    record.Clear();
    Log(reason + " " + name + ", ControlFileInfo cleared");
  }
  if (checkOnly && !record.IsValid()) {
    Log("Not valid, close");
    ::close(fd);
    return -1;
  }
  return fd;
}

void OpenFileCache() {
  TFileCacheState& s = FileCacheState();
  CloseControlFile();
  s.ControlIndex = 0;
  s.ControlFd = OpenControlFile(0, s.Record, true);
  if (s.ControlFd >= 0) {
    TControlRecord other;
    int otherFd = OpenControlFile(1, other, true);
    int winner = -1;
    if (otherFd >= 0) {
      for (int i = 0; i < 256 && winner < 0; ++i)
        if (s.Record.Version(i) != other.Version(i)) winner = s.Record.Version(i) > other.Version(i) ? 0 : 1;
      if (winner == 1) {
        Log("Control file 1 describes newer data version, control file 0 to close");
        ::close(s.ControlFd);
        s.ControlFd = otherFd;
        s.Record = other;
        s.ControlIndex = 1;
      } else {
        Log(winner == 0 ? "Control file 0 describes newer data version, control file 1 to close"
                        : "Control files are same, close file 1");
        ::close(otherFd);
      }
    }
  } else {
    Log("Control file 0 not valid, open file 1");
    s.ControlIndex = 1;
    s.ControlFd = OpenControlFile(1, s.Record, false);
  }
}

void WriteControlInfo(bool flush) {
  TFileCacheState& s = FileCacheState();
  if (s.ControlFd < 0) return;
  if (s.Record.StrucVer() == 0) s.Record.SetStrucVer(kControlStrucVer);
  s.Record.Put32(0, kControlSignature);
  s.Record.Bytes[9] = 1;
  Log("WriteControlInfo(" + std::to_string(s.ControlIndex) + ") -> StrucVer: " + std::to_string(s.Record.StrucVer()) +
      ", ControlFileFormatVersion: 1, IsValid=" + std::to_string(s.Record.IsValid() ? 1 : 0));
  if (::pwrite(s.ControlFd, s.Record.Bytes.data(), kControlFileSize, 0) != kControlFileSize)
    ProcessErrorDescr(eCannotCreate, {TVarRec(ControlFileName(s.ControlIndex))});
  if (flush) ::fdatasync(s.ControlFd);
}

void CloseControlFile() {
  TFileCacheState& s = FileCacheState();
  while (s.Writing && GetTaskHandle() >= 0) TaskSleep(100);
  if (s.ControlFd >= 0) ::close(s.ControlFd);
  s.ControlFd = -1;
  s.Record.Clear();
  Log("Control file closed, ControlFileInfo cleared");
  if (s.WriterTask >= 0) SendSignal(s.WriterTask, kWriterSignal, 0, 0);
}

void SwitchToOtherSet() {
  TFileCacheState& s = FileCacheState();
  if (!s.Record.IsValid()) return;
  s.Writing = false;
  CloseControlFile();
  s.ControlIndex = 1 - s.ControlIndex;
  s.ControlFd = OpenControlFile(s.ControlIndex, s.Record, false);
  if (s.ControlFd < 0) return;
  s.Record.SetValid(false);
  WriteControlInfo(false);
}

void WriteCollectionData(TFileCacheDataProvider& provider, const std::string& tableName, const std::string& data) {
  TFileCacheState& s = FileCacheState();
  const std::uint32_t version = provider.version_;
  const std::uint32_t crc = FileCacheCRC32(data);
  Log("Writing collection " + tableName + " to blob");
  const std::int32_t key[] = {s.ControlIndex};
  provider.data_->WriteBlob(key, data, kBlobWhole, 0);
  s.Record.SetVersion(provider.refNo_, version);
  s.Record.SetCRC(provider.refNo_, crc);
  Log("Writing collection " + std::to_string(provider.refNo_) + " (" + tableName +
      ") is finished, version=" + std::to_string(version) + ", crc32=" + CrcHex(crc));
  WriteControlInfo(false);
  provider.force_ = false;
}

void CompleteWriterRun() {
  TFileCacheState& s = FileCacheState();
  Log("All collections writed, references " + std::to_string(s.ControlIndex) + " are actual");
  s.Record.SetValid(true);
  s.Record.SetStrucVer(s.LowestStrucVer);
  WriteControlInfo(true);
  s.Writing = false;
  s.FirstChange = 0;
}

void ResetFileCache() {
  TFileCacheState& s = FileCacheState();
  if (s.WriterTask >= 0) TerminateEx(s.WriterTask);
  if (s.ControlFd >= 0) ::close(s.ControlFd);
  CloseRootFolder();
  const std::string root = s.Root;
  s = TFileCacheState();
  s.Root = root;
}

// ---- the writer

struct TFileCacheAccess {
  static std::uint32_t ChangeStart(const TFileCacheDataProvider& p) { return p.changeStart_; }
  static void StopChanging(TFileCacheDataProvider& p) { p.changing_ = false; }
};

namespace filecache {
namespace {

// The first file-cached collection to write, in registration order.
TReferentCollection* PickCollection() {
  TAllReferences* all = AllReferences();
  if (!all) return nullptr;
  for (int i = 0; i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    TFileCacheDataProvider* p = FileProviderOf(c);
    if (!p || !p->NeedsWriting()) continue;
    if (!p->Changing()) return c;
    if (TickCountDiff(TFileCacheAccess::ChangeStart(*p), GetTickCount()) > kFromStartMs) {
      ProcessErrorDescr(eChangingTooLong, {TVarRec(c->GetTableName())});
      TFileCacheAccess::StopChanging(*p);
      return c;
    }
  }
  return nullptr;
}

// Any file-cached collection that needs writing (or, with unloaded, has no data yet).
bool MoreToWrite(bool unloaded) {
  TAllReferences* all = AllReferences();
  if (!all) return false;
  for (int i = 0; i < all->Count(); ++i)
    if (TFileCacheDataProvider* p = FileProviderOf(all->GetCollection(i)))
      if (p->NeedsWriting() || (unloaded && p->GetActive() && p->GetVersion() == 0)) return true;
  return false;
}

void WriterLoop() {
  TFileCacheState& s = FileCacheState();
  Log("WriterTask -> init");
  TTaskSignal signal;
  WaitSignal(kWriterSignal, signal, kFromStartMs);
  while (s.FirstChange != 0) {
    while (InSynchronize > 0) {
      s.Writing = false;
      TaskSleep(100);
    }
    for (;;) {
      const std::uint32_t now = GetTickCount();
      const std::int32_t sinceStart = TickCountDiff(s.FirstChange, now);
      const std::int32_t sinceLast = s.LastChange ? TickCountDiff(s.LastChange, now) : 0;
      if (sinceLast >= kFromLastMs || sinceStart >= kFromStartMs) break;
      WaitSignal(kWriterSignal, signal, std::min(kFromLastMs - sinceLast, kFromStartMs - sinceStart));
    }
    if (StopRequested || !AllReferences()) break;
    Log("WriterTask: FromLast=" + std::to_string(kFromLastMs) + ", FromStart=" + std::to_string(kFromStartMs));
    bool more = false;
    if (TReferentCollection* c = PickCollection()) {
      SwitchToOtherSet();
      if (s.ControlFd < 0) s.ControlFd = OpenControlFile(s.ControlIndex, s.Record, false);
      if (s.ControlFd < 0) break;
      s.Writing = true;
      TFileCacheDataProvider& p = *FileProviderOf(c);
      Log("Writing collection " + c->GetTableName() + " to stream");
      WriteCollectionData(p, c->GetTableName(), SerialiseCollection(c));
      TaskYield();
      s.LowestStrucVer = 0;
      more = MoreToWrite(true);
    } else {
      if (s.PerformOnce) {
        s.PerformOnce = false;
      } else {
        more = MoreToWrite(false);
      }
      WaitSignal(kWriterSignal, signal, 1000);
      s.Writing = false;
    }
    if (!more) {
      CompleteWriterRun();
      break;
    }
  }
}

void StartWriterTask() {
  TFileCacheState& s = FileCacheState();
  if (s.FirstChange == 0) s.FirstChange = 1;
  if (s.WriterTask >= 0) return;
  s.WriterTask = NewTask(
      [] {
        struct Done {
          ~Done() {
            TFileCacheState& st = FileCacheState();
            st.WriterTask = -1;
            st.Writing = false;
            st.PerformOnce = false;
            Log("WriterTask -> done");
          }
        } done;
        WriterLoop();
      },
      32764, nullptr, "File cache provider writer");
  Log("StartWriterTask: WriterTask started");
}

}  // namespace
}  // namespace filecache

void WriteAllNow(bool onlyChanged, bool performOnce) {
  TFileCacheState& s = FileCacheState();
  Log("WriteAllNow: OnlyChanged=" + std::to_string(onlyChanged ? 1 : 0) +
      ", performOnce=" + std::to_string(performOnce ? 1 : 0));
  if (!s.Writing) {
    const std::uint32_t now = GetTickCount();
    if ((!onlyChanged && s.FirstChange == 0) ||
        (s.FirstChange != 0 && TickCountDiff(s.FirstChange, now) < kFromStartMs)) {
      s.FirstChange = now - kFromStartMs;
      if (s.FirstChange == 0) s.FirstChange = 1;
      StartWriterTask();
    }
    if (s.WriterTask >= 0) {
      SendSignal(s.WriterTask, kWriterSignal, 0, 0);
      if (!onlyChanged) s.Writing = true;
      s.PerformOnce = performOnce;
    }
    TaskYield();
  }
  while (s.Writing || s.PerformOnce) {
    if (s.WriterTask < 0) {
      s.Writing = s.PerformOnce = false;
      break;
    }
    TaskSleep(100);
  }
}

// ---- the provider

TFileCacheDataProvider::TFileCacheDataProvider(std::initializer_list<int32_t> params) : tFileBlobDataProvider(params) {
  if (params.size() > 0 && *params.begin() >= 1 && *params.begin() <= 255) refNo_ = *params.begin();
}

TFileCacheDataProvider::~TFileCacheDataProvider() {
  try {
    SetActive(false);
  } catch (...) {
    // A destructor cannot report; closing released what it could.
  }
}

bool TFileCacheDataProvider::GetActive() { return active_ && FileCacheState().ActiveProviders > 0; }

void TFileCacheDataProvider::SetActive(bool active) {
  TFileCacheState& s = FileCacheState();
  if (active == active_) return;
  if (!active) {
    version_ = 0;
    active_ = false;
    if (--s.ActiveProviders == 0) {
      CloseControlFile();
      CloseRootFolder();
    }
    return;
  }
  if (refNo_ < 1 || refNo_ > 255) {
    ProcessErrorDescr(eIllegalRefID, {TVarRec(refNo_)});
    return;
  }
  if (s.ActiveProviders == 0) {
    OpenFileCache();
    OpenRootFolder();
  }
  const std::uint32_t recorded = s.Record.StrucVer();
  if (recorded != 0 && (s.LowestStrucVer == 0 || recorded < s.LowestStrucVer)) s.LowestStrucVer = recorded;
  version_ = s.Record.Version(refNo_);
  std::string inRoot = "col" + std::to_string(refNo_) + "/";
  folder_ = s.Root + inRoot;
  // A login activates every collection: a folder found in place is not made
  // again. Its link count is two plus its subfolders where the file system
  // keeps it so (one where it does not): most collections have no blob
  // folders. Looked up from the root the login opened, the root's own path
  // is walked once per login, not twice per collection.
  struct stat st;
  const bool exists =
      (s.RootFd >= 0 ? ::fstatat(s.RootFd, inRoot.c_str(), &st, 0) : ::stat(folder_.c_str(), &st)) == 0 &&
      S_ISDIR(st.st_mode);
  data_ = std::make_unique<TDataBlobInfo>(folder_, std::move(inRoot), !exists);
  const bool mayHaveFolders = !exists || st.st_nlink != 2;
  std::error_code ec;
  if ((s.Record.IsValid() || version_ != 0) && mayHaveFolders)
    for (const auto& entry : fs::directory_iterator(folder_, ec))
      if (entry.is_directory(ec) && entry.path().filename().string()[0] != '.')
        AddBlobFolder(entry.path().filename().string(), entry.path().string(), nullptr, std::to_string(refNo_));
  active_ = true;
  ++s.ActiveProviders;
}

void TFileCacheDataProvider::SetVersion(uint32_t version) {
  if (!GetActive()) return;
  if (version != version_)
    Log("Set version to collection " + std::to_string(refNo_) + " (" + TableNameOf(this) + "). OldVersion " +
        std::to_string(version_) + ", NewVersion " + std::to_string(version) + ".");
  version_ = version;
  EndUpdate();
}

uint32_t TFileCacheDataProvider::GetVersion() { return FileCacheState().ControlFd < 0 ? 0 : version_; }

bool TFileCacheDataProvider::NeedsWriting() const {
  const TFileCacheState& s = FileCacheState();
  return active_ && s.ActiveProviders > 0 && (s.Record.Version(refNo_) != version_ || force_);
}

void TFileCacheDataProvider::MarkModified() {
  TFileCacheState& s = FileCacheState();
  changeStart_ = GetTickCount();
  if (s.FirstChange == 0) s.FirstChange = changeStart_ ? changeStart_ : 1;
  changing_ = true;
}

void TFileCacheDataProvider::EndUpdate() {
  TFileCacheState& s = FileCacheState();
  changing_ = false;
  if (NeedsWriting()) {
    const std::uint32_t now = GetTickCount();
    s.LastChange = now ? now : 1;
    if (s.FirstChange == 0) s.FirstChange = s.LastChange;
    if (GetTaskHandle() >= 0) StartWriterTask();
  }
  if (s.WriterTask >= 0) SendSignal(s.WriterTask, kWriterSignal, 0, 0);
}

bool TFileCacheDataProvider::DeleteRecord() {
  MarkModified();
  return false;
}

void TFileCacheDataProvider::PostItem(TObject*, bool, const std::function<void()>&) { MarkModified(); }
void TFileCacheDataProvider::internalAppendRecordWithInstance(TObject*, TProviderKeys) { MarkModified(); }
void TFileCacheDataProvider::SetInt64Field(std::string_view, int64_t) { MarkModified(); }

bool TFileCacheDataProvider::WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                                           std::string_view blobName) {
  const bool known = tFileBlobDataProvider::WriteBlobPart(keys, flags, offset, data, blobName);
  MarkModified();
  return known;
}

void TFileCacheDataProvider::GetRecordKeys(std::vector<int32_t>& keys) {
  keys.assign(1, FileCacheState().ControlIndex);
}

bool TFileCacheDataProvider::GetCollectionData(std::string& data) {
  TFileCacheState& s = FileCacheState();
  const std::string table = TableNameOf(this);
  Log("TFileCacheDataProvider.GetCollectionData(" + std::to_string(refNo_) + " (" + table + ")) v. " +
      std::to_string(version_));
  data.clear();
  if (!GetActive() || !data_ || GetVersion() == 0) {
    s.Record.SetValid(false);
    if (GetActive() && data_)
      Log("No data for " + std::to_string(refNo_) + " (" + table + "), DataVersion " + std::to_string(version_));
    return false;
  }
  const std::int32_t key[] = {s.ControlIndex};
  try {
    const std::uint32_t crc = data_->ReadWhole(key, data);
    const std::uint32_t expected = s.Record.CRC(refNo_);
    if (!data.empty() && crc != expected) {
      bool repaired = false;
      try {
        const int otherIndex = 1 - s.ControlIndex;
        TControlRecord other;
        int fd = OpenControlFile(otherIndex, other, false);
        if (fd >= 0) {
          ::close(fd);
          if (other.Version(refNo_) == version_) {
            const std::int32_t otherKey[] = {otherIndex};
            std::string copy;
            if (data_->ReadWhole(otherKey, copy) == expected) {
              data_->WriteBlob(key, copy, kBlobWhole, 0);
              data = std::move(copy);
              repaired = true;
            }
          }
        }
      } catch (const std::exception&) {
        // The repair is a best effort; the damage is reported below.
      }
      if (!repaired)
        ProcessErrorDescr(
            eBadCRC, {TVarRec(data_->GetFileName(key)), TVarRec(std::int64_t(crc)), TVarRec(std::int64_t(expected))});
    }
  } catch (const Exception& e) {
    Log(std::string(e.ClassName()) + ": " + e.Message());
    const auto* coded = dynamic_cast<const ProcessErrorException*>(&e);
    if (coded && (coded->GetErrorCode() == 396 || coded->GetErrorCode() == 2287)) {
      s.Record.SetValid(false);
      s.Record.SetVersion(refNo_, 0);
      version_ = 0;
      WriteControlInfo(true);
    }
    data.clear();
    throw;
  }
  if (data.empty()) return false;
  if (TReferentCollection* c = ProviderCollection(this))
    if (TCollectionDatasCache* cache = GetCollectionDatasCache())
      cache->PutCollectionData(c, "LatestVersion", version_, data, "*");
  return true;
}

void TFileCacheDataProvider::ForceCollectionWrite(bool discardLocalData) {
  TFileCacheState& s = FileCacheState();
  force_ = true;
  MarkModified();
  if (discardLocalData) {
    Log("ForceCollectionWrite and DiscardLocalData, IsValid:=False for both reference sets");
    if (s.Record.IsValid()) {
      s.Record.SetValid(false);
      s.Record.SetVersion(refNo_, 0);
      WriteControlInfo(false);
    }
    CloseControlFile();
    s.ControlIndex = 1 - s.ControlIndex;
    s.ControlFd = OpenControlFile(s.ControlIndex, s.Record, false);
    s.Record.SetValid(false);
    s.Record.SetVersion(refNo_, 0);
    WriteControlInfo(false);
  }
  EndUpdate();
}

void TFileCacheDataProvider::ZapData() {
  if (data_) {
    const std::int32_t key[] = {FileCacheState().ControlIndex};
    data_->WriteBlob(key, std::string(), kBlobWhole, 0);
  }
  for (auto& [name, info] : blobFolders_) info->DeleteFolderFiles();
}

void TFileCacheDataProvider::OpenBlob(std::string_view blobName, TObject* collection) {
  if (HasBlobFolder(std::string(blobName)) || !IsPlainPathComponent(blobName)) return;
  if (!dynamic_cast<TReferentCollection*>(collection)) return;
  AddBlobFolder(std::string(blobName), folder_ + std::string(blobName) + "/", nullptr, std::to_string(refNo_));
}

}  // namespace vq
