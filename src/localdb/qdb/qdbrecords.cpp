// The record layer of TOTable: fields, key order and search, inserts, edits
// and deletes one at a time or in packets, and blob data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/qdblow_p.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/qdb/qdbtext.h"
#include "localdb/qdb/scrambler.h"

namespace vq {

using namespace qdbformat;

namespace {
enum : int { stNone = 0, stEdit = 1, stInsert = 2, stPacketEdit = 129, stPacketInsert = 130 };
}  // namespace

class TOTableLock {
 public:
  explicit TOTableLock(int rc, std::function<void()> unlock) : rc_(rc), unlock_(std::move(unlock)) {}
  ~TOTableLock() {
    if (rc_ == qdbOk) unlock_();
  }
  int rc() const { return rc_; }

 private:
  int rc_;
  std::function<void()> unlock_;
};

#define QDB_LOCKED()                               \
  if (!db_.open_) return qdbDatabaseClosed;        \
  TOTableLock lock_(Lock(), [this] { Unlock(); }); \
  if (lock_.rc() != qdbOk) return lock_.rc()

int TOTable::AddField(const std::string& name, int type, int size) {
  if (inFile_) return qdbDatabaseOpen;
  if (type < 0 || type > 8) return qdbIncorrectFieldType;
  if (fields_.size() >= 255) return qdbTooManyTablesOrFields;
  const int s = FieldSizeFor(type, size);
  if (s <= 0 || recordSize_ + s + kPageHeader > kMaxPageSize) return qdbTooLargeRecord;
  TQdbFieldInfo f;
  f.Name = name.substr(0, 32);
  f.Type = static_cast<std::uint8_t>(type);
  f.Size = static_cast<std::uint16_t>(s);
  f.Offset = static_cast<std::uint16_t>(recordSize_);
  fields_.push_back(f);
  recordSize_ += s;
  if (recordSize_ + kPageHeader > pageSize_) pageSize_ = (recordSize_ + kPageHeader + 511) / 512 * 512;
  recordsPerPage_ = (pageSize_ - kPageHeader) / recordSize_;
  return qdbOk;
}

int TOTable::SetPageSize(int size) {
  if (inFile_) return qdbDatabaseOpen;
  int ps = size > kMaxPageSize ? kMaxPageSize : (size + 511) / 512 * 512;
  if (ps == 0 || ps < recordSize_ + kPageHeader) return qdbTooSmallPage;
  pageSize_ = ps;
  if (recordSize_ > 0) recordsPerPage_ = (pageSize_ - kPageHeader) / recordSize_;
  return qdbOk;
}

int TOTable::RecordCount(int& count) {
  QDB_LOCKED();
  count = static_cast<int>(Get32(head_ + hRecCount));
  return qdbOk;
}

int TOTable::RecordPtr(int record, const std::uint8_t*& ptr) {
  if (record < 0 || static_cast<std::uint32_t>(record) >= Get32(head_ + hRecCount)) return qdbRecordNotFound;
  int slot;
  int rc = LoadPage(0, static_cast<std::uint32_t>(record / recordsPerPage_), slot);
  if (rc != qdbOk) return rc;
  ptr = cache_[slot].buf.data() + kPageHeader + (record % recordsPerPage_) * recordSize_;
  return qdbOk;
}

int TOTable::GetField(int field, int record, void* buffer, int bufferSize) {
  QDB_LOCKED();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const std::uint8_t* rec;
  int rc = RecordPtr(record, rec);
  if (rc != qdbOk) return rc;
  const auto& f = fields_[field];
  std::memcpy(buffer, rec + f.Offset, std::min<int>(f.Size, bufferSize));
  return qdbOk;
}

int TOTable::ReadRecords(int first, int count,
                         const std::function<void(int record, const std::uint8_t* bytes)>& visit) {
  QDB_LOCKED();
  const int end = std::min<std::int64_t>(static_cast<std::int64_t>(first) + count, Get32(head_ + hRecCount));
  for (int r = std::max(first, 0); r < end;) {
    int slot;
    int rc = LoadPage(0, static_cast<std::uint32_t>(r / recordsPerPage_), slot);
    if (rc != qdbOk) return rc;
    const std::uint8_t* page = cache_[slot].buf.data() + kPageHeader;
    const int pageEnd = std::min(end, (r / recordsPerPage_ + 1) * recordsPerPage_);
    for (; r < pageEnd; ++r) visit(r, page + (r % recordsPerPage_) * recordSize_);
  }
  return qdbOk;
}

std::int32_t TOTable::KeyValue(int field, const std::uint8_t* rec) const {
  const auto& f = fields_[field];
  const std::uint8_t* p = rec + f.Offset;
  switch (f.Type) {
    case qftByte:
      return p[0];
    case qftSmallint:
      return static_cast<std::int16_t>(Get16(p));
    case qftDouble: {
      double d;
      std::memcpy(&d, p, 8);
      return QdbRoundToInt32(d);
    }
    case qftString: {
      const int len = std::min<int>(p[0], f.Size - 1);
      return QdbStringKey(std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(len)));
    }
    case qftBinary:
      return p[0];
    default:
      return static_cast<std::int32_t>(Get32(p));
  }
}

int TOTable::FieldInteger(int field, int record, std::int32_t& value) {
  QDB_LOCKED();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const std::uint8_t* rec;
  int rc = RecordPtr(record, rec);
  if (rc != qdbOk) return rc;
  value = KeyValue(field, rec);
  return qdbOk;
}

