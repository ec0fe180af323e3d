// The filter items of a report: one item per filtered dimension, matched by
// field name, holding its values as published properties; the collection's
// stored form (the component text of a TCompCont holding it), the copy of
// values by field name, the printed filter text, and the per-report
// history kept in "filters.dat". Dictionary items hand their choice to the
// cube engine themselves; exporting the other kinds belongs to the report
// window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "rtl/classes.h"
#include "rtl/datetime.h"

namespace vq {

class TCubeDimValues;
class TStringList;
class tdCubeDim;
class tdCubeStruct;

class TFilterItem : public TPersistent {
  VQ_OBJECT(TFilterItem, TPersistent)

 public:
  TFilterItem() = default;
  // A new item of cls (a filter item class) for the dimension.
  static std::unique_ptr<TFilterItem> CreateForDim(TClass cls, tdCubeDim* dim);
  // From another filter item: every published property both classes have.
  void Assign(TPersistent* source) override;
  // The values the statement is generated with before the real ones are
  // known; kinds without placeholders keep their values.
  virtual void SetPlaceholders() {}
  // Sends the item's choice to the engine as its filter of FieldName;
  // engine errors raise. Kinds that filter nothing send nothing.
  virtual void ApplyFilter() {}
  // Back from the engine; the SQL side keeps the values as they are.
  virtual void ReadBack() {}
  // The line of the printed filter text; empty for none.
  virtual std::string GetDescription() { return {}; }
  // The values of a new filter.
  virtual void Clear() {}
  // The dimension's caption, the field name without a dimension.
  std::string Caption() const;

  std::string FFieldName;
  tdCubeDim* Dim = nullptr;  // not owned; linked again by field name after loading
};

class TDateFilterItem : public TFilterItem {
  VQ_OBJECT(TDateFilterItem, TFilterItem)

 public:
  // Today and the day before.
  TDateFilterItem();
  void ApplyFilter() override;
  void SetPlaceholders() override;
  std::string GetDescription() override;
  // Both today.
  void Clear() override;
  // A start after the end moves the end to it; an end before the start
  // moves the start.
  void PutStartDate(TDateTime value);
  void PutEndDate(TDateTime value);

  TDateTime FStartDate{}, FEndDate{};
  std::string FStartParameter, FEndParameter;
};

class TTimeFilterItem : public TFilterItem {
  VQ_OBJECT(TTimeFilterItem, TFilterItem)

 public:
  void ApplyFilter() override;
  std::string GetDescription() override;
  void Clear() override { FStartTime = FEndTime = TDateTime(0); }
  TDateTime FStartTime{}, FEndTime{};
  std::string FStartParameter, FEndParameter;
};

class TDateTimeFilterItem : public TFilterItem {
  VQ_OBJECT(TDateTimeFilterItem, TFilterItem)

 public:
  // Now and a day before.
  TDateTimeFilterItem();
  void ApplyFilter() override;
  std::string GetDescription() override;
  void Clear() override;

  TDateTime FStartDateTime{}, FEndDateTime{};
  std::string FStartParameter, FEndParameter;
};

class TRangeIntFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeIntFilterItem, TFilterItem)

 public:
  void ApplyFilter() override;
  std::string GetDescription() override;
  void Clear() override { FStartValue = FEndValue = 0; }
  int64_t FStartValue = 0, FEndValue = 0;
};

class TRangeFloatFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeFloatFilterItem, TFilterItem)

 public:
  void ApplyFilter() override;
  std::string GetDescription() override;
  void Clear() override { FStartValue = FEndValue = 0; }
  double FStartValue = 0, FEndValue = 0;
};

class TRangeFilterItem : public TFilterItem {
  VQ_OBJECT(TRangeFilterItem, TFilterItem)

 public:
  // The interval the two texts give (a text that is no number counts 0);
  // false when both are 0, which filters nothing. An end of 0 is open:
  // 2147483647.
  bool Bounds(double& from, double& to) const;
  void ApplyFilter() override;
  std::string GetDescription() override;
  void Clear() override { FStartValue.clear(), FEndValue.clear(); }
  std::string FStartValue, FEndValue;
};

