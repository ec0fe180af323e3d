// Components over the QDB engine: TQdbFile (one database file found by its
// alias), TQdbTable (a cursor over one table) and TQdbField (one field).
// Engine result codes become EQdbError exceptions that name the file, table
// and field; alias problems raise EQdbError2. Used from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/hook.h"

namespace vq {

class TODatabase;
class TOTable;
class TStream;
class TQdbTable;

VQ_ENUM(TOpenMode, Share, ReadOnly, DenyWrite, Exclusive);

// An engine code with the names it concerns; the message is built here.
class EQdbError : public Exception {
 public:
  EQdbError(int code, const std::string& fileName, const std::string& tableName, const std::string& fieldName,
            const std::string& alias = {});
  const char* ClassName() const noexcept override { return "EQdbError"; }
  int Code;
  std::string FileName, TableName, FieldName;
};
VQ_DECLARE_EXCEPTION(EQdbError2, Exception);

class TQdbFile : public TComponent {
  VQ_OBJECT(TQdbFile, TComponent)

 public:
  explicit TQdbFile(TComponent* owner = nullptr);
  ~TQdbFile() override;

  bool Active() const;
  void SetActive(bool value);
  const std::string& Alias() const { return alias_; }
  void SetAlias(const std::string& value);
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& value);
  std::string TapePath() const { return {}; }
  void SetTapePath(const std::string& value);
  TOpenMode Mode() const { return mode_; }
  void SetMode(TOpenMode value);
  // "**RAWPAGES**" selects the pass-through scrambler.
  void SetPassword(const std::string& value);

  std::function<void(TQdbFile&)> BeforeOpen;
  std::function<void(TQdbFile&)> BeforeClose;

  // Table index by name; a missing table raises EQdbError 13.
  int TableIndex(const std::string& name);
  int TableCount();
  // Name, key field count and page size of a table.
  void TableInfo(int index, std::string& name, int& keyFieldCount, int& pageSize);

  TODatabase& Database() { return *db_; }
  void Loaded() override;

 private:
  friend class TQdbTable;
  std::unique_ptr<TODatabase> db_;
  std::string alias_, fileName_;
  TOpenMode mode_ = TOpenMode::Share;
  bool pendingActive_ = false;
  std::vector<TQdbTable*> tables_;
};

class TQdbField;

class TQdbTable : public TComponent {
  VQ_OBJECT(TQdbTable, TComponent)

 public:
  explicit TQdbTable(TComponent* owner = nullptr);
  ~TQdbTable() override;

  bool Active() const { return file_ != nullptr; }
  void SetActive(bool value);
  const std::string& Alias() const { return alias_; }
  void SetAlias(const std::string& value);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& value);

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TQdbField& Fields(int index) { return *fields_.at(index); }
  TQdbField& FieldByName(const std::string& name);
  TQdbField* FindField(const std::string& name);
  int KeyFieldCount() const { return keyCount_; }

  int RecordCount();
  int Position() const { return position_; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  void First();
  void Last();
  void Next();
  void GotoRecord(int record);
  bool FindKey(const std::vector<std::int32_t>& values);

  void Append();
  void BeginPacketInsert();
  void BeginPacketEdit();
  void Edit();
  void Post();
  void Cancel();
  void EndPacket();
  void Delete(int count = 1);
  void Reserve(int count);
  void EmptyTable();
  std::uint32_t ChangeCount();
  void SetChangeCount(std::uint32_t value);

  TQdbFile* File() const { return file_; }
  int TableIndex() const { return index_; }
  TOTable& Engine();
  // Raises the code as EQdbError naming this table (and a field).
  void Check(int code, const std::string& field = {}) const;
  void Loaded() override;

 private:
  friend class TQdbFile;
  void CheckActive() const;
  void Detach();
  void Refresh();

  std::string alias_, tableName_;
  TQdbFile* file_ = nullptr;
  int index_ = -1;
  int keyCount_ = 0;
  std::vector<std::unique_ptr<TQdbField>> fields_;
  int count_ = 0;
  std::uint32_t changeSeen_ = 0;
  int position_ = 0;
  bool eof_ = true, bof_ = true, packet_ = false, pendingActive_ = false;
};

class TQdbField {
 public:
  TQdbField(TQdbTable& table, int index, std::string name, int type, int size)
      : table_(table), index_(index), name_(std::move(name)), type_(type), size_(size) {}

  int Index() const { return index_; }
  TQdbTable& Table() const { return table_; }
  const std::string& Name() const { return name_; }
  int Type() const { return type_; }
  int Size() const { return size_; }

  // The value of the current record: its bytes (a string's characters and a
  // zero byte when there is room), key value and text form.
  std::vector<std::uint8_t> GetData();
  std::int32_t AsInteger();
  std::string AsString();
  // Into the record being inserted or edited.
  void SetData(const void* value, int size);
  void SetAsInteger(std::int64_t value);
  void SetAsString(const std::string& text);
  void SetInt64(std::int64_t value);
  void SetBlobSize(std::int64_t size);
  std::uint32_t BlobSize();
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  std::uint32_t ReadPart(std::uint32_t offset, void* buffer, std::uint32_t length);
  void WritePart(std::uint32_t offset, const void* data, std::uint32_t length);

 private:
  void Check(int code) const { table_.Check(code, name_); }
  TQdbTable& table_;
  int index_;
  std::string name_;
  int type_, size_;
};

// The first file whose alias equals alias ignoring case; nullptr for none
// or an empty alias.
TQdbFile* FindQdbFile(const std::string& alias);
// A new table component without owner; opened and at its first record when asked.
std::unique_ptr<TQdbTable> OpenQdbTable(const std::string& alias, const std::string& tableName, bool open);
// False for 0; code 4 asks OnQdbWrongPassword for a retry (true); else raises.
bool CheckQdbError(int code, TQdbFile* file, const std::string& tableName, const std::string& fieldName);
// Asked on a wrong password; true retries the open. The default answers false.
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<bool(TQdbFile&)> OnQdbWrongPassword{[](TQdbFile&) { return false; }};

}  // namespace vq