int TOTable::FieldText(int field, int record, int maxLength, std::string& text) {
  QDB_LOCKED();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const std::uint8_t* rec;
  int rc = RecordPtr(record, rec);
  if (rc != qdbOk) return rc;
  text = QdbFieldText(fields_[field].Type, fields_[field].Size, rec + fields_[field].Offset);
  if (static_cast<int>(text.size()) > maxLength) text.resize(std::max(maxLength, 0));
  return qdbOk;
}

int TOTable::Compare(const std::uint8_t* a, const std::uint8_t* b, int keyFields) const {
  for (int i = 0; i < keyFields; ++i) {
    const std::int32_t x = KeyValue(i, a), y = KeyValue(i, b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::uint8_t* TOTable::CurrentRecord() {
  return edit_.data() + kPageHeader + (editPos_ % recordsPerPage_) * recordSize_;
}

int TOTable::StoreField(int field, std::uint8_t* rec, const std::uint8_t* value, int size) {
  const auto& f = fields_[field];
  std::uint8_t* p = rec + f.Offset;
  switch (f.Type) {
    case qftBlob:
      return qdbIncorrectFieldType;
    case qftDouble: {
      double d = 0;
      std::memcpy(&d, value, std::min(size, 8));
      if (!std::isfinite(d)) return qdbValueNotValid;
      break;
    }
    case qftDate: {
      std::int32_t day = 0;
      std::memcpy(&day, value, std::min(size, 4));
      if (day < 0 || day > kMaxDateDay) return qdbValueNotValid;
      break;
    }
    case qftString: {
      const int len = std::min<int>({size > 0 ? value[0] : 0, f.Size - 1, std::max(size - 1, 0)});
      p[0] = static_cast<std::uint8_t>(len);
      std::memcpy(p + 1, value + 1, len);
      return qdbOk;
    }
    default:
      break;
  }
  std::memset(p, 0, f.Size);
  std::memcpy(p, value, std::min<int>(size, f.Size));
  return qdbOk;
}

int TOTable::SetFieldRaw(int field, const void* value, int size) {
  if (!db_.open_) return qdbDatabaseClosed;
  EnsureBuffers();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const auto* v = static_cast<const std::uint8_t*>(value);
  if (keyBuilding_) {
    int rc = StoreField(field, key_.data(), v, size);
    if (rc == qdbOk && field < keyCount_ && field >= keyFieldsInUse_) keyFieldsInUse_ = field + 1;
    return rc;
  }
  if (state_ == stPacketEdit && field < keyCount_) return qdbKeyFieldInPacket;
  if (state_ != stEdit && state_ != stInsert && state_ != stPacketEdit && state_ != stPacketInsert)
    return qdbNotInEditMode;
  return StoreField(field, CurrentRecord(), v, size);
}

int TOTable::SetFieldInteger(int field, std::int64_t value) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  return SetFieldRaw(field, b, 8);
}

int TOTable::SetFieldDouble(int field, double value) {
  if (field >= 0 && field < static_cast<int>(fields_.size()) && fields_[field].Type != qftDouble)
    return qdbIncorrectFieldType;
  return SetFieldRaw(field, &value, 8);
}

int TOTable::SetFieldString(int field, const std::string& text) {
  std::uint8_t b[257];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  b[0] = static_cast<std::uint8_t>(n);
  std::memcpy(b + 1, text.data(), n);
  return SetFieldRaw(field, b, static_cast<int>(n + 1));
}

int TOTable::SetKey() {
  EnsureBuffers();
  keyBuilding_ = true;
  keyFieldsInUse_ = 0;
  std::fill(key_.begin(), key_.end(), 0);
  return qdbOk;
}

bool TOTable::NarrowByPageKeys(std::int32_t first, int& lo, int& hi) {
  if (state_ != stNone || recordsPerPage_ <= 0 || keyCount_ == 0) return false;
  const int records = hi;
  const int pages = (records + recordsPerPage_ - 1) / recordsPerPage_;
  if (std::memcmp(pageKeysHead_, head_, sizeof head_) != 0 || pageKeys_.size() != static_cast<std::size_t>(pages)) {
    std::memcpy(pageKeysHead_, head_, sizeof head_);
    pageKeys_.assign(static_cast<std::size_t>(pages), 0);
    pageKeyKnown_.assign(static_cast<std::size_t>(pages), 0);
  }
  const auto keyOf = [&](int page, std::int32_t& value) {
    if (!pageKeyKnown_[static_cast<std::size_t>(page)]) {
      const std::uint8_t* rec;
      if (RecordPtr(page * recordsPerPage_, rec) != qdbOk) return false;
      pageKeys_[static_cast<std::size_t>(page)] = KeyValue(0, rec);
      pageKeyKnown_[static_cast<std::size_t>(page)] = 1;
    }
    value = pageKeys_[static_cast<std::size_t>(page)];
    return true;
  };
  // Records before the last page whose first key is below the key's are all
  // below it; those from the first page whose first key is above it, above.
  int a = 0, b = pages;
  while (a < b) {
    const int mid = (a + b) / 2;
    std::int32_t v;
    if (!keyOf(mid, v)) return false;
    if (v < first)
      a = mid + 1;
    else
      b = mid;
  }
  const int below = a;  // pages [0, below) start below the key
  b = pages;            // and pages [0, a) at or below it
  while (a < b) {
    const int mid = (a + b) / 2;
    std::int32_t v;
    if (!keyOf(mid, v)) return false;
    if (v <= first)
      a = mid + 1;
    else
      b = mid;
  }
  lo = below > 0 ? (below - 1) * recordsPerPage_ : 0;
  hi = std::min(records, a * recordsPerPage_);
  return true;
}

int TOTable::Search(const std::uint8_t* key, int keyFields, bool afterLast, int& position) {
  // The key's values once, not at every step of the search.
  std::int32_t few[8];
  std::vector<std::int32_t> many;
  std::int32_t* wanted = few;
  if (keyFields > 8) {
    many.resize(static_cast<std::size_t>(keyFields));
    wanted = many.data();
  }
  for (int i = 0; i < keyFields; ++i) wanted[i] = KeyValue(i, key);
  const auto compare = [&](const std::uint8_t* rec) {
    for (int i = 0; i < keyFields; ++i) {
      const std::int32_t y = KeyValue(i, rec);
      if (wanted[i] != y) return wanted[i] < y ? -1 : 1;
    }
    return 0;
  };
  int lo = 0, hi = static_cast<int>(Get32(head_ + hRecCount));
  if (keyFields > 0) NarrowByPageKeys(wanted[0], lo, hi);
  int found = -1;
  while (found < 0 && lo < hi) {
    const int mid = (lo + hi) / 2;
    const std::uint8_t* rec;
    int rc = RecordPtr(mid, rec);
    if (rc != qdbOk) return rc;
    const int c = compare(rec);
    if (c == 0) {
      found = mid;
    } else if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (found < 0) {
    position = hi;
    return qdbOk;
  }
  const int count = static_cast<int>(Get32(head_ + hRecCount));
  if (!afterLast) {
    while (found > 0) {
      const std::uint8_t* rec;
      int rc = RecordPtr(found - 1, rec);
      if (rc != qdbOk) return rc;
      if (compare(rec) != 0) break;
      --found;
    }
    position = found;
  } else {
    while (found < count) {
      const std::uint8_t* rec;
      int rc = RecordPtr(found, rec);
      if (rc != qdbOk) return rc;
      if (compare(rec) != 0) break;
      ++found;
    }
    position = found;
  }
  return qdbOk;
}

int TOTable::FindKey(int& position, bool& found) {
  found = false;
  const bool building = keyBuilding_;
  keyBuilding_ = false;
  if (!db_.open_) return qdbDatabaseClosed;
  if (keyCount_ == 0 || !building) return qdbRecordNotFound;
  QDB_LOCKED();
  int rc = Search(key_.data(), keyFieldsInUse_, false, position);
  if (rc != qdbOk) return rc;
  if (position < static_cast<int>(Get32(head_ + hRecCount))) {
    const std::uint8_t* rec;
    rc = RecordPtr(position, rec);
    if (rc != qdbOk) return rc;
    found = Compare(key_.data(), rec, keyFieldsInUse_) == 0;
  }
  return qdbOk;
}

int TOTable::FindAfter(int& position) {
  const bool building = keyBuilding_;
  keyBuilding_ = false;
  if (!db_.open_) return qdbDatabaseClosed;
  if (keyCount_ == 0 || !building) return qdbRecordNotFound;
  QDB_LOCKED();
  return Search(key_.data(), keyFieldsInUse_, true, position);
}

int TOTable::Reserve(int count) {
  QDB_LOCKED();
  const std::int64_t need =
      (static_cast<std::int64_t>(Get32(head_ + hRecCount)) + std::max(count, 0) + recordsPerPage_ - 1) /
          recordsPerPage_ -
      Get32(head_ + hRecPages);
  if (need <= 0) return qdbOk;
  return AddPages(0, static_cast<std::uint32_t>(need));
}

int TOTable::BeginInsert(bool packet) {
  if (!db_.open_) return qdbDatabaseClosed;
  if (state_ == stInsert || state_ == stPacketInsert) return qdbOk;
  if (state_ != stNone) return qdbEditNotPosted;
  int rc = Lock();
  if (rc != qdbOk) return rc;
  edit_.resize(pageSize_);
  state_ = packet ? stPacketInsert : stInsert;
  editPos_ = static_cast<int>(Get32(head_ + hRecCount));
  pending_ = 0;
  packet_.clear();
  lastWritten_ = -1;
  std::fill(edit_.begin(), edit_.end(), 0);
  return qdbOk;
}

int TOTable::CheckRecord(int record) {
  std::vector<std::uint8_t> snapshot;
  const int page = recordsPerPage_ > 0 ? record / recordsPerPage_ : -1;
  if (page >= 0 && static_cast<std::size_t>(page) < slotOf_[0].size() && slotOf_[0][page] >= 0) {
    const std::uint8_t* p =
        cache_[slotOf_[0][page]].buf.data() + kPageHeader + (record % recordsPerPage_) * recordSize_;
    snapshot.assign(p, p + recordSize_);
  }
  int rc = Lock();
  if (rc != qdbOk) return rc;
  const std::uint8_t* rec;
  rc = RecordPtr(record, rec);
  if (rc == qdbOk && !snapshot.empty() && std::memcmp(rec, snapshot.data(), recordSize_) != 0) rc = qdbRecordNotFound;
  if (rc != qdbOk) Unlock();
  return rc;
}

int TOTable::BeginEdit(int record, bool packet) {
  if (!db_.open_) return qdbDatabaseClosed;
  edit_.resize(pageSize_);
  if (packet) return BeginPacketEdit();
  if (state_ == stEdit) return qdbOk;
  if (state_ == stPacketEdit) {
    // The next record of a packet edit.
    if (pending_ > 0 && record / recordsPerPage_ != editPage_) {
      int rc = WriteEditPage();
      if (rc != qdbOk) return rc;
    }
    if (!(pending_ > 0 && record / recordsPerPage_ == editPage_)) {
      const std::uint8_t* rec;
      int rc = RecordPtr(record, rec);
      if (rc != qdbOk) return rc;
      int slot;
      LoadPage(0, static_cast<std::uint32_t>(record / recordsPerPage_), slot);
      std::memcpy(edit_.data(), cache_[slot].buf.data(), pageSize_);
      editPage_ = record / recordsPerPage_;
      firstPosted_ = -1;
    } else if (record < 0 || record >= static_cast<int>(Get32(head_ + hRecCount))) {
      return qdbRecordNotFound;
    }
    editPos_ = record;
    return qdbOk;
  }
  if (state_ != stNone) return qdbEditNotPosted;
  int rc = CheckRecord(record);
  if (rc != qdbOk) return rc;
  int slot;
  rc = LoadPage(0, static_cast<std::uint32_t>(record / recordsPerPage_), slot);
  if (rc != qdbOk) {
    Unlock();
    return rc;
  }
  std::memcpy(edit_.data(), cache_[slot].buf.data(), pageSize_);
  state_ = stEdit;
  editPos_ = record;
  pending_ = 0;
  return qdbOk;
}

int TOTable::BeginPacketEdit() {
  if (!db_.open_) return qdbDatabaseClosed;
  edit_.resize(pageSize_);
  if (state_ == stPacketEdit) return qdbOk;
  if (state_ != stNone) return qdbEditNotPosted;
  int rc = Lock();
  if (rc != qdbOk) return rc;
  state_ = stPacketEdit;
  pending_ = 0;
  editPage_ = -1;
  firstPosted_ = -1;
  return qdbOk;
}

int TOTable::WriteEditPage() {
  Put32(head_ + hFirst, static_cast<std::uint32_t>(firstPosted_));
  Put32(head_ + hCount, static_cast<std::uint32_t>(pending_));
  int slot;
  int rc = LoadPage(0, static_cast<std::uint32_t>(editPage_), slot);
  if (rc != qdbOk) return rc;
  std::memcpy(cache_[slot].buf.data(), edit_.data(), pageSize_);
  rc = WritePage(slot, true);
  EmptyCacheExcept(slot);
  pending_ = 0;
  return rc;
}

int TOTable::MergePending() {
  const int fromEdit = pending_;
  const int count = static_cast<int>(packet_.size() / recordSize_) + fromEdit;
  if (count == 0) return qdbOk;
  const int r = recordsPerPage_;
  const int first = editPos_ - fromEdit;
  std::vector<std::uint8_t> recs;
  recs.swap(packet_);
  for (int i = 0; i < fromEdit; ++i) {
    const std::uint8_t* p = edit_.data() + kPageHeader + ((first + i) % r) * recordSize_;
    recs.insert(recs.end(), p, p + recordSize_);
  }
  pending_ = 0;
  int rc = Reserve(count);
  if (rc != qdbOk) return rc;
  const int n = static_cast<int>(Get32(head_ + hRecCount));
  if (keyCount_ == 0) {
    rc = InsertRecords(n, recs, count);
    if (rc == qdbOk) lastWritten_ = n + count - 1;
    return rc;
  }
  // Key order, posting order among equal keys.
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  auto at = [&](int i) { return recs.data() + static_cast<std::size_t>(i) * recordSize_; };
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return Compare(at(x), at(y), keyCount_) < 0; });
  std::vector<std::uint8_t> sorted(recs.size());
  int last = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(sorted.data() + static_cast<std::size_t>(i) * recordSize_, at(order[i]), recordSize_);
    if (order[i] == count - 1) last = i;
  }
  int p = n;
  rc = Search(sorted.data(), keyCount_, true, p);
  if (rc != qdbOk) return rc;
  bool oneRun = p == n;
  if (!oneRun) {
    // One run when no stored record falls between the first and the last.
    const std::uint8_t* rec;
    rc = RecordPtr(p, rec);
    if (rc != qdbOk) return rc;
    oneRun = Compare(sorted.data() + static_cast<std::size_t>(count - 1) * recordSize_, rec, keyCount_) < 0;
  }
  if (oneRun) {
    rc = InsertRecords(p, sorted, count);
    if (rc == qdbOk) lastWritten_ = p + last;
    return rc;
  }
  return MergeRecords(sorted, count, last);
}

