// One print dataset read as a read-only table of fixed-size records: the
// cursor other components (the document SQL tables, graphic layouts) walk
// field by field. Writes are refused; an insert appends an empty row to the
// print dataset, which stays after a cancel. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

class TPDDataSet;

enum class TPDFieldType { String, Integer, Float, Boolean, DateTime, Unknown };

struct TPDTableField {
  std::string Name;
  int32_t FieldNo = 0;  // position + 1
  TPDFieldType Type = TPDFieldType::Unknown;
  int32_t Size = 0;
  int32_t Offset = 0;
};

enum class TPDGetMode { Current, Next, Prior };
enum class TPDGetResult { Ok, Bof, Eof, Error };
enum class TPDTableState { Inactive, Browse, Edit, Insert, Filter };

class TPDDataTable {
 public:
  static constexpr int32_t kStringSize = 255;
  static constexpr int32_t kBookmarkSize = 4;

  // Binds another dataset (none allowed): closes, takes the name "PD" + its
  // system name, forgets the fields and reopens when there is one.
  void SetPDDataSet(TPDDataSet* dataSet);
  TPDDataSet* PDDataSet() const { return dataSet_; }
  const std::string& Name() const { return name_; }
  // Ignored: the table names itself after its dataset.
  void SetName(const std::string&) {}
  TPDTableState State() const { return state_; }
  bool IsCursorOpen() const { return true; }

  const std::vector<TPDTableField>& Fields() const { return fields_; }
  int32_t RecordSize() const { return dataSize_; }
  int32_t RecordCount() const;
  int32_t RecNo() const { return index_ + 1; }
  // In browse mode only; ignores 0, negatives, the current and numbers past
  // the count.
  void SetRecNo(int32_t recNo);

  // Fetches into the record buffer; raises ERangeError for an integer
  // beyond 32 bits and EPDDataTableError "Not implemented!" for a field of
  // unknown type.
  TPDGetResult GetRecord(TPDGetMode mode);
  void First() { index_ = -1; }
  void Last();
  // Raises "Bookmark %d not found!" outside the records.
  void GotoBookmark(int32_t bookmark);
  int32_t Bookmark() const;
  bool BookmarkCurrent() const;

  // Copies the field's value of the active record to `dest` (Size bytes);
  // false when there is no record.
  bool GetFieldData(const TPDTableField& field, void* dest);

  void Edit();
  void Insert();
  void Cancel();
  // Raise EPDDataTableError "Not implemented!".
  void Post();
  void Delete();
  void SetFieldData(const TPDTableField& field, const void* data);

  bool Filtered = false;
  // Asked for each fetched record while Filtered, in filter state; false
  // rejects it.
  std::function<bool(TPDDataTable&)> OnFilterRecord;

 private:
  void Open();
  void FillBuffer(std::vector<uint8_t>& buffer);
  void ReadField(const TPDTableField& field, uint8_t* dest);

  TPDDataSet* dataSet_ = nullptr;
  std::string name_;
  std::vector<TPDTableField> fields_;
  int32_t dataSize_ = 0;
  int32_t index_ = -1;
  TPDTableState state_ = TPDTableState::Inactive;
  std::vector<uint8_t> buffer_;
  // Whether the active record lies past the end (being appended).
  bool pastEnd_ = false;
};

class EPDDataTableError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace vq
