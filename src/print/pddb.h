// The datasets and data sources that layouts print from: field definitions,
// the value table with its view (filters, multi-key sorting, grouping),
// reference fields, virtual datasets, and the data source that holds the
// named datasets with their master-detail links and stores them as a
// component resource. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/pdintf.h"
#include "print/pdvalues.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "rtl/typinfo.h"

namespace vq {

inline const TTypeInfo* TypeInfoFor(TPDVarType*) {
  static const TTypeInfo info =
      MakeEnumType("TVarType", "vtNone, vtString, vtInteger, vtFloat, vtBoolean, vtFrac, vtDateTime, vtLongString");
  return &info;
}

class TPDDataSet;

// Captions are stored with layouts and data sources only when this is on
// (the program turns it on at start).
bool& StoreCaptions();

// The printed name of a referenced item (at most 255 characters), or nothing
// when no resolver is installed; the program installs one at start.
inline Hook<std::optional<std::string>(int64_t ident, int32_t refColNum)> ReferenceNameHook{
    [](int64_t, int32_t) -> std::optional<std::string> { return std::nullopt; }};

// A property of the items of a reference collection as layouts name it.
struct TPDRefProperty {
  std::string Name, Caption, Hint;
};

// Property paths of reference items ("Dish.Category.Name"), answered by the
// program from its reference classes: whether a path exists for the items of
// a collection, its type, the text of the path for one item ("Error!" when
// it cannot be followed), and the properties of the class a path leads to
// (the items' own class for an empty path). Without the program a path
// exists nowhere.
inline Hook<bool(int32_t refColNum, const std::string& path)> RefPropertyExistsHook{
    [](int32_t, const std::string&) { return false; }};
inline Hook<const TTypeInfo*(int32_t refColNum, const std::string& path)> RefPropertyTypeHook{
    [](int32_t, const std::string&) -> const TTypeInfo* { return nullptr; }};
inline Hook<std::string(int32_t refColNum, int64_t ident, const std::string& path)> RefPropertyTextHook{
    [](int32_t, int64_t, const std::string&) { return std::string("Error!"); }};
inline Hook<std::vector<TPDRefProperty>(int32_t refColNum, const std::string& path)> RefPropertiesHook{
    [](int32_t, const std::string&) { return std::vector<TPDRefProperty>{}; }};

// One column of a dataset.
class TPDFieldDef : public TCollectionItem, public IPDFieldDef {
  VQ_OBJECT(TPDFieldDef, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  // Not reference counted: the owner frees it.
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  const char* GetFieldNameText() override { return fieldName_.c_str(); }
  uint8_t GetValueType() override { return static_cast<uint8_t>(VarType); }
  int32_t GetRefCollectionNumber() override { return RefColNum; }

  const std::string& FieldName() const { return fieldName_; }
  // Also sets an empty Caption.
  void SetFieldName(std::string name);
  TPDVarType VarType = TPDVarType::vtNone;
  std::string Caption;
  int32_t RefColNum = 0;
  int32_t LinkTable = 0;
  bool Visible = true;
  std::string AliasInfo;
  std::string Desc;
  // The user caption; FieldName when empty.
  std::string UserName() const { return userName_.empty() ? fieldName_ : userName_; }
  void SetUserName(std::string name) { userName_ = std::move(name); }
  std::string Expression;

  bool IsReference() const { return RefColNum != 0; }
  // The resolver's name for the value's ident, else VarToText of the value.
  std::string ReferenceText(const ::vq::VarType& value) const;
  bool MatchesName(std::string_view name) const;
  // Unique to this definition under its present name: a renamed or a new
  // definition never answers an earlier serial.
  uint64_t Serial() const { return serial_; }
  // The column's slot among the reference fields, -1 for other columns.
  int RefSlot = -1;

  void Assign(TPersistent* source) override;
  bool CaptionStored() const;
  bool AliasInfoStored() const;
  const std::string& RawUserName() const { return userName_; }

 private:
  std::string fieldName_;
  std::string userName_;
  uint64_t serial_ = NextSerial();
  static uint64_t NextSerial();
};

// The columns of one dataset.
class TPDFieldDefs : public TCollection, public IPDFieldDefs {
  VQ_OBJECT(TPDFieldDefs, TCollection)