int TOTable::MergeRecords(const std::vector<std::uint8_t>& sorted, int count, int last) {
  // The sorted records are first written to spare pages after the new last
  // record, then each page from the new last one down is rebuilt from the
  // stored records below it and the copy; the head names the page reached
  // and how many copied records are still to place, so an interrupted merge
  // is finished at the next open from the copy.
  const int r = recordsPerPage_;
  const int newCount = static_cast<int>(Get32(head_ + hRecCount)) + count;
  const int spareFirst = (newCount + r - 1) / r;
  const std::int64_t need =
      static_cast<std::int64_t>(spareFirst) + (count + r - 1) / r - static_cast<std::int64_t>(Get32(head_ + hRecPages));
  int rc = need > 0 ? AddPages(0, static_cast<std::uint32_t>(need)) : qdbOk;
  if (rc != qdbOk) return rc;
  for (int done = 0; done < count; done += r) {
    const auto page = static_cast<std::uint32_t>(spareFirst + done / r);
    int slot;
    rc = LoadPage(0, page, slot);
    if (rc != qdbOk) return rc;
    std::uint64_t target = 0, next = kLastPageNext;
    rc = PageOffset(0, page, target);
    if (rc == qdbOk && page + 1 < Get32(head_ + hRecPages)) rc = PageOffset(0, page + 1, next);
    if (rc != qdbOk) return rc;
    std::vector<std::uint8_t>& b = cache_[slot].buf;
    std::memcpy(b.data() + kPageHeader, sorted.data() + static_cast<std::size_t>(done) * recordSize_,
                static_cast<std::size_t>(std::min(r, count - done)) * recordSize_);
    // Nothing reads a spare page until the head names the merge: no journal.
    std::vector<std::uint8_t> out(b);
    Put32(out.data() + 2, static_cast<std::uint32_t>(next));
    Put16(out.data(), db_.scrambler_->Checksum(out.data(), static_cast<std::uint16_t>(pageSize_), 2));
    db_.scrambler_->Encode(out.data(), static_cast<std::uint16_t>(pageSize_), 0);
    rc = WriteAt(target, out.data(), pageSize_);
    if (rc != qdbOk) {
      Forget(slot);
      return rc;
    }
  }
  head_[hFlags] |= kPendingMerge;
  Put32(head_ + hFirst, static_cast<std::uint32_t>(count));
  Put32(head_ + hCount, static_cast<std::uint32_t>(count));
  Put32(head_ + hRecCount, static_cast<std::uint32_t>(newCount));
  Put32(head_ + hPageNo, static_cast<std::uint32_t>((newCount - 1) / r + 1));
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  rc = WriteHead();
  if (rc != qdbOk) return rc;
  ReportQdbStep(TQdbStep::InsertMarked);
  return ContinueMerge(last);
}

