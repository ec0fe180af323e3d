// The small data-set layer of the local databases: field types, field
// definitions, and an in-memory table with a cursor that query results, the
// table copier and other drivers fill and read. No UI dependency.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {

// A data-set operation that the state of the set does not allow.
VQ_DECLARE_EXCEPTION(EDatabaseError, Exception);

// Field types; the numbers travel in texts ("%S,%D,%D") and must not change.
enum class TFieldType : int {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftBlob = 15,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
};

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;
};
using TFieldDefs = std::vector<TFieldDef>;

class TDataSet;

// One column of the current record. Values are the runtime's variants: Null
// for an empty field, integers as Integer or Int64, date and time fields as
// dates, byte fields (bytes, blob) as strings holding the bytes.
class TField {
 public:
  TField(TDataSet& owner, int index, TFieldDef def) : owner_(owner), index_(index), def_(std::move(def)) {}

  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }
  int Index() const { return index_; }

  // The value of the current record (Null without one); the conversions
  // raise the variant errors for a value of another kind, and read Null as
  // 0, "" or false.
  const Variant& Value() const;
  bool IsNull() const { return VarIsClear(Value()); }
  std::string AsString() const { return IsNull() ? std::string() : Value().AsString(); }
  std::int32_t AsInteger() const { return IsNull() ? 0 : Value().AsInteger(); }
  std::int64_t AsLargeInt() const { return IsNull() ? 0 : Value().AsInt64(); }
  double AsFloat() const { return IsNull() ? 0 : Value().AsDouble(); }
  TDateTime AsDateTime() const { return IsNull() ? TDateTime() : TDateTime(Value().AsDate()); }
  bool AsBoolean() const { return IsNull() ? false : Value().AsBoolean(); }

  // Writing needs the data set in insert or edit state; the value is stored
  // in the field's own kind (integers as integers, texts as texts, ...), so
  // a value that does not convert raises before anything is written.
  void SetValue(const Variant& value);
  void SetAsString(const std::string& v) { SetValue(Variant(v)); }
  void SetAsInteger(std::int32_t v) { SetValue(Variant(v)); }
  void SetAsLargeInt(std::int64_t v) { SetValue(Variant(static_cast<long long>(v))); }
  void SetAsFloat(double v) { SetValue(Variant(v)); }
  void SetAsDateTime(TDateTime v) { SetValue(Variant::FromDate(v.Value())); }
  void SetAsBoolean(bool v) { SetValue(Variant(v)); }
  void Clear() { SetValue(Variant::Null()); }

 private:
  TDataSet& owner_;
  int index_;
  TFieldDef def_;
};

// The last three are temporary states a data set takes while it computes
// fields, filters a record or supplies new values.
enum class TDataSetState { dsInactive, dsBrowse, dsInsert, dsEdit, dsFilter, dsCalcFields, dsNewValue };

// An in-memory table: field definitions, rows and a cursor. Append or Edit,
// then Post (which runs the before-post hook, so a hook may refuse it) or
// Cancel. A live data set of a database's own table overrides the cursor,
// edit and value operations and keeps no rows here.
class TDataSet {
 public:
  explicit TDataSet(std::string name = {}) : name_(std::move(name)) {}
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Definitions may change only while the set is closed; Open creates the fields.
  TFieldDefs& FieldDefs() { return defs_; }
  virtual void Open();
  virtual void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index);
  // The field of that name (case-insensitive), nullptr when there is none.
  TField* FindField(const std::string& name);
  // As FindField; raises EDatabaseError "Field '%s' not found" when missing.
  TField& FieldByName(const std::string& name);

  int RecordCount() const { return rowCount_; }
  int RecNo() const { return cursor_; }
  virtual void First();
  virtual void Next();
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return rowCount_ == 0; }

  virtual void Append();
  virtual void Edit();
  virtual void Post();
  virtual void Cancel();
  // Deletes the current record; the cursor stays on the record that follows.
  virtual void Delete();

  // For loaders that read a result into the set: adds a record (needs browse
  // state) and answers its FieldCount values, all Null, to be filled in place
  // with values already in each field's own kind. No BeforePost; the cursor
  // moves to the record. Valid until the next change of the records.
  Variant* AppendLoaded();

  // Called before a record is posted; raising refuses the post.
  std::function<void(TDataSet&)> BeforePost;

 protected:
  friend class TField;
  virtual const Variant& CurrentValue(int index) const;
  virtual void SetCurrentValue(int index, Variant value);
  void CheckActive() const;
  void CheckBrowse() const;
  // For live data sets: the state, cursor and count they keep themselves.
  void SetState(TDataSetState state) { state_ = state; }
  void SetCursor(int row, int count, bool eof) {
    cursor_ = row;
    rowCount_ = count;
    eof_ = eof;
  }

 private:
  std::string name_;
  TFieldDefs defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  // Records in blocks of kBlockRecords, FieldCount values each: no allocation
  // per record, and a growing set never moves the records it holds.
  static constexpr int kBlockRecords = 512;
  Variant* Record(int row);
  const Variant* Record(int row) const;
  Variant* AddRecord();
  std::vector<std::vector<Variant>> blocks_;
  int rowCount_ = 0;
  std::vector<Variant> buffer_;
  TDataSetState state_ = TDataSetState::dsInactive;
  int cursor_ = -1;
  bool eof_ = true;
};

// Query parameters of data-set based drivers.
struct TParam {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  Variant Value;
};
using TParams = std::vector<TParam>;

}  // namespace vq
