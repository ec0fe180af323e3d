// QDB tables as live data sets: TQdbDatabase opens a file and hands out one
// TQdbDataTable per table through IvqDatabase; a TQdbDataTable reads its
// records from the file as the cursor moves (a window of records per table
// lock) and writes inserts, edits and deletes through the engine, with the
// engine's edit state. Records already in the window are read again when the
// cursor leaves it, at First and after a write of its own; the count is read
// again at the end, so appends of other processes are reached. IvqTable adds
// key search, packets, reserve and emptying. TQdbBlobStream reads and writes
// a blob field in parts. One thread uses a database and its data sets at a
// time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "localdb/base/dataset.h"
#include "rtl/streams.h"

namespace vq {

class TQdbFile;
class TQdbTable;
class TQdbField;
class TQdbDataTable;

// What a plain data set lacks for a QDB table.
class IvqTable {
 public:
  static constexpr const char* IID = "{60DAB46C-8E19-4F52-9A4B-43B498C767C8}";
  virtual ~IvqTable() = default;
  virtual TDataSet& DataSet() = 0;
  // -1 while the table is closed.
  virtual std::int64_t ChangeCount() = 0;
  // 0 while the table is closed.
  virtual int KeyFieldCount() = 0;
  // nullptr beyond the key fields.
  virtual TField* KeyField(int index) = 0;
  virtual void SetChangeCount(std::uint32_t value) = 0;
  // Moves to the first record with the leading key values; true when found.
  virtual bool FindKey(const std::vector<std::int32_t>& values) = 0;
  virtual void Reserve(int count) = 0;
  // Deletes count records from the current one.
  virtual void DeleteRecords(int count) = 0;
  virtual void BeginPacketInsert() = 0;
  virtual void BeginPacketEdit() = 0;
  virtual void EndPacket() = 0;
  virtual void EmptyTable() = 0;
};

class IvqDatabase {
 public:
  static constexpr const char* IID = "{5A8A7DF9-1291-4064-A732-3ED355E357F8}";
  virtual ~IvqDatabase() = default;
  virtual bool Active() = 0;
  virtual int TableCount() = 0;
  // nullptr when out of range.
  virtual IvqTable* Table(int index) = 0;
  virtual const std::string& FileName() = 0;
  virtual void SetActive(bool value) = 0;
  virtual void SetFileName(const std::string& value) = 0;
  // Only while open: the table whose data set has the name (ignoring case).
  virtual IvqTable* FindTable(const std::string& name) = 0;
};

class TQdbDatabase : public IvqDatabase {
 public:
  TQdbDatabase();
  ~TQdbDatabase() override;
  TQdbDatabase(const TQdbDatabase&) = delete;
  TQdbDatabase& operator=(const TQdbDatabase&) = delete;

  void SetAlias(const std::string& alias);
  // "**RAWPAGES**" selects the pass-through scrambler; closes the file.
  void SetPassword(const std::string& password);
  void Open() { SetActive(true); }
  // BLST fields become blob fields named without their prefix.
  void SetBlobListMode(bool value) { blobList_ = value; }
  TQdbFile& File() { return *file_; }
  // The data set of a table, created on first use.
  TQdbDataTable* DataTable(int index);

  bool Active() override;
  int TableCount() override;
  IvqTable* Table(int index) override;
  const std::string& FileName() override;
  void SetActive(bool value) override;
  void SetFileName(const std::string& value) override;
  IvqTable* FindTable(const std::string& name) override;

 private:
  void FreeTables();
  std::unique_ptr<TQdbFile> file_;
  std::vector<std::unique_ptr<TQdbDataTable>> tables_;
  bool blobList_ = false;
};

class TQdbDataTable : public TDataSet, public IvqTable {
 public:
  // Takes the table component (opened here when closed); the data set is
  // named after the table.
  explicit TQdbDataTable(std::unique_ptr<TQdbTable> table, bool blobListMode = false);
  ~TQdbDataTable() override;

  TQdbTable& Table() { return *table_; }
  // The QDB field behind a data-set field.
  TQdbField& QdbField(int index);
  // A declared date-time field over a 64-bit integer holds milliseconds since
  // day 0; definitions given before Open are kept.
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Last();
  void Prior();
  bool Bof() const { return bof_; }
  // 1-based; setting moves to a record in 1 ... RecordCount.
  int RecordNumber() const { return RecNo() + 1; }
  void SetRecordNumber(int number);
  int Bookmark() const { return RecNo(); }
  // Raises "Bookmark %d not found!" outside the records.
  void GotoBookmark(int bookmark);

  void Append() override;
  void Edit() override;
  void Post() override;
  void Cancel() override;
  void Delete() override;

  TDataSet& DataSet() override { return *this; }
  std::int64_t ChangeCount() override;
  int KeyFieldCount() override;
  TField* KeyField(int index) override;
  void SetChangeCount(std::uint32_t value) override;
  bool FindKey(const std::vector<std::int32_t>& values) override;
  void Reserve(int count) override;
  void DeleteRecords(int count) override;
  void BeginPacketInsert() override;
  void BeginPacketEdit() override;
  void EndPacket() override;
  void EmptyTable() override;

  // Record filters are not supported: with a handler assigned, moving to a
  // record raises EAssertionFailed "TQdbDataTable.FilterRecord not
  // implemented"; without one every record passes.
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;
  // Sent after a field's value is set, and when a blob stream that wrote the
  // field is destroyed; not while the set computes fields, filters or
  // supplies new values.
  std::function<void(TField&)> OnFieldChange;

 protected:
  const Variant& CurrentValue(int index) const override;
  void SetCurrentValue(int index, Variant value) override;

 private:
  friend class TQdbBlobStream;
  // The bytes of a record, from the window (read again when outside it,
  // `records` records from row on: a window for browsing by default, one
  // record where a search lands anywhere).
  const std::uint8_t* RecordBytes(int row, int records = 0) const;
  void Invalidate();
  void Sync(int row);
  void CheckEditing() const;
  bool IsBlobListField(int index) const;
  // Every record passes without a handler; a handler is refused.
  void FilterRecord() const;
  void FieldChanged(int index);

  std::unique_ptr<TQdbTable> table_;
  bool blobList_ = false;
  bool bof_ = true;
  bool packet_ = false;
  std::vector<std::int32_t> blstBlocks_;  // of the record being edited, blob-list fields
  std::vector<Variant> edit_;             // values of the record being inserted or edited
  mutable std::vector<std::uint8_t> window_;
  mutable int windowFirst_ = 0, windowCount_ = 0;
  mutable std::vector<Variant> values_;
  mutable std::vector<bool> decoded_;
  mutable int valuesRow_ = -1;
};

// A blob field of a QDB data set as a stream, read and written in parts.
class TQdbBlobStream : public TStream {
 public:
  enum TMode { bmRead, bmWrite, bmReadWrite };
  // Raises EDatabaseError "Cannot access field '%s' in a filter" while the
  // data set filters a record.
  TQdbBlobStream(TQdbDataTable& dataSet, int fieldIndex, TMode mode);
  // After a write the field counts as changed: the data set sends the
  // field-change event (whose errors are swallowed).
  ~TQdbBlobStream() override;

  const std::string& StreamName() const { return name_; }
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t) override {}
  std::int64_t Size() override;

 private:
  TQdbDataTable& set_;
  int field_;
  TMode mode_;
  int record_;
  std::string name_;
  std::int64_t position_ = 0;
  bool written_ = false;
};

// 0 for nullptr; the whole day number of date and date-time fields; the
// integer value otherwise.
std::int32_t FieldAsInteger(TField* field);

}  // namespace vq