 public:
  explicit TPDFieldDefs(TPDDataSet* dataSet = nullptr);
  // Not reference counted: the owner frees it.
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  int32_t GetFieldDefCount() override { return Count(); }
  IPDFieldDef* GetFieldDefAt(int32_t index) override { return GetFieldDef(index); }
  int32_t GetFieldIndex(const char* name) override { return IndexOfField(name); }
  TPDDataSet* DataSet() const { return dataSet_; }

  TPDFieldDef* AddField(TPDVarType type, const std::string& name, const std::string& caption = {},
                        int32_t refColNum = 0);
  TPDFieldDef* AddCopy(const TPDFieldDef& field);
  // Adds the fields not yet present, then re-sizes the dataset's tables.
  void MergeFrom(const TPDFieldDefs& fields);
  TPDFieldDef* GetFieldDef(int index) const { return static_cast<TPDFieldDef*>(Items(index)); }
  int GetCount() const { return Count(); }
  // " DESC" and what follows do not count; -1 when not found.
  int IndexOfField(std::string_view name) const;
  int IndexOfCaption(std::string_view name) const;

 private:
  TPDDataSet* dataSet_;
};

// A filter condition of the text form "field op constant".
struct TPDCondition {
  int Field = -1;
  uint8_t Op = opNone;
  VarType Constant;
};

// Evaluates a named condition on the dataset's current record.
using TPDConditionEvaluator = std::function<VarType(TPDDataSet& dataSet, const std::string& condition)>;

// A named in-memory table of layout values with a view.
class TPDDataSet : public TPersistent, public IPDDataSet {
  VQ_OBJECT(TPDDataSet, TPersistent)

 public:
  TPDDataSet();
  ~TPDDataSet() override;

  // Not reference counted: the owner frees it.
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  const char* GetDataSetName() override { return name_.c_str(); }
  IPDFieldDefs* GetFieldDefsIntf() override { return fieldDefs_.get(); }
  int32_t GetRecordCount() override { return recCount_; }
  int64_t GetInt64ByName(int32_t pos, const char* field) override;
  void SetInt64ByName(int32_t pos, const char* field, int64_t value) override;
  int64_t GetInt64At(int32_t pos, int32_t field) override;
  void SetInt64At(int32_t pos, int32_t field, int64_t value) override;
  std::string GetTextByName(int32_t pos, const char* field) override;
  void SetTextByName(int32_t pos, const char* field, const char* value) override;
  std::string GetTextAt(int32_t pos, int32_t field) override;
  void SetTextAt(int32_t pos, int32_t field, const char* value) override;

  const std::string& Name() const { return name_; }
  // Also sets an empty Caption and an empty system name.
  void SetName(std::string name);
  std::string Caption;
  int32_t RefColNum = 0;
  TPDFieldDefs* FieldDefs() const { return fieldDefs_.get(); }
  int32_t RawRecCount() const { return rawCount_; }
  // Resizes the tables; new cells hold their column's typed empty value.
  void SetRawRecCount(int32_t n);
  int32_t AliasInfo = 0;
  int32_t StreamVersion = 1;
  bool OneRowDataset = false;

  // The name the dataset was loaded under; what layouts store.
  virtual std::string SystemName() const { return systemName_; }
  void SetSystemName(std::string name) { systemName_ = std::move(name); }
  virtual bool IsVirtual() const { return false; }
  // Virtual datasets and the working copies of bands.
  bool MadeByLayout = false;

  virtual void Open();
  virtual void ApplyFilter(const std::vector<std::string>& conditions, const TPDConditionEvaluator& evaluator,
                           std::string_view filterText);
  virtual void Sort(std::string_view keys, bool physical);