class TMiscFilterItem : public TFilterItem {
  VQ_OBJECT(TMiscFilterItem, TFilterItem)

 public:
  // A non-empty value becomes the engine's one-line filter for FieldName.
  void ApplyFilter() override;
  void SetPlaceholders() override { FValue = "[" + FFieldName + "]"; }
  std::string GetDescription() override { return Caption() + ": " + FValue; }
  void Clear() override { FValue.clear(); }
  std::string FValue;
};

class TMiscSQLFilterItem : public TFilterItem {
  VQ_OBJECT(TMiscSQLFilterItem, TFilterItem)

 public:
  // The members the value names: its comma text split into a list.
  void Values(TStringList& list) const;
  void ApplyFilter() override;
  void SetPlaceholders() override { FValue = "[" + FFieldName + "]"; }
  std::string GetDescription() override { return Caption() + ": " + FValue; }
  void Clear() override { FValue.clear(); }
  std::string FValue;
};

class TCheckBoxFilterItem : public TFilterItem {
  VQ_OBJECT(TCheckBoxFilterItem, TFilterItem)

 public:
  std::string GetDescription() override { return FChecked ? Caption() : std::string(); }
  void Clear() override { FChecked = false; }
  bool FChecked = false;
};

// The member ident a dictionary list attaches to an entry as its object.
inline TObject* IdentObject(int32_t ident) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(ident)); }
inline int32_t ObjectIdent(const TObject* object) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(object)); }

// The printed form of a choice: empty for none, up to five entries joined
// by ", ", six or more as the count and the cube text "items".
std::string SelectionText(const TStringList* list);

// A choice among the members of a dictionary dimension: names with their
// idents attached as objects.
class TOLAPDictFilterItem : public TFilterItem {
  VQ_OBJECT(TOLAPDictFilterItem, TFilterItem)

 public:
  TOLAPDictFilterItem();
  ~TOLAPDictFilterItem() override;
  TStringList* GetSelectedItems() const { return selected_.get(); }
  void SetSelectedItems(TStringList* value);

  // The members that may be chosen, names with idents; the base knows none.
  virtual void GetDictItems(TStringList& list) { (void)list; }
  // Hands the choice to the engine for FieldName unless it holds every
  // listed member (then no filter is needed); engine errors raise.
  void ApplyFilter() override;
  // The report's current value list of this field (not owned), or none.
  void ReadFilter(TCubeDimValues* values);
  TStringList* CurrentValues() const { return currentValues_; }
  // "caption: " and the current values' text, else the choice's.
  std::string GetDescription() override;
  void Clear() override;
  // Every entry becomes "[FieldName]"; the count stays.
  void SetPlaceholders() override;

 private:
  std::unique_ptr<TStringList> selected_;
  TStringList* currentValues_ = nullptr;
};

// Exactly one member, chosen from a drop-down list.
class TOLAPDictFilterSingleItem : public TOLAPDictFilterItem {
  VQ_OBJECT(TOLAPDictFilterSingleItem, TOLAPDictFilterItem)
};

// One value of a reference field, typed or picked from the field's values.
class TNewDictFilterItem : public TFilterItem {
  VQ_OBJECT(TNewDictFilterItem, TFilterItem)

 public:
  // A non-empty value becomes the engine's one-line filter for FieldName.
  void ApplyFilter() override;
  // The first line of the engine's filter for FieldName, or empty.
  void ReadBack() override;
  std::string GetDescription() override { return Caption() + ": " + FValue; }
  void Clear() override { FValue.clear(); }
  void SetPlaceholders() override { FValue = "[" + FFieldName + "]"; }

  std::string FValue;
};

