// The page layer of TOTable: table lock, the two head copies, the page
// cache, journalled page writes, chain growth, directory and repairs.
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/qdblow_p.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/scopeguard.h"

namespace vq {

using namespace qdbformat;

class TOTable::Guard {
 public:
  explicit Guard(TOTable& t) : t_(t), rc_(t.Lock()) {}
  ~Guard() {
    if (rc_ == qdbOk) t_.Unlock();
  }
  int rc() const { return rc_; }

 private:
  TOTable& t_;
  int rc_;
};

TOTable::TOTable(TODatabase& db, int index, std::string name, int keyFieldCount, int pageSize, bool inFile)
    : db_(db), index_(index), inFile_(inFile), name_(std::move(name)), keyCount_(keyFieldCount), pageSize_(pageSize) {}

TOTable::~TOTable() = default;

void TOTable::EnsureBuffers() {
  if (buffers_) return;
  // Page buffers come with their first use: a file of many tables with
  // large pages must not cost memory for tables nobody reads. A table keeps
  // up to kCacheBytes of decoded pages, so a search touches the file only
  // for pages it has not seen since the last change by another process.
  constexpr int kCacheBytes = 8 << 20;
  cache_.assign(std::max(8, kCacheBytes / std::max(pageSize_, 512)), Slot{});
  EmptyCache();
  key_.assign(std::max(recordSize_, 1), 0);
  buffers_ = true;
}

void TOTable::EmptyCache() {
  for (int i = 0; i < usedSlots_; ++i) cache_[i].page = -1;
  slotOf_[0].clear();
  slotOf_[1].clear();
  usedSlots_ = 0;
  lastSlot_ = -1;
}

void TOTable::Forget(int slot) {
  Slot& s = cache_[slot];
  if (s.page < 0) return;
  auto& index = slotOf_[s.chain];
  if (static_cast<std::size_t>(s.page) < index.size()) index[s.page] = -1;
  s.page = -1;
}

void TOTable::EmptyCacheExcept(int slot) {
  for (int i = 0; i < usedSlots_; ++i) {
    if (i != slot) Forget(i);
  }
}

int TOTable::Lock() {
  if (!db_.open_) return qdbDatabaseClosed;
  EnsureBuffers();
  if (lockCount_ > 0) {
    ++lockCount_;
    return qdbOk;
  }
  if (db_.mode_ == qomShare || db_.mode_ == qomReadOnly) {
    if (const int rc = LockByte(); rc != qdbOk) return rc;
  }
  lockCount_ = 1;
  int rc = ReadHead();
  if (rc != qdbOk) {
    lockCount_ = 1;
    Unlock();
    return rc;
  }
  return qdbOk;
}

int TOTable::LockForWrite() {
  if (lockCount_ == 0 || byteLocked_ || db_.mode_ != qomDenyWrite) return qdbOk;
  return LockByte();
}

int TOTable::LockByte() {
  const auto t0 = std::chrono::steady_clock::now();
  struct flock fl {};
  fl.l_type = db_.file_->readOnly ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kHeadReadSize + index_;
  fl.l_len = 1;
  int r;
  while ((r = fcntl(db_.file_->fd, F_OFD_SETLKW, &fl)) != 0 && errno == EINTR) {
  }
  if (r != 0) return qdbFileLockError;
  byteLocked_ = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  if (ms >= 1000) ReportLongQdbLockWait("table lock of " + name_ + " in " + db_.fileName_, static_cast<long long>(ms));
  return qdbOk;
}

int TOTable::Unlock() {
  if (lockCount_ == 0) return qdbOk;
  if (--lockCount_ > 0) return qdbOk;
  if (!byteLocked_) return qdbOk;
  byteLocked_ = false;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kHeadReadSize + index_;
  fl.l_len = 1;
  while (fcntl(db_.file_->fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return qdbFileReadError;
  }
  return qdbOk;
}

int TOTable::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (const int rc = LockForWrite(); rc != qdbOk) return rc;
  return db_.WriteAt(offset, data, size);
}

int TOTable::ReadHeadNow() {
  Guard g(*this);
  return g.rc();
}

bool TOTable::OffsetValid(std::uint64_t offset, std::uint32_t length) const {
  return offset % 512 == 0 && offset >= db_.DataStart() && offset + length <= db_.FileLength();
}

bool TOTable::HeadSane(const std::uint8_t* h) const {
  const std::uint64_t len = db_.FileLength();
  const std::uint64_t recPages = Get32(h + hRecPages), blobPages = Get32(h + hBlobPages);
  if (recPages * pageSize_ > len || blobPages * pageSize_ > len) return false;
  if (Get32(h + hRecCount) > recPages * recordsPerPage_) return false;
  if (Get32(h + hBlobEnd) > blobPages * pageSize_) return false;
  if (recPages > 0 && !OffsetValid(Get32(h + hRecFirst), pageSize_)) return false;
  if (blobPages > 0 && !OffsetValid(Get32(h + hBlobFirst), pageSize_)) return false;
  if (h[hHistCount] > kHistorySize || h[hHistNewest] >= kHistorySize) return false;
  return true;
}

int TOTable::ReadHeadCopy(std::uint64_t offset, std::uint8_t* out) {
  int rc = ReadPage(offset, 512, out);
  if (rc == qdbOk && !HeadSane(out)) rc = qdbPageCorrupted;
  return rc;
}

int TOTable::ReadHead() {
  if (headRead_ && (db_.mode_ == qomDenyWrite || db_.mode_ == qomExclusive)) return qdbOk;
  if (headRead_ && headRawValid_ && std::memcmp(head_, headSeen_, 512) == 0) {
    // Writers write the main copy first, so the same main bytes mean the
    // same head in both copies.
    std::uint8_t raw[512];
    std::size_t got = 0;
    if (db_.ReadAt(kHeadSize + 512ull * index_, raw, 512, got) == qdbOk && got == 512 &&
        std::memcmp(raw, headRaw_, 512) == 0)
      return qdbOk;
  }
  const std::uint32_t oldChange = Get32(head_ + hChange);
  db_.RefreshLength();
  std::uint8_t mainCopy[512], backCopy[512];
  const int a = ReadHeadCopy(kHeadSize + 512ull * index_, mainCopy);
  const int b = ReadHeadCopy(base_ + pageSize_, backCopy);
  int result = qdbOk;
  if (a == qdbOk && b == qdbOk) {
    std::memcpy(head_, mainCopy, 512);
    // A process that died between the two writes left an older back copy.
    if (std::memcmp(mainCopy + 2, backCopy + 2, 510) != 0) {
      WriteHeadTo(true);
    } else {
      RememberHead();
    }
  } else if (a == qdbFileReadError || b == qdbFileReadError) {
    return qdbFileReadError;
  } else if (a != qdbOk && b != qdbOk) {
    std::memset(head_, 0, 512);
    Put32(head_ + hCount, 3);
    RecordEvent(qevHeadRepaired);
    pages_[0].clear();
    pages_[1].clear();
    EmptyCache();
    WriteHeadTo(true);
    result = qdbHeadCorrupted;
  } else {
    std::memcpy(head_, a == qdbOk ? mainCopy : backCopy, 512);
    Put32(head_ + hCount, a == qdbOk ? 2 : 1);
    RecordEvent(qevHeadRepaired);
    WriteHeadTo(true);  // a read-only opener keeps the repaired head in memory
  }
  const bool changed = !headRead_ || Get32(head_ + hChange) != oldChange;
  if (changed) {
    EmptyCache();
    for (int c = 0; c < 2; ++c) {
      const std::uint32_t first = Get32(head_ + (c == 0 ? hRecFirst : hBlobFirst));
      const std::uint32_t count = Get32(head_ + (c == 0 ? hRecPages : hBlobPages));
      if (!pages_[c].empty() && (pages_[c][0] != first || pages_[c].size() > count)) pages_[c].clear();
    }
    if (Get32(head_ + hDirectory) != 0) ReadDirectory();
  }
  headRead_ = true;
  return result;
}

int TOTable::ReadDirectory() {
  const std::uint32_t off = Get32(head_ + hDirectory);
  std::vector<std::uint8_t> dir(kDirectorySize);
  bool good = off % 512 == 0 && off >= db_.DataStart() && off + kDirectorySize <= db_.FileLength() &&
              ReadPage(off, kDirectorySize, dir.data()) == qdbOk;
  std::uint32_t m = 0;
  if (good) {
    m = Get32(dir.data() + 4);
    good = Get16(dir.data() + 2) == index_ && m >= 1 && m <= kDirectoryMax &&
           Get32(dir.data() + 8) == Get32(head_ + hRecFirst) && m <= Get32(head_ + hRecPages);
  }
  if (good) {
    for (std::uint32_t i = 0; i < m && good; ++i) good = OffsetValid(Get32(dir.data() + 8 + 4 * i), pageSize_);
  }
  if (!good) {
    Put32(head_ + hDirectory, 0);
    return qdbPageCorrupted;
  }
  if (m > pages_[0].size()) {
    pages_[0].resize(m);
    for (std::uint32_t i = 0; i < m; ++i) pages_[0][i] = Get32(dir.data() + 8 + 4 * i);
  }
  return qdbOk;
}

void TOTable::RememberHead() {
  std::memcpy(headRaw_, head_, 512);
  Put16(headRaw_, db_.scrambler_->Checksum(headRaw_, 512, 2));
  db_.scrambler_->Encode(headRaw_, 512, 0);
  std::memcpy(headSeen_, head_, 512);
  headRawValid_ = true;
}

int TOTable::WriteHeadTo(bool) {
  headRawValid_ = false;
  std::memcpy(work_, head_, 512);
  Put16(work_, db_.scrambler_->Checksum(work_, 512, 2));
  db_.scrambler_->Encode(work_, 512, 0);
  int rc = WriteAt(kHeadSize + 512ull * index_, work_, 512);
  if (rc != qdbOk) return rc;
  ReportQdbStep(TQdbStep::MainHeadWritten);
  rc = WriteAt(base_ + pageSize_, work_, 512);
  if (rc == qdbOk) {
    std::memcpy(headRaw_, work_, 512);
    std::memcpy(headSeen_, head_, 512);
    headRawValid_ = true;
  }
  return rc;
}

int TOTable::WriteHead() {
  if (Get32(head_ + hDirectory) == 0 && pages_[0].size() > 8) {
    if (WriteDirectory() == qdbOk) db_.Flush();
  }
  return WriteHeadTo(true);
}

void TOTable::RecordEvent(std::uint16_t code) {
  if (head_[hHistCount] < kHistorySize) ++head_[hHistCount];
  head_[hHistNewest] = static_cast<std::uint8_t>((head_[hHistNewest] + 1) % kHistorySize);
  std::uint8_t* e = head_ + hHistory + 20 * head_[hHistNewest];
  Put16(e, code);
  std::memcpy(e + 2, head_ + hFlags, 18);
}

int TOTable::ReadPage(std::uint64_t offset, std::uint32_t length, std::uint8_t* buf) {
  if (offset + length > db_.FileLength() && offset + length > db_.RefreshLength()) return qdbPageCorrupted;
  std::size_t got = 0;
  if (db_.ReadAt(offset, buf, length, got) != qdbOk) return qdbFileReadError;
  db_.scrambler_->Decode(buf, static_cast<std::uint16_t>(length), 0);
  const std::uint16_t stored = Get16(buf), sum = db_.scrambler_->Checksum(buf, static_cast<std::uint16_t>(length), 2);
  if (stored == sum) return qdbOk;
  if (db_.ReadAt(offset, buf, length, got) != qdbOk) return qdbFileReadError;
  db_.scrambler_->Decode(buf, static_cast<std::uint16_t>(length), 0);
  const std::uint16_t stored2 = Get16(buf), sum2 = db_.scrambler_->Checksum(buf, static_cast<std::uint16_t>(length), 2);
  if (stored2 == sum2) return qdbOk;
  return stored2 == stored && sum2 == sum ? qdbPageCorrupted : qdbFileReadError;
}

int TOTable::PageOffset(int chain, std::uint32_t page, std::uint64_t& offset) {
  const std::uint32_t count = Get32(head_ + (chain == 0 ? hRecPages : hBlobPages));
  if (page >= count) return qdbRecordNotFound;
  auto& list = pages_[chain];
  if (list.empty()) list.push_back(Get32(head_ + (chain == 0 ? hRecFirst : hBlobFirst)));
  std::vector<std::uint8_t> buf(pageSize_);
  while (list.size() <= page) {
    const std::uint32_t k = static_cast<std::uint32_t>(list.size() - 1);
    int rc = OffsetValid(list[k], pageSize_) ? ReadPage(list[k], pageSize_, buf.data()) : qdbPageCorrupted;
    if (rc == qdbPageCorrupted) {
      list.pop_back();
      RepairChain(chain, k);
      return qdbPageCorrupted;
    }
    if (rc != qdbOk) return rc;
    list.push_back(Get32(buf.data() + 2));
  }
  offset = list[page];
  if (!OffsetValid(offset, pageSize_)) {
    list.resize(page);
    RepairChain(chain, page);
    return qdbPageCorrupted;
  }
  return qdbOk;
}

int TOTable::LoadPage(int chain, std::uint32_t page, int& slot) {
  auto& index = slotOf_[chain];
  if (page < index.size() && index[page] >= 0) {
    slot = index[page];
    return qdbOk;
  }
  // Slots fill in order, then the one loaded longest ago gives way.
  const int slots = static_cast<int>(cache_.size());
  slot = usedSlots_ < slots ? usedSlots_++ : (lastSlot_ + 1) % slots;
  std::uint64_t off = 0;
  int rc = PageOffset(chain, page, off);
  if (rc != qdbOk) return rc;
  Forget(slot);
  Slot& s = cache_[slot];
  s.buf.resize(pageSize_);
  rc = ReadPage(off, pageSize_, s.buf.data());
  if (rc == qdbPageCorrupted) {
    RepairChain(chain, page);
    return rc;
  }
  if (rc != qdbOk) return rc;
  s.chain = chain;
  s.page = page;
  if (index.size() <= page) index.resize(page + 1, -1);
  index[page] = slot;
  lastSlot_ = slot;
  return qdbOk;
}

int TOTable::WritePage(int slot, bool finish) {
  // A written page may hold other records from now on.
  pageKeys_.clear();
  Slot& s = cache_[slot];
  const auto page = static_cast<std::uint32_t>(s.page);
  const std::uint32_t count = Get32(head_ + (s.chain == 0 ? hRecPages : hBlobPages));
  std::uint64_t target = 0, next = kLastPageNext;
  int rc = PageOffset(s.chain, page, target);
  if (rc == qdbOk && page + 1 < count) rc = PageOffset(s.chain, page + 1, next);
  if (rc != qdbOk) {
    Forget(slot);
    return rc;
  }
  std::uint8_t* b = s.buf.data();
  Put32(b + 2, static_cast<std::uint32_t>(next));
  Put16(b, db_.scrambler_->Checksum(b, static_cast<std::uint16_t>(pageSize_), 2));
  db_.scrambler_->Encode(b, static_cast<std::uint16_t>(pageSize_), 0);
  ScopeExit restore([&] { db_.scrambler_->Decode(b, static_cast<std::uint16_t>(pageSize_), 0); });
  rc = WriteAt(base_, b, pageSize_);
  if (rc == qdbOk) {
    ReportQdbStep(TQdbStep::JournalWritten);
    head_[hFlags] |= kPendingWrite;
    head_[hChain] = static_cast<std::uint8_t>(s.chain);
    if (s.chain == 1 || (head_[hFlags] & (kPendingDelete | kPendingInsert | kPendingMerge)) == 0)
      Put32(head_ + hPageNo, page);
    Put32(head_ + hTarget, static_cast<std::uint32_t>(target));
    rc = WriteHead();
  }
  if (rc == qdbOk) {
    ReportQdbStep(TQdbStep::HeadMarked);
    rc = WriteAt(target, b, pageSize_);
  }
  if (rc == qdbOk) {
    ReportQdbStep(TQdbStep::TargetWritten);
    // The journal page is reused by the next write, so the head must stop
    // naming this one before that happens.
    head_[hFlags] &= static_cast<std::uint8_t>(~kPendingWrite);
    if (finish) Put32(head_ + hChange, Get32(head_ + hChange) + 1);
    rc = WriteHead();
  }
  if (rc != qdbOk) Forget(slot);
  return rc;
}

int TOTable::AddPages(int chain, std::uint32_t count) {
  if (count == 0) return qdbOk;
  // The table's byte before the file's, the order every opener takes them in.
  int rc = LockForWrite();
  if (rc == qdbOk) rc = db_.LockFile();
  if (rc != qdbOk) return rc;
  ScopeExit unlocker([&] { db_.UnlockFile(); });
  const int countField = chain == 0 ? hRecPages : hBlobPages;
  const std::uint32_t had = Get32(head_ + countField);
  int lastSlot = -1;
  if (had > 0) {
    rc = LoadPage(chain, had - 1, lastSlot);
    if (rc != qdbOk) return rc;
  }
  std::uint64_t start = db_.FileLength() / 512 * 512;
  if (start < db_.DataStart()) start = db_.DataStart();
  std::vector<std::uint8_t> page(pageSize_);
  if (pages_[chain].size() < had) {
    std::uint64_t off;
    rc = PageOffset(chain, had - 1, off);
    if (rc != qdbOk) return rc;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t off = start + static_cast<std::uint64_t>(i) * pageSize_;
    std::fill(page.begin(), page.end(), 0xFF);
    Put32(page.data() + 2, static_cast<std::uint32_t>(off + pageSize_));
    Put16(page.data(), db_.scrambler_->Checksum(page.data(), static_cast<std::uint16_t>(pageSize_), 2));
    db_.scrambler_->Encode(page.data(), static_cast<std::uint16_t>(pageSize_), 0);
    rc = WriteAt(off, page.data(), pageSize_);
    if (rc != qdbOk) return rc;
    pages_[chain].push_back(off);
  }
  if (had > 0) {
    Put32(head_ + countField, had + count);
    rc = WritePage(lastSlot, false);
    if (rc != qdbOk) return rc;
    if (chain == 0 && pages_[0].size() > 8) WriteDirectory();
    return WriteHead();
  }
  Put32(head_ + countField, count);
  Put32(head_ + (chain == 0 ? hRecFirst : hBlobFirst), static_cast<std::uint32_t>(start));
  return WriteHead();
}

int TOTable::WriteDirectory() {
  std::vector<std::uint8_t> dir(kDirectorySize, 0);
  const auto m = static_cast<std::uint32_t>(std::min<std::size_t>(pages_[0].size(), kDirectoryMax));
  Put16(dir.data() + 2, static_cast<std::uint16_t>(index_));
  Put32(dir.data() + 4, m);
  for (std::uint32_t i = 0; i < m; ++i) Put32(dir.data() + 8 + 4 * i, static_cast<std::uint32_t>(pages_[0][i]));
  Put16(dir.data(), db_.scrambler_->Checksum(dir.data(), static_cast<std::uint16_t>(kDirectorySize), 2));
  db_.scrambler_->Encode(dir.data(), static_cast<std::uint16_t>(kDirectorySize), 0);
  const std::uint32_t at = Get32(head_ + hDirectory);
  if (at != 0) {
    int rc = WriteAt(at, dir.data(), dir.size());
    if (rc != qdbOk) Put32(head_ + hDirectory, 0);
    return rc;
  }
  int rc = LockForWrite();
  if (rc == qdbOk) rc = db_.LockFile();
  if (rc != qdbOk) return rc;
  std::uint64_t off = db_.FileLength() / 512 * 512;
  if (off < db_.DataStart()) off = db_.DataStart();
  rc = WriteAt(off, dir.data(), dir.size());
  db_.UnlockFile();
  if (rc == qdbOk) Put32(head_ + hDirectory, static_cast<std::uint32_t>(off));
  return rc;
}

int TOTable::RepairChain(int chain, std::uint32_t page) {
  Guard g(*this);
  if (g.rc() != qdbOk) return g.rc();
  const int countField = chain == 0 ? hRecPages : hBlobPages;
  const std::uint32_t count = Get32(head_ + countField);
  if (page >= count) return qdbOk;
  head_[hChain] = static_cast<std::uint8_t>(chain);
  Put32(head_ + hPageNo, page);
  Put32(head_ + hFirst, 0);
  Put32(head_ + hCount, 0);
  for (int i = 0; i < usedSlots_; ++i) {
    if (cache_[i].chain == chain && cache_[i].page >= static_cast<std::int64_t>(page)) Forget(i);
  }
  auto& list = pages_[chain];
  // The offset of the following page is known only from the page list.
  const bool followerKnown = page + 1 < count && list.size() > page + 1;
  if (chain == 1) {
    if (followerKnown) {
      // A blank page in its place keeps the chain's length.
      std::vector<std::uint8_t> b(pageSize_, 0xFF);
      Put32(b.data() + 2, static_cast<std::uint32_t>(list[page + 1]));
      Put16(b.data(), db_.scrambler_->Checksum(b.data(), static_cast<std::uint16_t>(pageSize_), 2));
      db_.scrambler_->Encode(b.data(), static_cast<std::uint16_t>(pageSize_), 0);
      WriteAt(list[page], b.data(), pageSize_);
    } else {
      Put32(head_ + countField, page);
      if (list.size() > page) list.resize(page);
    }
    const std::uint32_t limit = page * static_cast<std::uint32_t>(pageSize_);
    if (Get32(head_ + hBlobEnd) > limit) Put32(head_ + hBlobEnd, limit);
  } else {
    const std::uint32_t r = static_cast<std::uint32_t>(recordsPerPage_);
    const std::uint32_t records = Get32(head_ + hRecCount);
    if (followerKnown) {
      std::int64_t j = static_cast<std::int64_t>(page) - 1;
      std::vector<std::uint8_t> buf(pageSize_);
      while (j >= 0 && !(static_cast<std::size_t>(j) < list.size() && OffsetValid(list[j], pageSize_) &&
                         ReadPage(list[j], pageSize_, buf.data()) == qdbOk))
        --j;
      const std::uint32_t dropped = page - static_cast<std::uint32_t>(j);
      const std::uint32_t firstLost = static_cast<std::uint32_t>(j + 1) * r;
      const std::uint32_t lost = std::min(records - std::min(records, firstLost), dropped * r);
      Put32(head_ + hFirst, firstLost);
      Put32(head_ + hCount, lost);
      list.erase(list.begin() + (j + 1), list.begin() + page + 1);
      Put32(head_ + countField, count - dropped);
      Put32(head_ + hRecCount, records - lost);
      if (j < 0) {
        Put32(head_ + hRecFirst, static_cast<std::uint32_t>(list[0]));
      } else {
        // Page j now points past the dropped pages.
        Put32(buf.data() + 2, static_cast<std::uint32_t>(list[j + 1]));
        Put16(buf.data(), db_.scrambler_->Checksum(buf.data(), static_cast<std::uint16_t>(pageSize_), 2));
        db_.scrambler_->Encode(buf.data(), static_cast<std::uint16_t>(pageSize_), 0);
        WriteAt(list[j], buf.data(), pageSize_);
      }
      EmptyCache();
      if (Get32(head_ + hDirectory) != 0) WriteDirectory();
    } else {
      Put32(head_ + countField, page);
      if (list.size() > page) list.resize(page);
      if (records > page * r) {
        Put32(head_ + hFirst, page * r);
        Put32(head_ + hCount, records - page * r);
        Put32(head_ + hRecCount, page * r);
      }
      if (Get32(head_ + hDirectory) != 0) WriteDirectory();
    }
  }
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  RecordEvent(qevPageCut);
  WriteHeadTo(true);
  return qdbPageCorrupted;
}

int TOTable::Recover() {
  Guard g(*this);
  if (g.rc() != qdbOk) return g.rc();
  if (head_[hFlags] & kPendingWrite) {
    RecordEvent(qevRecoveryStarted);
    const int chain = head_[hChain] & 1;
    const std::uint32_t page = Get32(head_ + hPageNo);
    const std::uint64_t target = Get32(head_ + hTarget);
    EmptyCache();
    Slot& s = cache_[0];
    s.buf.resize(pageSize_);
    int rc = ReadPage(base_, pageSize_, s.buf.data());
    if (rc == qdbOk && OffsetValid(target, pageSize_)) {
      db_.scrambler_->Encode(s.buf.data(), static_cast<std::uint16_t>(pageSize_), 0);
      rc = WriteAt(target, s.buf.data(), pageSize_);
      db_.scrambler_->Decode(s.buf.data(), static_cast<std::uint16_t>(pageSize_), 0);
      head_[hFlags] &= static_cast<std::uint8_t>(~kPendingWrite);
      Put32(head_ + hChange, Get32(head_ + hChange) + 1);
      WriteHead();
      EmptyCache();
      if (rc != qdbOk) return rc;
    } else {
      RecordEvent(qevJournalCorrupt);
      head_[hFlags] &= static_cast<std::uint8_t>(~kPendingWrite);
      WriteHead();
      int slot;
      LoadPage(chain, page, slot);
    }
  }
  if (head_[hFlags] & kPendingDelete) {
    RecordEvent(qevRecoveryStarted);
    WriteHead();
    return Compact(static_cast<int>(Get32(head_ + hFirst)), static_cast<int>(Get32(head_ + hCount)),
                   static_cast<std::int32_t>(Get32(head_ + hPageNo)), Get32(head_ + hRecCount));
  }
  if (head_[hFlags] & kPendingMerge) {
    RecordEvent(qevRecoveryStarted);
    WriteHead();
    return ContinueMerge(-1);
  }
  if (head_[hFlags] & kPendingInsert) {
    RecordEvent(qevRecoveryStarted);
    WriteHead();
    const auto done = static_cast<std::int32_t>(Get32(head_ + hPageNo));
    Put32(head_ + hPageNo, static_cast<std::uint32_t>(done - 1));
    head_[hFlags] = static_cast<std::uint8_t>((head_[hFlags] & ~kPendingInsert) | kPendingDelete);
    return Compact(static_cast<int>(Get32(head_ + hFirst)), static_cast<int>(Get32(head_ + hCount)), done - 1,
                   Get32(head_ + hRecCount));
  }
  return qdbOk;
}

}  // namespace vq
