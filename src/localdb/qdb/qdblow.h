// The QDB engine: TODatabase creates and opens a single-file table database
// and owns its tables; TOTable keeps a table's records sorted by key in a
// chain of pages and its blob data in a second chain. Every page write goes
// through the table's journal page, so a process killed mid-write leaves a
// file that the next open repairs. Processes share a file through one-byte
// OFD locks. Operations return a result code (TQdbCode; 0 = success).
// Not safe for concurrent use: one thread uses a database at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/hook.h"

namespace vq {

class TBaseScrambler;
class TOTable;

// Engine result codes; QdbErrorText gives their texts.
enum TQdbCode : int {
  qdbOk = 0,
  qdbCanNotOpenFile = 1,
  qdbNotQdb = 2,
  qdbUnknownDecoder = 3,
  qdbWrongPassword = 4,
  qdbOlderVersion = 5,
  qdbDatabaseOpen = 6,
  qdbDatabaseClosed = 7,
  qdbWrongOpenMode = 8,
  qdbIncorrectFieldType = 9,
  qdbTooManyTablesOrFields = 10,
  qdbTooLargeRecord = 11,
  qdbTooSmallPage = 12,
  qdbTableNotFound = 13,
  qdbFieldNotFound = 14,
  qdbRecordNotFound = 15,
  qdbFileWriteError = 16,
  qdbFileReadError = 17,
  qdbHeadCorrupted = 18,
  qdbBreakOperation = 19,
  qdbPageCorrupted = 20,
  qdbBackPageCorrupted = 21,
  qdbNotInEditMode = 22,
  qdbValueNotValid = 23,
  qdbSortError = 24,
  qdbEditNotPosted = 25,
  qdbTableOpen = 26,
  qdbTableClosed = 27,
  qdbKeyFieldInPacket = 28,
  qdbFileLockError = 50,
};

std::string QdbErrorText(int code);

// Field types of a QDB table.
enum TQdbFieldType : std::uint8_t {
  qftByte = 0,
  qftSmallint = 1,
  qftLongint = 2,
  qftDouble = 3,
  qftDate = 4,
  qftString = 5,
  qftBinary = 6,
  qftBlob = 7,
  qftComp = 8,
};

// Open modes: read-write shared, read-only shared, read-write denying
// writers, exclusive.
enum TQdbOpenMode : std::uint16_t { qomShare = 66, qomReadOnly = 64, qomDenyWrite = 34, qomExclusive = 18 };

// Events recorded in a table head's history ring.
enum TQdbEvent : std::uint16_t {
  qevHeadRepaired = 18,
  qevRecoveryStarted = 19,
  qevPageCut = 20,
  qevJournalCorrupt = 21
};

// The steps of the engine's journalled writes, reported to QdbStepHook so
// that tests can stop a process at each of them.
enum class TQdbStep {
  JournalWritten,   // journal page written, head not yet marked
  HeadMarked,       // head names the pending page write
  TargetWritten,    // target page written, head not yet cleared
  MainHeadWritten,  // main head copy written, back copy not yet
  InsertMarked,     // head marks an insert, no page moved yet
  DeleteMarked,     // head marks a delete, no page moved yet
  PageMoved,        // one page of an insert or delete rebuilt
};
// The fault-injection hook; the default does nothing.
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(TQdbStep)> QdbStepHook{[](TQdbStep) {}};

struct TQdbFieldInfo {
  std::string Name;
  std::uint8_t Type = 0;
  std::uint16_t Size = 0;
  std::uint16_t Offset = 0;
};

class TODatabase {
 public:
  TODatabase();
  ~TODatabase();
  TODatabase(const TODatabase&) = delete;
  TODatabase& operator=(const TODatabase&) = delete;

  int SetFileName(const std::string& name);
  // Cut to 128 characters; keys the scrambler.
  int SetPassword(const std::string& password);
  int SetScrambler(std::unique_ptr<TBaseScrambler> scrambler);
  int SetMode(std::uint16_t mode);

  // Defining a new file (while closed); Create writes it.
  int AddTable(const std::string& name, int keyFieldCount, int pageSize);
  int AddField(int table, const std::string& name, int type, int size);
  int Create();

  int Open();
  int Close();
  int Flush();

  bool IsOpen() const { return open_; }
  const std::string& FileName() const { return fileName_; }
  std::uint16_t Mode() const { return mode_; }
  int FormatVersion() const { return formatVersion_; }
  int TableCount() const { return static_cast<int>(tables_.size()); }
  int FindTable(const std::string& name) const;
  int TableInfo(int table, std::string& name, int& keyFieldCount, int& pageSize) const;
  int FieldCount(int table, int& count) const;
  int FieldInfo(int table, int field, TQdbFieldInfo& info) const;
  // The table for table operations: 7 when closed, 13 for a bad index.
  int GetTable(int table, TOTable*& out);