// The container of one filter item in the stored form: its class name,
// then its values.
class TFilterCont : public TCollectionItem {
  VQ_OBJECT(TFilterCont, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  ~TFilterCont() override;
  std::string GetItemClass() const;
  // Frees the item and makes one of the registered filter item class of
  // that name; another name raises "TFilterCont.SetItemClass: can not
  // find filter item type".
  void SetItemClass(const std::string& name);
  TFilterItem* GetItem() const { return item_.get(); }
  void SetItem(std::unique_ptr<TFilterItem> item) { item_ = std::move(item); }

 private:
  std::unique_ptr<TFilterItem> item_;
};

// Whether stored filter items are being loaded (process-wide; GUI thread).
bool FilterItemsLoading();
// Marks a load of stored filter items for its lifetime.
class TFilterItemsLoadingScope {
 public:
  TFilterItemsLoadingScope();
  ~TFilterItemsLoadingScope();
  TFilterItemsLoadingScope(const TFilterItemsLoadingScope&) = delete;
  TFilterItemsLoadingScope& operator=(const TFilterItemsLoadingScope&) = delete;

 private:
  bool was_;
};

// The filter items of a report, owned by their containers, in order.
class TFilterItems : public TCollection {
  VQ_OBJECT(TFilterItems, TCollection)

 public:
  TFilterItems();
  TFilterItem* Add(std::unique_ptr<TFilterItem> item);
  int32_t Count() const { return TCollection::Count(); }
  TFilterItem* FilterItem(int32_t index) const;
  // The first item of that field name (without regard to case); null when none.
  TFilterItem* FindByFieldName(const std::string& name) const;
  // For the first min(count) source items: the own item of the same field
  // name and class takes the source item's values.
  void Assign(TPersistent* source) override;
  // Clear of every item.
  void ClearAll();
  // The non-empty descriptions joined by CRLF.
  std::string GetFilterText() const;
  // The component text of a TCompCont holding the collection.
  std::string SaveToString();
  // The same for the tree builders (the report server, the cube builder),
  // which know only the kinds declared here: a dictionary item of a derived
  // kind is written as TOLAPDictFilterItem, which narrows the same way.
  std::string TreeRequestText() const;

  // A second collection shown first (the report-server filter); not owned.
  TFilterItems* Companion = nullptr;
  bool CubeButton = false;      // the filters offer "Cube"
  bool ReceiptsButton = false;  // the filters offer "Receipts"
  bool CubeChosen = false;
  bool ReceiptsChosen = false;
  // The cube of the chosen report server is loaded: value lists may be read.
  bool ServerData = false;
  // The report's answer to a changed filter source (the report server):
  // whether the server's cube was loaded. The report sets it.
  std::function<bool()> OnFilterSourceChanged = [] { return false; };
  // Empties the collection and reads either component form; a container
  // without an item raises "TFilterItems.LoadFromStream: unknown filter
  // item type". Items are linked to the dimensions of structure (when
  // given) by field name.
  void LoadFromString(const std::string& text, tdCubeStruct* structure = nullptr);
};

// One report's stored filters in the history.
class TFilterHistoryItem : public TCollectionItem {
  VQ_OBJECT(TFilterHistoryItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  void DefineProperties(TFiler& filer) override;

  std::string FReportName;
  std::string Data;  // the stored form of the report's filter items

 private:
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);
};

// The last confirmed filters of every report, by report name (any case).
class TFilterHistory : public TCollection {
  VQ_OBJECT(TFilterHistory, TCollection)

 public:
  TFilterHistory();
  // The entry of that report, made (empty) when missing.
  std::string& HistoryStreamFor(const std::string& reportName);
  // "filters.dat": a component resource of a TCompCont holding the history,
  // with its items and UserName. Reading a file that is missing or
  // unreadable leaves the history empty; a file without a user name reads
  // as an empty one.
  void ReadFromFile(const std::string& fileName);
  void WriteToFile(const std::string& fileName);

  std::string FUserName;
};

// The process's one history, from the program's start to its end (GUI
// thread only). Empty until StartFilterHistory reads it.
TFilterHistory& FilterHistory();
// Reads the process's history from "filters.dat" in folder (the program's
// folder in the running manager; tests give a temporary one); a missing or
// unreadable file leaves it empty. The file is kept for EndFilterHistory.
void StartFilterHistory(const std::string& folder);
// Writes the process's history anew into the file StartFilterHistory named,
// then empties it and forgets the file; nothing is written when no history
// was started. A file that cannot be written raises EWriteError (the history
// is emptied all the same).
void EndFilterHistory();

}  // namespace vq
