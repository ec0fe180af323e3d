// A table of fixed-size records in one byte string: the cube data format
// shared with the server and the cube engine. Each record is one slot per
// field (strings size + 1 bytes, zero-terminated; wide strings a 16-bit byte
// count and UTF-16; 2-byte small integers and Booleans; 4-byte integers;
// 8-byte floats, currency, dates, times, date-times and large integers;
// 34-byte BCD), then an 8-byte tail: the record index, a bookmark flag and
// 3 unused bytes. A slot of zero bytes only reads as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {

VQ_DECLARE_EXCEPTION(MTError, Exception);

struct TMemFieldDef {
  std::string Name;
  uint32_t Attributes = 0;
  int32_t DataType = 0;  // the class library's field type number
  int32_t Precision = 0;
  int32_t Size = 0;
};

class TMemoryTable {
 public:
  enum class TState { Browse, Edit, Insert };

  // Structure: field count, per field name length, name, attributes, type,
  // precision, size, then the record count (0 when the text ends before it).
  void LoadStructure(std::string_view structure);
  std::string SaveStructure() const;
  // The structure, then exactly the record bytes (the count from the structure).
  void LoadFromStrings(std::string_view structure, std::string_view records);
  // After LoadStructure: records become the table's own bytes, without a
  // copy; MTError unless they are exactly the structure's count of records.
  void AdoptRecords(std::string&& records);
  // The bytes the loaded structure's records take.
  int64_t RecordBytes() const { return int64_t(count_) * recordSize_; }
  const std::string& Records() const { return records_; }

  const std::vector<TMemFieldDef>& FieldDefs() const { return defs_; }
  // Replaces the definitions; the records are cleared.
  void SetFieldDefs(std::vector<TMemFieldDef> defs);
  int32_t SlotSize(int32_t field) const;
  int32_t RecordSize() const { return recordSize_; }
  int32_t RecordCount() const { return count_; }

  // The cursor: First before the first record, Last past the last one; Next
  // and Prior answer false at the ends.
  void First() { index_ = -1; }
  void Last() { index_ = count_; }
  bool Next();
  bool Prior();
  int32_t Index() const { return index_; }
  // index + 1, 1 before the first; setting 1..count moves there, other values do nothing.
  int32_t RecNo() const { return index_ < 0 ? 1 : index_ + 1; }
  void SetRecNo(int32_t recNo);
  // MTError "Bookmark n not found!" outside 0..count-1.
  void GotoBookmark(int32_t bookmark);
  // The bookmark in the current record's tail.
  int32_t Bookmark() const;

  // The value of a field of the current record (or of the record being
  // edited); null for a slot of zeros.
  Variant Value(int32_t field) const;
  // Raw slot bytes; false for a slot of zeros.
  bool GetFieldData(int32_t field, std::string& slot) const;
  void SetValue(int32_t field, const Variant& value);

  // A new record of zeros, appended at the end by Post.
  void Append();
  // The current record, written back by Post.
  void Edit();
  void Post();
  void Cancel() { state_ = TState::Browse; }
  // Deletes the current record; nothing outside the records.
  void Delete();
  TState State() const { return state_; }

 private:
  void Layout();
  void CheckRecordBytes(int64_t size);
  int32_t SlotOffset(int32_t field) const;
  const char* CurrentRecord() const;

  std::vector<TMemFieldDef> defs_;
  // Where each slot starts in a record, and the end of the last.
  std::vector<int32_t> offsets_;
  std::string records_;
  std::string buffer_;
  int32_t dataSize_ = 0;
  int32_t recordSize_ = 8;
  int32_t count_ = 0;
  int32_t index_ = -1;
  TState state_ = TState::Browse;
};

// The name of a field type number ("ftWord"), "ftUnknown" outside the list.
std::string FieldTypeName(int32_t type);

}  // namespace vq