  // Reads every table's head copies, chains, pages and directory without
  // repairing anything and lists the problems found (open database).
  void Check(std::vector<std::string>& problems);

  // Called with the database just before the file is closed.
  std::function<void(TODatabase&)> CloseHook;

 private:
  friend class TOTable;
  struct File;
  int LockFile();
  int UnlockFile();
  int WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  int ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got);
  // The file's length as last seen: refreshed at every head read and grown
  // by our own writes.
  std::uint64_t FileLength() const { return length_; }
  std::uint64_t RefreshLength();
  std::uint64_t DataStart() const { return dataStart_; }
  void ComputeDataStart();

  std::unique_ptr<TBaseScrambler> scrambler_;
  std::string password_;
  int formatVersion_ = 3;
  std::string fileName_;
  std::uint16_t mode_ = qomShare;
  bool open_ = false;
  bool written_ = false;
  std::vector<std::unique_ptr<TOTable>> tables_;
  int lockCount_ = 0;
  std::unique_ptr<File> file_;
  std::uint64_t length_ = 0;
  std::uint64_t dataStart_ = 0;
};

// One table. Record numbers are 0-based in key order.
class TOTable {
 public:
  TOTable(TODatabase& db, int index, std::string name, int keyFieldCount, int pageSize, bool inFile);
  ~TOTable();

  const std::string& Name() const { return name_; }
  int KeyFieldCount() const { return keyCount_; }
  int PageSize() const { return pageSize_; }
  int RecordSize() const { return recordSize_; }
  int RecordsPerPage() const { return recordsPerPage_; }
  const std::vector<TQdbFieldInfo>& Fields() const { return fields_; }

  // Definition (tables being defined only).
  int AddField(const std::string& name, int type, int size);
  int SetPageSize(int size);

  // Reading.
  int RecordCount(int& count);
  int GetField(int field, int record, void* buffer, int bufferSize);
  int FieldInteger(int field, int record, std::int32_t& value);
  int FieldText(int field, int record, int maxLength, std::string& text);
  // Hands records [first, first + count) in order to visit under one table
  // lock, a page at a time; the record bytes are valid during the call.
  int ReadRecords(int first, int count, const std::function<void(int record, const std::uint8_t* bytes)>& visit);

  // Writing a value into the key buffer (while building a key) or into the
  // record being inserted or edited. Raw takes the field's bytes; a string
  // field takes a length byte and its characters.
  int SetFieldRaw(int field, const void* value, int size);
  int SetFieldInteger(int field, std::int64_t value);
  int SetFieldDouble(int field, double value);
  int SetFieldString(int field, const std::string& text);

  int SetKey();
  int FindKey(int& position, bool& found);
  int FindAfter(int& position);

  int BeginInsert(bool packet);
  int BeginEdit(int record, bool packet);
  int BeginPacketEdit();
  int Post(int& position);
  int Cancel();
  int EndPacket(int& position);
  int Delete(int record, int count);
  int EmptyTable();
  int Reserve(int count);
  int EditState() const { return state_; }

  int SetBlobSize(int field, std::int64_t size);
  int WriteBlob(int field, std::uint32_t offset, const void* data, std::uint32_t length);
  int ReadBlob(int field, int record, std::uint32_t offset, void* buffer, std::uint32_t length, std::uint32_t& read);
  // The blob size of a blob field in a record (8 for other fields' sizes).
  int BlobSize(int field, int record, std::uint32_t& size);

  // Holds the table lock across several calls (counted, as the calls' own
  // locks are): other processes wait meanwhile and the head is checked once.
  int Hold() { return Lock(); }
  int Release() { return Unlock(); }

  int GetChangeCount(std::uint32_t& value);
  int SetChangeCount(std::uint32_t value);

  // The plain table head as last read (512 bytes), for checks and tests.
  const std::uint8_t* Head() const { return head_; }
  int ReadHeadNow();

  // Runs at open: finishes or undoes an interrupted operation.
  int Recover();

 private:
  friend class TODatabase;
  struct Slot {
    int chain = 0;
    std::int64_t page = -1;
    std::vector<std::uint8_t> buf;
  };
  class Guard;