  int GetRecCount() const { return recCount_; }
  int GetFieldCount() const { return fieldDefs_->Count(); }
  int FieldIndex(std::string_view name) const;
  int RecNo() const { return recNo_; }
  void SetRecNo(int recNo) { recNo_ = recNo; }
  void First() { recNo_ = 0; }
  void Next();
  bool IsLast() const { return recNo_ >= recCount_ - 1; }
  void Append();

  VarType GetValue(int field) const;
  void SetValue(int field, const VarType& value);
  VarType GetValueAt(int pos, int field) const;
  void SetValueAt(int pos, int field, const VarType& value);
  VarType GetValueByName(std::string_view name) const;
  void SetValueByName(std::string_view name, const VarType& value);
  std::string FormattedValue(int field, std::string_view formatName) const;
  // The stored row of a view position.
  int ViewRow(int pos) const { return view_.at(static_cast<size_t>(pos)); }
  // The stored cell, no reference text.
  const VarType& RawValue(int row, int field) const;

  void ResetView();
  void AppendFrom(const TPDDataSet& source);
  // Raises Exception "Dataset "%s"" when the view is not in stored order.
  void Group(std::string_view groupFields);
  void AddIdentFields();
  void Assign(TPersistent* source) override;
  void AssignView(const TPDDataSet& source);
  bool MatchesName(std::string_view name) const;

  // Property paths through a reference field: "[dataset.]field.path". The
  // path exists for the field's collection; its text at the current record
  // ("Error!" when not a path); its type (none when unknown).
  bool HasRefProperty(std::string_view path) const;
  std::string RefPropertyText(std::string_view path) const;
  const TTypeInfo* RefPropertyType(std::string_view path) const;
  // The reference field and the property path of such a text, when it is one.
  std::optional<std::pair<int, std::string>> SplitRefPath(std::string_view path) const;

  // "field op constant" with the column's type; nothing for other texts.
  std::optional<TPDCondition> ParseCondition(std::string_view text) const;

  void DefineProperties(TFiler& filer) override;
  bool CaptionStored() const;
  // Re-sizes the tables to the current columns, keeping the row count.
  void ResizeTables();

 protected:
  std::string systemName_;

 private:
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);

 public:
  // The "Data" property's readers; published for the filer.
  void ReadDataProc(TStream& stream) { ReadData(stream); }
  void WriteDataProc(TStream& stream) { WriteData(stream); }

 private:
  void Renumber();
  void ResizeTo(int32_t rows);
  void CopyRow(const TPDDataSet& source, int sourceRow, int targetRow);
  VarType TypedEmpty(int field) const;

  std::string name_;
  std::unique_ptr<TPDFieldDefs> fieldDefs_;
  int32_t rawCount_ = 0;
  int refCount_ = 0;
  std::vector<std::vector<VarType>> values_;
  std::vector<std::vector<std::string>> refTexts_;
  bool refTextsReady_ = false;
  std::vector<int> view_;
  // view_ is 0, 1, 2, ...: neither sorted nor filtered.
  bool viewIdentity_ = true;
  int recCount_ = 0;
  int recNo_ = 0;
  // While a data source loads, the row count waits for the "Data" bytes.
  std::optional<int32_t> pendingCount_;
  friend class TPDDataSource;
};

// A dataset that only provides a number of empty rows: "Virtual[3]".
class TPDVDataSet : public TPDDataSet {
  VQ_OBJECT(TPDVDataSet, TPDDataSet)

 public:
  TPDVDataSet();
  explicit TPDVDataSet(const std::string& name);
  std::string SystemName() const override { return "Virtual"; }
  bool IsVirtual() const override { return true; }
  void ApplyFilter(const std::vector<std::string>& conditions, const TPDConditionEvaluator& evaluator,
                   std::string_view filterText) override;
};

// --- data sources

// Holds one dataset of a data source.
class TPDCont : public TCollectionItem {
  VQ_OBJECT(TPDCont, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  ~TPDCont() override;
  // "TPDVDataSet" or "TPDDataSet".
  std::string GetObjClass() const;
  // Frees the held dataset and makes one of the named class when that is a
  // registered dataset class, else a plain TPDDataSet.
  void SetObjClass(const std::string& name);
  TPDDataSet* GetDataSet() const { return dataSet_; }
  void PutDataSet(TPDDataSet* dataSet);
  TPDDataSet* TakeDataSet();

 private:
  TPDDataSet* dataSet_ = nullptr;
};

class TPDDataSets : public TCollection {
  VQ_OBJECT(TPDDataSets, TCollection)