int TOTable::ContinueMerge(int last) {
  const int r = recordsPerPage_;
  const int newCount = static_cast<int>(Get32(head_ + hRecCount));
  const int count = static_cast<int>(Get32(head_ + hCount));
  int left = static_cast<int>(Get32(head_ + hFirst));
  int t = static_cast<int>(Get32(head_ + hPageNo));
  const int spareFirst = (newCount + r - 1) / r;
  const std::int64_t pos = std::min<std::int64_t>(static_cast<std::int64_t>(t) * r, newCount);
  if (count <= 0 || left < 0 || left > count || count > newCount || t < 0 || pos - left < 0 ||
      static_cast<std::int64_t>(spareFirst) + (count + r - 1) / r > Get32(head_ + hRecPages)) {
    // A head that names an impossible merge: drop it.
    head_[hFlags] &= static_cast<std::uint8_t>(~(kPendingWrite | kPendingMerge));
    return WriteHead();
  }
  int old = static_cast<int>(pos) - left;  // stored records below the rebuilt pages
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(left) * recordSize_);
  for (int i = 0; i < left; ++i) {
    const int at = spareFirst * r + i;
    int slot;
    int rc = LoadPage(0, static_cast<std::uint32_t>(at / r), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(copy.data() + static_cast<std::size_t>(i) * recordSize_,
                cache_[slot].buf.data() + kPageHeader + (at % r) * recordSize_, recordSize_);
  }
  std::vector<std::uint8_t> page(pageSize_);
  while (left > 0 && t > 0) {
    const int q = t - 1;
    int slot;
    int rc = LoadPage(0, static_cast<std::uint32_t>(q), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(page.data(), cache_[slot].buf.data(), pageSize_);
    const int end = std::min(q * r + r, newCount);
    for (int at = end - 1; at >= q * r && left > 0; --at) {
      const std::uint8_t* mine = copy.data() + static_cast<std::size_t>(left - 1) * recordSize_;
      const std::uint8_t* stored = nullptr;
      if (old > 0) {
        int fs;
        rc = LoadPage(0, static_cast<std::uint32_t>((old - 1) / r), fs);
        if (rc != qdbOk) return rc;
        stored = cache_[fs].buf.data() + kPageHeader + ((old - 1) % r) * recordSize_;
      }
      std::uint8_t* dst = page.data() + kPageHeader + (at % r) * recordSize_;
      if (stored == nullptr || Compare(mine, stored, keyCount_) >= 0) {
        std::memcpy(dst, mine, recordSize_);
        if (left - 1 == last) lastWritten_ = at;
        --left;
      } else {
        std::memmove(dst, stored, recordSize_);
        --old;
      }
    }
    rc = LoadPage(0, static_cast<std::uint32_t>(q), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(cache_[slot].buf.data(), page.data(), pageSize_);
    Put32(head_ + hPageNo, static_cast<std::uint32_t>(q));
    Put32(head_ + hFirst, static_cast<std::uint32_t>(left));
    rc = WritePage(slot, false);
    if (rc != qdbOk) return rc;
    ReportQdbStep(TQdbStep::PageMoved);
    t = q;
  }
  head_[hFlags] &= static_cast<std::uint8_t>(~(kPendingWrite | kPendingMerge));
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  return WriteHead();
}

int TOTable::InsertRecords(int position, const std::vector<std::uint8_t>& records, int count) {
  const int r = recordsPerPage_;
  const int oldCount = static_cast<int>(Get32(head_ + hRecCount));
  const int newCount = oldCount + count;
  head_[hFlags] |= kPendingInsert;
  Put32(head_ + hFirst, static_cast<std::uint32_t>(position));
  Put32(head_ + hCount, static_cast<std::uint32_t>(count));
  Put32(head_ + hRecCount, static_cast<std::uint32_t>(newCount));
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  const int lastPage = (newCount - 1) / r;
  Put32(head_ + hPageNo, static_cast<std::uint32_t>(lastPage + 1));
  int rc = WriteHead();
  if (rc != qdbOk) return rc;
  ReportQdbStep(TQdbStep::InsertMarked);
  std::vector<std::uint8_t> page(pageSize_), src(recordSize_);
  for (int t = lastPage; t >= position / r; --t) {
    int slot;
    rc = LoadPage(0, static_cast<std::uint32_t>(t), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(page.data(), cache_[slot].buf.data(), pageSize_);
    for (int s = 0; s < r; ++s) {
      const int rec = t * r + s;
      if (rec >= newCount || rec < position) continue;
      std::uint8_t* dst = page.data() + kPageHeader + s * recordSize_;
      if (rec >= position + count) {
        const int from = rec - count;
        int fs;
        rc = LoadPage(0, static_cast<std::uint32_t>(from / r), fs);
        if (rc != qdbOk) return rc;
        std::memcpy(dst, cache_[fs].buf.data() + kPageHeader + (from % r) * recordSize_, recordSize_);
      } else {
        std::memcpy(dst, records.data() + static_cast<std::size_t>(rec - position) * recordSize_, recordSize_);
      }
    }
    rc = LoadPage(0, static_cast<std::uint32_t>(t), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(cache_[slot].buf.data(), page.data(), pageSize_);
    Put32(head_ + hPageNo, static_cast<std::uint32_t>(t));
    rc = WritePage(slot, false);
    if (rc != qdbOk) return rc;
    ReportQdbStep(TQdbStep::PageMoved);
  }
  head_[hFlags] &= static_cast<std::uint8_t>(~(kPendingWrite | kPendingInsert));
  return WriteHead();
}

int TOTable::Compact(int position, int count, std::int32_t lastDonePage, std::uint32_t oldCount) {
  const int r = recordsPerPage_;
  const int newCount = static_cast<int>(oldCount) - count;
  if (newCount < 0 || position < 0 || count < 0) {
    // A head that names an impossible delete: drop the pending flags.
    head_[hFlags] &= static_cast<std::uint8_t>(~(kPendingWrite | kPendingDelete | kPendingInsert));
    return WriteHead();
  }
  const int lastPage = newCount > 0 ? (newCount - 1) / r : -1;
  std::vector<std::uint8_t> page(pageSize_);
  for (int q = std::max(lastDonePage + 1, position / r); q <= lastPage; ++q) {
    int slot;
    int rc = LoadPage(0, static_cast<std::uint32_t>(q), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(page.data(), cache_[slot].buf.data(), pageSize_);
    for (int s = 0; s < r; ++s) {
      const int rec = q * r + s;
      if (rec < position) continue;
      if (rec >= newCount) break;
      const int from = rec + count;
      int fs;
      rc = LoadPage(0, static_cast<std::uint32_t>(from / r), fs);
      if (rc != qdbOk) return rc;
      std::memcpy(page.data() + kPageHeader + s * recordSize_,
                  cache_[fs].buf.data() + kPageHeader + (from % r) * recordSize_, recordSize_);
    }
    rc = LoadPage(0, static_cast<std::uint32_t>(q), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(cache_[slot].buf.data(), page.data(), pageSize_);
    Put32(head_ + hPageNo, static_cast<std::uint32_t>(q));
    rc = WritePage(slot, false);
    if (rc != qdbOk) return rc;
    ReportQdbStep(TQdbStep::PageMoved);
  }
  head_[hFlags] &= static_cast<std::uint8_t>(~(kPendingWrite | kPendingDelete | kPendingInsert));
  Put32(head_ + hRecCount, static_cast<std::uint32_t>(newCount));
  if (newCount == 0) Put32(head_ + hBlobEnd, 0);
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  EmptyCache();
  return WriteHead();
}

int TOTable::DeleteRecords(int position, int count) {
  const int recs = static_cast<int>(Get32(head_ + hRecCount));
  if (position < 0 || position >= recs || count <= 0) return qdbOk;
  count = std::min(count, recs - position);
  head_[hFlags] |= kPendingDelete;
  Put32(head_ + hFirst, static_cast<std::uint32_t>(position));
  Put32(head_ + hCount, static_cast<std::uint32_t>(count));
  Put32(head_ + hPageNo, static_cast<std::uint32_t>(position / recordsPerPage_ - 1));
  if (TQDBNotify::BeforeDelete) TQDBNotify::BeforeDelete(db_, index_);
  int rc = WriteHead();
  if (rc != qdbOk) return rc;
  ReportQdbStep(TQdbStep::DeleteMarked);
  return Compact(position, count, position / recordsPerPage_ - 1, static_cast<std::uint32_t>(recs));
}

int TOTable::Delete(int record, int count) {
  if (!db_.open_) return qdbDatabaseClosed;
  EnsureBuffers();
  if (state_ != stNone) return qdbEditNotPosted;
  {
    QDB_LOCKED();
    const int recs = static_cast<int>(Get32(head_ + hRecCount));
    if (record < 0 || record >= recs || count <= 0) return qdbOk;
  }
  int rc = CheckRecord(record);
  if (rc != qdbOk) return rc;
  rc = DeleteRecords(record, count);
  Unlock();
  return rc;
}

int TOTable::Post(int& position) {
  if (!db_.open_) return qdbDatabaseClosed;
  switch (state_) {
    case stInsert: {
      ++editPos_;
      ++pending_;
      if (TQDBNotify::AfterPost) TQDBNotify::AfterPost(db_, index_);
      int rc = MergePending();
      state_ = stNone;
      Unlock();
      position = lastWritten_;
      return rc;
    }
    case stPacketInsert: {
      ++editPos_;
      ++pending_;
      if (TQDBNotify::AfterPost) TQDBNotify::AfterPost(db_, index_);
      if (editPos_ % recordsPerPage_ == 0) {
        // A full buffer page joins the packet, merged at its end or once it
        // holds kPacketBytes: one pass over the table per merge.
        constexpr std::size_t kPacketBytes = 4 << 20;
        const std::uint8_t* p = edit_.data() + kPageHeader + ((editPos_ - pending_) % recordsPerPage_) * recordSize_;
        packet_.insert(packet_.end(), p, p + static_cast<std::size_t>(pending_) * recordSize_);
        pending_ = 0;
        int rc = packet_.size() >= kPacketBytes ? MergePending() : qdbOk;
        std::fill(edit_.begin(), edit_.end(), 0);
        if (rc != qdbOk) return rc;
      }
      position = editPos_ - 1;
      return qdbOk;
    }
    case stEdit: {
      const int r = editPos_;
      std::vector<std::uint8_t> edited(CurrentRecord(), CurrentRecord() + recordSize_);
      int rc = qdbOk;
      bool inPlace = true;
      if (keyCount_ > 0) {
        const std::uint8_t* stored;
        rc = RecordPtr(r, stored);
        if (rc == qdbOk && Compare(edited.data(), stored, keyCount_) != 0) {
          const std::uint8_t* other;
          if (r > 0 && RecordPtr(r - 1, other) == qdbOk && Compare(edited.data(), other, keyCount_) < 0)
            inPlace = false;
          if (inPlace && r + 1 < static_cast<int>(Get32(head_ + hRecCount)) && RecordPtr(r + 1, other) == qdbOk &&
              Compare(edited.data(), other, keyCount_) >= 0)
            inPlace = false;
        }
      }
      if (rc == qdbOk && inPlace) {
        int slot;
        rc = LoadPage(0, static_cast<std::uint32_t>(r / recordsPerPage_), slot);
        if (rc == qdbOk) {
          std::memcpy(cache_[slot].buf.data(), edit_.data(), pageSize_);
          Put32(head_ + hFirst, static_cast<std::uint32_t>(r));
          Put32(head_ + hCount, 1);
          rc = WritePage(slot, true);
          EmptyCacheExcept(slot);
        }
        position = r;
      } else if (rc == qdbOk) {
        // The edited record is inserted at its new place before the old one
        // is deleted: a process killed between the two steps leaves both
        // versions instead of losing the record.
        const int at = static_cast<int>(Get32(head_ + hRecCount));
        editPos_ = at;
        std::memcpy(CurrentRecord(), edited.data(), recordSize_);
        editPos_ = at + 1;
        pending_ = 1;
        rc = MergePending();
        if (rc == qdbOk) {
          const int inserted = lastWritten_;
          const int old = inserted <= r ? r + 1 : r;
          rc = DeleteRecords(old, 1);
          position = inserted > old ? inserted - 1 : inserted;
        }
      }
      state_ = stNone;
      Unlock();
      return rc;
    }
    case stPacketEdit: {
      if (firstPosted_ < 0) firstPosted_ = editPos_;
      ++pending_;
      position = editPos_;
      ++editPos_;
      return qdbOk;
    }
    default:
      return qdbNotInEditMode;
  }
}

int TOTable::Cancel() {
  switch (state_) {
    case stInsert:
    case stEdit:
      state_ = stNone;
      Unlock();
      return qdbOk;
    case stPacketInsert:
      std::memset(CurrentRecord(), 0, recordSize_);
      return qdbOk;
    default:
      return qdbOk;
  }
}

int TOTable::EndPacket(int& position) {
  int rc = qdbOk;
  if (state_ == stPacketInsert) {
    rc = MergePending();
    position = lastWritten_;
  } else if (state_ == stPacketEdit) {
    if (pending_ > 0) rc = WriteEditPage();
    position = editPos_ - 1;
  } else {
    return qdbOk;
  }
  state_ = stNone;
  Unlock();
  return rc;
}

int TOTable::EmptyTable() {
  QDB_LOCKED();
  Put32(head_ + hRecCount, 0);
  Put32(head_ + hBlobEnd, 0);
  Put32(head_ + hChange, Get32(head_ + hChange) + 1);
  EmptyCache();
  return WriteHead();
}

int TOTable::GetChangeCount(std::uint32_t& value) {
  QDB_LOCKED();
  value = Get32(head_ + hChange);
  return qdbOk;
}

int TOTable::SetChangeCount(std::uint32_t value) {
  QDB_LOCKED();
  Put32(head_ + hChange, value);
  return WriteHead();
}

// ---------------------------------------------------------------- blobs

int TOTable::AllocateBlob(std::uint32_t size, std::uint32_t& start) {
  const std::uint32_t ps = static_cast<std::uint32_t>(pageSize_);
  std::uint64_t pos = Get32(head_ + hBlobEnd);
  if (pos % ps == 0) pos += kPageHeader;
  if (size <= ps - kPageHeader && pos % ps + size > ps) pos = (pos / ps + 1) * ps + kPageHeader;
  start = static_cast<std::uint32_t>(pos);
  std::uint64_t remaining = size;
  while (remaining > 0) {
    if (pos % ps == 0) pos += kPageHeader;
    const std::uint64_t take = std::min<std::uint64_t>(ps - pos % ps, remaining);
    pos += take;
    remaining -= take;
  }
  if (pos > 0xFFFFFFFFull) return qdbTooLargeRecord;
  const std::uint64_t pagesNeeded = (pos + ps - 1) / ps;
  const std::uint32_t have = Get32(head_ + hBlobPages);
  if (pagesNeeded > have) {
    int rc = AddPages(1, static_cast<std::uint32_t>(pagesNeeded - have));
    if (rc != qdbOk) return rc;
  }
  Put32(head_ + hBlobEnd, static_cast<std::uint32_t>(pos));
  return WriteHead();
}

int TOTable::SetBlobSize(int field, std::int64_t size) {
  if (state_ != stEdit && state_ != stInsert && state_ != stPacketEdit && state_ != stPacketInsert)
    return qdbNotInEditMode;
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  if (fields_[field].Type != qftBlob) return qdbIncorrectFieldType;
  if (size < 0) size = 0;
  if (size > 0x7FFFFFFF) return qdbValueNotValid;
  std::uint8_t* p = CurrentRecord() + fields_[field].Offset;
  if (static_cast<std::uint32_t>(size) > Get32(p)) {
    std::uint32_t start;
    int rc = AllocateBlob(static_cast<std::uint32_t>(size), start);
    if (rc != qdbOk) return rc;
    Put32(p + 4, start);
  }
  Put32(p, static_cast<std::uint32_t>(size));
  return qdbOk;
}

namespace {
// Moves a blob position forward over count data bytes, skipping page heads.
std::uint64_t Advance(std::uint64_t pos, std::uint64_t count, std::uint32_t ps) {
  while (count > 0) {
    if (pos % ps == 0) pos += kPageHeader;
    const std::uint64_t take = std::min<std::uint64_t>(ps - pos % ps, count);
    pos += take;
    count -= take;
  }
  if (pos % ps == 0) pos += kPageHeader;
  return pos;
}
}  // namespace

int TOTable::WriteBlob(int field, std::uint32_t offset, const void* data, std::uint32_t length) {
  if (state_ != stEdit && state_ != stInsert && state_ != stPacketEdit && state_ != stPacketInsert)
    return qdbNotInEditMode;
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const auto& f = fields_[field];
  std::uint8_t* p = CurrentRecord() + f.Offset;
  const auto* src = static_cast<const std::uint8_t*>(data);
  if (f.Type == qftBinary) {
    if (offset < f.Size) std::memcpy(p + offset, src, std::min<std::uint32_t>(length, f.Size - offset));
    return qdbOk;
  }
  if (f.Type != qftBlob) return qdbIncorrectFieldType;
  const std::uint32_t size = Get32(p), start = Get32(p + 4);
  if (offset >= size) return qdbOk;
  length = std::min(length, size - offset);
  const std::uint32_t ps = static_cast<std::uint32_t>(pageSize_);
  std::uint64_t pos = Advance(start, offset, ps);
  QDB_LOCKED();
  while (length > 0) {
    if (pos % ps == 0) pos += kPageHeader;
    const std::uint32_t chunk = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(ps - pos % ps));
    int slot;
    int rc = LoadPage(1, static_cast<std::uint32_t>(pos / ps), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(cache_[slot].buf.data() + pos % ps, src, chunk);
    rc = WritePage(slot, true);
    if (rc != qdbOk) return rc;
    src += chunk;
    pos += chunk;
    length -= chunk;
  }
  return qdbOk;
}

int TOTable::BlobSize(int field, int record, std::uint32_t& size) {
  QDB_LOCKED();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  if (fields_[field].Type != qftBlob) {
    size = fields_[field].Size;
    return qdbOk;
  }
  const std::uint8_t* rec;
  int rc = RecordPtr(record, rec);
  if (rc != qdbOk) return rc;
  size = Get32(rec + fields_[field].Offset);
  return qdbOk;
}

int TOTable::ReadBlob(int field, int record, std::uint32_t offset, void* buffer, std::uint32_t length,
                      std::uint32_t& read) {
  read = 0;
  QDB_LOCKED();
  if (field < 0 || field >= static_cast<int>(fields_.size())) return qdbFieldNotFound;
  const auto& f = fields_[field];
  const std::uint8_t* rec;
  int rc = RecordPtr(record, rec);
  if (rc != qdbOk) return rc;
  auto* dst = static_cast<std::uint8_t*>(buffer);
  if (f.Type == qftBinary) {
    if (offset < f.Size) {
      read = std::min<std::uint32_t>(length, f.Size - offset);
      std::memcpy(dst, rec + f.Offset + offset, read);
    }
    return qdbOk;
  }
  if (f.Type != qftBlob) return qdbIncorrectFieldType;
  const std::uint32_t size = Get32(rec + f.Offset), start = Get32(rec + f.Offset + 4);
  if (offset >= size) return qdbOk;
  length = std::min(length, size - offset);
  const std::uint32_t ps = static_cast<std::uint32_t>(pageSize_);
  // A reference that points outside the blob chain is damage, not data.
  if (Advance(start, size, ps) > static_cast<std::uint64_t>(Get32(head_ + hBlobPages)) * ps + kPageHeader)
    return qdbPageCorrupted;
  std::uint64_t pos = Advance(start, offset, ps);
  while (length > 0) {
    if (pos % ps == 0) pos += kPageHeader;
    const std::uint32_t chunk = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(ps - pos % ps));
    int slot;
    rc = LoadPage(1, static_cast<std::uint32_t>(pos / ps), slot);
    if (rc != qdbOk) return rc;
    std::memcpy(dst, cache_[slot].buf.data() + pos % ps, chunk);
    dst += chunk;
    pos += chunk;
    length -= chunk;
    read += chunk;
  }
  return qdbOk;
}

}  // namespace vq