  // The table lock, counted. Under a share open it locks the table's byte
  // in the file at once; under a deny-write open no other opener writes, so
  // reads need no lock and the byte is locked only before the first write
  // (LockForWrite), which keeps readers of other openers out of a change.
  int Lock();
  int Unlock();
  int LockForWrite();
  int LockByte();
  // A write of the table's bytes, under its lock.
  int WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  int ReadHead();
  int ReadHeadCopy(std::uint64_t offset, std::uint8_t* out);
  bool HeadSane(const std::uint8_t* h) const;
  int WriteHead();
  int WriteHeadTo(bool both);
  // Notes the head just read from both agreeing copies.
  void RememberHead();
  void RecordEvent(std::uint16_t code);
  int ReadPage(std::uint64_t offset, std::uint32_t length, std::uint8_t* buf);
  bool OffsetValid(std::uint64_t offset, std::uint32_t length) const;
  int PageOffset(int chain, std::uint32_t page, std::uint64_t& offset);
  int LoadPage(int chain, std::uint32_t page, int& slot);
  // Drops one cached page, or every one but the slot given.
  void Forget(int slot);
  void EmptyCacheExcept(int slot);
  int WritePage(int slot, bool finish);
  int AddPages(int chain, std::uint32_t count);
  int WriteDirectory();
  int ReadDirectory();
  int RepairChain(int chain, std::uint32_t page);
  void EmptyCache();
  void EnsureBuffers();

  int RecordPtr(int record, const std::uint8_t*& ptr);
  std::int32_t KeyValue(int field, const std::uint8_t* rec) const;
  int Compare(const std::uint8_t* a, const std::uint8_t* b, int keyFields) const;
  int Search(const std::uint8_t* key, int keyFields, bool afterLast, int& position);
  int StoreField(int field, std::uint8_t* rec, const std::uint8_t* value, int size);
  int CheckRecord(int record);
  int InsertRecords(int position, const std::vector<std::uint8_t>& records, int count);
  // Merges count records sorted by key into the table, each after the
  // stored records of its key; last is the index of the one whose place
  // lastWritten_ reports.
  int MergeRecords(const std::vector<std::uint8_t>& sorted, int count, int last);
  // Goes on with the merge the head names, from the page it has reached.
  int ContinueMerge(int last);
  int DeleteRecords(int position, int count);
  int Compact(int position, int count, std::int32_t lastDonePage, std::uint32_t oldCount);
  int MergePending();
  int WriteEditPage();
  int AllocateBlob(std::uint32_t size, std::uint32_t& start);
  std::uint8_t* CurrentRecord();

  TODatabase& db_;
  int index_;
  bool inFile_;
  std::string name_;
  int keyCount_;
  int pageSize_;
  std::vector<TQdbFieldInfo> fields_;
  int recordSize_ = 0;
  int recordsPerPage_ = 0;
  std::uint8_t head_[512] = {};
  std::uint8_t work_[512] = {};
  // The main head copy's file bytes as last read or written, and the head
  // they decode to: an unchanged copy spares decoding both copies.
  std::uint8_t headRaw_[512] = {};
  std::uint8_t headSeen_[512] = {};
  bool headRawValid_ = false;
  std::vector<std::uint64_t> pages_[2];
  std::uint64_t base_ = 0;
  // Decoded pages, valid while the head's change count is ours; slotOf_
  // maps a chain's page number to its slot (-1 when not cached).
  std::vector<Slot> cache_;
  std::vector<int> slotOf_[2];
  int usedSlots_ = 0;
  int lastSlot_ = -1;
  // The first key field of each record page's first record, as searches
  // met them: a search narrows to a page from these before touching record
  // pages. Valid while the head is the one they were taken under and no
  // edit is open (a change anywhere bumps the head's change count).
  std::vector<std::int32_t> pageKeys_;
  std::vector<std::uint8_t> pageKeyKnown_;
  std::uint8_t pageKeysHead_[512] = {};
  // Narrows [lo, hi) to the records that can hold key value first (the key's
  // first field); false when the page keys cannot be used now.
  bool NarrowByPageKeys(std::int32_t first, int& lo, int& hi);
  int lockCount_ = 0;
  bool byteLocked_ = false;  // the table's byte is locked in the file
  bool headRead_ = false;
  bool buffers_ = false;
  // Record layer.
  int state_ = 0;
  bool keyBuilding_ = false;
  int keyFieldsInUse_ = 0;
  std::vector<std::uint8_t> key_;
  std::vector<std::uint8_t> edit_;
  std::vector<std::uint8_t> packet_;  // posted records of a packet insert not yet merged
  int editPos_ = 0;
  int pending_ = 0;
  int firstPosted_ = -1;
  int editPage_ = -1;
  int lastWritten_ = 0;
};

}  // namespace vq