 public:
  TPDDataSets();
};

class TDataSetLink : public TCollectionItem {
  VQ_OBJECT(TDataSetLink, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string MasterTable;
  std::string ChildTable;
  std::string MasterField;
  std::string ChildField;
};

// Distinct types so that the four names of a link cannot change places.
struct TMasterTable {
  std::string Value;
};
struct TMasterField {
  std::string Value;
};
struct TChildTable {
  std::string Value;
};
struct TChildField {
  std::string Value;
};

class TPDDataSource;

class TDataSetLinks : public TCollection {
  VQ_OBJECT(TDataSetLinks, TCollection)

 public:
  TDataSetLinks();
  TDataSetLink* AddLink(const TMasterTable& masterTable, const TMasterField& masterField, const TChildTable& childTable,
                        const TChildField& childField);
  // The first link joining the two names in either direction.
  TDataSetLink* FindLink(std::string_view first, std::string_view second) const;
  // Drops links whose master or child the data source does not find.
  void RemoveInvalid(const TPDDataSource& source);
  TDataSetLink* Link(int index) const { return static_cast<TDataSetLink*>(Items(index)); }
};

// The named datasets of one layout run.
class TPDDataSource : public TComponent, public IPDDataSource, public IPDObjectHolder {
  VQ_OBJECT(TPDDataSource, TComponent)

 public:
  explicit TPDDataSource(TComponent* owner = nullptr);
  ~TPDDataSource() override;

  int32_t GetDataSetCountIntf() override { return GetDataSetCount(); }
  IPDDataSet* GetDataSetAt(int32_t index) override { return GetDataSet(index); }
  IPDDataSet* GetDataSetNamed(const char* name) override { return GetDataSet(IndexOfDataSetName(name)); }
  TObject* GetHeldObject() override { return this; }

  virtual void DefineDataSets() {}

  TDataSetLinks* Links() const { return links_.get(); }
  TPDDataSets* DataSets() const { return dataSets_.get(); }
  int32_t StreamVersion = 1;
  std::string DefinitionFile;

  TPDDataSet* AddDataSet(TPDDataSet* dataSet);
  int GetDataSetCount() const { return dataSets_->Count(); }
  TPDDataSet* GetDataSet(int index) const;
  int IndexOfDataSet(const TPDDataSet* dataSet) const;
  int IndexOfDataSetName(std::string_view name) const;
  // Raises Exception "Unknown dataset "%s"" when asked and not found.
  TPDDataSet* FindDataSet(std::string_view name, bool raise) const;
  TPDDataSet* DataSetByName(std::string_view name) const { return FindDataSet(name, false); }
  // Removes and frees one dataset.
  void RemoveDataSet(int index);

  void Prepare();
  void Unprepare();
  bool Prepared() const { return prepared_; }

  void SaveToStream(TStream& stream, int32_t version = 1);
  // Reads the resource form or the component text; raises EReadError for a
  // stream that is neither and
  // Exception "Error loading datasets: no dataset N" for an empty slot.
  void LoadFromStream(TStream& stream, int32_t version = 1);
  void LoadFromFile(const std::string& fileName);
  std::string SaveToString(int32_t version = 1);
  void LoadFromString(const std::string& text, int32_t version = 1);

 private:
  std::unique_ptr<TDataSetLinks> links_;
  std::unique_ptr<TPDDataSets> dataSets_;
  bool prepared_ = false;
};

// Registers the dataset and data-source classes (idempotent).
void RegisterPDDataClasses();

}  // namespace vq
